#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Captured audio as interleaved float samples in -1..1.
struct AudioFormatInfo
{
    int sampleRate = 48000;
    int channels = 1;
};

using AudioFramesHandler = std::function<void(const float *interleaved, qsizetype frames)>;

// A microphone. Frames arrive on the thread that opened it, in capture order, until close().
class AudioSource
{
public:
    virtual ~AudioSource() = default;
    // Opens the device and starts capturing; an error message when that is impossible.
    [[nodiscard]] virtual std::optional<QString> open(AudioFramesHandler onFrames) = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual AudioFormatInfo format() const = 0;
    [[nodiscard]] virtual QString deviceName() const = 0;
    // After a failed open(): the system has no audio input at all (rather than one that
    // refused to open).
    [[nodiscard]] virtual bool deviceMissing() const { return false; }
};

// Makes a fresh source for each recording (the system default input may change between).
class AudioSourceFactory
{
public:
    virtual ~AudioSourceFactory() = default;
    [[nodiscard]] virtual std::unique_ptr<AudioSource> create() = 0;
};
