/*
 * Tests VoiceMeter: push takes interleaved float frames, check computes the spectrum and returns
 * an energy reading, and dataArray gives one byte per bin. ReferenceAnalyser recomputes that byte
 * spectrum with a direct DFT in double precision. Because it keeps its own smoothing state, the
 * meter can be compared with it bin by bin across readings. The cases are silence, a full-scale
 * tone at a bin centre, a quiet tone rising from silence, and a disconnected meter.
 */
#include "ui/capture/meter/voicemeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int N = VoiceMeter::FftSize;
constexpr int Rate = 48000;

// The analyser's byte spectrum written out plainly, in double precision, with a direct DFT.
class ReferenceAnalyser
{
public:
    // Applies a Blackman window (a = 0.16) and a DFT, divides the magnitude by N, and smooths as
    // 0.3 × previous + 0.7 × new. It then maps decibels so that −100 dB gives 0 and −30 dB gives
    // 255.
    std::vector<int> bytes(const std::vector<double> &last512)
    {
        std::vector<int> out(N / 2);
        for (int k = 0; k < N / 2; ++k) {
            std::complex<double> sum;
            for (int n = 0; n < N; ++n) {
                const double a = 0.16;
                const double w = (1 - a) / 2 - 0.5 * std::cos(2 * std::numbers::pi * n / N)
                    + a / 2 * std::cos(4 * std::numbers::pi * n / N);
                sum += last512[n] * w * std::polar(1.0, -2 * std::numbers::pi * k * n / N);
            }
            // Non-finite values are reset to 0 so they cannot poison later readings through
            // m_previous.
            double s = 0.3 * m_previous[k] + 0.7 * std::abs(sum) / N;
            if (!std::isfinite(s))
                s = 0;
            m_previous[k] = s;
            const double db = 20 * std::log10(s);
            // A zero magnitude gives −∞ dB, which clamps to byte 0. At 255/70 bytes per dB, −16.7
            // dB would be 303 and clamps to 255.
            out[k] = int(std::clamp(std::floor(255.0 / 70.0 * (db + 100.0)), 0.0, 255.0));
        }
        return out;
    }

private:
    std::vector<double> m_previous = std::vector<double>(N / 2, 0.0);
};

// Writes the same value into every channel. startFrame keeps the phase continuous when a tone is
// built in chunks.
std::vector<float> sine(double frequency, double amplitude, int frames, int channels, int startFrame = 0)
{
    std::vector<float> out(size_t(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const float v = float(amplitude * std::sin(2 * std::numbers::pi * frequency * (startFrame + i) / Rate));
        for (int c = 0; c < channels; ++c)
            out[size_t(i * channels + c)] = v;
    }
    return out;
}

TEST(VoiceMeter, SilenceReadsZero)
{
    VoiceMeter meter;
    // check returns 0 before any sample has been pushed.
    EXPECT_EQ(meter.check(), 0.0); // before any sample
    std::vector<float> silence(2 * 2048, 0.0f);
    meter.push(silence.data(), 2048, 2);
    EXPECT_EQ(meter.check(), 0.0);
    for (auto b : meter.dataArray())
        EXPECT_EQ(b, 0);
}

TEST(VoiceMeter, FullScaleSineAtABinCentre)
{
    // Bin 32 of a 512-point transform at 48 kHz: the window's main lobe spans bins 30..34.
    constexpr int bin = 32;
    // Bin 32 at 48 kHz with a 512-point transform is 32 × 48000 / 512 = 3000 Hz.
    const auto tone = sine(bin * double(Rate) / N, 1.0, N, 1);
    VoiceMeter meter;
    meter.push(tone.data(), N, 1);
    meter.check();
    const auto &bytes = meter.dataArray();
    // Centre: 0.7 * 0.42 / 2 = 0.147 (-16.7 dB); first neighbours 0.7 * 0.25 / 2 (-21.2 dB);
    // second neighbours 0.7 * 0.08 / 4 = 0.014 (-37.1 dB).
    EXPECT_EQ(bytes[bin], 255);
    EXPECT_EQ(bytes[bin - 1], 255);
    EXPECT_EQ(bytes[bin + 1], 255);
    // The second neighbours at −37.1 dB map to 255/70 × 62.9 ≈ 229.1, which floors to 229.
    EXPECT_EQ(bytes[bin - 2], 229);
    EXPECT_EQ(bytes[bin + 2], 229);
    for (int k = 0; k < VoiceMeter::BinCount; ++k) {
        if (std::abs(k - bin) > 2) {
            EXPECT_EQ(bytes[k], 0) << k;
        }
    }
}

TEST(VoiceMeter, StepFromSilenceRisesBySmoothing)
{
    VoiceMeter meter;
    ReferenceAnalyser reference;
    std::vector<double> window(N, 0.0);
    std::vector<float> silence(N, 0.0f);
    meter.push(silence.data(), N, 1);
    EXPECT_EQ(meter.check(), 0.0);
    // Feeds the reference the silent reading too, so both smoothers start from the same state.
    reference.bytes(window);

    // A quieter tone between bins, so that many bins sit inside the byte range.
    const double frequency = 1234.5;
    int frame = 0;
    std::vector<double> energies;
    for (int reading = 0; reading < 8; ++reading) {
        // 50 ms of stereo audio between readings, as the recording polls.
        const int frames = Rate / 20;
        // Each reading gets Rate / 20 = 2400 stereo frames, more than N, so the meter's window is
        // all tone from the first reading on.
        const auto chunk = sine(frequency, 0.05, frames, 2, frame);
        frame += frames;
        meter.push(chunk.data(), frames, 2);
        // Rebuilds the last N mono samples ending at the current frame, which is what the meter
        // should be analysing.
        for (int n = 0; n < N; ++n)
            window[n] = 0.05 * std::sin(2 * std::numbers::pi * frequency * (frame - N + n) / Rate);

        const double energy = meter.check();
        const auto expected = reference.bytes(window);
        double expectedSum = 0;
        for (int k = 0; k < VoiceMeter::BinCount; ++k) {
            EXPECT_NEAR(meter.dataArray()[k], expected[k], 1) << "reading " << reading << " bin " << k;
            expectedSum += expected[k];
        }
        // The energy reading tracks the reference's byte sum divided by 256, within 0.05.
        EXPECT_NEAR(energy, expectedSum / 256, 0.05);
        energies.push_back(energy);
    }
    // Each reading keeps 30% of the last: the level climbs for a few readings, then holds.
    EXPECT_LT(energies[0], energies[1]);
    // Smoothing keeps 30% of the previous reading, so the level climbs at first and holds by the
    // last two readings.
    EXPECT_LT(energies[1], energies[2]);
    EXPECT_NEAR(energies[6], energies[7], 0.5);
}

TEST(VoiceMeter, DisconnectedMeterTakesNoSamples)
{
    VoiceMeter meter;
    // After disconnect, push is ignored and check keeps returning 0.
    meter.disconnect();
    const auto tone = sine(3000, 1.0, N, 1);
    meter.push(tone.data(), N, 1);
    EXPECT_EQ(meter.check(), 0.0);
}

} // namespace
