#pragma once

#include "server/src/intake/bytebudget.h"
#include "server/src/intake/replygate.h"
#include "server/src/intake/requesthead.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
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
    // After this long a body must have come at `bodyMinRate` on average since its head, so a
    // body trickled a byte at a time ends within a bounded time whatever length it announced.
    std::chrono::milliseconds bodyGrace{10000};
    std::size_t bodyMinRate = 8 * 1024; // bytes per second
    std::chrono::milliseconds writeTimeout{30000}; // a reply the client stops taking
    int maxConnections = 2000;
    int maxConnectionsPerAddress = 64;
    // Body bytes held in memory, reserved as they arrive: all clients together, and one address.
    std::size_t bodyBudget = 256U * 1024U * 1024U;
    std::size_t bodyBudgetPerAddress = 64U * 1024U * 1024U;
    // Reply bytes not yet taken by their clients. An address holding more than its share, or
    // more than a little while all replies together are over the total, has its next requests
    // wait (up to the write timeout) until its clients read what they were sent.
    std::size_t replyBudget = 64U * 1024U * 1024U;
    std::size_t replyBudgetPerAddress = 16U * 1024U * 1024U;
    std::chrono::milliseconds shutdownTimeout{20000}; // from stop() to the end of run()
    std::set<std::string> uncappedAddresses; // trusted proxies, whose connections are many clients
};

// One complete request (head and body) handed on by the intake, with the one way back to
// its connection.
struct Ticket
{
    int lane = 0;
    RequestHead head;
    std::string request; // the head as forwarded, then the body
    Peer peer;
    bool closeAfter = false;
    // Delivers the reply; may be called from any thread, and at most once.
    std::function<void(std::string bytes, bool close)> answer;
    // Asked by the worker about to run it: false while its client has too much of its replies
    // unread. The worker then hands the request back with defer() instead of an answer, and the
    // intake queues it again once the client has read.
    std::function<bool()> mayStart;
    std::function<void(std::string request)> defer;
};

// A complete refusal: status line, JSON `error`, Retry-After when given, and Connection: close.
std::string plainReply(int status, const std::string &message, int retryAfter);

// The front of the service: one thread owns every socket, reads each request's head and
// body without blocking, applies the limits, and hands only complete requests on. A client
// that sends slowly, or not at all, costs a socket and a buffer, never a worker; replies are
// written back by the same thread.
class Intake
{
public:
    using Admit = std::function<Admission(const RequestHead &)>;
    // Takes a complete request; false when its lane cannot take it (the intake answers 503).
    using Submit = std::function<bool(Ticket)>;
    using HasRoom = std::function<bool(int lane)>;
    // Called for every request this layer answers itself.
    using Refused = std::function<void(const RequestHead *head, int status)>;

    Intake(IntakeLimits limits, Admit admit, Submit submit, HasRoom hasRoom, Refused refused);
    ~Intake();
    Intake(const Intake &) = delete;
    Intake &operator=(const Intake &) = delete;

    // Binds the listening socket; returns the bound port, or -1.
    int bind(const std::string &host, int port);
    // Serves until stop(), then answers what its workers answer within the shutdown timeout
    // and 503 for the rest.
    void run();
    // Safe from any thread, any number of times; the first call starts the shutdown clock.
    void stop();

private:
    struct Connection;
    struct Mailbox;
    using Clock = std::chrono::steady_clock;

    void acceptAll();
    void onReadable(Connection &c);
    void onWritable(Connection &c);
    void advance(Connection &c);
    void dispatch(Connection &c);
    void dispatchParked();
    void finish(int fd, std::uint64_t id, std::string bytes, bool closeAfter);
    void takeBack(int fd, std::uint64_t id, std::string request);
    void refuse(Connection &c, int status, const std::string &message, int retryAfter = 0);
    void flush(Connection &c);
    void watch(Connection &c, std::uint32_t events);
    void close(Connection &c);
    void sweep();
    void resumePaused();
    void takeCompletions();
    bool windDown(Clock::time_point stopDeadline);

    IntakeLimits m_limits;
    Admit m_admit;
    Submit m_submit;
    HasRoom m_hasRoom;
    Refused m_refused;

    int m_listen = -1;
    int m_epoll = -1;
    bool m_listenWatched = false;
    Clock::time_point m_acceptPausedUntil{};
    std::atomic<bool> m_stopping{false};
    std::atomic<std::int64_t> m_stopAt{0}; // steady-clock ticks of the first stop()
    std::uint64_t m_nextId = 1;
    ByteBudget m_bodies;
    std::shared_ptr<ReplyGate> m_replies; // shared with workers, which ask it before they start
    std::unordered_map<int, std::unique_ptr<Connection>> m_connections;
    std::unordered_map<std::string, int> m_perAddress;
    std::deque<std::pair<int, std::uint64_t>> m_parked; // complete requests waiting for reply room
    bool m_bodyPaused = false; // some connection waits for body room
    std::uint64_t m_overdrawing = 0; // the one connection whose body may pass the budget, or 0
    std::shared_ptr<Mailbox> m_mailbox; // where workers leave replies; outlives the intake if need be
};

} // namespace zubd
