#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace zubdtest {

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
    int m_port;
    std::string m_token;
};

// Signs up a new user with a unique address and signs in; the returned client carries its token.
Api signUpAndIn(int port, const std::string &name = "Tester");
std::string uniqueEmail();

} // namespace zubdtest
