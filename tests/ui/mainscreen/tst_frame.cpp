// The main frame on the offscreen platform, against the loopback FakeService: the view
// table as the sidebar, the drawer and the frame draw it, navigation, the drawer of the
// narrow layout, the notice, the recording rule; screenshots of the wide and the narrow
// frame are written next to the test binary. Every test starts from a fresh screen.
#include "tests/support/testclassmain.h"
#include "tests/support/mainscreenharness.h"
#include "tests/support/screenshot.h"
#include "ui/workspace/frame/viewtable.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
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

// Sample account for the screen: notes in and out of folders, open and done todos, stats.
void script(FakeService &service)
{
    // Eight notes. The third has no title and the fourth has no preview, and their creation times
    // run from newest to oldest.
    const QStringList titles{u"Pricing call with Ana"_s, u"Onboarding flow ideas"_s, QString(),
                             u"Sprint retro"_s,          u"Book notes: Deep Work"_s, u"Bug: export drops emoji"_s,
                             u"Weekend plan"_s,          u"Hiring loop feedback"_s};
    const QStringList previews{u"We agreed to keep the starter plan at nine dollars and test annual billing next"_s,
                               u"Show the hotkey first, then a single practice recording"_s,
                               u"Quick reminder about the dentist"_s,
                               QString(),
                               u"Attention residue is the cost of switching"_s,
                               u"Exports lose emoji when the title has a flag"_s,
                               u"Hike on Saturday if it is dry"_s,
                               u"Strong systems answer, weaker on product sense"_s};
    const QStringList created{u"2024-03-13T14:58:00Z"_s, u"2024-03-13T12:10:00Z"_s, u"2024-03-12T18:00:00Z"_s,
                              u"2024-03-11T09:00:00Z"_s, u"2024-03-09T09:00:00Z"_s, u"2024-03-01T09:00:00Z"_s,
                              u"2024-02-20T09:00:00Z"_s, u"2024-02-02T09:00:00Z"_s};
    QJsonArray notes;
    for (int i = 0; i < titles.size(); ++i) {
        QJsonObject note;
        // Ids run from note1 to note8, taken from the index plus one.
        note.insert(u"id"_s, QString(u"note"_s + QString::number(i + 1)));
        note.insert(u"title"_s, titles.at(i));
        note.insert(u"createdAt"_s, created.at(i));
        note.insert(u"preview"_s, previews.at(i));
        // Index 1 and 5 (note2, note6) go in Work and index 4 (note5) in Reading. The others get a
        // null folder, leaving five unfiled notes: note1, note3, note4, note7 and note8.
        note.insert(u"folderId"_s,
                    i == 1 || i == 5 ? QJsonValue(u"work"_s)
                        : i == 4     ? QJsonValue(u"reading"_s)
                                     : QJsonValue());
        notes.append(note);
    }
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s)
        .reply(200,
               dataOf(QJsonArray{QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}},
                                 QJsonObject{{u"id"_s, u"reading"_s}, {u"name"_s, u"Reading"_s}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s)
        .reply(
            200,
            dataOf(QJsonArray{QJsonObject{{u"id"_s, u"t1"_s}, {u"text"_s, u"Send pricing deck"_s}, {u"done"_s, false}},
                              QJsonObject{{u"id"_s, u"t2"_s}, {u"text"_s, u"File export bug"_s}, {u"done"_s, false}},
                              QJsonObject{{u"id"_s, u"t3"_s}, {u"text"_s, u"Book dentist"_s}, {u"done"_s, true}}}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s)
        .reply(
            200,
            dataOf(QJsonObject{
                {u"totalNotes"_s, 8}, {u"totalSeconds"_s, 150}, {u"todosDone"_s, 1}, {u"throwbacks"_s, QJsonArray{}}}));
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"Meta"_s}}));
}

} // namespace

// The objectNames under `root` that start with `prefix`, without it.
QStringList namesUnder(QQuickItem *root, const QString &prefix)
{
    // Walks the visual children depth-first, recording each item before its children. The
    // resulting order follows the item tree, which the test compares against the view table's
    // order.
    QStringList names;
    if (!root)
        return names;
    if (root->objectName().startsWith(prefix))
        names.append(root->objectName().mid(prefix.size()));
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        names.append(namesUnder(child, prefix));
    return names;
}

// Animations under `root` that repeat for ever and run now.
int runningLoops(QObject *root)
{
    // findChildren searches all QObject descendants, including animations that are not visual
    // items. A loops value of −1 is QML's Animation.Infinite, and objects without a loops property
    // read as 0.
    int count = 0;
    const auto objects = root->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (object->property("loops").toInt() == -1 && object->property("running").toBool())
            ++count;
    }
    return count;
}

class FrameTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainScreenHarness> m_screen;
    // Both pointers refer to objects owned by the harness. They are set in init and are valid only
    // until cleanup resets the harness.
    Workspace *m_workspace = nullptr;
    Navigation *m_navigation = nullptr;

    QQuickItem *item(const QString &name) { return m_screen->item(name); }

    void click(const QString &name) { QVERIFY2(m_screen->click(name), qPrintable(u"no item "_s + name)); }

    void clickAt(QPoint point) { QTest::mouseClick(m_screen->view.get(), Qt::LeftButton, {}, point); }

    void screenshot(const QString &name) { QVERIFY(saveScreenshot(*m_screen->view, name)); }

    // A layer counts as shown only when it is visible, fully opaque and enabled. A layer still
    // fading or disabled therefore counts as hidden.
    bool layerShown(const QString &view)
    {
        QQuickItem *layer = item(u"layer-"_s + view);
        return layer && layer->isVisible() && layer->opacity() == 1.0 && layer->isEnabled();
    }

private slots:
    void init()
    {
        m_screen = std::make_unique<MainScreenHarness>();
        script(m_screen->service);
        // The token is stored before show, so the start-up requests are sent signed in.
        QVERIFY(m_screen->tokens.setToken(u"token"_s));
        QVERIFY(m_screen->show());
        m_workspace = &m_screen->workspace();
        m_navigation = &m_screen->navigation();

        // Waits for the notes, the stats and the profile request, then dismisses any notice so
        // each test starts with none on screen.
        QTRY_COMPARE(m_workspace->notes()->count(), 8);
        QTRY_VERIFY(m_workspace->hasStats());
        QTRY_VERIFY(!m_screen->service.requestsTo("GET", u"/api/me"_s).isEmpty());
        m_workspace->notice()->dismiss();
    }

    void cleanup() { m_screen.reset(); }

    void sidebarDrawerAndFrameListTheViewTable()
    {
        QStringList keys;
        QStringList layered;
        // Home is drawn by homeView rather than by a layer, so it is left out of the expected
        // layer names.
        for (const ViewEntry &entry : viewTable()) {
            keys.append(entry.key);
            if (entry.id != ViewId::Home)
                layered.append(entry.key);
        }
        QCOMPARE(namesUnder(item(u"floatingSidebar"_s), u"nav-"_s), keys);
        QCOMPARE(namesUnder(item(u"mainColumn"_s), u"layer-"_s), layered);
        QCOMPARE(item(u"homeView"_s)->property("viewKey").toString(), u"home"_s);
        for (const ViewEntry &entry : viewTable()) {
            QQuickItem *nav = item(u"nav-"_s + entry.key);
            QCOMPARE(nav->property("label").toString(), entry.title);
            QCOMPARE(nav->property("iconName").toString(), entry.icon);
            if (entry.id != ViewId::Home)
                QCOMPARE(findItem(item(u"layer-"_s + entry.key), u"layerTitle"_s)->property("text").toString(),
                         entry.title);
        }

        // At a width of 700 the frame switches to its narrow layout with a top bar and a drawer
        // that lists the same entries.
        m_screen->view->resize(700, 760);
        QTRY_VERIFY(item(u"topBar"_s)->isVisible());
        QCOMPARE(namesUnder(item(u"drawer"_s), u"nav-"_s), keys);

        // Every entry switches to its own view.
        for (const ViewEntry &entry : viewTable()) {
            // The drawer is reopened for every entry because choosing a navigation item closes it.
            click(u"openMenu"_s);
            click(u"nav-"_s + entry.key);
            QCOMPARE(m_navigation->view(), entry.id);
            QCOMPARE(item(u"nav-"_s + entry.key)->property("current").toBool(), true);
            if (entry.id == ViewId::Home)
                QVERIFY(item(u"homeView"_s)->isVisible());
            else
                QVERIFY(layerShown(entry.key));
        }
    }

    void wideFrame()
    {
        QVERIFY(item(u"floatingSidebar"_s)->isVisible());
        QVERIFY(!item(u"topBar"_s)->isVisible());
        QCOMPARE(item(u"statsFirstLine"_s)->property("text").toString(), u"3 min of thinking captured"_s);
        QCOMPARE(item(u"statsSecondLine"_s)->property("text").toString(), u"1 loop closed"_s);
        QCOMPARE(item(u"nav-todos"_s)->property("badge").toInt(), 2);
        // Recent holds the unfiled notes only, at most five.
        QVERIFY(item(u"recent-note1"_s));
        QVERIFY(!item(u"recent-note2"_s));
        QVERIFY(item(u"recent-note8"_s));
        // Five unfiled notes exist, so the recent list holds all of them, while note2, which is
        // filed under Work, is absent.
        QCOMPARE(m_workspace->recentNotes()->count(), 5);
        screenshot(u"frame-wide.png"_s);
    }

    void navigationChangesTheView()
    {
        click(u"nav-todos"_s);
        QCOMPARE(m_navigation->view(), ViewId::Todos);
        QVERIFY(layerShown(u"todos"_s));
        QVERIFY(!layerShown(u"ask"_s));
        QVERIFY(!item(u"layer-ask"_s)->isEnabled());
        QVERIFY(!item(u"homeView"_s)->isVisible());

        // A recent note opens in Home with the note detail shown in place of homeView. Clicking
        // the logo then clears the selection.
        click(u"recent-note1"_s);
        QCOMPARE(m_navigation->view(), ViewId::Home);
        QCOMPARE(m_navigation->selectedNoteId(), u"note1"_s);
        QVERIFY(m_navigation->noteDetailOpen());
        QVERIFY(!layerShown(u"todos"_s));
        QVERIFY(item(u"noteDetail"_s)->isVisible());
        QVERIFY(!item(u"homeView"_s)->isVisible());

        click(u"logo"_s);
        QVERIFY(!m_navigation->noteDetailOpen());
        QVERIFY(m_navigation->selectedNoteId().isEmpty());
        QVERIFY(item(u"homeView"_s)->isVisible());
    }

    void recordingHidesTheLayers()
    {
        click(u"nav-settings"_s);
        QVERIFY(layerShown(u"settings"_s));
        // Recording hides the current layer but keeps the view. Meanwhile the notice's bottom edge
        // moves from 32 to 88 pixels above the window's bottom.
        m_screen->capture().setRecording(true);
        QVERIFY(!layerShown(u"settings"_s));
        QCOMPARE(m_navigation->view(), ViewId::Settings);
        m_workspace->showNotice(u"Recording was too short — nothing captured"_s);
        const QQuickItem *notice = item(u"notice"_s);
        QCOMPARE(m_screen->view->height() - (notice->mapToScene(QPointF(0, notice->height())).y()), 88.0);
        m_screen->capture().setRecording(false);
        QVERIFY(layerShown(u"settings"_s));
        QCOMPARE(m_screen->view->height() - (notice->mapToScene(QPointF(0, notice->height())).y()), 32.0);
    }

    // Whatever cannot be seen is at rest: layers are no longer drawn once faded out, a pulse
    // stops with its window, and a field that disappears gives up the keyboard.
    void hiddenThingsRest()
    {
        // With full motion the layers fade, so QTRY waits for each one to stop being drawn after
        // navigating back to Home.
        m_screen->motion->setReduced(false);
        QQuickItem *root = m_screen->view->rootObject();
        // Visits every view once so each layer has been shown before Home hides them all again.
        for (const ViewEntry &entry : viewTable())
            m_screen->controller()->navigate(entry.id);
        m_screen->controller()->navigate(ViewId::Home);
        for (const ViewEntry &entry : viewTable()) {
            if (entry.id != ViewId::Home)
                QTRY_VERIFY(!item(u"layer-"_s + entry.key)->isVisible());
        }
        QCOMPARE(runningLoops(root), 0);

        m_screen->capture().setRecording(true);
        // Recording runs exactly one endless animation. Hiding the window stops it, showing the
        // window restarts it, and ending the recording stops it again.
        QTRY_COMPARE(runningLoops(root), 1);
        m_screen->view->hide();
        QTRY_COMPARE(runningLoops(root), 0);
        m_screen->view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen->view.get()));
        QTRY_COMPARE(runningLoops(root), 1);
        m_screen->capture().setRecording(false);
        QTRY_COMPARE(runningLoops(root), 0);

        // The note's own instruction field, then the note starts waiting for its transcript:
        // the field goes out of sight and the screen takes the keys back.
        m_screen->motion->setReduced(true);
        m_workspace->openNote(u"note1"_s);
        m_navigation->setNoteTab(NoteTab::Mode);
        QTRY_VERIFY(findItem(m_screen->view->contentItem(), u"customPrompt"_s, true));
        click(u"customPrompt"_s);
        QQuickItem *field = item(u"customPrompt"_s);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(field->property("cursorVisible").toBool());
        m_screen->capture().setTranscribing(true);
        QVERIFY(!field->isVisible());
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(!field->property("cursorVisible").toBool());
        // Focus falls back to the root item, so Escape reaches the screen and closes the note.
        QCOMPARE(m_screen->view->activeFocusItem(), root);
        QTest::keyClick(m_screen->view.get(), Qt::Key_Escape);
        QVERIFY(!m_navigation->noteDetailOpen());
        m_screen->capture().setTranscribing(false);
    }

    void noticeAppearsAndGoes()
    {
        QQuickItem *notice = item(u"notice"_s);
        m_workspace->showNotice(u"Couldn't copy"_s);
        QVERIFY(notice->isVisible());
        QCOMPARE(item(u"noticeText"_s)->property("text").toString(), u"Couldn't copy"_s);
        // On the harness clock a notice stays for 5000 ms: it is still shown at 4999 and gone one
        // millisecond later. A click also dismisses it.
        m_screen->time.advance(4999);
        QVERIFY(notice->isVisible());
        m_screen->time.advance(1);
        QVERIFY(!notice->isVisible());

        m_workspace->showNotice(u"Couldn't add todo"_s);
        QVERIFY(notice->isVisible());
        click(u"notice"_s);
        QVERIFY(!notice->isVisible());
    }

    void narrowLayoutAndDrawer()
    {
        click(u"nav-sessions"_s);
        m_screen->view->resize(700, 760);
        QTRY_VERIFY(item(u"topBar"_s)->isVisible());
        QVERIFY(!item(u"floatingSidebar"_s)->isVisible());
        QCOMPARE(m_navigation->view(), ViewId::Sessions);
        QVERIFY(layerShown(u"sessions"_s));
        QVERIFY(!item(u"drawer"_s)->isVisible());

        click(u"openMenu"_s);
        QVERIFY(item(u"drawer"_s)->isVisible());
        QCOMPARE(item(u"drawer"_s)->x(), 0.0);
        QVERIFY(item(u"dimmer"_s)->isVisible());
        screenshot(u"frame-narrow-drawer.png"_s);

        // The logo and the drawer's own surface do not close the drawer; the dimming layer does.
        clickAt(QPoint(140, 640));
        QVERIFY(item(u"drawer"_s)->isVisible());
        clickAt(QPoint(600, 30));
        QVERIFY(item(u"drawer"_s)->isVisible());
        click(u"topBarLogo"_s);
        QCOMPARE(m_navigation->view(), ViewId::Home);
        QVERIFY(item(u"drawer"_s)->isVisible());
        clickAt(QPoint(600, 400));
        QVERIFY(!item(u"drawer"_s)->isVisible());
        QVERIFY(!item(u"dimmer"_s)->isVisible());

        // A navigation item closes it too.
        click(u"openMenu"_s);
        click(u"nav-ask"_s);
        QCOMPARE(m_navigation->view(), ViewId::Ask);
        QVERIFY(!item(u"drawer"_s)->isVisible());
        screenshot(u"frame-narrow.png"_s);

        // And a recent note.
        click(u"openMenu"_s);
        click(u"recent-note3"_s);
        QCOMPARE(m_navigation->selectedNoteId(), u"note3"_s);
        QVERIFY(!item(u"drawer"_s)->isVisible());

        // Back to wide: the view stays.
        click(u"openMenu"_s);
        // Navigating while the drawer is open and then widening the window hides the drawer and
        // keeps the chosen view.
        m_screen->controller()->navigate(ViewId::Search);
        m_screen->view->resize(1100, 760);
        QTRY_VERIFY(item(u"floatingSidebar"_s)->isVisible());
        QVERIFY(!item(u"drawer"_s)->isVisible());
        QCOMPARE(m_navigation->view(), ViewId::Search);
        QVERIFY(layerShown(u"search"_s));
    }

    void logOutLeavesForSignIn()
    {
        click(u"logOut"_s);
        QVERIFY(!m_screen->tokens.token());
        // Logging out clears the stored token and sends the navigator to /login as its first
        // route.
        QCOMPARE(m_screen->navigator.routes.value(0), u"/login"_s);
    }

    // A deletion still open to undo is sent at log-out with the token it belongs to, not
    // after the token is gone.
    void logOutSendsAnUndoableDeletionWithItsToken()
    {
        // An undoable deletion is held back, so no DELETE is sent yet. Logging out sends it,
        // signed with the token that was current before log-out.
        m_workspace->deleteNoteWithUndo(u"note3"_s);
        QVERIFY(m_screen->service.requestsTo("DELETE", u"/api/notes/note3"_s).isEmpty());
        click(u"logOut"_s);
        QTRY_COMPARE(m_screen->service.requestsTo("DELETE", u"/api/notes/note3"_s).size(), 1);
        QCOMPARE(m_screen->service.requestsTo("DELETE", u"/api/notes/note3"_s).first().header("Authorization"),
                 QByteArray("Bearer token"));
        QCOMPARE(m_screen->navigator.routes.value(0), u"/login"_s);
    }
};

ZUB_TEST_CLASS(FrameTest)
#include "tst_frame.moc"
