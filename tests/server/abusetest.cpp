// The real binary under hostile clients: each attack is refused with its status while a
// well-behaved client keeps being served and zubd's memory stays bounded.
#include "tests/server/attacktable.h"
#include "tests/server/rawhttp.h"
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace zubdtest;
using nlohmann::json;

namespace {

// Bodies in flight are budgeted, so memory stays bounded whatever the table throws. The bound
// scales with AddressSanitizer's overhead (it still catches growth without limit).
constexpr long kMemoryBoundKiB = zubdtest::residentBoundKiB(200 * 1024);

// User and system CPU time the process has used, in clock ticks.
long cpuTicks(pid_t pid)
{
    // Read whole, because the command name in parentheses may itself contain spaces or ')'.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which may hold spaces: state is the 3rd, utime the 14th.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // Stops after field 15 or when the text runs out; any field that was never reached stays 0.
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}

// A signed-in user listing notes every 50 ms, and zubd's resident memory sampled as often,
// for as long as the suite runs.
class Watch
{
public:
    Watch(int port, pid_t pid, std::string token)
        : m_port(port)
        , m_pid(pid)
        , m_token(std::move(token))
    {
        // The thread starts here, after every member it reads has been initialised.
        m_thread = std::thread([this] {
            loop();
        });
    }
    ~Watch()
    {
        // The loop sees the flag only between requests, so joining can take up to one request
        // timeout plus 50 ms.
        m_stop = true;
        m_thread.join();
    }
    int failures() const { return m_failures; }
    int answered() const { return m_answered; }
    long peakKiB() const { return m_peak; }

private:
    // Counters and peak are atomics because TearDown reads them from the test thread while this
    // loop writes them; any missing or non-200 answer counts as a failure.
    void loop()
    {
        httplib::Client client("127.0.0.1", m_port);
        client.set_read_timeout(5, 0);
        client.set_connection_timeout(5, 0);
        // Keep-alive lets one connection serve the whole suite, so the per-address limits the
        // attacks exercise are not spent by this client.
        client.set_keep_alive(true);
        const httplib::Headers headers{{"Authorization", "Bearer " + m_token}};
        while (!m_stop) {
            const auto r = client.Get("/api/notes", headers);
            if (r && r->status == 200)
                ++m_answered;
            else
                ++m_failures;
            const long rss = residentKiB(m_pid);
            if (rss > m_peak)
                m_peak = rss;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    int m_port;
    pid_t m_pid;
    std::string m_token;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_failures{0};
    std::atomic<int> m_answered{0};
    std::atomic<long> m_peak{0};
    std::thread m_thread;
};

std::string gzipOfZeros(std::size_t megabytes)
{
    z_stream z{};
    // Window bits of 15 + 16 ask zlib for a gzip wrapper rather than a zlib one.
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(1024 * 1024, '\0');
    std::string out;
    char buf[65536];
    // megabytes + 1 passes: each of the first feeds 1 MiB of zeros, and the last feeds nothing
    // with Z_FINISH to flush the rest and write the gzip trailer. With 300, the body expands to
    // 300 MiB.
    for (std::size_t i = 0; i <= megabytes; ++i) {
        const bool last = i == megabytes;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        z.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
        // Drains deflate until it leaves room in buf, which means it has no more output for this
        // pass.
        do {
            z.next_out = reinterpret_cast<Bytef *>(buf);
            z.avail_out = sizeof buf;
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return out;
}

// An hour of silence as a browser would stream it: WebM/Opus written to a pipe, so the file
// carries no duration and only decoding finds out how long it is.
std::string hourOfSilenceWebm()
{
    const auto dir = tempDir();
    const auto piece = dir + "/silence-piece.webm";
    const auto list = dir + "/silence-list.txt";
    const auto hour = dir + "/silence-hour.webm";
    // Each ffmpeg failure returns an empty string, which the test treats as "could not make the
    // recording".
    const std::string quiet = " -hide_banner -loglevel error -y ";
    // One minute of Opus silence, listed 60 times below, makes the hour.
    if (std::system(
            ("ffmpeg" + quiet + "-f lavfi -i anullsrc=r=48000:cl=mono -t 60 -c:a libopus -b:a 6k " + piece).c_str())
        != 0)
        return {};
    {
        std::ofstream out(list);
        for (int i = 0; i < 60; ++i)
            out << "file '" << piece << "'\n";
    }
    // Concatenating with -c copy to pipe:1 leaves the muxer unable to seek back, so no duration is
    // written.
    if (std::system(("ffmpeg" + quiet + "-f concat -safe 0 -i " + list + " -c copy -f webm pipe:1 > " + hour).c_str())
        != 0)
        return {};
    std::ifstream in(hour, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string multipartAudio(const std::string &boundary, const std::string &content, const std::string &name)
{
    // A single part named "audio", followed by the closing boundary.
    return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"audio\"; filename=\"" + name
        + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--" + boundary + "--\r\n";
}

class Abuse : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The whole suite shares one zubd. ManySignUpsFromOneAddressAreLimited expects exactly 10
        // sign-ups to pass, which follows from "--signup-attempts 10".
        server = std::make_unique<ZubdProcess>(
            std::vector<std::string>{"--database", testDatabase(), "--signup-attempts", "10", "--access-log", "off"});
        ASSERT_TRUE(server->running()) << server->startupOutput();
        user = std::make_unique<Api>(signUpAndIn(server->port()));
        // Created last because it needs the user's token and the server's pid; TearDownTestSuite
        // resets in reverse order, so the watch stops before the server does.
        watch = std::make_unique<Watch>(server->port(), server->pid(), user->token());
    }

    static void TearDownTestSuite()
    {
        std::cout << "zubd's peak resident memory under the abuse table: " << watch->peakKiB() / 1024 << " MiB; "
                  << watch->answered() << " list requests answered, " << watch->failures() << " not\n";
        watch.reset();
        user.reset();
        server.reset();
    }

    void TearDown() override
    {
        // The counters run from the start of the suite and are never reset, so a failure during
        // one test also fails every later test.
        EXPECT_EQ(watch->failures(), 0) << "the well-behaved client was not served";
        EXPECT_GT(watch->answered(), 0);
        EXPECT_LT(watch->peakKiB(), kMemoryBoundKiB) << "zubd's resident memory";
    }

    static std::string head(const std::string &method, const std::string &path, const std::string &extra)
    {
        // The extra headers must each end in CRLF; the final CRLF here ends the header block.
        return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + user->token() + "\r\n"
            + extra + "\r\n";
    }

    static int port() { return server->port(); }

    static inline std::unique_ptr<ZubdProcess> server;
    static inline std::unique_ptr<Api> user;
    static inline std::unique_ptr<Watch> watch;
};

TEST_F(Abuse, OversizedChunkedAndUnmeasuredBodiesAreRefusedBeforeTheyAreRead)
{
    struct Case
    {
        const char *name;
        std::string head;
        std::string body;
        int status;
    };
    const std::vector<Case> cases{
        {"2 GB announced in a chunk",
         head("POST", "/api/notes", "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n"),
         "80000000\r\n" + std::string(65536, '{'), 411},
        {"2 GB announced as a length",
         head("POST", "/api/notes", "Content-Type: application/json\r\nContent-Length: 2147483648\r\n"),
         std::string(65536, '{'), 413},
        {"upload over the limit",
         head("POST", "/api/transcribe",
              "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 104857600\r\n"),
         std::string(65536, 'x'), 413},
        {"gzip bomb",
         head("POST", "/api/notes",
              "Content-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: PLACEHOLDER\r\n"),
         gzipOfZeros(300), 415},
        {"body without a length", head("POST", "/api/notes", "Content-Type: application/json\r\n"), "{\"title\":\"x\"}",
         411},
        {"headers without end", "GET /api/notes HTTP/1.1\r\nX-Pad: " + std::string(64 * 1024, 'a'), "", 431},
    };
    // Taken by value so the PLACEHOLDER in the gzip case can be replaced with the real size of the
    // compressed body; 11 is that word's length.
    for (auto c : cases) {
        const auto at = c.head.find("PLACEHOLDER");
        if (at != std::string::npos)
            c.head.replace(at, 11, std::to_string(c.body.size()));
        EXPECT_EQ(rawRequest("127.0.0.2", port(), c.head, c.body, std::chrono::seconds(20)), c.status) << c.name;
    }
}

TEST_F(Abuse, BodyLessPostsAreAnsweredAtOnceWithOrWithoutALength)
{
    // Well inside the header timeout, which is what a server waiting for a body would wait for.
    for (const char *length : {"", "Content-Length: 0\r\n"})
        EXPECT_EQ(rawRequest("127.0.0.2", port(), head("POST", "/api/digest", length), {}, std::chrono::seconds(5)),
                  200)
            << length;
}

TEST_F(Abuse, InvalidProcessRequestsAreRefused)
{
    // Both requests carry a transcript: one has no mode, the other a numeric mode, and both expect
    // 400.
    EXPECT_EQ(user->post("/api/process", {{"transcript", "hello there"}}).status, 400);
    EXPECT_EQ(user->post("/api/process", {{"transcript", "hello there"}, {"mode", 7}}).status, 400);
}

TEST_F(Abuse, SlowHeadersHoldNoWorkerAndAreCutOff)
{
    // 300 sockets that never finish their headers, spread over five addresses so that the
    // per-address cap does not simply turn them away.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 300; ++i) {
        auto c = std::make_unique<RawConnection>("127.0.0." + std::to_string(10 + i % 5), port());
        ASSERT_TRUE(c->connected()) << i;
        c->send("GET /api/notes HTTP/1.1\r\nHost: x\r\n");
        slow.push_back(std::move(c));
    }
    // Meanwhile real requests are served.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(user->get("/api/notes").status, 200);
    // A trickle of header lines does not keep a socket open past the header timeout.
    const auto started = std::chrono::steady_clock::now();
    // About 12 seconds of one more header line per second per socket; afterwards every socket must
    // already have been closed by the server, each checked within 1 second.
    for (int round = 0; round < 12; ++round) {
        for (auto &c : slow)
            c->send("X-Slow: 1\r\n");
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    int closed = 0;
    for (auto &c : slow)
        closed += c->closedByServer(std::chrono::seconds(1)) ? 1 : 0;
    EXPECT_EQ(closed, 300)
        << "after "
        << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count() << " s";
}

TEST_F(Abuse, OneAddressGetsOnlySoManyConnections)
{
    std::vector<std::unique_ptr<RawConnection>> held;
    // 64 open connections from one address fill its share, so the 65th, although TCP accepts it,
    // is expected to be answered 503 with a Retry-After header.
    for (int i = 0; i < 64; ++i) {
        held.push_back(std::make_unique<RawConnection>("127.0.0.3", port()));
        ASSERT_TRUE(held.back()->connected());
    }
    RawConnection extra("127.0.0.3", port());
    ASSERT_TRUE(extra.connected());
    EXPECT_EQ(extra.readStatus(std::chrono::seconds(10)), 503);
    EXPECT_NE(extra.received().find("Retry-After: "), std::string::npos) << extra.received();
    EXPECT_EQ(rawRequest("127.0.0.4", port(), head("GET", "/api/notes", "")), 200)
        << "other addresses are not affected";
}

TEST_F(Abuse, ManySignUpsFromOneAddressAreLimited)
{
    int created = 0;
    int limited = 0;
    for (int i = 0; i < 1000; ++i) {
        const auto body = json{{"name", "n"}, {"email", uniqueEmail()}, {"password", "long enough"}}.dump();
        const int status = rawRequest("127.0.0.5", port(),
                                      "POST /api/auth/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                      "Content-Length: "
                                          + std::to_string(body.size()) + "\r\n\r\n" + body);
        created += status == 201 ? 1 : 0;
        limited += status == 429 ? 1 : 0;
    }
    EXPECT_EQ(created, 10);
    EXPECT_EQ(limited, 990);
    // Other addresses still sign up.
    EXPECT_NO_THROW(signUpAndIn(port()));
}

TEST_F(Abuse, LongAddressesAreRefusedBeforeTheLimiterKeepsThem)
{
    // A 100000-character email must be turned away with 401 like any unknown sign-in.
    const auto r = Api(port()).post("/api/auth/token",
                                    {{"email", std::string(100000, 'a') + "@example.org"}, {"password", "whatever1"}});
    EXPECT_EQ(r.status, 401);
}

TEST_F(Abuse, HostileRecordingsAreRefused)
{
    // A playlist naming another address: nothing is fetched and the upload is refused.
    httplib::Server bait;
    std::atomic<int> fetched{0};
    // Counts any GET, whatever the path, so a fetch of the playlist's segment shows up.
    bait.Get(".*", [&](const httplib::Request &, httplib::Response &) {
        ++fetched;
    });
    const int baitPort = bait.bind_to_any_port("127.0.0.1");
    std::thread baitThread([&] {
        bait.listen_after_bind();
    });
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nhttp://127.0.0.1:"
        + std::to_string(baitPort) + "/segment.ts\n#EXT-X-ENDLIST\n";
    // The playlist, padded with newlines, is uploaded as a WebM recording.
    const auto refused
        = user->upload("/api/transcribe", playlist + std::string(2000, '\n'), "recording.webm", "audio/webm");
    // Stopped and joined before the checks, so fetched includes any request made during the
    // upload.
    bait.stop();
    baitThread.join();
    EXPECT_EQ(refused.status, 422) << refused.raw;
    EXPECT_EQ(fetched, 0);

    const auto hour = hourOfSilenceWebm();
    ASSERT_GT(hour.size(), 10000U) << "ffmpeg could not make the test recording";
    const auto tooLong = user->upload("/api/transcribe", hour, "recording.webm", "audio/webm");
    EXPECT_EQ(tooLong.status, 413) << tooLong.raw;
    EXPECT_TRUE(tooLong.body["error"].is_string());
}

TEST(TrustedProxy, NamesTheClientForTheLimitsAndNoOneElseCan)
{
    ZubdProcess server({"--database", testDatabase(), "--signup-attempts", "2", "--trusted-proxy", "127.0.0.6",
                        "--access-log", "off"});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    // Each call uses a new email, so only the per-client limit of 2 decides 201 or 429.
    auto signup = [&](const std::string &from, const std::string &forwardedFor) {
        const auto body = json{{"name", "n"}, {"email", uniqueEmail()}, {"password", "long enough"}}.dump();
        return rawRequest(from, server.port(),
                          "POST /api/auth/signup HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                          "X-Forwarded-For: "
                              + forwardedFor + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
                              + body);
    };
    // Behind the proxy, each client has its own allowance.
    EXPECT_EQ(signup("127.0.0.6", "203.0.113.9, 10.0.0.1"), 201);
    EXPECT_EQ(signup("127.0.0.6", "10.0.0.1"), 201);
    EXPECT_EQ(signup("127.0.0.6", "10.0.0.1"), 429);
    EXPECT_EQ(signup("127.0.0.6", "10.0.0.2"), 201);
    // Anyone else's header is ignored: the peer is the client.
    EXPECT_EQ(signup("127.0.0.7", "10.0.0.3"), 201);
    EXPECT_EQ(signup("127.0.0.7", "10.0.0.4"), 201);
    EXPECT_EQ(signup("127.0.0.7", "10.0.0.5"), 429);
}

TEST(BodyBudget, UploadsFromOneAddressPastItsShareAllComplete)
{
    // 1 MB uploads: a budget of 64 MB in all and 16 MB per address. Twenty-four at once from one
    // address pass its share as their bytes arrive; each must still be read to the end and
    // answered (the recordings are not audio: 422), none left waiting for room for ever.
    ZubdProcess server({"--database", testDatabase(), "--upload-limit", "1M", "--access-log", "off"});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    const auto api = signUpAndIn(server.port());
    const auto body = multipartAudio("b0undary", std::string(1000 * 1000, 'x'), "recording.webm");
    const auto request = "POST /api/transcribe HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + api.token()
        + "\r\nContent-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: " + std::to_string(body.size())
        + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<RawConnection>> uploads;
    std::vector<std::thread> senders;
    for (int i = 0; i < 24; ++i)
        uploads.push_back(std::make_unique<RawConnection>("127.0.0.11", server.port()));
    for (auto &c : uploads)
        senders.emplace_back([&c, &request] {
            c->send(request);
        });
    for (auto &t : senders)
        t.join();
    int answered = 0;
    for (auto &c : uploads) {
        const int status = c->readStatus(std::chrono::seconds(60));
        // Both 422 and 429 count as answered; all that matters is that no upload is still waiting
        // at the 60 second limit.
        answered += status == 422 || status == 429 ? 1 : 0;
        EXPECT_TRUE(status == 422 || status == 429) << status;
    }
    EXPECT_EQ(answered, 24);
}

TEST(Shutdown, EndsWithinItsTimeoutAndTellsALongTranscription503)
{
    constexpr int kTimeoutSeconds = 4;
    ZubdProcess server(
        {"--database", testDatabase(), "--shutdown-timeout", std::to_string(kTimeoutSeconds), "--access-log", "off"});
    ASSERT_TRUE(server.running()) << server.startupOutput();
    const auto api = signUpAndIn(server.port());
    // Ten minutes of speech; speechOfLength is expected to give more than 10000 bytes.
    const auto speech = speechOfLength(600);
    ASSERT_GT(speech.size(), 10000U) << "espeak-ng or ffmpeg could not make the recording";
    const auto body = multipartAudio("b0undary", speech, "recording.webm");
    RawConnection upload("127.0.0.8", server.port());
    ASSERT_TRUE(upload.connected());
    ASSERT_TRUE(upload.send("POST /api/transcribe HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + api.token()
                            + "\r\nContent-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: "
                            + std::to_string(body.size()) + "\r\n\r\n" + body));
    // Ten minutes of speech take minutes to decode: two seconds of zubd's CPU mean it is under way.
    const long before = cpuTicks(server.pid());
    // Two CPU seconds are 2 × _SC_CLK_TCK ticks, for example 200 when there are 100 ticks a
    // second; the wait for them gives up after 60 seconds.
    const long tick = sysconf(_SC_CLK_TCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (cpuTicks(server.pid()) - before < 2 * tick && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GE(cpuTicks(server.pid()) - before, 2 * tick) << "the transcription never started";

    const auto stopping = std::chrono::steady_clock::now();
    // The time from terminate to exit must not exceed the 4 second shutdown timeout.
    EXPECT_EQ(server.terminate(), 0);
    const auto took = std::chrono::steady_clock::now() - stopping;
    EXPECT_LE(took, std::chrono::seconds(kTimeoutSeconds)) << "zubd took longer to stop than its shutdown timeout";
    // The upload still in progress must be answered 503.
    EXPECT_EQ(upload.readStatus(std::chrono::seconds(5)), 503) << upload.received();
}

} // namespace
