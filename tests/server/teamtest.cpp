// Two zubd instances on one PostgreSQL server, as a team behind a load balancer would run.
#include "tests/server/fakegoogle.h"
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

using namespace zubdtest;
using nlohmann::json;

namespace {

// Starts two zubd instances on the same database, with the same client id and fake Google
// endpoints, so that any step of a request can go to either one.
class Team : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp also skips the test body, so these tests only run against PostgreSQL.
        if (!usingPostgres())
            GTEST_SKIP() << "needs the PostgreSQL server of with_postgres.sh";
        for (auto &instance : instances) {
            instance = std::make_unique<ZubdProcess>(
                std::vector<std::string>{"--database", testDatabase(), "--google-client-id", "client-1",
                                         "--google-auth-url", google.url("/auth"), "--google-token-url",
                                         google.url("/token"), "--google-userinfo-url", google.url("/userinfo"),
                                         "--access-log", "off", "--db-statement-timeout", "3000",
                                         "--db-connect-timeout", "2"},
                std::map<std::string, std::string>{{"ZUBD_GOOGLE_CLIENT_SECRET", "s3cret"}});
            ASSERT_TRUE(instance->running()) << instance->startupOutput();
        }
    }

    // Picks an instance by parity: 0 and 2 give the first, 1 and 7 the second. Counting threads or
    // requests through it spreads them over both.
    int port(std::size_t i) const { return instances[i % 2]->port(); }

    FakeGoogle google;
    std::unique_ptr<ZubdProcess> instances[2];
};

TEST_F(Team, GoogleSignInStartedOnOneInstanceFinishesOnTheOther)
{
    const auto email = uniqueEmail();
    google.setIdentity("team-" + email, email);
    // The S256 challenge of this verifier is sent at the start. The final token exchange must
    // present the same verifier.
    const std::string verifier(64, 't');
    const std::string redirect = "http://127.0.0.1:45557/callback";
    httplib::Client first("127.0.0.1", port(0));
    const auto start = first.Get(("/api/auth/google/start?redirect_uri=" + httplib::detail::encode_query_param(redirect)
                                  + "&state=s1&code_challenge=" + challengeOf(verifier) + "&code_challenge_method=S256")
                                     .c_str());
    ASSERT_TRUE(start);
    ASSERT_EQ(start->status, 302) << start->body;
    // The state issued by the first instance is taken from its redirect and handed to the second
    // instance's callback. The second instance must therefore see the sign-in the first one began.
    const auto ourState = param(start->get_header_value("Location"), "state");

    httplib::Client second("127.0.0.1", port(1));
    const auto back = second.Get(("/api/auth/google/callback?code=google-code&state=" + ourState).c_str());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->status, 302) << back->body;
    // A successful callback redirects with a one-time code in the Location.
    const auto code = param(back->get_header_value("Location"), "code");
    ASSERT_FALSE(code.empty()) << back->get_header_value("Location");

    // The code is exchanged on the first instance, and the token is then used on the second.
    const auto token = Api(port(0)).post("/api/auth/google/token",
                                         {{"code", code}, {"code_verifier", verifier}, {"redirect_uri", redirect}});
    ASSERT_EQ(token.status, 200) << token.raw;
    EXPECT_EQ(Api(port(1), token.body["token"]).get("/api/me").body["data"]["email"], email);
}

TEST_F(Team, ConcurrentWritesOverBothInstancesLoseNothing)
{
    const auto user = signUpAndIn(port(0));
    std::atomic<int> created{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 200; ++i)
                if (Api(port(static_cast<std::size_t>(w + i)), user.token())
                        .post("/api/notes", {{"title", "w" + std::to_string(w) + "-" + std::to_string(i)}})
                        .status
                    == 201)
                    ++created;
        });
    for (auto &t : writers)
        t.join();
    EXPECT_EQ(created, 1600);
    // Titles are unique per (w, i), so each instance must list 1600 distinct titles, not just 1600
    // rows.
    for (int i = 0; i < 2; ++i) {
        const auto list = Api(port(static_cast<std::size_t>(i)), user.token()).get("/api/notes");
        ASSERT_EQ(list.status, 200);
        std::set<std::string> titles;
        for (const auto &n : list.body["data"])
            titles.insert(n["title"].get<std::string>());
        EXPECT_EQ(titles.size(), 1600U) << "as seen by instance " << i;
    }
}

TEST_F(Team, ConcurrentDictionaryAdditionsOfOneWordKeepEveryReplacement)
{
    const auto user = signUpAndIn(port(0));
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            Api(port(static_cast<std::size_t>(w)), user.token())
                .post("/api/dictionary", {{"target", "Zubaida"}, {"replacements", {"zoo bid " + std::to_string(w)}}});
        });
    for (auto &t : writers)
        t.join();
    const auto list = Api(port(1), user.token()).get("/api/dictionary");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["data"].size(), 1U) << list.raw;
    EXPECT_EQ(list.body["data"][0]["replacements"].size(), 8U) << list.raw;
}

TEST_F(Team, ConcurrentEnrichmentsOfANoteGiveNoDuplicateTodos)
{
    const auto user = signUpAndIn(port(0));
    const auto note = user.post("/api/notes", {{"title", "Errands"}});
    ASSERT_EQ(note.status, 201);
    const auto id = note.body["data"]["id"].get<std::string>();
    ASSERT_EQ(user.patch("/api/notes/" + id,
                         {{"raw",
                           "I need to call the plumber tomorrow. Remember to buy milk. We should book the "
                           "flights to Lisbon."}})
                  .status,
              200);
    std::vector<std::thread> enrichers;
    for (int w = 0; w < 8; ++w)
        enrichers.emplace_back([&, w] {
            Api(port(static_cast<std::size_t>(w)), user.token()).postEmpty("/api/notes/" + id + "/enrich");
        });
    for (auto &t : enrichers)
        t.join();
    const auto todos = user.get("/api/todos");
    ASSERT_EQ(todos.status, 200);
    std::multiset<std::string> texts;
    for (const auto &t : todos.body["data"])
        texts.insert(t["text"].get<std::string>());
    ASSERT_FALSE(texts.empty()) << todos.raw;
    for (const auto &t : texts)
        EXPECT_EQ(texts.count(t), 1U) << t;
}

TEST_F(Team, RestartOfPostgresUnderLoadIsRiddenOut)
{
    // The restart command comes from the environment, and the test fails if it is not set.
    const char *restart = std::getenv("ZUBD_TEST_PG_RESTART");
    ASSERT_TRUE(restart) << "with_postgres.sh sets the restart command";
    const auto user = signUpAndIn(port(0));
    std::atomic<bool> stop{false};
    std::atomic<int> ok{0}, unavailable{0}, other{0};
    std::vector<std::thread> load;
    for (int w = 0; w < 4; ++w)
        load.emplace_back([&, w] {
            httplib::Client c("127.0.0.1", port(static_cast<std::size_t>(w)));
            // A request held up during the restart gets 20 seconds. If no answer comes, r is empty
            // and the request counts as other.
            c.set_read_timeout(20, 0);
            const httplib::Headers h{{"Authorization", "Bearer " + user.token()}};
            for (int i = 0; i < 2000 && !stop; ++i) {
                const auto r = (i % 2) ? c.Get("/api/notes", h)
                                       : c.Post("/api/notes", h, R"({"title":"t"})", "application/json");
                if (r && (r->status == 200 || r->status == 201))
                    ++ok;
                else if (r && r->status == 503)
                    ++unavailable;
                else
                    ++other;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    // Load runs for a second before the restart and two seconds after it, then the threads are
    // stopped.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int restarted = std::system(restart);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    stop = true;
    for (auto &t : load)
        t.join();
    EXPECT_EQ(restarted, 0);
    EXPECT_EQ(other, 0) << "every request is answered with success or 503 (" << ok << " succeeded, " << unavailable
                        << " unavailable)";
    // Both instances recover by themselves.
    for (int i = 0; i < 2; ++i) {
        const Api again(port(static_cast<std::size_t>(i)), user.token());
        int status = 0;
        // Polls up to 50 times, 200 ms apart (about ten seconds), for a 200. A write must then
        // succeed on the same instance.
        for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
            status = again.get("/api/notes").status;
            if (status != 200)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        EXPECT_EQ(status, 200) << "instance " << i;
        EXPECT_EQ(again.post("/api/notes", {{"title", "after"}}).status, 201) << "instance " << i;
    }
}

} // namespace
