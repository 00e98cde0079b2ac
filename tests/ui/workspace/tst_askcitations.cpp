// Note citations of answers, drawn through the Markdown renderer's hooks: which markers
// become buttons, what the buttons say and open, and the note panel's text without markers;
// what a click on a note the list does not hold tells the user, by the service's answer.
#include "ui/workspace/views/ask/citationmarkdowntext.h"
#include "ui/workspace/views/ask/citationopener.h"
#include "ui/workspace/views/ask/citations.h"
#include "ui/workspace/model/listmodels.h"
#include "tests/support/workspacefixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// Builds a ws::Note with only an id and a title set. Every other field stays as a
// default-constructed ws::Note has it.
ws::Note note(const QString &id, const QString &title)
{
    ws::Note n;
    n.id = id;
    n.title = title;
    return n;
}

// The result of rendering rich text: what a reader sees, plus the citation buttons in document
// order, so each test row can compare both.
struct Drawn
{
    QString text; // as a reader sees it, non-breaking spaces as spaces
    QStringList buttons; // "address|label" of every citation button
};

Drawn draw(const QString &richText)
{
    QTextDocument document;
    document.setHtml(richText);
    Drawn drawn;
    // Non-breaking spaces become plain spaces, so expected fragments can be written with ordinary
    // spaces.
    drawn.text = document.toPlainText().replace(QChar::Nbsp, u' ');
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString href = fragment.charFormat().anchorHref();
            if (href.startsWith(u"zub-note:"_s))
                drawn.buttons.append(href + u'|' + fragment.text().replace(QChar::Nbsp, u' ').trimmed());
        }
    }
    return drawn;
}

} // namespace

class AskCitationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the Markdown, the buttons expected in order, and a piece of the drawn text. A
    // marker becomes a button only when it sits directly in paragraph text, which includes an item
    // of a loose list. Markers inside emphasis, strong emphasis, links, headings, tight-list items
    // or inline code stay as literal text, and so do markers whose identifier is upper-case, has a
    // dash or is empty.
    void markers_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("shown"); // a fragment of the drawn text

        // Labels keep the first 24 characters of the title: "Conversation about budgets" is cut to
        // "Conversation about budge" (24 characters), and " →" is added.
        QTest::newRow("in a paragraph, listed note")
            << u"We agreed on blue [note:a1] last week."_s << QStringList{u"zub-note:a1|Conversation about budge →"_s}
            << u"We agreed on blue "_s;
        // A note the list does not hold, or one without a title, still gets a button for its own
        // address, with the generic label "note →".
        QTest::newRow("note not in the list")
            << u"See [note:zz9]."_s << QStringList{u"zub-note:zz9|note →"_s} << u"See "_s;
        QTest::newRow("untitled note") << u"See [note:u0]"_s << QStringList{u"zub-note:u0|note →"_s} << u"See "_s;
        QTest::newRow("short title, several markers")
            << u"[note:b2] and [note:a1], then [note:b2]"_s
            << QStringList{u"zub-note:b2|Groceries →"_s, u"zub-note:a1|Conversation about budge →"_s,
                           u"zub-note:b2|Groceries →"_s}
            << u" and "_s;
        // The title's markup must come out as literal characters in the label rather than as bold
        // text. This shows that the renderer escapes the title.
        QTest::newRow("title with markup is escaped")
            << u"x [note:h7]"_s << QStringList{u"zub-note:h7|<b>Plan</b> & more →"_s} << u"x "_s;
        QTest::newRow("item of a loose list")
            << u"- one [note:b2]\n\n- two"_s << QStringList{u"zub-note:b2|Groceries →"_s} << u"one "_s;
        QTest::newRow("upper-case identifier") << u"See [note:ABC] now"_s << QStringList{} << u"See [note:ABC] now"_s;
        QTest::newRow("identifier with a dash") << u"See [note:a-1]"_s << QStringList{} << u"See [note:a-1]"_s;
        QTest::newRow("empty identifier") << u"See [note:]"_s << QStringList{} << u"See [note:]"_s;
        QTest::newRow("inside emphasis") << u"*see [note:b2]*"_s << QStringList{} << u"see [note:b2]"_s;
        QTest::newRow("inside strong emphasis") << u"**see [note:b2]**"_s << QStringList{} << u"see [note:b2]"_s;
        QTest::newRow("inside a link") << u"[see [note:b2]](https://example.com)"_s << QStringList{}
                                       << u"see [note:b2]"_s;
        QTest::newRow("inside a heading") << u"## Notes [note:b2]"_s << QStringList{} << u"Notes [note:b2]"_s;
        QTest::newRow("item of a tight list")
            << u"- one [note:b2]\n- two [note:a1]"_s << QStringList{} << u"one [note:b2]"_s;
        QTest::newRow("in inline code") << u"`[note:b2]`"_s << QStringList{} << u"[note:b2]"_s;
        // A Markdown link whose address is itself a citation address is drawn as plain text "open"
        // with no anchor, so only [note:…] markers can create buttons.
        QTest::newRow("address of its own is dropped") << u"[open](zub-note:b2)"_s << QStringList{} << u"open"_s;
    }
    void markers()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, buttons);
        QFETCH(QString, shown);
        // The list covers each labelling case: a1 has a title long enough to be cut, b2 a short
        // title, u0 no title, and h7 a title with markup.
        NoteListModel notes;
        notes.replaceAll({note(u"a1"_s, u"Conversation about budgets"_s), note(u"b2"_s, u"Groceries"_s),
                          note(u"u0"_s, QString()), note(u"h7"_s, u"<b>Plan</b> & more"_s)});
        CitationMarkdownText text;
        text.setNotes(&notes);
        text.setMarkdown(markdown);

        const Drawn drawn = draw(text.richText());
        QCOMPARE(drawn.buttons, buttons);
        // On failure, the whole drawn text is printed.
        QVERIFY2(drawn.text.contains(shown), qPrintable(drawn.text));
    }

    // The cut counts characters, not UTF-16 units. Here the title is 23 letters followed by an
    // emoji, 25 units in all. Cutting after 24 units would split the emoji's surrogate pair, but
    // the expected label keeps the whole emoji as the 24th character. A title of exactly 24
    // characters is kept whole. A missing title and an empty title both fall back to "note →".
    void titleIsCutByCharactersNotHalves()
    {
        // 23 letters and an emoji of two UTF-16 units: the emoji is the 24th character.
        const QString title = QString(23, u'x') + u"🎉 and more"_s;
        QCOMPARE(Citations::label(title), QString(23, u'x') + u"🎉 →"_s);
        QCOMPARE(Citations::label(QString(24, u'y')), QString(24, u'y') + u" →"_s);
        QCOMPARE(Citations::label(std::nullopt), u"note →"_s);
        QCOMPARE(Citations::label(QString()), u"note →"_s);
    }

    // The list starts empty, so k4 first renders with the generic label. Later changes to the list
    // redraw the text only when a cited note changes.
    void labelsFollowTheNotesList()
    {
        NoteListModel notes;
        CitationMarkdownText text;
        text.setNotes(&notes);
        text.setMarkdown(u"Decided in [note:k4]."_s);
        QCOMPARE(draw(text.richText()).buttons, QStringList{u"zub-note:k4|note →"_s});

        QSignalSpy redrawn(&text, &MarkdownText::richTextChanged);
        notes.append(note(u"other"_s, u"Unrelated"_s));
        // Appending a note that the text does not cite emits no richTextChanged. Appending k4
        // emits once, and retitling k4 emits once more, for a total of 2.
        QCOMPARE(redrawn.count(), 0); // nothing cited changed
        notes.append(note(u"k4"_s, u"Budget review"_s));
        QCOMPARE(draw(text.richText()).buttons, QStringList{u"zub-note:k4|Budget review →"_s});
        notes.update(u"k4"_s, [](ws::Note &n) {
            n.title = u"Budget review, final"_s;
        });
        QCOMPARE(draw(text.richText()).buttons, QStringList{u"zub-note:k4|Budget review, final →"_s});
        QCOMPARE(redrawn.count(), 2);
    }

    void clickingAButtonNamesTheCitedNote()
    {
        // No notes list is set here, so activating a citation does not depend on whether the note
        // is listed.
        CitationMarkdownText text;
        QSignalSpy activated(&text, &CitationMarkdownText::citationActivated);
        text.activateLink(Citations::address(u"b2"_s));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toString(), u"b2"_s);
        // An upper-case identifier, an empty identifier and an empty string are not valid citation
        // addresses. None of them emits, so the count stays at 1.
        text.activateLink(u"zub-note:B2"_s);
        text.activateLink(u"zub-note:"_s);
        text.activateLink(QString());
        QCOMPARE(activated.count(), 1);
    }

    // What a screen reader calls each link: a citation by its note's whole title (the button
    // shows only its start), an ordinary link by its text.
    void linksAreNamedForWhatTheyOpen_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("name");
        // The name uses the note's full title from the list, not the shortened text shown on the
        // button, and it ignores the non-breaking spaces in that text.
        QTest::newRow("listed note") << Citations::address(u"a1"_s) << u"\u00a0Conversation about budgets →\u00a0"_s
                                     << u"Open note “Conversation about budgets, part two”"_s;
        // An untitled note that is in the list is named "Untitled", while a note missing from the
        // list gets a generic name.
        QTest::newRow("untitled note") << Citations::address(u"u0"_s) << u"note →"_s << u"Open note “Untitled”"_s;
        QTest::newRow("unlisted note") << Citations::address(u"gone1"_s) << u"note →"_s << u"Open the cited note"_s;
        // For an ordinary link, the shown text is trimmed and inner whitespace collapses to one
        // space. Empty text falls back to the address.
        QTest::newRow("link") << u"https://example.com"_s << u" the\nsheet "_s << u"the sheet"_s;
        QTest::newRow("link without text") << u"https://example.com"_s << QString() << u"https://example.com"_s;
    }
    void linksAreNamedForWhatTheyOpen()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QFETCH(QString, name);
        NoteListModel notes;
        notes.replaceAll({note(u"a1"_s, u"Conversation about budgets, part two"_s), note(u"u0"_s, QString())});
        CitationMarkdownText text;
        text.setNotes(&notes);
        QCOMPARE(text.linkName(address, shown), name);
    }

    // Only status 200 opens the note. A 404 gets its own notice, and every other failure status
    // shares one generic notice.
    void citationOfAnUnlistedNote_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("opened");
        QTest::newRow("found") << 200 << QString() << true;
        QTest::newRow("not found") << 404 << u"That note no longer exists"_s << false;
        QTest::newRow("server error") << 500 << u"Couldn't open the note"_s << false;
        QTest::newRow("unavailable") << 503 << u"Couldn't open the note"_s << false;
        QTest::newRow("refused") << 403 << u"Couldn't open the note"_s << false;
    }
    void citationOfAnUnlistedNote()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        QFETCH(bool, opened);
        WorkspaceFixture f;
        // The list holds only a1, so citing c3 makes the opener ask the service for it.
        f.workspace.notes()->replaceAll({note(u"a1"_s, u"Standup"_s)});
        f.navigation.show(ViewId::Ask);
        const QJsonObject found{{u"id"_s, u"c3"_s},
                                {u"title"_s, u"Offsite plan"_s},
                                {u"createdAt"_s, u"2024-03-13T14:00:00Z"_s},
                                {u"raw"_s, u"we go on friday"_s}};
        f.service.on("GET", u"/api/notes/c3"_s)
            .reply(status, status == 200 ? dataOf(found) : QJsonObject{{u"error"_s, u"nope"_s}});
        CitationOpener opener({f.workspace, f.navigation, f.context.service(), f.time});
        QSignalSpy viewChanged(&f.navigation, &Navigation::viewChanged);
        QSignalSpy noticeShown(f.workspace.notice(), &Notice::visibleChanged);
        opener.open(u"c3"_s);
        // Each outcome emits exactly one of the two signals: a success changes the view, and a
        // failure shows the notice. QTRY keeps running the event loop until the asynchronous reply
        // has produced that single signal.
        QTRY_COMPARE(viewChanged.count() + noticeShown.count(), 1); // the answer has been handled
        QCOMPARE(f.navigation.view(), opened ? ViewId::Home : ViewId::Ask);
        QCOMPARE(f.navigation.noteViewShown(), opened);
        // On success, the fetched note is added to the list, giving a1 plus c3.
        QCOMPARE(f.workspace.notes()->count(), opened ? 2 : 1);
        // The notice text is read only while the notice is visible, so text left from earlier
        // counts as no notice.
        QCOMPARE(f.workspace.notice()->isVisible() ? f.workspace.notice()->text() : QString(), notice);
    }

    void panelTextHasNoMarkers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("shown");
        // A marker is removed together with the space before it, so "Blue [note:a1] won." becomes
        // "Blue won.". A line break before a marker is kept, as the next row shows.
        QTest::newRow("paragraph") << u"Blue [note:a1] won."_s << u"Blue won."_s;
        QTest::newRow("before a full stop") << u"It was blue [note:a1][note:b2]."_s << u"It was blue."_s;
        QTest::newRow("line breaks stay") << u"Blue\n[note:a1] won"_s << u"Blue\n won"_s;
        // Unlike the rendered buttons, stripping also works inside headings, emphasis, list items
        // and link text.
        QTest::newRow("everywhere") << u"# T [note:b2]\n\n- *x [note:c3]*\n- [l [note:d4]](https://e.com)"_s
                                    << u"# T\n\n- *x*\n- [l](https://e.com)"_s;
        QTest::newRow("not markers stay") << u"[note:ABC] [note:] [note:a_b]"_s << u"[note:ABC] [note:] [note:a_b]"_s;
    }
    void panelTextHasNoMarkers()
    {
        QFETCH(QString, answer);
        QFETCH(QString, shown);
        QCOMPARE(Citations::stripped(answer), shown);
        // Stripped text must leave nothing that citedIds still recognizes as a citation.
        QVERIFY(Citations::citedIds(Citations::stripped(answer)).isEmpty());
    }
};

QTEST_MAIN(AskCitationsTest)
#include "tst_askcitations.moc"
