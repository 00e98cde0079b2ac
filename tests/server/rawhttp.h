#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace zubdtest {

// Plain sockets for what a well-behaved HTTP client never sends: half requests, lying
// lengths, connections from chosen loopback addresses (127.0.0.0/8 all reach the server).
class RawConnection
{
public:
    // `receiveBuffer` above 0 shrinks the socket's receive buffer, for a client that reads slowly.
    RawConnection(const std::string &sourceAddress, int port, int receiveBuffer = 0);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    [[nodiscard]] bool connected() const { return m_fd >= 0; }
    bool send(const std::string &bytes);
    // The status of the next reply, 0 when none came within `timeout` or the server closed
    // the connection without one.
    int readStatus(std::chrono::milliseconds timeout);
    // The status and body of the next whole reply (by its Content-Length); status 0 when none
    // came in full within `timeout`.
    std::pair<int, std::string> readReply(std::chrono::milliseconds timeout);
    // Whether the server has closed the connection, waiting at most `timeout`.
    bool closedByServer(std::chrono::milliseconds timeout);
    [[nodiscard]] const std::string &received() const { return m_in; }

private:
    int m_fd = -1;
    std::string m_in;
};

// One request on a fresh connection from `sourceAddress`; the reply's status or 0. The body
// goes out only when the server has not already answered the head, as a server that
// refuses a body closes the connection without reading it.
int rawRequest(const std::string &sourceAddress, int port, const std::string &head, const std::string &body = {},
               std::chrono::milliseconds timeout = std::chrono::seconds(30));

} // namespace zubdtest
