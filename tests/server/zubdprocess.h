#pragma once

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zubdtest {

// The zubd every test starts: the one named by the ZUBD_BINARY environment variable (so that a
// differently built zubd, such as the ThreadSanitizer one, can be driven by the tests of this
// build), else the one from this build.
std::string zubdBinary();

// A process's resident memory in KiB, as the kernel counts it now; 0 once it is gone.
long residentKiB(pid_t pid);

// Whether this tree, and so the zubd it built, carries AddressSanitizer, whose red zones,
// shadow and quarantine about double the memory the same work needs. GCC says so by a macro,
// Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kBuiltWithAddressSanitizer = true;
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
inline constexpr bool kBuiltWithAddressSanitizer = false;
#endif

// A memory bound for zubd set for a plain build, doubled where AddressSanitizer is built in.
constexpr long residentBoundKiB(long plainKiB)
{
    return kBuiltWithAddressSanitizer ? 2 * plainKiB : plainKiB;
}

// Unless `args` set a password hashing cost, the cheapest argon2id libsodium takes: the suites
// sign up and in thousands of times, and the hashing's own cost is measured where it matters
// (the attack table runs at the service's default).
void addCheapPasswordHashing(std::vector<std::string> &args);

// A real zubd child process on a free loopback port: the one way the C++ tests start zubd.
class ZubdProcess
{
public:
    // Starts zubd with `args` (a --listen on port 0 is added) and waits until it listens.
    // Settings of the surrounding shell (ZUBD_* variables) do not reach it; `env` does. Its
    // standard error goes to `stderrFile` when one is named.
    explicit ZubdProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                         const std::string &stderrFile = {});
    ~ZubdProcess();
    ZubdProcess(const ZubdProcess &) = delete;
    ZubdProcess &operator=(const ZubdProcess &) = delete;

    [[nodiscard]] bool running() const { return m_port > 0; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    // What it printed while starting, and why it did not start when it did not.
    [[nodiscard]] const std::string &startupOutput() const { return m_output; }
    [[nodiscard]] pid_t pid() const { return m_pid; }

    void kill9(); // SIGKILL, no chance to clean up
    // SIGTERM and wait (SIGKILL after a minute); returns the exit status, 128 + the signal
    // when a signal ended it, -1 when it was not running.
    int terminate();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_stdout = -1;
    std::string m_output;
};

} // namespace zubdtest
