// The intake's own rules, without sockets: route matching, budgets, fair lanes, heads, sizes.
#include "server/src/config/options.h"
#include "server/src/http/routematcher.h"
#include "server/src/intake/addresskey.h"
#include "server/src/intake/bytebudget.h"
#include "server/src/intake/fairqueue.h"
#include "server/src/intake/replygate.h"
#include "server/src/intake/requesthead.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace zubd;

namespace {

using namespace std::chrono_literals;

// A pattern must match the whole path: a trailing slash, a prefix, an extra character or a missing
// leading slash fail, and ([^/]+) captures exactly one non-empty segment. Captures are compared
// only when the match succeeds.
TEST(RouteMatcher, MatchesWholeSegmentsAndCapturesIdentifiers)
{
    struct Case
    {
        const char *pattern;
        const char *path;
        bool matches;
        std::vector<std::string> captures;
    };
    const std::vector<Case> cases{
        {"/api/notes", "/api/notes", true, {}},
        {"/api/notes", "/api/notes/", false, {}},
        {"/api/notes", "/api/note", false, {}},
        {"/api/notes", "/api/notesx", false, {}},
        {"/api/notes", "api/notes", false, {}},
        {"/api/notes/([^/]+)", "/api/notes/abc1", true, {"abc1"}},
        {"/api/notes/([^/]+)", "/api/notes/", false, {}},
        {"/api/notes/([^/]+)", "/api/notes/a/b", false, {}},
        {"/api/notes/([^/]+)/enrich", "/api/notes/x9/enrich", true, {"x9"}},
        {"/api/notes/([^/]+)/enrich", "/api/notes//enrich", false, {}},
        {"/api/notes/([^/]+)/enrich", "/api/notes/x9/enrich/", false, {}},
        {"/healthz", "/healthz", true, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> captures;
        EXPECT_EQ(RouteMatcher(c.pattern).match(c.path, &captures), c.matches) << c.pattern << " " << c.path;
        if (c.matches) {
            EXPECT_EQ(captures, c.captures) << c.path;
        }
    }
    // In the log name, each capture group reads as {id}.
    EXPECT_EQ(RouteMatcher("/api/notes/([^/]+)/enrich").logName(), "/api/notes/{id}/enrich");
    // Alternation and a pattern without a leading slash are refused when the matcher is built.
    EXPECT_THROW(RouteMatcher("/api/(notes|todos)"), std::invalid_argument);
    EXPECT_THROW(RouteMatcher("api/notes"), std::invalid_argument);
}

// Returns 1 only when a 200,000-character id matches the one-segment pattern and not the enrich
// one, and a path of 200,000 slashes and one with an extra segment both fail; any wrong answer
// returns 2.
void *matchLongPaths(void *)
{
    const RouteMatcher one("/api/notes/([^/]+)");
    const RouteMatcher two("/api/notes/([^/]+)/enrich");
    const std::string longId = "/api/notes/" + std::string(200000, 'a');
    const bool first = one.match(longId) && !two.match(longId);
    const bool second = !one.match(std::string(200000, '/')) && !two.match(longId + "/enrich/x");
    // The result travels as a pointer-sized integer because a pthread start routine returns void
    // *.
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(first && second ? 1 : 2));
}

TEST(RouteMatcher, LongPathsNeedNoStack)
{
    // On a thread with a small stack: a matcher that recursed per character would overflow it.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A stack of 256 KiB.
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, matchLongPaths, nullptr), 0);
    void *result = nullptr;
    pthread_join(thread, &result);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(result), 1);
}

// Budget(100, 60) has 100 bytes in all and 60 per key, and reserve grants the least of the ask,
// the key's remainder and the total's remainder, which may be 0. For example, a's second 50 gets
// 60 - 50 = 10, and b's 70 gets the 100 - 60 = 40 left in all.
TEST(ByteBudget, GrantsWhatFitsInAllAndForTheKey)
{
    ByteBudget budget(100, 60);
    EXPECT_EQ(budget.reserve("a", 50), 50U);
    EXPECT_EQ(budget.reserve("a", 50), 10U) << "a's share is 60";
    EXPECT_EQ(budget.reserve("a", 1), 0U);
    EXPECT_EQ(budget.reserve("b", 70), 40U) << "only 40 are left in all";
    EXPECT_EQ(budget.reserve("c", 1), 0U);
    // After a gives back 30, 70 are used in all, so c's 100 is cut to the 30 left.
    budget.release("a", 30);
    EXPECT_EQ(budget.usedBy("a"), 30U);
    EXPECT_EQ(budget.reserve("c", 100), 30U);
    // Bytes that exist already are held even past the limits, and released in full.
    budget.charge("d", 500);
    // 100 reserved plus 500 charged: charge puts d 440 past its own share and takes the total past
    // its limit.
    EXPECT_EQ(budget.used(), 600U);
    EXPECT_EQ(budget.reserve("e", 1), 0U);
    // Releasing more than a key holds only brings it to zero, so d's 1000 takes away its 500.
    budget.release("d", 1000);
    EXPECT_EQ(budget.used(), 100U);
    // A key that holds nothing has nothing to release.
    budget.release("nobody", 10);
    EXPECT_EQ(budget.used(), 100U);
}

TEST(ReplyGate, HoldsBackOnlyAddressesWhoseClientsDoNotRead)
{
    ReplyGate gate(100, 40, 10); // 100 in all, 40 per address, large from 10
    // Not yet answered: one request at a time, and four such addresses at once.
    for (const char *key : {"n1", "n2", "n3", "n4"})
        EXPECT_TRUE(gate.tryStart(key)) << key;
    EXPECT_FALSE(gate.tryStart("n1"));
    EXPECT_FALSE(gate.tryStart("n5"));
    for (const char *key : {"n1", "n2", "n3", "n4"})
        gate.finished(key);
    // Small replies, read: two at once.
    gate.hold("a", 1);
    gate.release("a", 1);
    EXPECT_TRUE(gate.tryStart("a"));
    EXPECT_TRUE(gate.tryStart("a"));
    EXPECT_FALSE(gate.tryStart("a"));
    gate.finished("a");
    gate.finished("a");
    // Large replies left unread: one at a time, and none at its share.
    gate.hold("a", 20);
    EXPECT_TRUE(gate.mayQueue("a"));
    EXPECT_TRUE(gate.tryStart("a"));
    EXPECT_FALSE(gate.wouldStart("a"));
    gate.finished("a");
    EXPECT_TRUE(gate.wouldStart("a"));
    // a now holds 40, its whole per-address share, so it may neither queue nor start.
    gate.hold("a", 20);
    EXPECT_FALSE(gate.mayQueue("a"));
    EXPECT_FALSE(gate.tryStart("a"));
    gate.hold("b", 1);
    EXPECT_TRUE(gate.tryStart("b")) << "other addresses go on";
    gate.finished("b");
    // A large reply read at once still marks its address, until a small one follows.
    gate.hold("e", 15);
    gate.release("e", 15);
    EXPECT_TRUE(gate.tryStart("e"));
    EXPECT_FALSE(gate.tryStart("e"));
    gate.finished("e");
    gate.hold("e", 1);
    gate.release("e", 1);
    EXPECT_TRUE(gate.tryStart("e"));
    EXPECT_TRUE(gate.tryStart("e"));
    gate.finished("e");
    gate.finished("e");
    // Heavy addresses together work on two requests at most.
    gate.hold("f", 12);
    gate.hold("g", 12);
    gate.hold("h", 12);
    EXPECT_TRUE(gate.tryStart("f"));
    EXPECT_TRUE(gate.tryStart("g"));
    EXPECT_FALSE(gate.tryStart("h"));
    EXPECT_TRUE(gate.tryStart("b")) << "an address with small replies is not held back";
    gate.finished("b");
    gate.finished("f");
    EXPECT_TRUE(gate.tryStart("h"));
    gate.finished("g");
    gate.finished("h");
    // Over the total, every heavy address waits.
    gate.hold("b", 38);
    EXPECT_FALSE(gate.tryStart("b"));
    gate.hold("d", 1);
    EXPECT_TRUE(gate.tryStart("d"));
    gate.finished("d");
    gate.release("a", 40);
    gate.release("f", 12);
    gate.release("g", 12);
    gate.release("h", 12);
    // a has released all 40 bytes and is back under its share.
    EXPECT_TRUE(gate.mayQueue("a"));
    EXPECT_TRUE(gate.tryStart("b"));
    // What remains held is b's 39 and d's 1.
    EXPECT_EQ(gate.held(), 40U);
    // An address gone is not yet answered when it comes back.
    gate.forget("d");
    EXPECT_TRUE(gate.tryStart("d"));
    EXPECT_FALSE(gate.tryStart("d"));
}

// Jobs that record the order they ran in and can be held until the test lets them go.
class Recorder
{
public:
    // Each job records its start and its end under the mutex and wakes waiters; a held job blocks
    // inside run until release, keeping its worker busy all that time.
    FairQueue::Job job(std::string name, bool hold = false)
    {
        FairQueue::Job j;
        j.run = [this, name, hold] {
            std::unique_lock lock(m_mutex);
            m_started.push_back(name);
            m_changed.notify_all();
            if (hold)
                m_changed.wait(lock, [&] {
                    return m_released;
                });
            m_finished.push_back(name);
            m_changed.notify_all();
        };
        // cancel only records the name.
        j.cancel = [this, name] {
            std::lock_guard lock(m_mutex);
            m_cancelled.push_back(name);
        };
        return j;
    }
    // The flag stays set, so every held job is freed at once, and any held job submitted
    // afterwards does not block.
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Waits at most ten seconds for n starts and returns false on timeout, so a stuck queue fails
    // the test instead of hanging it.
    bool waitStarted(std::size_t n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] {
            return m_started.size() >= n;
        });
    }
    bool waitFinished(std::size_t n)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 10s, [&] {
            return m_finished.size() >= n;
        });
    }
    std::vector<std::string> started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::vector<std::string> cancelled()
    {
        std::lock_guard lock(m_mutex);
        return m_cancelled;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::vector<std::string> m_started;
    std::vector<std::string> m_finished;
    std::vector<std::string> m_cancelled;
};

// The held gate job keeps the only worker busy while the others queue, so the order after release
// shows how keys take turns.
TEST(FairQueue, TakesKeysInTurn)
{
    Recorder r;
    FairQueue queue("t", {1, 16, 1, 8, 0});
    ASSERT_EQ(queue.submit("gate", r.job("gate", true)), FairQueue::Admit::Queued);
    ASSERT_TRUE(r.waitStarted(1));
    for (const char *name : {"a1", "a2", "a3"})
        ASSERT_EQ(queue.submit("a", r.job(name)), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("b", r.job("b1")), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("c", r.job("c1")), FairQueue::Admit::Queued);
    r.release();
    ASSERT_TRUE(r.waitFinished(6));
    // One job per key per turn: a1, b1 and c1 run first, then a's remaining two.
    EXPECT_EQ(r.started(), (std::vector<std::string>{"gate", "a1", "b1", "c1", "a2", "a3"}));
}

TEST(FairQueue, OneKeyNeverHoldsMoreThanItsShare)
{
    Recorder r;
    // Two workers, one each per key, two waiting per key, five waiting in all.
    FairQueue queue("t", {2, 5, 1, 2, 0});
    ASSERT_EQ(queue.submit("a", r.job("a1", true)), FairQueue::Admit::Queued);
    ASSERT_TRUE(r.waitStarted(1));
    ASSERT_EQ(queue.submit("a", r.job("a2", true)), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("a", r.job("a3", true)), FairQueue::Admit::Queued);
    // a has one job running and two waiting, so its fourth is OverShare while b still has room.
    EXPECT_EQ(queue.submit("a", r.job("a4")), FairQueue::Admit::OverShare);
    EXPECT_FALSE(queue.hasRoom("a"));
    EXPECT_TRUE(queue.hasRoom("b"));
    // The second worker is free, but a has its one running: b gets it.
    ASSERT_EQ(queue.submit("b", r.job("b1", true)), FairQueue::Admit::Queued);
    ASSERT_TRUE(r.waitStarted(2));
    EXPECT_EQ(r.started(), (std::vector<std::string>{"a1", "b1"}));
    ASSERT_EQ(queue.submit("c", r.job("c1")), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("d", r.job("d1")), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("e", r.job("e1")), FairQueue::Admit::Queued);
    // a2, a3, c1, d1 and e1 make five waiting, the total, so f is Full.
    EXPECT_EQ(queue.submit("f", r.job("f1")), FairQueue::Admit::Full);
    // Shutting down cancels what waits; what runs ends normally.
    queue.cancelWaiting();
    r.release();
    // Only a1 and b1 were running, so the queue goes idle once they end; after cancelWaiting any
    // submit answers Stopping.
    EXPECT_TRUE(queue.waitIdle(std::chrono::steady_clock::now() + 10s));
    auto cancelled = r.cancelled();
    std::sort(cancelled.begin(), cancelled.end());
    EXPECT_EQ(cancelled, (std::vector<std::string>{"a2", "a3", "c1", "d1", "e1"}));
    EXPECT_EQ(queue.submit("g", r.job("g1")), FairQueue::Admit::Stopping);
}

TEST(FairQueue, PreferredKeysGoFirstWithinTheirShare)
{
    Recorder r;
    FairQueue queue("t", {1, 16, 1, 8, 0});
    ASSERT_EQ(queue.submit("gate", r.job("gate", true)), FairQueue::Admit::Queued);
    ASSERT_TRUE(r.waitStarted(1));
    for (const char *key : {"a", "b", "c"})
        ASSERT_EQ(queue.submit(key, r.job(std::string(key) + "1")), FairQueue::Admit::Queued);
    // The third argument marks the job as preferred, so both of known's jobs start before a1, b1
    // and c1 even though they were submitted after them.
    ASSERT_EQ(queue.submit("known", r.job("known1"), true), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("known", r.job("known2"), true), FairQueue::Admit::Queued);
    r.release();
    ASSERT_TRUE(r.waitFinished(6));
    EXPECT_EQ(r.started(), (std::vector<std::string>{"gate", "known1", "known2", "a1", "b1", "c1"}));
}

TEST(FairQueue, ALongJobLendsItsThreadToAnotherKeyBetweenPieces)
{
    Recorder r;
    FairQueue queue("t", {1, 16, 1, 8, 0});
    std::atomic<bool> othersQueued{false};
    FairQueue::Job longJob;
    longJob.run = [&] {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // Waits until all three jobs are queued so that the lends find them; the deadline keeps a
        // failure from hanging the test.
        while (!othersQueued && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        // Between pieces: another key's job runs here; the same key's never does.
        FairQueue::lendCurrentThread();
        // Each lend runs one waiting job of another key on this thread, here b1 and then c1; a2
        // shares the key and starts only after the long job returns.
        FairQueue::lendCurrentThread();
    };
    ASSERT_EQ(queue.submit("a", std::move(longJob)), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("a", r.job("a2")), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("b", r.job("b1")), FairQueue::Admit::Queued);
    ASSERT_EQ(queue.submit("c", r.job("c1")), FairQueue::Admit::Queued);
    othersQueued = true;
    ASSERT_TRUE(r.waitFinished(3));
    EXPECT_EQ(r.started(), (std::vector<std::string>{"b1", "c1", "a2"}));
    FairQueue::lendCurrentThread(); // not a worker: nothing happens
}

// An IPv6 address is keyed by its /64 network, including ::1, and an IPv4-mapped one by the plain
// IPv4 address. IPv4 addresses, and text that does not parse, are used unchanged.
TEST(AddressKey, CountsAnIpv6NetworkAsOneAddress)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"127.0.0.2", "127.0.0.2"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto &[address, key] : cases)
        EXPECT_EQ(addressKey(address), key) << address;
}

TEST(RequestHead, RefusesNulsAndBareLineFeedsAtOnce)
{
    // The NUL case passes the length 28 so the NUL is kept. A head missing its final blank line is
    // Incomplete, while a bare LF or a control byte in the target is Malformed at once.
    const std::vector<std::pair<std::string, HeadStatus>> cases{
        {std::string("GET / HTTP/1.1\r\nX-A: a\0b\r\n\r\n", 28), HeadStatus::Malformed},
        {"GET / HTTP/1.1\nHost: x\n\n", HeadStatus::Malformed},
        // Refused before the head is complete: no client that sends a bare LF sends a CRLF.
        {"GET / HTTP/1.1\r\nHost: x\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nHost: x\r\n", HeadStatus::Incomplete},
        {"GET /a\x01 HTTP/1.1\r\n\r\n", HeadStatus::Malformed},
        {"GET / HTTP/1.1\r\nHost: x\r\n\r\n", HeadStatus::Complete},
    };
    for (const auto &[text, status] : cases)
        EXPECT_EQ(parseRequestHead(text, 16384).status, status) << text;
    const auto ranged = parseRequestHead("GET / HTTP/1.1\r\nRange: bytes=0-1\r\n\r\n", 16384);
    ASSERT_EQ(ranged.status, HeadStatus::Complete);
    // The serialised head may contain no "range" at all, so the parsed head has dropped the Range
    // header it was given.
    EXPECT_EQ(serialiseHead(ranged.head).find("range"), std::string::npos) << "nothing is served in parts";
}

// K, M and G multiply by powers of 1024. 1024G is 2^40 and accepted, but 1025G is refused.
// 17179869184G is 2^34 × 2^30 = 2^64, which would wrap to 0 in 64 bits. 0, numbers too large for
// size_t and unknown suffixes are refused too.
TEST(Options, SizesThatWouldWrapAreRefused)
{
    // Gives no environment values, so only the arguments count.
    const auto noEnv = [](const std::string &) {
        return std::optional<std::string>();
    };
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> cases{
        {"25M", 25U * 1024 * 1024},
        {"512K", 512U * 1024},
        {"1024G", std::size_t{1} << 40},
        {"1025G", std::nullopt},
        {"17179869184G", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0", std::nullopt},
        {"12Q", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        const auto options = parseOptions({"--upload-limit", text}, noEnv);
        EXPECT_EQ(static_cast<bool>(options), expected.has_value()) << text;
        if (options && expected) {
            EXPECT_EQ(options.value->uploadLimit, *expected) << text;
        }
    }
    // Without the option the shutdown timeout is 20 seconds, and 0 is refused.
    EXPECT_EQ(parseOptions({}, noEnv).value->shutdownTimeoutSeconds, 20);
    EXPECT_EQ(parseOptions({"--shutdown-timeout", "5"}, noEnv).value->shutdownTimeoutSeconds, 5);
    EXPECT_FALSE(parseOptions({"--shutdown-timeout", "0"}, noEnv));
}

} // namespace
