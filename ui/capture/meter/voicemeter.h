#pragma once

#include <QtGlobal>
#include <array>
#include <cstdint>
#include <vector>

struct kiss_fftr_state;

// The live level of the microphone: the mean of a 256-bin byte spectrum (0..255) of the
// latest 512 samples, computed as a Web Audio analyser does (Blackman window, 1/N scaled
// DFT, smoothing 0.3, -100..-30 dB mapped to bytes). Fed with every captured frame; read
// on demand. All buffers are allocated at construction.
class VoiceMeter
{
public:
    static constexpr int FftSize = 512;
    static constexpr int BinCount = FftSize / 2;
    static constexpr double Smoothing = 0.3;
    static constexpr double MinDecibels = -100.0;
    static constexpr double MaxDecibels = -30.0;

    VoiceMeter();
    ~VoiceMeter();
    VoiceMeter(const VoiceMeter &) = delete;
    VoiceMeter &operator=(const VoiceMeter &) = delete;

    // Interleaved samples in -1..1; several channels are averaged into one.
    void push(const float *interleaved, qsizetype frames, int channels);
    // Takes a reading: refreshes dataArray() and returns its mean.
    double check();
    // Stops taking samples; the meter is not read afterwards.
    void disconnect() { m_connected = false; }

    [[nodiscard]] const std::array<std::uint8_t, BinCount> &dataArray() const { return m_bytes; }

private:
    std::array<float, FftSize> m_ring{};
    int m_writeAt = 0;
    bool m_connected = true;
    std::array<float, FftSize> m_window{};
    std::array<float, FftSize> m_frame{};
    std::vector<float> m_spectrum; // FftSize + 2 floats: kiss_fft_cpx[BinCount + 1]
    std::array<double, BinCount> m_smoothed{};
    std::array<std::uint8_t, BinCount> m_bytes{};
    kiss_fftr_state *m_fft = nullptr;
};
