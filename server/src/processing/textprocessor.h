#pragma once

#include "server/src/storage/storedrecords.h"

#include <optional>
#include <string>
#include <vector>

namespace zubd {

// Whose fault a failure is: the input the user sent (including one longer than this server
// takes), or a backend or engine this server depends on.
enum class Fault { Input, TooLong, Backend };

// A value or the text to show the user instead.
template<typename T>
struct Outcome
{
    std::optional<T> value;
    std::string error;
    Fault fault = Fault::Input;

    static Outcome ok(T v) { return Outcome{std::move(v), {}, Fault::Input}; }
    static Outcome fail(std::string message, Fault fault = Fault::Input)
    {
        return Outcome{std::nullopt, std::move(message), fault};
    }
    explicit operator bool() const { return value.has_value(); }
};

struct ChatTurn
{
    std::string role; // "user" or "assistant"
    std::string text;
};

// A note of the day with the name of its folder (none outside any folder).
struct DayNote : NoteText
{
    std::optional<std::string> folder;
};

// Everything done to texts after transcription. Dictionary corrections are applied by the
// callers before a text reaches here, so every processor sees the user's spellings.
class TextProcessor
{
public:
    virtual ~TextProcessor() = default;

    virtual Outcome<std::string> clean(const std::string &transcript) = 0;
    virtual Outcome<std::string> applyMode(const std::string &transcript, const std::string &modePrompt) = 0;
    // `notes` are the notes retrieved for the question, most relevant first; answers cite
    // them as [note:<id>], each citation standing directly in a paragraph's text.
    virtual Outcome<std::string> answer(const std::string &question, const std::vector<ChatTurn> &history,
                                        const std::vector<NoteText> &notes)
        = 0;
    // A review of the day: the notes by folder, open todos, counts; no citations.
    virtual Outcome<std::string> digest(const std::vector<DayNote> &todaysNotes, const std::vector<Todo> &openTodos)
        = 0;
    virtual Outcome<std::vector<std::string>> extractTodos(const std::string &text) = 0;
};

} // namespace zubd
