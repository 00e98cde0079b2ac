// The home and note view controllers over a workspace that talks to the loopback
// FakeService: greeting, counts and cards, the digest, the title's requests, copying and
// the move menu; and where a link to a note the list does not hold leads.
#include "tests/support/capturecommandlog.h"
#include "ui/workspace/views/home/homecontroller.h"
#include "tests/ui/workspace/listviewhelpers.h"
#include "ui/workspace/views/note/noteviewcontroller.h"
#include "ui/workspace/views/todos/todoscontroller.h"
#include "tests/support/workspacefixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tests here treat Now − 15 h as local midnight, so Now itself is 15:00 local time. That is why
// moving back 4 h 18 min gives 10:42, and why the refreshed digest reads "Written at 15:00".
constexpr qint64 Now = FixtureNow;
constexpr qint64 HourMs = 3'600'000;

// Builds a note titled "Note " plus its id, with the date label stored as given and a non-empty
// raw transcript unless another is passed.
ws::Note note(const QString &id, const QString &date, const QString &raw = u"something said"_s)
{
    ws::Note n;
    n.id = id;
    n.title = u"Note "_s + id;
    n.date = date;
    n.raw = raw;
    return n;
}

// Ids run n1, n2, … in list order, all with the same "Monday" date label.
QList<ws::Note> notes(int count)
{
    QList<ws::Note> list;
    for (int i = 0; i < count; ++i)
        list.append(note(u"n%1"_s.arg(i + 1), u"Monday"_s));
    return list;
}

// Both controllers share the fixture's context, so they see the same workspace, navigation, fake
// clock and fake service.
struct Fixture : WorkspaceFixture
{
    HomeController home;
    NoteViewController noteView;

    Fixture()
    {
        home.setContext(&context);
        noteView.setContext(&context);
    }
};

} // namespace

class ViewControllersTest : public QObject
{
    Q_OBJECT

private slots:
    // The greeting switches exactly on the hour: 11:59 is still morning and 12:00 is afternoon,
    // and 17:59 and 18:00 split the same way.
    void greetingByLocalHour_data()
    {
        QTest::addColumn<int>("minutesAfterMidnight");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("11:59") << 11 * 60 + 59 << u"Good morning"_s;
        QTest::newRow("12:00") << 12 * 60 << u"Good afternoon"_s;
        QTest::newRow("17:59") << 17 * 60 + 59 << u"Good afternoon"_s;
        QTest::newRow("18:00") << 18 * 60 << u"Good evening"_s;
    }
    void greetingByLocalHour()
    {
        QFETCH(int, minutesAfterMidnight);
        QFETCH(QString, greeting);
        Fixture f;
        // For example, the "12:00" row sets the clock to midnight + 720 × 60 000 ms.
        // refreshGreeting then reads the moved clock explicitly.
        const qint64 midnight = Now - 15 * HourMs;
        f.time.setNow(midnight + qint64(minutesAfterMidnight) * 60'000);
        f.home.refreshGreeting();
        QCOMPARE(f.home.greeting(), greeting);
    }

    // A home view left open turns its greeting at noon, at six and at midnight.
    void greetingFollowsTheClockWhileOpen()
    {
        const qint64 midnight = Now - 15 * HourMs;
        // The fixture's clock starts at 11:59 before the controller exists, so the controller
        // first reads the morning.
        WorkspaceFixture f(midnight + 11 * HourMs + 59 * 60'000);
        FakeTime &time = f.time;
        HomeController home;
        home.setContext(&f.context);
        QSignalSpy changes(&home, &HomeController::greetingChanged);
        QCOMPARE(home.greeting(), u"Good morning"_s);
        // After 59 s it is 11:59:59, still morning. From here on the test only moves the fake
        // clock and never calls the controller.
        time.advance(59'000);
        QCOMPARE(home.greeting(), u"Good morning"_s);
        // The extra 100 ms carries the clock just past 12:00:00, so the greeting has turned
        // without a refresh call.
        time.advance(1'000 + 100);
        QCOMPARE(home.greeting(), u"Good afternoon"_s);
        time.advance(6 * HourMs);
        QCOMPARE(home.greeting(), u"Good evening"_s);
        // 18:00:00.1 plus six hours is just past midnight, which is morning again.
        time.advance(6 * HourMs);
        QCOMPARE(home.greeting(), u"Good morning"_s);
        // Exactly three changes are expected, at noon, at six and at midnight. The first advance,
        // which stays within the morning, emits nothing.
        QCOMPARE(changes.count(), 3);
    }

    // In these rows at most four cards show, and "See all" appears only once there are more notes
    // than cards. While recording, the rows expect one card fewer, so ten notes show three, and
    // the empty state stays hidden even with no notes. The sessions line counts every note, in
    // singular for exactly one.
    void recentCards_data()
    {
        QTest::addColumn<int>("noteCount");
        QTest::addColumn<bool>("recording");
        QTest::addColumn<QString>("sessions");
        QTest::addColumn<bool>("seeAll");
        QTest::addColumn<int>("cards");
        QTest::addColumn<bool>("emptyState");
        QTest::newRow("empty") << 0 << false << u"0 sessions captured"_s << false << 0 << true;
        QTest::newRow("empty while recording") << 0 << true << u"0 sessions captured"_s << false << 0 << false;
        QTest::newRow("one") << 1 << false << u"1 session captured"_s << false << 1 << false;
        QTest::newRow("four") << 4 << false << u"4 sessions captured"_s << false << 4 << false;
        QTest::newRow("five") << 5 << false << u"5 sessions captured"_s << true << 4 << false;
        QTest::newRow("ten while recording") << 10 << true << u"10 sessions captured"_s << true << 3 << false;
    }
    void recentCards()
    {
        QFETCH(int, noteCount);
        QFETCH(bool, recording);
        Fixture f;
        f.workspace.notes()->replaceAll(notes(noteCount));
        f.capture.setRecording(recording);
        // QTEST compares against the current row's column of that name.
        QTEST(f.home.sessionsText(), "sessions");
        QTEST(f.home.showSeeAll(), "seeAll");
        QTEST(int(f.home.cards().size()), "cards");
        QTEST(f.home.showEmptyState(), "emptyState");
        QCOMPARE(f.home.showRecordingCard(), recording);
        // The first card is the first note in list order, n1.
        if (noteCount > 0)
            QCOMPARE(f.home.cards().first().toMap().value(u"id"_s).toString(), u"n1"_s);
    }

    // A cleared title shows "Untitled", the date label passes through unchanged, and an empty
    // transcript previews as "No transcript".
    void cardTexts()
    {
        Fixture f;
        ws::Note untitled = note(u"a"_s, u"Just now"_s, QString(120, u'x'));
        untitled.title.clear();
        f.workspace.notes()->replaceAll({untitled, note(u"b"_s, u"Yesterday"_s, QString())});
        const QVariantMap first = f.home.cards().at(0).toMap();
        QCOMPARE(first.value(u"title"_s).toString(), u"Untitled"_s);
        // The 120-character transcript is one long word, so the preview is 89 characters plus the
        // ellipsis, 90 in all.
        QCOMPARE(first.value(u"preview"_s).toString().size(), 90);
        QCOMPARE(first.value(u"date"_s).toString(), u"Just now"_s);
        QCOMPARE(f.home.cards().at(1).toMap().value(u"preview"_s).toString(), u"No transcript"_s);
    }

    // The count comes from the notes' date labels, not from the clock. "Just now", "12m ago" and
    // "2h ago" count as today, giving 3, and prepending another "Just now" raises it to 4.
    void todaysCountFollowsTheLabels()
    {
        Fixture f;
        // Loaded in the morning; at 23:00 the "2h ago" label still counts as today's.
        f.workspace.notes()->replaceAll({note(u"a"_s, u"Just now"_s), note(u"b"_s, u"12m ago"_s),
                                         note(u"c"_s, u"2h ago"_s), note(u"d"_s, u"Yesterday"_s),
                                         note(u"e"_s, u"Mar 1"_s)});
        // Now + 8 h is 23:00 local time. The count stays at 3 because the labels were not
        // recomputed.
        f.time.setNow(Now + 8 * HourMs);
        QCOMPARE(f.home.todayCount(), 3);
        f.workspace.notes()->prepend(note(u"f"_s, u"Just now"_s));
        QCOMPARE(f.home.todayCount(), 4);
    }

    // The button reads "Review my day" before any digest, "Reviewing..." while the request is
    // pending and "Refresh" afterwards.
    void digest()
    {
        Fixture f;
        QCOMPARE(f.home.digestButtonText(), u"Review my day"_s);
        // The 100 ms delay keeps the request pending long enough to check the busy state and the
        // ignored second call.
        f.service.on("POST", u"/api/digest"_s).delay(100).reply(200, QJsonObject{{u"digest"_s, u"**Busy day.**"_s}});
        f.home.reviewDay();
        QVERIFY(f.home.digestBusy());
        QCOMPARE(f.home.digestButtonText(), u"Reviewing..."_s);
        f.home.reviewDay(); // ignored while busy
        QTRY_VERIFY(!f.home.digestBusy());
        QCOMPARE(f.home.digestText(), u"**Busy day.**"_s);
        QCOMPARE(f.home.digestButtonText(), u"Refresh"_s);
        const auto sent = f.service.requestsTo("POST", u"/api/digest"_s);
        QCOMPARE(sent.size(), 1);
        // Exactly one POST was sent, and its body is empty.
        QVERIFY(sent.first().body.isEmpty());
    }

    // Adding or deleting a note marks the digest stale, while renaming one does not.
    void digestSaysWhenItIsStale_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("stale");
        QTest::newRow("note added") << u"add"_s << true;
        QTest::newRow("note deleted") << u"delete"_s << true;
        QTest::newRow("note renamed") << u"rename"_s << false;
    }
    void digestSaysWhenItIsStale()
    {
        QFETCH(QString, change);
        QFETCH(bool, stale);
        Fixture f;
        f.workspace.notes()->replaceAll({note(u"a"_s, u"Just now"_s), note(u"b"_s, u"Just now"_s)});
        // The digest is written at 10:42 (15:00 minus 4 h 18 min). The clock then returns to
        // 15:00, so the stale text keeps the time of writing and the refresh stamps 15:00.
        f.time.setNow(Now - (4 * 60 + 18) * 60'000); // 10:42
        f.service.on("POST", u"/api/digest"_s).reply(200, QJsonObject{{u"digest"_s, u"2 notes"_s}});
        QCOMPARE(f.home.digestWrittenText(), QString()); // no digest yet
        f.home.reviewDay();
        QTRY_COMPARE(f.home.digestText(), u"2 notes"_s);
        QCOMPARE(f.home.digestWrittenText(), u"Written at 10:42"_s);
        QVERIFY(!f.home.digestStale());
        f.time.setNow(Now);

        if (change == u"add"_s) {
            f.workspace.notes()->prepend(note(u"c"_s, u"Just now"_s));
        } else if (change == u"delete"_s) {
            f.workspace.notes()->remove(u"b"_s);
        } else {
            ws::NoteChanges title;
            title.title = u"Renamed"_s;
            // Only the title is changed, through the workspace's update path, and it must not
            // count as a change to the set of notes.
            f.workspace.updateNote(u"a"_s, title);
        }
        QCOMPARE(f.home.digestStale(), stale);
        QCOMPARE(f.home.digestWrittenText(),
                 stale ? u"Written at 10:42 — notes were added or deleted since"_s : u"Written at 10:42"_s);
        QCOMPARE(f.home.digestButtonText(), u"Refresh"_s);
        // Nothing is requested by itself; "Refresh" writes it anew.
        QCOMPARE(f.service.requestsTo("POST", u"/api/digest"_s).size(), 1);
        // Refreshing clears the stale mark. The test first waits for the second request, then for
        // the busy flag to drop.
        f.home.reviewDay();
        QTRY_COMPARE(f.service.requestsTo("POST", u"/api/digest"_s).size(), 2);
        QTRY_VERIFY(!f.home.digestBusy());
        QVERIFY(!f.home.digestStale());
        QCOMPARE(f.home.digestWrittenText(), u"Written at 15:00"_s);
    }

    // A service error shows the body's "error" text. A 200 reply with an empty digest or a body
    // that is not JSON shows a generic notice instead.
    void failedDigestKeepsTheOldOne_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("service error") << 500 << QByteArray(R"({"error":"Digest service is down"})")
                                       << u"Digest service is down"_s;
        QTest::newRow("empty digest") << 200 << QByteArray(R"({"digest":""})") << u"Couldn't generate your digest"_s;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << u"Couldn't generate your digest"_s;
    }
    void failedDigestKeepsTheOldOne()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);
        Fixture f;
        auto &route = f.service.on("POST", u"/api/digest"_s);
        // The first review is answered with a digest and the second with the row's failure. After
        // the failure, the old digest and the "Refresh" button remain.
        route.replyOnce(200, QJsonObject{{u"digest"_s, u"First digest"_s}});
        route.reply(status, body);
        f.home.reviewDay();
        QTRY_COMPARE(f.home.digestText(), u"First digest"_s);
        f.home.reviewDay();
        QTRY_COMPARE(f.service.requestsTo("POST", u"/api/digest"_s).size(), 2);
        QTRY_VERIFY(!f.home.digestBusy());
        QCOMPARE(f.workspace.notice()->text(), notice);
        QCOMPARE(f.home.digestText(), u"First digest"_s);
        QCOMPARE(f.home.digestButtonText(), u"Refresh"_s);
    }

    // Every rename sends its own PATCH, with none merged or dropped. The four keystrokes give four
    // requests in typing order, each carrying the title exactly as typed, including the trailing
    // space and the final empty title.
    void everyTitleChangeSendsOnePatch()
    {
        Fixture f;
        f.service.on("PATCH", u"/api/notes/n1"_s).reply(200, QJsonObject{});
        f.workspace.notes()->replaceAll({note(u"n1"_s, u"Just now"_s)});
        f.navigation.select(u"n1"_s);
        const QStringList typed{u"P"_s, u"Pl"_s, u"Pl "_s, QString()};
        for (const QString &title : typed)
            f.noteView.rename(title);
        QTRY_COMPARE(f.service.requestsTo("PATCH", u"/api/notes/n1"_s).size(), typed.size());
        QStringList sent;
        for (const RecordedRequest &request : f.service.requestsTo("PATCH", u"/api/notes/n1"_s))
            sent.append(request.json().value(u"title"_s).toString());
        QCOMPARE(sent, typed);
        QCOMPARE(f.noteView.title(), QString());
    }

    void copy()
    {
        Fixture f;
        QStringList written;
        bool accept = true;
        // The lambda captures written and accept by reference, so setting accept to false later
        // makes the same writer refuse.
        f.noteView.setClipboardWriter([&](const QString &text) {
            written.append(text);
            return accept;
        });
        ws::Note n = note(u"n1"_s, u"Just now"_s, u"raw words"_s);
        n.clean = u"Clean words"_s;
        f.workspace.notes()->replaceAll({n});
        f.workspace.openNote(u"n1"_s);

        // An empty tab copies nothing and says nothing.
        f.navigation.setNoteTab(NoteTab::Mode);
        f.noteView.copyNoteText();
        QVERIFY(written.isEmpty());
        QVERIFY(!f.noteView.copied());

        f.navigation.setNoteTab(NoteTab::Raw);
        f.noteView.copyNoteText();
        QCOMPARE(written, QStringList{u"raw words"_s});
        QVERIFY(f.noteView.copied());
        // The copied flag lasts exactly CopiedMs: it is still set 1 ms before that and cleared
        // exactly at it.
        f.time.advance(NoteViewController::CopiedMs - 1);
        QVERIFY(f.noteView.copied());
        f.time.advance(1);
        QVERIFY(!f.noteView.copied());

        accept = false;
        f.navigation.setNoteTab(NoteTab::Clean);
        // A refusing writer is still called with the Clean tab's text, but copied stays false and
        // the notice reads "Couldn't copy".
        f.noteView.copyNoteText();
        QCOMPARE(written.last(), u"Clean words"_s);
        QVERIFY(!f.noteView.copied());
        QCOMPARE(f.workspace.notice()->text(), u"Couldn't copy"_s);
    }

    // Without setClipboardWriter the text goes to the application clipboard, which needs the GUI
    // application that QTEST_MAIN creates.
    void systemClipboardByDefault()
    {
        Fixture f;
        ws::Note n = note(u"n1"_s, u"Just now"_s, u"to the clipboard"_s);
        f.workspace.notes()->replaceAll({n});
        f.navigation.select(u"n1"_s);
        f.navigation.setNoteTab(NoteTab::Raw);
        f.noteView.copyNoteText();
        QVERIFY(f.noteView.copied());
        QCOMPARE(QGuiApplication::clipboard()->text(), u"to the clipboard"_s);
    }

    // Selecting another note closes the move menu but keeps the custom prompt. moveTo with an
    // empty target also closes the menu.
    void moveMenuClosesWithAnotherNote()
    {
        Fixture f;
        f.workspace.notes()->replaceAll(notes(2));
        f.navigation.select(u"n1"_s);
        f.noteView.setMoveMenuOpen(true);
        f.noteView.setCustomPrompt(u"summarise"_s);
        f.navigation.select(u"n2"_s);
        QVERIFY(!f.noteView.moveMenuOpen());
        QCOMPARE(f.noteView.customPrompt(), u"summarise"_s);
        f.noteView.setMoveMenuOpen(true);
        f.noteView.moveTo(QString());
        QVERIFY(!f.noteView.moveMenuOpen());
    }

    // "Retry transcription" shows on a note whose audio is kept and sends that note's audio.
    void retryTranscriptionFollowsTheWaitingAudio()
    {
        Fixture f;
        // retried refers to the log's own list, so it shows every id the note view asks to retry.
        CaptureCommandLog commands;
        const QStringList &retried = commands.retried;
        f.capture.setCommands(&commands);
        // The guard is declared after commands, so it runs before commands is destroyed and
        // capture never holds a dangling pointer.
        const auto forget = qScopeGuard([&f] {
            f.capture.setCommands(nullptr);
        });
        f.workspace.notes()->replaceAll(notes(2));
        f.navigation.select(u"n1"_s);
        QVERIFY(!f.noteView.audioWaiting());
        // With no waiting audio, retrying records nothing.
        f.noteView.retryTranscription();
        QVERIFY(retried.isEmpty());

        QSignalSpy changes(&f.noteView, &NoteViewController::noteChanged);
        // Setting the waiting ids notifies the note view through noteChanged. Only membership
        // matters, not order, and the retry sends only the selected note, n1.
        f.capture.setWaitingNoteIds({u"n2"_s, u"n1"_s});
        QVERIFY(!changes.isEmpty());
        QVERIFY(f.noteView.audioWaiting());
        f.noteView.retryTranscription();
        QCOMPARE(retried, QStringList{u"n1"_s});

        // n2 shows as waiting while its id is in the list, and stops as soon as the list no longer
        // holds it.
        f.navigation.select(u"n2"_s);
        QVERIFY(f.noteView.audioWaiting());
        f.capture.setWaitingNoteIds({u"n1"_s});
        QVERIFY(!f.noteView.audioWaiting());
    }

    // Ids the list does not hold are dropped and the others keep their order in relatedIds. n3
    // comes first and shows "Untitled" because its title was cleared. For n2, whose only related
    // id is unknown, the related list is empty while showRelated is still expected to be true.
    void relatedChipsSkipUnknownNotes()
    {
        Fixture f;
        QList<ws::Note> list = notes(3);
        list[0].relatedIds = QStringList{u"n3"_s, u"gone"_s, u"n2"_s};
        list[2].title.clear();
        list[1].relatedIds = QStringList{u"gone"_s};
        f.workspace.notes()->replaceAll(list);
        f.navigation.select(u"n1"_s);
        QVERIFY(f.noteView.showRelated());
        QCOMPARE(f.noteView.related().size(), 2);
        QCOMPARE(f.noteView.related().at(0).toMap().value(u"title"_s).toString(), u"Untitled"_s);
        QCOMPARE(f.noteView.related().at(1).toMap().value(u"id"_s).toString(), u"n2"_s);
        f.navigation.select(u"n2"_s);
        QVERIFY(f.noteView.showRelated());
        QVERIFY(f.noteView.related().isEmpty());
    }

    // A todo's source link or a throwback to a note the list does not hold: fetched, it is
    // added and opened; otherwise the user stays where they were and is told why.
    void linkToAnUnlistedNote_data()
    {
        QTest::addColumn<bool>("fromTodo"); // else a throwback of the home view
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        // Each source is crossed with a found (200), gone (404) and failing (500) reply, and
        // addRow formats the row names.
        for (const bool fromTodo : {true, false}) {
            const char *from = fromTodo ? "todo link" : "throwback";
            QTest::addRow("%s, found", from) << fromTodo << 200 << QString();
            QTest::addRow("%s, gone", from) << fromTodo << 404 << u"That note no longer exists"_s;
            QTest::addRow("%s, server error", from) << fromTodo << 500 << u"Couldn't open the note"_s;
        }
    }
    void linkToAnUnlistedNote()
    {
        QFETCH(bool, fromTodo);
        QFETCH(int, status);
        QFETCH(QString, notice);
        Fixture f;
        FakeClipboard clipboard;
        TodosController todos;
        todos.bind({f.context.service(), *f.workspace.todos(), *f.workspace.notice(), clipboard, f.workspace});
        f.workspace.notes()->replaceAll({note(u"n1"_s, u"Monday"_s)});
        const QJsonObject old{{u"id"_s, u"old"_s},
                              {u"title"_s, u"A year ago"_s},
                              {u"createdAt"_s, u"2023-03-13T15:00:00Z"_s},
                              {u"raw"_s, u"the first plan"_s},
                              {u"clean"_s, u"The first plan."_s}};
        // The note exists only on the service. A 200 carries its full object, and the other
        // statuses carry an empty object.
        f.service.on("GET", u"/api/notes/old"_s).reply(status, status == 200 ? dataOf(old) : QJsonObject{});
        // On failure the user is expected to stay on this starting view.
        const ViewId before = fromTodo ? ViewId::Todos : ViewId::Home;
        f.navigation.show(before);

        // The wait ends when either a selection or a notice has appeared, and exactly one of the
        // two is expected.
        QSignalSpy selected(&f.navigation, &Navigation::selectedNoteIdChanged);
        QSignalSpy noticeShown(f.workspace.notice(), &Notice::visibleChanged);
        if (fromTodo)
            todos.openSource(u"old"_s);
        else
            f.home.openNote(u"old"_s);
        QVERIFY(!f.navigation.noteDetailOpen()); // nothing blank meanwhile
        QTRY_COMPARE(selected.count() + noticeShown.count(), 1); // the answer has been handled

        if (status == 200) {
            // The fetched note is inserted after n1, at index 1, rather than prepended. The clean
            // text from the reply reaches the selected note.
            QCOMPARE(f.workspace.notes()->indexOf(u"old"_s), 1);
            QCOMPARE(f.navigation.view(), ViewId::Home);
            QCOMPARE(f.navigation.selectedNoteId(), u"old"_s);
            QVERIFY(f.navigation.noteViewShown());
            QCOMPARE(f.navigation.selectedNote()->clean, u"The first plan."_s);
            QVERIFY(!f.workspace.notice()->isVisible());
        } else {
            // On failure, 404 reads "That note no longer exists", other errors read "Couldn't open
            // the note", and nothing is selected or added.
            QCOMPARE(f.workspace.notice()->text(), notice);
            QCOMPARE(f.navigation.view(), before);
            QVERIFY(f.navigation.selectedNoteId().isEmpty());
            QVERIFY(!f.navigation.noteDetailOpen());
            QCOMPARE(f.workspace.notes()->count(), 1);
        }
    }
};

// QTEST_MAIN creates a GUI application, which the system clipboard test needs.
QTEST_MAIN(ViewControllersTest)
#include "tst_viewcontrollers.moc"
