#pragma once

#include "server/src/processing/textprocessor.h"

namespace zubd {

// Rule-based processing that needs no network: filler and stutter removal, sentence
// casing and punctuation, sentence-level extraction chosen by the prompt's intent, and
// extractive answers with note citations.
class OfflineProcessor final : public TextProcessor
{
public:
    Outcome<std::string> clean(const std::string &transcript) override;
    Outcome<std::string> applyMode(const std::string &transcript, const std::string &modePrompt) override;
    Outcome<std::string> answer(const std::string &question, const std::vector<ChatTurn> &history,
                                const std::vector<NoteText> &notes) override;
    Outcome<std::string> digest(const std::vector<DayNote> &todaysNotes, const std::vector<Todo> &openTodos) override;
    Outcome<std::vector<std::string>> extractTodos(const std::string &text) override;

    enum class Intent { Actions, Decisions, Questions, Ideas, Summary };
    static Intent intentOf(const std::string &modePrompt);
    // The cleaned text without Markdown: casing, punctuation, no fillers or stutters.
    static std::string tidy(const std::string &transcript);
};

} // namespace zubd
