#include "tests/server/zubdapi.h"

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <unistd.h>

namespace zubdtest {

namespace {

// Defined before its remover so that it is destroyed after it.
std::string g_tempDir;

// The temporary folder goes when the test program ends.
struct RemoveTempDir
{
    // Runs during static destruction, while g_tempDir is still alive. Errors go into ec so that
    // program exit never throws.
    ~RemoveTempDir()
    {
        if (!g_tempDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(g_tempDir, ec);
        }
    }
} removeTempDir;

} // namespace

std::string tempDir()
{
    // Made once per process in a static initializer; mkdtemp fills the six X's in place with a new
    // folder's name. If it throws, the static stays uninitialised and the next call tries again.
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "zubd-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        // Recorded for the remover only after creation succeeded, so it only ever removes a folder
        // it made.
        g_tempDir = pattern;
        return pattern;
    }();
    return dir;
}

bool usingPostgres()
{
    const char *db = std::getenv("ZUBD_TEST_DATABASE");
    // Unset and empty both mean SQLite.
    return db && *db;
}

std::string testDatabase()
{
    if (usingPostgres())
        return std::getenv("ZUBD_TEST_DATABASE");
    // With SQLite, each call gets its own file in the shared folder: db1.sqlite3, db2.sqlite3 and
    // so on. With PostgreSQL, every call returns the same URL.
    static std::atomic<int> counter{0};
    return tempDir() + "/db" + std::to_string(++counter) + ".sqlite3";
}

std::string uniqueEmail()
{
    static std::mt19937_64 rng{std::random_device{}()};
    static std::atomic<int> counter{0};
    return "user" + std::to_string(rng() % 1000000000) + "x" + std::to_string(++counter) + "@example.org";
}

namespace {

Response toResponse(const httplib::Result &r)
{
    Response out;
    // A failed connection or a timeout leaves status 0, which no HTTP reply has.
    if (!r)
        return out;
    out.status = r->status;
    out.raw = r->body;
    // Parses without throwing: a body that is not JSON becomes a discarded JSON value, and raw
    // still holds the text.
    out.body = nlohmann::json::parse(r->body, nullptr, false);
    out.location = r->get_header_value("Location");
    return out;
}

httplib::Client client(int port)
{
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(120, 0);
    c.set_tcp_nodelay(true);
    c.set_write_timeout(60, 0);
    return c;
}

httplib::Headers bearer(const std::string &token)
{
    httplib::Headers h;
    // An anonymous client sends no Authorization header at all.
    if (!token.empty())
        h.emplace("Authorization", "Bearer " + token);
    return h;
}

} // namespace

Api::Api(int port, std::string token)
    : m_port(port)
    , m_token(std::move(token))
{ }

Response Api::get(const std::string &path) const
{
    auto c = client(m_port);
    return toResponse(c.Get(path, bearer(m_token)));
}

Response Api::post(const std::string &path, const nlohmann::json &body) const
{
    return postRaw(path, body.dump(), "application/json");
}

Response Api::postRaw(const std::string &path, const std::string &body, const std::string &contentType) const
{
    auto c = client(m_port);
    return toResponse(c.Post(path, bearer(m_token), body, contentType));
}

Response Api::postEmpty(const std::string &path) const
{
    auto c = client(m_port);
    return toResponse(c.Post(path, bearer(m_token), std::string(), std::string()));
}

Response Api::patch(const std::string &path, const nlohmann::json &body) const
{
    return patchRaw(path, body.dump());
}

Response Api::patchRaw(const std::string &path, const std::string &body) const
{
    auto c = client(m_port);
    return toResponse(c.Patch(path, bearer(m_token), body, "application/json"));
}

Response Api::del(const std::string &path) const
{
    auto c = client(m_port);
    return toResponse(c.Delete(path, bearer(m_token)));
}

Response Api::upload(const std::string &path, const std::string &content, const std::string &filename,
                     const std::string &type) const
{
    auto c = client(m_port);
    // The content goes in a single multipart field named "audio".
    httplib::MultipartFormDataItems items{{"audio", content, filename, type}};
    return toResponse(c.Post(path, bearer(m_token), items));
}

Api signUpAndIn(int port, const std::string &name)
{
    const auto email = uniqueEmail();
    Api anonymous(port);
    const auto signup
        = anonymous.post("/api/auth/signup", {{"name", name}, {"email", email}, {"password", "correct horse"}});
    // Any 2xx counts as signed up; the raw body goes into the message because a failure body may
    // not be JSON.
    if (signup.status < 200 || signup.status > 299)
        throw std::runtime_error("sign-up failed: " + signup.raw);
    const auto token = anonymous.post("/api/auth/token", {{"email", email}, {"password", "correct horse"}});
    if (token.status != 200 || !token.body.contains("token"))
        throw std::runtime_error("sign-in failed: " + token.raw);
    return Api(port, token.body["token"].get<std::string>());
}

} // namespace zubdtest
