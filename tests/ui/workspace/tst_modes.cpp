// Creating, changing, deleting and re-running modes against the loopback FakeService.
#include "ui/workspace/model/tempid.h"
#include "tests/support/workspacefixture.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// New modes take local ids from makeTempId, and the fixture's clock is fixed at this time, so a
// test can compute a new mode's id in advance.
constexpr qint64 Now = FixtureNow;

struct Fixture : WorkspaceFixture
{
    Fixture()
    {
        // Every creation is answered with the id m9, so a created mode always ends up under m9.
        service.on("POST", u"/api/modes"_s).reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"m9"_s}}}});
        service.on("PATCH", u"/api/modes/testing"_s).reply(200, QJsonObject{});
        service.on("DELETE", u"/api/modes/meeting"_s).reply(200, QJsonObject{});
        service.on("DELETE", u"/api/modes/ideas"_s).reply(200, QJsonObject{});
        service.on("POST", u"/api/process"_s).reply(200, QJsonObject{{u"result"_s, u"## Action items"_s}});
        service.on("PATCH", u"/api/notes/n1"_s).reply(200, QJsonObject{});
        // n1 has a transcript and n2 has none; the run rows rely on this difference, and on n1
        // being selected at the start.
        ws::Note first{u"n1"_s, u"Standup"_s, u"2h ago"_s, u"we agreed to ship friday"_s, {}, {}, {}, {}, {}};
        ws::Note second{u"n2"_s, u"Empty"_s, u"Yesterday"_s, QString(), {}, {}, {}, {}, {}};
        workspace.notes()->replaceAll({first, second});
        navigation.select(u"n1"_s);
    }

    // The ids in list order; the built-in modes start as testing, meeting, ideas.
    QStringList modeIds()
    {
        QStringList ids;
        for (const ws::Mode &mode : workspace.modes()->items())
            ids.append(mode.id);
        return ids;
    }

    // Lets every request that would be sent reach the fake and be answered.
    [[nodiscard]] bool settle() { return service.drain(); }
};

using Step = std::function<void(Fixture &)>;

} // namespace

// Registering Step as a metatype lets the data rows carry lambdas through addColumn and QFETCH.
Q_DECLARE_METATYPE(Step)

class ModesTest : public QObject
{
    Q_OBJECT

private slots:
    void operations_data()
    {
        QTest::addColumn<Step>("act");
        QTest::addColumn<Step>("check");
        // The id the first new mode receives while its creation has not been answered.
        const QString temp = makeTempId(Now);

        // Cancelling a new mode that was never saved keeps it locally with its default name and
        // icon and makes it active; deleting it afterwards sends nothing, because the service
        // never knew of it.
        QTest::newRow("new mode then cancel stays active and local") << Step([](Fixture &f) {
            f.modes.newMode();
            f.modes.cancelEdit();
        }) << Step([temp](Fixture &f) {
            QVERIFY(f.settle());
            QCOMPARE(f.modeIds().last(), temp);
            QCOMPARE(f.workspace.modes()->find(temp)->name, u"New mode"_s);
            QCOMPARE(f.workspace.modes()->find(temp)->icon, u"✦"_s);
            QCOMPARE(f.workspace.activeModeId(), temp);
            QVERIFY(f.modes.editingId().isEmpty());
            f.modes.deleteMode(temp);
            QVERIFY(f.settle());
            QVERIFY(f.workspace.activeModeId().isEmpty());
            QVERIFY(f.service.requests().isEmpty());
        });

        // A new mode changed while its creation is on its way: the change waits for the
        // service's identifier, so the mode is neither made twice nor brought back.
        QTest::newRow("deleted while its creation is on its way") << Step([temp](Fixture &f) {
            // The creation request is held unanswered until release() is called.
            f.service.on("POST", u"/api/modes"_s).hold();
            f.modes.newMode();
            f.modes.setNameField(u"Draft"_s);
            f.modes.saveMode();
            // Waits until the POST has really arrived, so that the delete happens while the
            // creation is still on its way.
            QVERIFY(f.service.waitForRequests(1));
            f.modes.deleteMode(temp);
            // release() returns how many held requests it let through.
            QCOMPARE(f.service.release("POST", u"/api/modes"_s), 1);
        }) << Step([temp](Fixture &f) {
            QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/modes/m9"_s).size(), 1);
            QVERIFY(f.settle());
            QCOMPARE(f.service.requestsTo("POST", u"/api/modes"_s).size(), 1);
            // Exactly the POST and the DELETE: the delete waited for the id m9, and no second
            // creation was sent.
            QCOMPARE(f.service.requests().size(), 2);
            QVERIFY(!f.modeIds().contains(temp));
            QVERIFY(!f.modeIds().contains(u"m9"_s));
            QVERIFY(f.workspace.activeModeId().isEmpty());
        });

        // The second save is sent only after the creation reply, as a PATCH to m9 carrying just
        // the name and prompt. The mode then stays active under its new id.
        QTest::newRow("saved again while its creation is on its way") << Step([temp](Fixture &f) {
            f.service.on("POST", u"/api/modes"_s).hold();
            f.modes.newMode();
            f.modes.setNameField(u"Draft"_s);
            f.modes.saveMode();
            QVERIFY(f.service.waitForRequests(1));
            f.modes.editMode(temp);
            f.modes.setNameField(u"Standup"_s);
            f.modes.setPromptField(u"List the blockers"_s);
            f.modes.saveMode();
            QCOMPARE(f.service.release("POST", u"/api/modes"_s), 1);
        }) << Step([](Fixture &f) {
            QTRY_COMPARE(f.service.requestsTo("PATCH", u"/api/modes/m9"_s).size(), 1);
            QVERIFY(f.settle());
            const QList<RecordedRequest> sent = f.service.requests();
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent.at(0).method, QByteArray("POST"));
            QCOMPARE(sent.at(0).json().value(u"name"_s).toString(), u"Draft"_s);
            QCOMPARE(sent.at(1).json(),
                     (QJsonObject{{u"name"_s, u"Standup"_s}, {u"prompt"_s, u"List the blockers"_s}}));
            QCOMPARE(f.modeIds().last(), u"m9"_s);
            QCOMPARE(f.workspace.modes()->find(u"m9"_s)->name, u"Standup"_s);
            QCOMPARE(f.workspace.activeModeId(), u"m9"_s);
        });

        QTest::newRow("empty name and prompt") << Step([](Fixture &f) {
            f.modes.newMode();
            // A blank name is saved as "Untitled mode". An empty prompt stays empty locally, but
            // the POST body carries the name as its prompt.
            f.modes.setNameField(u"   "_s);
            f.modes.setPromptField(QString());
            f.modes.saveMode();
        }) << Step([temp](Fixture &f) {
            QTRY_VERIFY(f.workspace.modes()->find(u"m9"_s).has_value());
            const ws::Mode saved = *f.workspace.modes()->find(u"m9"_s);
            QCOMPARE(saved.name, u"Untitled mode"_s);
            QCOMPARE(saved.prompt, QString());
            QVERIFY(!f.workspace.modes()->find(temp));
            QCOMPARE(f.workspace.activeModeId(), u"m9"_s);
            const QJsonObject body = f.service.last("POST", u"/api/modes"_s)->json();
            QCOMPARE(body.value(u"name"_s).toString(), u"Untitled mode"_s);
            QCOMPARE(body.value(u"prompt"_s).toString(), u"Untitled mode"_s);
        });

        // The name is trimmed to "QA". The empty prompt is sent as empty, unlike for a new mode,
        // and editing a built-in mode does not make it active.
        QTest::newRow("built-in mode saved under its id") << Step([](Fixture &f) {
            f.modes.editMode(u"testing"_s);
            f.modes.setNameField(u"  QA  "_s);
            f.modes.setPromptField(QString());
            f.modes.saveMode();
        }) << Step([](Fixture &f) {
            QTRY_COMPARE(f.service.requestsTo("PATCH", u"/api/modes/testing"_s).size(), 1);
            const QJsonObject body = f.service.last("PATCH", u"/api/modes/testing"_s)->json();
            QCOMPARE(body.value(u"name"_s).toString(), u"QA"_s);
            QCOMPARE(body.value(u"prompt"_s).toString(), QString());
            QCOMPARE(f.workspace.modes()->find(u"testing"_s)->name, u"QA"_s);
            QVERIFY(f.workspace.activeModeId().isEmpty());
        });

        QTest::newRow("built-in mode deleted under its id") << Step([](Fixture &f) {
            f.modes.deleteMode(u"meeting"_s);
        }) << Step([](Fixture &f) {
            QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/modes/meeting"_s).size(), 1);
            // Deleting meeting removes it from the list at once, keeping the order of the others.
            QCOMPARE(f.modeIds(), (QStringList{u"testing"_s, u"ideas"_s}));
        });

        QTest::newRow("deleting the active mode returns to just capture") << Step([](Fixture &f) {
            f.modes.choose(u"ideas"_s);
            QCOMPARE(f.modes.activeName(), u"Ideas"_s);
            f.modes.editMode(u"ideas"_s);
            // The local state is checked before the DELETE is awaited, so clearing the active mode
            // and closing the editor happen immediately, not on the reply.
            f.modes.deleteMode(u"ideas"_s);
        }) << Step([](Fixture &f) {
            QVERIFY(f.workspace.activeModeId().isEmpty());
            QCOMPARE(f.modes.activeName(), u"Just capture"_s);
            QCOMPARE(f.modes.activeIcon(), u"✨"_s);
            QVERIFY(f.modes.editingId().isEmpty());
            QTRY_COMPARE(f.service.requestsTo("DELETE", u"/api/modes/ideas"_s).size(), 1);
        });

        QTest::newRow("creation reply after another pick leaves the pick") << Step([](Fixture &f) {
            // The creation reply is delayed by 200 ms, so the user's pick of testing comes first;
            // the late reply must not make m9 active again.
            f.service.on("POST", u"/api/modes"_s).delay(200);
            f.modes.newMode();
            f.modes.setNameField(u"Standup"_s);
            f.modes.setPromptField(u"Who does what"_s);
            f.modes.saveMode();
            f.modes.choose(u"testing"_s);
        }) << Step([](Fixture &f) {
            QTRY_VERIFY(f.workspace.modes()->find(u"m9"_s).has_value());
            QCOMPARE(f.workspace.activeModeId(), u"testing"_s);
            QCOMPARE(f.workspace.modes()->find(u"m9"_s)->prompt, u"Who does what"_s);
        });

        QTest::newRow("a second run while busy is ignored") << Step([](Fixture &f) {
            f.service.on("POST", u"/api/process"_s).delay(150);
            // runBusy is set as soon as the run starts; the second call is dropped, not queued.
            f.modes.runModePrompt(u"first"_s);
            QVERIFY(f.modes.runBusy());
            f.modes.runModePrompt(u"second"_s);
        }) << Step([](Fixture &f) {
            QTRY_VERIFY(!f.modes.runBusy());
            QVERIFY(f.settle());
            const auto runs = f.service.requestsTo("POST", u"/api/process"_s);
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().json().value(u"modePrompt"_s).toString(), u"first"_s);
            // The body carries the prompt, the fixed "mode" value and the transcript of the
            // selected note.
            QCOMPARE(runs.first().json().value(u"mode"_s).toString(), u"mode"_s);
            QCOMPARE(runs.first().json().value(u"transcript"_s).toString(), u"we agreed to ship friday"_s);
        });

        QTest::newRow("a run on an empty transcript sends nothing") << Step([](Fixture &f) {
            // n2's transcript is empty, so no request is made and runBusy never turns on.
            f.navigation.select(u"n2"_s);
            f.modes.runModePrompt(u"anything"_s);
        }) << Step([](Fixture &f) {
            QVERIFY(!f.modes.runBusy());
            QVERIFY(f.settle());
            QVERIFY(f.service.requests().isEmpty());
        });

        QTest::newRow("the result goes to the note selected at the start") << Step([](Fixture &f) {
            f.service.on("POST", u"/api/process"_s).delay(150);
            f.modes.runModePrompt(u"Items"_s);
            // The result is written to the note that was selected when the run began, even though
            // another note has been opened since; the PATCH carries only modeOutput.
            f.workspace.openNote(u"n2"_s);
        }) << Step([](Fixture &f) {
            QTRY_COMPARE(f.service.requestsTo("PATCH", u"/api/notes/n1"_s).size(), 1);
            QCOMPARE(f.workspace.noteList().find(u"n1"_s)->modeOutput, u"## Action items"_s);
            QVERIFY(f.workspace.noteList().find(u"n2"_s)->modeOutput.isEmpty());
            const QJsonObject patch = f.service.last("PATCH", u"/api/notes/n1"_s)->json();
            QCOMPARE(patch.keys(), QStringList{u"modeOutput"_s});
        });

        QTest::newRow("the service's error becomes the notice") << Step([](Fixture &f) {
            // On an error reply, its error text becomes the notice, and no output is stored on the
            // note.
            f.service.on("POST", u"/api/process"_s).reply(429, QJsonObject{{u"error"_s, u"Slow down"_s}});
            f.modes.runModePrompt(u"Items"_s);
        }) << Step([](Fixture &f) {
            QTRY_VERIFY(!f.modes.runBusy());
            QCOMPARE(f.workspace.notice()->text(), u"Slow down"_s);
            QVERIFY(f.workspace.noteList().find(u"n1"_s)->modeOutput.isEmpty());
        });

        QTest::newRow("an empty result without error") << Step([](Fixture &f) {
            // A 200 reply with an empty result is treated as a failure and shows the generic
            // notice.
            f.service.on("POST", u"/api/process"_s).reply(200, QJsonObject{{u"result"_s, QString()}});
            f.modes.runModePrompt(u"Items"_s);
        }) << Step([](Fixture &f) {
            QTRY_VERIFY(!f.modes.runBusy());
            QCOMPARE(f.workspace.notice()->text(), u"Processing failed — try again"_s);
        });

        QTest::newRow("no reply at all") << Step([](Fixture &f) {
            f.service.on("POST", u"/api/process"_s).noReply();
            // The expected warning must be registered before the run logs it; if it is never
            // logged, QTest fails the row.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Mode processing failed: "_s));
            f.modes.runModePrompt(u"Items"_s);
        }) << Step([](Fixture &f) {
            QTRY_VERIFY(!f.modes.runBusy());
            QCOMPARE(f.workspace.notice()->text(), u"Processing failed — try again"_s);
        });
    }

    void operations()
    {
        QFETCH(Step, act);
        QFETCH(Step, check);
        Fixture f;
        // A failed QVERIFY inside a lambda only returns from that lambda, so the failure flag is
        // checked here to keep check() from running on a broken setup.
        act(f);
        if (QTest::currentTestFailed())
            return;
        check(f);
    }

    void pickerStates()
    {
        Fixture f;
        f.modes.setMenuOpen(true);
        // Editing fills the name and prompt fields from the stored mode.
        f.modes.editMode(u"testing"_s);
        QCOMPARE(f.modes.nameField(), u"Testing"_s);
        QCOMPARE(f.modes.promptField(), u"Extract actionable bug reports and prompts for developers."_s);
        f.modes.setNameField(u"Changed"_s);
        // Escape drops the edit unsaved and closes the menu; a second Escape is not taken.
        QVERIFY(f.navigation.handleEscape());
        QVERIFY(!f.modes.menuOpen());
        QVERIFY(f.modes.editingId().isEmpty());
        QCOMPARE(f.workspace.modes()->find(u"testing"_s)->name, u"Testing"_s);
        QVERIFY(!f.modes.dismiss());
        // An unknown mode opens no editor.
        f.modes.editMode(u"gone"_s);
        QVERIFY(f.modes.editingId().isEmpty());
        // Saving with nothing edited does nothing.
        f.modes.saveMode();
        QVERIFY(f.settle());
        QVERIFY(f.service.requests().isEmpty());
    }
};

QTEST_MAIN(ModesTest)
#include "tst_modes.moc"
