#include "tests/server/sharedserver.h"

#include <httplib.h>

#include <gtest/gtest.h>

using namespace zubdtest;
using nlohmann::json;

namespace {

struct SignupCase
{
    const char *name;
    json body;
    int status;
};

class SignupRefusal : public ::testing::TestWithParam<SignupCase>
{ };

TEST_P(SignupRefusal, AnswersWithAMessage)
{
    Api anonymous(sharedServer().port());
    const auto r = anonymous.post("/api/auth/signup", GetParam().body);
    EXPECT_EQ(r.status, GetParam().status) << r.raw;
    ASSERT_TRUE(r.body.is_object()) << r.raw;
    ASSERT_TRUE(r.body.contains("message")) << r.raw;
    EXPECT_FALSE(r.body["message"].get<std::string>().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignupRefusal,
    ::testing::Values(
        SignupCase{"NoName", {{"email", "a@b.org"}, {"password", "longenough"}}, 400},
        SignupCase{"NoEmail", {{"name", "A"}, {"password", "longenough"}}, 400},
        SignupCase{"NoPassword", {{"name", "A"}, {"email", "a@b.org"}}, 400},
        SignupCase{"ShortPassword", {{"name", "A"}, {"email", "short@b.org"}, {"password", "1234567"}}, 400},
        SignupCase{"NotAnAddress", {{"name", "A"}, {"email", "nobody"}, {"password", "longenough"}}, 400},
        SignupCase{"PasswordNotText", {{"name", "A"}, {"email", "t@b.org"}, {"password", 12345678}}, 400},
        SignupCase{"NameNotText", {{"name", json::array()}, {"email", "t@b.org"}, {"password", "longenough"}}, 400}),
    [](const auto &info) {
        return std::string(info.param.name);
    });

TEST(Accounts, SignUpSignInAndProfile)
{
    Api anonymous(sharedServer().port());
    const auto email = uniqueEmail();
    const auto signup
        = anonymous.post("/api/auth/signup", {{"name", "Ada"}, {"email", email}, {"password", "8 chars!"}});
    ASSERT_EQ(signup.status, 201) << signup.raw;

    const auto again
        = anonymous.post("/api/auth/signup", {{"name", "Eve"}, {"email", email}, {"password", "other pass"}});
    EXPECT_EQ(again.status, 409);
    EXPECT_TRUE(again.body.contains("message"));

    const auto wrong = anonymous.post("/api/auth/token", {{"email", email}, {"password", "not it at all"}});
    EXPECT_EQ(wrong.status, 401);
    EXPECT_TRUE(wrong.body["error"].is_string());
    const auto unknown = anonymous.post("/api/auth/token", {{"email", uniqueEmail()}, {"password", "8 chars!"}});
    EXPECT_EQ(unknown.status, 401);
    EXPECT_EQ(unknown.body["error"], wrong.body["error"]) << "unknown addresses must look like wrong passwords";

    // Addresses are matched without regard to case.
    std::string upper = email;
    for (auto &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto token = anonymous.post("/api/auth/token", {{"email", upper}, {"password", "8 chars!"}});
    ASSERT_EQ(token.status, 200) << token.raw;
    const Api ada(sharedServer().port(), token.body["token"].get<std::string>());

    auto me = ada.get("/api/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["data"]["name"], "Ada");
    EXPECT_TRUE(me.body["data"]["onboardedAt"].is_null());

    EXPECT_EQ(ada.patch("/api/me", {{"hotkey", "Meta"}}).status, 200);
    me = ada.get("/api/me");
    EXPECT_EQ(me.body["data"]["hotkey"], "Meta");
    EXPECT_TRUE(me.body["data"]["onboardedAt"].is_null()) << "a hotkey change is not the end of onboarding";

    EXPECT_EQ(ada.patch("/api/me", {{"onboarded", true}}).status, 200);
    me = ada.get("/api/me");
    ASSERT_TRUE(me.body["data"]["onboardedAt"].is_string());
    EXPECT_FALSE(me.body["data"]["onboardedAt"].get<std::string>().empty());
    EXPECT_EQ(me.body["data"]["hotkey"], "Meta");

    EXPECT_EQ(ada.patch("/api/me", {{"hotkey", 5}}).status, 400);
}

TEST(Accounts, EveryUserRouteWantsAValidToken)
{
    const auto port = sharedServer().port();
    const std::vector<std::pair<std::string, std::string>> routes{{"GET", "/api/me"},
                                                                  {"PATCH", "/api/me"},
                                                                  {"GET", "/api/stats"},
                                                                  {"GET", "/api/notes"},
                                                                  {"POST", "/api/notes"},
                                                                  {"GET", "/api/notes/abc1"},
                                                                  {"PATCH", "/api/notes/abc1"},
                                                                  {"DELETE", "/api/notes/abc1"},
                                                                  {"POST", "/api/notes/abc1/enrich"},
                                                                  {"GET", "/api/folders"},
                                                                  {"POST", "/api/folders"},
                                                                  {"PATCH", "/api/folders/abc1"},
                                                                  {"DELETE", "/api/folders/abc1"},
                                                                  {"GET", "/api/modes"},
                                                                  {"POST", "/api/modes"},
                                                                  {"PATCH", "/api/modes/abc1"},
                                                                  {"DELETE", "/api/modes/abc1"},
                                                                  {"GET", "/api/todos"},
                                                                  {"POST", "/api/todos"},
                                                                  {"PATCH", "/api/todos/abc1"},
                                                                  {"DELETE", "/api/todos/abc1"},
                                                                  {"GET", "/api/dictionary"},
                                                                  {"POST", "/api/dictionary"},
                                                                  {"DELETE", "/api/dictionary?id=abc1"},
                                                                  {"POST", "/api/transcribe"},
                                                                  {"POST", "/api/process"},
                                                                  {"POST", "/api/ask"},
                                                                  {"POST", "/api/digest"}};
    for (const auto &token : {std::string(), std::string("not-a-token"), std::string(300, 'x')}) {
        const Api api(port, token);
        for (const auto &[method, path] : routes) {
            Response r;
            if (method == "GET")
                r = api.get(path);
            else if (method == "POST")
                r = api.post(path, json::object());
            else if (method == "PATCH")
                r = api.patch(path, json::object());
            else
                r = api.del(path);
            EXPECT_EQ(r.status, 401) << method << ' ' << path << " with token '" << token.substr(0, 12) << "'";
        }
    }
}

TEST(Accounts, RepeatedFailedSignInsAreRefusedForAWhile)
{
    ZubdProcess server({"--database", testDatabase(), "--login-attempts", "3", "--login-window", "600"});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    Api anonymous(server.port());
    const auto email = uniqueEmail();
    ASSERT_EQ(
        anonymous.post("/api/auth/signup", {{"name", "B"}, {"email", email}, {"password", "right password"}}).status,
        201);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(anonymous.post("/api/auth/token", {{"email", email}, {"password", "wrong password"}}).status, 401);
    const auto blocked = anonymous.post("/api/auth/token", {{"email", email}, {"password", "right password"}});
    EXPECT_EQ(blocked.status, 429);
    EXPECT_TRUE(blocked.body["error"].is_string());
    // The address that made the failures is held back for other accounts too.
    EXPECT_EQ(anonymous.post("/api/auth/token", {{"email", uniqueEmail()}, {"password", "whatever1"}}).status, 429);
}

// Sign-ins through a trusted proxy, from the client address it names.
struct SignInFrom
{
    int port;
    int operator()(const std::string &address, const std::string &email, const std::string &password,
                   int *retryAfter = nullptr) const
    {
        httplib::Client client("127.0.0.1", port);
        const auto r = client.Post("/api/auth/token", {{"X-Forwarded-For", address}},
                                   json{{"email", email}, {"password", password}}.dump(), "application/json");
        if (!r)
            return 0;
        if (retryAfter)
            *retryAfter = r->has_header("Retry-After") ? std::stoi(r->get_header_value("Retry-After")) : 0;
        return r->status;
    }
};

TEST(Accounts, GuessesFromManyAddressesDoNotKeepTheOwnerOut)
{
    ZubdProcess server({"--database", testDatabase(), "--login-attempts", "3", "--login-window", "600",
                        "--trusted-proxy", "127.0.0.1"});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    const SignInFrom signIn{server.port()};
    const auto email = uniqueEmail();
    httplib::Client client("127.0.0.1", server.port());
    ASSERT_EQ(client
                  .Post("/api/auth/signup", {{"X-Forwarded-For", "192.0.2.10"}},
                        json{{"name", "O"}, {"email", email}, {"password", "right password"}}.dump(),
                        "application/json")
                  ->status,
              201);

    // Ten addresses take turns at the account: the account allows three failures in the window
    // from addresses it does not know, however many addresses share them.
    int tried = 0;
    for (int a = 0; a < 10; ++a) {
        const int status = signIn("198.51.100." + std::to_string(a), email, "guess " + std::to_string(a));
        EXPECT_TRUE(status == 401 || status == 429) << status;
        tried += status == 401 ? 1 : 0;
    }
    EXPECT_EQ(tried, 3);
    // The owner, from the address the account was made from, gets in at once.
    EXPECT_EQ(signIn("192.0.2.10", email, "right password"), 200);
    // From an address the account does not know, the owner waits out the allowance.
    int wait = 0;
    EXPECT_EQ(signIn("203.0.113.5", email, "right password", &wait), 429);
    EXPECT_GT(wait, 0);
    EXPECT_LE(wait, 600);
}

TEST(Accounts, AnIpv6NetworkCountsAsOneAddress)
{
    ZubdProcess server({"--database", testDatabase(), "--login-attempts", "3", "--login-window", "600",
                        "--trusted-proxy", "127.0.0.1"});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    const SignInFrom signIn{server.port()};
    // Three failures from three addresses of one /64, each against an account of its own.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(signIn("2001:db8:1:2::" + std::to_string(i), uniqueEmail(), "wrong password"), 401);
    EXPECT_EQ(signIn("2001:db8:1:2:ffff::9", uniqueEmail(), "wrong password"), 429) << "the same /64";
    EXPECT_EQ(signIn("2001:db8:1:3::1", uniqueEmail(), "wrong password"), 401) << "the next /64 is another address";
}

} // namespace
