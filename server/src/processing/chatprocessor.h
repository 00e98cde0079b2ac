#pragma once

#include "server/src/net/httpfetch.h"
#include "server/src/processing/textprocessor.h"

namespace zubd {

struct ChatSettings
{
    std::string baseUrl; // e.g. https://api.example.com/v1
    std::string apiKey;
    std::string model;
};

// Processing by any OpenAI-compatible chat completions endpoint. User texts always travel
// as quoted data inside the user message; the instructions live in the system message.
class ChatProcessor final : public TextProcessor
{
public:
    ChatProcessor(ChatSettings settings, HttpFetch &fetch)
        : m_settings(std::move(settings))
        , m_fetch(fetch)
    { }

    Outcome<std::string> clean(const std::string &transcript) override;
    Outcome<std::string> applyMode(const std::string &transcript, const std::string &modePrompt) override;
    Outcome<std::string> answer(const std::string &question, const std::vector<ChatTurn> &history,
                                const std::vector<NoteText> &notes) override;
    Outcome<std::string> digest(const std::vector<DayNote> &todaysNotes, const std::vector<Todo> &openTodos) override;
    Outcome<std::vector<std::string>> extractTodos(const std::string &text) override;

private:
    Outcome<std::string> complete(const std::string &system, const std::string &user);

    ChatSettings m_settings;
    HttpFetch &m_fetch;
};

} // namespace zubd
