/*
 * Runs a single-threaded epoll loop that accepts TCP connections and reads each request's head and
 * body under per-address connection caps and shared memory budgets. Complete requests go as
 * tickets to worker code through m_submit. Workers answer through the shared Mailbox, whose
 * eventfd wakes the loop; takeCompletions then moves each reply into its connection, and flush
 * writes it out. After that the connection either returns to Idle for a further request or drains
 * and closes. sweep enforces deadlines and the minimum body rate about every 200 ms, and stop
 * followed by repeated windDown calls ends everything within the shutdown timeout.
 */
#include "server/src/intake/intake.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server/src/intake/addresskey.h"

#include <nlohmann/json.hpp>

namespace zubd {

namespace {

// Parked and Dispatched connections are taken out of the epoll set. Writing ones react only to
// writability, and every other state reads through onReadable.
enum class State { Idle, ReadingHead, ReadingBody, Parked, Dispatched, Writing, Draining };

// After a reply that ends the connection, what the client is still sending is read and
// dropped for a moment, so that closing does not reset the connection before the client
// has read the reply.
constexpr auto kDrainTime = std::chrono::seconds(2);
// Draining ends after this many discarded bytes or after kDrainTime, whichever comes first; either
// way the connection is closed.
constexpr std::size_t kDrainBytes = 1024 * 1024;
// How long accepting rests after the process or system ran out of descriptors or memory.
constexpr auto kAcceptRest = std::chrono::milliseconds(100);

// Gives the reason phrase for plainReply's status line; any status not listed gets the generic
// word Error.
const char *reason(int status)
{
    switch (status) {
    case 400:
        return "Bad Request";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 415:
        return "Unsupported Media Type";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

std::string addressText(const sockaddr_storage &ss, int &port)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (ss.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&ss);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        port = ntohs(a->sin_port);
        return text;
    }
    const auto *a = reinterpret_cast<const sockaddr_in6 *>(&ss);
    port = ntohs(a->sin6_port);
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
        inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], text, sizeof text);
        return text;
    }
    inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

// Builds a complete HTTP/1.1 error reply with a JSON body of the form {"error": message}, always
// sent with Connection: close. Retry-After is added only for a positive retryAfter;
// plainReply(503, ..., 5) carries Retry-After: 5.
std::string plainReply(int status, const std::string &message, int retryAfter)
{
    const auto body = nlohmann::json{{"error", message}}.dump();
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
    out += "Content-Type: application/json\r\nCache-Control: no-store\r\nConnection: close\r\n";
    if (retryAfter > 0)
        out += "Retry-After: " + std::to_string(retryAfter) + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return out;
}

// Where workers leave their replies. Shared with every ticket, so that a worker that answers
// after the intake has gone writes into a box nobody reads instead of freed memory.
struct Intake::Mailbox
{
    // Each letter is addressed by descriptor and connection id. A descriptor can be reused by a
    // later connection, so the id lets finish and takeBack drop letters meant for one that has
    // gone.
    struct Letter
    {
        int fd;
        std::uint64_t id;
        std::string key;
        std::string bytes;
        bool close = false;
        bool deferred = false; // `bytes` is the request, handed back unstarted
    };

    // The eventfd is non-blocking, so neither ring nor the read in run can block. A failure leaves
    // wake negative, which the Intake constructor reports.
    Mailbox()
        : wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
    { }
    ~Mailbox() { ::close(wake); }
    Mailbox(const Mailbox &) = delete;
    Mailbox &operator=(const Mailbox &) = delete;

    void post(Letter letter)
    {
        {
            std::lock_guard lock(mutex);
            letters.push_back(std::move(letter));
        }
        // Rung after the lock is released. The eventfd only has to become readable, since
        // takeCompletions swaps out every letter whatever the count.
        ring();
    }
    void ring() const
    {
        const std::uint64_t one = 1;
        // The result is ignored. An eventfd write fails with EAGAIN only when the counter is
        // already far above zero, so the loop is woken regardless.
        [[maybe_unused]] const auto n = ::write(wake, &one, sizeof one);
    }

    const int wake;
    std::mutex mutex;
    std::vector<Letter> letters;
};

struct Intake::Connection
{
    int fd = -1;
    std::uint64_t id = 0;
    Peer peer;
    std::string capKey; // what its connections are counted under
    std::string budgetKey; // what its bytes in memory are counted under
    State state = State::Idle;
    std::string in;
    RequestHead head;
    bool haveHead = false;
    // This is the lane chosen by m_admit for the request; it is passed to m_hasRoom and carried on
    // the ticket.
    int lane = 0;
    // The length of the head at the start of `in`; the body begins at this offset.
    std::size_t headBytes = 0;
    // Equals headBytes plus Content-Length, the size of the whole request within `in`. Bytes
    // beyond it belong to a pipelined next request.
    std::size_t need = 0;
    std::size_t reserved = 0; // body bytes held in the body budget
    // sweep measures the average body rate from this moment.
    Clock::time_point bodyStarted;
    // Set while the connection is out of epoll because the body budget had no room; resumePaused
    // clears it.
    bool waitingForBodyRoom = false;
    std::string out;
    std::size_t outAt = 0;
    std::size_t replyHeld = 0; // unsent reply bytes held in the reply budget
    std::string handedBack; // a complete request a worker did not start, to be queued again
    bool closeAfterWrite = false;
    // Counts bytes read and discarded while Draining; the connection closes once this reaches
    // kDrainBytes.
    std::size_t drained = 0;
    // The meaning follows the state: head, body-idle, write, idle or drain timeout. sweep closes
    // the connection, or refuses it if Parked, once this passes.
    Clock::time_point deadline;
};

// m_replies and m_mailbox are shared pointers so that the closures on each ticket keep them alive
// even after the Intake is gone. The mailbox's eventfd is registered here, so replies wake the
// loop before bind is ever called.
Intake::Intake(IntakeLimits limits, Admit admit, Submit submit, HasRoom hasRoom, Refused refused)
    : m_limits(std::move(limits))
    , m_admit(std::move(admit))
    , m_submit(std::move(submit))
    , m_hasRoom(std::move(hasRoom))
    , m_refused(std::move(refused))
    , m_bodies(m_limits.bodyBudget, m_limits.bodyBudgetPerAddress)
    , m_replies(std::make_shared<ReplyGate>(m_limits.replyBudget, m_limits.replyBudgetPerAddress))
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0 || m_mailbox->wake < 0)
        throw std::runtime_error(std::string("cannot set up the listener: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_mailbox->wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_mailbox->wake, &ev);
}

// Sockets are closed directly. Replies for connections still Dispatched land in the mailbox the
// tickets keep alive, where nobody reads them.
Intake::~Intake()
{
    for (auto &[fd, c] : m_connections)
        ::close(fd);
    if (m_listen >= 0)
        ::close(m_listen);
    ::close(m_epoll);
}

// Resolves host, where an empty string means every local address, and listens on the first address
// that binds and listens. Returns the port actually bound, so port 0 yields the one the system
// chose; returns -1 on failure.
int Intake::bind(const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (auto *ai = found; ai && fd < 0; ai = ai->ai_next) {
        fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0)
        return -1;
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    getsockname(fd, reinterpret_cast<sockaddr *>(&ss), &len);
    int bound = 0;
    // Only the port written by addressText is wanted here.
    addressText(ss, bound);
    m_listen = fd;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_listen;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
    m_listenWatched = true;
    return bound;
}

// This may be called from another thread. The compare-exchange records only the first stop time,
// so repeated calls do not push the deadline back. ring wakes the loop so it notices m_stopping.
void Intake::stop()
{
    std::int64_t none = 0;
    m_stopAt.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    m_stopping = true;
    m_mailbox->ring();
}

// Loops until windDown reports that every connection has ended.
void Intake::run()
{
    std::vector<epoll_event> events(256);
    auto lastSweep = Clock::now();
    while (true) {
        // While accepting rests, the wait shrinks to 20 ms so the listener is re-armed soon after
        // m_acceptPausedUntil.
        const int wait = m_listenWatched || m_listen < 0 ? 200 : 20;
        const int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), wait);
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            const auto what = events[static_cast<std::size_t>(i)].events;
            if (fd == m_listen) {
                acceptAll();
            } else if (fd == m_mailbox->wake) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto r = ::read(m_mailbox->wake, &count, sizeof count);
            } else if (const auto it = m_connections.find(fd); it != m_connections.end()) {
                auto &c = *it->second;
                // Stray events for Dispatched or Parked connections are ignored, as are non-write
                // events while Writing.
                if (c.state == State::Writing && (what & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
                    onWritable(c);
                else if (c.state != State::Dispatched && c.state != State::Writing && c.state != State::Parked)
                    onReadable(c);
            }
        }
        // Replies are collected on every turn, including after a timeout, so a rung mailbox is
        // served within one turn.
        takeCompletions();
        // Re-arms the listener once the rest started in acceptAll is over, unless the intake is
        // stopping.
        if (!m_listenWatched && m_listen >= 0 && !m_stopping && Clock::now() >= m_acceptPausedUntil) {
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.fd = m_listen;
            m_listenWatched = epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev) == 0;
        }
        if (m_stopping) {
            const auto stopAt = Clock::time_point(Clock::duration(m_stopAt.load()));
            const auto timeout = m_limits.shutdownTimeout;
            // Some of the time is kept for what comes after the last answer: workers that
            // notice, and the process ending.
            const auto answerBy = stopAt + timeout - std::min<Clock::duration>(timeout / 4, std::chrono::seconds(3));
            // For example, a 20 s timeout keeps back min(5 s, 3 s) = 3 s, so answers are due 17 s
            // after stop; a 4 s timeout keeps back 1 s.
            if (windDown(answerBy))
                return;
        }
        // sweep runs at most every 200 ms, however busy the loop is.
        if (Clock::now() - lastSweep >= std::chrono::milliseconds(200)) {
            sweep();
            lastSweep = Clock::now();
        }
    }
}

// Called on each loop turn once stopping, and returns true when the loop may end. The first call
// closes the listener. Each call closes connections still receiving and refuses parked ones, so
// only Dispatched, Writing and Draining connections remain until answerBy.
bool Intake::windDown(Clock::time_point answerBy)
{
    if (m_listen >= 0) {
        if (m_listenWatched)
            epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
        ::close(m_listen);
        m_listen = -1;
        m_listenWatched = false;
    }
    // Requests still being received are not started any more; those received in full but not
    // yet started are told to come back, and those with a worker are answered when it is done.
    std::vector<Connection *> unread;
    std::vector<Connection *> unstarted;
    for (auto &[fd, c] : m_connections) {
        if (c->state == State::Parked)
            unstarted.push_back(c.get());
        else if (c->state == State::Idle || c->state == State::ReadingHead || c->state == State::ReadingBody)
            unread.push_back(c.get());
    }
    for (auto *c : unread)
        close(*c);
    for (auto *c : unstarted)
        refuse(*c, 503, "The server is shutting down; try again shortly.", 5);
    if (m_connections.empty())
        return true;
    // Before answerBy, writing and draining carry on as usual.
    if (Clock::now() < answerBy)
        return false;
    // Out of time: whoever still waits for a worker is told so, and every socket ends.
    const auto late = plainReply(503, "The server is shutting down; try again shortly.", 5);
    for (auto &[fd, c] : m_connections) {
        // Dispatched connections get the 503 through a single non-blocking send. Their workers'
        // later letters find no connection and are dropped.
        if (c->state == State::Dispatched) {
            m_refused(&c->head, 503);
            [[maybe_unused]] const auto sent = ::send(fd, late.data(), late.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(fd);
    }
    m_connections.clear();
    return true;
}

// Accepts until the backlog is empty. Addresses in uncappedAddresses are counted under the raw
// address with no per-address limit; all others are counted under addressKey of the address. A
// client over the total or per-address cap gets a 503 and is closed at once.
void Intake::acceptAll()
{
    while (true) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        const int fd = accept4(m_listen, reinterpret_cast<sockaddr *>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays in the backlog and the listener stays readable, so
                // trying again at once would only spin; rest a moment while sockets close.
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
                m_listenWatched = false;
                m_acceptPausedUntil = Clock::now() + kAcceptRest;
            }
            // EAGAIN and any other error not handled above end this round, with the listener still
            // watched.
            return;
        }
        Peer peer;
        peer.address = addressText(ss, peer.port);
        const bool capped = !m_limits.uncappedAddresses.count(peer.address);
        const auto key = capped ? addressKey(peer.address) : peer.address;
        // operator[] creates a zero entry for a new key. The entry is erased again on refusal, so
        // refused clients leave nothing behind.
        auto &mine = m_perAddress[key];
        if (static_cast<int>(m_connections.size()) >= m_limits.maxConnections
            || (capped && mine >= m_limits.maxConnectionsPerAddress)) {
            if (mine == 0)
                m_perAddress.erase(key);
            const auto reply = plainReply(503, "Too many connections; try again shortly.", 5);
            [[maybe_unused]] const auto sent = ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            m_refused(nullptr, 503);
            continue;
        }
        ++mine;
        const int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->id = m_nextId++;
        c->peer = std::move(peer);
        c->capKey = key;
        // Uncapped peers get a budget key of their own for each connection, so their connections
        // share no body or reply budget; capped peers share the address key.
        c->budgetKey = capped ? key : "#" + std::to_string(c->id);
        c->state = State::Idle;
        // The first request gets the head timeout; later Idle periods use idleTimeout, as set in
        // flush.
        c->deadline = Clock::now() + m_limits.headTimeout;
        auto &ref = *c;
        m_connections.emplace(fd, std::move(c));
        watch(ref, EPOLLIN | EPOLLRDHUP);
    }
}

// Modifies the registration, or adds it when the descriptor is not in the set, as after pausing,
// parking or dispatching.
void Intake::watch(Connection &c, std::uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c.fd;
    if (epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev) != 0)
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &ev);
}

// Reads as much as the socket has, within the limits, then lets advance parse it. While Draining,
// data is read and thrown away; EOF, an error or kDrainBytes closes the connection.
void Intake::onReadable(Connection &c)
{
    char buf[16384];
    if (c.state == State::Draining) {
        while (true) {
            const auto n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0 && (c.drained += static_cast<std::size_t>(n)) < kDrainBytes)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                return;
            close(c);
            return;
        }
    }
    while (true) {
        // Never more than the head limit, or the announced body, is held for one request, and
        // body bytes only as the budget has room for them.
        std::size_t want = 0;
        if (!c.haveHead) {
            // Reading for the head stops once the buffer holds maxHeadBytes + 1 bytes; advance
            // then judges what was read.
            const std::size_t cap = m_limits.maxHeadBytes + 1;
            if (c.in.size() >= cap)
                break;
            want = std::min(sizeof buf, cap - c.in.size());
        } else {
            if (c.in.size() >= c.need)
                break;
            const auto wanted = std::min(sizeof buf, c.need - c.in.size());
            // reserve grants up to `wanted` bytes of this key's body budget, and the grant, not
            // the buffer size, bounds the recv.
            want = m_bodies.reserve(c.budgetKey, wanted);
            if (want == 0 && (m_overdrawing == 0 || m_overdrawing == c.id)) {
                // Bodies that each hold part of the budget and wait for more would wait for
                // ever; one at a time may go past the budget, so one always completes.
                m_overdrawing = c.id;
                want = wanted;
                m_bodies.charge(c.budgetKey, want);
            }
            if (want == 0) {
                // Read again once other bodies have been handed on or dropped.
                c.waitingForBodyRoom = true;
                m_bodyPaused = true;
                // The connection is removed from epoll so that a readable socket does not keep
                // waking the loop while nothing may be read.
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
                return;
            }
        }
        const auto n = ::recv(c.fd, buf, want, 0);
        if (c.haveHead) {
            // The unused part of the grant is returned at once. For example, 16384 granted and
            // 1000 received keeps 1000 in `reserved` and gives back 15384; on EOF or error all of
            // it is returned.
            const auto got = n > 0 ? static_cast<std::size_t>(n) : 0;
            m_bodies.release(c.budgetKey, want - got);
            c.reserved += got;
        }
        if (n > 0) {
            // The first byte after Idle restarts the head timeout. Each body chunk extends the
            // body-idle deadline, while head bytes do not extend theirs.
            if (c.state == State::Idle) {
                c.state = State::ReadingHead;
                c.deadline = Clock::now() + m_limits.headTimeout;
            } else if (c.state == State::ReadingBody) {
                c.deadline = Clock::now() + m_limits.bodyIdleTimeout;
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        // The socket is empty, so reading stops and advance parses what arrived.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        // EOF or a hard error ends the connection, even with a partial request buffered.
        close(c);
        return;
    }
    advance(c);
}

// Moves a connection forward from what is buffered. It parses the head once and checks it against
// admission and the limits. It then starts the body and, once the whole request is in, either
// dispatches or parks it. Called after reads, and after a reply when pipelined bytes are waiting.
void Intake::advance(Connection &c)
{
    if (!c.haveHead) {
        if (c.in.empty())
            return;
        if (c.state == State::Idle) {
            c.state = State::ReadingHead;
            c.deadline = Clock::now() + m_limits.headTimeout;
        }
        auto parsed = parseRequestHead(c.in, m_limits.maxHeadBytes);
        switch (parsed.status) {
        case HeadStatus::Incomplete:
            return;
        case HeadStatus::TooLarge:
            refuse(c, 431, "The request headers are too large.", 0);
            return;
        case HeadStatus::Malformed:
            refuse(c, 400, "The request could not be read", 0);
            return;
        case HeadStatus::Complete:
            break;
        }
        c.head = std::move(parsed.head);
        c.headBytes = parsed.headBytes;
        c.haveHead = true;
        // m_admit decides from the head alone the lane, whether a body is required and how large
        // it may be.
        const auto admission = m_admit(c.head);
        c.lane = admission.lane;
        if (c.head.hasTransferEncoding) {
            refuse(c, 411, "Send the body with a Content-Length header.", 0);
            return;
        }
        if (c.head.hasContentEncoding) {
            refuse(c, 415, "Compressed request bodies are not accepted.", 0);
            return;
        }
        if (!c.head.contentLength) {
            if (admission.takesBody) {
                refuse(c, 411, "Send the body with a Content-Length header.", 0);
                return;
            }
            // A request without Content-Length, on a route that takes no body, is treated as
            // having an empty one.
            c.head.contentLength = 0;
        }
        const auto length = *c.head.contentLength;
        if (length > admission.bodyLimit) {
            refuse(c, 413, "The request is larger than this server accepts", 0);
            return;
        }
        // This is checked before any body is read, so a busy lane refuses without taking the body
        // into memory.
        if (!m_hasRoom(admission.lane)) {
            refuse(c, 503, "The server is busy; try again shortly.", 5);
            return;
        }
        c.need = c.headBytes + length;
        // What came with the head is already in memory; the rest is reserved as it arrives.
        c.reserved = std::min(c.in.size(), c.need) - c.headBytes;
        m_bodies.charge(c.budgetKey, c.reserved);
        c.state = State::ReadingBody;
        c.bodyStarted = Clock::now();
        c.deadline = c.bodyStarted + m_limits.bodyIdleTimeout;
        // 100 Continue is sent only when a body is announced and not already here. A short send
        // closes the connection, since a partial interim reply would leave the stream unreadable.
        if (c.head.expectsContinue && length > 0 && c.in.size() < c.need) {
            static const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            if (::send(c.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                != static_cast<ssize_t>(proceed.size())) {
                close(c);
                return;
            }
        }
        if (c.in.size() < c.need) {
            // The body may be waiting in the socket already.
            onReadable(c);
            return;
        }
    }
    if (c.state != State::ReadingBody || c.in.size() < c.need)
        return;
    // The request that was allowed past the budget is complete, so another paused body may now
    // overdraw; resumePaused lets them read again.
    if (m_overdrawing == c.id) {
        m_overdrawing = 0;
        resumePaused();
    }
    // If the reply gate lets no more requests queue for this key, the request waits in m_parked,
    // out of epoll. The write timeout bounds how long it may wait before sweep refuses it.
    if (!m_replies->mayQueue(c.budgetKey)) {
        c.state = State::Parked;
        c.deadline = Clock::now() + m_limits.writeTimeout;
        epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
        m_parked.emplace_back(c.fd, c.id);
        return;
    }
    dispatch(c);
}

// Builds the ticket for a complete request and submits it. The request text is the serialised head
// plus exactly the body, so bytes of a pipelined next request stay in `in`. A handed-back request
// is sent again exactly as the worker returned it.
void Intake::dispatch(Connection &c)
{
    Ticket ticket;
    ticket.lane = c.lane;
    if (!c.handedBack.empty()) {
        ticket.request = std::move(c.handedBack);
        c.handedBack.clear();
    } else {
        ticket.request = serialiseHead(c.head);
        ticket.request.append(c.in, c.headBytes, c.need - c.headBytes);
        c.in.erase(0, c.need);
    }
    ticket.head = c.head;
    ticket.peer = c.peer;
    // While stopping, every dispatch asks for the connection to close after its reply.
    ticket.closeAfter = c.head.closeAfter || m_stopping;
    c.state = State::Dispatched;
    c.closeAfterWrite = ticket.closeAfter;
    // Out of the poll set until the reply is ready: a hang-up is reported even when no
    // event is asked for, and would wake the loop for nothing until then.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    // `started` records whether mayStart got a slot from the reply gate, so answer calls finished
    // only when a slot was actually taken.
    auto started = std::make_shared<std::atomic<bool>>(false);
    ticket.answer = [mailbox = m_mailbox, gate = m_replies, started, fd = c.fd, id = c.id,
                     key = c.budgetKey](std::string bytes, bool close) {
        if (*started)
            gate->finished(key);
        mailbox->post(Mailbox::Letter{fd, id, key, std::move(bytes), close, false});
    };
    ticket.mayStart = [gate = m_replies, started, key = c.budgetKey] {
        *started = gate->tryStart(key);
        return started->load();
    };
    // defer returns the request unstarted, and takeBack parks it until the gate would let it
    // start.
    ticket.defer = [mailbox = m_mailbox, fd = c.fd, id = c.id, key = c.budgetKey](std::string request) {
        mailbox->post(Mailbox::Letter{fd, id, key, std::move(request), false, true});
    };
    // On a failed submit, refuse turns the connection to Writing, so it is not left Dispatched
    // with no worker.
    if (!m_submit(std::move(ticket)))
        refuse(c, 503, "The server is busy; try again shortly.", 5);
}

// Goes once round the parked queue as it stood at entry, since n is fixed first and re-queued
// entries are not seen again this pass. Entries whose connection is gone, reused or no longer
// parked are dropped. Ready ones are dispatched, and the rest go back to the end in their order.
void Intake::dispatchParked()
{
    // One handed-back request per address a pass: several would find the same room, and all
    // but one come back again.
    std::set<std::string> retried;
    for (std::size_t i = 0, n = m_parked.size(); i < n; ++i) {
        const auto [fd, id] = m_parked.front();
        m_parked.pop_front();
        const auto it = m_connections.find(fd);
        if (it == m_connections.end() || it->second->id != id || it->second->state != State::Parked)
            continue;
        // A request a worker handed back waits until it could start, not merely be queued:
        // queued at once, it would only come back again.
        const auto &key = it->second->budgetKey;
        const bool handedBack = !it->second->handedBack.empty();
        // A fresh request needs only queue room from mayQueue. A handed-back one needs wouldStart
        // and is limited to one per key each pass.
        if (handedBack ? !retried.count(key) && m_replies->wouldStart(key) : m_replies->mayQueue(key)) {
            if (handedBack)
                retried.insert(key);
            dispatch(*it->second);
        } else
            m_parked.emplace_back(fd, id);
    }
}

// Empties the mailbox by swapping under its lock, then handles the letters without the lock so
// workers can keep posting. Only real replies can free reply room, so parked requests are retried
// only when a reply arrived.
void Intake::takeCompletions()
{
    std::vector<Mailbox::Letter> letters;
    {
        std::lock_guard lock(m_mailbox->mutex);
        letters.swap(m_mailbox->letters);
    }
    bool answered = false;
    for (auto &letter : letters) {
        if (letter.deferred) {
            takeBack(letter.fd, letter.id, std::move(letter.bytes));
            continue;
        }
        answered = true;
        finish(letter.fd, letter.id, std::move(letter.bytes), letter.close);
    }
    if (answered && !m_parked.empty())
        dispatchParked();
}

// Letters are ignored when their connection closed, was replaced on the same descriptor, or is not
// Dispatched. The body bytes stay charged while the worker runs and are released only here. The
// reply's size is held in the reply budget until flush sends it.
void Intake::finish(int fd, std::uint64_t id, std::string bytes, bool closeAfter)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end() || it->second->id != id || it->second->state != State::Dispatched)
        return;
    auto &c = *it->second;
    m_bodies.release(c.budgetKey, c.reserved);
    c.reserved = 0;
    c.out = std::move(bytes);
    c.outAt = 0;
    c.replyHeld = c.out.size();
    m_replies->hold(c.budgetKey, c.replyHeld);
    // Closing is sticky: the request, the worker or stopping can each ask for it.
    c.closeAfterWrite = c.closeAfterWrite || closeAfter || m_stopping;
    c.state = State::Writing;
    c.deadline = Clock::now() + m_limits.writeTimeout;
    // The freed body budget may let paused readers continue.
    resumePaused();
    flush(c);
}

// A worker returned the request unstarted. The same checks as in finish apply, and the connection
// becomes Parked again with a fresh write-timeout deadline. It is dispatched at once if the gate
// would let it start now.
void Intake::takeBack(int fd, std::uint64_t id, std::string request)
{
    const auto it = m_connections.find(fd);
    if (it == m_connections.end() || it->second->id != id || it->second->state != State::Dispatched)
        return;
    auto &c = *it->second;
    c.handedBack = std::move(request);
    c.state = State::Parked;
    c.deadline = Clock::now() + m_limits.writeTimeout;
    if (m_replies->wouldStart(c.budgetKey))
        dispatch(c); // what held it back has ended meanwhile
    else
        m_parked.emplace_back(c.fd, c.id);
}

// Sends an error reply and ends the connection after it. m_refused receives the head when one was
// parsed and null otherwise.
void Intake::refuse(Connection &c, int status, const std::string &message, int retryAfter)
{
    m_refused(c.haveHead ? &c.head : nullptr, status);
    // What is left of the request is never read, so the connection ends with the reply.
    m_bodies.release(c.budgetKey, c.reserved);
    c.reserved = 0;
    c.out = plainReply(status, message, retryAfter);
    c.outAt = 0;
    c.closeAfterWrite = true;
    c.state = State::Writing;
    c.deadline = Clock::now() + m_limits.writeTimeout;
    resumePaused();
    flush(c);
}

// Sends as much of `out` as the socket takes. On EAGAIN it waits for EPOLLOUT, and on a hard error
// it closes. Sent bytes release the reply budget as they go, which may let parked requests
// dispatch.
void Intake::flush(Connection &c)
{
    std::size_t sent = 0;
    bool closed = false;
    while (c.outAt < c.out.size()) {
        const auto n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
        if (n > 0) {
            c.outAt += static_cast<std::size_t>(n);
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(c, EPOLLOUT);
            break;
        }
        closed = true;
        break;
    }
    // Refusal replies never add to replyHeld, so for them nothing is released here.
    if (sent > 0 && c.replyHeld > 0) {
        const auto freed = std::min(sent, c.replyHeld);
        c.replyHeld -= freed;
        m_replies->release(c.budgetKey, freed);
        if (!m_parked.empty())
            dispatchParked();
    }
    if (closed) {
        close(c);
        return;
    }
    if (c.outAt < c.out.size())
        return;
    // The write side is shut so the client sees the end of the reply, while reading carries on in
    // Draining.
    if (c.closeAfterWrite) {
        ::shutdown(c.fd, SHUT_WR);
        c.state = State::Draining;
        c.in.clear();
        c.out.clear();
        c.deadline = Clock::now() + kDrainTime;
        watch(c, EPOLLIN | EPOLLRDHUP);
        return;
    }
    // Keep-alive: the connection is reset for the next request, and `in` keeps any bytes that came
    // after the previous one.
    c.out.clear();
    c.outAt = 0;
    c.haveHead = false;
    c.head = RequestHead{};
    c.need = 0;
    c.state = State::Idle;
    c.deadline = Clock::now() + m_limits.idleTimeout;
    watch(c, EPOLLIN | EPOLLRDHUP);
    // A pipelined request may already be waiting in the buffer.
    if (!c.in.empty())
        advance(c);
}

// Each writable event restarts the write deadline before more is sent.
void Intake::onWritable(Connection &c)
{
    c.deadline = Clock::now() + m_limits.writeTimeout;
    flush(c);
}

// Releases everything the connection holds: body and reply budget, the overdraft turn and the
// per-address count. Then it closes the socket. If anything was freed, paused readers and parked
// requests get another chance.
void Intake::close(Connection &c)
{
    if (c.state == State::Dispatched) {
        // The worker's reply still refers to this connection; it is dropped on arrival.
        return;
    }
    m_bodies.release(c.budgetKey, c.reserved);
    m_replies->release(c.budgetKey, c.replyHeld);
    bool freed = c.reserved > 0 || c.replyHeld > 0;
    if (m_overdrawing == c.id) {
        m_overdrawing = 0;
        freed = true;
    }
    const int fd = c.fd;
    // The entry is removed when its count reaches zero, so the map holds only addresses with live
    // connections.
    if (auto it = m_perAddress.find(c.capKey); it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
    // A budget key of the form #id belongs to this one connection, so the gate's entry for it goes
    // too.
    if (c.budgetKey != c.capKey)
        m_replies->forget(c.budgetKey); // a trusted proxy's connection, counted on its own
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    m_connections.erase(fd);
    if (freed) {
        resumePaused();
        if (!m_parked.empty())
            dispatchParked();
    }
}

// Re-arms and reads every connection that paused for body room. It stops early, marking bodies as
// paused again, when the budget is full and some connection already holds the overdraft. Those
// left would only pause again.
void Intake::resumePaused()
{
    if (!m_bodyPaused)
        return;
    m_bodyPaused = false;
    // By descriptor and id: reading one may end another (a nested resume), so each is looked up again.
    std::vector<std::pair<int, std::uint64_t>> paused;
    for (auto &[fd, c] : m_connections)
        if (c->waitingForBodyRoom)
            paused.emplace_back(fd, c->id);
    for (const auto &[fd, id] : paused) {
        const auto it = m_connections.find(fd);
        if (it == m_connections.end() || it->second->id != id || !it->second->waitingForBodyRoom)
            continue;
        if (m_bodies.used() >= m_bodies.total() && m_overdrawing != 0) {
            m_bodyPaused = true;
            return;
        }
        auto &c = *it->second;
        c.waitingForBodyRoom = false;
        watch(c, EPOLLIN | EPOLLRDHUP);
        onReadable(c);
    }
}

// Applies deadlines. Parked connections past theirs get a 503, while bodies below the minimum
// average rate, and any other connection past its deadline, are closed. Dispatched connections and
// those paused for body room are exempt. They are collected first and handled afterwards, because
// close erases from the map being walked.
void Intake::sweep()
{
    const auto now = Clock::now();
    std::vector<Connection *> late;
    std::vector<Connection *> waitedTooLong;
    for (auto &[fd, c] : m_connections) {
        if (c->state == State::Dispatched)
            continue;
        if (c->state == State::Parked) {
            if (now > c->deadline)
                waitedTooLong.push_back(c.get());
            continue;
        }
        if (c->state == State::ReadingBody && !c->waitingForBodyRoom) {
            // A body must keep to the minimum rate on average, not merely send a byte now and then.
            const auto elapsed = now - c->bodyStarted;
            if (elapsed > m_limits.bodyGrace) {
                // For example, with bodyMinRate 1000 B/s, a grace of 10 s and 15 s elapsed, owed
                // is 5000 bytes, so a body with fewer than 5000 bytes received is closed.
                const auto owed = static_cast<double>(m_limits.bodyMinRate)
                    * std::chrono::duration<double>(elapsed - m_limits.bodyGrace).count();
                if (static_cast<double>(c->in.size() - c->headBytes) < owed) {
                    late.push_back(c.get());
                    continue;
                }
            }
        }
        if (!c->waitingForBodyRoom && now > c->deadline)
            late.push_back(c.get());
    }
    for (auto *c : late)
        close(*c);
    for (auto *c : waitedTooLong)
        refuse(*c, 503, "The server is busy; try again shortly.", 5);
}

} // namespace zubd
