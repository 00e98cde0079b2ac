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

#include <nlohmann/json.hpp>

namespace zubd {

namespace {

enum class State { Idle, ReadingHead, ReadingBody, Dispatched, Writing, Draining };

// After a reply that ends the connection, what the client is still sending is read and
// dropped for a moment, so that closing does not reset the connection before the client
// has read the reply.
constexpr auto kDrainTime = std::chrono::seconds(2);
constexpr std::size_t kDrainBytes = 1024 * 1024;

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

struct Intake::Connection
{
    int fd = -1;
    std::uint64_t id = 0;
    Peer peer;
    State state = State::Idle;
    std::string in;
    RequestHead head;
    bool haveHead = false;
    std::size_t headBytes = 0;
    std::size_t need = 0;
    std::size_t reserved = 0;
    std::string out;
    std::size_t outAt = 0;
    bool closeAfterWrite = false;
    std::size_t drained = 0;
    Clock::time_point deadline;
};

Intake::Intake(IntakeLimits limits, Admit admit, Respond respond, Submit submit, HasRoom hasRoom, Refused refused)
    : m_limits(std::move(limits))
    , m_admit(std::move(admit))
    , m_respond(std::move(respond))
    , m_submit(std::move(submit))
    , m_hasRoom(std::move(hasRoom))
    , m_refused(std::move(refused))
{
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epoll < 0 || m_wake < 0)
        throw std::runtime_error(std::string("cannot set up the listener: ") + std::strerror(errno));
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_wake;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &ev);
}

Intake::~Intake()
{
    for (auto &[fd, c] : m_connections)
        ::close(fd);
    if (m_listen >= 0)
        ::close(m_listen);
    ::close(m_wake);
    ::close(m_epoll);
}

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
    addressText(ss, bound);
    m_listen = fd;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = m_listen;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_listen, &ev);
    return bound;
}

void Intake::stop()
{
    m_stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
}

void Intake::run()
{
    std::vector<epoll_event> events(256);
    auto lastSweep = Clock::now();
    while (true) {
        const int n = epoll_wait(m_epoll, events.data(), static_cast<int>(events.size()), 200);
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            const auto what = events[static_cast<std::size_t>(i)].events;
            if (fd == m_listen) {
                acceptAll();
            } else if (fd == m_wake) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto r = ::read(m_wake, &count, sizeof count);
            } else if (const auto it = m_connections.find(fd); it != m_connections.end()) {
                auto &c = *it->second;
                if (c.state == State::Writing && (what & (EPOLLOUT | EPOLLERR | EPOLLHUP)))
                    onWritable(c);
                else if (c.state != State::Dispatched && c.state != State::Writing)
                    onReadable(c);
            }
        }
        takeCompletions();
        if (m_stopping) {
            if (m_listen >= 0) {
                epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_listen, nullptr);
                ::close(m_listen);
                m_listen = -1;
            }
            // Requests still being received are not started any more; those with a worker
            // are answered before the loop ends.
            std::vector<Connection *> waiting;
            for (auto &[fd, c] : m_connections)
                if (c->state != State::Dispatched && c->state != State::Writing)
                    waiting.push_back(c.get());
            for (auto *c : waiting)
                close(*c);
            if (m_connections.empty())
                return;
        }
        if (Clock::now() - lastSweep >= std::chrono::milliseconds(200)) {
            sweep();
            lastSweep = Clock::now();
        }
    }
}

void Intake::acceptAll()
{
    while (true) {
        sockaddr_storage ss{};
        socklen_t len = sizeof ss;
        const int fd = accept4(m_listen, reinterpret_cast<sockaddr *>(&ss), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        Peer peer;
        peer.address = addressText(ss, peer.port);
        const bool capped = !m_limits.uncappedAddresses.count(peer.address);
        auto &mine = m_perAddress[peer.address];
        if (static_cast<int>(m_connections.size()) >= m_limits.maxConnections
            || (capped && mine >= m_limits.maxConnectionsPerAddress)) {
            if (mine == 0)
                m_perAddress.erase(peer.address);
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
        c->state = State::Idle;
        c->deadline = Clock::now() + m_limits.headTimeout;
        auto &ref = *c;
        m_connections.emplace(fd, std::move(c));
        watch(ref, EPOLLIN | EPOLLRDHUP);
    }
}

void Intake::watch(Connection &c, std::uint32_t events)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c.fd;
    if (epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.fd, &ev) != 0)
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, c.fd, &ev);
}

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
        // Never more than the head limit, or the announced body, is held for one request.
        const std::size_t cap = c.haveHead ? c.need : m_limits.maxHeadBytes + 1;
        if (c.in.size() >= cap)
            break;
        const auto want = std::min(sizeof buf, cap - c.in.size());
        const auto n = ::recv(c.fd, buf, want, 0);
        if (n > 0) {
            if (c.state == State::Idle) {
                c.state = State::ReadingHead;
                c.deadline = Clock::now() + m_limits.headTimeout;
            } else if (c.state == State::ReadingBody) {
                c.deadline = Clock::now() + m_limits.bodyIdleTimeout;
            }
            c.in.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0 && errno == EINTR)
            continue;
        close(c);
        return;
    }
    advance(c);
}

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
        const auto admission = m_admit(c.head);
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
            c.head.contentLength = 0;
        }
        const auto length = *c.head.contentLength;
        if (length > admission.bodyLimit) {
            refuse(c, 413, "The request is larger than this server accepts", 0);
            return;
        }
        if (!m_hasRoom(admission.lane)) {
            refuse(c, 503, "The server is busy; try again shortly.", 5);
            return;
        }
        if (m_bodyBytes + length > m_limits.bodyBudget) {
            refuse(c, 503, "The server is busy; try again shortly.", 5);
            return;
        }
        m_bodyBytes += length;
        c.reserved = length;
        c.need = c.headBytes + length;
        c.state = State::ReadingBody;
        c.deadline = Clock::now() + m_limits.bodyIdleTimeout;
        if (c.head.expectsContinue && length > 0 && c.in.size() < c.need) {
            static const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
            if (::send(c.fd, proceed.data(), proceed.size(), MSG_NOSIGNAL | MSG_DONTWAIT)
                != static_cast<ssize_t>(proceed.size())) {
                close(c);
                return;
            }
        }
    }
    if (c.in.size() >= c.need)
        dispatch(c);
}

void Intake::dispatch(Connection &c)
{
    const auto admission = m_admit(c.head);
    auto request = serialiseHead(c.head);
    request.append(c.in, c.headBytes, c.need - c.headBytes);
    c.in.erase(0, c.need);
    c.state = State::Dispatched;
    c.closeAfterWrite = c.head.closeAfter || m_stopping;
    // Out of the poll set until the reply is ready: a hang-up is reported even when no
    // event is asked for, and would wake the loop for nothing until then.
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, c.fd, nullptr);
    const int fd = c.fd;
    const auto id = c.id;
    auto job = [this, fd, id, request = std::move(request), peer = c.peer, close = c.closeAfterWrite] {
        Completion done{fd, id, m_respond(request, peer, close)};
        {
            std::lock_guard lock(m_doneMutex);
            m_done.push_back(std::move(done));
        }
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
    };
    ++m_inFlight;
    if (!m_submit(admission.lane, std::move(job))) {
        --m_inFlight;
        refuse(c, 503, "The server is busy; try again shortly.", 5);
    }
}

void Intake::takeCompletions()
{
    std::vector<Completion> done;
    {
        std::lock_guard lock(m_doneMutex);
        done.swap(m_done);
    }
    for (auto &d : done) {
        --m_inFlight;
        finish(d);
    }
}

void Intake::finish(Completion &done)
{
    const auto it = m_connections.find(done.fd);
    if (it == m_connections.end() || it->second->id != done.id)
        return;
    auto &c = *it->second;
    m_bodyBytes -= c.reserved;
    c.reserved = 0;
    c.out = std::move(done.reply.bytes);
    c.outAt = 0;
    c.closeAfterWrite = c.closeAfterWrite || done.reply.close || m_stopping;
    c.state = State::Writing;
    c.deadline = Clock::now() + m_limits.writeTimeout;
    flush(c);
}

void Intake::refuse(Connection &c, int status, const std::string &message, int retryAfter)
{
    m_refused(c.haveHead ? &c.head : nullptr, status);
    // What is left of the request is never read, so the connection ends with the reply.
    c.out = plainReply(status, message, retryAfter);
    c.outAt = 0;
    c.closeAfterWrite = true;
    c.state = State::Writing;
    c.deadline = Clock::now() + m_limits.writeTimeout;
    flush(c);
}

void Intake::flush(Connection &c)
{
    while (c.outAt < c.out.size()) {
        const auto n = ::send(c.fd, c.out.data() + c.outAt, c.out.size() - c.outAt, MSG_NOSIGNAL);
        if (n > 0) {
            c.outAt += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(c, EPOLLOUT);
            return;
        }
        close(c);
        return;
    }
    if (c.closeAfterWrite) {
        ::shutdown(c.fd, SHUT_WR);
        c.state = State::Draining;
        c.in.clear();
        c.deadline = Clock::now() + kDrainTime;
        watch(c, EPOLLIN | EPOLLRDHUP);
        return;
    }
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

void Intake::onWritable(Connection &c)
{
    c.deadline = Clock::now() + m_limits.writeTimeout;
    flush(c);
}

void Intake::close(Connection &c)
{
    if (c.state == State::Dispatched) {
        // The worker's reply still refers to this connection; it is dropped on arrival.
        return;
    }
    m_bodyBytes -= c.reserved;
    const int fd = c.fd;
    if (auto it = m_perAddress.find(c.peer.address); it != m_perAddress.end() && --it->second <= 0)
        m_perAddress.erase(it);
    epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    m_connections.erase(fd);
}

void Intake::sweep()
{
    const auto now = Clock::now();
    std::vector<Connection *> late;
    for (auto &[fd, c] : m_connections)
        if (c->state != State::Dispatched && now > c->deadline)
            late.push_back(c.get());
    for (auto *c : late)
        close(*c);
}

} // namespace zubd
