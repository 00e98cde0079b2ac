// The workspace model against the loopback FakeService: the start-up load, the statistics
// refresh with its milestones, and the note operations.
#include "ui/service/serviceapi.h"
#include "tests/support/workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace {

// Two notes in list form: n1 is unfiled with a preview, and n2 has a null title, no preview and
// sits in folder f1. The field-mapping tests below depend on these differences.
QJsonArray sampleNotes()
{
    return {
        QJsonObject{{u"id"_s, u"n1"_s},
                    {u"title"_s, u"Standup"_s},
                    {u"createdAt"_s, u"2024-03-13T14:55:00Z"_s},
                    {u"preview"_s, u"we agreed to ship"_s},
                    {u"folderId"_s, QJsonValue::Null}},
        QJsonObject{{u"id"_s, u"n2"_s},
                    {u"title"_s, QJsonValue::Null},
                    {u"createdAt"_s, u"2024-03-06T15:00:00Z"_s},
                    {u"folderId"_s, u"f1"_s}},
    };
}

// One folder, f1, which n2 belongs to. extractTodos is false, includeInAsk is left out and
// autoLink is null, so each way a flag can arrive is covered once.
QJsonArray sampleFolders()
{
    return {QJsonObject{
        {u"id"_s, u"f1"_s}, {u"name"_s, u"Work"_s}, {u"extractTodos"_s, false}, {u"autoLink"_s, QJsonValue::Null}}};
}

// Two modes whose names differ only in letter case. The icon check in loadedRecordsKeepTheirFields
// relies on that difference.
QJsonArray sampleModes()
{
    return {QJsonObject{{u"id"_s, u"m1"_s}, {u"name"_s, u"Meeting"_s}, {u"prompt"_s, u"Items"_s}},
            QJsonObject{{u"id"_s, u"m2"_s}, {u"name"_s, u"meeting"_s}, {u"prompt"_s, u"lower"_s}}};
}

// t1 is open and carries its note and folder objects. t2 is done and has neither, so the open
// count is 1 out of 2.
QJsonArray sampleTodos()
{
    return {QJsonObject{{u"id"_s, u"t1"_s},
                        {u"text"_s, u"Call Ana"_s},
                        {u"done"_s, false},
                        {u"note"_s, QJsonObject{{u"id"_s, u"n1"_s}, {u"title"_s, u"Standup"_s}}},
                        {u"folder"_s, QJsonObject{{u"name"_s, u"Work"_s}}}},
            QJsonObject{{u"id"_s, u"t2"_s}, {u"text"_s, u"Done one"_s}, {u"done"_s, true}}};
}

// One dictionary entry with a single replacement string, read back as a one-element QStringList.
QJsonArray sampleDictionary()
{
    return {QJsonObject{
        {u"id"_s, u"d1"_s}, {u"target"_s, u"Kubernetes"_s}, {u"replacements"_s, QJsonArray{u"cube nettys"_s}}}};
}

// Collects mode ids in model order, so a whole mode list can be checked with one QCOMPARE.
QStringList ids(const QList<ws::Mode> &modes)
{
    QStringList list;
    for (const ws::Mode &mode : modes)
        list.append(mode.id);
    return list;
}

} // namespace

// Each slot builds its own Fixture, so no service replies, stored values or clock changes carry
// over from one slot to the next.
class WorkspaceTest : public QObject
{
    Q_OBJECT

    struct Fixture : WorkspaceFixture
    {
        // Registers a 200 reply for each of the five list endpoints. A slot that wants a different
        // reply calls on() again for the same method and path before loading, and the slots below
        // rely on that later reply being used.
        Fixture()
        {
            // Fixes the locale so that date labels such as "Mar 6" and the statistics text do not
            // depend on the machine running the tests.
            workspace.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
            service.on("GET", u"/api/notes"_s).reply(200, dataOf(sampleNotes()));
            service.on("GET", u"/api/folders"_s).reply(200, dataOf(sampleFolders()));
            service.on("GET", u"/api/modes"_s).reply(200, dataOf(sampleModes()));
            service.on("GET", u"/api/todos"_s).reply(200, dataOf(sampleTodos()));
            service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(sampleDictionary()));
        }

        // Blocks until workspaceLoaded fires, or fails after five seconds. It may be called more
        // than once; later slots call it again to check what a list reload keeps.
        void load()
        {
            QSignalSpy loaded(&workspace, &Workspace::workspaceLoaded);
            workspace.loadWorkspace();
            QVERIFY(loaded.wait(5000));
        }

        // Waits until exactly one more GET /api/stats has reached the service, then lets drain()
        // deliver the reply, so checks made afterwards see the refresh as fully handled.
        void refreshAndWait()
        {
            QSignalSpy changed(&workspace, &Workspace::statsChanged);
            // Counts earlier requests first, because one Fixture can refresh several times.
            // Comparing against before + 1 waits only for this refresh.
            const qsizetype before = service.requestsTo("GET", u"/api/stats"_s).size();
            workspace.refreshStats();
            QTRY_COMPARE(service.requestsTo("GET", u"/api/stats"_s).size(), before + 1);
            QVERIFY(service.drain());
        }
    };

private slots:
    // The testers are attached before load() and before the note operations. Every reset, insert,
    // removal and data change those calls cause is then checked by QAbstractItemModelTester as it
    // happens.
    void modelsPassTheModelTester()
    {
        Fixture f;
        QAbstractItemModelTester notes(f.workspace.notes());
        QAbstractItemModelTester folders(f.workspace.folders());
        QAbstractItemModelTester modes(f.workspace.modes());
        QAbstractItemModelTester todos(f.workspace.todos());
        QAbstractItemModelTester dictionary(f.workspace.dictionary());
        QAbstractItemModelTester recent(f.workspace.recentNotes());
        f.load();
        f.workspace.renameNote(u"n1"_s, u"Renamed"_s);
        f.workspace.moveNote(u"n2"_s, QString());
        f.workspace.deleteNote(u"n1"_s);
    }

    // Before any load, the modes model already holds three built-in modes, and no mode is active.
    void initialState()
    {
        Fixture f;
        QCOMPARE(f.navigation.view(), ViewId::Home);
        QCOMPARE(f.navigation.noteTab(), NoteTab::Raw);
        QVERIFY(f.navigation.selectedNoteId().isEmpty());
        QVERIFY(!f.navigation.noteDetailOpen());
        QVERIFY(f.workspace.activeModeId().isEmpty());
        QVERIFY(!f.workspace.hasStats());
        QCOMPARE(ids(f.workspace.modes()->items()), (QStringList{u"testing"_s, u"meeting"_s, u"ideas"_s}));
        QCOMPARE(f.workspace.modes()->items().at(1).icon, u"📋"_s);
    }

    // Each row replaces at most one endpoint's reply. The counts and mode ids show which lists
    // survive that failure. In every row the notice must stay hidden.
    void load_data()
    {
        QTest::addColumn<QString>("path"); // the one list whose reply is changed; empty: none
        QTest::addColumn<int>("status"); // 0: no reply at all
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<int>>("counts"); // todos, dictionary, notes, folders, modes
        QTest::addColumn<QStringList>("modeIds");

        const QStringList loadedModes{u"m1"_s, u"m2"_s};
        const QStringList builtIn{u"testing"_s, u"meeting"_s, u"ideas"_s};
        QTest::newRow("all five succeed")
            << QString() << 200 << QByteArray() << QList<int>{2, 1, 2, 1, 2} << loadedModes;
        // A 500 on notes empties only the notes list. The other four lists still load from their
        // replies.
        QTest::newRow("notes fail with 500")
            << u"/api/notes"_s << 500 << QByteArray(R"({"error":"boom"})") << QList<int>{2, 1, 0, 1, 2} << loadedModes;
        // These two rows leave an endpoint unanswered. All counts are then zero except modes,
        // which still shows the three built-in modes.
        QTest::newRow("folders get no reply")
            << u"/api/folders"_s << 0 << QByteArray() << QList<int>{0, 0, 0, 0, 3} << builtIn;
        QTest::newRow("todos get no reply")
            << u"/api/todos"_s << 0 << QByteArray() << QList<int>{0, 0, 0, 0, 3} << builtIn;
        // An empty mode list from the service does not replace the built-in modes, so three
        // remain.
        QTest::newRow("no modes on the service")
            << u"/api/modes"_s << 200 << QByteArray(R"({"data":[]})") << QList<int>{2, 1, 2, 1, 3} << builtIn;
        QTest::newRow("todos data is not a list") << u"/api/todos"_s << 200 << QByteArray(R"({"data":{"id":"t1"}})")
                                                  << QList<int>{0, 1, 2, 1, 2} << loadedModes;
        // A body that is not JSON under status 200 empties notes and folders, and modes fall back
        // to the built-in three.
        QTest::newRow("notes body is not JSON")
            << u"/api/notes"_s << 200 << QByteArray("<html>busy</html>") << QList<int>{2, 1, 0, 0, 3} << builtIn;
        // A 502 with an HTML body empties the dictionary alone, and nothing is announced.
        QTest::newRow("failed list with unreadable body is skipped")
            << u"/api/dictionary"_s << 502 << QByteArray("<html>bad gateway</html>") << QList<int>{2, 0, 2, 1, 2}
            << loadedModes;
    }

    void load()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QList<int>, counts);
        QFETCH(QStringList, modeIds);

        Fixture f;
        // An empty path keeps the fixture's replies. A zero status makes the request never
        // answered. Otherwise the content type is chosen from the body, so an HTML body beginning
        // with '<' is served as text/html.
        if (!path.isEmpty()) {
            if (status == 0)
                f.service.on("GET", path).noReply();
            else
                f.service.on("GET", path).reply(status, body, body.startsWith('<') ? "text/html" : "application/json");
        }
        f.load();
        Workspace &w = f.workspace;
        QCOMPARE((QList<int>{w.todos()->count(), w.dictionary()->count(), w.notes()->count(), w.folders()->count(),
                             w.modes()->count()}),
                 counts);
        QCOMPARE(ids(w.modes()->items()), modeIds);
        // None of the failures above may surface as a notice.
        QVERIFY(!w.notice()->isVisible());
    }

    // Checks how list records map into ws types: optional fields, the null-versus-absent flags,
    // computed icons and counts.
    void loadedRecordsKeepTheirFields()
    {
        Fixture f;
        f.load();
        Workspace &w = f.workspace;

        const ws::Note first = w.notes()->items().at(0);
        QCOMPARE(first.title, u"Standup"_s);
        // A recent date is given relative to the fixture's clock. An older one, like n2's below,
        // is given as month and day in the US English locale set by the fixture.
        QCOMPARE(first.date, u"5m ago"_s);
        QCOMPARE(first.raw, u"we agreed to ship"_s);
        QVERIFY(!first.folderId);
        // The list endpoint carries only a preview, which is stored as raw. Clean text, mode
        // output, segments and related ids stay empty until the full note is fetched.
        QVERIFY(first.clean.isEmpty() && first.modeOutput.isEmpty() && !first.segments && !first.relatedIds);
        const ws::Note second = w.notes()->items().at(1);
        QCOMPARE(second.title, QString());
        QCOMPARE(second.date, u"Mar 6"_s);
        QCOMPARE(second.raw, QString()); // no preview
        QCOMPARE(second.folderId, std::optional<QString>(u"f1"_s));

        const ws::Folder folder = w.folders()->items().at(0);
        QVERIFY(!folder.extractTodos);
        QVERIFY(folder.includeInAsk); // absent
        // A null autoLink is read as true, just as an absent includeInAsk is.
        QVERIFY(folder.autoLink); // null
        // The folder's note count comes from the notes list: only n2 has folderId f1.
        QCOMPARE(w.folders()->data(w.folders()->index(0), FolderListModel::NoteCountRole).toInt(), 1);

        QCOMPARE(w.modes()->items().at(0).icon, u"📋"_s);
        QCOMPARE(w.modes()->items().at(1).icon, u"✦"_s); // case-sensitive
        QCOMPARE(w.todos()->openCount(), 1);
        QCOMPARE(w.todos()->items().at(0).folder->name, u"Work"_s);
        QCOMPARE(w.dictionary()->items().at(0).replacements, QStringList{u"cube nettys"_s});

        // Labels are computed once: an hour later the note still reads 5m ago.
        f.time.advance(3'600'000);
        // f.time moves the fixture's clock ahead by 3,600,000 ms, which is one hour.
        QCOMPARE(w.notes()->data(w.notes()->index(0), NoteListModel::DateRole).toString(), u"5m ago"_s);
    }

    // Builds eight notes where n2 and n5 are filed in f1, n3 has an empty title and n4 has no
    // preview. That leaves six unfiled notes, of which recentNotes shows the first five in list
    // order.
    void recentShowsOnlyUnfiledNotes()
    {
        Fixture f;
        QJsonArray notes;
        for (int i = 1; i <= 8; ++i) {
            QJsonObject note;
            note.insert(u"id"_s, QString(u"n"_s + QString::number(i)));
            note.insert(u"title"_s, i == 3 ? QString() : QString(u"T"_s + QString::number(i)));
            note.insert(u"createdAt"_s, u"2024-03-13T10:00:00Z"_s);
            if (i != 4)
                note.insert(u"preview"_s, QString(60, QChar(char16_t(u'a' + i))));
            note.insert(u"folderId"_s, (i == 2 || i == 5) ? QJsonValue(u"f1"_s) : QJsonValue());
            notes.append(note);
        }
        f.service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
        f.load();
        const auto &recent = f.workspace.recentNotes()->entries();
        QStringList shown;
        for (const auto &entry : recent)
            shown.append(entry.id);
        QCOMPARE(shown, (QStringList{u"n1"_s, u"n3"_s, u"n4"_s, u"n6"_s, u"n7"_s}));
        // With no space to break at, the 60 'b' characters are cut to 39 and an ellipsis is added.
        QCOMPARE(recent.at(0).preview, QString(39, u'b') + u'…'); // one long word, cut with an ellipsis
        QCOMPARE(recent.at(1).displayTitle, u"Untitled"_s);
        QCOMPARE(recent.at(2).preview, u"Empty"_s);

        // Filing a recent note lets the next unfiled one in.
        f.workspace.moveNote(u"n1"_s, u"f1"_s);
        // n1 leaves the recent list once it is filed, and n8, the sixth unfiled note, fills the
        // fifth place.
        QCOMPARE(recent.size(), 5);
        QCOMPARE(recent.last().id, u"n8"_s);
    }

    // Milestone announcements come from successive statistics refreshes. The last milestone
    // announced is kept in the store under zub-milestone-notes.
    void milestones()
    {
        Fixture f;
        // Replaces the stats reply with a given note total. The other fields stay fixed, so only
        // totalNotes changes between refreshes.
        const auto stats = [&f](int notes) {
            f.service.on("GET", u"/api/stats"_s)
                .reply(200,
                       dataOf(QJsonObject{{u"totalNotes"_s, notes},
                                          {u"totalSeconds"_s, 30},
                                          {u"todosDone"_s, 0},
                                          {u"throwbacks"_s, QJsonArray{}}}));
        };
        // Counts text changes on the notice, so the check after the 49-note refresh can show that
        // no new announcement was made.
        QSignalSpy noticeText(f.workspace.notice(), &Notice::textChanged);

        // With nothing stored yet, 30 notes announce the 10 milestone, and 30 is then stored. The
        // first statistics line still reports the real total of 30.
        stats(30);
        f.refreshAndWait();
        QCOMPARE(f.workspace.notice()->text(), u"🎉 10 thoughts captured — your external brain is growing"_s);
        QCOMPARE(f.store.value(u"zub-milestone-notes"_s), std::optional<QString>(u"30"_s));
        QCOMPARE(f.workspace.statsFirstLine(), u"30 thoughts captured"_s);

        stats(49);
        f.refreshAndWait();
        // The count is still the single change from the first refresh.
        QCOMPARE(noticeText.count(), 1); // 25 was passed on the way and is never announced
        stats(50);
        f.refreshAndWait();
        QCOMPARE(f.workspace.notice()->text(), u"🎉 50 thoughts captured — your external brain is growing"_s);

        // A failed refresh keeps the statistics shown.
        f.service.on("GET", u"/api/stats"_s).reply(500, QJsonObject{{u"error"_s, u"x"_s}});
        // The 500 reply goes through the same request-and-drain steps. Afterwards, the last good
        // statistics, with 50 notes, must remain.
        f.refreshAndWait();
        QVERIFY(f.workspace.hasStats());
        QCOMPARE(f.workspace.stats()->totalNotes, 50);
    }

    // The store starts at 9, so a total of 10 crosses a milestone. Both refreshes are started
    // before either reply arrives.
    void overlappingRefreshesAnnounceOnce()
    {
        Fixture f;
        f.store.setValue(u"zub-milestone-notes"_s, u"9"_s);
        f.service.on("GET", u"/api/stats"_s)
            .reply(
                200,
                dataOf(QJsonObject{{u"totalNotes"_s, 10}, {u"totalSeconds"_s, 200}, {u"throwbacks"_s, QJsonArray{}}}));
        QSignalSpy shown(f.workspace.notice(), &Notice::visibleChanged);
        QSignalSpy changed(&f.workspace, &Workspace::statsChanged);
        f.workspace.refreshStats();
        f.workspace.refreshStats();
        // Both replies are handled, yet the notice becomes visible only once and shows the 10
        // milestone a single time.
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(f.workspace.notice()->text(), u"🎉 10 thoughts captured — your external brain is growing"_s);
        // With 10 notes and 200 seconds, the first line reports minutes of thinking rather than
        // the note count.
        QCOMPARE(f.workspace.statsFirstLine(), u"3 min of thinking captured"_s);
    }

    // The full note's reply differs from the list record in its title, its folder and an empty
    // clean text. The checks below show which of these fields are taken from the fetch.
    void openNoteAdoptsTheFullNote()
    {
        Fixture f;
        f.load();
        f.service.on("GET", u"/api/notes/n1"_s)
            .reply(200,
                   dataOf(QJsonObject{
                       {u"id"_s, u"n1"_s},
                       {u"title"_s, u"Other title"_s},
                       {u"raw"_s, u"full words"_s},
                       {u"clean"_s, u""_s},
                       {u"modeOutput"_s, QJsonValue::Null},
                       {u"segments"_s, QJsonArray{QJsonObject{{u"speaker"_s, u"SPEAKER_00"_s}, {u"text"_s, u"hi"_s}}}},
                       {u"relatedIds"_s, QJsonArray{u"n2"_s}},
                       {u"folderId"_s, u"f1"_s}}));
        QSignalSpy selected(&f.navigation, &Navigation::selectedNoteChanged);
        // The tab is set to Mode first, so the check after openNote shows that opening a note
        // switches the tab to Clean.
        f.navigation.setNoteTab(NoteTab::Mode);
        f.workspace.openNote(u"n1"_s);
        QCOMPARE(f.navigation.selectedNoteId(), u"n1"_s);
        QCOMPARE(f.navigation.noteTab(), NoteTab::Clean);
        QVERIFY(f.navigation.noteDetailOpen());
        QVERIFY(f.navigation.noteViewShown());
        // openNote selects the note at once from the list. The fetched body arrives later, which
        // is why this check waits.
        QTRY_COMPARE(f.navigation.selectedNote()->raw, u"full words"_s);
        const ws::Note note = *f.navigation.selectedNote();
        // The fetched clean text is empty, so the raw text is shown in its place.
        QCOMPARE(note.clean, u"full words"_s);
        // The title and folder keep their list values, "Standup" and unfiled. The fetched "Other
        // title" and "f1" are ignored, while segments and relatedIds are taken from the fetch.
        QCOMPARE(note.title, u"Standup"_s);
        QVERIFY(!note.folderId);
        QCOMPARE(note.segments->size(), 1);
        QCOMPARE(note.relatedIds, std::optional<QStringList>(QStringList{u"n2"_s}));
        // At least two selection changes happen: one when the note opens and another when the
        // fetched note replaces it.
        QVERIFY(selected.count() >= 2);

        // An error status changes nothing.
        f.service.on("GET", u"/api/notes/n2"_s).reply(404, QJsonObject{});
        // n2 has no preview in the list, so its raw text stays empty when the 404 leaves the note
        // unchanged.
        f.workspace.openNote(u"n2"_s);
        // Waits for the request and drains its reply before checking. Otherwise the check could
        // pass before the 404 has been handled.
        QTRY_COMPARE(f.service.requestsTo("GET", u"/api/notes/n2"_s).size(), 1);
        QVERIFY(f.service.drain());
        QCOMPARE(f.navigation.selectedNote()->raw, QString());
    }

    // Rename and move update the models at once, before any PATCH has been answered. Each PATCH
    // carries only the field that changed.
    void writesAreOptimistic()
    {
        Fixture f;
        f.load();
        f.workspace.openNote(u"n1"_s);
        f.workspace.renameNote(u"n1"_s, QString());
        QCOMPARE(f.workspace.notes()->data(f.workspace.notes()->index(0), NoteListModel::DisplayTitleRole).toString(),
                 u"Untitled"_s);
        f.workspace.moveNote(u"n1"_s, u"f1"_s);
        // n2 was already in f1, so moving n1 there makes the count 2 straight away.
        QCOMPARE(f.workspace.folders()->noteCount(u"f1"_s), 2);
        f.workspace.moveNote(u"n1"_s, QString());
        QTRY_COMPARE(f.service.requestsTo("PATCH", u"/api/notes/n1"_s).size(), 3);
        const auto patches = f.service.requestsTo("PATCH", u"/api/notes/n1"_s);
        QCOMPARE(patches.at(0).json(), (QJsonObject{{u"title"_s, u""_s}}));
        QCOMPARE(patches.at(1).json(), (QJsonObject{{u"folderId"_s, u"f1"_s}}));
        // Moving a note to an empty folder id sends folderId as JSON null, not as an empty string.
        QCOMPARE(patches.at(2).json(), (QJsonObject{{u"folderId"_s, QJsonValue::Null}}));

        // Deleting the open note closes it without changing the view.
        f.navigation.show(ViewId::Todos);
        f.workspace.deleteNote(u"n1"_s);
        QVERIFY(!f.navigation.noteDetailOpen());
        QVERIFY(f.navigation.selectedNoteId().isEmpty());
        QCOMPARE(f.navigation.view(), ViewId::Todos);
        QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/notes/n1"_s).size(), 1);
    }

    // A note added only in the local list is removed locally, and no DELETE is sent for it.
    void deletingAnUnsavedNoteSendsNothing()
    {
        Fixture f;
        f.load();
        // The ws::Note fields are set by position: id, then an empty field, then the date label,
        // with every other field empty.
        f.workspace.notes()->prepend(ws::Note{u"1710342000000"_s, {}, u"Just now"_s, {}, {}, {}, {}, {}, {}});
        f.workspace.deleteNote(u"1710342000000"_s);
        f.workspace.deleteNote(u"n2"_s); // a real one after it, to know when requests have arrived
        QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/notes/n2"_s).size(), 1);
        // The DELETE for n2 has arrived, and it was sent after the one for the local note would
        // have been. So an empty request list here means no DELETE was sent for the local note.
        QVERIFY(f.service.requestsTo("DELETE", u"/api/notes/1710342000000"_s).isEmpty());
        // Three notes minus the two deleted leaves n1.
        QCOMPARE(f.workspace.notes()->count(), 1);
    }

    // The note view's delete: gone from the list at once, back with "Undo" while the
    // notice offers it, and sent to the service only when the undo time is over.
    void deleteWithUndo_data()
    {
        QTest::addColumn<bool>("undo");
        QTest::newRow("undone within the time") << true;
        QTest::newRow("left to run out") << false;
    }
    // The notice's action and undoDelete both restore the note. The DELETE is sent only once
    // UndoDeleteMs has fully passed.
    void deleteWithUndo()
    {
        QFETCH(bool, undo);
        Fixture f;
        f.load();
        f.service.on("DELETE", u"/api/notes/n2"_s).reply(200, QJsonObject{});
        f.workspace.openNote(u"n2"_s);
        f.workspace.deleteNoteWithUndo(u"n2"_s);
        QCOMPARE(f.workspace.notes()->indexOf(u"n2"_s), -1);
        QVERIFY(!f.navigation.noteDetailOpen());
        QCOMPARE(f.workspace.notice()->text(), u"Note deleted"_s);
        QCOMPARE(f.workspace.notice()->actionLabel(), u"Undo"_s);
        // A recording meanwhile goes first; the deleted note keeps its place after n1.
        f.workspace.notes()->prepend(ws::Note{u"r1"_s, {}, u"Just now"_s, {}, {}, {}, {}, {}, {}});

        // This stops 1 ms short of the undo time, so the undo below still falls within it.
        f.time.advance(Workspace::UndoDeleteMs - 1);
        if (undo) {
            f.workspace.notice()->triggerAction();
            // After r1 is prepended the order is r1, n1, n2. Index 2 shows n2 went back to its old
            // place after n1 rather than to its old index, 1.
            QCOMPARE(f.workspace.notes()->indexOf(u"n2"_s), 2);
            QCOMPARE(f.workspace.notes()->find(u"n2"_s)->folderId, std::optional<QString>(u"f1"_s));
            QCOMPARE(f.workspace.folders()->noteCount(u"f1"_s), 1);
            QVERIFY(f.navigation.noteViewShown()); // back where the user was
            QCOMPARE(f.navigation.selectedNoteId(), u"n2"_s);
            QVERIFY(!f.workspace.notice()->isVisible());
        }
        // Another request after it: once that has arrived, a DELETE sent before it would have too.
        f.workspace.refreshStats();
        // The stats request serves as a marker. Once it has arrived, a DELETE sent before it would
        // also be in the service's record.
        QTRY_COMPARE(f.service.requestsTo("GET", u"/api/stats"_s).size(), 1);
        QVERIFY(f.service.requestsTo("DELETE", u"/api/notes/n2"_s).isEmpty());

        // This makes the full UndoDeleteMs, which is the moment the pending DELETE becomes due.
        f.time.advance(1);
        if (undo) {
            // Another whole undo time passes after the undo. No DELETE follows, and r1, n1 and n2
            // all stay in the list.
            f.time.advance(Workspace::UndoDeleteMs);
            f.workspace.refreshStats();
            QTRY_COMPARE(f.service.requestsTo("GET", u"/api/stats"_s).size(), 2);
            QVERIFY(f.service.requestsTo("DELETE", u"/api/notes/n2"_s).isEmpty());
            QCOMPARE(f.workspace.notes()->count(), 3);
        } else {
            QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/notes/n2"_s).size(), 1);
            // Once the DELETE is sent, no delete is pending, so undoDelete has nothing to restore.
            QVERIFY(!f.workspace.hasPendingDelete());
            f.workspace.undoDelete(); // too late: nothing comes back
            QCOMPARE(f.workspace.notes()->indexOf(u"n2"_s), -1);
        }
    }

    // Only one delete can wait for undo at a time. Starting a second one sends the first DELETE at
    // once and moves the notice's Undo over to the second note.
    void aSecondDeleteSendsTheFirstAtOnce()
    {
        Fixture f;
        f.load();
        f.workspace.deleteNoteWithUndo(u"n1"_s);
        f.workspace.deleteNoteWithUndo(u"n2"_s);
        QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/notes/n1"_s).size(), 1);
        QCOMPARE(f.workspace.notice()->actionLabel(), u"Undo"_s);
        // n1's DELETE has already gone out, so only n2 comes back and the list holds one note.
        f.workspace.notice()->triggerAction(); // brings back the second only
        QCOMPARE(f.workspace.notes()->count(), 1);
        QCOMPARE(f.workspace.notes()->indexOf(u"n2"_s), 0);
        // The undo time passes and the stats request is again used as a marker, confirming that
        // the undone n2 is never deleted on the service.
        f.time.advance(Workspace::UndoDeleteMs);
        f.workspace.refreshStats();
        QTRY_COMPARE(f.service.requestsTo("GET", u"/api/stats"_s).size(), 1);
        QVERIFY(f.service.requestsTo("DELETE", u"/api/notes/n2"_s).isEmpty());
    }

    // The application's Quit ends the event loop; the DELETE waiting for its undo time
    // reaches the service before the process goes on to exit.
    void aDeleteWaitingForUndoIsSentAtQuit()
    {
        // The event loop here is the application's own, run through exec(). The zero-delay
        // single-shot timer ends it as soon as it starts.
        Fixture f;
        f.load();
        f.service.on("DELETE", u"/api/notes/n1"_s).reply(200, QJsonObject{});
        f.workspace.deleteNoteWithUndo(u"n1"_s);
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            QCoreApplication::exit(0);
        });
        QCOMPARE(QCoreApplication::exec(), 0);
        // By the time exec() returns, the pending DELETE has reached the service, and none is left
        // waiting.
        QCOMPARE(f.service.requestsTo("DELETE", u"/api/notes/n1"_s).size(), 1);
        QVERIFY(!f.workspace.hasPendingDelete());
    }

    // A transcript kept locally while its update is on its way is not replaced by the
    // service's older, empty fields; once the update has landed, fetches count again.
    void unconfirmedFieldsWinOverFetches()
    {
        // The PATCH is held, so its changes stay unconfirmed until release() lets the reply
        // through.
        Fixture f;
        f.load();
        f.service.on("PATCH", u"/api/notes/n1"_s).hold().reply(200, QJsonObject{});
        const auto serviceHas = [&f](const QString &raw) {
            f.service.on("GET", u"/api/notes/n1"_s)
                .reply(200,
                       dataOf(QJsonObject{{u"id"_s, u"n1"_s},
                                          {u"raw"_s, raw},
                                          {u"clean"_s, u""_s},
                                          {u"modeOutput"_s, u""_s},
                                          {u"relatedIds"_s, QJsonArray{u"n2"_s}}}));
        };
        // The service's first copy of n1 has an empty raw text, an empty clean text and one
        // related id.
        serviceHas(QString());
        const QList<TranscriptSegment> segments{{u"we ship on friday"_s, u"SPEAKER_00"_s}};
        ws::NoteChanges local;
        local.raw = u"we ship on friday"_s;
        local.clean = u"We ship on Friday."_s;
        local.segments = std::optional(segments);
        // Raw, clean and segments are changed locally, but the PATCH below sends only raw and
        // segments. Clean is still kept over the fetched value while that PATCH is unconfirmed.
        f.workspace.updateNote(u"n1"_s, local);
        NotePatch patch;
        patch.raw = *local.raw;
        patch.segments = segments;
        bool landed = false;
        f.workspace.patchNote(u"n1"_s, patch, &f.workspace, [&landed](const Sent &sent) {
            landed = sent.ok();
        });
        // The PATCH is still held, so n1 counts as changed locally and not yet confirmed.
        QVERIFY(f.workspace.hasUnconfirmedChanges(u"n1"_s));

        QSignalSpy changed(f.workspace.notes(), &QAbstractItemModel::dataChanged);
        f.workspace.openNote(u"n1"_s);
        // The fetch for the opened note leads to one dataChanged on the notes model, and that
        // marks the fetch as handled.
        QTRY_COMPARE(changed.count(), 1); // the fetch has been handled
        ws::Note shown = *f.navigation.selectedNote();
        QCOMPARE(shown.raw, u"we ship on friday"_s);
        QCOMPARE(shown.clean, u"We ship on Friday."_s); // not the service's raw standing in for it
        QCOMPARE(shown.segments->size(), 1);
        QCOMPARE(shown.relatedIds, std::optional<QStringList>(QStringList{u"n2"_s})); // not changed here: taken

        // A list reload keeps them too.
        f.load();
        // The reload goes through load() again. The list replies lack these fields, but the held
        // PATCH keeps n1's local raw text and segments.
        QCOMPARE(f.workspace.notes()->find(u"n1"_s)->raw, u"we ship on friday"_s);
        QCOMPARE(f.workspace.notes()->find(u"n1"_s)->segments->size(), 1);

        // release() lets the held PATCH through and returns how many requests it released, here
        // one.
        QCOMPARE(f.service.release("PATCH", u"/api/notes/n1"_s), 1);
        // Once the PATCH has landed, the next fetch replaces raw. Its empty clean text then falls
        // back to that raw, as it did for openNote above.
        QTRY_VERIFY(landed);
        QVERIFY(!f.workspace.hasUnconfirmedChanges(u"n1"_s));
        serviceHas(u"we ship on friday, said the service"_s);
        f.workspace.openNote(u"n1"_s);
        QTRY_COMPARE(f.navigation.selectedNote()->raw, u"we ship on friday, said the service"_s);
        QCOMPARE(f.navigation.selectedNote()->clean, u"we ship on friday, said the service"_s);
    }

    // Only the latest update of a field confirms it: an older one landing after a newer one
    // was sent leaves the field local.
    void anOlderUpdateDoesNotConfirmANewerOne()
    {
        // Two title PATCHes are held in the order they were sent. Releasing only the older one
        // must leave the title local.
        Fixture f;
        f.load();
        f.service.on("PATCH", u"/api/notes/n1"_s).hold().reply(200, QJsonObject{});
        int landed = 0;
        // Each call changes the title locally, sends a PATCH with it, and waits until the service
        // holds that many PATCHes.
        const auto retitle = [&f, &landed](const QString &title, int held) {
            ws::NoteChanges changes;
            changes.title = title;
            f.workspace.updateNote(u"n1"_s, changes);
            NotePatch patch;
            patch.title = title;
            f.workspace.patchNote(u"n1"_s, patch, nullptr, [&landed](const Sent &) {
                ++landed;
            });
            // One at a time, so that they are held in the order they were sent.
            QTRY_COMPARE(f.service.heldCount("PATCH", u"/api/notes/n1"_s), held);
        };
        retitle(u"Stand"_s, 1);
        retitle(u"Standup notes"_s, 2);

        // Releases one request, the older "Stand" PATCH. The callback runs, but the newer title is
        // still unconfirmed.
        QCOMPARE(f.service.release("PATCH", u"/api/notes/n1"_s, 1), 1);
        QTRY_COMPARE(landed, 1);
        QVERIFY(f.workspace.hasUnconfirmedChanges(u"n1"_s));
        // The reload keeps the local title "Standup notes" over the list's "Standup", because the
        // newer PATCH has not landed yet.
        f.load();
        QCOMPARE(f.workspace.notes()->find(u"n1"_s)->title, u"Standup notes"_s);

        QCOMPARE(f.service.release("PATCH", u"/api/notes/n1"_s), 1);
        QTRY_COMPARE(landed, 2);
        QVERIFY(!f.workspace.hasUnconfirmedChanges(u"n1"_s));
        // With both PATCHes landed, nothing for n1 is left unconfirmed, and the reload takes the
        // service's title.
        f.load();
        QCOMPARE(f.workspace.notes()->find(u"n1"_s)->title, u"Standup"_s); // the service's list again
    }

    // Deleting a folder takes its notes out of it in one change of the list.
    void unfilingIsOneChange()
    {
        // Four added notes plus n2 give f1 five notes. The note in f2 must not be touched.
        Fixture f;
        f.load();
        for (int i = 0; i < 4; ++i)
            f.workspace.notes()->append(ws::Note{u"k%1"_s.arg(i), {}, u"Monday"_s, {}, {}, {}, u"f1"_s, {}, {}});
        f.workspace.notes()->append(ws::Note{u"other"_s, {}, u"Monday"_s, {}, {}, {}, u"f2"_s, {}, {}});
        QCOMPARE(f.workspace.folders()->noteCount(u"f1"_s), 5);
        QSignalSpy changed(f.workspace.notes(), &QAbstractItemModel::dataChanged);
        QSignalSpy counted(f.workspace.folders(), &QAbstractItemModel::dataChanged);
        // Both models must report exactly one dataChanged for the whole batch, not one per note.
        f.workspace.unfileNotes(u"f1"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(counted.count(), 1);
        for (const ws::Note &note : f.workspace.notes()->items())
            QVERIFY(note.folderId != u"f1"_s);
        QCOMPARE(f.workspace.notes()->find(u"other"_s)->folderId, std::optional<QString>(u"f2"_s));
        QCOMPARE(f.workspace.folders()->noteCount(u"f1"_s), 0);
    }

    // handleEscape returns whether it handled anything. The mode-picker hook is asked first, then
    // the open note. Leaving Home closes nothing, but returning to Home closes the note.
    void escapeAndNavigation()
    {
        Fixture f;
        f.load();
        bool pickerOpen = true;
        // std::exchange returns true once and then false, so the picker takes exactly the first
        // Escape.
        f.navigation.setModePickerEscape([&pickerOpen] {
            return std::exchange(pickerOpen, false);
        });
        f.workspace.openNote(u"n1"_s);
        QVERIFY(f.navigation.handleEscape()); // closes only the picker
        QVERIFY(f.navigation.noteDetailOpen());
        QVERIFY(f.navigation.handleEscape());
        QVERIFY(!f.navigation.noteDetailOpen());
        // With nothing left to close, Escape is reported as not handled.
        QVERIFY(!f.navigation.handleEscape());

        f.workspace.openNote(u"n1"_s);
        f.navigation.show(ViewId::Todos);
        QVERIFY(f.navigation.noteDetailOpen()); // other views keep the note
        QVERIFY(!f.navigation.noteViewShown());
        f.navigation.show(ViewId::Home);
        QVERIFY(!f.navigation.noteDetailOpen());
        QVERIFY(f.navigation.selectedNoteId().isEmpty());

        // openNoteInHome leaves Sessions for Home and shows the note there.
        f.navigation.show(ViewId::Sessions);
        f.workspace.openNoteInHome(u"n2"_s);
        QCOMPARE(f.navigation.view(), ViewId::Home);
        QVERIFY(f.navigation.noteViewShown());
    }
};

// Builds a QCoreApplication with no GUI and runs each private slot, and each data row, in turn.
QTEST_GUILESS_MAIN(WorkspaceTest)
#include "tst_workspace.moc"
