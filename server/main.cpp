#include "server/src/app/server.h"
#include "server/src/config/options.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <malloc.h>
#include <pthread.h>
#include <thread>

int main(int argc, char **argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto env = [](const std::string &name) -> std::optional<std::string> {
        const char *v = std::getenv(name.c_str());
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto options = zubd::parseOptions(args, env);
    if (!options) {
        std::cerr << "zubd: " << options.error << '\n';
        return 2;
    }
    if (options.value->showHelp) {
        std::cout << zubd::usageText();
        return 0;
    }

    // Request bodies and replies of megabytes come and go on many threads. Past its first large
    // free, glibc would serve blocks that size from its per-thread heaps, which keep the memory
    // after it is freed; a fixed threshold keeps such blocks mapped on their own and returned.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);

    // Termination signals are taken by one thread so that shutdown runs outside a handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<zubd::Server> server;
    try {
        server = std::make_unique<zubd::Server>(*options.value);
    } catch (const std::exception &e) {
        std::cerr << "zubd: " << e.what() << '\n';
        return 1;
    }
    // A stop that lands before the listener has started its loop would be lost, so it is
    // repeated until the listener has returned.
    std::atomic<bool> finished{false};
    std::thread signalWaiter([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        while (!finished) {
            server->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    const auto &o = *options.value;
    const bool served = server->run([&](int port) {
        std::cout << "zubd listening on http://"
                  << (o.host.find(':') != std::string::npos ? "[" + o.host + "]" : o.host) << ':' << port
                  << " (database: " << (o.isPostgres() ? "PostgreSQL" : o.database)
                  << ", transcriber: " << o.transcriber << ", processor: " << o.processor << ")" << std::endl;
    });
    if (!served)
        std::cerr << "zubd: cannot listen on " << o.host << ':' << o.port << '\n';
    if (served && server->workLeftRunning()) {
        // Every client has its answer; the jobs still running would only be thrown away
        // later, and waiting for them would outlast the time a service manager gives a stop.
        std::cerr << "zubd: stopped with work still running\n";
        std::fflush(nullptr);
        std::_Exit(0);
    }
    // Wake the signal thread if the listener ended for another reason.
    finished = true;
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return served ? 0 : 1;
}
