#pragma once

#include "ui/capture/audio/audiosource.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <variant>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVIOContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

// Speech to Opus in a WebM stream, written to memory. The bytes handed out by takeChunk()
// and finish() concatenate to one playable file. Not thread-safe: one thread at a time.
class OpusWebmEncoder
{
public:
    static constexpr auto MimeType = "audio/webm;codecs=opus";
    static constexpr int DefaultBitrate = 24'000; // VBR voice: about 180 KB per minute

    static std::variant<std::unique_ptr<OpusWebmEncoder>, QString> create(AudioFormatInfo input,
                                                                          int bitrate = DefaultBitrate);
    ~OpusWebmEncoder();
    OpusWebmEncoder(const OpusWebmEncoder &) = delete;
    OpusWebmEncoder &operator=(const OpusWebmEncoder &) = delete;

    // Interleaved samples in the input format. An error message when encoding failed.
    [[nodiscard]] std::optional<QString> write(const float *interleaved, qsizetype frames);
    // Closes the running cluster and returns every byte produced since the last call.
    [[nodiscard]] QByteArray takeChunk();
    // Encodes what is left, closes the stream and returns the last bytes. Write nothing after.
    [[nodiscard]] QByteArray finish();

    // Seconds of audio encoded so far.
    [[nodiscard]] double encodedSeconds() const;

private:
    OpusWebmEncoder() = default;
    std::optional<QString> open(AudioFormatInfo input, int bitrate);
    std::optional<QString> encodePending(bool final);
    std::optional<QString> sendFrame(AVFrame *frame);
    static int writePacket(void *opaque, uint8_t *buf, int size);

    AudioFormatInfo m_input;
    AVFormatContext *m_format = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVIOContext *m_io = nullptr;
    SwrContext *m_resampler = nullptr;
    AVFrame *m_frame = nullptr;
    AVPacket *m_packet = nullptr;
    std::vector<float> m_resampled; // mono 48 kHz samples waiting for a full codec frame
    std::vector<float> m_scratch;
    long long m_nextPts = 0;
    bool m_headerWritten = false;
    bool m_finished = false;
    QByteArray m_pending;
};
