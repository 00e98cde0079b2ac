#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zubd {

struct FetchReply
{
    int status = 0; // 0: no reply at all (connection refused, timeout, TLS failure)
    std::string body;
    std::string error; // what went wrong when status is 0
};

struct FormFile
{
    std::string name;
    std::string content;
    std::string filename;
    std::string contentType;
};

// Outgoing HTTP(S) requests to the outside services this server talks to.
class HttpFetch
{
public:
    virtual ~HttpFetch() = default;
    using Headers = std::vector<std::pair<std::string, std::string>>;

    virtual FetchReply get(const std::string &url, const Headers &headers) = 0;
    virtual FetchReply post(const std::string &url, const Headers &headers, const std::string &body,
                            const std::string &contentType)
        = 0;
    virtual FetchReply postMultipart(const std::string &url, const Headers &headers, const std::vector<FormFile> &parts)
        = 0;
};

// Plain blocking requests with cpp-httplib; TLS peers are verified against the system store.
class HttplibFetch final : public HttpFetch
{
public:
    explicit HttplibFetch(int timeoutSeconds = 120)
        : m_timeoutSeconds(timeoutSeconds)
    { }

    FetchReply get(const std::string &url, const Headers &headers) override;
    FetchReply post(const std::string &url, const Headers &headers, const std::string &body,
                    const std::string &contentType) override;
    FetchReply postMultipart(const std::string &url, const Headers &headers,
                             const std::vector<FormFile> &parts) override;

private:
    int m_timeoutSeconds;
};

} // namespace zubd
