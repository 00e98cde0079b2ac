/*
 * Checks that zubd keeps every note write it acknowledged, both under eight concurrent clients and
 * across a kill9() of the process in the middle of a burst followed by a restart on the same
 * database file. A third test sets SQLite's user_version to 999 and expects zubd to refuse that
 * file. Each test starts its own ZubdProcess on a fresh testDatabase() and signs a user in through
 * signUpAndIn. It then posts with httplib clients and keeps the ids from the 201 answers, which it
 * later compares with what the server lists.
 */
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace zubdtest;
using nlohmann::json;

namespace {

TEST(Durability, ConcurrentWritersLoseNothing)
{
    ZubdProcess server({"--database", testDatabase()});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    const auto api = signUpAndIn(server.port());
    // 8 clients times 200 notes gives 1600 writes; the id set, the listed notes and the totalNotes
    // statistic must each come to exactly 1600.
    constexpr int kClients = 8;
    constexpr int kNotesEach = 200;
    std::mutex mutex;
    std::set<std::string> ids;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // Each thread keeps one keep-alive connection, so the server sees eight concurrent streams
        // of requests. c is captured by value because the loop variable moves on while the thread
        // runs.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", server.port());
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            const httplib::Headers auth{{"Authorization", "Bearer " + api.token()}};
            for (int i = 0; i < kNotesEach; ++i) {
                const auto body = json{{"title", "c" + std::to_string(c) + "n" + std::to_string(i)}}.dump();
                const auto r = client.Post("/api/notes", auth, body, "application/json");
                // A missing response or any status but 201 counts as a failure, and no id is
                // recorded for it, so the size check below also falls short.
                if (!r || r->status != 201) {
                    ++failures;
                    continue;
                }
                // The set is shared by all eight threads and needs the lock. Two writes given the
                // same id would collapse into one entry and also make the size check fail.
                std::lock_guard lock(mutex);
                ids.insert(json::parse(r->body)["data"]["id"].get<std::string>());
            }
        });
    }
    for (auto &t : clients)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kClients * kNotesEach));
    // Every listed id must be one that was acknowledged, and the list length must match, so
    // neither extra nor missing notes pass.
    const auto list = api.get("/api/notes").body["data"];
    ASSERT_EQ(list.size(), ids.size());
    for (const auto &n : list)
        EXPECT_TRUE(ids.count(n["id"].get<std::string>()));
    EXPECT_EQ(api.get("/api/stats").body["data"]["totalNotes"], kClients * kNotesEach);
}

TEST(Durability, AnsweredWritesSurviveAKill)
{
    // The check concerns SQLite settings, so a PostgreSQL run has nothing to test here.
    if (usingPostgres())
        GTEST_SKIP() << "the engine's own durability is PostgreSQL's business; this checks zubd's SQLite settings";
    const auto db = testDatabase();
    auto server = std::make_unique<ZubdProcess>(std::vector<std::string>{"--database", db});
    ASSERT_TRUE(server->running()) << server->startupOutput();
    const auto api = signUpAndIn(server->port());
    // The port is kept apart from server because server is replaced after the kill, while the
    // writer threads still refer to the port.
    const int port = server->port();

    std::mutex mutex;
    std::vector<std::string> answered;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
        writers.emplace_back([&, w] {
            httplib::Client client("127.0.0.1", port);
            client.set_tcp_nodelay(true);
            const httplib::Headers auth{{"Authorization", "Bearer " + api.token()}};
            // A writer stops when the flag is set or, earlier, when a request gets no response at
            // all because the process is gone.
            for (int i = 0; !stop; ++i) {
                const auto r = client.Post("/api/notes", auth, json{{"title", std::to_string(w * 100000 + i)}}.dump(),
                                           "application/json");
                if (!r)
                    return; // the server is gone
                // Only writes answered with 201 are expected to survive. A write that was in
                // flight at the kill got no answer and may or may not be present.
                if (r->status == 201) {
                    std::lock_guard lock(mutex);
                    answered.push_back(json::parse(r->body)["data"]["id"].get<std::string>());
                }
            }
        });
    }
    // Let the burst run, then pull the plug mid-write.
    while (true) {
        // This polls every 50 ms until at least 300 writes were answered, so the kill lands while
        // the four writers are still sending.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::lock_guard lock(mutex);
        if (answered.size() >= 300)
            break;
    }
    // The kill comes before the stop flag, so the process dies with requests in flight rather than
    // after the writers have gone quiet.
    server->kill9();
    stop = true;
    for (auto &t : writers)
        t.join();

    // A new process opens the same file. It reuses the old token below, so sessions must have been
    // written to disk as well.
    server = std::make_unique<ZubdProcess>(std::vector<std::string>{"--database", db});
    ASSERT_TRUE(server->running()) << server->startupOutput();
    const Api again(server->port(), api.token());
    const auto list = again.get("/api/notes");
    ASSERT_EQ(list.status, 200) << "the token itself must have survived";
    std::set<std::string> present;
    for (const auto &n : list.body["data"])
        present.insert(n["id"].get<std::string>());
    std::size_t missing = 0;
    // Only answered writes are counted as missing. Notes written but never answered may appear in
    // the list without failing the test.
    for (const auto &id : answered)
        missing += present.count(id) ? 0 : 1;
    EXPECT_EQ(missing, 0U) << "of " << answered.size() << " answered writes";
}

TEST(Schema, ADatabaseFromANewerZubdIsNotOpened)
{
    if (usingPostgres())
        GTEST_SKIP() << "checked on SQLite files";
    const auto db = testDatabase();
    {
        // The inner scope ends this first process before the file is edited, once it has created
        // the schema in the file.
        ZubdProcess first({"--database", db});
        ASSERT_TRUE(first.running()) << first.startupOutput();
    }
    sqlite3 *handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(handle, "PRAGMA user_version = 999", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(handle);

    ZubdProcess newer({"--database", db});
    // With a user_version above its own, zubd must exit instead of serving from the file.
    EXPECT_FALSE(newer.running());
}

} // namespace
