#pragma once

#include "config/options.h"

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
    ~Server();

    // Binds, then calls `onListening` with the bound port, then serves until stop().
    // Returns false when the address cannot be bound.
    bool run(const std::function<void(int port)> &onListening);
    void stop();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace zubd
