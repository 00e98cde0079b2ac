// The Ask view's conversation and the note panel's per-note conversations against the
// loopback FakeService: histories, the three reply outcomes, one question at a time per
// kind, answers landing under the note asked about, and what a citation click opens.
#include "ui/workspace/views/ask/askviewcontroller.h"
#include "ui/workspace/views/ask/noteaskpanelcontroller.h"
#include "tests/support/workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A listed note with a fixed date and raw text; only id and title vary.
ws::Note note(const QString &id, const QString &title)
{
    ws::Note n;
    n.id = id;
    n.title = title;
    n.date = u"Monday"_s;
    n.raw = u"something said"_s;
    return n;
}

// The body of a successful ask reply.
QJsonObject answer(const QString &text)
{
    return {{u"answer"_s, text}};
}

// Builds a `history` array in the form the requests are expected to carry: role and text per turn,
// in order.
QJsonArray turns(const QList<QPair<QString, QString>> &messages)
{
    QJsonArray array;
    for (const auto &[role, text] : messages)
        array.append(QJsonObject{{u"role"_s, role}, {u"text"_s, text}});
    return array;
}

// The Ask view's controller bound to the shared fixture's parts; the panel is the context's own.
struct Fixture : WorkspaceFixture
{
    // The model testers check the two message models for consistency on every change; a breach
    // fails the running test through QtTest.
    AskViewController ask;
    // A reference to the context's panel, so the panel's state is shared with the workspace in the
    // fixture.
    NoteAskPanelController &panel = context.noteAsk();
    QAbstractItemModelTester askTester{ask.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest};
    QAbstractItemModelTester panelTester{panel.messages(), QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture()
    {
        // The controller is bound before the notes are loaded and the Ask view is shown.
        ask.bind({context.service(), {workspace, navigation, context.service(), time}});
        // Two listed notes, a1 and b2; ids outside this list count as unlisted in the citation
        // tests.
        workspace.notes()->replaceAll(
            {note(u"a1"_s, u"Standup with the design team"_s), note(u"b2"_s, u"Groceries"_s)});
        navigation.show(ViewId::Ask);
    }

    QList<AskMessage> conversation() const { return ask.conversation(); }
};

// Compares role and text pairwise in order; any difference in length fails.
bool same(const QList<AskMessage> &actual, const QList<QPair<QString, QString>> &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (qsizetype i = 0; i < actual.size(); ++i) {
        if (actual[i].role != expected[i].first || actual[i].text != expected[i].second)
            return false;
    }
    return true;
}

} // namespace

// Drives the controllers directly against the FakeService; no QML is loaded.
class AskTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the reply status, the raw body, whether the service replies at all, and the
    // assistant text expected. A 200 reply without `answer` shows the generic message. An error
    // status ignores any `answer`, and a body that is not JSON reads the same as no reply.
    void replyOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("replies");
        QTest::addColumn<QString>("shown");
        const QString wrong = u"Something went wrong — try again."_s;
        const QString unreachable = u"Couldn't reach the server — try again."_s;
        QTest::newRow("answer") << 200 << QByteArray(R"({"answer":"You chose **blue**."})") << true
                                << u"You chose **blue**."_s;
        QTest::newRow("success without answer") << 200 << QByteArray("{}") << true << wrong;
        QTest::newRow("success with empty answer and error")
            << 200 << QByteArray(R"({"answer":"","error":"No notes yet"})") << true << u"No notes yet"_s;
        QTest::newRow("error status with error")
            << 503 << QByteArray(R"({"error":"Model is busy"})") << true << u"Model is busy"_s;
        QTest::newRow("error status without error") << 500 << QByteArray(R"({"answer":"ignored"})") << true << wrong;
        QTest::newRow("body not JSON") << 200 << QByteArray("<html>oops</html>") << true << unreachable;
        QTest::newRow("no reply") << 0 << QByteArray() << false << unreachable;
    }
    void replyOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, replies);
        QFETCH(QString, shown);
        Fixture f;
        if (replies)
            f.service.on("POST", u"/api/ask"_s).reply(status, body);
        else
            f.service.on("POST", u"/api/ask"_s).noReply();

        // Padding around the question is trimmed before it is sent or shown.
        f.ask.setQuestion(u"  What did I decide?  "_s);
        f.ask.askNotes();
        // Waiting begins and the field is cleared as soon as the question is asked, before any
        // reply arrives.
        QVERIFY(f.ask.waiting());
        QVERIFY(f.ask.question().isEmpty());
        QTRY_VERIFY(!f.ask.waiting());

        QVERIFY(same(f.conversation(), {{u"user"_s, u"What did I decide?"_s}, {u"assistant"_s, shown}}));
        const std::optional<RecordedRequest> sent = f.service.last("POST", u"/api/ask"_s);
        QVERIFY(sent);
        QCOMPARE(sent->json().value(u"question"_s).toString(), u"What did I decide?"_s);
        // The first question carries an empty history, and a view question carries no `noteId`.
        QCOMPARE(sent->json().value(u"history"_s).toArray(), QJsonArray());
        QVERIFY(!sent->json().contains(u"noteId"_s));
        // Every outcome, failures included, stays within the conversation and raises no workspace
        // notice.
        QVERIFY(!f.workspace.notice()->isVisible());
    }

    void laterQuestionsSendTheConversationSoFar()
    {
        Fixture f;
        // Stubs are taken in order: the first ask gets 503, the second gets the launch answer, and
        // every later ask gets "Nothing else.".
        f.service.on("POST", u"/api/ask"_s).replyOnce(503, QJsonObject{{u"error"_s, u"Model is busy"_s}});
        f.service.on("POST", u"/api/ask"_s).replyOnce(200, answer(u"The launch moved to May [note:a1]."_s));
        f.service.on("POST", u"/api/ask"_s).reply(200, answer(u"Nothing else."_s));

        const QStringList questions{u"When is the launch?"_s, u"Again?"_s, u"Anything else?"_s};
        for (const QString &question : questions) {
            f.ask.setQuestion(question);
            f.ask.askNotes();
            QTRY_VERIFY(!f.ask.waiting());
        }

        const QList<RecordedRequest> sent = f.service.requestsTo("POST", u"/api/ask"_s);
        QCOMPARE(sent.size(), 3);
        // A failed reply still enters the history as an assistant turn carrying its error text.
        QCOMPARE(sent[1].json().value(u"history"_s).toArray(),
                 turns({{u"user"_s, u"When is the launch?"_s}, {u"assistant"_s, u"Model is busy"_s}}));
        QCOMPARE(sent[2].json().value(u"history"_s).toArray(),
                 turns({{u"user"_s, u"When is the launch?"_s},
                        {u"assistant"_s, u"Model is busy"_s},
                        {u"user"_s, u"Again?"_s},
                        {u"assistant"_s, u"The launch moved to May [note:a1]."_s}}));
        // Three questions with three replies give six messages.
        QCOMPARE(f.conversation().size(), 6);
    }

    void secondQuestionRefusedWhileWaiting()
    {
        Fixture f;
        // The 300 ms delay keeps the first question waiting while the second is tried.
        f.service.on("POST", u"/api/ask"_s).delay(300).reply(200, answer(u"First answer"_s));
        QSignalSpy canSend(&f.ask, &AskViewController::canSendChanged);

        f.ask.setQuestion(u"First"_s);
        QVERIFY(f.ask.canSend());
        f.ask.askNotes();
        f.ask.setQuestion(u"Second"_s);
        // `canSend` turns false while a reply is pending, even when the field holds text.
        QVERIFY(!f.ask.canSend());
        f.ask.askNotes();

        QCOMPARE(f.ask.question(), u"Second"_s); // refused, not swallowed
        // Only the first user turn is present until the reply arrives.
        QCOMPARE(f.conversation().size(), 1);
        QTRY_VERIFY(!f.ask.waiting());
        QVERIFY(f.ask.canSend());
        QCOMPARE(f.service.requestsTo("POST", u"/api/ask"_s).size(), 1);
        QVERIFY(same(f.conversation(), {{u"user"_s, u"First"_s}, {u"assistant"_s, u"First answer"_s}}));
    }

    void blankQuestionsAreNotSent()
    {
        Fixture f;
        f.service.on("POST", u"/api/ask"_s).reply(200, answer(u"x"_s));
        // Spaces, tabs and newlines alone count as blank.
        f.ask.setQuestion(u" \t\n "_s);
        QVERIFY(!f.ask.canSend());
        f.ask.askNotes();
        f.panel.setQuestion(u"   "_s);
        // A note is open, so the panel's refusal can only come from the blank question.
        f.workspace.openNote(u"a1"_s);
        f.panel.askNote();
        QVERIFY(!f.ask.waiting());
        QVERIFY(!f.panel.waiting());
        QVERIFY(f.conversation().isEmpty());
        // Drains outstanding traffic before asserting that nothing was posted.
        QVERIFY(f.service.drain());
        QVERIFY(f.service.requestsTo("POST", u"/api/ask"_s).isEmpty());
    }

    void suggestionFillsTheFieldWithoutSending()
    {
        Fixture f;
        f.service.on("POST", u"/api/ask"_s).reply(200, answer(u"Follow up with Ana."_s));
        // Three fixed suggestions, in this order.
        QCOMPARE(f.ask.suggestions(),
                 QStringList({u"What did I decide this week?"_s, u"What am I supposed to follow up on?"_s,
                              u"Summarize my ideas about the product"_s}));
        // Choosing a suggestion only fills the field; nothing is sent until `askNotes`.
        f.ask.useSuggestion(f.ask.suggestions().at(1));
        QCOMPARE(f.ask.question(), u"What am I supposed to follow up on?"_s);
        QVERIFY(!f.ask.waiting());
        QVERIFY(f.conversation().isEmpty());

        f.ask.askNotes();
        QTRY_COMPARE(f.conversation().size(), 2);
        QCOMPARE(f.service.last("POST", u"/api/ask"_s)->json().value(u"question"_s).toString(),
                 u"What am I supposed to follow up on?"_s);
    }

    void noteAnswerLandsUnderTheNoteAskedAbout()
    {
        Fixture f;
        // The delay lets the note change while the first answer is still pending.
        f.service.on("POST", u"/api/ask"_s).delay(300).reply(200, answer(u"You mentioned 3 numbers [note:a1]."_s));
        f.workspace.openNote(u"a1"_s);
        f.panel.setOpen(true);
        f.panel.setQuestion(u"Which numbers?"_s);
        f.panel.askNote();
        // The user's turn shows at once under a1.
        QCOMPARE(f.panel.messages()->count(), 1);

        // Selecting b2 closes the panel and switches the messages to b2's conversation, which is
        // empty.
        f.workspace.openNote(u"b2"_s);
        QVERIFY(!f.panel.open());
        QCOMPARE(f.panel.messages()->count(), 0);
        QVERIFY(!f.panel.showHint()); // "Thinking..." shows in every note while waiting
        f.panel.setQuestion(u"And here?"_s);
        f.panel.askNote(); // one waiting flag for all notes
        // The refused question remains in the field.
        QCOMPARE(f.panel.question(), u"And here?"_s);

        QTRY_VERIFY(!f.panel.waiting());
        QCOMPARE(f.service.requestsTo("POST", u"/api/ask"_s).size(), 1);
        // The one request names a1, and its answer lands there even though b2 is now selected.
        QCOMPARE(f.service.last("POST", u"/api/ask"_s)->json().value(u"noteId"_s).toString(), u"a1"_s);
        QCOMPARE(f.panel.messages()->count(), 0);
        // Once nothing is pending, the hint shows again for the empty b2 conversation.
        QVERIFY(f.panel.showHint());
        QVERIFY(f.panel.conversation(u"b2"_s).isEmpty());
        QVERIFY(same(f.panel.conversation(u"a1"_s),
                     {{u"user"_s, u"Which numbers?"_s}, {u"assistant"_s, u"You mentioned 3 numbers [note:a1]."_s}}));

        // Back on A, the exchange is there again, drawn without its citation.
        f.workspace.openNote(u"a1"_s);
        QCOMPARE(f.panel.messages()->count(), 2);
        // The citation marker and the space before it are removed from the displayed text: "...
        // numbers [note:a1]." becomes "... numbers.".
        QCOMPARE(f.panel.messages()->data(f.panel.messages()->index(1), AskMessageModel::TextRole).toString(),
                 u"You mentioned 3 numbers."_s);
    }

    void noteHistoryIsPerNoteAndKeepsMarkers()
    {
        Fixture f;
        // The first reply carries a marker; every later one gets "Eggs".
        f.service.on("POST", u"/api/ask"_s).replyOnce(200, answer(u"Milk [note:b2]"_s));
        f.service.on("POST", u"/api/ask"_s).reply(200, answer(u"Eggs"_s));
        f.workspace.openNote(u"b2"_s);
        f.panel.setQuestion(u"What to buy?"_s);
        f.panel.askNote();
        QTRY_VERIFY(!f.panel.waiting());
        f.panel.setOpen(true);
        f.panel.setOpen(false); // closing the panel keeps the conversation
        f.panel.setQuestion(u"What else?"_s);
        f.panel.askNote();
        QTRY_VERIFY(!f.panel.waiting());

        const QList<RecordedRequest> sent = f.service.requestsTo("POST", u"/api/ask"_s);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[1].json().value(u"noteId"_s).toString(), u"b2"_s);
        // The history sends the stored answer with its marker intact, so stripping happens only
        // for display.
        QCOMPARE(sent[1].json().value(u"history"_s).toArray(),
                 turns({{u"user"_s, u"What to buy?"_s}, {u"assistant"_s, u"Milk [note:b2]"_s}}));
        // Note conversations are kept per note and apart from the Ask view's conversation.
        QVERIFY(f.panel.conversation(u"a1"_s).isEmpty());
        QVERIFY(f.ask.conversation().isEmpty());
    }

    void noteQuestionNeedsASelectedNote()
    {
        Fixture f;
        f.service.on("POST", u"/api/ask"_s).reply(200, answer(u"x"_s));
        // With no note selected, the question is refused.
        f.panel.setQuestion(u"Anything?"_s);
        f.panel.askNote();
        f.navigation.select(u"gone"_s); // names no note of the list
        f.panel.askNote();
        QVERIFY(!f.panel.waiting());
        // Both refusals leave the question in the field.
        QCOMPARE(f.panel.question(), u"Anything?"_s);
        QVERIFY(f.service.drain());
        QVERIFY(f.service.requestsTo("POST", u"/api/ask"_s).isEmpty());
    }

    void viewAndNoteQuestionsInFlightAtOnce()
    {
        Fixture f;
        // Echoes each question back. Note questions reply after 100 ms and view questions after
        // 300 ms, so the panel finishes first.
        f.service.on("POST", u"/api/ask"_s).handle([](const RecordedRequest &request) {
            FakeReply reply
                = FakeReply::json(200, answer(u"About "_s + request.json().value(u"question"_s).toString()));
            reply.delayMs = request.json().contains(u"noteId"_s) ? 100 : 300;
            return reply;
        });
        f.workspace.openNote(u"a1"_s);
        f.ask.setQuestion(u"everything"_s);
        f.ask.askNotes();
        f.panel.setQuestion(u"this note"_s);
        f.panel.askNote();
        QVERIFY(f.ask.waiting());
        QVERIFY(f.panel.waiting());

        QTRY_VERIFY(!f.panel.waiting());
        // The view keeps its own waiting flag, separate from the panel's.
        QVERIFY(f.ask.waiting());
        QTRY_VERIFY(!f.ask.waiting());
        QVERIFY(same(f.conversation(), {{u"user"_s, u"everything"_s}, {u"assistant"_s, u"About everything"_s}}));
        QVERIFY(
            same(f.panel.conversation(u"a1"_s), {{u"user"_s, u"this note"_s}, {u"assistant"_s, u"About this note"_s}}));
    }

    void panelClosesWhenAnotherNoteIsSelected()
    {
        Fixture f;
        f.workspace.openNote(u"a1"_s);
        // Toggling opens the panel for the current note.
        f.panel.toggle();
        QVERIFY(f.panel.open());
        f.panel.setQuestion(u"half typed"_s);
        f.workspace.openNote(u"b2"_s);
        QVERIFY(!f.panel.open());
        // One question field is shared by every note.
        QCOMPARE(f.panel.question(), u"half typed"_s); // one field for all notes
        f.panel.toggle();
        // Going home also closes a panel that was opened.
        f.navigation.goHome();
        QVERIFY(!f.panel.open());
    }

    void citationOfAListedNoteOpensIt()
    {
        Fixture f;
        // b2 is listed. Its fetch is stubbed to 404, which must not raise a notice for a note that
        // opens from the list.
        f.service.on("GET", u"/api/notes/b2"_s).reply(404, QJsonObject{{u"error"_s, u"Not found"_s}});
        f.ask.openCitation(u"b2"_s);
        // A listed note opens at once, on Home, with the note view shown.
        QCOMPARE(f.navigation.view(), ViewId::Home);
        QCOMPARE(f.navigation.selectedNoteId(), u"b2"_s);
        QVERIFY(f.navigation.noteViewShown());
        QVERIFY(f.service.waitForRequests(1));
        QVERIFY(f.service.drain());
        QVERIFY(!f.workspace.notice()->isVisible()); // a listed note is opened as any other
    }

    void citationOfAnUnlistedNoteTheServiceHas()
    {
        Fixture f;
        const QJsonObject full{{u"id"_s, u"c3"_s},
                               {u"title"_s, u"Offsite plan"_s},
                               {u"createdAt"_s, u"2024-03-13T14:00:00Z"_s},
                               {u"raw"_s, u"we go on friday"_s},
                               {u"clean"_s, u"We go on Friday."_s}};
        // c3 is not listed; the service has it and returns the full note.
        f.service.on("GET", u"/api/notes/c3"_s).reply(200, QJsonObject{{u"data"_s, full}});

        f.ask.openCitation(u"c3"_s);
        // Navigation waits for the fetch before leaving Ask.
        QCOMPARE(f.navigation.view(), ViewId::Ask); // until the service has answered
        QTRY_COMPARE(f.navigation.view(), ViewId::Home);

        // The fetched note is added to the list.
        QCOMPARE((*f.workspace.notes()).count(), 3);
        const std::optional<ws::Note> added = (*f.workspace.notes()).find(u"c3"_s);
        QVERIFY(added);
        QCOMPARE(added->title, u"Offsite plan"_s);
        // The date is made relative to the fixture's clock from `createdAt`.
        QCOMPARE(added->date, u"1h ago"_s);
        QCOMPARE(added->clean, u"We go on Friday."_s);
        // Added at the end of the list, after a1 and b2.
        QCOMPARE((*f.workspace.notes()).indexOf(u"c3"_s), 2);
        QCOMPARE(f.navigation.selectedNoteId(), u"c3"_s);
        QVERIFY(f.navigation.noteViewShown());
        QVERIFY(!f.workspace.notice()->isVisible());
    }

    void citationOfAnUnlistedNoteTheServiceLacks_data()
    {
        QTest::addColumn<bool>("replies");
        QTest::addColumn<QString>("notice");
        // A 404 reports that the note is gone; with no reply, the notice text is expected to be
        // empty.
        QTest::newRow("not found") << true << u"That note no longer exists"_s;
        QTest::newRow("no reply") << false << QString();
    }
    void citationOfAnUnlistedNoteTheServiceLacks()
    {
        QFETCH(bool, replies);
        QFETCH(QString, notice);
        Fixture f;
        if (replies)
            f.service.on("GET", u"/api/notes/zz9"_s).reply(404, QJsonObject{{u"error"_s, u"Not found"_s}});
        else
            f.service.on("GET", u"/api/notes/zz9"_s).noReply();

        // Neither a 404 nor a missing reply navigates, selects a note, or adds to the list.
        f.ask.openCitation(u"zz9"_s);
        QVERIFY(f.service.waitForRequests(1));
        QVERIFY(f.service.drain());
        QCOMPARE(f.navigation.view(), ViewId::Ask);
        QVERIFY(f.navigation.selectedNoteId().isEmpty());
        QVERIFY(!f.navigation.noteDetailOpen());
        QCOMPARE((*f.workspace.notes()).count(), 2);
        QTRY_COMPARE(f.workspace.notice()->text(), notice);
    }

    void fetchedNoteDoesNotPullBackAUserWhoMovedOn()
    {
        Fixture f;
        const QJsonObject full{
            {u"id"_s, u"c3"_s}, {u"title"_s, u"Offsite plan"_s}, {u"createdAt"_s, u"2024-03-13T14:00:00Z"_s}};
        // The 200 ms delay lets the user move on before the note arrives.
        f.service.on("GET", u"/api/notes/c3"_s).delay(200).reply(200, QJsonObject{{u"data"_s, full}});
        f.ask.openCitation(u"c3"_s);
        f.navigation.show(ViewId::Todos);
        QTRY_COMPARE((*f.workspace.notes()).count(), 3);
        QCOMPARE(f.navigation.view(), ViewId::Todos);
        QVERIFY(f.navigation.selectedNoteId().isEmpty());
    }
};

// No GUI is needed, since the tests drive controllers and models only.
QTEST_GUILESS_MAIN(AskTest)
#include "tst_ask.moc"
