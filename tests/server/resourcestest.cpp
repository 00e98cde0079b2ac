#include "tests/server/sharedserver.h"

#include <gtest/gtest.h>

#include <regex>

using namespace zubdtest;
using nlohmann::json;

namespace {

// An id must be lowercase letters and digits but not digits alone, so "a1b2" passes while "123"
// and "A1" fail. A failing ASSERT_TRUE here only leaves this helper, not the calling test.
void expectServiceId(const json &id)
{
    ASSERT_TRUE(id.is_string());
    const auto s = id.get<std::string>();
    EXPECT_TRUE(std::regex_match(s, std::regex("[a-z0-9]+"))) << s;
    EXPECT_FALSE(std::regex_match(s, std::regex("[0-9]+"))) << s;
}

TEST(Notes, CreateListReadPatchDelete)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto first = api.post("/api/notes", {{"title", "Untitled"}});
    ASSERT_EQ(first.status, 201) << first.raw;
    expectServiceId(first.body["data"]["id"]);
    const auto id = first.body["data"]["id"].get<std::string>();
    const auto second = api.post("/api/notes", {{"title", "Second"}});
    const auto secondId = second.body["data"]["id"].get<std::string>();

    const auto list = api.get("/api/notes");
    ASSERT_EQ(list.status, 200);
    ASSERT_EQ(list.body["data"].size(), 2U);
    EXPECT_EQ(list.body["data"][0]["id"], secondId) << "newest first";
    for (const char *member : {"id", "title", "createdAt", "preview", "folderId"})
        EXPECT_TRUE(list.body["data"][0].contains(member)) << member;
    EXPECT_FALSE(list.body["data"][0].contains("raw")) << "lists do not carry whole transcripts";

    const json segments = json::array({{{"text", "hello there"}, {"speaker", "SPEAKER_1"}}});
    // Three PATCHes each set different fields, and the GET below checks that none erased the
    // fields of the others.
    ASSERT_EQ(
        api.patch("/api/notes/" + id,
                  {{"raw", "hello there general"}, {"title", "Hello"}, {"durationSec", 12}, {"segments", segments}})
            .status,
        200);
    ASSERT_EQ(api.patch("/api/notes/" + id, {{"clean", "Hello there, general."}}).status, 200);
    ASSERT_EQ(api.patch("/api/notes/" + id, {{"modeOutput", "- hi"}, {"activeMode", "Meeting"}}).status, 200);

    const auto full = api.get("/api/notes/" + id);
    ASSERT_EQ(full.status, 200);
    const auto &n = full.body["data"];
    EXPECT_EQ(n["raw"], "hello there general");
    EXPECT_EQ(n["title"], "Hello") << "a later PATCH without a title keeps it";
    EXPECT_EQ(n["clean"], "Hello there, general.");
    EXPECT_EQ(n["modeOutput"], "- hi");
    EXPECT_EQ(n["segments"], segments);
    // durationSec was sent as the integer 12 and is compared as 12.0. The preview equals raw
    // because the text is short.
    EXPECT_EQ(n["durationSec"], 12.0);
    EXPECT_EQ(n["preview"], "hello there general");
    EXPECT_TRUE(n["relatedIds"].is_array());

    // Sending null clears a field, unlike leaving it out, which keeps it.
    ASSERT_EQ(api.patch("/api/notes/" + id, {{"modeOutput", nullptr}}).status, 200);
    EXPECT_TRUE(api.get("/api/notes/" + id).body["data"]["modeOutput"].is_null());

    EXPECT_EQ(api.del("/api/notes/" + id).status, 200);
    EXPECT_EQ(api.get("/api/notes/" + id).status, 404);
    // Deleting an id already deleted also answers 404, and only the second note is left in the
    // list.
    EXPECT_EQ(api.del("/api/notes/" + id).status, 404);
    EXPECT_EQ(api.get("/api/notes").body["data"].size(), 1U);
}

TEST(Notes, PreviewIsTheStartOfTheTranscript)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto id = api.post("/api/notes", {{"title", "Long"}}).body["data"]["id"].get<std::string>();
    std::string raw;
    // 500 numbered words ("word0 word1 … word499 ") run far past any preview, so a cut must
    // happen.
    for (int i = 0; i < 500; ++i)
        raw += "word" + std::to_string(i) + " ";
    ASSERT_EQ(api.patch("/api/notes/" + id, {{"raw", raw}}).status, 200);
    const auto preview = api.get("/api/notes").body["data"][0]["preview"].get<std::string>();
    EXPECT_GT(preview.size(), 40U);
    EXPECT_LT(preview.size(), 400U);
    // Cut after a whole word, with an ellipsis for the rest.
    ASSERT_TRUE(preview.ends_with("…")) << preview;
    // The ellipsis is several bytes long, so its byte size is measured. What remains must start
    // raw and be followed there by a space, which shows the cut fell between words.
    const auto start = preview.substr(0, preview.size() - std::string("…").size());
    EXPECT_EQ(raw.rfind(start, 0), 0U) << preview;
    EXPECT_EQ(raw[start.size()], ' ') << preview;

    // A transcript that fits is the preview as it is.
    ASSERT_EQ(api.patch("/api/notes/" + id, {{"raw", "short and sweet"}}).status, 200);
    EXPECT_EQ(api.get("/api/notes").body["data"][0]["preview"], "short and sweet");
}

struct PreviewCase
{
    std::string raw;
    std::string preview;
};

// Lets gtest name a failing case by its raw text instead of printing the struct's bytes.
void PrintTo(const PreviewCase &c, std::ostream *os)
{
    *os << c.raw;
}

class Previews : public ::testing::TestWithParam<PreviewCase>
{ };

// The preview is read both from the list and from the single note, so both routes must cut alike.
TEST_P(Previews, EndAtAWordBoundaryWithAnEllipsis)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto id = api.post("/api/notes", {{"title", "P"}}).body["data"]["id"].get<std::string>();
    ASSERT_EQ(api.patch("/api/notes/" + id, {{"raw", GetParam().raw}}).status, 200);
    EXPECT_EQ(api.get("/api/notes").body["data"][0]["preview"], GetParam().preview);
    EXPECT_EQ(api.get("/api/notes/" + id).body["data"]["preview"], GetParam().preview);
}

// times("ab", 3) gives "ababab"; n of 0 or less gives an empty string.
std::string times(const std::string &unit, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += unit;
    return out;
}

// The cases imply at most 160 characters, counting the ellipsis as one. times("abcd ", 31) is 155
// characters, so adding "abcde" gives 160. Adding "abcdef" gives 161, and the preview keeps 154
// characters, dropping the space before the cut word. "more or less, " is 14 characters, times 11
// is 154, and 152 of them drop the ", ". Forty "éééé " make 200 characters, and 155 plus 4 plus
// the ellipsis make 160.
INSTANTIATE_TEST_SUITE_P(Cases, Previews,
                         ::testing::Values(
                             // 160 characters exactly: whole.
                             PreviewCase{times("abcd ", 31) + "abcde", times("abcd ", 31) + "abcde"},
                             // One more: the last word goes.
                             PreviewCase{times("abcd ", 31) + "abcdef", times("abcd ", 31).substr(0, 154) + "…"},
                             // Not cut mid-word ("less ti…"), and a comma before the cut is dropped.
                             PreviewCase{times("more or less, ", 11) + "timely words follow",
                                         times("more or less, ", 11).substr(0, 152) + "…"},
                             // Two-byte characters count once.
                             PreviewCase{times("éééé ", 40), times("éééé ", 31) + "éééé…"},
                             // One word longer than the preview is cut inside it.
                             PreviewCase{std::string(300, 'x'), std::string(159, 'x') + "…"}));

TEST(Folders, SwitchesRenameAndDeleteUnfilesNotes)
{
    const auto api = signUpAndIn(sharedServer().port());
    // A name of spaces only is refused, and names are stored trimmed.
    EXPECT_EQ(api.post("/api/folders", {{"name", "   "}}).status, 400);
    const auto created = api.post("/api/folders", {{"name", "  Work  "}});
    ASSERT_EQ(created.status, 201);
    const auto folder = created.body["data"];
    expectServiceId(folder["id"]);
    EXPECT_EQ(folder["name"], "Work");
    // Every switch of a new folder starts true.
    for (const char *s : {"extractTodos", "includeInAsk", "autoLink"})
        EXPECT_EQ(folder[s], true) << s;
    const auto fid = folder["id"].get<std::string>();

    EXPECT_EQ(api.patch("/api/folders/" + fid, {{"autoLink", false}}).status, 200);
    EXPECT_EQ(api.patch("/api/folders/" + fid, {{"name", "Job"}}).status, 200);
    // A switch sent as a string is refused with 400, and extractTodos stays true.
    EXPECT_EQ(api.patch("/api/folders/" + fid, {{"extractTodos", "no"}}).status, 400);
    auto folders = api.get("/api/folders").body["data"];
    ASSERT_EQ(folders.size(), 1U);
    EXPECT_EQ(folders[0]["name"], "Job");
    EXPECT_EQ(folders[0]["autoLink"], false);
    EXPECT_EQ(folders[0]["extractTodos"], true);

    const auto nid = api.post("/api/notes", {{"title", "filed"}}).body["data"]["id"].get<std::string>();
    ASSERT_EQ(api.patch("/api/notes/" + nid, {{"folderId", fid}}).status, 200);
    EXPECT_EQ(api.get("/api/notes/" + nid).body["data"]["folderId"], fid);
    // Filing into an unknown folder answers 404 and keeps the note in its earlier folder.
    EXPECT_EQ(api.patch("/api/notes/" + nid, {{"folderId", "nosuchfolder1"}}).status, 404);
    EXPECT_EQ(api.get("/api/notes/" + nid).body["data"]["folderId"], fid);

    // Deleting a folder keeps its notes but sets their folderId to null.
    EXPECT_EQ(api.del("/api/folders/" + fid).status, 200);
    EXPECT_TRUE(api.get("/api/notes/" + nid).body["data"]["folderId"].is_null());
    EXPECT_TRUE(api.get("/api/folders").body["data"].empty());

    // Moving out of a folder with null.
    const auto other = api.post("/api/folders", {{"name", "Other"}}).body["data"]["id"].get<std::string>();
    ASSERT_EQ(api.patch("/api/notes/" + nid, {{"folderId", other}}).status, 200);
    ASSERT_EQ(api.patch("/api/notes/" + nid, {{"folderId", nullptr}}).status, 200);
    EXPECT_TRUE(api.get("/api/notes/" + nid).body["data"]["folderId"].is_null());
}

TEST(Modes, CreateRenameDelete)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto created = api.post("/api/modes", {{"name", "Meeting"}, {"prompt", "List the decisions"}});
    ASSERT_EQ(created.status, 201);
    expectServiceId(created.body["data"]["id"]);
    const auto id = created.body["data"]["id"].get<std::string>();
    // A mode needs a prompt to be created, but a later PATCH may carry only the prompt, and the
    // name stays.
    EXPECT_EQ(api.post("/api/modes", {{"name", "No prompt"}}).status, 400);
    EXPECT_EQ(api.patch("/api/modes/" + id, {{"name", "Standup"}, {"prompt", "Action items"}}).status, 200);
    EXPECT_EQ(api.patch("/api/modes/" + id, {{"prompt", "Only the prompt"}}).status, 200);
    const auto modes = api.get("/api/modes").body["data"];
    ASSERT_EQ(modes.size(), 1U);
    EXPECT_EQ(modes[0]["name"], "Standup");
    EXPECT_EQ(modes[0]["prompt"], "Only the prompt");
    EXPECT_EQ(api.del("/api/modes/" + id).status, 200);
    EXPECT_TRUE(api.get("/api/modes").body["data"].empty());
}

TEST(Todos, CreateToggleDeleteInDisplayOrder)
{
    const auto api = signUpAndIn(sharedServer().port());
    // Text of spaces only is refused, and other text is stored trimmed.
    EXPECT_EQ(api.post("/api/todos", {{"text", " "}}).status, 400);
    const auto a = api.post("/api/todos", {{"text", " Buy milk "}});
    ASSERT_EQ(a.status, 201);
    expectServiceId(a.body["data"]["id"]);
    EXPECT_EQ(a.body["data"]["text"], "Buy milk");
    EXPECT_EQ(a.body["data"]["done"], false);
    const auto aid = a.body["data"]["id"].get<std::string>();
    const auto bid = api.post("/api/todos", {{"text", "Call Sam"}}).body["data"]["id"].get<std::string>();

    EXPECT_EQ(api.patch("/api/todos/" + bid, {{"done", true}}).status, 200);
    // A done value sent as a string is refused with 400.
    EXPECT_EQ(api.patch("/api/todos/" + bid, {{"done", "yes"}}).status, 400);
    const auto todos = api.get("/api/todos").body["data"];
    ASSERT_EQ(todos.size(), 2U);
    EXPECT_EQ(todos[0]["id"], aid) << "open todos come before done ones";
    EXPECT_EQ(todos[1]["done"], true);
    EXPECT_EQ(api.get("/api/stats").body["data"]["todosDone"], 1);

    EXPECT_EQ(api.del("/api/todos/" + aid).status, 200);
    EXPECT_EQ(api.get("/api/todos").body["data"].size(), 1U);
}

TEST(Dictionary, SecondPostForAWordAnswersWithTheSameEntry)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto first
        = api.post("/api/dictionary", {{"target", "Kubernetes"}, {"replacements", {"cooper netties", " "}}});
    ASSERT_EQ(first.status, 200) << first.raw;
    expectServiceId(first.body["data"]["id"]);
    EXPECT_EQ(first.body["data"]["replacements"], json({"cooper netties"}));
    // A post for the same word in another letter case answers with the first entry's id and adds
    // to its replacements instead of creating a second entry.
    const auto second = api.post("/api/dictionary", {{"target", "kubernetes"}, {"replacements", {"cube a net"}}});
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(second.body["data"]["id"], first.body["data"]["id"]);
    EXPECT_EQ(second.body["data"]["replacements"], json({"cooper netties", "cube a net"}));
    // An empty replacement list is accepted and non-string replacements are refused, so two
    // entries remain: Kubernetes and Empty list.
    EXPECT_EQ(api.post("/api/dictionary", {{"target", "Empty list"}, {"replacements", json::array()}}).status, 200);
    EXPECT_EQ(api.post("/api/dictionary", {{"target", "Bad"}, {"replacements", {1, 2}}}).status, 400);
    EXPECT_EQ(api.get("/api/dictionary").body["data"].size(), 2U);

    const auto id = first.body["data"]["id"].get<std::string>();
    // Delete takes the id as a query parameter, and without it the answer is 400.
    EXPECT_EQ(api.del("/api/dictionary").status, 400);
    EXPECT_EQ(api.del("/api/dictionary?id=" + id).status, 200);
    EXPECT_EQ(api.del("/api/dictionary?id=" + id).status, 404);
    EXPECT_EQ(api.get("/api/dictionary").body["data"].size(), 1U);

    // The corrections apply to what is processed.
    api.post("/api/dictionary", {{"target", "Kubernetes"}, {"replacements", {"cooper netties"}}});
    const auto cleaned = api.post("/api/process", {{"transcript", "we run cooper netties at work"}, {"mode", "clean"}});
    ASSERT_EQ(cleaned.status, 200);
    EXPECT_NE(cleaned.body["result"].get<std::string>().find("Kubernetes"), std::string::npos) << cleaned.raw;
}

} // namespace
