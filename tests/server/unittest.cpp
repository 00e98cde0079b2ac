#include "server/src/auth/ratelimiter.h"
#include "server/src/auth/signinguard.h"
#include "server/src/auth/secrets.h"
#include "server/src/config/options.h"
#include "server/src/intake/requesthead.h"
#include "server/src/net/url.h"
#include "server/src/processing/audiopieces.h"
#include "server/src/processing/decoderpool.h"
#include "server/src/processing/dictionarycorrector.h"
#include "server/src/processing/offlineprocessor.h"
#include "server/src/processing/throwbacks.h"
#include "server/src/storage/notestore.h"
#include "tests/server/manualclock.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace zubd;

namespace {

using zubdtest::ManualClock;

// One day in microseconds: 86,400 seconds times 1,000,000.
constexpr std::int64_t kDay = 86'400'000'000LL;

// The table fixes the boundaries between labels. Anything from 7 to 13 days reads as a single
// week, 21 days as three weeks, 31 days as a month and 800 days as two years, so counts are whole
// units rounded down.
TEST(ThrowbackLabel, NamesTheAge)
{
    const std::vector<std::pair<std::int64_t, std::string>> cases{
        {1, "Yesterday"},    {3, "3 days ago"},    {7, "A week ago"},   {13, "A week ago"},  {21, "3 weeks ago"},
        {31, "A month ago"}, {90, "3 months ago"}, {365, "A year ago"}, {800, "2 years ago"}};
    for (const auto &[days, label] : cases)
        EXPECT_EQ(throwbackLabel(days), label) << days;
}

TEST(Throwbacks, PreferRoundAgesAndSkipTodaysNotes)
{
    // Each note is dated its age in days plus 1000 microseconds before now, so the note of age 0
    // still falls on today.
    const std::int64_t now = 400 * kDay;
    std::vector<NoteSummary> older;
    for (const std::int64_t age : {0, 2, 7, 20, 365})
        older.push_back(NoteSummary{"n" + std::to_string(age), "T", now - age * kDay - 1000, "preview", std::nullopt});
    // With room for two picks, the notes aged 7 and 365 days win over those aged 2 and 20 and come
    // out in that order. Today's note must never appear, not even when the limit of 10 exceeds the
    // number of notes.
    const auto picked = pickThrowbacks(older, now, 2);
    ASSERT_EQ(picked.size(), 2U);
    EXPECT_EQ(picked[0].id, "n7");
    EXPECT_EQ(picked[0].label, "A week ago");
    EXPECT_EQ(picked[1].id, "n365");
    EXPECT_EQ(picked[1].label, "A year ago");
    for (const auto &t : pickThrowbacks(older, now, 10))
        EXPECT_NE(t.id, "n0");
}

TEST(Dictionary, ReplacesWholeWordsWithoutCase)
{
    // Matching ignores case and works on whole words only. The two-word mishearing matches across
    // its space, while "cubes" and "subway" are left alone.
    const std::vector<DictionaryEntry> entries{{"1", "Kubernetes", {"cooper netties", "cube"}}, {"2", "Zub", {"sub"}}};
    EXPECT_EQ(applyDictionary("Cooper Netties and cube, not cubes; subway sub", entries),
              "Kubernetes and Kubernetes, not cubes; subway Zub");
}

TEST(Dictionary, OnePassLongestFirstAndNeverTwice)
{
    // The entries are built to make replacements chain: "see plus plus" becomes "C++", which is
    // itself the mishearing "c++" of Go. "cube" is listed under both Kubernetes and Second, and
    // the expected results show that the earlier entry takes it.
    const std::vector<DictionaryEntry> entries{{"1", "Kubernetes", {"cube", "cube and netties"}},
                                               {"2", "C++", {"see plus plus"}},
                                               {"3", "Go", {"c++"}},
                                               {"4", "Rust", {"go"}},
                                               {"5", "Ana", {"anna"}},
                                               {"6", "Second", {"cube"}}};
    const std::vector<std::pair<std::string, std::string>> cases{
        // The longer of two replacements starting at the same word wins.
        {"cube and netties", "Kubernetes"},
        {"Cube and nothing", "Kubernetes and nothing"},
        // A replaced word is not replaced again, even when it names another entry's mishearing.
        {"see plus plus", "C++"},
        {"go and c++", "Rust and Go"},
        // Replacements are whole words, and punctuation in them matches only itself.
        {"cubes, cubed, ancube", "cubes, cubed, ancube"},
        {"c+ c++x c++.", "c+ c++x Go."},
        // An apostrophe belongs to the word it is in.
        {"Anna's anna", "Anna's Ana"},
        {"", ""},
    };
    for (const auto &[text, corrected] : cases)
        EXPECT_EQ(applyDictionary(text, entries), corrected) << text;
    // The vector overload corrects each string on its own and keeps the input order.
    EXPECT_EQ(applyDictionary(std::vector<std::string>{"cube", "anna"}, entries),
              (std::vector<std::string>{"Kubernetes", "Ana"}));
}

TEST(AudioPieces, CutAtTheQuietestMomentAndCoverEverything)
{
    // Ten "seconds" of ten samples each, loud except for a pause in the eighth.
    std::vector<std::int16_t> pcm(100, 1000);
    for (std::size_t i = 70; i < 80; ++i)
        pcm[i] = 0;
    // Pieces are half-open ranges of samples. The first piece ends at 75, the middle of the silent
    // samples 70 to 79. The second starts at that same sample, so no sample is dropped or
    // repeated.
    const auto pieces = audioPieces(pcm, 90, 40, 10);
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_EQ(pieces[0].begin, 0U);
    EXPECT_EQ(pieces[0].end, 75U) << "the middle of the pause";
    EXPECT_EQ(pieces[1].begin, 75U);
    EXPECT_EQ(pieces[1].end, 100U);

    // Steady sound has no quieter moment to cut at, so only the general rules are checked. Pieces
    // follow on without gaps, are never empty, are at most 90 samples long and end at the last
    // sample.
    const std::vector<std::int16_t> steady(1000, 500);
    std::size_t covered = 0;
    for (const auto &piece : audioPieces(steady, 90, 40, 10)) {
        EXPECT_EQ(piece.begin, covered);
        EXPECT_LE(piece.end - piece.begin, 90U);
        EXPECT_GT(piece.end, piece.begin);
        covered = piece.end;
    }
    EXPECT_EQ(covered, steady.size());
    // Empty input gives no pieces.
    EXPECT_TRUE(audioPieces({}, 90, 40, 10).empty());
}

TEST(DecoderPool, LendsADecoderToEachAtOnceAndKeepsThem)
{
    // The loader hands out addresses of heap ints cast to ps_decoder_s*, so the pool gets distinct
    // non-null pointers without loading a model. The free function does nothing because loaded
    // owns the ints.
    std::vector<std::unique_ptr<int>> loaded;
    DecoderPool pool(
        [&loaded] {
            loaded.push_back(std::make_unique<int>(0));
            return reinterpret_cast<ps_decoder_s *>(loaded.back().get());
        },
        [](ps_decoder_s *) {}, 4);
    {
        const auto first = pool.acquire();
        const auto second = pool.acquire();
        ASSERT_TRUE(first && second);
        EXPECT_NE(first.get(), second.get()) << "a second recording does not wait for the first";
    }
    const auto again = pool.acquire();
    EXPECT_EQ(pool.made(), 2U) << "returned decoders are lent again, not loaded anew";
    EXPECT_EQ(pool.mostInUse(), 2U);
}

TEST(DecoderPool, AModelThatDoesNotLoadLendsNothing)
{
    // A loader that returns null stands for a model that fails to load. acquire then gives an
    // empty lease, and a second call tries to load again.
    DecoderPool pool(
        [] {
            return static_cast<ps_decoder_s *>(nullptr);
        },
        [](ps_decoder_s *) {}, 2);
    EXPECT_FALSE(pool.acquire());
    EXPECT_FALSE(pool.acquire()) << "a failed load does not use up the pool";
    EXPECT_EQ(pool.made(), 0U);
}

TEST(SignInGuard, TheOwnerAtAKnownAddressGetsInWhateverOthersGuess)
{
    ManualClock clock;
    // The count of 10 successful guesses ties the first policy number to the failures the account
    // allows, and the wait test below stays within 900 seconds.
    SignInGuard guard(clock, {10, 900});
    const std::string owner = "owner@example.org";
    // A successful sign-in from this address makes it known to the account, and that is what keeps
    // it free to sign in while others guess.
    guard.succeeded(owner, "192.0.2.1");
    // Eight addresses guess at the account as often as they are let, for three minutes.
    int guesses = 0;
    for (int second = 0; second < 180; ++second) {
        for (int a = 0; a < 8; ++a) {
            const std::string address = "198.51.100." + std::to_string(a);
            if (guard.retryAfter(owner, address) == 0) {
                guard.failed(owner, address);
                ++guesses;
            }
        }
        // Checked once per simulated second: the known address is never held back, however many
        // guesses have been made.
        ASSERT_EQ(guard.retryAfter(owner, "192.0.2.1"), 0) << "second " << second;
        clock.advanceSeconds(1);
    }
    EXPECT_EQ(guesses, 10) << "the account's allowance, however many addresses share it";
    const int unknownWait = guard.retryAfter(owner, "203.0.113.9");
    EXPECT_GT(unknownWait, 0) << "an address the account does not know waits out the allowance";
    EXPECT_LE(unknownWait, 900);
    clock.advanceSeconds(unknownWait);
    EXPECT_EQ(guard.retryAfter(owner, "203.0.113.9"), 0) << "and no longer";
}

TEST(SignInGuard, AGuessingAddressWaitsLongerAndLongerAndAloneDoes)
{
    ManualClock clock;
    // Three failures on three different accounts use up this address's allowance. From then on,
    // each attempt must wait double the previous wait: 5, 10, 20, 40, 80, then 160 seconds. The
    // clock is moved exactly that far before each next failure.
    SignInGuard guard(clock, {3, 900});
    // One address tries many accounts, so no account's allowance is what holds it back.
    for (int i = 0; i < 3; ++i)
        guard.failed("victim" + std::to_string(i) + "@example.org", "198.51.100.7");
    std::vector<int> waits;
    for (int i = 3; i < 9; ++i) {
        const int wait = guard.retryAfter("victim" + std::to_string(i) + "@example.org", "198.51.100.7");
        waits.push_back(wait);
        clock.advanceSeconds(wait);
        guard.failed("victim" + std::to_string(i) + "@example.org", "198.51.100.7");
    }
    EXPECT_EQ(waits, (std::vector<int>{5, 10, 20, 40, 80, 160}));
    EXPECT_EQ(guard.retryAfter("someone@example.org", "198.51.100.8"), 0) << "other addresses are not held back";
    EXPECT_GT(guard.retryAfter("someone@example.org", "198.51.100.7"), 0);
}

TEST(TodoExtraction, FindsCommitmentsOnly)
{
    // Only commitment phrasings produce items: "need to", "don't forget to" and "remember to". The
    // lead-in words are dropped, the first letter is capitalised and the end punctuation is
    // removed. The statement about the weather and the question give no items.
    OfflineProcessor p;
    const auto todos
        = p.extractTodos("So I need to call the bank tomorrow. The weather was nice. Don't forget to water the plants! "
                         "Should we hire someone? Remember to send Sam the slides.");
    ASSERT_TRUE(todos);
    EXPECT_EQ(*todos.value,
              (std::vector<std::string>{"Call the bank tomorrow", "Water the plants", "Send Sam the slides"}));
}

TEST(Intent, FollowsThePrompt)
{
    using I = OfflineProcessor::Intent;
    const std::map<std::string, I> cases{{"Action items", I::Actions},    {"list my TODOs", I::Actions},
                                         {"Key decisions", I::Decisions}, {"Open questions", I::Questions},
                                         {"Brainstorm", I::Ideas},        {"Make it a haiku", I::Summary}};
    for (const auto &[prompt, intent] : cases)
        EXPECT_EQ(OfflineProcessor::intentOf(prompt), intent) << prompt;
}

TEST(RateLimiter, BlocksAfterTheLimitUntilTheWindowPasses)
{
    ManualClock clock;
    // Failures are recorded at 0, 1 and 2 seconds, which leaves the clock at 3 s. Adding 57 s
    // brings it to 60 s, where the failure at 0 has left the 60-second window and two failures
    // remain. One more failure makes three again and blocks the key.
    RateLimiter limiter(clock, 3, 60);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(limiter.blocked("k"));
        limiter.recordFailure("k");
        clock.now += 1'000'000;
    }
    EXPECT_TRUE(limiter.blocked("k"));
    EXPECT_FALSE(limiter.blocked("other"));
    clock.now += 57'000'000;
    EXPECT_FALSE(limiter.blocked("k")) << "the first failure left the window";
    limiter.recordFailure("k");
    EXPECT_TRUE(limiter.blocked("k"));
    // reset clears the key's failures at once, without waiting for the window.
    limiter.reset("k");
    EXPECT_FALSE(limiter.blocked("k"));
}

TEST(RateLimiter, BacksOffInsteadOfLocking)
{
    ManualClock clock;
    // After 3 failures the wait is 5 seconds. Each further failure doubles it, to 10, then 20,
    // then 40, and 40 is capped at 30. The 900-second window is longer than any of these waits.
    RateLimiter limiter(clock, RateLimiter::Policy{3, 900, 5, 30});
    for (int i = 0; i < 3; ++i)
        limiter.recordFailure("k");
    EXPECT_EQ(limiter.retryAfter("k"), 5);
    clock.now += 5'000'000;
    EXPECT_EQ(limiter.retryAfter("k"), 0) << "the wait is over although the window is not";
    limiter.recordFailure("k");
    EXPECT_EQ(limiter.retryAfter("k"), 10);
    limiter.recordFailure("k");
    limiter.recordFailure("k");
    EXPECT_EQ(limiter.retryAfter("k"), 30) << "doubling stops at the longest delay";
    for (int i = 0; i < 50; ++i)
        limiter.recordFailure("k");
    EXPECT_EQ(limiter.retryAfter("k"), 30);
    clock.now += 30'000'000;
    EXPECT_EQ(limiter.retryAfter("k"), 0) << "however many failures, the owner waits at most the longest delay";
}

TEST(RequestHead, ReadsWhatTheLimitsNeed)
{
    // The bytes after the blank line are not part of the head. contentLength comes from the header
    // value of 12, not from the 7 body bytes that are present.
    const auto p = parseRequestHead("POST /api/notes?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 12\r\n"
                                    "Expect: 100-continue\r\nConnection: close\r\n\r\n{\"a\":1}",
                                    16384);
    ASSERT_EQ(p.status, HeadStatus::Complete);
    EXPECT_EQ(p.head.method, "POST");
    EXPECT_EQ(p.head.path, "/api/notes");
    EXPECT_EQ(p.head.target, "/api/notes?x=1");
    EXPECT_EQ(p.head.contentLength, 12U);
    EXPECT_TRUE(p.head.expectsContinue);
    EXPECT_TRUE(p.head.closeAfter);
    EXPECT_FALSE(p.head.hasTransferEncoding);
    // The serialised head writes header names in lower case and leaves Expect out, as the two
    // checks below require.
    const auto again = serialiseHead(p.head);
    EXPECT_EQ(again.find("xpect"), std::string::npos) << "the layer answered Expect itself";
    EXPECT_NE(again.find("content-length: 12"), std::string::npos);
}

TEST(RequestHead, RefusesWhatCouldBeMisread)
{
    // A head with no blank line is Incomplete. Duplicate, signed or overflowing lengths, any
    // version other than HTTP/1.1, an absolute-form target, a header name with a space and an
    // Expect value other than 100-continue are Malformed. Going past the 16384-byte limit gives
    // TooLarge, even before the head ends.
    const std::map<std::string, HeadStatus> cases{
        {"GET / HTTP/1.1\r\nHost: a\r\n", HeadStatus::Incomplete},
        {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nContent-Length: +5\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/2.0\r\n\r\n", HeadStatus::Malformed},
        {"GET http://x/ HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nExpect: something\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nX: " + std::string(20000, 'a'), HeadStatus::TooLarge},
    };
    for (const auto &[text, status] : cases)
        EXPECT_EQ(parseRequestHead(text, 16384).status, status) << text.substr(0, 60);
    // Transfer-Encoding and Content-Encoding are reported through flags. Without a Content-Length
    // header, the optional length stays empty.
    const auto chunked
        = parseRequestHead("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Encoding: gzip\r\n\r\n", 16384);
    EXPECT_TRUE(chunked.head.hasTransferEncoding);
    EXPECT_TRUE(chunked.head.hasContentEncoding);
    EXPECT_FALSE(chunked.head.contentLength);
}

TEST(LoopbackRedirects, OnlyLoopbackHttp)
{
    // Only plain http to a loopback host passes. https, a host name that merely begins with the
    // loopback address, userinfo before the host, other addresses and other schemes all fail.
    const std::map<std::string, bool> cases{
        {"http://127.0.0.1:5000/cb", true}, {"http://localhost:1/x", true},          {"http://[::1]:9/cb", true},
        {"https://127.0.0.1/cb", false},    {"http://127.0.0.1.evil.com/cb", false}, {"http://user@127.0.0.1/", false},
        {"http://10.0.0.1/cb", false},      {"javascript:alert(1)", false}};
    for (const auto &[url, ok] : cases)
        EXPECT_EQ(isLoopbackHttpUrl(url), ok) << url;
}

TEST(Pkce, IsUnpaddedBase64UrlOfSha256)
{
    ASSERT_TRUE(initSecrets());
    // Reference value from Python's hashlib and base64.urlsafe_b64encode.
    EXPECT_EQ(pkceChallenge("dBjftJeZ4CVP-mJ92ZJnjfTzO5xAa0QW6-RoJzfBtG0"),
              "V4zdy9OVQGFCRx_7EoPkJcXhFYbhMaTEUWsKJjUkqGk");
}

// 2000 fresh ids sample the generator, so the all-digit rule is checked by sampling rather than
// proved.
TEST(Ids, AreLowerCaseLettersAndDigitsNeverAllDigits)
{
    ASSERT_TRUE(initSecrets());
    for (int i = 0; i < 2000; ++i) {
        const auto id = newId();
        ASSERT_EQ(id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos) << id;
        ASSERT_NE(id.find_first_not_of("0123456789"), std::string::npos) << id;
    }
}

TEST(Passwords, HashAtTheCostAskedAndVerifyAtTheCostStored)
{
    ASSERT_TRUE(initSecrets());
    // Without a cost, the hash records two passes and m=65536. Asking for one pass and 8 * 1024
    // bytes records m=8, so m counts kibibytes, and the default is 64 MiB.
    const std::string standard = hashPassword("correct horse");
    EXPECT_NE(standard.find("$m=65536,t=2,"), std::string::npos) << standard;
    const std::string cheap = hashPassword("correct horse", {1, 8 * 1024});
    EXPECT_NE(cheap.find("$m=8,t=1,"), std::string::npos) << cheap;
    // Each stored hash is verified at the cost written into it, so both the standard and the cheap
    // hash accept the right password and reject a changed one.
    for (const auto &stored : {standard, cheap}) {
        EXPECT_TRUE(verifyPassword("correct horse", stored)) << stored;
        EXPECT_FALSE(verifyPassword("correct horsf", stored)) << stored;
    }
}

TEST(Options, PasswordHashCostIsBoundedAndReadFromEnvironment)
{
    // This lookup stands for an empty environment.
    const auto none = [](const std::string &) -> std::optional<std::string> {
        return std::nullopt;
    };
    const auto defaults = parseOptions({}, none);
    ASSERT_TRUE(defaults) << defaults.error;
    EXPECT_EQ(defaults.value->passwordHash.passes, 2U);
    EXPECT_EQ(defaults.value->passwordHash.memoryBytes, 64U * 1024 * 1024);
    // Memory is accepted from 8K (8192 bytes) up to 4G, so 8191 bytes and 5G fail. Passes are
    // accepted from 1 to 64. The K, M and G suffixes are powers of 1024, as the 1M and 2M checks
    // below show.
    const std::vector<std::pair<std::vector<std::string>, bool>> cases{
        {{"--password-hash-memory", "8K", "--password-hash-passes", "1"}, true},
        {{"--password-hash-memory", "4G", "--password-hash-passes", "64"}, true},
        {{"--password-hash-memory", "8191"}, false},
        {{"--password-hash-memory", "5G"}, false},
        {{"--password-hash-passes", "0"}, false},
        {{"--password-hash-passes", "65"}, false},
    };
    for (const auto &[args, accepted] : cases)
        EXPECT_EQ(static_cast<bool>(parseOptions(args, none)), accepted) << args[0] << " " << args[1];
    const auto fromEnv = parseOptions({}, [](const std::string &k) -> std::optional<std::string> {
        if (k == "ZUBD_PASSWORD_HASH_MEMORY")
            return "1M";
        if (k == "ZUBD_PASSWORD_HASH_PASSES")
            return "3";
        return std::nullopt;
    });
    ASSERT_TRUE(fromEnv) << fromEnv.error;
    EXPECT_EQ(fromEnv.value->passwordHash.memoryBytes, 1024U * 1024);
    EXPECT_EQ(fromEnv.value->passwordHash.passes, 3U);
}

TEST(Options, FlagsWinOverEnvironmentAndSecretsComeOnlyFromEnvOrFiles)
{
    // The --listen flag wins over ZUBD_LISTEN. The upload limit and the API key, which no flag
    // here sets, come from the environment. HOME is the base of the default database path.
    const std::map<std::string, std::string> env{
        {"ZUBD_LISTEN", "0.0.0.0:9000"}, {"ZUBD_UPLOAD_LIMIT", "2M"}, {"ZUBD_CHAT_API_KEY", "k1"}, {"HOME", "/home/u"}};
    const auto lookup = [&](const std::string &k) -> std::optional<std::string> {
        const auto it = env.find(k);
        return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const auto o
        = parseOptions({"--listen", "127.0.0.1:8080", "--processor=openai", "--chat-url", "http://x/v1/"}, lookup);
    ASSERT_TRUE(o) << o.error;
    EXPECT_EQ(o.value->host, "127.0.0.1");
    EXPECT_EQ(o.value->port, 8080);
    EXPECT_EQ(o.value->uploadLimit, 2U * 1024 * 1024);
    EXPECT_EQ(o.value->chatApiKey, "k1");
    EXPECT_EQ(o.value->chatUrl, "http://x/v1");
    EXPECT_EQ(o.value->database, "/home/u/.local/share/zub/zubd.sqlite3");
    EXPECT_FALSE(parseOptions({"--chat-api-key", "inline"}, lookup)) << "no flag takes a secret itself";
    EXPECT_FALSE(parseOptions({"--processor", "openai"}, lookup)) << "the chat backend needs its address";
    EXPECT_FALSE(parseOptions({"--listen", "nohostport"}, lookup));
    EXPECT_FALSE(parseOptions({"--upload-limit", "lots"}, lookup));
}

// One snippet case. name also serves as the test name and as the printed value.
struct SnippetCase
{
    std::string name;
    std::string text;
    std::string match; // the first matched word
    std::string snippet;
};

// Space-separated words from w<from> to w<to - 1>. For example, words(10, 13) is "w10 w11 w12".
std::string words(int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += (out.empty() ? "w" : " w") + std::to_string(i);
    return out;
}

// gtest uses this to print a parameter, so failure output shows the case name rather than the long
// text.
void PrintTo(const SnippetCase &c, std::ostream *os)
{
    *os << c.name;
}

class Snippets : public ::testing::TestWithParam<SnippetCase>
{ };

// Worked example: AtTheStart keeps w10 to w59. Fifty three-character words with 49 spaces make 199
// characters, and the trailing ellipsis makes 200. That is the same total as OneLongWord, which
// keeps 199 x's plus the ellipsis.
TEST_P(Snippets, SurroundTheMatchAndAreCutAtWords)
{
    const auto &c = GetParam();
    // The position passed is the byte offset of the first occurrence of the match.
    const auto snippet = NoteStore::snippetOf(c.text, c.text.find(c.match));
    EXPECT_EQ(snippet, c.snippet);
    std::size_t chars = 0;
    // Counts UTF-8 code points by skipping continuation bytes of the form 10xxxxxx, so each
    // three-byte "…" counts as one character against the limit.
    for (const char ch : snippet)
        chars += (static_cast<unsigned char>(ch) & 0xC0U) != 0x80U ? 1 : 0;
    EXPECT_LE(chars, NoteStore::kSnippetChars);
}

// "w10" to "w99" take four characters with their space, "w100" and on five: 60 characters back
// from "w100" is the start of "w85", from "w199" that of "w187".
INSTANTIATE_TEST_SUITE_P(
    Cases, Snippets,
    ::testing::Values(SnippetCase{"Short", "the legal review is friday", "friday", "the legal review is friday"},
                      SnippetCase{"AtTheStart", words(10, 100), "w10", words(10, 60) + "…"},
                      SnippetCase{"InTheMiddle", words(10, 200), "w100", "…" + words(85, 127) + "…"},
                      SnippetCase{"AtTheEnd", words(10, 200), "w199", "…" + words(187, 200)},
                      SnippetCase{"SpacesSqueezed", "one\n\ntwo   three", "two", "one two three"},
                      SnippetCase{"OneLongWord", std::string(300, 'x'), "x", std::string(199, 'x') + "…"}),
    [](const ::testing::TestParamInfo<SnippetCase> &info) {
        // Each instantiated test takes its SnippetCase name as its suffix.
        return info.param.name;
    });

TEST(Snippets, NoMatchInTheTextShowsItsStart)
{
    // With npos as the position, the snippet starts at the start of the text, so there is no
    // leading ellipsis.
    EXPECT_EQ(NoteStore::snippetOf("the start of it all", std::string::npos), "the start of it all");
}

} // namespace
