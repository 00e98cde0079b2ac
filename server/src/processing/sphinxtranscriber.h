#pragma once

#include "server/src/processing/decoderpool.h"
#include "server/src/processing/transcriber.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zubd {

// Offline recognition with pocketsphinx and its US English model. Each recording being
// decoded has a decoder of its own (loaded on first need, then kept), and a long recording is
// decoded in pieces of about half a minute, the decoder going back to the pool between them.
class SphinxTranscriber final : public Transcriber
{
public:
    static constexpr int kSampleRate = 16000;
    // Pieces end at the quietest moment of their last 10 seconds, so at most 30 s long.
    static constexpr std::size_t kLongestPiece = 30 * kSampleRate;
    static constexpr std::size_t kCutSearch = 10 * kSampleRate;
    // Each decoder holds its own copy of the model; more than this many at once wait.
    static constexpr std::size_t kMostDecoders = 16;

    SphinxTranscriber(std::string modelDir, int maxSeconds);
    SphinxTranscriber(const SphinxTranscriber &) = delete;
    SphinxTranscriber &operator=(const SphinxTranscriber &) = delete;

    Outcome<Transcript> transcribe(const AudioUpload &audio) override;
    // Recognition of already decoded 16 kHz mono samples; `betweenPieces` runs after each
    // piece but the last, with no decoder held.
    Outcome<Transcript> recognise(const std::vector<std::int16_t> &pcm,
                                  const std::function<void()> &betweenPieces = {});

    [[nodiscard]] const DecoderPool &decoders() const { return m_decoders; }

private:
    ps_decoder_s *loadDecoder() const;

    std::string m_modelDir;
    int m_maxSeconds;
    DecoderPool m_decoders;
};

} // namespace zubd
