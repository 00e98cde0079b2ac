#include "tests/server/sharedserver.h"

#include <gtest/gtest.h>

using namespace zubdtest;
using nlohmann::json;

namespace {

// Everything one user owns; another user must not be able to see, change or remove any of it.
struct Owned
{
    // Ids as the server returned them in each create response's data.id.
    std::string note, folder, mode, todo, entry;
};

// Creates one record of each kind for the given user and returns their ids. The note gets its text
// through a second PATCH, so it holds words an Ask could match.
Owned makeRecords(const Api &api)
{
    Owned o;
    o.note = api.post("/api/notes", {{"title", "secret plans"}}).body["data"]["id"];
    api.patch("/api/notes/" + o.note, {{"raw", "the secret launch date is friday"}});
    o.folder = api.post("/api/folders", {{"name", "Private"}}).body["data"]["id"];
    o.mode = api.post("/api/modes", {{"name", "Mine"}, {"prompt", "p"}}).body["data"]["id"];
    o.todo = api.post("/api/todos", {{"text", "private todo"}}).body["data"]["id"];
    o.entry = api.post("/api/dictionary", {{"target", "Zyzzyva"}, {"replacements", {"zizi"}}}).body["data"]["id"];
    return o;
}

TEST(Isolation, AnotherUsersIdsAreNotFoundOnEveryRoute)
{
    const auto alice = signUpAndIn(sharedServer().port(), "Alice");
    const auto mallory = signUpAndIn(sharedServer().port(), "Mallory");
    const auto a = makeRecords(alice);
    const auto m = makeRecords(mallory);

    EXPECT_EQ(mallory.get("/api/notes/" + a.note).status, 404);
    EXPECT_EQ(mallory.patch("/api/notes/" + a.note, {{"title", "pwned"}}).status, 404);
    // A foreign folder id inside the body of a PATCH to one's own note is also not found, so the
    // note cannot be filed into another user's folder.
    EXPECT_EQ(mallory.patch("/api/notes/" + m.note, {{"folderId", a.folder}}).status, 404);
    EXPECT_EQ(mallory.post("/api/notes/" + a.note + "/enrich", json::object()).status, 404);
    EXPECT_EQ(mallory.del("/api/notes/" + a.note).status, 404);
    EXPECT_EQ(mallory.patch("/api/folders/" + a.folder, {{"name", "pwned"}}).status, 404);
    EXPECT_EQ(mallory.del("/api/folders/" + a.folder).status, 404);
    EXPECT_EQ(mallory.patch("/api/modes/" + a.mode, {{"name", "pwned"}, {"prompt", "x"}}).status, 404);
    EXPECT_EQ(mallory.del("/api/modes/" + a.mode).status, 404);
    EXPECT_EQ(mallory.patch("/api/todos/" + a.todo, {{"done", true}}).status, 404);
    EXPECT_EQ(mallory.del("/api/todos/" + a.todo).status, 404);
    // The dictionary route takes the id as a query parameter, not as a path segment.
    EXPECT_EQ(mallory.del("/api/dictionary?id=" + a.entry).status, 404);
    EXPECT_EQ(
        mallory.post("/api/ask", {{"question", "launch date?"}, {"history", json::array()}, {"noteId", a.note}}).status,
        404);

    // Nothing of Alice's shows up in Mallory's lists or answers.
    for (const char *path : {"/api/notes", "/api/folders", "/api/modes", "/api/todos", "/api/dictionary"}) {
        // Searches the raw response text rather than parsed fields, so an id leaked in any field
        // or nesting level fails the check.
        const auto dump = mallory.get(path).raw;
        for (const auto &id : {a.note, a.folder, a.mode, a.todo, a.entry})
            EXPECT_EQ(dump.find(id), std::string::npos) << path;
    }
    const auto answer
        = mallory.post("/api/ask", {{"question", "when is the secret launch date"}, {"history", json::array()}});
    EXPECT_EQ(answer.raw.find(a.note), std::string::npos);
    // Only the one note makeRecords made for mallory is counted.
    EXPECT_EQ(mallory.get("/api/stats").body["data"]["totalNotes"], 1);

    // And Alice's records are untouched.
    const auto note = alice.get("/api/notes/" + a.note);
    ASSERT_EQ(note.status, 200);
    EXPECT_EQ(note.body["data"]["title"], "secret plans");
    EXPECT_TRUE(note.body["data"]["folderId"].is_null());
    EXPECT_EQ(alice.get("/api/folders").body["data"][0]["name"], "Private");
    EXPECT_EQ(alice.get("/api/modes").body["data"][0]["name"], "Mine");
    EXPECT_EQ(alice.get("/api/todos").body["data"][0]["done"], false);
    EXPECT_EQ(alice.get("/api/dictionary").body["data"].size(), 1U);
}

} // namespace
