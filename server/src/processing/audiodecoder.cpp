/*
 * Decodes a recording held in memory into 16 kHz mono signed 16-bit samples with FFmpeg, stopping
 * once it runs past a length limit. MemoryReader, readPacket and seekPacket let FFmpeg read the
 * string as if it were a file. decodeToMono16k opens the container from that reader, picks the
 * best audio stream, and sends each packet through the decoder. Each decoded frame then goes
 * through Resampler, which appends the converted samples to one growing vector. The deleters tie
 * every FFmpeg object to a unique_ptr, so each early failure return frees whatever was already
 * allocated.
 */
#include "server/src/processing/audiodecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace zubd {

namespace {

// The output sample rate: 16000 samples make one second, so `maxSeconds * kRate` is the sample
// limit.
constexpr int kRate = 16000;
constexpr int kIoBuffer = 32 * 1024;
// Seconds of output decoded before the total length is estimated from the bytes read so far.
constexpr int kEstimateSeconds = 5;

// Holds a reference to the caller's bytes, so the string must outlive every FFmpeg object that
// reads through it.
struct MemoryReader
{
    const std::string &data;
    std::int64_t pos = 0;
};

// Copies at most `size` bytes from the current position and advances it; returns AVERROR_EOF once
// the data is used up.
int readPacket(void *opaque, std::uint8_t *buf, int size)
{
    auto *r = static_cast<MemoryReader *>(opaque);
    const auto left = static_cast<std::int64_t>(r->data.size()) - r->pos;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buf, r->data.data() + r->pos, static_cast<std::size_t>(n));
    r->pos += n;
    return n;
}

// A seek to any spot in [0, size] moves the position. Any target outside that range, or an unknown
// `whence`, returns -1.
std::int64_t seekPacket(void *opaque, std::int64_t offset, int whence)
{
    auto *r = static_cast<MemoryReader *>(opaque);
    const auto size = static_cast<std::int64_t>(r->data.size());
    // FFmpeg asks for the total size this way and does not expect the position to move.
    if (whence & AVSEEK_SIZE)
        return size;
    std::int64_t target = 0;
    // AVSEEK_FORCE is masked off so a forced seek is handled like a plain one.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = r->pos + offset;
        break;
    case SEEK_END:
        target = size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0 || target > size)
        return -1;
    r->pos = target;
    return target;
}

struct IoDeleter
{
    void operator()(AVIOContext *io) const
    {
        if (io) {
            // avio_context_free does not free the I/O buffer, so the buffer the context holds now
            // is freed first.
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};
struct FormatDeleter
{
    void operator()(AVFormatContext *f) const { avformat_close_input(&f); }
};
struct CodecDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct SwrDeleter
{
    void operator()(SwrContext *s) const { swr_free(&s); }
};
struct FrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

using DecodedSamples = Outcome<std::vector<std::int16_t>>;

class Resampler
{
public:
    bool open(const AVCodecContext &dec)
    {
        AVChannelLayout in{};
        // An unspecified order or a zero channel count falls back to the default layout for the
        // count, or mono when the count is 0.
        if (dec.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || dec.ch_layout.nb_channels == 0)
            av_channel_layout_default(&in, dec.ch_layout.nb_channels > 0 ? dec.ch_layout.nb_channels : 1);
        else
            av_channel_layout_copy(&in, &dec.ch_layout);
        AVChannelLayout out = AV_CHANNEL_LAYOUT_MONO;
        SwrContext *raw = nullptr;
        const int rc = swr_alloc_set_opts2(&raw, &out, AV_SAMPLE_FMT_S16, kRate, &in, dec.sample_fmt, dec.sample_rate,
                                           0, nullptr);
        av_channel_layout_uninit(&in);
        // Taken over even when setup failed, so a partly built context is still freed.
        m_swr.reset(raw);
        return rc >= 0 && swr_init(m_swr.get()) >= 0;
    }

    // A null frame flushes the samples the resampler still holds.
    bool push(const AVFrame *frame, std::vector<std::int16_t> &pcm)
    {
        const int inSamples = frame ? frame->nb_samples : 0;
        // The bound on output samples sizes the vector before conversion. The vector then shrinks
        // to the count actually written.
        const int room = swr_get_out_samples(m_swr.get(), inSamples);
        if (room < 0)
            return false;
        const auto at = pcm.size();
        pcm.resize(at + static_cast<std::size_t>(room));
        auto *out = reinterpret_cast<std::uint8_t *>(pcm.data() + at);
        const int got
            = swr_convert(m_swr.get(), &out, room,
                          frame ? const_cast<const std::uint8_t **>(frame->extended_data) : nullptr, inSamples);
        if (got < 0)
            return false;
        pcm.resize(at + static_cast<std::size_t>(got));
        return true;
    }

private:
    std::unique_ptr<SwrContext, SwrDeleter> m_swr;
};

// Whatever a container names by address is never opened: the recording is the only input.
int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

// The minutes are `maxSeconds` divided by 60, rounded down.
std::string tooLong(int maxSeconds)
{
    return "The recording is longer than this server transcribes (" + std::to_string(maxSeconds / 60) + " minutes).";
}

} // namespace

Outcome<std::vector<std::int16_t>> decodeToMono16k(const std::string &bytes, int maxSeconds)
{
    // Fails before any FFmpeg object is made.
    if (bytes.empty())
        return DecodedSamples::fail("The recording is empty.");
    // Damaged browser recordings make FFmpeg chatty; only real errors belong in the log.
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_ERROR);
        return true;
    }();
    (void)quiet;
    MemoryReader reader{bytes};
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(kIoBuffer));
    if (!buffer)
        return DecodedSamples::fail("Out of memory while decoding the recording.");
    std::unique_ptr<AVIOContext, IoDeleter> io(
        avio_alloc_context(buffer, kIoBuffer, 0, &reader, &readPacket, nullptr, &seekPacket));
    // The context was not made, so it does not own `buffer`, and the buffer must be freed here.
    if (!io) {
        av_free(buffer);
        return DecodedSamples::fail("Out of memory while decoding the recording.");
    }
    AVFormatContext *fmtRaw = avformat_alloc_context();
    if (!fmtRaw)
        return DecodedSamples::fail("Out of memory while decoding the recording.");
    fmtRaw->pb = io.get();
    // With custom I/O set, closing the format context leaves `io` alone; `io` is freed by its own
    // unique_ptr.
    fmtRaw->flags |= AVFMT_FLAG_CUSTOM_IO;
    fmtRaw->io_open = &refuseNestedOpen;
    AVDictionary *openOptions = nullptr;
    // Only the listed containers are probed, and no protocol may be opened.
    av_dict_set(&openOptions, "format_whitelist", kAudioContainers, 0);
    av_dict_set(&openOptions, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&fmtRaw, nullptr, nullptr, &openOptions);
    av_dict_free(&openOptions);
    // On failure avformat_open_input frees the context itself, so it is wrapped only after
    // success.
    if (opened < 0)
        return DecodedSamples::fail("The recording is not in an audio format this server can read.");
    // Declared after `io`, so it is destroyed first, while the I/O context it reads through still
    // exists.
    std::unique_ptr<AVFormatContext, FormatDeleter> fmt(fmtRaw);
    fmt->io_open = &refuseNestedOpen;
    // For example, 600 seconds gives 9,600,000 samples.
    const std::int64_t maxSamples = std::int64_t{maxSeconds} * kRate;
    // The duration is in AV_TIME_BASE units (microseconds), so 600 seconds compares against
    // 600,000,000. A container that states its length fails here, before anything is decoded.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > std::int64_t{maxSeconds} * AV_TIME_BASE)
        return DecodedSamples::fail(tooLong(maxSeconds), Fault::TooLong);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0)
        return DecodedSamples::fail("The recording could not be read.");
    const AVCodec *codec = nullptr;
    const int stream = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (stream < 0 || !codec)
        return DecodedSamples::fail("The recording holds no audio this server can decode.");
    std::unique_ptr<AVCodecContext, CodecDeleter> dec(avcodec_alloc_context3(codec));
    if (!dec || avcodec_parameters_to_context(dec.get(), fmt->streams[stream]->codecpar) < 0
        || avcodec_open2(dec.get(), codec, nullptr) < 0)
        return DecodedSamples::fail("The recording's audio could not be decoded.");
    if (dec->sample_rate <= 0)
        return DecodedSamples::fail("The recording's audio has no sample rate.");
    Resampler resampler;
    if (!resampler.open(*dec))
        return DecodedSamples::fail("The recording's audio could not be converted.");

    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::vector<std::int16_t> pcm;
    // The samples are reserved once, from the container's duration or, when it does not
    // say (browser recordings), from the share of the file the first seconds took; growing
    // by doubling would hold up to twice the recording at its peak.
    if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
        pcm.reserve(static_cast<std::size_t>(
            std::min<std::int64_t>(maxSamples + kRate, av_rescale(fmt->duration, kRate, AV_TIME_BASE) + kRate)));
    // The estimate in the loop runs at most once, and not at all when the duration already sized
    // the vector.
    bool estimated = pcm.capacity() > 0;
    auto drain = [&]() -> bool {
        while (true) {
            // EAGAIN means the decoder wants another packet, and EOF comes after the flush. Both
            // end the drain without an error.
            const int rc = avcodec_receive_frame(dec.get(), frame.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
                return true;
            if (rc < 0)
                return false;
            const bool ok = resampler.push(frame.get(), pcm);
            av_frame_unref(frame.get());
            if (!ok)
                return false;
        }
    };
    while (av_read_frame(fmt.get(), packet.get()) >= 0) {
        // Checked before each packet, so the limit can be passed by up to one packet's output. The
        // check after the flush catches that.
        if (static_cast<std::int64_t>(pcm.size()) > maxSamples) {
            av_packet_unref(packet.get());
            return DecodedSamples::fail(tooLong(maxSeconds), Fault::TooLong);
        }
        // After 5 seconds (80,000 samples), the share of bytes read scales up to the whole file.
        // For example, 80,000 samples from 100,000 of 1,000,000 bytes gives 800,000. With 10% plus
        // a second, that reserves 896,000, capped at the limit plus a second.
        if (!estimated && pcm.size() >= static_cast<std::size_t>(kEstimateSeconds * kRate) && reader.pos > 0) {
            const auto total
                = static_cast<double>(pcm.size()) * static_cast<double>(bytes.size()) / static_cast<double>(reader.pos);
            pcm.reserve(static_cast<std::size_t>(
                std::min<double>(static_cast<double>(maxSamples + kRate), total * 1.1 + kRate)));
            estimated = true;
        }
        if (packet->stream_index == stream) {
            // A damaged packet is skipped; browsers' last slice is often cut short.
            if (avcodec_send_packet(dec.get(), packet.get()) >= 0 && !drain()) {
                av_packet_unref(packet.get());
                return DecodedSamples::fail("The recording's audio could not be decoded.");
            }
        }
        av_packet_unref(packet.get());
    }
    // A null packet switches the decoder into draining mode, so the drain returns its buffered
    // frames before EOF.
    avcodec_send_packet(dec.get(), nullptr);
    if (!drain() || !resampler.push(nullptr, pcm))
        return DecodedSamples::fail("The recording's audio could not be decoded.");
    if (static_cast<std::int64_t>(pcm.size()) > maxSamples)
        return DecodedSamples::fail(tooLong(maxSeconds), Fault::TooLong);
    return DecodedSamples::ok(std::move(pcm));
}

} // namespace zubd
