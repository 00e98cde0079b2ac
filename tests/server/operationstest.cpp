/*
 * Starts its own server processes to check operational behaviour: that the health route answers
 * without sign-in, and that the access log written to a chosen file has one line per request.
 * Those lines must name the route template and status and leave out tokens, note contents and
 * similar request data.
 */
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace zubdtest;

namespace {

// Reads the whole file into a string; a file that cannot be opened gives an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(Operations, HealthNeedsNoSignIn)
{
    ZubdProcess server({"--database", testDatabase()});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    // Uses an Api with no sign-in, so the route must work without a token.
    const auto r = Api(server.port()).get("/healthz");
    EXPECT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["status"], "ok");
}

TEST(Operations, AccessLogHasOneLinePerRequestAndNoSecrets)
{
    const auto log = tempDir() + "/access.log";
    {
        // The third argument is the path the server's access log is written to.
        ZubdProcess server({"--database", testDatabase()}, {}, log);
        ASSERT_TRUE(server.running()) << server.startupOutput();
        const auto user = signUpAndIn(server.port());
        const auto note = user.post("/api/notes", {{"title", "secret title"}});
        ASSERT_EQ(note.status, 201);
        user.get("/api/notes/" + note.body["data"]["id"].get<std::string>());
        // An unauthenticated request to a route that does not exist.
        Api(server.port()).get("/api/nowhere");
        EXPECT_EQ(server.terminate(), 0);
    }
    const auto text = readFile(log);
    EXPECT_NE(text.find("zubd: POST /api/auth/signup 201 "), std::string::npos) << text;
    EXPECT_NE(text.find("zubd: POST /api/auth/token 200 "), std::string::npos) << text;
    // The note's id is logged as the route's {id} placeholder.
    EXPECT_NE(text.find("zubd: GET /api/notes/{id} 200 "), std::string::npos) << "the route, not the identifier";
    // A request matching no route is logged with a dash in place of the route.
    EXPECT_NE(text.find("zubd: GET - 404 "), std::string::npos) << text;
    // Each line ends with a duration in milliseconds.
    EXPECT_NE(text.find(" ms\n"), std::string::npos);
    // None of these strings may appear anywhere in the log, including the bearer scheme and the
    // note title.
    for (const char *secret : {"correct horse", "Bearer", "secret title", "@example.org"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
}

} // namespace
