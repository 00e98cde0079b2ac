#pragma once

#include "server/src/config/options.h"
#include "server/src/storage/wallclock.h"

#include <functional>
#include <memory>

namespace zubd {

// The whole service: storage, processing backends, handlers and the HTTP listener.
class Server
{
public:
    // Opens the database and sets up the backends; throws std::runtime_error with a
    // message for the operator when that fails.
    explicit Server(Options options);
    // The same on a clock of the caller's, which must outlive the server: what sessions,
    // sign-in flows, rate limits and record stamps count time by.
    Server(Options options, const Clock &clock);
    ~Server();

    // Binds, then calls `onListening` with the bound port, then serves until stop().
    // Returns false when the address cannot be bound.
    // Returns false when the address cannot be bound. After a stop, returns within the
    // shutdown timeout: queued requests answered 503, running ones given what time is left.
    bool run(const std::function<void(int port)> &onListening);
    // Safe from any thread, any number of times.
    void stop();
    // Whether run() returned with jobs still running (their clients were answered 503). The
    // server cannot then be destroyed without waiting for them; a process should just end.
    [[nodiscard]] bool workLeftRunning() const;

private:
    Server(Options options, const Clock *clock);
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace zubd
