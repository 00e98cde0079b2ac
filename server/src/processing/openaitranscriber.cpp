#include "processing/openaitranscriber.h"

#include "processing/text.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace zubd {

Outcome<Transcript> OpenAiTranscriber::transcribe(const AudioUpload &audio)
{
    using nlohmann::json;
    const std::string filename = audio.filename.empty() ? "recording.webm" : audio.filename;
    const std::string type = audio.contentType.empty() ? "application/octet-stream" : audio.contentType;
    const auto reply = m_fetch.postMultipart(m_settings.baseUrl + "/audio/transcriptions",
                                             {{"Authorization", "Bearer " + m_settings.apiKey}},
                                             {{"model", m_settings.model, "", ""},
                                              {"response_format", "verbose_json", "", ""},
                                              {"file", audio.bytes, filename, type}});
    if (reply.status == 0) {
        std::cerr << "zubd: transcription backend unreachable: " << reply.error << '\n';
        return Outcome<Transcript>::fail("The transcription service could not be reached.");
    }
    const auto body = json::parse(reply.body, nullptr, false);
    if (reply.status < 200 || reply.status > 299) {
        std::cerr << "zubd: transcription backend answered " << reply.status << '\n';
        std::string message = "The transcription service failed.";
        if (body.is_object() && body.contains("error") && body["error"].is_object()
            && body["error"].value("message", json()).is_string())
            message += " " + body["error"]["message"].get<std::string>();
        return Outcome<Transcript>::fail(validUtf8(message));
    }
    if (!body.is_object() || !body.contains("text") || !body["text"].is_string())
        return Outcome<Transcript>::fail("The transcription service sent an answer this server cannot read.");
    Transcript out;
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
