#pragma once

#include "server/src/storage/wallclock.h"

#include <memory>
#include <string>
#include <vector>

namespace zubdtest {

// zubd's whole service inside the test program, on a free loopback port and a clock of the
// test's: for rules about time that a child process would have to sleep through.
class InProcessZubd
{
public:
    // `args` are zubd's command-line options (a --listen on port 0 is added). Throws
    // std::runtime_error when they are refused or the service cannot start.
    InProcessZubd(std::vector<std::string> args, const zubd::Clock &clock);
    ~InProcessZubd();
    InProcessZubd(const InProcessZubd &) = delete;
    InProcessZubd &operator=(const InProcessZubd &) = delete;

    [[nodiscard]] int port() const { return m_port; }

private:
    struct Running;
    std::unique_ptr<Running> m_running;
    int m_port = 0;
};

} // namespace zubdtest
