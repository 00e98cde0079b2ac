#include "tests/server/rawhttp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zubdtest {

RawConnection::RawConnection(const std::string &sourceAddress, int port, int receiveBuffer)
{
    // A failed socket leaves m_fd at -1, which connected() reports; a failed bind or connect
    // closes the socket and sets -1 the same way.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    if (receiveBuffer > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, sourceAddress.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // Binding before connect is what makes the server see the chosen source address.
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(m_fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawConnection::send(const std::string &bytes)
{
    // ::send may write fewer bytes than asked, so the loop resumes at the offset. MSG_NOSIGNAL
    // makes a write to a closed peer return an error instead of raising SIGPIPE.
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto n = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += static_cast<std::size_t>(n);
    }
    return true;
}

int RawConnection::readStatus(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The time left is recomputed each round, so the whole wait, not each poll, is bounded by
    // timeout.
    while (m_in.find("\r\n\r\n") == std::string::npos) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return 0;
        char buf[4096];
        const auto n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return 0;
        m_in.append(buf, static_cast<std::size_t>(n));
    }
    // The status sits at bytes 9 to 11: "HTTP/1.1 404 Not Found" gives 404. The head stays in
    // m_in.
    if (m_in.rfind("HTTP/1.", 0) != 0 || m_in.size() < 12)
        return 0;
    return std::atoi(m_in.substr(9, 3).c_str());
}

std::pair<int, std::string> RawConnection::readReply(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // readStatus gets the full timeout, but the body wait below uses the deadline taken first, so
    // both stay within timeout.
    const int status = readStatus(timeout);
    if (status == 0)
        return {0, {}};
    // Only a Content-Length inside the head and in one of two spellings counts; otherwise the
    // length stays 0. A 38-byte head with Content-Length 5 waits for 43 bytes.
    const auto headEnd = m_in.find("\r\n\r\n") + 4;
    std::size_t length = 0;
    for (const char *name : {"\r\nContent-Length: ", "\r\ncontent-length: "})
        if (const auto at = m_in.find(name); at != std::string::npos && at < headEnd)
            length = std::strtoul(m_in.c_str() + at + std::strlen(name), nullptr, 10);
    while (m_in.size() < headEnd + length) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {0, {}};
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return {0, {}};
        char buf[16384];
        const auto n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {0, {}};
        m_in.append(buf, static_cast<std::size_t>(n));
    }
    auto body = m_in.substr(headEnd, length);
    // Only this reply is erased, so a following reply already read stays buffered.
    m_in.erase(0, headEnd + length);
    return {status, std::move(body)};
}

bool RawConnection::closedByServer(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buf[4096];
        const auto n = ::recv(m_fd, buf, sizeof buf, 0);
        // Only recv returning 0 or an error counts as closed; data arriving first is kept, and a
        // timeout returns false.
        if (n <= 0)
            return true;
        m_in.append(buf, static_cast<std::size_t>(n));
    }
}

int rawRequest(const std::string &sourceAddress, int port, const std::string &head, const std::string &body,
               std::chrono::milliseconds timeout)
{
    RawConnection c(sourceAddress, port);
    if (!c.connected() || !c.send(head))
        return 0;
    // With a body, the head goes alone and the server gets 300 ms to answer; an early status is
    // returned without sending the body.
    if (!body.empty()) {
        if (const int early = c.readStatus(std::chrono::milliseconds(300)); early != 0)
            return early;
        c.send(body);
    }
    return c.readStatus(timeout);
}

} // namespace zubdtest
