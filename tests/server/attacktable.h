#pragma once

#include "tests/server/zubdapi.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zubdtest {

// Round trips of one kind made by the well-behaved client, in milliseconds; a request that
// failed or got no answer counts as a failure, not as a time.
struct Latencies
{
    std::vector<double> ms;
    int failures = 0;
    [[nodiscard]] double percentile(double p) const;
};

// What one row of the attack table did to the well-behaved client and to zubd.
struct RowResult
{
    Latencies signIn;
    Latencies noteWrite;
    Latencies ask;
    long peakRssKiB = 0;
    int acknowledged = 0; // notes the client was told were created
    int lost = 0; // of those, missing from its list afterwards
    std::string failure; // what the row's own check found wrong, if anything
};

// What an attack runs against: the zubd of its row, and the signal to stop.
class AttackContext
{
public:
    AttackContext(int port, std::string probeEmail)
        : m_port(port)
        , m_probeEmail(std::move(probeEmail))
    { }
    [[nodiscard]] int port() const { return m_port; }
    // The well-behaved client's sign-in address, for attacks aimed at its account.
    [[nodiscard]] const std::string &probeEmail() const { return m_probeEmail; }
    [[nodiscard]] bool stopping() const { return m_stop; }
    void stop() { m_stop = true; }
    // Called by the attack once it is under way; the client starts measuring then.
    void underWay() { m_underWay = true; }
    // Waits until the attack is under way, at most `timeout`.
    bool waitUnderWay(std::chrono::milliseconds timeout) const;
    // Sleeps at most `d`, less when the row is stopping.
    void pause(std::chrono::milliseconds d) const;

private:
    int m_port;
    std::string m_probeEmail;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_underWay{false};
};

struct AttackRow
{
    std::string name;
    std::vector<std::string> args; // zubd options beyond the database
    std::map<std::string, std::string> env; // and its environment (secrets come only from there)
    // Before the well-behaved client starts: whatever the attack needs in place (users, notes,
    // recordings). Returns "" or why it could not.
    std::function<std::string(AttackContext &)> prepare;
    // Runs the attack (threads of its own as it likes) until the context stops.
    std::function<void(AttackContext &)> attack;
    // After the attack, while zubd still runs: "" or what is wrong.
    std::function<std::string(AttackContext &)> check;
};

// Test names and failure messages show a row by its name.
void PrintTo(const AttackRow &row, std::ostream *out);

// Minutes of speech as a recorder would send it: espeak-ng's sentence looped to length and
// encoded as WebM/Opus (kept in the test's temporary folder). Empty when the tools are missing.
std::string speechOfLength(int seconds);

// The rows: slow bodies (4 and 40 connections), a dictionary of 90,000 replacements, 1 MB
// texts to process and ask about, two 5-minute recordings from one user, bad sign-ins from
// 40 addresses with guesses at the client's own account, a Google sign-in start flood, and
// 120 readers too slow to take a 6 MB note.
std::vector<AttackRow> attackTable();

// Starts a zubd of its own for `row`, lets the attack take hold, measures the client from
// 127.0.0.2 for `measureFor` (a note written about every 100 ms, a sign-in and a question
// about every second), then stops the attack and checks that every acknowledged note is there.
RowResult runAttackRow(const AttackRow &row, std::chrono::seconds measureFor);

} // namespace zubdtest
