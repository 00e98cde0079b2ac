#include "tests/server/inprocesszubd.h"

#include "server/src/app/server.h"
#include "server/src/config/options.h"
#include "tests/server/zubdprocess.h"

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace zubdtest {

struct InProcessZubd::Running
{
    std::unique_ptr<zubd::Server> server;
    std::thread thread;
    std::atomic<bool> finished{false};
};

InProcessZubd::InProcessZubd(std::vector<std::string> args, const zubd::Clock &clock)
    : m_running(std::make_unique<Running>())
{
    args.insert(args.begin(), {"--listen", "127.0.0.1:0", "--access-log", "off"});
    addCheapPasswordHashing(args);
    // The test's own environment must not configure the service under test.
    const auto options = zubd::parseOptions(args, [](const std::string &) {
        return std::nullopt;
    });
    if (!options)
        throw std::runtime_error("zubd options refused: " + options.error);
    m_running->server = std::make_unique<zubd::Server>(*options.value, clock);

    std::promise<int> listening;
    auto port = listening.get_future();
    m_running->thread = std::thread([this, &listening] {
        bool reported = false;
        const bool served = m_running->server->run([&](int bound) {
            reported = true;
            listening.set_value(bound);
        });
        if (!served && !reported)
            listening.set_value(-1);
        m_running->finished = true;
    });
    m_port = port.get();
    if (m_port <= 0) {
        m_running->thread.join();
        throw std::runtime_error("zubd could not listen on a loopback port");
    }
}

InProcessZubd::~InProcessZubd()
{
    // A stop that lands before the listener has entered its loop would be lost, so it is
    // repeated until the listener has returned.
    while (!m_running->finished) {
        m_running->server->stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_running->thread.join();
}

} // namespace zubdtest
