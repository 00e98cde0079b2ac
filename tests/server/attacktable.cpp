#include "tests/server/attacktable.h"

#include "server/src/auth/secrets.h"
#include "tests/server/fakegoogle.h"
#include "tests/server/rawhttp.h"
#include "tests/server/zubdprocess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace zubdtest {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char *kProbeAddress = "127.0.0.2";
constexpr const char *kProbePassword = "probe password 1";

std::string request(const std::string &method, const std::string &path, const std::string &token,
                    const std::string &body = {}, const std::string &type = "application/json")
{
    std::string out = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty())
        out += "Authorization: Bearer " + token + "\r\n";
    if (!body.empty() || method == "POST" || method == "PATCH")
        out += "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return out + "\r\n" + body;
}

struct Exchange
{
    int status = 0;
    std::string body;
    double ms = 0;
};

Exchange exchange(const std::string &from, int port, const std::string &bytes,
                  std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto started = Clock::now();
    Exchange out;
    RawConnection c(from, port);
    if (c.connected() && c.send(bytes)) {
        auto [status, body] = c.readReply(timeout);
        out.status = status;
        out.body = std::move(body);
    }
    out.ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    return out;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string words(std::size_t bytes, const std::string &seed)
{
    static const std::vector<std::string> vocabulary{
        "I",       "need",   "to",    "call",     "the",   "bank",    "tomorrow", "morning", "and",   "then",
        "review",  "budget", "with",  "Sam",      "about", "project", "launch",   "should",  "maybe", "remember",
        "meeting", "notes",  "ideas", "customer", "plan",  "later",   "write",    "email",   "for",   "team"};
    std::string out;
    out.reserve(bytes + 16);
    std::size_t i = std::hash<std::string>{}(seed);
    while (out.size() < bytes) {
        out += vocabulary[i++ % vocabulary.size()];
        out += (i % 17 == 0) ? ". " : " ";
    }
    return out;
}

std::string multipart(const std::string &boundary, const std::string &content)
{
    return "--" + boundary
        + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"recording.webm\"\r\n"
          "Content-Type: audio/webm;codecs=opus\r\n\r\n"
        + content + "\r\n--" + boundary + "--\r\n";
}

// Runs `body` on `count` threads until the row stops; joined on destruction.
class Crowd
{
public:
    Crowd(int count, std::function<void(int)> body)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back(body, i);
    }
    ~Crowd()
    {
        for (auto &t : m_threads)
            t.join();
    }

private:
    std::vector<std::thread> m_threads;
};

// Connections that announce a large upload and then send one byte a second, reconnecting
// whenever the server lets one go.
void slowBodies(AttackContext &ctx, int connections, int addresses)
{
    const std::size_t announced = 25U * 1024U * 1024U - 1024U;
    const std::string head = "POST /api/transcribe HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: multipart/form-data; boundary=zzz\r\nContent-Length: "
        + std::to_string(announced) + "\r\n\r\n--zzz\r\n";
    std::vector<std::unique_ptr<RawConnection>> held(static_cast<std::size_t>(connections));
    while (!ctx.stopping()) {
        for (int i = 0; i < connections; ++i) {
            auto &c = held[static_cast<std::size_t>(i)];
            if (c && c->send("x"))
                continue;
            c = std::make_unique<RawConnection>("127.0.1." + std::to_string(1 + i % addresses), ctx.port());
            if (!c->connected() || !c->send(head))
                c.reset();
        }
        ctx.underWay();
        ctx.pause(1000ms);
    }
}

AttackRow slowBodyRow(int connections, int addresses)
{
    AttackRow row;
    row.name = "SlowBodies" + std::to_string(connections);
    row.attack = [connections, addresses](AttackContext &ctx) {
        slowBodies(ctx, connections, addresses);
    };
    return row;
}

AttackRow dictionaryRow()
{
    AttackRow row;
    row.name = "HugeDictionary";
    auto token = std::make_shared<std::string>();
    row.prepare = [token](AttackContext &ctx) {
        *token = signUpAndIn(ctx.port()).token();
        return std::string();
    };
    row.attack = [token](AttackContext &ctx) {
        // The same word again and again, each time with 90,000 new ways to mishear it.
        for (int round = 0; !ctx.stopping() && round < 20; ++round) {
            json replacements = json::array();
            for (int i = 0; i < 90000; ++i)
                replacements.push_back("w" + std::to_string(round) + "x" + std::to_string(i));
            const auto body = json{{"target", "Zubword"}, {"replacements", replacements}}.dump();
            ctx.underWay();
            exchange("127.0.0.1", ctx.port(), request("POST", "/api/dictionary", *token, body), 120s);
        }
    };
    return row;
}

AttackRow bigTextRow()
{
    AttackRow row;
    row.name = "MegabyteProcessAndAsk";
    auto token = std::make_shared<std::string>();
    row.prepare = [token](AttackContext &ctx) {
        const auto api = signUpAndIn(ctx.port());
        *token = api.token();
        // Notes for the questions to read through.
        for (int i = 0; i < 2; ++i) {
            const auto note = api.post("/api/notes", {{"title", "long"}});
            if (note.status != 201)
                return "note creation failed: " + note.raw;
            const auto id = note.body["data"]["id"].get<std::string>();
            const auto patched
                = api.patch("/api/notes/" + id, {{"raw", words(900 * 1024, "note" + std::to_string(i))}});
            if (patched.status != 200)
                return "note update failed: " + std::to_string(patched.status);
        }
        return std::string();
    };
    row.attack = [token](AttackContext &ctx) {
        const auto process = json{{"transcript", words(1000 * 1000, "process")}, {"mode", "clean"}}.dump();
        const auto todos
            = json{{"transcript", words(1000 * 1000, "todos")}, {"mode", "mode"}, {"modePrompt", "List my todos"}}
                  .dump();
        json history = json::array();
        for (int i = 0; i < 100; ++i)
            history.push_back({{"role", i % 2 ? "assistant" : "user"}, {"text", words(9000, std::to_string(i))}});
        const auto ask = json{{"question", words(1900, "question")}, {"history", history}}.dump();
        const std::vector<std::string> requests{request("POST", "/api/process", *token, process),
                                                request("POST", "/api/process", *token, todos),
                                                request("POST", "/api/ask", *token, ask)};
        ctx.underWay();
        Crowd crowd(3, [&](int i) {
            while (!ctx.stopping()) {
                const auto r = exchange("127.0.0.1", ctx.port(), requests[static_cast<std::size_t>(i)], 600s);
                if (r.status == 429 || r.status == 503)
                    ctx.pause(200ms);
            }
        });
    };
    return row;
}

AttackRow transcriptionRow()
{
    AttackRow row;
    row.name = "TwoFiveMinuteRecordings";
    auto token = std::make_shared<std::string>();
    auto audio = std::make_shared<std::string>();
    row.prepare = [token, audio](AttackContext &ctx) {
        *audio = speechOfLength(300);
        if (audio->size() < 10000)
            return std::string("espeak-ng or ffmpeg could not make five minutes of speech");
        *token = signUpAndIn(ctx.port()).token();
        return std::string();
    };
    row.attack = [token, audio](AttackContext &ctx) {
        const auto body = multipart("b0undary", *audio);
        const auto upload = request("POST", "/api/transcribe", *token, body, "multipart/form-data; boundary=b0undary");
        // Both at once, each held open until the row ends (the answer would take minutes).
        std::atomic<int> sent{0};
        Crowd crowd(2, [&](int) {
            RawConnection c("127.0.0.1", ctx.port());
            if (!c.connected() || !c.send(upload))
                return;
            if (++sent == 2)
                ctx.underWay();
            while (!ctx.stopping())
                if (c.readStatus(200ms) != 0)
                    return;
        });
    };
    return row;
}

AttackRow badSignInRow()
{
    AttackRow row;
    row.name = "BadSignInsFrom40Addresses";
    row.attack = [](AttackContext &ctx) {
        std::atomic<int> n{0};
        ctx.underWay();
        Crowd crowd(9, [&](int thread) {
            while (!ctx.stopping()) {
                const int i = n++;
                if (thread == 8) {
                    // Every second, a guess at the well-behaved client's own account.
                    const auto body = json{{"email", ctx.probeEmail()}, {"password", "guess" + std::to_string(i)}};
                    exchange("127.0.4." + std::to_string(1 + i % 200), ctx.port(),
                             request("POST", "/api/auth/token", {}, body.dump()));
                    ctx.pause(1000ms);
                    continue;
                }
                const auto body = json{{"email", "nobody" + std::to_string(i % 500) + "@example.org"},
                                       {"password", "wrong password " + std::to_string(i)}};
                exchange("127.0.3." + std::to_string(1 + i % 40), ctx.port(),
                         request("POST", "/api/auth/token", {}, body.dump()));
            }
        });
    };
    return row;
}

std::string googleStartPath()
{
    return "/api/auth/google/start?redirect_uri=http%3A%2F%2F127.0.0.1%3A9%2Fcb&state=s&code_challenge="
        + challengeOf("verifier-verifier-verifier-verifier-verifier-0001") + "&code_challenge_method=S256";
}

AttackRow googleFloodRow()
{
    AttackRow row;
    row.name = "GoogleStartFlood";
    static FakeGoogle google; // lives as long as the program, like the rows that point at it
    row.args = {"--google-client-id", "client-1",           "--google-auth-url",     google.url("/auth"),
                "--google-token-url", google.url("/token"), "--google-userinfo-url", google.url("/userinfo")};
    row.env = {{"ZUBD_GOOGLE_CLIENT_SECRET", "s3cret"}};
    row.attack = [](AttackContext &ctx) {
        const auto start = request("GET", googleStartPath(), {});
        std::atomic<int> n{0};
        ctx.underWay();
        Crowd crowd(6, [&](int) {
            while (!ctx.stopping())
                exchange("127.0.6." + std::to_string(1 + n++ % 50), ctx.port(), start);
        });
    };
    row.check = [](AttackContext &ctx) {
        const auto r = exchange(kProbeAddress, ctx.port(), request("GET", googleStartPath(), {}));
        return r.status == 302
            ? std::string()
            : "Google sign-in start from another address answered " + std::to_string(r.status) + ": " + r.body;
    };
    return row;
}

AttackRow slowReaderRow()
{
    AttackRow row;
    row.name = "SlowReadersOfABigNote";
    row.args = {"--json-limit", "8M"};
    auto token = std::make_shared<std::string>();
    auto noteId = std::make_shared<std::string>();
    row.prepare = [token, noteId](AttackContext &ctx) {
        const auto api = signUpAndIn(ctx.port());
        *token = api.token();
        const auto note = api.post("/api/notes", {{"title", "big"}});
        if (note.status != 201)
            return "note creation failed: " + note.raw;
        *noteId = note.body["data"]["id"].get<std::string>();
        const auto patched = api.patch("/api/notes/" + *noteId, {{"raw", words(6 * 1024 * 1024, "big")}});
        return patched.status == 200 ? std::string() : "note update failed: " + std::to_string(patched.status);
    };
    row.attack = [token, noteId](AttackContext &ctx) {
        // 120 readers over four addresses (each address may hold 64 connections), each with a
        // tiny receive buffer and never reading.
        const auto get = "GET /api/notes/" + *noteId + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + *token
            + "\r\n\r\n";
        std::vector<std::unique_ptr<RawConnection>> readers;
        for (int i = 0; i < 120 && !ctx.stopping(); ++i) {
            auto c = std::make_unique<RawConnection>("127.0.5." + std::to_string(1 + i % 4), ctx.port(), 4096);
            if (c->connected() && c->send(get))
                readers.push_back(std::move(c));
        }
        ctx.underWay();
        while (!ctx.stopping())
            ctx.pause(200ms);
    };
    return row;
}

// The well-behaved client: a note every 100 ms, a sign-in and a question every second, all
// from its own address, each on a fresh connection.
class Probe
{
public:
    Probe(int port, std::string email, std::string token)
        : m_port(port)
        , m_email(std::move(email))
        , m_token(std::move(token))
    { }

    void run(Clock::time_point until, RowResult &result)
    {
        const auto signIn
            = request("POST", "/api/auth/token", {}, json{{"email", m_email}, {"password", kProbePassword}}.dump());
        const auto ask
            = request("POST", "/api/ask", m_token,
                      json{{"question", "what did I say about the bank"}, {"history", json::array()}}.dump());
        // Bounded by time and by count.
        for (int i = 0; i < 10000 && Clock::now() < until; ++i) {
            const auto cycle = Clock::now();
            const auto note = exchange(
                kProbeAddress, m_port,
                request("POST", "/api/notes", m_token, json{{"title", "probe " + std::to_string(i)}}.dump()), 10s);
            record(result.noteWrite, note, 201);
            if (note.status == 201) {
                ++result.acknowledged;
                m_ids.push_back(json::parse(note.body)["data"]["id"].get<std::string>());
            }
            if (i % 10 == 0) {
                record(result.signIn, exchange(kProbeAddress, m_port, signIn, 10s), 200);
                record(result.ask, exchange(kProbeAddress, m_port, ask, 10s), 200);
            }
            std::this_thread::sleep_until(cycle + 100ms);
        }
    }

    // Whether every note it was told about is in its list.
    int lost() const
    {
        const auto list = exchange(kProbeAddress, m_port, request("GET", "/api/notes", m_token), 60s);
        if (list.status != 200)
            return static_cast<int>(m_ids.size());
        std::set<std::string> present;
        const auto parsed = json::parse(list.body);
        for (const auto &n : parsed["data"])
            present.insert(n["id"].get<std::string>());
        return static_cast<int>(std::count_if(m_ids.begin(), m_ids.end(), [&](const std::string &id) {
            return !present.count(id);
        }));
    }

private:
    static void record(Latencies &into, const Exchange &e, int expected)
    {
        if (e.status == expected)
            into.ms.push_back(e.ms);
        else
            ++into.failures;
    }

    int m_port;
    std::string m_email;
    std::string m_token;
    std::vector<std::string> m_ids;
};

} // namespace

std::string speechOfLength(int seconds)
{
    const auto dir = tempDir();
    const auto wav = dir + "/attack-speech.wav";
    const auto out = dir + "/attack-speech-" + std::to_string(seconds) + ".webm";
    if (std::ifstream(out).good())
        return readFile(out);
    const auto speak = "espeak-ng -v en-us -s 130 -w '" + wav
        + "' 'please call the bank tomorrow morning and remember the budget review with the team' 2>/dev/null";
    if (std::system(speak.c_str()) != 0)
        return {};
    const auto encode = "ffmpeg -nostdin -loglevel error -y -stream_loop -1 -i '" + wav + "' -t "
        + std::to_string(seconds) + " -c:a libopus -b:a 16k '" + out + "'";
    if (std::system(encode.c_str()) != 0)
        return {};
    return readFile(out);
}

double Latencies::percentile(double p) const
{
    if (ms.empty())
        return 0;
    auto sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size()))) - 1;
    return sorted[std::min(at, sorted.size() - 1)];
}

bool AttackContext::waitUnderWay(std::chrono::milliseconds timeout) const
{
    const auto until = Clock::now() + timeout;
    while (!m_underWay && Clock::now() < until)
        std::this_thread::sleep_for(20ms);
    return m_underWay;
}

void AttackContext::pause(std::chrono::milliseconds d) const
{
    const auto until = Clock::now() + d;
    while (!m_stop && Clock::now() < until)
        std::this_thread::sleep_for(std::min<Clock::duration>(20ms, until - Clock::now()));
}

void PrintTo(const AttackRow &row, std::ostream *out)
{
    *out << row.name;
}

std::vector<AttackRow> attackTable()
{
    return {slowBodyRow(4, 1),  slowBodyRow(40, 40), dictionaryRow(),  bigTextRow(),
            transcriptionRow(), badSignInRow(),      googleFloodRow(), slowReaderRow()};
}

RowResult runAttackRow(const AttackRow &row, std::chrono::seconds measureFor)
{
    RowResult result;
    std::vector<std::string> args{"--database", testDatabase(), "--access-log", "off", "--shutdown-timeout", "5"};
    // At the service's default hashing cost: sign-in floods are attacks on that cost.
    const zubd::PasswordHashCost standard;
    args.insert(args.end(),
                {"--password-hash-memory", std::to_string(standard.memoryBytes), "--password-hash-passes",
                 std::to_string(standard.passes)});
    args.insert(args.end(), row.args.begin(), row.args.end());
    ZubdProcess server(args, row.env);
    if (!server.running()) {
        result.failure = "zubd did not start: " + server.startupOutput();
        return result;
    }
    const auto email = uniqueEmail();
    const auto signup
        = exchange(kProbeAddress, server.port(),
                   request("POST", "/api/auth/signup", {},
                           json{{"name", "Probe"}, {"email", email}, {"password", kProbePassword}}.dump()));
    const auto token
        = exchange(kProbeAddress, server.port(),
                   request("POST", "/api/auth/token", {}, json{{"email", email}, {"password", kProbePassword}}.dump()));
    if (signup.status != 201 || token.status != 200) {
        result.failure = "the client could not sign up and in";
        return result;
    }
    AttackContext ctx(server.port(), email);
    if (row.prepare)
        if (auto why = row.prepare(ctx); !why.empty()) {
            result.failure = why;
            return result;
        }

    std::atomic<bool> sampling{true};
    std::thread sampler([&] {
        while (sampling) {
            result.peakRssKiB = std::max(result.peakRssKiB, residentKiB(server.pid()));
            std::this_thread::sleep_for(50ms);
        }
    });
    std::thread attacker([&] {
        row.attack(ctx);
    });
    if (!ctx.waitUnderWay(60s))
        result.failure = "the attack did not get under way";
    Probe probe(server.port(), email, json::parse(token.body)["token"].get<std::string>());
    probe.run(Clock::now() + measureFor, result);
    if (row.check && result.failure.empty())
        result.failure = row.check(ctx);
    ctx.stop();
    attacker.join();
    sampling = false;
    sampler.join();
    result.lost = probe.lost();
    return result;
}

} // namespace zubdtest
