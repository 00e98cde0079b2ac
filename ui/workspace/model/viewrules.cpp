/*
 * Pure functions that turn notes, transcript segments, counts and clock times into what the note
 * and home views show; contentCase relies on tabText, and speakerParagraphs relies on
 * speakerHeading.
 */
#include "ui/workspace/model/viewrules.h"

#include "ui/workspace/model/recentnotesmodel.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace ws {

QString tabText(const Note &note, NoteTab tab)
{
    switch (tab) {
    case NoteTab::Raw:
        return note.raw;
    case NoteTab::Mode:
        return note.modeOutput;
    case NoteTab::Clean:
        break;
    }
    // Clean, and any tab value the switch does not list, reads the cleaned text.
    return note.clean;
}

ContentCase contentCase(const Note &note, NoteTab tab, bool transcribing, bool processing)
{
    // Order decides the case: a running transcription or processing outranks anything about the
    // tab's text, and an empty Mode tab offers the chooser before NoContent is considered.
    if (transcribing)
        return ContentCase::Transcribing;
    if (processing)
        return ContentCase::Processing;
    if (tab == NoteTab::Clean && note.clean.isEmpty() && !note.raw.isEmpty())
        return ContentCase::CleaningUp;
    if (tab == NoteTab::Mode && note.modeOutput.isEmpty())
        return ContentCase::ModeChooser;
    if (tabText(note, tab).isEmpty())
        return ContentCase::NoContent;
    if (tab == NoteTab::Raw)
        return hasSpeakers(note) ? ContentCase::Speakers : ContentCase::PlainText;
    return ContentCase::Markdown;
}

bool hasSpeakers(const Note &note)
{
    return speakerCount(note) > 0;
}

int speakerCount(const Note &note)
{
    if (!note.segments)
        return 0;
    // A set is used, so a label shared by many segments counts once.
    QSet<QString> labels;
    for (const TranscriptSegment &segment : *note.segments) {
        if (segment.speaker && !segment.speaker->isEmpty())
            labels.insert(*segment.speaker);
    }
    return int(labels.size());
}

QString speakerChipText(int count)
{
    return QString::number(count) + (count == 1 ? u" speaker"_s : u" speakers"_s);
}

QString speakerHeading(const QString &label)
{
    QString heading = label;
    // SPEAKER_0 is tried first so a leading zero goes: "SPEAKER_05" becomes "Speaker 5", after
    // which SPEAKER_ no longer appears, while "SPEAKER_12" only matches the second prefix. Each
    // prefix replaces its first occurrence only.
    for (const QString &prefix : {u"SPEAKER_0"_s, u"SPEAKER_"_s}) {
        const qsizetype at = heading.indexOf(prefix);
        if (at >= 0)
            heading.replace(at, prefix.size(), u"Speaker "_s);
    }
    return heading;
}

QList<SpeakerParagraph> speakerParagraphs(const QList<TranscriptSegment> &segments)
{
    QList<SpeakerParagraph> paragraphs;
    QString previous;
    for (const TranscriptSegment &segment : segments) {
        const QString speaker = segment.speaker.value_or(QString());
        SpeakerParagraph paragraph;
        // A heading appears only where the speaker changes. previous also takes empty labels, so
        // A, then unlabelled, then A gives the second A a heading again.
        if (!speaker.isEmpty() && speaker != previous)
            paragraph.heading = speakerHeading(speaker);
        paragraph.text = segment.text.trimmed();
        paragraphs.append(paragraph);
        previous = speaker;
    }
    return paragraphs;
}

namespace {

// Where the greeting turns: afternoon from noon, evening from six, morning from midnight.
constexpr int AfternoonHour = 12;
constexpr int EveningHour = 18;
constexpr int HourMs = 60 * 60 * 1000;
constexpr int DayMs = 24 * HourMs;

} // namespace

QString greetingPart(QTime localTime)
{
    if (localTime.hour() < AfternoonHour)
        return u"morning"_s;
    if (localTime.hour() < EveningHour)
        return u"afternoon"_s;
    return u"evening"_s;
}

int msUntilGreetingChange(int msSinceMidnight)
{
    // For example, 11:00 is 39,600,000 ms, which is 3,600,000 before noon. Exactly noon is not
    // below the noon boundary, so it waits six hours for 18:00. After 18:00 the wait runs to
    // midnight.
    const int now = std::clamp(msSinceMidnight, 0, DayMs - 1);
    for (const int boundary : {AfternoonHour * HourMs, EveningHour * HourMs}) {
        if (now < boundary)
            return boundary - now;
    }
    return DayMs - now;
}

QString sessionsLine(int count)
{
    return QString::number(count) + (count == 1 ? u" session"_s : u" sessions"_s) + u" captured"_s;
}

bool isTodayLabel(const QString &label)
{
    // Any label that matches none of these three forms counts as not today.
    return label == u"Just now"_s || label.endsWith(u"m ago"_s) || label.endsWith(u"h ago"_s);
}

QString cardPreview(const QString &raw)
{
    return raw.isEmpty() ? u"No transcript"_s : textPreview(raw, 90);
}

QString openTodosText(int count)
{
    return QString::number(count) + (count == 1 ? u" open todo"_s : u" open todos"_s);
}

} // namespace ws
