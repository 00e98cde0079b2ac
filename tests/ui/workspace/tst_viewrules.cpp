// The pure rules behind the note and home views: which content the note view shows, the
// speaker view, the greeting and the home view's counts and texts.
#include "ui/workspace/model/recentnotesmodel.h"
#include "ui/workspace/model/viewrules.h"

#include <QTest>

using namespace Qt::StringLiterals;
using ws::ContentCase;

// These declarations let the data tables carry notes, content cases and per-segment speaker lists.
Q_DECLARE_METATYPE(ws::Note)
Q_DECLARE_METATYPE(ContentCase)
using Speakers = QList<std::optional<QString>>;
Q_DECLARE_METATYPE(Speakers)

namespace {
// Segments default to nullopt, which keeps "no segments at all" distinct from a list of segments.
ws::Note note(const QString &raw, const QString &clean, const QString &modeOutput,
              std::optional<QList<TranscriptSegment>> segments = std::nullopt)
{
    ws::Note n;
    n.id = u"n1"_s;
    n.raw = raw;
    n.clean = clean;
    n.modeOutput = modeOutput;
    n.segments = std::move(segments);
    return n;
}

QList<TranscriptSegment> segments(const QList<std::optional<QString>> &speakers)
{
    QList<TranscriptSegment> list;
    int i = 0;
    for (const auto &speaker : speakers)
        list.append(TranscriptSegment{u"  part %1 \n"_s.arg(++i), speaker});
    return list;
}
} // namespace

class ViewRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // Precedence: transcribing beats everything, even an empty note, then processing. A Clean tab
    // with raw but no clean text is cleaning up. The Mode tab shows Markdown only with mode
    // output, otherwise the chooser, even on an empty note. An empty note on Clean or Raw has no
    // content. Raw shows speakers only when some segment has a non-empty label, otherwise plain
    // text.
    void contentCases_data()
    {
        QTest::addColumn<ws::Note>("note");
        QTest::addColumn<NoteTab>("tab");
        QTest::addColumn<bool>("transcribing");
        QTest::addColumn<bool>("processing");
        QTest::addColumn<ContentCase>("expected");

        const ws::Note full = note(u"raw"_s, u"clean"_s, u"output"_s);
        const ws::Note rawOnly = note(u"raw"_s, QString(), QString());
        const ws::Note empty = note(QString(), QString(), QString());
        const ws::Note speakers = note(u"raw"_s, u"clean"_s, QString(), segments({u"SPEAKER_00"_s, u"SPEAKER_01"_s}));
        // Neither a missing label nor an empty one counts as a speaker, so these segments fall
        // back to plain text.
        const ws::Note silent = note(u"raw"_s, u"clean"_s, QString(), segments({std::nullopt, u""_s}));

        QTest::newRow("transcribing beats everything")
            << full << NoteTab::Mode << true << true << ContentCase::Transcribing;
        QTest::newRow("transcribing on an empty note")
            << empty << NoteTab::Raw << true << false << ContentCase::Transcribing;
        QTest::newRow("processing") << full << NoteTab::Clean << false << true << ContentCase::Processing;
        QTest::newRow("cleaning up") << rawOnly << NoteTab::Clean << false << false << ContentCase::CleaningUp;
        QTest::newRow("mode output") << full << NoteTab::Mode << false << false << ContentCase::Markdown;
        QTest::newRow("mode chooser without output")
            << rawOnly << NoteTab::Mode << false << false << ContentCase::ModeChooser;
        QTest::newRow("mode chooser on an empty note")
            << empty << NoteTab::Mode << false << false << ContentCase::ModeChooser;
        QTest::newRow("no content, note tab") << empty << NoteTab::Clean << false << false << ContentCase::NoContent;
        QTest::newRow("no content, transcript tab")
            << empty << NoteTab::Raw << false << false << ContentCase::NoContent;
        QTest::newRow("speaker view") << speakers << NoteTab::Raw << false << false << ContentCase::Speakers;
        QTest::newRow("segments without speakers")
            << silent << NoteTab::Raw << false << false << ContentCase::PlainText;
        QTest::newRow("plain transcript") << full << NoteTab::Raw << false << false << ContentCase::PlainText;
        QTest::newRow("markdown note") << full << NoteTab::Clean << false << false << ContentCase::Markdown;
    }
    void contentCases()
    {
        QFETCH(ws::Note, note);
        QFETCH(NoteTab, tab);
        QFETCH(bool, transcribing);
        QFETCH(bool, processing);
        QFETCH(ContentCase, expected);
        QCOMPARE(ws::contentCase(note, tab, transcribing, processing), expected);
    }

    // "SPEAKER_NN" becomes "Speaker N" with leading zeros dropped, so "SPEAKER_00" gives "Speaker
    // 0" and "SPEAKER_12" gives "Speaker 12". Any other label is shown unchanged.
    void speakerHeadings_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("heading");
        QTest::newRow("00") << u"SPEAKER_00"_s << u"Speaker 0"_s;
        QTest::newRow("01") << u"SPEAKER_01"_s << u"Speaker 1"_s;
        QTest::newRow("12") << u"SPEAKER_12"_s << u"Speaker 12"_s;
        QTest::newRow("other") << u"Ana"_s << u"Ana"_s;
    }
    void speakerHeadings()
    {
        QFETCH(QString, label);
        QFETCH(QString, heading);
        QCOMPARE(ws::speakerHeading(label), heading);
    }

    // Every row gives one paragraph per segment. A paragraph gets a heading only when it does not
    // continue the previous speaker, and a segment without a speaker gets none. After such a gap,
    // the next SPEAKER_00 is headed again. The chip counts distinct labels.
    void speakerParagraphsAndChip_data()
    {
        QTest::addColumn<Speakers>("speakers");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QString>("chip");
        QTest::newRow("alternating") << Speakers{u"SPEAKER_00"_s, u"SPEAKER_01"_s, u"SPEAKER_00"_s}
                                     << QStringList{u"Speaker 0"_s, u"Speaker 1"_s, u"Speaker 0"_s} << u"2 speakers"_s;
        QTest::newRow("one speaker") << Speakers{u"SPEAKER_00"_s, u"SPEAKER_00"_s}
                                     << QStringList{u"Speaker 0"_s, QString()} << u"1 speaker"_s;
        QTest::newRow("gap keeps the speaker")
            << Speakers{u"SPEAKER_00"_s, std::nullopt, u"SPEAKER_00"_s}
            << QStringList{u"Speaker 0"_s, QString(), u"Speaker 0"_s} << u"1 speaker"_s;
    }
    void speakerParagraphsAndChip()
    {
        QFETCH(Speakers, speakers);
        QFETCH(QStringList, headings);
        QFETCH(QString, chip);
        const ws::Note n = note(u"raw"_s, QString(), QString(), segments(speakers));
        const QList<ws::SpeakerParagraph> paragraphs = ws::speakerParagraphs(*n.segments);
        QStringList got;
        for (const ws::SpeakerParagraph &p : paragraphs)
            got.append(p.heading);
        QCOMPARE(got, headings);
        // The first paragraph's text is "part 1", with the padding spaces and new line trimmed.
        QCOMPARE(paragraphs.first().text, u"part 1"_s);
        QCOMPARE(ws::speakerChipText(ws::speakerCount(n)), chip);
    }

    // The ranges are half-open: morning is from 00:00 up to 12:00, afternoon up to 18:00 and
    // evening up to midnight.
    void greetingBoundaries_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("part");
        QTest::newRow("00:00") << QTime(0, 0) << u"morning"_s;
        QTest::newRow("11:59") << QTime(11, 59) << u"morning"_s;
        QTest::newRow("12:00") << QTime(12, 0) << u"afternoon"_s;
        QTest::newRow("17:59") << QTime(17, 59) << u"afternoon"_s;
        QTest::newRow("18:00") << QTime(18, 0) << u"evening"_s;
        QTest::newRow("23:59") << QTime(23, 59) << u"evening"_s;
    }
    void greetingBoundaries()
    {
        QFETCH(QTime, time);
        QFETCH(QString, part);
        QCOMPARE(ws::greetingPart(time), part);
    }

    // The result is the milliseconds until the next of 12:00, 18:00 and 24:00. For example 09:30
    // waits 2 h 30 min, and exactly noon already counts as passed, so it waits 6 h. The row for a
    // full 24 h expects 1 ms.
    void greetingWaitsForTheNextBoundary_data()
    {
        constexpr int H = 60 * 60 * 1000;
        constexpr int M = 60 * 1000;
        QTest::addColumn<int>("msSinceMidnight");
        QTest::addColumn<int>("wait");
        QTest::newRow("midnight") << 0 << 12 * H;
        QTest::newRow("morning") << 9 * H + 30 * M << 2 * H + 30 * M;
        QTest::newRow("just before noon") << 12 * H - 1 << 1;
        QTest::newRow("noon") << 12 * H << 6 * H;
        QTest::newRow("afternoon") << 17 * H + 59 * M << M;
        QTest::newRow("six") << 18 * H << 6 * H;
        QTest::newRow("late evening") << 23 * H + 59 * M << M;
        QTest::newRow("past the day") << 24 * H << 1;
    }
    void greetingWaitsForTheNextBoundary()
    {
        QFETCH(int, msSinceMidnight);
        QFETCH(int, wait);
        QCOMPARE(ws::msUntilGreetingChange(msSinceMidnight), wait);
    }

    // Both count texts use the singular only for exactly 1. The card preview is 90 characters
    // including the ellipsis. Of 85 a's followed by " less time", the cut falls inside "less", so
    // the text goes back to the word's start and the space is dropped, leaving 85 a's plus the
    // ellipsis.
    void homeTexts()
    {
        QCOMPARE(ws::sessionsLine(0), u"0 sessions captured"_s);
        QCOMPARE(ws::sessionsLine(1), u"1 session captured"_s);
        QCOMPARE(ws::sessionsLine(5), u"5 sessions captured"_s);
        QCOMPARE(ws::openTodosText(1), u"1 open todo"_s);
        QCOMPARE(ws::openTodosText(2), u"2 open todos"_s);
        QCOMPARE(ws::cardPreview(QString()), u"No transcript"_s);
        QCOMPARE(ws::cardPreview(QString(100, u'a')), QString(89, u'a') + u'…'); // one long word
        QCOMPARE(ws::cardPreview(QString(85, u'a') + u" less time"_s), QString(85, u'a') + u'…');
    }

    // Relative labels (just now, minutes, hours) count as today, while "Yesterday", weekday names
    // and dates do not.
    void todayLabels_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("today");
        QTest::newRow("just now") << u"Just now"_s << true;
        QTest::newRow("minutes") << u"5m ago"_s << true;
        QTest::newRow("hours") << u"2h ago"_s << true;
        QTest::newRow("yesterday") << u"Yesterday"_s << false;
        QTest::newRow("weekday") << u"Monday"_s << false;
        QTest::newRow("date") << u"Mar 1"_s << false;
    }
    void todayLabels()
    {
        QFETCH(QString, label);
        QFETCH(bool, today);
        QCOMPARE(ws::isTodayLabel(label), today);
    }

    // The length includes the ellipsis. For "we need less time" with length 15, 14 characters end
    // inside "time", so the cut goes back to its start and the space is dropped, giving "we need
    // less…" (13). A single long word is cut hard. A character outside the Basic Multilingual
    // Plane takes two UTF-16 units and is never split, so "ab" plus that character with length 4
    // gives "ab…".
    void previewEndsAtAWord_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("preview");
        QTest::newRow("fits") << u"less time"_s << 9 << u"less time"_s;
        QTest::newRow("mid-word: back to the word's start") << u"we need less time"_s << 15 << u"we need less…"_s;
        QTest::newRow("cut at a space") << u"we need less time"_s << 13 << u"we need less…"_s;
        QTest::newRow("spaces before the cut dropped") << u"we   need"_s << 7 << u"we…"_s;
        QTest::newRow("one long word") << u"abcdefghij"_s << 5 << u"abcd…"_s;
        QTest::newRow("never half a character") << u"ab\U0001F600cdef"_s << 4 << u"ab…"_s;
    }
    void previewEndsAtAWord()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, preview);
        QCOMPARE(textPreview(text, length), preview);
        // The result never exceeds the given length, counted in UTF-16 units, in any row.
        QVERIFY(textPreview(text, length).size() <= length);
    }
};

// No application object is created, since these pure functions need neither an event loop nor a
// clipboard.
QTEST_APPLESS_MAIN(ViewRulesTest)
#include "tst_viewrules.moc"
