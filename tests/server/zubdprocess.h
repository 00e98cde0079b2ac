#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zubdtest {

// A real zubd child process on a free loopback port.
class ZubdProcess
{
public:
    // Starts zubd with `args` (a --listen on port 0 is added) and waits until it listens.
    // Its standard error goes to `stderrFile` when one is named.
    explicit ZubdProcess(std::vector<std::string> args, std::map<std::string, std::string> env = {},
                         const std::string &stderrFile = {});
    ~ZubdProcess();
    ZubdProcess(const ZubdProcess &) = delete;
    ZubdProcess &operator=(const ZubdProcess &) = delete;

    [[nodiscard]] bool running() const { return m_port > 0; }
    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    [[nodiscard]] const std::string &startupOutput() const { return m_output; }
    [[nodiscard]] pid_t pid() const { return m_pid; }

    void kill9(); // SIGKILL, no chance to clean up
    int terminate(); // SIGTERM and wait; returns the exit status

private:
    pid_t m_pid = -1;
    int m_port = 0;
    int m_stdout = -1;
    std::string m_output;
};

// Where the tests keep their database: a fresh SQLite file in a temporary folder, or the
// PostgreSQL URL in ZUBD_TEST_DATABASE when the wrapper script started a server.
std::string testDatabase();
bool usingPostgres();
std::string tempDir();

struct Response
{
    int status = 0;
    nlohmann::json body;
    std::string raw;
    std::string location;
};

// A JSON client for one signed-in user (or none).
class Api
{
public:
    explicit Api(int port, std::string token = {});

    Response get(const std::string &path) const;
    Response post(const std::string &path, const nlohmann::json &body) const;
    Response postRaw(const std::string &path, const std::string &body, const std::string &contentType) const;
    Response postEmpty(const std::string &path) const;
    Response patch(const std::string &path, const nlohmann::json &body) const;
    Response patchRaw(const std::string &path, const std::string &body) const;
    Response del(const std::string &path) const;
    Response upload(const std::string &path, const std::string &content, const std::string &filename,
                    const std::string &type) const;

    [[nodiscard]] const std::string &token() const { return m_token; }
    [[nodiscard]] int port() const { return m_port; }

private:
    httplib::Headers headers() const;
    int m_port;
    std::string m_token;
};

// Signs up a new user with a unique address and signs in; the returned client carries its token.
Api signUpAndIn(int port, const std::string &name = "Tester");
std::string uniqueEmail();

} // namespace zubdtest
