#include "tests/server/sharedserver.h"
#include "tests/server/testnotes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <set>
#include <thread>

using namespace zubdtest;
using nlohmann::json;

namespace {

// Creates a note and then fills its text with a second PATCH, with a duration of 30 seconds each
// time. The Stats test relies on this: two notes give 60.0 seconds.
std::string makeNote(const Api &api, const std::string &title, const std::string &raw)
{
    const auto id = api.post("/api/notes", {{"title", title}}).body["data"]["id"].get<std::string>();
    api.patch("/api/notes/" + id, {{"raw", raw}, {"durationSec", 30}});
    return id;
}

struct CleanCase
{
    const char *name;
    const char *transcript;
    const char *expected;
};

class Cleaning : public ::testing::TestWithParam<CleanCase>
{ };

TEST_P(Cleaning, RemovesFillersAndStuttersAndPunctuates)
{
    const auto api = signUpAndIn(sharedServer().port());
    // Clean mode takes only the transcript; the result must match the expected text exactly.
    const auto r = api.post("/api/process", {{"transcript", GetParam().transcript}, {"mode", "clean"}});
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["result"], GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cleaning,
    ::testing::Values(CleanCase{"Fillers", "um so uh we should ship it", "So we should ship it."},
                      CleanCase{"Stutter", "I I think the the plan works", "I think the plan works."},
                      CleanCase{"CutOffWord", "we need th- the report", "We need the report."},
                      CleanCase{"Sentences", "hello there. is it done? yes", "Hello there. Is it done? Yes."},
                      CleanCase{"LowercaseI", "and then i'm sure i said it", "And then I'm sure I said it."}),
    [](const auto &info) {
        return std::string(info.param.name);
    });

struct ModeCase
{
    const char *name;
    const char *prompt;
    const char *mustContain;
    const char *mustNotContain;
};

class Modes : public ::testing::TestWithParam<ModeCase>
{ };

TEST_P(Modes, ExtractByThePromptsIntent)
{
    const auto api = signUpAndIn(sharedServer().port());
    // The transcript holds one sentence of each kind: a decision, an action, an idea, a question
    // and a fact. Each mode must pick its own kind and leave another out.
    const std::string transcript
        = "We met about the launch. We decided to go with the blue logo. I need to email the printer by friday. "
          "What if we gave away stickers at the door? Who owns the budget? The venue holds two hundred people.";
    const auto r
        = api.post("/api/process", {{"transcript", transcript}, {"mode", "mode"}, {"modePrompt", GetParam().prompt}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto result = r.body["result"].get<std::string>();
    EXPECT_NE(result.find(GetParam().mustContain), std::string::npos) << result;
    EXPECT_EQ(result.find(GetParam().mustNotContain), std::string::npos) << result;
}

INSTANTIATE_TEST_SUITE_P(Cases, Modes,
                         ::testing::Values(ModeCase{"Actions", "List the action items", "Email the printer by friday",
                                                    "blue logo"},
                                           ModeCase{"Decisions", "What decisions were made?", "blue logo", "printer"},
                                           ModeCase{"Questions", "Open questions", "Who owns the budget?", "blue logo"},
                                           ModeCase{"Ideas", "Brainstorm ideas", "stickers", "budget"},
                                           ModeCase{"Summary", "Summarise this meeting", "Summary", "- [ ]"}),
                         [](const auto &info) {
                             return std::string(info.param.name);
                         });

TEST(Ask, CitesTheNotesThatAnswerAndHonoursFolders)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto dentist
        = makeNote(api, "Dentist", "The dentist appointment is on Tuesday at nine. Bring the insurance card.");
    makeNote(api, "Garden", "Plant the tomatoes in May. The roses need pruning.");
    const auto hidden = makeNote(api, "Diary", "My dentist is Doctor Hidden and the appointment moved.");
    const auto folder = api.post("/api/folders", {{"name", "Private"}}).body["data"]["id"].get<std::string>();
    // Excluding the folder from Ask comes first, then the note moves into it. Its note also
    // mentions the dentist, so only the folder rule keeps it out of the answer.
    ASSERT_EQ(api.patch("/api/folders/" + folder, {{"includeInAsk", false}}).status, 200);
    ASSERT_EQ(api.patch("/api/notes/" + hidden, {{"folderId", folder}}).status, 200);

    const auto r = api.post("/api/ask", {{"question", "When is the dentist appointment?"}, {"history", json::array()}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto answer = r.body["answer"].get<std::string>();
    EXPECT_NE(answer.find("[note:" + dentist + "]"), std::string::npos) << answer;
    EXPECT_NE(answer.find("Tuesday"), std::string::npos) << answer;
    EXPECT_EQ(answer.find(hidden), std::string::npos) << "a folder left out of Ask is never cited";
    EXPECT_EQ(answer.find("Doctor Hidden"), std::string::npos);

    // Asked inside one note, only that note answers.
    const auto inNote = api.post(
        "/api/ask",
        {{"question", "What should I plant?"},
         {"history", {{{"role", "user"}, {"text", "hi"}}, {{"role", "assistant"}, {"text", "Sorry — failed"}}}},
         {"noteId", dentist}});
    ASSERT_EQ(inNote.status, 200) << inNote.raw;
    EXPECT_EQ(inNote.body["answer"].get<std::string>().find("tomatoes"), std::string::npos);

    const auto nothing
        = api.post("/api/ask", {{"question", "What about quantum chromodynamics?"}, {"history", json::array()}});
    ASSERT_EQ(nothing.status, 200);
    // A question no note answers still gets a non-empty answer rather than an error.
    EXPECT_FALSE(nothing.body["answer"].get<std::string>().empty());
}

TEST(Digest, ListsTodaysNotesAndOpenTodos)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto empty = api.postEmpty("/api/digest");
    ASSERT_EQ(empty.status, 200) << empty.raw;
    EXPECT_FALSE(empty.body["digest"].get<std::string>().empty());

    const auto id = makeNote(api, "Standup", "The build is green again. Sam fixed the flaky test.");
    api.post("/api/todos", {{"text", "Review the release notes"}});
    const auto r = api.postEmpty("/api/digest");
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto digest = r.body["digest"].get<std::string>();
    EXPECT_NE(digest.find("Standup"), std::string::npos) << digest;
    EXPECT_EQ(digest.find("[note:" + id + "]"), std::string::npos) << "the digest is drawn without citations";
    EXPECT_NE(digest.find("Review the release notes"), std::string::npos) << digest;
}

TEST(Digest, GroupsByFolderKeepsUserTextPlainAndCountsWhatIsThere)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto work = api.post("/api/folders", {{"name", "Work _stuff_"}}).body["data"]["id"].get<std::string>();
    // Titles and the folder name are Markdown and HTML on purpose; the digest must escape each
    // with backslashes. The image note's text also holds a citation marker for another note.
    const auto link = makeNote(api, "[link](http://x.org)", "The legal team needs the contract by Friday.");
    const auto heading = makeNote(api, "# H1", "Plant the tomatoes in May.");
    const auto strong = makeNote(api, "**b**", "We decided to go with the blue logo. It tested well.");
    const auto image = makeNote(api, "<img src=x onerror=alert(1)>", "Buy oat milk [note:" + link + "] and lemons.");
    ASSERT_EQ(api.patch("/api/notes/" + link, {{"folderId", work}}).status, 200);
    ASSERT_EQ(api.patch("/api/notes/" + strong, {{"folderId", work}}).status, 200);
    api.post("/api/todos", {{"text", "[ ] Pay the **rent**"}});
    api.post("/api/todos", {{"text", "Call Sam"}});

    const auto digest = api.postEmpty("/api/digest").body["digest"].get<std::string>();
    // Citation markers are absent even when a note's own text contains one.
    EXPECT_EQ(digest.find("[note:"), std::string::npos) << digest;
    EXPECT_EQ(digest.find("[ ]"), std::string::npos) << "no task-list syntax: " << digest;
    // Every title is there as escaped text, none as Markdown.
    for (const auto *escaped : {"\\[link\\]\\(http://x.org\\)", "\\# H1", "\\*\\*b\\*\\*", "\\<img src\\=x"})
        EXPECT_NE(digest.find(escaped), std::string::npos) << escaped << " in " << digest;
    // The raw forms are searched with the neighbouring character that would make them live
    // Markdown or HTML.
    for (const auto *raw : {"](http", "\n# H1", " **b**", "\n<img", " <img", "**rent**"})
        EXPECT_EQ(digest.find(raw), std::string::npos) << raw << " in " << digest;
    EXPECT_NE(digest.find("\\[ \\] Pay the \\*\\*rent\\*\\*"), std::string::npos) << digest;

    // The folder's notes under its heading, then the unfiled ones, then todos, then counts.
    const auto folderAt = digest.find("### Work \\_stuff\\_");
    const auto unfiledAt = digest.find("### No folder");
    const auto todosAt = digest.find("### Open todos");
    ASSERT_NE(folderAt, std::string::npos) << digest;
    ASSERT_NE(unfiledAt, std::string::npos) << digest;
    ASSERT_NE(todosAt, std::string::npos) << digest;
    EXPECT_LT(folderAt, digest.find("legal team")) << digest;
    EXPECT_LT(digest.find("legal team"), unfiledAt);
    EXPECT_LT(folderAt, digest.find("blue logo"));
    EXPECT_LT(digest.find("blue logo"), unfiledAt);
    EXPECT_LT(unfiledAt, digest.find("tomatoes"));
    EXPECT_LT(unfiledAt, digest.find("oat milk"));
    EXPECT_LT(digest.find("oat milk"), todosAt);
    EXPECT_LT(todosAt, digest.find("Call Sam"));
    const auto countsAt = digest.find("4 notes today · 2 open todos.");
    ASSERT_NE(countsAt, std::string::npos) << digest;
    EXPECT_GT(countsAt, digest.find("Call Sam")) << digest;

    ASSERT_EQ(api.del("/api/notes/" + heading).status, 200);
    ASSERT_EQ(api.del("/api/notes/" + image).status, 200);
    // Both unfiled notes are gone, so the counts drop to two and the No folder group has no
    // heading.
    const auto after = api.postEmpty("/api/digest").body["digest"].get<std::string>();
    EXPECT_NE(after.find("2 notes today · 2 open todos."), std::string::npos) << after;
    EXPECT_EQ(after.find("### No folder"), std::string::npos) << "no heading for a group left empty: " << after;
    EXPECT_EQ(after.find("H1"), std::string::npos) << after;
}

// The labelled questions over the test notes, asked of the real service: each answer cites
// the notes that answer it and no other.
class LabelledAsk : public ::testing::TestWithParam<LabelledQuestion>
{
protected:
    // Runs once for all LabelledAsk instances: one user, and every note in kTestNotes created for
    // it, with titles indexed by the returned id.
    static void SetUpTestSuite()
    {
        api = std::make_unique<Api>(signUpAndIn(sharedServer().port()));
        for (const auto &n : kTestNotes)
            titles[makeNote(*api, std::string(n.title), std::string(n.text))] = std::string(n.title);
    }
    // Drops the Api after the last question; the static titles map is left as it is.
    static void TearDownTestSuite() { api.reset(); }
    static inline std::unique_ptr<Api> api;
    static inline std::map<std::string, std::string> titles; // by note id
};

TEST_P(LabelledAsk, CitesTheNotesThatAnswerAndNoOther)
{
    const auto r = api->post("/api/ask", {{"question", std::string(GetParam().question)}, {"history", json::array()}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto answer = r.body["answer"].get<std::string>();
    std::set<std::string> cited;
    // Captures the id inside each [note:...] marker; ids are lowercase letters and digits.
    static const std::regex marker(R"(\[note:([a-z0-9]+)\])");
    for (auto it = std::sregex_iterator(answer.begin(), answer.end(), marker); it != std::sregex_iterator(); ++it) {
        // An id outside this user's notes fails the question at once. Citations are compared by
        // title, so the expected set can name notes without knowing their ids.
        ASSERT_EQ(titles.count((*it)[1]), 1U) << "cites a note of this user: " << answer;
        cited.insert(titles[(*it)[1]]);
    }
    const std::set<std::string> expected(GetParam().answeredBy.begin(), GetParam().answeredBy.end());
    // The cited set must equal the labelled set exactly: none missing and none extra.
    EXPECT_EQ(cited, expected) << answer;
}

INSTANTIATE_TEST_SUITE_P(Questions, LabelledAsk, ::testing::ValuesIn(labelledQuestions()), [](const auto &info) {
    return std::string(info.param.name);
});

TEST(Ask, DecideFindsWhatWasDecidedInTheAnswerText)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto decided = makeNote(api, "Logo", "After a long talk we decided on the blue logo.");
    makeNote(api, "Garage", "The car service is booked for Thursday.");
    // The garage note holds no decision and must not appear.
    const auto r = api.post("/api/ask", {{"question", "What did we decide?"}, {"history", json::array()}});
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto answer = r.body["answer"].get<std::string>();
    // One finding is a paragraph of its own, so its citation can be pressed.
    EXPECT_EQ(answer,
              "Here is what your notes say:\n\nAfter a long talk we decided on the blue logo. [note:" + decided + "]");

    // Several are a list with a blank line between items, so each item is a paragraph.
    const auto settled = makeNote(api, "Venue", "We decided the venue is the old mill.");
    // The second decision note now gives two findings, so the answer turns into a list.
    const auto both = api.post("/api/ask", {{"question", "What did we decide?"}, {"history", json::array()}});
    ASSERT_EQ(both.status, 200) << both.raw;
    const auto list = both.body["answer"].get<std::string>();
    EXPECT_NE(list.find("\n\n- After a long talk we decided on the blue logo. [note:" + decided + "]"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("\n\n- We decided the venue is the old mill. [note:" + settled + "]"), std::string::npos)
        << list;
}

struct QuestionLength
{
    const char *name;
    std::size_t chars;
    // The count of characters in the question, whatever each one's byte length.
    const char *character; // UTF-8, counted once however many bytes it takes
    int status;
};

class AskQuestionLength : public ::testing::TestWithParam<QuestionLength>
{ };

TEST_P(AskQuestionLength, LongerThanTwoThousandCharactersIsRefused)
{
    const auto api = signUpAndIn(sharedServer().port());
    std::string question;
    // Repeats the character chars times; AtTheLimit uses two escaped bytes per character, so its
    // 2000 characters are 4000 bytes. It passes only if the limit counts characters.
    for (std::size_t i = 0; i < GetParam().chars; ++i)
        question += GetParam().character;
    const auto r = api.post("/api/ask", {{"question", question}, {"history", json::array()}});
    EXPECT_EQ(r.status, GetParam().status) << r.raw;
    if (GetParam().status == 400) {
        ASSERT_TRUE(r.body.is_object()) << r.raw;
        EXPECT_EQ(r.body["error"], "A question can be at most 2000 characters");
        EXPECT_FALSE(r.body.contains("answer"));
    } else {
        EXPECT_TRUE(r.body["answer"].is_string()) << r.raw;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AskQuestionLength,
                         ::testing::Values(QuestionLength{"AtTheLimit", 2000, "\xC3\xA9", 200},
                                           QuestionLength{"OneOver", 2001, "e", 400},
                                           QuestionLength{"FarOver", 100000, "e", 400}),
                         [](const auto &info) {
                             return std::string(info.param.name);
                         });

// The most text one request may have processed: far beyond what half an hour of speech
// gives, and refused past it.
TEST(ProcessingLimits, TextsBeyondTheLimitAreRefusedAsTooLarge)
{
    constexpr std::size_t kLimit = 250000;
    const auto api = signUpAndIn(sharedServer().port());
    // Repeats a 20-character sentence and cuts to exactly chars. For 250000 that is 12500 whole
    // copies, and one more character starts a new copy.
    const auto text = [](std::size_t chars) {
        std::string out;
        while (out.size() < chars)
            out += "We decided to ship. ";
        out.resize(chars);
        return out;
    };
    const auto atLimit = api.post("/api/process", {{"transcript", text(kLimit)}, {"mode", "clean"}});
    EXPECT_EQ(atLimit.status, 200) << atLimit.raw.substr(0, 200);
    const auto over = api.post("/api/process", {{"transcript", text(kLimit + 1)}, {"mode", "clean"}});
    // Too long a transcript gives 413 rather than the 400 a long question gets.
    EXPECT_EQ(over.status, 413);
    EXPECT_EQ(over.body["error"], "A transcript can be at most 250000 characters");

    // Splits the length over two turns: 250001 gives 125000 for the user and 125001 for the
    // assistant.
    const auto history = [&](std::size_t chars) {
        return json::array({json{{"role", "user"}, {"text", text(chars / 2)}},
                            json{{"role", "assistant"}, {"text", text(chars - chars / 2)}}});
    };
    // History of exactly 250000 plus the question is accepted, so the question does not count
    // toward the conversation limit.
    EXPECT_EQ(api.post("/api/ask", {{"question", "what did we decide"}, {"history", history(kLimit)}}).status, 200);
    const auto longTalk = api.post("/api/ask", {{"question", "what did we decide"}, {"history", history(kLimit + 1)}});
    EXPECT_EQ(longTalk.status, 413);
    EXPECT_EQ(longTalk.body["error"], "The conversation so far can be at most 250000 characters");
}

// A dictionary holds what a person types into it: 500 words, each misheard at most 20 ways.
TEST(DictionaryLimits, WordsAndTheirReplacementsAreCapped)
{
    constexpr int kWords = 500;
    constexpr int kReplacements = 20;
    const auto api = signUpAndIn(sharedServer().port());
    // Returns count distinct strings numbered from from, so ranges that do not overlap never share
    // a replacement.
    const auto ways = [](int from, int count) {
        json out = json::array();
        for (int i = from; i < from + count; ++i)
            out.push_back("way " + std::to_string(i));
        return out;
    };
    const auto tooMany = api.post("/api/dictionary", {{"target", "Zub"}, {"replacements", ways(0, kReplacements + 1)}});
    EXPECT_EQ(tooMany.status, 400);
    EXPECT_EQ(tooMany.body["error"], "A dictionary word can have at most 20 ways it is misheard");
    // Repeats count once.
    json repeated = ways(0, kReplacements - 1);
    for (const auto &way : ways(0, kReplacements - 1))
        repeated.push_back(way);
    ASSERT_EQ(api.post("/api/dictionary", {{"target", "Zub"}, {"replacements", repeated}}).status, 200);
    // The lowercase target adds the twentieth way to the same word, so the target match ignores
    // case.
    EXPECT_EQ(api.post("/api/dictionary", {{"target", "zub"}, {"replacements", ways(kReplacements - 1, 1)}}).status,
              200);
    // A twenty-first way through a third spelling of the target is refused, and the word keeps its
    // 20.
    const auto merged = api.post("/api/dictionary", {{"target", "ZUB"}, {"replacements", ways(kReplacements, 1)}});
    EXPECT_EQ(merged.status, 400) << "a second post may not take the word past the cap";
    EXPECT_EQ(api.get("/api/dictionary").body["data"][0]["replacements"].size(),
              static_cast<std::size_t>(kReplacements));

    // Adds 499 more words, so with Zub the dictionary holds exactly 500.
    for (int i = 1; i < kWords; ++i)
        ASSERT_EQ(api.post("/api/dictionary", {{"target", "word" + std::to_string(i)}, {"replacements", json::array()}})
                      .status,
                  200)
            << i;
    const auto full = api.post("/api/dictionary", {{"target", "one more"}, {"replacements", json::array()}});
    EXPECT_EQ(full.status, 400);
    EXPECT_EQ(full.body["error"], "A dictionary can hold at most 500 words");
    // Word7 matches word7 regardless of case, so it adds a replacement without adding a word and
    // is accepted at the cap.
    EXPECT_EQ(api.post("/api/dictionary", {{"target", "Word7"}, {"replacements", ways(0, 1)}}).status, 200)
        << "a word already there can still gain replacements";
}

TEST(Enrich, ExtractsTodosAndLinksRelatedNotesWithinFolderSwitches)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto note
        = makeNote(api, "Bank", "I need to call the bank about the mortgage tomorrow. The mortgage rate went up.");
    const auto related = makeNote(api, "Mortgage", "The mortgage rate and the bank offer look better than last year.");
    makeNote(api, "Cats", "The cats knocked over the plant again.");

    const auto r = api.postEmpty("/api/notes/" + note + "/enrich");
    ASSERT_EQ(r.status, 200) << r.raw;
    ASSERT_TRUE(r.body["data"]["todos"].is_array());
    ASSERT_EQ(r.body["data"]["todos"].size(), 1U) << r.raw;
    EXPECT_EQ(r.body["data"]["todos"][0]["text"], "Call the bank about the mortgage tomorrow");
    // The mortgage note shares words with this one and becomes its only related note; the cats
    // note does not.
    EXPECT_EQ(api.get("/api/notes/" + note).body["data"]["relatedIds"], json({related}));

    // Enriching again does not duplicate the todo.
    api.postEmpty("/api/notes/" + note + "/enrich");
    const auto todos = api.get("/api/todos").body["data"];
    ASSERT_EQ(todos.size(), 1U);
    EXPECT_EQ(todos[0]["note"]["id"], note);
    EXPECT_EQ(todos[0]["note"]["title"], "Bank");

    // A folder that turns both off.
    const auto folder = api.post("/api/folders", {{"name", "Quiet"}}).body["data"]["id"].get<std::string>();
    // Each switch is turned off by its own PATCH, so the second must not reset the first.
    api.patch("/api/folders/" + folder, {{"extractTodos", false}});
    api.patch("/api/folders/" + folder, {{"autoLink", false}});
    const auto quiet = makeNote(api, "Quiet", "I need to renew the mortgage with the bank.");
    api.patch("/api/notes/" + quiet, {{"folderId", folder}});
    const auto q = api.postEmpty("/api/notes/" + quiet + "/enrich");
    ASSERT_EQ(q.status, 200);
    EXPECT_TRUE(q.body["data"]["todos"].empty());
    EXPECT_TRUE(api.get("/api/notes/" + quiet).body["data"]["relatedIds"].empty());
    // …and notes elsewhere do not link to it either.
    api.postEmpty("/api/notes/" + related + "/enrich");
    const auto links = api.get("/api/notes/" + related).body["data"]["relatedIds"];
    // The related note's fresh enrichment must not pick up the quiet note either, though both
    // mention the mortgage and the bank.
    EXPECT_EQ(std::find(links.begin(), links.end(), quiet), links.end());
    EXPECT_EQ(api.get("/api/todos").body["data"][0]["folder"].is_null(), true);

    // An unknown note id gives 404 rather than an empty result.
    EXPECT_EQ(api.postEmpty("/api/notes/nosuchnote1/enrich").status, 404);
}

TEST(Enrich, AnEnrichmentBeforeTheTranscriptRunsAgainWhenItArrives)
{
    const auto api = signUpAndIn(sharedServer().port());
    const auto note = api.post("/api/notes", {{"title", "Untitled"}}).body["data"]["id"].get<std::string>();
    // The pipeline's requests may arrive in any order; here the enrichment comes first.
    const auto early = api.postEmpty("/api/notes/" + note + "/enrich");
    ASSERT_EQ(early.status, 200) << early.raw;
    // With no text yet there is nothing to extract, but the call still succeeds.
    EXPECT_TRUE(early.body["data"]["todos"].empty());

    ASSERT_EQ(api.patch("/api/notes/" + note, {{"raw", "I need to call the bank about the mortgage tomorrow."}}).status,
              200);
    json todos;
    // Extraction after the text arrives is not part of the PATCH reply, so the test polls up to
    // 100 times 100 ms before giving up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        todos = api.get("/api/todos").body["data"];
        if (!todos.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(todos.size(), 1U) << todos.dump();
    EXPECT_EQ(todos[0]["text"], "Call the bank about the mortgage tomorrow");
    EXPECT_EQ(todos[0]["note"]["id"], note);

    // Owed once: a later edit of the text does not extract again.
    api.patch("/api/notes/" + note, {{"raw", "I need to call the bank. I also need to water the plants."}});
    // A fixed wait instead of polling, since the check is that nothing appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(api.get("/api/todos").body["data"].size(), 1U);
}

TEST(Stats, CountsNotesSecondsAndDoneTodos)
{
    const auto api = signUpAndIn(sharedServer().port());
    makeNote(api, "One", "first");
    makeNote(api, "Two", "second");
    const auto todo = api.post("/api/todos", {{"text", "x"}}).body["data"]["id"].get<std::string>();
    api.patch("/api/todos/" + todo, {{"done", true}});
    const auto r = api.get("/api/stats");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["data"]["totalNotes"], 2);
    EXPECT_EQ(r.body["data"]["totalSeconds"], 60.0);
    EXPECT_EQ(r.body["data"]["todosDone"], 1);
    EXPECT_TRUE(r.body["data"]["throwbacks"].is_array());
    EXPECT_TRUE(r.body["data"]["throwbacks"].empty()) << "notes from today are not throwbacks";
}

} // namespace
