#pragma once

#include "server/src/processing/transcriber.h"

#include <cstdint>
#include <mutex>
#include <string>

struct ps_decoder_s;

namespace zubd {

// Offline recognition with pocketsphinx and its US English model. The decoder is loaded on
// first use and shared; one recording is decoded at a time.
class SphinxTranscriber final : public Transcriber
{
public:
    SphinxTranscriber(std::string modelDir, int maxSeconds);
    ~SphinxTranscriber() override;
    SphinxTranscriber(const SphinxTranscriber &) = delete;
    SphinxTranscriber &operator=(const SphinxTranscriber &) = delete;

    Outcome<Transcript> transcribe(const AudioUpload &audio) override;
    // Recognition of already decoded 16 kHz mono samples.
    Outcome<Transcript> recognise(const std::vector<std::int16_t> &pcm);

private:
    bool ensureDecoder();

    std::string m_modelDir;
    int m_maxSeconds;
    std::mutex m_mutex;
    ps_decoder_s *m_decoder = nullptr;
};

} // namespace zubd
