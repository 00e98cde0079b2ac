/*
 * Exercises the note search route and the length limits on named texts, all through the shared
 * server's HTTP API. Notes are made by posting a title and then patching in the text. Most tests
 * sign up a fresh user, so their notes stay apart on the one server. The search tests check what a
 * hit holds, where its snippet is cut, ranking, the cap of fifty and that no user sees another's
 * notes. A parameterised suite sends query text full of operator characters, and another sends
 * texts at and past each limit through every route that takes them.
 */
#include "tests/server/sharedserver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zubdtest;
using nlohmann::json;

namespace {

// Percent-encodes every byte outside letters, digits and "-_.~", as '%' plus two uppercase hex
// digits. A space (0x20) becomes "%20" and "é" (0xC3 0xA9) becomes "%C3%A9", so quotes, '&' and
// non-ASCII reach the server as part of q.
std::string encoded(const std::string &text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
            || c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // High nibble first, then low nibble: 0xC3 gives hex[12] then hex[3], that is "C3".
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). "a…" is four bytes but
// counts 2, matching limits stated in characters.
std::size_t characters(const std::string &text)
{
    std::size_t n = 0;
    for (const char ch : text)
        if ((static_cast<unsigned char>(ch) & 0xC0U) != 0x80U)
            ++n;
    return n;
}

// Concatenates unit times: repeated("é", 3) is six bytes but three characters, which is what
// separates a character limit from a byte limit.
std::string repeated(const std::string &unit, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

// The query is encoded so that spaces and punctuation in q stay one parameter and are not read as
// further query-string syntax.
Response search(const Api &api, const std::string &q)
{
    return api.get("/api/notes/search?q=" + encoded(q));
}

// Creates the note with only a title, then sets its text by PATCH. A failed patch is reported but
// does not stop the test. Answers the new note's id.
std::string noteWith(const Api &api, const std::string &title, const std::string &raw)
{
    const auto id = api.post("/api/notes", {{"title", title}}).body["data"]["id"].get<std::string>();
    EXPECT_EQ(api.patch("/api/notes/" + id, {{"raw", raw}}).status, 200);
    return id;
}

// Keeps the hits' order, so comparing against a vector checks ranking as well as membership.
std::vector<std::string> ids(const Response &r)
{
    std::vector<std::string> out;
    for (const auto &hit : r.body["data"])
        out.push_back(hit["id"].get<std::string>());
    return out;
}

// About 3,000 characters of dictation; the words that matter are near its end.
std::string longTranscript(const std::string &ending)
{
    // Appends numbered filler sentences until at least 2900 bytes, then the ending. The words a
    // test searches for therefore sit far from the start.
    std::string raw;
    for (int i = 0; raw.size() < 2900; ++i)
        raw += "we went over the quarterly plan with the team and noted point " + std::to_string(i) + ". ";
    return raw + ending;
}

TEST(Search, FindsAWordAtTheEndOfALongTranscriptWithASnippetAroundIt)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto raw = longTranscript("Finally the lawyers decided that the zanzibar contract waits until Friday.");
    // Guarantees the match is far enough into the text that a 200-character snippet cannot include
    // the start.
    ASSERT_GT(raw.size(), 2950U);
    const auto id = noteWith(api, "Planning", raw);
    // A second note without the word, which must not appear among the hits.
    noteWith(api, "Other", "nothing of interest here");

    const auto r = search(api, "zanzibar");
    ASSERT_EQ(r.status, 200) << r.raw;
    ASSERT_EQ(ids(r), std::vector<std::string>{id});
    const auto &hit = r.body["data"][0];

    // The entry is the list's own, plus the snippet.
    json entry;
    // The same note's entry from the plain list is the reference. Once the snippet is removed, the
    // hit must equal it exactly, so a hit adds nothing else and drops nothing.
    const auto list = api.get("/api/notes");
    for (const auto &e : list.body["data"])
        if (e["id"] == id)
            entry = e;
    auto withoutSnippet = hit;
    withoutSnippet.erase("snippet");
    EXPECT_EQ(withoutSnippet, entry);

    const auto snippet = hit["snippet"].get<std::string>();
    EXPECT_NE(snippet.find("zanzibar contract"), std::string::npos) << snippet;
    EXPECT_LE(characters(snippet), 200U) << snippet;
    // rfind with position 0 is a prefix test: the snippet must open with the ellipsis.
    EXPECT_EQ(snippet.rfind("…", 0), 0U) << "the text before was cut: " << snippet;
    EXPECT_TRUE(snippet.ends_with("until Friday.")) << "the text's end was reached: " << snippet;
    // Cut at a word boundary: what follows the ellipsis starts a word of the transcript.
    const auto body = snippet.substr(std::string("…").size());
    const auto at = raw.find(body);
    ASSERT_NE(at, std::string::npos) << snippet;
    // The transcript byte just before the snippet's text is a space, so the snippet does not begin
    // mid-word.
    EXPECT_EQ(raw[at - 1], ' ');

    // Word forms match: the index stems.
    EXPECT_EQ(ids(search(api, "deciding lawyer")), std::vector<std::string>{id});
    // The last word also matches as the start of a longer one, as when still typing.
    EXPECT_EQ(ids(search(api, "zanzi")), std::vector<std::string>{id});
    // Every word must be there.
    EXPECT_TRUE(search(api, "zanzibar elephant").body["data"].empty());
}

// Here only the title matches, so the snippet is the text's opening. It ends in an ellipsis
// because the transcript runs past 200 characters.
TEST(Search, ATitleMatchShowsTheStartOfTheText)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto id = noteWith(api, "Kilimanjaro trip", longTranscript("and that is all."));
    const auto r = search(api, "kilimanjaro");
    ASSERT_EQ(ids(r), std::vector<std::string>{id});
    const auto snippet = r.body["data"][0]["snippet"].get<std::string>();
    EXPECT_EQ(snippet.rfind("we went over", 0), 0U) << snippet;
    EXPECT_TRUE(snippet.ends_with("…")) << snippet;
    EXPECT_LE(characters(snippet), 200U);
}

TEST(Search, ReturnsTheBestMatchesFirstAndAtMostFifty)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto weak = noteWith(api, "Weekly", longTranscript("someone mentioned the quokka once."));
    // Word in the title and four times in the text, against one mention at the end of a long text.
    // The expected order puts this note first.
    const auto strong = noteWith(api, "Quokka", "quokka quokka: the quokka enclosure and its quokka keeper");
    const auto r = search(api, "quokka");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(ids(r), (std::vector<std::string>{strong, weak}));

    // 55 notes containing "wombat", and no earlier note of this user contains it, yet only 50 come
    // back.
    for (int i = 0; i < 55; ++i)
        noteWith(api, "n" + std::to_string(i), "a note about the wombat number " + std::to_string(i));
    EXPECT_EQ(search(api, "wombat").body["data"].size(), 50U);
}

TEST(Search, AnotherUsersNotesAreNeverReturned)
{
    const auto mine = signUpAndIn(sharedServer().port());
    const auto theirs = signUpAndIn(sharedServer().port());
    const auto myNote = noteWith(mine, "Mine", "the capybara budget is due");
    const auto theirNote = noteWith(theirs, "Capybara", "the capybara budget is theirs");
    EXPECT_EQ(ids(search(mine, "capybara")), std::vector<std::string>{myNote});
    EXPECT_EQ(ids(search(theirs, "capybara budget")), std::vector<std::string>{theirNote});
    // Without a token the search is refused with 401, not answered with an empty list.
    EXPECT_EQ(Api(sharedServer().port()).get("/api/notes/search?q=capybara").status, 401);
    // Nothing in the query reaches the index's own columns.
    EXPECT_TRUE(search(mine, "user_id " + theirs.token()).body["data"].empty());
}

TEST(Search, BlankAndOverLongQueries)
{
    const auto api = signUpAndIn(sharedServer().port());
    noteWith(api, "Something", "something to find");
    // A missing q, an empty q, and one of two spaces and a tab all answer 200 with an empty data
    // array rather than an error.
    for (const std::string path : {"/api/notes/search", "/api/notes/search?q=", "/api/notes/search?q=%20%20%09"}) {
        const auto r = api.get(path);
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(r.body, json({{"data", json::array()}})) << path;
    }
    // 2000 is the largest accepted length; 2001 and 4000 are both refused with the same message.
    EXPECT_EQ(search(api, std::string(2000, 'a')).status, 200);
    for (const std::size_t n : {2001, 4000}) {
        const auto r = search(api, std::string(n, 'a'));
        EXPECT_EQ(r.status, 400) << n;
        EXPECT_EQ(r.body["error"], "A search can be at most 2000 characters") << r.raw;
    }
    // 1300 "é" is 2600 bytes but 1300 characters. It passes only because the limit is counted in
    // characters.
    EXPECT_EQ(search(api, repeated("é", 1300)).status, 200) << "counted in characters, not bytes";
}

// One query and whether it must find exactly the Ocelot note (true) or nothing (false).
struct SyntaxCase
{
    std::string q;
    bool findsTheNote;
};

// Makes gtest print the query when it shows a failing parameter.
void PrintTo(const SyntaxCase &c, std::ostream *os)
{
    *os << c.q;
}

class QuerySyntax : public ::testing::TestWithParam<SyntaxCase>
{
protected:
    // Runs once for all QuerySyntax cases. It makes one user with an Ocelot note and a margay
    // note, held in the static members below.
    static void SetUpTestSuite()
    {
        s_api = std::make_unique<Api>(signUpAndIn(sharedServer().port()));
        s_id = noteWith(*s_api, "Ocelot", "the ocelot report: don't ship before the (final) review");
        noteWith(*s_api, "Other", "the margay report");
    }
    // Drops the shared client when the suite ends.
    static void TearDownTestSuite() { s_api.reset(); }
    static inline std::unique_ptr<Api> s_api;
    static inline std::string s_id;
};

// Every query, however odd, must answer 200 with an array; only then is its expected result
// checked.
TEST_P(QuerySyntax, IsHarmless)
{
    const auto r = search(*s_api, GetParam().q);
    ASSERT_EQ(r.status, 200) << GetParam().q << ": " << r.raw;
    ASSERT_TRUE(r.body["data"].is_array());
    if (GetParam().findsTheNote)
        EXPECT_EQ(ids(r), std::vector<std::string>{s_id}) << GetParam().q;
    else
        EXPECT_TRUE(r.body["data"].empty()) << GetParam().q << ": " << r.raw;
}

// True cases contain "ocelot", and any other words the note has, wrapped in quotes, operators or
// punctuation. False cases contain no word at all or include a word neither note holds, such as
// NEAR, OR, title or user_id. OR is one of those words, so it does not widen the search.
INSTANTIATE_TEST_SUITE_P(Cases, QuerySyntax,
                         ::testing::Values(SyntaxCase{"\"", false}, SyntaxCase{"*", false}, SyntaxCase{"NEAR", false},
                                           SyntaxCase{"-", false}, SyntaxCase{":", false}, SyntaxCase{"'", false},
                                           SyntaxCase{"(", false}, SyntaxCase{"\"ocelot", true},
                                           SyntaxCase{"ocelot\"", true}, SyntaxCase{"ocelot*", true},
                                           SyntaxCase{"NEAR(ocelot", false}, SyntaxCase{"ocelot NEAR/2 report", false},
                                           SyntaxCase{"-ocelot", true}, SyntaxCase{"ocelot:report", true},
                                           SyntaxCase{"ocelot:*", true}, SyntaxCase{"'ocelot'", true},
                                           SyntaxCase{"(ocelot) & !report", true},
                                           // Every word is needed; OR is a word like any other.
                                           SyntaxCase{"ocelot OR margay", false}, SyntaxCase{"title:margay", false},
                                           SyntaxCase{"{note_id user_id}: ocelot", false},
                                           SyntaxCase{"don't ship", true}, SyntaxCase{"ocelot \\ ^ \" ' ) ( *", true}));

// Each limited text, sent through each route that takes it.
struct LimitCase
{
    // Used as the test name through the name generator and PrintTo.
    std::string name;
    // Largest accepted length in characters.
    std::size_t limit;
    // The exact error text expected for any longer text.
    std::string refusal;
    // Sends `text` in the limited member; answers the response and, on success, the text as stored.
    std::function<std::pair<Response, std::string>(const Api &, const std::string &)> send;
};

// Looks the item up by id in a list route and answers one member. "(not listed)" can never equal a
// sent text, so a missing item fails the comparison.
std::string storedIn(const Api &api, const std::string &list, const std::string &id, const std::string &member)
{
    const auto r = api.get(list);
    for (const auto &item : r.body["data"])
        if (item["id"] == id)
            return item[member].get<std::string>();
    return "(not listed)";
}

// Empty when the response has no data or the data has no id, as for a refused create.
std::string idOf(const Response &r)
{
    return r.body.contains("data") ? r.body["data"].value("id", "") : "";
}

// Every send makes its own item: rename cases first create one with a short name, so repeated
// sends within a test do not affect each other.
const std::vector<LimitCase> kLimitCases{
    {"FolderCreate", 80, "A folder name can be at most 80 characters",
     [](const Api &api, const std::string &text) {
         const auto r = api.post("/api/folders", {{"name", text}});
         return std::pair{r, storedIn(api, "/api/folders", idOf(r), "name")};
     }},
    {"FolderRename", 80, "A folder name can be at most 80 characters",
     [](const Api &api, const std::string &text) {
         const auto id = idOf(api.post("/api/folders", {{"name", "Work"}}));
         const auto r = api.patch("/api/folders/" + id, {{"name", text}});
         return std::pair{r, storedIn(api, "/api/folders", id, "name")};
     }},
    {"ModeCreate", 60, "A mode name can be at most 60 characters",
     [](const Api &api, const std::string &text) {
         const auto r = api.post("/api/modes", {{"name", text}, {"prompt", "Summarise"}});
         return std::pair{r, storedIn(api, "/api/modes", idOf(r), "name")};
     }},
    {"ModeRename", 60, "A mode name can be at most 60 characters",
     [](const Api &api, const std::string &text) {
         const auto id = idOf(api.post("/api/modes", {{"name", "Brief"}, {"prompt", "Summarise"}}));
         const auto r = api.patch("/api/modes/" + id, {{"name", text}, {"prompt", "Summarise"}});
         return std::pair{r, storedIn(api, "/api/modes", id, "name")};
     }},
    {"NoteCreate", 200, "A note title can be at most 200 characters",
     [](const Api &api, const std::string &text) {
         const auto r = api.post("/api/notes", {{"title", text}});
         return std::pair{r, storedIn(api, "/api/notes", idOf(r), "title")};
     }},
    {"NoteRetitle", 200, "A note title can be at most 200 characters",
     [](const Api &api, const std::string &text) {
         const auto id = idOf(api.post("/api/notes", {{"title", "Untitled"}}));
         const auto r = api.patch("/api/notes/" + id, {{"title", text}});
         // Retitled notes are read back from the single-note route rather than the list.
         return std::pair{r, api.get("/api/notes/" + id).body["data"]["title"].get<std::string>()};
     }},
    {"DictionaryWord", 100, "A dictionary word can be at most 100 characters",
     [](const Api &api, const std::string &text) {
         const auto r = api.post("/api/dictionary", {{"target", text}, {"replacements", {"x"}}});
         return std::pair{r, storedIn(api, "/api/dictionary", idOf(r), "target")};
     }},
    {"DictionaryMisheardAs", 100, "A dictionary word can be at most 100 characters",
     [](const Api &api, const std::string &text) {
         // The limited text is the second replacement. It is read from index 1 only when both
         // replacements were kept.
         const auto r = api.post("/api/dictionary", {{"target", "Kubernetes"}, {"replacements", {"cube", text}}});
         std::string stored = "(not listed)";
         const auto list = api.get("/api/dictionary");
         for (const auto &item : list.body["data"])
             if (item["id"] == idOf(r) && item["replacements"].size() == 2)
                 stored = item["replacements"][1].get<std::string>();
         return std::pair{r, stored};
     }},
};

void PrintTo(const LimitCase &c, std::ostream *os)
{
    *os << c.name;
}

class Limits : public ::testing::TestWithParam<LimitCase>
{ };

TEST_P(Limits, AtTheLimitIsStoredWholeBeyondItIsRefused)
{
    const auto &c = GetParam();
    // "é" is two bytes: the limit counts characters.
    for (const std::string unit : {"a", "é"}) {
        const auto api = signUpAndIn(sharedServer().port());
        const auto text = repeated(unit, c.limit);
        // Exactly limit units must be accepted (any status below 300) and read back unchanged,
        // with nothing trimmed.
        const auto [accepted, stored] = c.send(api, text);
        EXPECT_LT(accepted.status, 300) << unit << ": " << accepted.raw;
        EXPECT_EQ(stored, text) << unit;

        // One over the limit and far over it must both be refused with the case's message.
        for (const std::size_t n : {c.limit + 1, std::size_t{10000}}) {
            const auto [refused, _] = c.send(api, repeated(unit, n));
            EXPECT_EQ(refused.status, 400) << unit << " × " << n << ": " << refused.raw;
            EXPECT_EQ(refused.body["error"], c.refusal) << unit << " × " << n;
        }
    }
}

// Names each instance after its case, e.g.
// "Texts/Limits.AtTheLimitIsStoredWholeBeyondItIsRefused/FolderCreate".
INSTANTIATE_TEST_SUITE_P(Texts, Limits, ::testing::ValuesIn(kLimitCases),
                         [](const ::testing::TestParamInfo<LimitCase> &info) {
                             return info.param.name;
                         });

TEST(Limits, ARefusedRenameLeavesTheNameAsItWas)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto id = idOf(api.post("/api/folders", {{"name", "Work"}}));
    // 81 is one over the folder-name limit. The same patch also turns autoLink off, so the test
    // checks that the whole patch is refused.
    ASSERT_EQ(api.patch("/api/folders/" + id, {{"name", std::string(81, 'x')}, {"autoLink", false}}).status, 400);
    const auto folders = api.get("/api/folders").body["data"];
    ASSERT_EQ(folders.size(), 1U);
    EXPECT_EQ(folders[0]["name"], "Work");
    EXPECT_EQ(folders[0]["autoLink"], true) << "nothing of a refused change is applied";
}

} // namespace
