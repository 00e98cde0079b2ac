#pragma once

#include "ui/workspace/model/clientrecords.h"
#include "ui/workspace/model/notecontent.h"

#include <QList>
#include <QString>
#include <QTime>

// Pure rules behind the note and home views.
namespace ws {

using ContentCase = NoteContentCases::ContentCase;

// The text a note tab shows.
[[nodiscard]] QString tabText(const Note &note, NoteTab tab);
[[nodiscard]] ContentCase contentCase(const Note &note, NoteTab tab, bool transcribing, bool processing);

// The note's segments carry at least one non-empty speaker label.
[[nodiscard]] bool hasSpeakers(const Note &note);
// Distinct non-empty speaker labels, and the chip reading "N speakers" / "1 speaker".
[[nodiscard]] int speakerCount(const Note &note);
[[nodiscard]] QString speakerChipText(int count);
// "SPEAKER_00" → "Speaker 0", "SPEAKER_12" → "Speaker 12"; other labels unchanged.
[[nodiscard]] QString speakerHeading(const QString &label);

struct SpeakerParagraph
{
    QString heading; // empty: the same speaker goes on
    QString text;
};
[[nodiscard]] QList<SpeakerParagraph> speakerParagraphs(const QList<TranscriptSegment> &segments);

// "morning" before 12, "afternoon" before 18, "evening" otherwise.
[[nodiscard]] QString greetingPart(QTime localTime);
// Milliseconds from `msSinceMidnight` (local time, 0 to a day) to the greeting's next change:
// noon, six or midnight. A time exactly on one waits for the following one, so a view that
// stays open re-arms one timer with this after each change instead of polling the clock.
[[nodiscard]] int msUntilGreetingChange(int msSinceMidnight);
// "1 session captured", "3 sessions captured".
[[nodiscard]] QString sessionsLine(int count);
// A date label that refers to today: "Just now", "… m ago", "… h ago".
[[nodiscard]] bool isTodayLabel(const QString &label);
// A card's preview: the first 90 characters of the raw text, or "No transcript".
[[nodiscard]] QString cardPreview(const QString &raw);
// "1 open todo", "3 open todos".
[[nodiscard]] QString openTodosText(int count);

} // namespace ws
