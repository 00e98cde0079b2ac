/*
 * GoogleTest checks that OpusWebmEncoder output forms a WebM file that ffprobe accepts. The output
 * is gathered as the recorder gathers it: one chunk taken each second, then whatever finish
 * returns. The parameterised cases feed a 440 Hz sine at several input rates and channel counts.
 * They expect Opus in Matroska/WebM at 48000 Hz mono, lasting the fed time within 50 ms. A further
 * case checks that a single 10 ms write still gives a file ffprobe accepts.
 */
#include "tests/ui/capture/ffprobe.h"
#include "ui/capture/encoder/opuswebmencoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct EncoderCase
{
    int sampleRate;
    int channels;
    double seconds;
};

class Encoder : public testing::TestWithParam<EncoderCase>
{ };

TEST_P(Encoder, ChunksJoinIntoAWebmFileFfprobeAccepts)
{
    const auto c = GetParam();
    auto created = OpusWebmEncoder::create({c.sampleRate, c.channels});
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<OpusWebmEncoder>>(created))
        << std::get<QString>(created).toStdString();
    auto &encoder = *std::get<std::unique_ptr<OpusWebmEncoder>>(created);

    // Fed in 10 ms pieces, a chunk taken every second, as the recorder does.
    const int piece = c.sampleRate / 100;
    // For 2.5 s at 44100 Hz this is 250 pieces of 441 frames each. Chunks are taken after pieces
    // 100 and 200 only, so the chunk count is int(seconds), here 2.
    const int pieces = int(c.seconds * 100);
    std::vector<float> samples(size_t(piece * c.channels));
    QByteArray file;
    int chunks = 0;
    for (int p = 0; p < pieces; ++p) {
        for (int i = 0; i < piece; ++i) {
            // Every channel gets the same sample. samples holds the frames interleaved, and write
            // takes the frame count, not the float count.
            const double t = double(p * piece + i) / c.sampleRate;
            for (int ch = 0; ch < c.channels; ++ch)
                samples[size_t(i * c.channels + ch)] = float(0.3 * std::sin(2 * std::numbers::pi * 440 * t));
        }
        ASSERT_FALSE(encoder.write(samples.data(), piece).has_value());
        if ((p + 1) % 100 == 0) {
            const QByteArray chunk = encoder.takeChunk();
            EXPECT_FALSE(chunk.isEmpty()) << "a second of audio gives a chunk";
            file += chunk;
            ++chunks;
        }
    }
    file += encoder.finish();
    EXPECT_EQ(chunks, int(c.seconds));

    QString error;
    const auto probed = probeAudio(file, &error);
    ASSERT_TRUE(probed.has_value()) << error.toStdString();
    EXPECT_EQ(probed->formatName, QStringLiteral("matroska,webm"));
    EXPECT_EQ(probed->codecName, QStringLiteral("opus"));
    EXPECT_EQ(probed->sampleRate, 48000);
    EXPECT_EQ(probed->channels, 1);
    // The length comes from the last packet's end and must lie within 50 ms of the seconds fed.
    EXPECT_NEAR(probed->seconds, c.seconds, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Encoder,
                         testing::Values(EncoderCase{48000, 1, 3.0}, EncoderCase{44100, 2, 2.5},
                                         EncoderCase{16000, 1, 1.2}));

TEST(Encoder, ShortRecordingStillMakesAFile)
{
    auto created = OpusWebmEncoder::create({48000, 1});
    auto &encoder = *std::get<std::unique_ptr<OpusWebmEncoder>>(created);
    std::vector<float> tenMs(480, 0.1f);
    ASSERT_FALSE(encoder.write(tenMs.data(), 480).has_value());
    // Less than a second was written, yet a chunk is still taken before finish, in the same order
    // the recorder uses.
    const QByteArray file = encoder.takeChunk() + encoder.finish();
    const auto probed = probeAudio(file);
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(probed->codecName, QStringLiteral("opus"));
}

} // namespace
