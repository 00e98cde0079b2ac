/*
 * Tests speech-to-text end to end. Sentences are spoken with espeak-ng, encoded with ffmpeg and
 * uploaded to a server process, and the returned transcript is checked. Further tests drive
 * SphinxTranscriber directly on a recording long enough to be split into pieces. The Transcription
 * fixture starts one ZubdProcess for the whole suite in SetUpTestSuite and deletes it in
 * TearDownTestSuite, so each test signs up an account of its own instead of resetting the server.
 * If a tool fails, the tests see empty audio or PCM and stop at an assertion.
 */
#include "server/src/processing/audiodecoder.h"
#include "server/src/processing/sphinxtranscriber.h"
#include "tests/server/zubdapi.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace zubdtest;
using nlohmann::json;

namespace {

// Returns the whole file as bytes. If the file cannot be opened, nothing is inserted into the
// stream and the result is an empty string.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Speaks `sentence` with espeak-ng and encodes it with the ffmpeg command-line tool.
std::string synthesise(const std::string &sentence, const std::string &name, const std::string &codecArgs)
{
    // The wav and the encoded file both go to the test temp dir. name becomes the encoded file's
    // name, and ffmpeg picks the container from its extension. An empty return means that
    // espeak-ng, ffmpeg or the read failed.
    const auto dir = tempDir();
    const auto wav = dir + "/" + name + ".wav";
    const auto out = dir + "/" + name;
    const auto speak = "espeak-ng -v en-us -s 130 -w '" + wav + "' '" + sentence + "' 2>/dev/null";
    if (std::system(speak.c_str()) != 0)
        return {};
    // codecArgs is pasted in without quotes so that one string can carry several ffmpeg options.
    const auto encode = "ffmpeg -nostdin -loglevel error -y -i '" + wav + "' " + codecArgs + " '" + out + "'";
    if (std::system(encode.c_str()) != 0)
        return {};
    return readFile(out);
}

class Transcription : public ::testing::Test
{
protected:
    // Started once for every test in the suite. A server that fails to start is reported by the
    // running() assertion at the top of each test rather than here.
    static void SetUpTestSuite() { server = new ZubdProcess({"--database", testDatabase()}); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static ZubdProcess *server;
};
ZubdProcess *Transcription::server = nullptr;

// name labels the instantiated test, file is the output name whose extension selects the
// container, type is the MIME type sent with the upload, and codecArgs are the encoder options.
struct SpokenCase
{
    const char *name;
    const char *file;
    const char *type;
    const char *codecArgs;
};

class SpokenAudio : public Transcription, public ::testing::WithParamInterface<SpokenCase>
{ };

TEST_P(SpokenAudio, ComesBackAsWords)
{
    // The startup output is printed so that a failed start shows its cause.
    ASSERT_TRUE(server->running()) << server->startupOutput();
    const auto api = signUpAndIn(server->port());
    const auto audio = synthesise("please call the bank tomorrow morning", GetParam().file, GetParam().codecArgs);
    ASSERT_FALSE(audio.empty()) << "espeak-ng or ffmpeg failed";
    const auto r = api.upload("/api/transcribe", audio, "recording.webm", GetParam().type);
    ASSERT_EQ(r.status, 200) << r.raw;
    const auto transcript = r.body["transcript"].get<std::string>();
    // Counts how many of the five spoken words occur as case-sensitive substrings. Only one is
    // required, because recognition of synthetic speech is not word-perfect.
    int found = 0;
    for (const char *word : {"please", "call", "bank", "tomorrow", "morning"})
        found += transcript.find(word) != std::string::npos ? 1 : 0;
    EXPECT_GE(found, 1) << transcript;
    ASSERT_TRUE(r.body["segments"].is_array());
    ASSERT_FALSE(r.body["segments"].empty());
    EXPECT_TRUE(r.body["segments"][0]["text"].is_string());
}

// The name generator turns each SpokenCase::name into a test name suffix, for example
// Formats/SpokenAudio.ComesBackAsWords/WebmOpus.
INSTANTIATE_TEST_SUITE_P(Formats, SpokenAudio,
                         ::testing::Values(SpokenCase{"WebmOpus", "speech.webm", "audio/webm;codecs=opus",
                                                      "-c:a libopus -b:a 32k"},
                                           SpokenCase{"Mp4Aac", "speech.m4a", "audio/mp4", "-c:a aac -b:a 64k"}),
                         [](const auto &info) {
                             return std::string(info.param.name);
                         });

TEST_F(Transcription, SilenceGivesAnEmptyTranscript)
{
    ASSERT_TRUE(server->running());
    const auto api = signUpAndIn(server->port());
    const auto out = tempDir() + "/silence.webm";
    // Two seconds of mono silence at 48 kHz from ffmpeg's anullsrc source, encoded as Opus.
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=48000:cl=mono -t 2 -c:a libopus '"
                           + out + "'")
                              .c_str()),
              0);
    const auto r = api.upload("/api/transcribe", readFile(out), "recording.webm", "audio/webm;codecs=opus");
    ASSERT_EQ(r.status, 200) << r.raw;
    // Compares the JSON value with a string, so a missing transcript key, which reads as null,
    // also fails.
    EXPECT_EQ(r.body["transcript"], "");
}

TEST_F(Transcription, DictionaryCorrectionsApplyToTheTranscript)
{
    ASSERT_TRUE(server->running());
    const auto api = signUpAndIn(server->port());
    const auto audio = synthesise("please call the bank tomorrow morning", "speech2.webm", "-c:a libopus");
    const auto plain = api.upload("/api/transcribe", audio, "recording.webm", "audio/webm;codecs=opus");
    ASSERT_EQ(plain.status, 200);
    const auto words = plain.body["transcript"].get<std::string>();
    ASSERT_FALSE(words.empty());
    // Takes the text up to the first space. For a one-word transcript, find returns npos and
    // substr keeps the whole string.
    const auto firstWord = words.substr(0, words.find(' '));
    // Registers that word as a mishearing of Zyxt, so the second upload of the same audio must
    // start with Zyxt. rfind from position 0 tests only for a prefix.
    api.post("/api/dictionary", {{"target", "Zyxt"}, {"replacements", {firstWord}}});
    const auto corrected = api.upload("/api/transcribe", audio, "recording.webm", "audio/webm;codecs=opus");
    EXPECT_EQ(corrected.body["transcript"].get<std::string>().rfind("Zyxt", 0), 0U) << corrected.raw;
}

// A spoken sentence, half a minute of silence and the sentence again: longer than one piece.
std::vector<std::int16_t> longRecording()
{
    // The joined file is the speech, then 31 seconds of mono silence, then the same speech,
    // concatenated by ffmpeg's concat filter. The second sentence therefore starts after 30
    // seconds.
    const auto dir = tempDir();
    const auto speech = dir + "/piece-speech.wav";
    const auto joined = dir + "/piece-long.wav";
    const auto speak
        = "espeak-ng -v en-us -s 130 -w '" + speech + "' 'please call the bank tomorrow morning' 2>/dev/null";
    const auto join = "ffmpeg -nostdin -loglevel error -y -i '" + speech
        + "' -f lavfi -t 31 -i anullsrc=r=22050:cl=mono -i '" + speech
        + "' -filter_complex '[0:a][1:a][2:a]concat=n=3:v=0:a=1' '" + joined + "'";
    if (std::system(speak.c_str()) != 0 || std::system(join.c_str()) != 0)
        return {};
    auto pcm = zubd::decodeToMono16k(readFile(joined), 1800);
    // pcm.value is dereferenced only when the result tests true. Any failure returns an empty
    // vector, which the callers' size assertion reports.
    return pcm ? *pcm.value : std::vector<std::int16_t>{};
}

constexpr const char *kSphinxModel = "/usr/share/pocketsphinx/model/en-us";

TEST(PiecewiseTranscription, ALongRecordingComesBackPieceByPieceInOneTranscript)
{
    const auto pcm = longRecording();
    // A recording no longer than kLongestPiece samples would not be split, and counting breaks
    // would then prove nothing.
    ASSERT_GT(pcm.size(), zubd::SphinxTranscriber::kLongestPiece) << "espeak-ng or ffmpeg failed";
    zubd::SphinxTranscriber transcriber(kSphinxModel, 1800);
    int breaks = 0;
    // The callback runs between pieces, so one call is expected for a recording cut into two.
    const auto t = transcriber.recognise(pcm, [&] {
        ++breaks;
    });
    ASSERT_TRUE(t) << t.error;
    EXPECT_EQ(breaks, 1) << "two pieces, one turn for others between them";
    // The words of both sentences, timed from the start of the whole recording.
    const auto &segments = t.value->segments;
    // Segments that end before 10 s come from the first sentence, and segments that start after 30
    // s come from the second. Together they show that segment times are offsets into the whole
    // recording, not into each piece.
    const auto early = std::count_if(segments.begin(), segments.end(), [](const zubd::Segment &s) {
        return s.end < 10;
    });
    const auto late = std::count_if(segments.begin(), segments.end(), [](const zubd::Segment &s) {
        return s.start > 30;
    });
    EXPECT_GT(early, 0) << t.value->text;
    EXPECT_GT(late, 0) << t.value->text;
    std::string joined;
    for (const auto &s : segments)
        joined += (joined.empty() ? "" : " ") + s.text;
    EXPECT_EQ(t.value->text, joined) << "the pieces' words joined by a space";
}

TEST(PiecewiseTranscription, TwoRecordingsAreDecodedAtOnceOnTwoDecoders)
{
    const auto pcm = longRecording();
    ASSERT_GT(pcm.size(), zubd::SphinxTranscriber::kLongestPiece) << "espeak-ng or ffmpeg failed";
    zubd::SphinxTranscriber transcriber(kSphinxModel, 1800);
    // Both wait after their first piece until the other has finished its first too, then both
    // go on at the same moment: with one shared decoder the second would have to wait.
    std::mutex mutex;
    std::condition_variable changed;
    int firstPiecesDone = 0;
    // Runs between each thread's pieces. Each thread counts itself in, wakes the other and waits
    // until both have arrived. With this wait, both first pieces must finish before either second
    // piece starts. The 120 s limit ends the wait instead of hanging.
    const auto meet = [&] {
        std::unique_lock lock(mutex);
        ++firstPiecesDone;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(120), [&] {
            return firstPiecesDone == 2;
        });
    };
    std::string texts[2];
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back([&, i] {
            const auto t = transcriber.recognise(pcm, meet);
            if (t)
                texts[i] = t.value->text;
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(firstPiecesDone, 2);
    EXPECT_FALSE(texts[0].empty());
    EXPECT_EQ(texts[0], texts[1]) << "the same recording gives the same words on either decoder";
    // made counts the decoders loaded, and mostInUse is the peak number lent at the same time.
    // Both being 2 shows that the two recordings ran on separate decoders.
    EXPECT_EQ(transcriber.decoders().made(), 2U);
    EXPECT_EQ(transcriber.decoders().mostInUse(), 2U);
}

} // namespace
