/*
 * Serves a token endpoint and a userinfo endpoint on a loopback port chosen at construction,
 * answering from a background thread until destruction. /token gives out a fixed access token only
 * for the expected code and client secret, and it records the form of the last request. /userinfo
 * answers with the identity last set through setIdentity, and only when that access token is
 * presented. A mutex guards the recorded form and the identity, because handlers run on the
 * server's threads while tests read and change them. The free helpers compute an S256 PKCE
 * challenge and read one query parameter from a URL.
 */
#pragma once

#include <httplib.h>
#include <sodium.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <thread>

namespace zubdtest {

// A stand-in for Google's token and userinfo endpoints on loopback.
class FakeGoogle
{
public:
    FakeGoogle()
    {
        m_server.Post("/token", [this](const httplib::Request &req, httplib::Response &res) {
            {
                std::lock_guard lock(m_mutex);
                // The form is recorded before the check, so tokenForm() also shows requests that
                // were refused with 400.
                lastTokenForm = req.params;
            }
            if (req.get_param_value("code") != "google-code" || req.get_param_value("client_secret") != "s3cret")
                res.status = 400;
            else
                res.set_content(R"({"access_token":"google-access","token_type":"Bearer"})", "application/json");
        });
        m_server.Get("/userinfo", [this](const httplib::Request &req, httplib::Response &res) {
            if (req.get_header_value("Authorization") != "Bearer google-access") {
                res.status = 401;
                return;
            }
            std::lock_guard lock(m_mutex);
            res.set_content(
                nlohmann::json{{"sub", m_subject}, {"email", m_email}, {"email_verified", true}, {"name", "G User"}}
                    .dump(),
                "application/json");
        });
        // Binding before listening means m_port is known when the constructor returns, so url()
        // works at once, before the thread has started listening.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
        });
    }
    ~FakeGoogle()
    {
        // stop() makes listen_after_bind return, so the join that follows does not block.
        m_server.stop();
        m_thread.join();
    }
    [[nodiscard]] std::string url(const std::string &path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    void setIdentity(const std::string &subject, const std::string &email)
    {
        std::lock_guard lock(m_mutex);
        m_subject = subject;
        m_email = email;
    }
    httplib::Params tokenForm()
    {
        std::lock_guard lock(m_mutex);
        return lastTokenForm;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    httplib::Params lastTokenForm;
    std::string m_subject = "1234567890";
    std::string m_email = "g.user@example.org";
};

inline std::string challengeOf(const std::string &verifier)
{
    // The digest is 32 bytes, and its unpadded base64url form is 43 characters, which fits the
    // 64-byte buffer together with its terminating NUL.
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(verifier.data()), verifier.size());
    char out[64];
    sodium_bin2base64(out, sizeof out, digest, sizeof digest, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return out;
}

// A query parameter of an address.
inline std::string param(const std::string &url, const std::string &name)
{
    // Without a '?', npos plus one wraps to 0, and the whole string is parsed as a query. A name
    // that is absent yields an empty string.
    const auto q = url.find('?');
    httplib::Params params;
    httplib::detail::parse_query_text(url.substr(q + 1), params);
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

} // namespace zubdtest
