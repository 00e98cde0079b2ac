#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Answers may cite notes with markers of the form "[note:<id>]", where the identifier is
// one or more lower-case ASCII letters or digits. Anything else in brackets is ordinary text.
namespace Citations {

// The identifiers cited in a text, in order of appearance, each once.
[[nodiscard]] QStringList citedIds(const QString &text);

// The text without any of its markers, each taken with the blanks before it (the note panel
// shows no citations).
[[nodiscard]] QString stripped(const QString &text);

// A citation button's label: the note's title cut to its first 24 characters, or "note"
// when the note is unknown or untitled, followed by " →".
inline constexpr int LabelTitleChars = 24;
[[nodiscard]] QString label(const std::optional<QString> &title);

// Address under which a citation button is drawn; no address from the text itself can take
// this form, since the Markdown renderer drops every address with a scheme of its own.
[[nodiscard]] QString address(const QString &noteId);
// The cited identifier of a button's address, or none for any other address.
[[nodiscard]] std::optional<QString> noteIdOf(const QString &address);

// Plain paragraph text as rich text, every marker replaced by a small accent button that
// links to address(id). `titleOf` gives a note's title, or none when the note is unknown.
// Everything else is escaped.
struct ButtonStyle
{
    QString color; // the accent
    QString background; // its faint tint
    int pixelSize = 13;
};
[[nodiscard]] QString withButtons(const QString &text,
                                  const std::function<std::optional<QString>(const QString &id)> &titleOf,
                                  const ButtonStyle &style);

} // namespace Citations
