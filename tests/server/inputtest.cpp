#include "tests/server/rawhttp.h"
#include "tests/server/sharedserver.h"

#include <gtest/gtest.h>

#include <cctype>

using namespace zubdtest;
using nlohmann::json;

namespace {

// One endpoint that takes a JSON body; send compares method as text, so anything other than
// "PATCH" is sent as a POST.
struct JsonRoute
{
    const char *method;
    const char *path; // {note} etc. are filled in
};

// Every endpoint whose body is JSON; a placeholder in braces must be a key that Fixture::SetUp
// fills, or fill leaves it in the path unchanged.
const std::vector<JsonRoute> kJsonRoutes{{"PATCH", "/api/me"},
                                         {"POST", "/api/notes"},
                                         {"PATCH", "/api/notes/{note}"},
                                         {"POST", "/api/folders"},
                                         {"PATCH", "/api/folders/{folder}"},
                                         {"POST", "/api/modes"},
                                         {"PATCH", "/api/modes/{mode}"},
                                         {"POST", "/api/todos"},
                                         {"PATCH", "/api/todos/{todo}"},
                                         {"POST", "/api/dictionary"},
                                         {"POST", "/api/process"},
                                         {"POST", "/api/ask"},
                                         {"POST", "/api/auth/signup"},
                                         {"POST", "/api/auth/token"}};

// Each test gets its own user and its own records, created before any request, so PATCH routes
// name ids that exist and a 400 comes from the body alone.
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        api = std::make_unique<Api>(signUpAndIn(sharedServer().port()));
        // Each reply's data.id is converted to std::string on assignment, which throws if the
        // creation failed and the reply holds no string id.
        ids["{note}"] = api->post("/api/notes", {{"title", "t"}}).body["data"]["id"];
        ids["{folder}"] = api->post("/api/folders", {{"name", "f"}}).body["data"]["id"];
        ids["{mode}"] = api->post("/api/modes", {{"name", "m"}, {"prompt", "p"}}).body["data"]["id"];
        ids["{todo}"] = api->post("/api/todos", {{"text", "t"}}).body["data"]["id"];
    }
    // Replaces the first occurrence of each placeholder key found in the path with its id; a path
    // with no known placeholder comes back as it was.
    std::string fill(std::string path) const
    {
        for (const auto &[k, v] : ids)
            if (auto at = path.find(k); at != std::string::npos)
                path.replace(at, k.size(), v);
        return path;
    }
    Response send(const JsonRoute &r, const std::string &body) const
    {
        // The raw variants send the body as given rather than re-encoding it from JSON, so broken
        // bodies reach the server byte for byte.
        return std::string(r.method) == "PATCH" ? api->patchRaw(fill(r.path), body)
                                                : api->postRaw(fill(r.path), body, "application/json");
    }
    std::unique_ptr<Api> api;
    std::map<std::string, std::string> ids;
};

using MalformedBodies = Fixture;

// Every route meets every body: 14 routes times 9 bodies give 126 requests, and each must be a
// 400.
TEST_F(MalformedBodies, AreRefusedWithAnError)
{
    for (const auto &route : kJsonRoutes) {
        // The bodies are empty, cut off, JSON values that are not objects, an object followed by
        // trailing text, and a title holding bytes that are not valid UTF-8.
        for (const std::string body : {"", "{", "{\"title\": ", "[]", "null", "\"text\"", "42", "{\"a\":1}garbage",
                                       "{\"title\": \"\xff\xfe\"}"}) {
            const auto r = send(route, body);
            EXPECT_EQ(r.status, 400) << route.method << ' ' << route.path << " body " << body;
            // A 400 whose reply is empty, not JSON, or lacks a string error still fails, and the
            // raw reply is printed for that case.
            EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string())
                << route.method << ' ' << route.path << ": " << r.raw;
        }
    }
}

// One request whose body is valid JSON but has a member of the wrong type, a value out of range,
// or a required member missing.
struct WrongType
{
    const char *method;
    const char *path;
    json body;
};

using WrongTypes = Fixture;

TEST_F(WrongTypes, AndMissingMembersAreRefused)
{
    // Among the cases are a negative duration, a blank question, an unknown mode, a history role
    // other than user, and mode "mode" without the modePrompt that the hostile-text test supplies
    // and gets accepted.
    const std::vector<WrongType> cases{
        {"PATCH", "/api/me", {{"hotkey", 1}}},
        {"PATCH", "/api/me", {{"onboarded", "yes"}}},
        {"POST", "/api/notes", {{"title", 7}}},
        {"PATCH", "/api/notes/{note}", {{"raw", json::array()}}},
        {"PATCH", "/api/notes/{note}", {{"durationSec", "12"}}},
        {"PATCH", "/api/notes/{note}", {{"durationSec", -3}}},
        {"PATCH", "/api/notes/{note}", {{"segments", "text"}}},
        {"PATCH", "/api/notes/{note}", {{"segments", {1, 2}}}},
        {"PATCH", "/api/notes/{note}", {{"folderId", 5}}},
        {"PATCH", "/api/notes/{note}", {{"clean", nullptr}}},
        {"POST", "/api/folders", json::object()},
        {"POST", "/api/folders", {{"name", false}}},
        {"PATCH", "/api/folders/{folder}", {{"includeInAsk", 1}}},
        {"POST", "/api/modes", {{"name", "x"}}},
        {"POST", "/api/modes", {{"name", 1}, {"prompt", "x"}}},
        {"PATCH", "/api/modes/{mode}", {{"prompt", json::object()}}},
        {"POST", "/api/todos", json::object()},
        {"PATCH", "/api/todos/{todo}", json::object()},
        {"PATCH", "/api/todos/{todo}", {{"done", 1}}},
        {"POST", "/api/dictionary", {{"replacements", json::array()}}},
        {"POST", "/api/dictionary", {{"target", "x"}, {"replacements", "a,b"}}},
        {"POST", "/api/process", {{"mode", "clean"}}},
        {"POST", "/api/process", {{"transcript", "hello there"}}},
        {"POST", "/api/process", {{"transcript", "hello there"}, {"mode", "shout"}}},
        {"POST", "/api/process", {{"transcript", "hello there"}, {"mode", "mode"}}},
        {"POST", "/api/process", {{"transcript", 3}, {"mode", "clean"}}},
        {"POST", "/api/ask", {{"history", json::array()}}},
        {"POST", "/api/ask", {{"question", "  "}, {"history", json::array()}}},
        {"POST", "/api/ask", {{"question", "why"}, {"history", "none"}}},
        {"POST", "/api/ask", {{"question", "why"}, {"history", {{{"role", "system"}, {"text", "x"}}}}}},
        {"POST", "/api/ask", {{"question", "why"}, {"noteId", 12}}},
        {"POST", "/api/auth/token", {{"email", "a@b.org"}}},
        {"POST", "/api/auth/token", {{"email", 1}, {"password", "x"}}},
    };
    for (const auto &c : cases) {
        // dump makes each body well-formed JSON, so only its content can be at fault.
        const auto r = send(JsonRoute{c.method, c.path}, c.body.dump());
        EXPECT_EQ(r.status, 400) << c.method << ' ' << c.path << ' ' << c.body.dump();
        EXPECT_TRUE(r.body.is_object() && r.body["error"].is_string()) << r.raw;
    }
}

// The first `chars` characters of `text`, without spaces at their end (names are trimmed).
std::string upTo(const std::string &text, std::size_t chars)
{
    // end counts bytes and n counts characters: any byte that is not a UTF-8 continuation byte
    // (10xxxxxx) starts a character, and the loop stops where character number chars begins, so no
    // character is split. For "Ün" with chars 1, the lead byte of Ü makes n 1, its second byte is
    // skipped, and 'n' at byte 2 ends the loop, giving "Ü".
    std::size_t end = 0;
    for (std::size_t n = 0; end < text.size(); ++end)
        if ((static_cast<unsigned char>(text[end]) & 0xC0U) != 0x80U && n++ == chars)
            break;
    auto out = text.substr(0, end);
    // Only spaces are stripped; tabs and line breaks at the end are kept.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// Percent-encoded for a query.
std::string searchable(const std::string &text)
{
    // Every byte that std::isalnum rejects becomes %XX in upper-case hex, including spaces and
    // each byte of a multi-byte character; a space becomes %20 and ✓ becomes three escapes.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        out += std::isalnum(c) ? std::string(1, ch) : std::string{'%', hex[c >> 4], hex[c & 0xF]};
    }
    return out;
}

// Each value is written through every endpoint that takes text and read back for exact equality,
// then all records are counted at the end.
TEST(HostileText, IsStoredAndReturnedExactly)
{
    const auto api = signUpAndIn(sharedServer().port());
    std::string longText;
    // The repeated text carries multi-byte characters, quotes, comment markers, backslashes and
    // the LIKE wildcards % and _, until it passes 200,000 bytes; the trailing "end" makes a
    // cut-off tail show.
    while (longText.size() < 200000)
        longText += "Ünïcødé ✓ 'quote' \"double\" ; -- /* */ \\ %_ ";
    longText += "end";
    const std::vector<std::string> values{"'; DROP TABLE notes; --", "Robert'); DELETE FROM users; --", "\" OR 1=1 --",
                                          "$1 ?1 :name @x",          "line\nbreak\ttab\x01\x1f \\\"",   longText};
    std::vector<std::string> titles;
    for (const auto &v : values) {
        // Names and titles have a length; each gets as much of the text as it takes.
        const auto title = upTo(v, 200);
        // The titles sent are kept so that the final list can be matched against them.
        titles.push_back(title);
        const auto note = api.post("/api/notes", {{"title", title}});
        ASSERT_EQ(note.status, 201);
        const auto id = note.body["data"]["id"].get<std::string>();
        ASSERT_EQ(
            api.patch("/api/notes/" + id, {{"raw", v}, {"clean", v}, {"modeOutput", v}, {"activeMode", v}}).status,
            200);
        const auto back = api.get("/api/notes/" + id).body["data"];
        // EXPECT_TRUE with == keeps a failure from printing the whole 200 KB value; only its first
        // 40 bytes are shown.
        EXPECT_TRUE(back["title"] == title) << v.substr(0, 40);
        EXPECT_TRUE(back["raw"] == v) << v.substr(0, 40);
        EXPECT_TRUE(back["clean"] == v) << v.substr(0, 40);
        EXPECT_TRUE(back["modeOutput"] == v) << v.substr(0, 40);

        const auto folder = api.post("/api/folders", {{"name", upTo(v, 80)}}).body["data"];
        EXPECT_TRUE(folder["name"] == upTo(v, 80)) << v.substr(0, 40);
        const auto mode = api.post("/api/modes", {{"name", upTo(v, 60)}, {"prompt", v}}).body["data"];
        EXPECT_TRUE(mode["name"] == upTo(v, 60)) << v.substr(0, 40);
        EXPECT_TRUE(mode["prompt"] == v) << v.substr(0, 40);
        const auto todo = api.post("/api/todos", {{"text", v}}).body["data"];
        EXPECT_TRUE(todo["text"] == v) << v.substr(0, 40);
        const auto word = upTo(v, 100);
        const auto entry = api.post("/api/dictionary", {{"target", word}, {"replacements", {word}}}).body["data"];
        EXPECT_TRUE(entry["target"] == word) << v.substr(0, 40);
        // The hotkey has a limit: a value of more than 64 bytes must be refused and a shorter one
        // accepted.
        EXPECT_EQ(api.patch("/api/me", {{"hotkey", v}}).status, v.size() > 64 ? 400 : 200);
        // Only the status class is compared, so any 2xx answer passes.
        EXPECT_EQ(api.post("/api/process", {{"transcript", v}, {"mode", "mode"}, {"modePrompt", v}}).status / 100, 2);
        EXPECT_EQ(
            api.post("/api/ask", {{"question", upTo(v, 2000)}, {"history", {{{"role", "user"}, {"text", v}}}}}).status,
            200);
        // The text is cut to 500 characters and percent-encoded so that its hostile bytes arrive
        // as the q value rather than breaking the request line.
        EXPECT_EQ(api.get("/api/notes/search?q=" + searchable(upTo(v, 500))).status, 200) << v.substr(0, 40);
    }
    // U+0000 cannot be kept by every engine, so it is refused rather than cut short.
    EXPECT_EQ(api.post("/api/notes", {{"title", std::string("nul\0byte", 8)}}).status, 400);
    // Both strings are built with an explicit length of 8, so they keep the NUL and the bytes
    // after it.
    EXPECT_EQ(api.post("/api/todos", {{"text", std::string("nul\0byte", 8)}}).status, 400);

    // Every record is still there: nothing was dropped or rewritten by what the texts said.
    const auto list = api.get("/api/notes");
    ASSERT_TRUE(list.body.is_object()) << "the list must stay valid JSON whatever the titles hold";
    // One note was created per value, so the count must be exact: no title may have added or
    // removed rows.
    EXPECT_EQ(list.body["data"].size(), values.size());
    for (const auto &n : list.body["data"])
        EXPECT_TRUE(std::find(titles.begin(), titles.end(), n["title"].get<std::string>()) != titles.end());
    EXPECT_EQ(api.get("/api/todos").body["data"].size(), values.size());
    EXPECT_EQ(api.get("/api/me").status, 200);
}

// The ids are percent-encoded SQL, a short plain word, an encoded NUL, 5,000 characters and an
// encoded path climb; each must be 404 for read, update and delete.
TEST(HostileIds, AreNotFound)
{
    const auto api = signUpAndIn(sharedServer().port());
    api.post("/api/notes", {{"title", "keep me"}});
    const std::vector<std::string> ids{"%27%20OR%20%271%27%3D%271",
                                       "1%3BDROP%20TABLE%20notes",
                                       "ABC",
                                       "a%00b",
                                       std::string(5000, 'a'),
                                       "..%2F..%2Fetc"};
    for (const auto &id : ids) {
        EXPECT_EQ(api.get("/api/notes/" + id).status, 404) << id.substr(0, 40);
        EXPECT_EQ(api.patch("/api/notes/" + id, {{"title", "x"}}).status, 404) << id.substr(0, 40);
        EXPECT_EQ(api.del("/api/notes/" + id).status, 404) << id.substr(0, 40);
        EXPECT_EQ(api.del("/api/todos/" + id).status, 404) << id.substr(0, 40);
        EXPECT_EQ(api.del("/api/dictionary?id=" + id).status, 404) << id.substr(0, 40);
    }
    // Only the note created at the start remains, so none of the deletes reached it.
    EXPECT_EQ(api.get("/api/notes").body["data"].size(), 1U);
}

// Each head goes over its own raw connection and must get its status before a 5-second wait runs
// out; an ordinary request afterwards shows the service still answers.
TEST(HostileHeads, AreAnsweredAtOnceAndLeaveTheServiceRunning)
{
    const int port = sharedServer().port();
    std::string ranges;
    for (int i = 0; i < 1500; ++i) // about 10 KB, inside the head limit
        ranges += std::to_string(i) + "-" + std::to_string(i) + ",";
    struct Case
    {
        const char *name;
        std::string head;
        int status;
    };
    // The NUL case passes the length 44, the whole head, so the NUL is sent. The long identifier
    // expects 401 because the raw request carries no credentials, and the long Range header still
    // gets 200.
    const std::vector<Case> cases{
        {"bare LF line ends", "GET /healthz HTTP/1.1\nHost: x\n\n", 400},
        {"bare LF, head not finished", "GET /healthz HTTP/1.1\nHost: x\n", 400},
        {"NUL in a header value", std::string("GET /healthz HTTP/1.1\r\nHost: x\r\nX-A: a\0b\r\n\r\n", 44), 400},
        {"path of 7,000 segments",
         "GET " +
             [] {
                 // 7,000 segments of "/a" make a 14,000-byte path that matches no route, hence
                 // 404.
                 std::string path;
                 for (int i = 0; i < 7000; ++i)
                     path += "/a";
                 return path;
             }()
             + " HTTP/1.1\r\nHost: x\r\n\r\n",
         404},
        {"identifier of 15,000 characters",
         "GET /api/notes/" + std::string(15000, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", 401},
        {"long Range header", "GET /healthz HTTP/1.1\r\nHost: x\r\nRange: bytes=" + ranges + "0-1\r\n\r\n", 200},
    };
    // Well inside the header timeout, which is what a server waiting for more would wait for.
    for (const auto &c : cases)
        EXPECT_EQ(rawRequest("127.0.0.9", port, c.head, {}, std::chrono::seconds(5)), c.status) << c.name;
    // A new connection still gets the health check after all the hostile heads.
    EXPECT_EQ(Api(port).get("/healthz").status, 200);
}

TEST(Uploads, OverTheLimitEmptyAndTruncatedBodies)
{
    const auto api = signUpAndIn(sharedServer().port());
    // 1,024 bytes over the shared limit must be refused with 413.
    const auto big = api.upload("/api/transcribe", std::string(kSharedUploadLimit + 1024, 'x'), "recording.webm",
                                "audio/webm;codecs=opus");
    EXPECT_EQ(big.status, 413);

    const auto empty = api.upload("/api/transcribe", "", "recording.webm", "audio/webm;codecs=opus");
    EXPECT_EQ(empty.status, 400);
    EXPECT_TRUE(empty.body["error"].is_string());

    // Bytes that are not audio get 422 and no transcript member.
    const auto notAudio = api.upload("/api/transcribe", "this is not audio at all", "recording.webm", "audio/webm");
    EXPECT_EQ(notAudio.status, 422);
    EXPECT_TRUE(notAudio.body["error"].is_string());
    EXPECT_FALSE(notAudio.body.contains("transcript"));

    const std::string boundary = "----zubdboundary";
    // A complete multipart body with one part named audio holding six bytes; only prefixes of it
    // are sent.
    const std::string full = "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"recording.webm\"\r\n"
          "Content-Type: audio/webm\r\n\r\nabcdef\r\n--"
        + boundary + "--\r\n";
    const std::string type = "multipart/form-data; boundary=" + boundary;
    // Cutting at 10 bytes, at half, or 8 bytes short of the end loses at least the tail of the
    // closing boundary, so each body is truncated and must be a 400.
    for (const auto cut : {std::size_t{10}, full.size() / 2, full.size() - 8}) {
        const auto r = api.postRaw("/api/transcribe", full.substr(0, cut), type);
        EXPECT_EQ(r.status, 400) << "cut at " << cut;
    }
    // The form is complete, but its only part is not named audio.
    const auto wrongPart = api.postRaw(
        "/api/transcribe",
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"other\"\r\n\r\nabc\r\n--" + boundary + "--\r\n",
        type);
    EXPECT_EQ(wrongPart.status, 400);
    // A JSON body is not accepted as an upload.
    EXPECT_EQ(api.postRaw("/api/transcribe", "{}", "application/json").status, 400);

    // The same limit guards JSON bodies.
    EXPECT_EQ(api.post("/api/notes", {{"title", std::string(kSharedUploadLimit + 10, 'y')}}).status, 413);
}

} // namespace
