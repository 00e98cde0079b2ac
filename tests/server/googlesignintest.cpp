/*
 * Runs zubd's Google sign-in end to end against FakeGoogle. The fixture starts a zubd pointed at
 * the fake's auth, token and userinfo URLs, with the client secret given through the environment.
 * browse() plays the browser through start, the skipped consent step and the callback. Tests then
 * exchange the returned code together with its PKCE verifier at /api/auth/google/token. They check
 * that codes are single-use, that wrong verifiers, wrong redirects and unknown states are refused,
 * and that a password account with the same email is not linked. They also check the per-address
 * start limits and the 503 answer when no Google client is configured.
 */
#include "tests/server/fakegoogle.h"
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zubdtest;
using nlohmann::json;

namespace {

class GoogleSignIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Only the client id and the endpoint URLs go on the command line; the secret reaches zubd
        // through ZUBD_GOOGLE_CLIENT_SECRET.
        server = std::make_unique<ZubdProcess>(
            std::vector<std::string>{"--database", testDatabase(), "--google-client-id", "client-1",
                                     "--google-auth-url", google.url("/auth"), "--google-token-url",
                                     google.url("/token"), "--google-userinfo-url", google.url("/userinfo")},
            std::map<std::string, std::string>{{"ZUBD_GOOGLE_CLIENT_SECRET", "s3cret"}});
        ASSERT_TRUE(server->running()) << server->startupOutput();
    }

    // Runs the browser's part: start, Google's consent (skipped), the callback; returns the
    // address the browser is finally sent to.
    std::string browse(const std::string &redirect, const std::string &state, const std::string &challenge)
    {
        httplib::Client browser("127.0.0.1", server->port());
        const auto start
            = browser.Get(("/api/auth/google/start?redirect_uri=" + httplib::detail::encode_query_param(redirect)
                           + "&state=" + state + "&code_challenge=" + challenge + "&code_challenge_method=S256")
                              .c_str());
        EXPECT_TRUE(start);
        if (!start)
            return {};
        EXPECT_EQ(start->status, 302) << start->body;
        const auto toGoogle = start->get_header_value("Location");
        // rfind with position 0 only matches at the start, so this is a prefix check: the redirect
        // must begin with the configured auth URL.
        EXPECT_EQ(toGoogle.rfind(google.url("/auth"), 0), 0U) << toGoogle;
        EXPECT_EQ(param(toGoogle, "client_id"), "client-1");
        const auto ourState = param(toGoogle, "state");
        // zubd sends Google a state of its own, and the callback must carry that one. The client's
        // state only comes back in the final redirect.
        EXPECT_NE(ourState, state) << "the service keeps its own state towards Google";
        // The code is the one FakeGoogle's /token accepts, so zubd's exchange with the fake
        // succeeds and the userinfo call gets the access token.
        const auto back = browser.Get(("/api/auth/google/callback?code=google-code&state=" + ourState).c_str());
        EXPECT_TRUE(back);
        if (!back)
            return {};
        EXPECT_EQ(back->status, 302) << back->body;
        // The final Location points at the client's redirect and carries either a code or an
        // error, together with the client's state.
        return back->get_header_value("Location");
    }

    FakeGoogle google;
    std::unique_ptr<ZubdProcess> server;
};

TEST_F(GoogleSignIn, FullFlowGivesAWorkingToken)
{
    // challengeOf hashes this 64-character verifier with SHA-256, which is the S256 method named
    // at start; the same verifier must be shown at the exchange.
    const std::string verifier(64, 'v');
    const std::string redirect = "http://127.0.0.1:45555/callback";
    const auto location = browse(redirect, "client-state", challengeOf(verifier));
    ASSERT_EQ(location.rfind(redirect + "?", 0), 0U) << location;
    EXPECT_EQ(param(location, "state"), "client-state");
    const auto code = param(location, "code");
    ASSERT_FALSE(code.empty());
    // This shows that zubd sent the environment's secret to the token endpoint. It assumes the
    // field exists, since find's result is dereferenced.
    EXPECT_EQ(google.tokenForm().find("client_secret")->second, "s3cret");

    Api anonymous(server->port());
    const auto token = anonymous.post("/api/auth/google/token",
                                      {{"code", code}, {"code_verifier", verifier}, {"redirect_uri", redirect}});
    ASSERT_EQ(token.status, 200) << token.raw;
    const Api user(server->port(), token.body["token"].get<std::string>());
    const auto me = user.get("/api/me");
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.body["data"]["email"], "g.user@example.org");

    // Codes are good for one exchange only.
    const auto replay = anonymous.post("/api/auth/google/token",
                                       {{"code", code}, {"code_verifier", verifier}, {"redirect_uri", redirect}});
    // The code was spent by the exchange above, so the identical request must now fail with an
    // error message.
    EXPECT_EQ(replay.status, 400);
    EXPECT_TRUE(replay.body["error"].is_string());
}

TEST_F(GoogleSignIn, PasswordAccountForTheSameAddressIsNotTakenOver)
{
    // Someone registers the address with a password before its owner ever signs in.
    const auto email = uniqueEmail();
    Api anonymous(server->port());
    ASSERT_EQ(
        anonymous.post("/api/auth/signup", {{"name", "Early"}, {"email", email}, {"password", "planted password"}})
            .status,
        201);
    // Google now reports a fresh subject for the address that the password account already holds.
    google.setIdentity("subject-" + email, email);

    const std::string verifier(64, 'w');
    const std::string redirect = "http://127.0.0.1:45556/callback";
    const auto location = browse(redirect, "st", challengeOf(verifier));
    ASSERT_EQ(location.rfind(redirect + "?", 0), 0U) << location;
    EXPECT_EQ(param(location, "error"), "account_exists");
    EXPECT_FALSE(param(location, "error_description").empty());
    EXPECT_EQ(param(location, "state"), "st");
    EXPECT_TRUE(param(location, "code").empty()) << "no sign-in code for the owner's Google account";

    // The password account stays as it was: its password works and it has no Google link
    // that a later sign-in could use.
    const auto token = anonymous.post("/api/auth/token", {{"email", email}, {"password", "planted password"}});
    EXPECT_EQ(token.status, 200);
    // A second attempt still gets account_exists, which shows the first attempt left no Google
    // link behind.
    EXPECT_EQ(param(browse(redirect, "again", challengeOf(verifier)), "error"), "account_exists");
}

TEST_F(GoogleSignIn, WrongVerifierOrRedirectIsRefused)
{
    const std::string verifier(50, 'a');
    const std::string redirect = "http://127.0.0.1:45556/callback";
    Api anonymous(server->port());
    // Each refusal uses a fresh code, so the redirect check on code2 does not depend on what the
    // failed attempt with code1 did to its code.
    const auto code1 = param(browse(redirect, "s1", challengeOf(verifier)), "code");
    EXPECT_EQ(anonymous
                  .post("/api/auth/google/token",
                        {{"code", code1}, {"code_verifier", std::string(50, 'b')}, {"redirect_uri", redirect}})
                  .status,
              400);
    const auto code2 = param(browse(redirect, "s2", challengeOf(verifier)), "code");
    EXPECT_EQ(anonymous
                  .post("/api/auth/google/token",
                        {{"code", code2}, {"code_verifier", verifier}, {"redirect_uri", "http://127.0.0.1:1/x"}})
                  .status,
              400);
    EXPECT_EQ(anonymous
                  .post("/api/auth/google/token",
                        {{"code", "made-up"}, {"code_verifier", verifier}, {"redirect_uri", redirect}})
                  .status,
              400);
}

TEST_F(GoogleSignIn, StartRefusesUnsafeRequests)
{
    httplib::Client browser("127.0.0.1", server->port());
    const auto challenge = challengeOf(std::string(60, 'z'));
    // In order, these are a redirect to a remote https host, the plain method, a missing state and
    // a challenge too short; each must be answered with 400.
    const std::vector<std::string> queries{
        "redirect_uri=https%3A%2F%2Fevil.example%2Fcb&state=s&code_challenge=" + challenge
            + "&code_challenge_method=S256",
        "redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s&code_challenge=" + challenge
            + "&code_challenge_method=plain",
        "redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&code_challenge=" + challenge + "&code_challenge_method=S256",
        "redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s&code_challenge=short&code_challenge_method=S256"};
    for (const auto &query : queries) {
        const auto r = browser.Get(("/api/auth/google/start?" + query).c_str());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << query;
    }
    // This state was never issued by start, so the callback has no flow to finish.
    const auto unknownState = browser.Get("/api/auth/google/callback?code=google-code&state=forged");
    ASSERT_TRUE(unknownState);
    EXPECT_EQ(unknownState->status, 400);
}

TEST_F(GoogleSignIn, OneAddressHoldsAFewFlowsAndStartsOnlySoOften)
{
    // What zubd allows one address: 20 starts in ten minutes, the latest 3 of them pending.
    constexpr int kStarts = 20;
    constexpr int kPending = 3;
    httplib::Client browser("127.0.0.1", server->port());
    const std::string start = "/api/auth/google/start?redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s"
                              "&code_challenge="
        + challengeOf(std::string(60, 'z')) + "&code_challenge_method=S256";
    std::vector<std::string> ours;
    // All 20 starts come from one client, and so from one address, and each must still be
    // accepted.
    for (int i = 0; i < kStarts; ++i) {
        const auto r = browser.Get(start.c_str());
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 302) << "start " << i;
        ours.push_back(param(r->get_header_value("Location"), "state"));
    }
    // The 21st start inside the window is refused with 429 and a positive Retry-After.
    const auto flood = browser.Get(start.c_str());
    ASSERT_TRUE(flood);
    EXPECT_EQ(flood->status, 429);
    EXPECT_GT(std::stoi(flood->get_header_value("Retry-After", 0)), 0);

    const auto callback = [&](const std::string &state) {
        const auto r = browser.Get(("/api/auth/google/callback?code=google-code&state=" + state).c_str());
        // No response maps to 0, which fails every status the checks below expect.
        return r ? r->status : 0;
    };
    // With 20 starts and 3 pending, indexes 0 to 16 were dropped, with 16 being kStarts - kPending
    // - 1 and the newest of them. Indexes 17 to 19 still finish.
    EXPECT_EQ(callback(ours.front()), 400) << "the oldest flows of the address were let go";
    EXPECT_EQ(callback(ours[kStarts - kPending - 1]), 400);
    EXPECT_EQ(callback(ours[kStarts - kPending]), 302) << "the latest ones still finish";
    EXPECT_EQ(callback(ours.back()), 302);
}

TEST(GoogleSignInOff, AnswersThatItIsNotConfigured)
{
    ZubdProcess server({"--database", testDatabase()});
    ASSERT_TRUE(server.running());
    httplib::Client browser("127.0.0.1", server.port());
    // The query lacks a code challenge, yet the answer is 503, not 400.
    const auto r = browser.Get("/api/auth/google/start?redirect_uri=http%3A%2F%2F127.0.0.1%3A5%2Fcb&state=s");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503);
    EXPECT_EQ(json::parse(r->body)["error"], "Google sign-in is not configured on this server");
    // The token exchange answers 503 as well, whatever arguments it gets.
    EXPECT_EQ(Api(server.port())
                  .post("/api/auth/google/token", {{"code", "x"}, {"code_verifier", "y"}, {"redirect_uri", "z"}})
                  .status,
              503);
}

} // namespace
