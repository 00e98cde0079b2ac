// The Sessions view's controller over a workspace on the loopback FakeService: the folder
// filter, the list following the workspace, and folder creation with every kind of reply.
#include "tests/ui/workspace/listviewhelpers.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/notice.h"
#include "ui/workspace/views/sessions/sessionscontroller.h"
#include "tests/support/workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Builds a note titled "Note " plus its id, with fixed raw text and date; leaving folderId at its
// nullopt default makes the note unfiled, so note("b", "f1") is "Note b", filed in f1.
ws::Note note(const QString &id, const std::optional<QString> &folderId = std::nullopt)
{
    ws::Note n;
    n.id = id;
    n.title = u"Note "_s + id;
    n.raw = u"said something"_s;
    n.date = u"Monday"_s;
    n.folderId = folderId;
    return n;
}

// Sets only id and name; every other member keeps whatever ws::Folder gives a default-initialized
// object.
ws::Folder folder(const QString &id, const QString &name)
{
    ws::Folder f;
    f.id = id;
    f.name = name;
    return f;
}

// Each test builds its own Fixture, so every test starts from the same four notes and two folders
// and nothing carries over between tests.
struct Fixture : WorkspaceFixture
{
    SessionsController sessions;
    // Kept in an optional so the tester can be built in the constructor body after bind(), over
    // the model that sessions() returns, rather than at member initialization.
    std::optional<QAbstractItemModelTester> tester;

    Fixture()
    {
        // The controller gets the service, the notes, the folders and the notice models, plus the
        // workspace itself, before any data is loaded.
        sessions.bind({context.service(), *workspace.notes(), *workspace.folders(), *workspace.notice(), workspace});
        // In QtTest mode any breach of the item-model rules fails the running test, so the
        // replaceAll calls below are already checked.
        tester.emplace(sessions.sessions(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        workspace.folders()->replaceAll({folder(u"f1"_s, u"Work"_s), folder(u"f2"_s, u"Home"_s)});
        // Note a is unfiled, b and d are in f1 (Work) and c is in f2 (Home); the filter tests rely
        // on this layout, where f1 yields b and d.
        workspace.notes()->replaceAll(
            {note(u"a"_s), note(u"b"_s, u"f1"_s), note(u"c"_s, u"f2"_s), note(u"d"_s, u"f1"_s)});
    }
};

} // namespace

class SessionsViewTest : public QObject
{
    Q_OBJECT

private slots:
    // With no filter, all four notes show in source order; showFolder narrows the list and showAll
    // clears the filter to an empty string.
    void filter()
    {
        Fixture f;
        QVERIFY(!f.sessions.filtered());
        QCOMPARE(noteIds(*f.sessions.sessions()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
        f.sessions.showFolder(u"f1"_s);
        QCOMPARE(f.sessions.folderFilter(), u"f1"_s);
        QCOMPARE(noteIds(*f.sessions.sessions()), (QStringList{u"b"_s, u"d"_s}));
        f.sessions.showAll();
        QCOMPARE(f.sessions.folderFilter(), QString());
        QCOMPARE(noteIds(*f.sessions.sessions()).size(), 4);
    }

    void listFollowsTheWorkspace()
    {
        Fixture f;
        // Routes are registered before the calls so the PATCH and DELETE that moveNote and
        // deleteNote send get a 200 reply.
        f.service.on("PATCH", u"/api/notes/a"_s).reply(200, QJsonObject{});
        f.service.on("DELETE", u"/api/notes/b"_s).reply(200, QJsonObject{});
        f.sessions.showFolder(u"f1"_s);
        // Moving a into f1 adds it to the f1 list in source position, ahead of b and d.
        f.workspace.moveNote(u"a"_s, u"f1"_s);
        QCOMPARE(noteIds(*f.sessions.sessions()), (QStringList{u"a"_s, u"b"_s, u"d"_s}));
        f.workspace.deleteNote(u"b"_s);
        QCOMPARE(noteIds(*f.sessions.sessions()), (QStringList{u"a"_s, u"d"_s}));
        // An empty folder id unfiles d, so it drops out of the f1 list and only a remains.
        f.workspace.moveNote(u"d"_s, QString());
        QCOMPARE(noteIds(*f.sessions.sessions()), QStringList{u"a"_s});
        f.sessions.showAll();
        // A new recording goes in as one row at the top, so the list keeps its place.
        QSignalSpy resets(f.sessions.sessions(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(f.sessions.sessions(), &QAbstractItemModel::rowsInserted);
        f.workspace.notes()->prepend(note(u"new"_s));
        QCOMPARE(noteIds(*f.sessions.sessions()).first(), u"new"_s);
        // No reset and exactly one rowsInserted show that the prepend reached the list as a single
        // insertion.
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
    }

    void deletedFolderFilterListsNothing()
    {
        Fixture f;
        f.sessions.showFolder(u"f2"_s);
        // The folder-specific empty text is reported while f2 is chosen, even though c is still
        // listed here.
        QCOMPARE(f.sessions.emptyText(), u"No sessions in this folder yet"_s);
        // Deleting a folder unfiles its notes and drops it from the list; the filter stays.
        ws::NoteChanges unfile;
        // The folderId change is given an explicit empty value, which asks for c to be unfiled
        // rather than leaving its folder alone.
        unfile.folderId = std::optional<QString>();
        f.workspace.updateNote(u"c"_s, unfile);
        f.workspace.folders()->remove(u"f2"_s);
        QCOMPARE(f.sessions.folderFilter(), u"f2"_s);
        QVERIFY(f.sessions.filtered()); // so "All" is not marked
        QCOMPARE(f.workspace.folders()->indexOf(f.sessions.folderFilter()), -1); // nor any folder chip
        // With c unfiled and f2 gone, no note matches the kept filter, so the list is empty.
        QCOMPARE(f.sessions.sessions()->count(), 0);
        QCOMPARE(f.sessions.emptyText(), u"No sessions in this folder yet"_s);
        f.sessions.showAll();
        // The notes were only unfiled, not deleted, so clearing the filter brings back all four.
        QCOMPARE(f.sessions.sessions()->count(), 4);
    }

    void emptyTextWithoutNotes()
    {
        Fixture f;
        // Without notes and without a filter, the general empty text is used instead of the folder
        // one.
        f.workspace.notes()->replaceAll({});
        QCOMPARE(f.sessions.sessions()->count(), 0);
        QCOMPARE(f.sessions.emptyText(), u"No sessions yet — hit record to capture your first thought"_s);
    }

    void blankNameSendsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        // A mix of spaces and a tab must count as blank, just like an empty string.
        QTest::newRow("blank") << u"  \t "_s;
    }
    // A blank name still closes the form and clears the field, but it sends no POST and adds no
    // folder.
    void blankNameSendsNothing()
    {
        QFETCH(QString, name);
        Fixture f;
        f.sessions.openNewFolder();
        QVERIFY(f.sessions.newFolderOpen());
        f.sessions.setNewFolderName(name);
        f.sessions.createFolder();
        QVERIFY(!f.sessions.newFolderOpen());
        QCOMPARE(f.sessions.newFolderName(), QString());
        // Draining lets any request that was sent arrive before the request list is checked for
        // emptiness.
        QVERIFY(f.service.drain());
        QVERIFY(f.service.requests().isEmpty());
        QCOMPARE(f.workspace.folders()->count(), 2);
    }

    void escapeCreatesNothing()
    {
        Fixture f;
        f.sessions.openNewFolder();
        f.sessions.setNewFolderName(u"Travel"_s);
        // Cancelling closes the form and clears the typed name, so the later createFolder has
        // nothing to send.
        f.sessions.cancelNewFolder();
        QVERIFY(!f.sessions.newFolderOpen());
        QCOMPARE(f.sessions.newFolderName(), QString());
        // Leaving the field after Escape creates nothing either.
        f.sessions.createFolder();
        QVERIFY(f.service.drain());
        QVERIFY(f.service.requests().isEmpty());
    }

    void createFolder()
    {
        Fixture f;
        // The reply carries the folder under "data", with includeInAsk left out and autoLink set
        // to null.
        f.service.on("POST", u"/api/folders"_s)
            .reply(201,
                   QJsonObject{{u"data"_s,
                                QJsonObject{{u"id"_s, u"f3"_s},
                                            {u"name"_s, u"Travel"_s},
                                            {u"extractTodos"_s, false},
                                            {u"autoLink"_s, QJsonValue()}}}});
        f.sessions.openNewFolder();
        // The padded name is sent trimmed, as the JSON body check below shows.
        f.sessions.setNewFolderName(u"  Travel "_s);
        f.sessions.createFolder();
        QVERIFY(!f.sessions.newFolderOpen());
        QCOMPARE(f.sessions.newFolderName(), QString());
        // The reply arrives asynchronously, so the count is polled until the third folder appears.
        QTRY_COMPARE(f.workspace.folders()->count(), 3);
        QCOMPARE(f.service.last("POST", u"/api/folders"_s)->json(), QJsonObject({{u"name"_s, u"Travel"_s}}));
        const ws::Folder created = f.workspace.folders()->items().last();
        QCOMPARE(created.id, u"f3"_s);
        QCOMPARE(created.name, u"Travel"_s);
        QVERIFY(!created.extractTodos);
        // includeInAsk, which the reply left out, and autoLink, which it set to null, both come
        // out true on the created folder.
        QVERIFY(created.includeInAsk);
        QVERIFY(created.autoLink);
        QVERIFY(!f.sessions.filtered()); // not chosen as the filter
    }

    void createFolderFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error status") << 500 << QByteArray(R"({"error":"no"})");
        QTest::newRow("no reply") << 0 << QByteArray();
        QTest::newRow("unreadable body") << 200 << QByteArray("<html>");
        // The reply has a "data" member, but it is an array rather than a folder object, so it
        // cannot be read as one.
        QTest::newRow("data is not a folder") << 201 << QByteArray(R"({"data":[1,2]})");
    }
    void createFolderFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Fixture f;
        auto &route = f.service.on("POST", u"/api/folders"_s);
        // A status of 0 selects noReply for the route instead of a reply with a body.
        if (status == 0)
            route.noReply();
        else
            route.reply(status, body);
        f.sessions.openNewFolder();
        f.sessions.setNewFolderName(u"Travel"_s);
        f.sessions.createFolder();
        // Every failure row ends with the same notice, and no folder is added.
        QTRY_COMPARE(f.workspace.notice()->text(), u"Couldn't create folder"_s);
        QCOMPARE(f.workspace.folders()->count(), 2);
        // The name field is empty after a failed attempt as well.
        QCOMPARE(f.sessions.newFolderName(), QString());
    }

    void openSession()
    {
        Fixture f;
        f.navigation.show(ViewId::Sessions);
        // Opening a session switches to the Home view with that note selected and the note view
        // shown.
        f.sessions.openSession(u"c"_s);
        QVERIFY(f.navigation.view() == ViewId::Home);
        QCOMPARE(f.navigation.selectedNoteId(), u"c"_s);
        QVERIFY(f.navigation.noteViewShown());
    }
};

// QTEST_GUILESS_MAIN runs the test slots under QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(SessionsViewTest)
#include "tst_sessionsview.moc"
