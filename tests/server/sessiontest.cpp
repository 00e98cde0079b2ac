#include "tests/server/inprocesszubd.h"
#include "tests/server/manualclock.h"
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include "server/src/storage/postgresdatabase.h"
#include "server/src/storage/sqlitedatabase.h"
#include "server/src/storage/userstore.h"

#include <gtest/gtest.h>

#include <memory>

using namespace zubdtest;

namespace {

// The suite's database (SQLite or PostgreSQL) with a hook run after a read, where a request on
// another thread could have done its part.
class HookedDatabase final : public zubd::Database
{
public:
    HookedDatabase()
    {
        if (usingPostgres())
            m_inner = std::make_unique<zubd::PostgresDatabase>(testDatabase(), zubd::PostgresDatabase::Settings{2});
        else
            m_inner = std::make_unique<zubd::SqliteDatabase>(testDatabase(), 2, zubd::SqliteDatabase::Sync::Normal);
    }
    [[nodiscard]] zubd::Engine engine() const override { return m_inner->engine(); }
    void write(const std::function<void(zubd::Connection &)> &work) override { m_inner->write(work); }
    void read(const std::function<void(zubd::Connection &)> &work) override
    {
        m_inner->read(work);
        if (auto hook = std::exchange(afterNextRead, {}))
            hook();
    }

    std::function<void()> afterNextRead;

private:
    std::unique_ptr<zubd::Database> m_inner;
};

// Users and sessions straight on the database, on a clock the test moves.
struct SessionWorld
{
    ManualClock clock;
    HookedDatabase db;
    zubd::StampSource stamps{clock};
    zubd::UserStore users{db, stamps, clock, 60};
    std::string userId = users.create("S", uniqueEmail(), "not a real hash").value().id;

    std::int64_t sessionsOfUser()
    {
        return db.readValue([&](zubd::Connection &c) {
            return c.query("SELECT COUNT(*) FROM sessions WHERE user_id = $1", {userId}).at(0).integer(0);
        });
    }
};

TEST(Sessions, LogOutEndsOnlyTheCallersToken)
{
    ZubdProcess server({"--database", testDatabase()});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    const auto email = uniqueEmail();
    Api anonymous(server.port());
    ASSERT_EQ(
        anonymous.post("/api/auth/signup", {{"name", "L"}, {"email", email}, {"password", "correct horse"}}).status,
        201);
    auto signIn = [&] {
        return Api(server.port(),
                   anonymous.post("/api/auth/token", {{"email", email}, {"password", "correct horse"}}).body["token"]);
    };
    const Api laptop = signIn();
    const Api desktop = signIn();
    ASSERT_EQ(laptop.get("/api/me").status, 200);

    const auto out = laptop.postEmpty("/api/auth/logout");
    EXPECT_EQ(out.status, 204) << out.raw;
    EXPECT_EQ(laptop.get("/api/me").status, 401) << "a revoked token is refused at once";
    EXPECT_EQ(laptop.postEmpty("/api/auth/logout").status, 401);
    EXPECT_EQ(desktop.get("/api/me").status, 200) << "other sessions of the same user stay";
    EXPECT_EQ(anonymous.postEmpty("/api/auth/logout").status, 401);
    EXPECT_EQ(Api(server.port(), "not-a-token").postEmpty("/api/auth/logout").status, 401);
}

TEST(Sessions, UnusedSessionsExpireAndUseKeepsThemAlive)
{
    // Idle time is counted on the service's clock, which the test moves instead of waiting.
    ManualClock clock;
    InProcessZubd server({"--database", testDatabase(), "--session-idle", "4s", "--signup-attempts", "1000000"}, clock);
    const Api idle = signUpAndIn(server.port());
    const Api kept = signUpAndIn(server.port());
    // Used every second for longer than the idle time: still valid.
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(kept.get("/api/notes").status, 200) << "use " << i;
        clock.advanceSeconds(1);
    }
    EXPECT_EQ(kept.get("/api/me").status, 200);
    EXPECT_EQ(idle.get("/api/me").status, 401) << "unused for seven seconds";
    clock.advanceSeconds(4.5);
    EXPECT_EQ(kept.get("/api/me").status, 401);
}

TEST(Sessions, IdleSessionsAreDeletedWithoutBeingPresentedAgain)
{
    SessionWorld w;
    for (int i = 0; i < 5; ++i)
        w.users.addSession(w.userId, "stale" + std::to_string(i) + w.userId);
    w.users.addSession(w.userId, "kept" + w.userId);
    w.clock.advanceSeconds(50);
    ASSERT_EQ(w.users.userForToken("kept" + w.userId), w.userId);
    w.clock.advanceSeconds(50);
    // Signing in again is what sweeps; none of the stale tokens is ever shown again.
    w.users.addSession(w.userId, "fresh" + w.userId);
    EXPECT_EQ(w.sessionsOfUser(), 2) << "only the session used within the idle time and the new one stay";
    EXPECT_EQ(w.users.userForToken("kept" + w.userId), w.userId);
    EXPECT_EQ(w.users.userForToken("fresh" + w.userId), w.userId);
    EXPECT_EQ(w.users.deleteExpiredSessions(), 0);
}

TEST(Sessions, ALogOutLandingDuringALookupIsNotUndoneByTheCache)
{
    SessionWorld w;
    const std::string token = "racing" + w.userId;
    w.users.addSession(w.userId, token);
    // The log-out runs after the lookup has read the session and before it caches it.
    w.db.afterNextRead = [&] {
        w.users.endSession(token);
    };
    EXPECT_EQ(w.users.userForToken(token), w.userId) << "the lookup began before the log-out";
    EXPECT_EQ(w.users.userForToken(token), std::nullopt) << "the token must not live on in the cache";
    EXPECT_EQ(w.sessionsOfUser(), 0);
}

} // namespace
