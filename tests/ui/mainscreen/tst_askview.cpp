// The Ask view and the note view's ask panel on the offscreen platform, inside the real main
// screen and against the loopback FakeService. Screenshots of each state are written next to
// the test binary. Every test starts from a fresh screen.
#include "tests/support/testclassmain.h"
#include "ui/workspace/views/ask/askviewcontroller.h"
#include "tests/support/mainscreenharness.h"
#include "ui/workspace/views/ask/noteaskpanelcontroller.h"
#include "tests/support/screenshot.h"

#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QtQml/qqmlextensionplugin.h>

// Imports the app's QML modules as static plugins, so the main screen's QML types resolve inside
// this test binary.
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

QJsonObject noteJson(const QString &id, const QString &title)
{
    // The preview is built from the title, so each listed note gets its own preview text;
    // createdAt is the same for both notes.
    return {{u"id"_s, id},
            {u"title"_s, title},
            {u"createdAt"_s, u"2024-03-13T12:00:00Z"_s},
            {u"preview"_s, QString(u"Something said about "_s + title)}};
}

// Answers every request the main screen makes at start-up, plus the detail of each listed note. It
// must run before the screen is shown so that the first requests already find their replies.
void script(FakeService &service)
{
    service.on("GET", u"/api/notes"_s)
        .reply(200,
               dataOf(QJsonArray{noteJson(u"n1"_s, u"Pricing call with Ana and the finance team"_s),
                                 noteJson(u"n2"_s, u"Onboarding flow ideas"_s)}));
    // The remaining start-up lists are empty; only the notes matter to these tests.
    service.on("GET", u"/api/folders"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s).reply(200, dataOf(QJsonObject{{u"totalNotes"_s, 2}, {u"totalSeconds"_s, 60}}));
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"F5"_s}}));
    // Each note's detail names the other note as related, so n1's note view offers the related-n2
    // link that notePanel clicks to change notes.
    for (const QString &id : {u"n1"_s, u"n2"_s})
        service.on("GET", u"/api/notes/"_s + id)
            .reply(200,
                   dataOf(QJsonObject{{u"id"_s, id},
                                      {u"raw"_s, u"Shall we keep nine dollars?"_s},
                                      {u"clean"_s, u"Keep the **starter plan** at $9."_s},
                                      {u"relatedIds"_s, QJsonArray{id == u"n1"_s ? u"n2"_s : u"n1"_s}}}));
}

// One answer covering every case the tests check: a citation of a listed note (n1), a citation of
// an id that is not in the list (gone1), a citation inside emphasis within a list item, and an
// ordinary Markdown link.
const QString CitingAnswer = u"You kept the starter plan at nine dollars [note:n1] and want a single practice "
                             u"recording first [note:gone1].\n\n- *see [note:n2]*\n- [details](https://example.com)"_s;

// The text a reader sees in a Markdown display, non-breaking spaces as spaces.
QString shownText(QQuickItem *markdownView)
{
    // Yields an empty string when the item has no textDocument property, so a check on the result
    // fails instead of crashing.
    auto *document = markdownView->property("textDocument").value<QQuickTextDocument *>();
    return document ? document->textDocument()->toPlainText().replace(QChar::Nbsp, u' ') : QString();
}

// The colour a Markdown display draws the first piece of text holding `words` in.
QColor colourOf(QQuickItem *markdownView, const QString &words)
{
    auto *document = markdownView->property("textDocument").value<QQuickTextDocument *>();
    if (!document)
        return {};
    // Looks at one fragment at a time, and a fragment ends wherever the format changes. So `words`
    // must lie inside a single run of one format, or nothing is found.
    for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next()) {
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            const QString text = piece.fragment().text().replace(QChar::Nbsp, u' ');
            if (text.contains(words))
                return piece.fragment().charFormat().foreground().color();
        }
    }
    // When nothing matches, this returns an invalid colour, which never equals the accent, so the
    // comparison in the test fails.
    return {};
}

} // namespace

class AskViewTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test gets a new harness, and cleanup destroys it, so no state such as a scripted
        // reply or a conversation carries over between tests.
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        QVERIFY(m_screen->show());
        // Waits until the scripted notes are in the model, so citations to n1 and n2 can be
        // resolved.
        QTRY_COMPARE(m_screen->workspace().notes()->count(), 2);
    }
    void cleanup() { m_screen.reset(); }

    void emptyViewOffersSuggestions()
    {
        m_screen->navigation().show(ViewId::Ask);
        QTRY_VERIFY(item(u"askSuggestions"_s) && item(u"askSuggestions"_s)->isVisible());
        QCOMPARE(item(u"askPlaceholder"_s)->property("text").toString(), u"Ask about your notes..."_s);
        QCOMPARE(item(u"askHeading"_s)->property("text").toString(), u"Ask"_s);
        QVERIFY(item(u"askHeading"_s)->y() < item(u"askSubtitle"_s)->y());
        QCOMPARE(item(u"askSubtitle"_s)->property("text").toString(), u"Ask anything about what you've recorded"_s);
        QVERIFY(!item(u"askSend"_s)->property("active").toBool());
        screenshot(u"ask-empty.png"_s);

        // Choosing a suggestion only fills the field and arms the send button; the check after
        // settling confirms that no question was posted.
        QVERIFY(m_screen->click(u"askSuggestion2"_s));
        QCOMPARE(item(u"askField"_s)->property("text").toString(), u"Summarize my ideas about the product"_s);
        QVERIFY(item(u"askSend"_s)->property("active").toBool());
        QVERIFY(m_screen->settle());
        QVERIFY(m_screen->service.requestsTo("POST", u"/api/ask"_s).isEmpty());

        // Sends the question with Return from the focused field instead of the button. Once a
        // request goes out, the suggestions are hidden.
        m_screen->service.on("POST", u"/api/ask"_s).reply(200, QJsonObject{{u"answer"_s, u"Mostly onboarding."_s}});
        item(u"askField"_s)->forceActiveFocus();
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_COMPARE(m_screen->service.requestsTo("POST", u"/api/ask"_s).size(), 1);
        QTRY_VERIFY(!item(u"askSuggestions"_s)->isVisible());
    }

    void conversationWithCitations()
    {
        m_screen->service.on("POST", u"/api/ask"_s).reply(200, QJsonObject{{u"answer"_s, CitingAnswer}});
        m_screen->navigation().show(ViewId::Ask);
        ask(u"What did we decide about pricing?"_s);
        QTRY_VERIFY(item(u"answerText"_s, true));

        // Citations change the text the reader sees. The checks expect the listed note's citation
        // to show the start of its title followed by an arrow, and the unknown id to show as a
        // bare note arrow. They also expect the citation inside emphasis to stay as written.
        const QString shown = shownText(item(u"answerText"_s, true));
        QVERIFY2(shown.contains(u"nine dollars  Pricing call with Ana an →"_s), qPrintable(shown));
        QVERIFY2(shown.contains(u" note → "_s), qPrintable(shown));
        QVERIFY2(shown.contains(u"see [note:n2]"_s), qPrintable(shown));
        // Links and citations are drawn in the Theme's accent, which is read at 4.5:1.
        QQmlComponent reader(m_screen->view->engine());
        // Reads Theme.accent through a tiny inline component, so the expected colour is the same
        // value the views draw with. The local URL only gives the component a base; its content
        // comes from setData.
        reader.setData("import QtQml\nimport Zub.Common\nQtObject { readonly property color accent: Theme.accent }",
                       QUrl::fromLocalFile(u"/theme-reader.qml"_s));
        const std::unique_ptr<QObject> theme(reader.create());
        QVERIFY2(theme, qPrintable(reader.errorString()));
        const QColor accent = theme->property("accent").value<QColor>();
        QCOMPARE(colourOf(item(u"answerText"_s, true), u"details"_s), accent);
        QCOMPARE(colourOf(item(u"answerText"_s, true), u"Pricing call"_s), accent);
        // Bubbles keep to 85 % of the width, the user's on the right.
        QQuickItem *list = item(u"askMessages"_s);
        QQuickItem *user = item(u"userBubble"_s, true);
        // The one-pixel allowance absorbs rounding of the 85 % limit; the next check puts the
        // bubble's right edge within a pixel of the list's right edge.
        QVERIFY(user->width() <= 0.85 * list->width() + 1);
        QVERIFY(qAbs(user->mapToItem(list, QPointF(user->width(), 0)).x() - list->width()) < 1);
        QQuickItem *assistant = item(u"assistantBubble"_s, true);
        QVERIFY(assistant->width() <= 0.85 * list->width() + 1);
        QCOMPARE(assistant->mapToItem(list, QPointF(0, 0)).x(), 0.0);
        screenshot(u"ask-conversation.png"_s);

        // The citation of a listed note opens it in the home view.
        clickText(item(u"answerText"_s, true), u"Pricing call"_s);
        // Clicking the citation moves to Home with n1 selected and its note view shown.
        QTRY_COMPARE(m_screen->navigation().view(), ViewId::Home);
        QCOMPARE(m_screen->navigation().selectedNoteId(), u"n1"_s);
        QTRY_VERIFY(item(u"noteView"_s, true));
    }

    void citationOfAMissingNoteStaysOnAsk()
    {
        m_screen->service.on("POST", u"/api/ask"_s).reply(200, QJsonObject{{u"answer"_s, CitingAnswer}});
        m_screen->navigation().show(ViewId::Ask);
        ask(u"What did we decide?"_s);
        QTRY_VERIFY(item(u"answerText"_s, true));
        clickText(item(u"answerText"_s, true), u"note →"_s);
        // gone1 is not among the listed notes, so its citation only raises a notice and the view
        // stays on Ask.
        QTRY_COMPARE(m_screen->workspace().notice()->text(), u"That note no longer exists"_s);
        QCOMPARE(m_screen->navigation().view(), ViewId::Ask);
    }

    void waitingShowsTheReadingLine()
    {
        // The reply is held back for a minute, far longer than the test runs, so the waiting line
        // stays on screen while it is checked. The send button stays inactive while the request is
        // pending.
        m_screen->service.on("POST", u"/api/ask"_s).delay(60'000).reply(200, QJsonObject{{u"answer"_s, u"late"_s}});
        m_screen->navigation().show(ViewId::Ask);
        ask(u"Anything to follow up on?"_s);
        QTRY_VERIFY(item(u"conversationWaiting"_s, true));
        QCOMPARE(item(u"conversationWaiting"_s, true)
                     ->findChild<QQuickItem *>(u"waitingText"_s)
                     ->property("text")
                     .toString(),
                 u"Reading your notes..."_s);
        QVERIFY(!item(u"askSend"_s)->property("active").toBool());
        screenshot(u"ask-waiting.png"_s);
    }

    void narrowLayout()
    {
        m_screen->service.on("POST", u"/api/ask"_s).reply(200, QJsonObject{{u"answer"_s, CitingAnswer}});
        // At a width of 420 the view is inset 16 pixels on each side, giving 420 − 32 = 388. Its
        // top sits at least 68 pixels down the scene.
        m_screen->view->resize(420, 760);
        m_screen->navigation().show(ViewId::Ask);
        ask(u"What did we decide about pricing?"_s);
        QTRY_VERIFY(item(u"answerText"_s, true));
        QQuickItem *view = item(u"askView"_s, true);
        QTRY_COMPARE(view->mapToScene(QPointF(0, 0)).x(), 16.0);
        QVERIFY(view->mapToScene(QPointF(0, 0)).y() >= 68);
        QCOMPARE(view->width(), 420.0 - 32);
        screenshot(u"ask-narrow.png"_s);
    }

    void notePanel()
    {
        // A 400 ms delay keeps the panel in its waiting state long enough to check it and capture
        // a screenshot. It is still short enough for the later QTRY wait to see the answer arrive.
        m_screen->service.on("POST", u"/api/ask"_s).delay(400).reply(200, QJsonObject{{u"answer"_s, CitingAnswer}});
        m_screen->workspace().openNoteInHome(u"n1"_s);
        QTRY_VERIFY(item(u"noteAskButton"_s, true));
        QVERIFY(!item(u"noteAskPanel"_s, true));

        QVERIFY(m_screen->click(u"noteAskButton"_s));
        QTRY_VERIFY(item(u"noteAskPanel"_s, true));
        // Opening the panel moves keyboard focus into its field, so the typing below goes there
        // without a click.
        QTRY_VERIFY(item(u"noteAskField"_s)->hasActiveFocus());
        QVERIFY(item(u"noteAskHint"_s, true));
        QCOMPARE(item(u"noteAskPlaceholder"_s)->property("text").toString(), u"Ask this recording..."_s);
        QCOMPARE(item(u"noteAskSend"_s)->width(), 32.0);
        // The panel stays within 320 pixels of height, both empty and after an answer.
        QVERIFY(item(u"noteAskPanel"_s)->height() <= 320);
        screenshot(u"note-ask-empty.png"_s);

        type(u"Which numbers did I mention?"_s);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Return);
        QTRY_VERIFY(item(u"conversationWaiting"_s, true));
        QCOMPARE(item(u"conversationWaiting"_s, true)
                     ->findChild<QQuickItem *>(u"waitingText"_s)
                     ->property("text")
                     .toString(),
                 u"Thinking..."_s);
        // The hint disappears once a question has been sent.
        QVERIFY(!item(u"noteAskHint"_s, true));
        screenshot(u"note-ask-waiting.png"_s);

        QTRY_VERIFY(item(u"answerText"_s, true));
        const QString shown = shownText(item(u"answerText"_s, true));
        // In the note panel, citations appear neither as raw markers nor as arrow links.
        QVERIFY2(!shown.contains(u"[note:"_s) && !shown.contains(u"→"_s), qPrintable(shown));
        QQuickItem *list = item(u"noteAskMessages"_s);
        // Bubbles in the note panel may take up to 88 % of the list width, compared with 85 % in
        // the Ask view.
        QVERIFY(item(u"assistantBubble"_s, true)->width() <= 0.88 * list->width() + 1);
        QVERIFY(item(u"noteAskPanel"_s)->height() <= 320);
        screenshot(u"note-ask-conversation.png"_s);

        // Another note closes the panel; back on the first, the exchange is there again.
        QVERIFY(m_screen->click(u"related-n2"_s));
        QTRY_COMPARE(m_screen->navigation().selectedNoteId(), u"n2"_s);
        QTRY_VERIFY(!item(u"noteAskPanel"_s, true));
        m_screen->workspace().openNote(u"n1"_s);
        QTRY_VERIFY(item(u"noteAskButton"_s, true));
        QVERIFY(m_screen->click(u"noteAskButton"_s));
        QTRY_VERIFY(item(u"answerText"_s, true));
    }

private:
    QQuickItem *item(const QString &name, bool visibleOnly = false) const
    {
        // Searches the whole window content; with visibleOnly set, hidden items with the same name
        // are ignored.
        return findItem(m_screen->view->contentItem(), name, visibleOnly);
    }
    void screenshot(const QString &name) { QVERIFY(saveScreenshot(*m_screen->view, name)); }

    void type(const QString &text)
    {
        // Each character is sent as its Latin-1 key code, so typed text must stay within Latin-1.
        for (QChar c : text)
            QTest::keyClick(m_screen->view.get(), c.toLatin1());
    }

    // Types a question into the Ask view's field and sends it with the button.
    void ask(const QString &question)
    {
        QQuickItem *field = item(u"askField"_s);
        QVERIFY(field);
        field->forceActiveFocus();
        type(question);
        // Confirms the field received every keystroke before sending, so a focus problem fails
        // here instead of at the answer.
        QCOMPARE(field->property("text").toString(), question);
        QVERIFY(m_screen->click(u"askSend"_s));
    }

    // A click on the first occurrence of `text` in a Markdown display.
    void clickText(QQuickItem *markdownView, const QString &text)
    {
        auto *document = markdownView->property("textDocument").value<QQuickTextDocument *>();
        QVERIFY(document);
        // Matches against the same non-breaking-space-free text that shownText gives, so the
        // strings the tests search for use plain spaces.
        const int at = int(document->textDocument()->toPlainText().replace(QChar::Nbsp, u' ').indexOf(text));
        QVERIFY2(at >= 0, qPrintable(text));
        QRectF where;
        // Takes the rectangle of the third character of the match, so the click lands inside the
        // run and not on its leading edge next to other text.
        QMetaObject::invokeMethod(markdownView, "positionToRectangle", Q_RETURN_ARG(QRectF, where), Q_ARG(int, at + 2));
        const QPointF centre = markdownView->mapToScene(where.center());
        QTest::mouseClick(m_screen->view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    std::unique_ptr<MainScreenHarness> m_screen;
};

ZUB_TEST_CLASS(AskViewTest)
#include "tst_askview.moc"
