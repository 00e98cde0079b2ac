#pragma once

#include "server/src/net/httpfetch.h"
#include "server/src/processing/transcriber.h"

namespace zubd {

struct TranscriptionSettings
{
    std::string baseUrl;
    std::string apiKey;
    std::string model;
};

// Sends the recording as it came to any OpenAI-compatible transcription endpoint, with the
// user's dictionary words as the prompt, and reads its verbose JSON (text and timed segments).
class OpenAiTranscriber final : public Transcriber
{
public:
    OpenAiTranscriber(TranscriptionSettings settings, HttpFetch &fetch)
        : m_settings(std::move(settings))
        , m_fetch(fetch)
    { }

    static constexpr std::size_t kPromptChars = 800;

    Outcome<Transcript> transcribe(const AudioUpload &audio) override;

private:
    TranscriptionSettings m_settings;
    HttpFetch &m_fetch;
};

} // namespace zubd
