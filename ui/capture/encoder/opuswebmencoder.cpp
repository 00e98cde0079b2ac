/*
 * Turns interleaved float samples into mono 48 kHz Opus packets muxed as WebM, all kept in memory.
 * create() runs open(), which builds the muxer with a custom write callback, the encoder, the
 * stream and header, the resampler and one reusable frame; on any failure it returns a message and
 * the destructor frees whatever exists. write() resamples into m_resampled, encodePending() cuts
 * it into codec frames for sendFrame(), and the muxer's output lands in m_pending through
 * writePacket(). takeChunk() and finish() hand m_pending out; after finish() writing does nothing.
 */
#include "ui/capture/encoder/opuswebmencoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Every output sample is at this rate, and the codec time base is 1/OutputRate, so pts count
// samples.
constexpr int OutputRate = 48000;
constexpr int IoBufferSize = 4096;

// Turns a negative libav error code into its text; the zeroed buffer keeps the string terminated.
QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

} // namespace

// A failed open() leaves a half-built encoder; returning only the message lets unique_ptr destroy
// it, and the destructor frees each part that was allocated.
std::variant<std::unique_ptr<OpusWebmEncoder>, QString> OpusWebmEncoder::create(AudioFormatInfo input, int bitrate)
{
    std::unique_ptr<OpusWebmEncoder> encoder(new OpusWebmEncoder);
    if (auto error = encoder->open(input, bitrate))
        return *error;
    return encoder;
}

std::optional<QString> OpusWebmEncoder::open(AudioFormatInfo input, int bitrate)
{
    m_input = input;
    if (input.channels <= 0 || input.sampleRate <= 0)
        return u"invalid input format"_s;

    const AVCodec *codec = avcodec_find_encoder_by_name("libopus");
    if (!codec)
        return u"the Opus encoder is not available"_s;

    int rc = avformat_alloc_output_context2(&m_format, nullptr, "webm", nullptr);
    if (rc < 0 || !m_format)
        return u"WebM muxer: "_s + avError(rc);

    // The callback is write-only with no seek, so the muxer can never go back. If the context
    // can't be made the buffer is freed here; otherwise the destructor frees it through
    // m_io->buffer.
    auto *ioBuffer = static_cast<unsigned char *>(av_malloc(IoBufferSize));
    m_io = avio_alloc_context(ioBuffer, IoBufferSize, 1, this, nullptr, &OpusWebmEncoder::writePacket, nullptr);
    if (!m_io) {
        av_free(ioBuffer);
        return u"out of memory"_s;
    }
    m_format->pb = m_io;
    // Marks pb as the caller's, so avformat_free_context leaves it and the destructor frees it
    // itself.
    m_format->flags |= AVFMT_FLAG_CUSTOM_IO;

    m_codec = avcodec_alloc_context3(codec);
    // The encoder takes mono float at 48 kHz; the resampler built below converts any input to
    // exactly this.
    m_codec->sample_fmt = AV_SAMPLE_FMT_FLT;
    m_codec->sample_rate = OutputRate;
    av_channel_layout_default(&m_codec->ch_layout, 1);
    m_codec->bit_rate = bitrate;
    m_codec->time_base = AVRational{1, OutputRate};
    if (m_format->oformat->flags & AVFMT_GLOBALHEADER)
        m_codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(m_codec->priv_data, "application", "voip", 0);
    av_opt_set(m_codec->priv_data, "vbr", "on", 0);
    rc = avcodec_open2(m_codec, codec, nullptr);
    if (rc < 0)
        return u"Opus encoder: "_s + avError(rc);

    AVStream *stream = avformat_new_stream(m_format, nullptr);
    if (!stream)
        return u"out of memory"_s;
    // The muxer may change this during avformat_write_header, which is why sendFrame rescales
    // packet times.
    stream->time_base = m_codec->time_base;
    avcodec_parameters_from_context(stream->codecpar, m_codec);

    AVDictionary *muxerOptions = nullptr;
    // Nothing can be rewritten once handed out: no seeking back for cues or duration.
    av_dict_set(&muxerOptions, "live", "1", 0);
    rc = avformat_write_header(m_format, &muxerOptions);
    av_dict_free(&muxerOptions);
    if (rc < 0)
        return u"WebM header: "_s + avError(rc);
    // Lets the destructor write a trailer only when a header exists.
    m_headerWritten = true;

    // E.g. 2 channels at 44100 Hz are mixed down to the codec's one channel and raised to 48000
    // Hz.
    AVChannelLayout inLayout;
    av_channel_layout_default(&inLayout, input.channels);
    rc = swr_alloc_set_opts2(&m_resampler, &m_codec->ch_layout, AV_SAMPLE_FMT_FLT, OutputRate, &inLayout,
                             AV_SAMPLE_FMT_FLT, input.sampleRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (rc < 0 || swr_init(m_resampler) < 0)
        return u"resampler: "_s + avError(rc);

    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_frame || !m_packet)
        return u"out of memory"_s;
    m_frame->format = AV_SAMPLE_FMT_FLT;
    m_frame->sample_rate = OutputRate;
    av_channel_layout_copy(&m_frame->ch_layout, &m_codec->ch_layout);
    // The frame holds exactly one codec frame; with libopus's default 20 ms frames that is 960
    // samples.
    m_frame->nb_samples = m_codec->frame_size;
    if (av_frame_get_buffer(m_frame, 0) < 0)
        return u"out of memory"_s;
    m_resampled.reserve(size_t(OutputRate));
    return std::nullopt;
}

OpusWebmEncoder::~OpusWebmEncoder()
{
    if (m_format && m_headerWritten && !m_finished)
        av_write_trailer(m_format);
    av_packet_free(&m_packet);
    av_frame_free(&m_frame);
    swr_free(&m_resampler);
    avcodec_free_context(&m_codec);
    if (m_format)
        avformat_free_context(m_format);
    if (m_io) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

// Called by AVIO when its buffer fills or is flushed; opaque is the encoder passed to
// avio_alloc_context.
int OpusWebmEncoder::writePacket(void *opaque, uint8_t *buf, int size)
{
    static_cast<OpusWebmEncoder *>(opaque)->m_pending.append(reinterpret_cast<const char *>(buf), size);
    return size;
}

std::optional<QString> OpusWebmEncoder::write(const float *interleaved, qsizetype frames)
{
    // After finish(), and for zero frames, this is a no-op that reports success.
    if (m_finished || frames <= 0)
        return std::nullopt;
    // Upper bound including samples the resampler still holds, so swr_convert is never cut short.
    const int room = swr_get_out_samples(m_resampler, int(frames));
    m_scratch.resize(size_t(std::max(room, 0)));
    auto *out = reinterpret_cast<uint8_t *>(m_scratch.data());
    const auto *in = reinterpret_cast<const uint8_t *>(interleaved);
    const int produced = swr_convert(m_resampler, &out, room, &in, int(frames));
    if (produced < 0)
        return u"resampler: "_s + avError(produced);
    m_resampled.insert(m_resampled.end(), m_scratch.begin(), m_scratch.begin() + produced);
    return encodePending(false);
}

// Consumes m_resampled in codec frames. E.g. frame size 960 and 2500 samples: two frames are sent
// and 580 kept for the next call; with final set, a third frame carries those 580 plus 380 zeros.
std::optional<QString> OpusWebmEncoder::encodePending(bool final)
{
    const size_t frameSize = size_t(m_codec->frame_size);
    size_t used = 0;
    while (m_resampled.size() - used >= frameSize || (final && used < m_resampled.size())) {
        // The encoder may still reference the previous frame's buffer; writing into it without
        // this would alter a queued frame.
        if (av_frame_make_writable(m_frame) < 0)
            return u"out of memory"_s;
        const size_t take = std::min(frameSize, m_resampled.size() - used);
        auto *dest = reinterpret_cast<float *>(m_frame->data[0]);
        std::copy_n(m_resampled.begin() + qsizetype(used), take, dest);
        // The last, partial frame is padded with silence.
        std::fill(dest + take, dest + frameSize, 0.0f);
        m_frame->pts = m_nextPts;
        // Advances by a whole frame even for the padded last one, so encodedSeconds() counts the
        // padding.
        m_nextPts += qint64(frameSize);
        used += take;
        if (auto error = sendFrame(m_frame))
            return error;
    }
    m_resampled.erase(m_resampled.begin(), m_resampled.begin() + qsizetype(used));
    return std::nullopt;
}

// Sends one frame, or nullptr to flush, then drains every ready packet; EAGAIN means more input is
// needed, EOF that the flush is done.
std::optional<QString> OpusWebmEncoder::sendFrame(AVFrame *frame)
{
    int rc = avcodec_send_frame(m_codec, frame);
    if (rc < 0)
        return u"Opus encoder: "_s + avError(rc);
    for (;;) {
        rc = avcodec_receive_packet(m_codec, m_packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return std::nullopt;
        if (rc < 0)
            return u"Opus encoder: "_s + avError(rc);
        av_packet_rescale_ts(m_packet, m_codec->time_base, m_format->streams[0]->time_base);
        m_packet->stream_index = 0;
        rc = av_write_frame(m_format, m_packet);
        av_packet_unref(m_packet);
        if (rc < 0)
            return u"WebM muxer: "_s + avError(rc);
    }
}

QByteArray OpusWebmEncoder::takeChunk()
{
    if (!m_finished) {
        // With a null packet the muxer flushes what it buffered; avio_flush then pushes the AVIO
        // buffer through writePacket into m_pending.
        av_write_frame(m_format, nullptr); // closes the running cluster
        avio_flush(m_format->pb);
    }
    return std::exchange(m_pending, QByteArray());
}

QByteArray OpusWebmEncoder::finish()
{
    if (m_finished)
        return std::exchange(m_pending, QByteArray());
    // Drain the resampler, then the encoder.
    const int room = swr_get_out_samples(m_resampler, 0);
    if (room > 0) {
        m_scratch.resize(size_t(room));
        auto *out = reinterpret_cast<uint8_t *>(m_scratch.data());
        const int produced = swr_convert(m_resampler, &out, room, nullptr, 0);
        if (produced > 0)
            m_resampled.insert(m_resampled.end(), m_scratch.begin(), m_scratch.begin() + produced);
    }
    (void)encodePending(true);
    (void)sendFrame(nullptr);
    // Setting m_finished afterwards keeps the destructor from writing a second trailer.
    av_write_trailer(m_format);
    avio_flush(m_format->pb);
    m_finished = true;
    return std::exchange(m_pending, QByteArray());
}

double OpusWebmEncoder::encodedSeconds() const
{
    return double(m_nextPts) / OutputRate;
}
