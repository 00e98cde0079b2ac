/*
 * Runs one fully received HTTP request through the httplib server's own request processing, with
 * no socket involved. BufferedStream serves the request text as the input and collects whatever
 * the handlers write into a string. respond then returns those bytes together with whether the
 * connection should end.
 */
#include "server/src/intake/httpengine.h"

namespace zubd {

namespace {

class BufferedStream final : public httplib::Stream
{
public:
    BufferedStream(const std::string &in, const Peer &peer)
        : m_in(in)
        , m_peer(peer)
    { }

    bool is_readable() const override { return m_at < m_in.size(); }
    bool is_writable() const override { return true; }

    ssize_t read(char *ptr, size_t size) override
    {
        // Reads never go past the end of the request. Once all of it has been handed out, read
        // returns 0 and is_readable turns false.
        const auto n = std::min(size, m_in.size() - m_at);
        std::copy_n(m_in.data() + m_at, n, ptr);
        m_at += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char *ptr, size_t size) override
    {
        m_out.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        ip = m_peer.address;
        port = m_peer.port;
    }

    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        ip.clear();
        port = 0;
    }

    socket_t socket() const override { return INVALID_SOCKET; }

    std::string takeOutput() { return std::move(m_out); }

private:
    // These are held by reference, so the request and peer must outlive the stream; respond keeps
    // both alive for the stream's whole life.
    const std::string &m_in;
    const Peer &m_peer;
    std::size_t m_at = 0;
    std::string m_out;
};

} // namespace

HttpEngine::Output HttpEngine::respond(const std::string &request, const Peer &peer, bool closeAfter)
{
    BufferedStream stream(request, peer);
    bool closed = false;
    const bool ok = process_request(stream, closeAfter, closed, nullptr);
    // The connection ends when processing failed, when the library asked to close, or when the
    // caller already wanted it closed.
    return Output{stream.takeOutput(), !ok || closed || closeAfter};
}

} // namespace zubd
