#include "tests/server/inprocesszubd.h"
#include "tests/server/manualclock.h"
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

using namespace zubdtest;

namespace {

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

} // namespace
