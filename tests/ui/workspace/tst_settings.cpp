// The Settings view's operations over a workspace that talks to the loopback FakeService:
// the dictionary form and chips, and the folders' renaming, deletion and switches.
#include "ui/service/serviceapi.h"
#include "ui/workspace/views/settings/settingscontroller.h"
#include "tests/support/workspacefixture.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

ws::DictionaryEntry entry(const QString &id, const QString &target, const QStringList &replacements = {})
{
    // Aggregate initialization in the order id, target, replacements; replacements defaults to an
    // empty list.
    return {id, target, replacements};
}

QJsonObject storedEntry(const QString &id, const QString &target, const QStringList &replacements)
{
    // Builds a stored entry the way the service returns it, wrapped under "data", for routes to
    // reply with.
    return {{u"data"_s,
             QJsonObject{
                 {u"id"_s, id}, {u"target"_s, target}, {u"replacements"_s, QJsonArray::fromStringList(replacements)}}}};
}

ws::Note note(const QString &id, std::optional<QString> folderId)
{
    ws::Note n;
    n.id = id;
    n.title = id;
    n.date = u"Monday"_s;
    n.folderId = std::move(folderId);
    return n;
}

ws::Folder folder(const QString &id, const QString &name)
{
    // The three booleans after the name are all true, so the switch test below starts every flag
    // from true.
    return {id, name, true, true, true};
}

// Collects the entries' targets in model order, so the order checks compare plain strings.
QStringList targets(const DictionaryListModel &dictionary)
{
    QStringList list;
    for (const ws::DictionaryEntry &e : dictionary.items())
        list.append(e.target);
    return list;
}

struct Fixture : WorkspaceFixture
{
    SettingsController settings;
    // Both testers are built at member initialization, ahead of the constructor body, so the
    // replaceAll calls are checked by the model tests.
    QAbstractItemModelTester dictionaryTester{workspace.dictionary()};
    QAbstractItemModelTester foldersTester{workspace.folders()};

    Fixture()
    {
        settings.bind({workspace});
        workspace.folders()->replaceAll({folder(u"f1"_s, u"Work"_s), folder(u"f2"_s, u"Home"_s)});
        // n1 and n2 are in f1, n3 is in f2, and n4 is unfiled; the folder deletion test counts on
        // f1 holding two notes.
        workspace.notes()->replaceAll(
            {note(u"n1"_s, u"f1"_s), note(u"n2"_s, u"f1"_s), note(u"n3"_s, u"f2"_s), note(u"n4"_s, std::nullopt)});
    }

    [[nodiscard]] QString folderName(const QString &id)
    {
        // An unknown id gives an empty name instead of failing.
        const auto found = workspace.folders()->find(id);
        return found ? found->name : QString();
    }

    // Lets every request the operations under test send arrive and be answered.
    [[nodiscard]] bool settle() { return service.drain(); }
};

} // namespace

class SettingsTest : public QObject
{
    Q_OBJECT

private slots:
    void misheardFieldIsSplitAtCommas_data()
    {
        QTest::addColumn<QString>("misheard");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("chip");
        QTest::newRow("two words, spaces, an empty piece")
            << u"  cooper netties ,, cube nettys  "_s << QStringList{u"cooper netties"_s, u"cube nettys"_s}
            << u"← cooper netties, cube nettys"_s;
        // No words give an empty chip, not a bare arrow.
        QTest::newRow("empty") << QString() << QStringList{} << QString();
        QTest::newRow("only commas and spaces") << u" , ,"_s << QStringList{} << QString();
        QTest::newRow("one word") << u"kuber"_s << QStringList{u"kuber"_s} << u"← kuber"_s;
    }
    void misheardFieldIsSplitAtCommas()
    {
        QFETCH(QString, misheard);
        QFETCH(QStringList, sent);
        QFETCH(QString, chip);
        Fixture f;
        // The handler echoes the sent target and replacements back as the stored entry, so the
        // dictionary holds exactly what was sent.
        f.service.on("POST", u"/api/dictionary"_s).handle([](const RecordedRequest &request) {
            QStringList words;
            for (const QJsonValue &w : request.json().value(u"replacements"_s).toArray())
                words.append(w.toString());
            return FakeReply::json(200, storedEntry(u"d9"_s, request.json().value(u"target"_s).toString(), words));
        });
        // The correct word is padded with spaces; the body check below shows it is sent trimmed,
        // as "Kubernetes".
        f.settings.setCorrectWord(u"  Kubernetes "_s);
        f.settings.setMisheard(misheard);
        f.settings.addDictionaryEntry();
        // Both fields empty at once, before the reply.
        QVERIFY(f.settings.correctWord().isEmpty());
        QVERIFY(f.settings.misheard().isEmpty());
        QTRY_COMPARE(f.workspace.dictionary()->count(), 1);
        const QJsonObject body = f.service.last("POST", u"/api/dictionary"_s)->json();
        QCOMPARE(body.value(u"target"_s).toString(), u"Kubernetes"_s);
        QCOMPARE(body.value(u"replacements"_s).toArray(), QJsonArray::fromStringList(sent));
        // replacementsText turns the stored replacements into the chip text checked in the data
        // rows.
        QCOMPARE(f.settings.replacementsText(f.workspace.dictionary()->items().first().replacements), chip);
    }

    void blankWordSendsNothing()
    {
        Fixture f;
        f.settings.setCorrectWord(u"   "_s);
        // A word of only spaces cannot be added.
        QVERIFY(!f.settings.canAddWord());
        f.settings.setMisheard(u"x"_s);
        f.settings.addDictionaryEntry();
        // The refused add leaves the misheard field as typed, unlike a successful add, which
        // empties both fields.
        QCOMPARE(f.settings.misheard(), u"x"_s);
        f.settings.setCorrectWord(u"a"_s);
        QVERIFY(f.settings.canAddWord());
        QVERIFY(f.settle());
        // Making the word valid again does not send anything by itself; only addDictionaryEntry
        // posts.
        QVERIFY(f.service.requestsTo("POST", u"/api/dictionary"_s).isEmpty());
    }

    void reAddedWordMovesToTheEnd()
    {
        Fixture f;
        f.workspace.dictionary()->replaceAll({entry(u"d1"_s, u"Kubernetes"_s, {u"cube"_s}), entry(u"d2"_s, u"Anna"_s)});
        // The reply returns the existing id d1, so the entry is replaced rather than added a
        // second time.
        f.service.on("POST", u"/api/dictionary"_s).reply(200, storedEntry(u"d1"_s, u"Kubernetes"_s, {u"cooper"_s}));
        f.settings.setCorrectWord(u"Kubernetes"_s);
        f.settings.setMisheard(u"cooper"_s);
        f.settings.addDictionaryEntry();
        // The re-added word leaves its old place and goes after Anna, taking the replacements from
        // the reply.
        QTRY_COMPARE(targets(*f.workspace.dictionary()), (QStringList{u"Anna"_s, u"Kubernetes"_s}));
        QCOMPARE(f.workspace.dictionary()->items().last().replacements, QStringList{u"cooper"_s});
    }

    void failedAdd_data()
    {
        QTest::addColumn<int>("kind"); // 0 error status, 1 no reply, 2 unreadable success
        QTest::addColumn<QString>("notice");
        QTest::newRow("error status") << 0 << QString();
        QTest::newRow("no reply") << 1 << u"Couldn't save word"_s;
        QTest::newRow("unreadable reply") << 2 << u"Couldn't save word"_s;
    }
    void failedAdd()
    {
        QFETCH(int, kind);
        QFETCH(QString, notice);
        Fixture f;
        auto &route = f.service.on("POST", u"/api/dictionary"_s);
        if (kind == 0)
            route.reply(500, QJsonObject{{u"error"_s, u"boom"_s}});
        else if (kind == 1)
            route.noReply();
        else
            route.reply(200, "<html>", "text/html");
        f.settings.setCorrectWord(u"Kubernetes"_s);
        f.settings.addDictionaryEntry();
        // The test waits for the POST to arrive before settling, so the checks run after the reply
        // or its absence has been handled.
        QTRY_VERIFY(!f.service.requestsTo("POST", u"/api/dictionary"_s).isEmpty());
        QVERIFY(f.settle());
        // No row adds an entry, whether or not a notice is shown.
        QCOMPARE(f.workspace.dictionary()->count(), 0);
        QCOMPARE(f.workspace.notice()->text(), notice);
    }

    void deletingAWordIsImmediate()
    {
        Fixture f;
        f.workspace.dictionary()->replaceAll({entry(u"d1"_s, u"A"_s), entry(u"d 2"_s, u"B"_s)});
        f.service.on("DELETE", u"/api/dictionary"_s).noReply();
        // The id contains a space, which the query check below reads back unchanged.
        f.settings.deleteDictionaryEntry(u"d 2"_s);
        // The entry leaves the list before any reply, and the route never replies.
        QCOMPARE(targets(*f.workspace.dictionary()), QStringList{u"A"_s});
        // Without a reply the network layer may send it once more.
        QTRY_VERIFY(!f.service.requestsTo("DELETE", u"/api/dictionary"_s).isEmpty());
        QCOMPARE(f.service.requestsTo("DELETE", u"/api/dictionary"_s).first().query.queryItemValue(u"id"_s), u"d 2"_s);
        QVERIFY(f.service.drain());
        // Even with no reply the delete shows no notice, unlike the failed add.
        QVERIFY(f.workspace.notice()->text().isEmpty());
    }

    void blankOrEscapedRenameSendsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("escape");
        QTest::newRow("spaces only") << u"   "_s << false;
        QTest::newRow("escape") << u"Elsewhere"_s << true;
    }
    void blankOrEscapedRenameSendsNothing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, escape);
        Fixture f;
        // Starting a rename fills the field with the folder's current name.
        f.settings.startRename(u"f1"_s);
        QCOMPARE(f.settings.renameText(), u"Work"_s);
        f.settings.setRenameText(typed);
        if (escape)
            f.settings.cancelRename();
        // Enter, then the field loses the focus as it goes away: both commit.
        f.settings.renameFolder(u"f1"_s);
        f.settings.renameFolder(u"f1"_s);
        // Both commits leave no rename in progress and an empty field.
        QVERIFY(f.settings.renamingFolderId().isEmpty());
        QVERIFY(f.settings.renameText().isEmpty());
        // Neither the blank text nor the cancelled one changes the name.
        QCOMPARE(f.folderName(u"f1"_s), u"Work"_s);
        QVERIFY(f.settle());
        QVERIFY(f.service.requestsTo("PATCH", u"/api/folders/f1"_s).isEmpty());
    }

    void renameKeepsTheNewName_data()
    {
        QTest::addColumn<bool>("replies");
        QTest::addColumn<QString>("notice");
        QTest::newRow("error status") << true << QString();
        QTest::newRow("no reply") << false << u"Couldn't rename folder"_s;
    }
    void renameKeepsTheNewName()
    {
        QFETCH(bool, replies);
        QFETCH(QString, notice);
        Fixture f;
        auto &route = f.service.on("PATCH", u"/api/folders/f1"_s);
        if (replies)
            route.reply(500, QJsonObject{});
        else
            route.noReply();
        f.settings.startRename(u"f1"_s);
        f.settings.setRenameText(u"  Clients  "_s);
        f.settings.renameFolder(u"f1"_s);
        // The trimmed name is applied locally at once, before any reply.
        QCOMPARE(f.folderName(u"f1"_s), u"Clients"_s);
        QTRY_VERIFY(!f.service.requestsTo("PATCH", u"/api/folders/f1"_s).isEmpty());
        QCOMPARE(f.service.last("PATCH", u"/api/folders/f1"_s)->json(), (QJsonObject{{u"name"_s, u"Clients"_s}}));
        QVERIFY(f.settle());
        // An error status shows no notice and no reply shows one; in both cases the new name
        // stays.
        QCOMPARE(f.workspace.notice()->text(), notice);
        QCOMPARE(f.folderName(u"f1"_s), u"Clients"_s);
    }

    void oneRenameAndOneConfirmationAtATime()
    {
        Fixture f;
        f.settings.startRename(u"f1"_s);
        f.settings.setRenameText(u"Typed for Work"_s);
        // A delete confirmation is opened for f1 while its rename is in progress; the later
        // confirmDelete on f2 moves the confirmation.
        f.settings.confirmDelete(u"f1"_s);
        // Moving the field to another folder commits what was typed in the first one.
        f.settings.startRename(u"f2"_s);
        // The rename field now belongs to f2 and shows Home's current name, while f1 has taken the
        // typed text.
        QCOMPARE(f.folderName(u"f1"_s), u"Typed for Work"_s);
        QCOMPARE(f.settings.renamingFolderId(), u"f2"_s);
        QCOMPARE(f.settings.renameText(), u"Home"_s);
        // Work's field goes away after the move and reports that it was left: that hands
        // Home's text to nobody.
        f.settings.renameFolder(u"f1"_s);
        QCOMPARE(f.folderName(u"f1"_s), u"Typed for Work"_s);
        QCOMPARE(f.settings.renamingFolderId(), u"f2"_s);
        QCOMPARE(f.settings.renameText(), u"Home"_s);
        // Only one PATCH goes to f1, although renameFolder was called for it a second time.
        QTRY_COMPARE(f.service.requestsTo("PATCH", u"/api/folders/f1"_s).size(), 1);
        QCOMPARE(f.service.last("PATCH", u"/api/folders/f1"_s)->json(),
                 (QJsonObject{{u"name"_s, u"Typed for Work"_s}}));
        f.settings.confirmDelete(u"f2"_s);
        QCOMPARE(f.settings.confirmingDeleteId(), u"f2"_s);
        f.settings.cancelDelete();
        QVERIFY(f.settings.confirmingDeleteId().isEmpty());
        // Cancelling the confirmation deletes nothing, so both folders remain.
        QCOMPARE(f.workspace.folders()->count(), 2);
    }

    void deletingAFolderUnfilesItsNotes_data()
    {
        QTest::addColumn<bool>("replies");
        QTest::addColumn<QString>("notice");
        QTest::newRow("error status") << true << QString();
        QTest::newRow("no reply") << false << u"Couldn't delete folder"_s;
    }
    void deletingAFolderUnfilesItsNotes()
    {
        QFETCH(bool, replies);
        QFETCH(QString, notice);
        Fixture f;
        auto &route = f.service.on("DELETE", u"/api/folders/f1"_s);
        if (replies)
            route.reply(500, QJsonObject{});
        else
            route.noReply();
        // Before the deletion f1 holds two notes, and recentNotes has one row, as many as there
        // are unfiled notes (n4).
        QCOMPARE(f.workspace.folders()->noteCount(u"f1"_s), 2);
        QCOMPARE(f.workspace.recentNotes()->rowCount(), 1);
        // n1 is selected so the note view's folder can be checked after the deletion.
        f.navigation.select(u"n1"_s);
        f.settings.confirmDelete(u"f1"_s);
        // Deleting clears the confirmation and removes the folder locally right away, before the
        // DELETE is answered.
        f.settings.deleteFolder(u"f1"_s);
        QVERIFY(f.settings.confirmingDeleteId().isEmpty());
        QCOMPARE(f.workspace.folders()->count(), 1);
        QVERIFY(!f.workspace.noteList().find(u"n1"_s)->folderId);
        QVERIFY(!f.workspace.noteList().find(u"n2"_s)->folderId);
        QCOMPARE(f.workspace.noteList().find(u"n3"_s)->folderId, std::optional<QString>(u"f2"_s));
        // The notes themselves stay; only their folder is cleared.
        QCOMPARE(f.workspace.notes()->count(), 4);
        // The note view's chip reads the selected note, which now has no folder.
        QVERIFY(!f.navigation.selectedNote()->folderId);
        // recentNotes grows to three once n1 and n2 lose their folder, and f2 still counts its one
        // note.
        QCOMPARE(f.workspace.recentNotes()->rowCount(), 3);
        QCOMPARE(f.workspace.folders()->noteCount(u"f2"_s), 1);
        QTRY_VERIFY(!f.service.requestsTo("DELETE", u"/api/folders/f1"_s).isEmpty());
        QVERIFY(f.settle());
        QCOMPARE(f.workspace.notice()->text(), notice);
        // Neither an error status nor a missing reply brings the folder back.
        QCOMPARE(f.workspace.folders()->count(), 1);
    }

    void switchIsSetBackOnlyWithoutAReply_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("replies");
        QTest::addColumn<bool>("after");
        QTest::newRow("extractTodos, error status")
            << u"extractTodos"_s << int(FolderListModel::ExtractTodosRole) << true << false;
        QTest::newRow("includeInAsk, no reply")
            << u"includeInAsk"_s << int(FolderListModel::IncludeInAskRole) << false << true;
        QTest::newRow("autoLink, no reply") << u"autoLink"_s << int(FolderListModel::AutoLinkRole) << false << true;
    }
    void switchIsSetBackOnlyWithoutAReply()
    {
        QFETCH(QString, flag);
        QFETCH(int, role);
        QFETCH(bool, replies);
        QFETCH(bool, after);
        Fixture f;
        auto &route = f.service.on("PATCH", u"/api/folders/f2"_s);
        if (replies)
            route.reply(500, QJsonObject{});
        else
            route.noReply();
        // Row 1 is f2, the second folder given to replaceAll.
        const QModelIndex row = f.workspace.folders()->index(1);
        f.settings.setFolderFlag(u"f2"_s, flag, false);
        // The switch shows off locally at once, before any reply.
        QCOMPARE(row.data(role).toBool(), false);
        QTRY_VERIFY(!f.service.requestsTo("PATCH", u"/api/folders/f2"_s).isEmpty());
        // The body carries only the flag that was switched.
        QCOMPARE(f.service.last("PATCH", u"/api/folders/f2"_s)->json(), (QJsonObject{{flag, false}}));
        // The value is polled because, without a reply, it turns back to true only some time
        // later.
        QTRY_COMPARE(row.data(role).toBool(), after);
        QVERIFY(f.settle());
        QCOMPARE(row.data(role).toBool(), after);
        // No row shows a notice, even the one that is set back.
        QVERIFY(f.workspace.notice()->text().isEmpty());
    }

    void texts()
    {
        // Only a count of 1 takes the singular; zero takes the plural.
        QCOMPARE(SettingsController::noteCountText(1), u"1 note"_s);
        QCOMPARE(SettingsController::noteCountText(0), u"0 notes"_s);
        QCOMPARE(SettingsController::noteCountText(2), u"2 notes"_s);
        QCOMPARE(SettingsController::defaultText(true), u"Default: Yes"_s);
        QCOMPARE(SettingsController::defaultText(false), u"Default: No"_s);
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
