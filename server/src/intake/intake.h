#pragma once

#include "server/src/intake/requesthead.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace zubd {

struct Peer
{
    std::string address;
    int port = 0;
};

// What the route table says about a request before any of its body is accepted.
struct Admission
{
    bool takesBody = false; // a route that reads a JSON or multipart body
    std::size_t bodyLimit = 0; // largest body accepted
    int lane = 0; // which work queue runs it
};

struct IntakeLimits
{
    std::size_t maxHeadBytes = 16 * 1024;
    std::chrono::milliseconds headTimeout{10000}; // from a request's first byte to its blank line
    std::chrono::milliseconds idleTimeout{5000}; // a kept-alive connection between requests
    std::chrono::milliseconds bodyIdleTimeout{10000}; // a body that stops arriving
    std::chrono::milliseconds writeTimeout{30000}; // a reply the client stops taking
    int maxConnections = 2000;
    int maxConnectionsPerAddress = 64;
    std::size_t bodyBudget = 256U * 1024U * 1024U; // bodies held in memory at once, all clients together
    std::set<std::string> uncappedAddresses; // trusted proxies, whose connections are many clients
};

// The front of the service: one thread owns every socket, reads each request's head and
// body without blocking, applies the limits, and hands only complete requests to the work
// queues. A client that sends slowly, or not at all, costs a socket and a buffer, never a
// worker. Replies are written back by the same thread.
class Intake
{
public:
    struct Reply
    {
        std::string bytes;
        bool close = false;
    };
    using Admit = std::function<Admission(const RequestHead &)>;
    // Runs one complete request (head and body) and gives the bytes of its reply.
    using Respond = std::function<Reply(const std::string &request, const Peer &peer, bool closeAfter)>;
    // Queues a job on a lane; false when that lane is full.
    using Submit = std::function<bool(int lane, std::function<void()> job)>;
    using HasRoom = std::function<bool(int lane)>;
    // Called for every request this layer answers itself.
    using Refused = std::function<void(const RequestHead *head, int status)>;

    Intake(IntakeLimits limits, Admit admit, Respond respond, Submit submit, HasRoom hasRoom, Refused refused);
    ~Intake();
    Intake(const Intake &) = delete;
    Intake &operator=(const Intake &) = delete;

    // Binds the listening socket; returns the bound port, or -1.
    int bind(const std::string &host, int port);
    // Serves until stop(); requests already handed to a worker are finished and answered first.
    void run();
    void stop();

private:
    struct Connection;
    struct Completion
    {
        int fd;
        std::uint64_t id;
        Reply reply;
    };
    using Clock = std::chrono::steady_clock;

    void acceptAll();
    void onReadable(Connection &c);
    void onWritable(Connection &c);
    void advance(Connection &c);
    void dispatch(Connection &c);
    void finish(Completion &done);
    void refuse(Connection &c, int status, const std::string &message, int retryAfter = 0);
    void flush(Connection &c);
    void watch(Connection &c, std::uint32_t events);
    void close(Connection &c);
    void sweep();
    void takeCompletions();

    IntakeLimits m_limits;
    Admit m_admit;
    Respond m_respond;
    Submit m_submit;
    HasRoom m_hasRoom;
    Refused m_refused;

    int m_listen = -1;
    int m_epoll = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::uint64_t m_nextId = 1;
    std::size_t m_bodyBytes = 0;
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;
    std::unordered_map<std::string, int> m_perAddress;
    int m_inFlight = 0;

    std::mutex m_doneMutex;
    std::vector<Completion> m_done;
};

} // namespace zubd
