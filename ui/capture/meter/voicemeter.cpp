/*
 * Estimates speech loudness from audio blocks. push() mixes each frame to mono into a ring of the
 * latest FftSize samples. check() applies a Blackman window (alpha 0.16), runs a real FFT, smooths
 * each bin's magnitude over calls, converts it to decibels mapped to 0–255, and returns the mean
 * byte. Nothing is recorded while `m_connected` is false.
 */
#include "ui/capture/meter/voicemeter.h"

#include <kiss_fftr.h>

#include <algorithm>

#include <cmath>
#include <numbers>

VoiceMeter::VoiceMeter()
    : m_spectrum(FftSize + 2)
    , m_fft(kiss_fftr_alloc(FftSize, 0, nullptr, nullptr))
{
    constexpr double alpha = 0.16;
    constexpr double a0 = (1.0 - alpha) / 2.0;
    constexpr double a1 = 0.5;
    constexpr double a2 = alpha / 2.0;
    for (int n = 0; n < FftSize; ++n) {
        const double x = 2.0 * std::numbers::pi * n / FftSize;
        // With alpha 0.16 the coefficients are 0.42, 0.5 and 0.08, which tapers both ends of the
        // frame to zero.
        m_window[n] = float(a0 - a1 * std::cos(x) + a2 * std::cos(2.0 * x));
    }
}

VoiceMeter::~VoiceMeter()
{
    kiss_fftr_free(m_fft);
}

void VoiceMeter::push(const float *interleaved, qsizetype frames, int channels)
{
    if (!m_connected || channels <= 0)
        return;
    for (qsizetype i = 0; i < frames; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < channels; ++c)
            sum += interleaved[i * channels + c];
        // Channels are averaged, so a stereo frame of 0.5 and -0.5 stores 0.
        m_ring[m_writeAt] = sum / float(channels);
        m_writeAt = (m_writeAt + 1) % FftSize;
    }
}

double VoiceMeter::check()
{
    // Oldest sample first.
    for (int n = 0; n < FftSize; ++n)
        m_frame[n] = m_ring[(m_writeAt + n) % FftSize] * m_window[n];

    auto *bins = reinterpret_cast<kiss_fft_cpx *>(m_spectrum.data());
    kiss_fftr(m_fft, m_frame.data(), bins);

    constexpr double scale = 1.0 / FftSize;
    constexpr double bytesPerDecibel = 255.0 / (MaxDecibels - MinDecibels);
    unsigned sum = 0;
    for (int k = 0; k < BinCount; ++k) {
        const double magnitude = std::hypot(double(bins[k].r), double(bins[k].i)) * scale;
        double smoothed = Smoothing * m_smoothed[k] + (1.0 - Smoothing) * magnitude;
        // A NaN or infinity would otherwise stay in the smoothed value for good.
        if (!std::isfinite(smoothed))
            smoothed = 0.0;
        m_smoothed[k] = smoothed;

        std::uint8_t byte = 0;
        // A zero magnitude stays at byte 0, which also avoids taking log10 of zero.
        if (smoothed > 0.0) {
            const double decibels = 20.0 * std::log10(smoothed);
            // MinDecibels maps to 0 and MaxDecibels to 255, with values outside that range
            // clamped. Example: a magnitude of 0.01 is -40 dB.
            const double scaled = std::floor(bytesPerDecibel * (decibels - MinDecibels));
            byte = std::uint8_t(std::clamp(scaled, 0.0, 255.0));
        }
        m_bytes[k] = byte;
        sum += byte;
    }
    // The sum cannot exceed 255 × BinCount, and the result lies between 0 and 255.
    return double(sum) / BinCount;
}
