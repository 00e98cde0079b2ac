#pragma once

#include "ui/capture/audio/audiosource.h"

#include <cmath>
#include <numbers>
#include <vector>

class FakeMicrophones;

// A microphone the test feeds by hand.
class FakeMicrophone final : public AudioSource
{
public:
    explicit FakeMicrophone(FakeMicrophones &owner)
        : m_owner(owner)
    { }
    ~FakeMicrophone() override;

    std::optional<QString> open(AudioFramesHandler onFrames) override
    {
        ++opens;
        if (refuse)
            return QStringLiteral("permission refused");
        m_handler = std::move(onFrames);
        setOpen(true);
        return std::nullopt;
    }
    void close() override
    {
        setOpen(false);
        m_handler = nullptr;
    }
    AudioFormatInfo format() const override { return {48000, 1}; }
    QString deviceName() const override { return QStringLiteral("Fake microphone"); }
    bool deviceMissing() const override { return missing; }

    // `ms` of a tone (or, with `noisy`, broadband noise that fills every bin of the
    // meter), in 10 ms periods; nothing when closed.
    void speak(int ms, double amplitude = 0.3, bool noisy = false)
    {
        std::vector<float> period(480);
        for (int p = 0; p < ms / 10; ++p) {
            for (int i = 0; i < 480; ++i) {
                const double t = double(m_frame++) / 48000;
                m_noise = m_noise * 1664525u + 1013904223u;
                const double value
                    = noisy ? double(m_noise) / 4294967296.0 * 2 - 1 : std::sin(2 * std::numbers::pi * 220 * t);
                period[size_t(i)] = float(amplitude * value);
            }
            if (m_handler)
                m_handler(period.data(), 480);
        }
    }

    bool refuse = false;
    bool missing = false; // with `refuse`: the system has no input at all
    bool isOpen = false;
    int opens = 0;

private:
    void setOpen(bool open);

    FakeMicrophones &m_owner;
    AudioFramesHandler m_handler;
    long long m_frame = 0;
    quint32 m_noise = 1;
};

class FakeMicrophones final : public AudioSourceFactory
{
public:
    std::unique_ptr<AudioSource> create() override
    {
        auto mic = std::make_unique<FakeMicrophone>(*this);
        mic->refuse = refuse || missing;
        mic->missing = missing;
        last = mic.get();
        return mic;
    }
    bool refuse = false;
    bool missing = false;
    // The latest microphone while the recording still holds it, else null.
    FakeMicrophone *last = nullptr;
    // Microphones open right now.
    int openNow = 0;
};

inline FakeMicrophone::~FakeMicrophone()
{
    setOpen(false);
    if (m_owner.last == this)
        m_owner.last = nullptr;
}

inline void FakeMicrophone::setOpen(bool open)
{
    if (open == isOpen)
        return;
    isOpen = open;
    m_owner.openNow += open ? 1 : -1;
}
