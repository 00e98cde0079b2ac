/*
 * Turns one uploaded recording into a Transcript by posting it as a multipart form to an
 * OpenAI-compatible transcription endpoint and reading the verbose JSON reply. The form carries
 * the model, the response format, the audio bytes and, when the upload has vocabulary, a
 * comma-separated prompt capped at kPromptChars. An unreachable backend, a non-2xx status and an
 * unreadable body each become a Backend fault with a user-facing message, while backend details go
 * only to stderr. Segments are kept only with non-empty text, and their start, end and speaker are
 * set only where present with the right JSON type.
 */
#include "server/src/processing/openaitranscriber.h"

#include "server/src/processing/text.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace zubd {

Outcome<Transcript> OpenAiTranscriber::transcribe(const AudioUpload &audio)
{
    using nlohmann::json;
    // An upload without a name or type still gets both in its file part.
    const std::string filename = audio.filename.empty() ? "recording.webm" : audio.filename;
    const std::string type = audio.contentType.empty() ? "application/octet-stream" : audio.contentType;
    std::vector<FormFile> parts{{"model", m_settings.model, "", ""},
                                {"response_format", "verbose_json", "", ""},
                                {"file", audio.bytes, filename, type}};
    // The prompt steers the model towards the spellings of names and terms it would
    // otherwise guess; the API reads only its last few hundred tokens.
    std::string prompt;
    for (const auto &word : audio.vocabulary) {
        // The +2 reserves room for the ", " separator, so the prompt never exceeds kPromptChars.
        // With 795 characters used, a 4-letter word gives 795 + 4 + 2 = 801 and ends the loop;
        // shorter words after it are not tried.
        if (prompt.size() + word.size() + 2 > kPromptChars)
            break;
        prompt += (prompt.empty() ? "" : ", ") + word;
    }
    if (!prompt.empty())
        parts.push_back({"prompt", prompt, "", ""});
    const auto reply = m_fetch.postMultipart(m_settings.baseUrl + "/audio/transcriptions",
                                             {{"Authorization", "Bearer " + m_settings.apiKey}}, parts);
    // The fetch reports status 0 when no HTTP answer came back; its error text is logged but not
    // passed to the caller.
    if (reply.status == 0) {
        std::cerr << "zubd: transcription backend unreachable: " << reply.error << '\n';
        return Outcome<Transcript>::fail("The transcription service could not be reached.", Fault::Backend);
    }
    // Parsing with exceptions turned off yields a discarded value for a malformed body instead of
    // throwing, so the type checks below reject it.
    const auto body = json::parse(reply.body, nullptr, false);
    if (reply.status < 200 || reply.status > 299) {
        // The backend's own text can quote the key it was sent, so it goes to the operator's
        // log only.
        std::string detail;
        if (body.is_object() && body.contains("error") && body["error"].is_object()
            && body["error"].value("message", json()).is_string())
            detail = shorten(validUtf8(body["error"]["message"].get<std::string>()), 300);
        std::cerr << "zubd: transcription backend answered " << reply.status << (detail.empty() ? "" : ": ") << detail
                  << '\n';
        return Outcome<Transcript>::fail("The transcription service failed.", Fault::Backend);
    }
    if (!body.is_object() || !body.contains("text") || !body["text"].is_string())
        return Outcome<Transcript>::fail("The transcription service sent an answer this server cannot read.",
                                         Fault::Backend);
    Transcript out;
    // Segment texts are trimmed on their own and dropped when that leaves them empty.
    out.text = trim(body["text"].get<std::string>());
    if (body.contains("segments") && body["segments"].is_array()) {
        for (const auto &s : body["segments"]) {
            if (!s.is_object() || !s.contains("text") || !s["text"].is_string())
                continue;
            Segment seg;
            seg.text = trim(s["text"].get<std::string>());
            if (s.contains("start") && s["start"].is_number())
                seg.start = s["start"].get<double>();
            if (s.contains("end") && s["end"].is_number())
                seg.end = s["end"].get<double>();
            if (s.contains("speaker") && s["speaker"].is_string())
                seg.speaker = s["speaker"].get<std::string>();
            if (!seg.text.empty())
                out.segments.push_back(std::move(seg));
        }
    }
    return Outcome<Transcript>::ok(out);
}

} // namespace zubd
