// The main frame on the offscreen platform, against the loopback FakeService: navigation,
// the drawer of the narrow layout, the notice, the recording rule; screenshots of the wide
// and the narrow frame are written next to the test binary.
#include "mainscreenharness.h"
#include "workspace.h"

#include <QJsonArray>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Static QML plugins must be imported explicitly so that the engine can resolve the Zub QML
// modules at load time.
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)

using namespace Qt::StringLiterals;

namespace {

// Milliseconds since the Unix epoch, passed to the harness when it is constructed.
constexpr qint64 Now = 1'710'342'000'000; // Wednesday 13 March 2024, 15:00 UTC

// Sample account for the screen: notes in and out of folders, open and done todos, stats.
void script(FakeService &service)
{
    // The three lists are parallel, indexed by note. Index 2 has no title and index 3 has no
    // preview, which checks how the frame handles empty fields.
    const QStringList titles{u"Pricing call with Ana"_s, u"Onboarding flow ideas"_s, QString(), u"Sprint retro"_s,
                             u"Book notes: Deep Work"_s, u"Bug: export drops emoji"_s, u"Weekend plan"_s,
                             u"Hiring loop feedback"_s};
    const QStringList previews{u"We agreed to keep the starter plan at nine dollars and test annual billing next"_s,
                               u"Show the hotkey first, then a single practice recording"_s, u"Quick reminder about the dentist"_s,
                               QString(), u"Attention residue is the cost of switching"_s,
                               u"Exports lose emoji when the title has a flag"_s, u"Hike on Saturday if it is dry"_s,
                               u"Strong systems answer, weaker on product sense"_s};
    const QStringList created{u"2024-03-13T14:58:00Z"_s, u"2024-03-13T12:10:00Z"_s, u"2024-03-12T18:00:00Z"_s,
                              u"2024-03-11T09:00:00Z"_s, u"2024-03-09T09:00:00Z"_s, u"2024-03-01T09:00:00Z"_s,
                              u"2024-02-20T09:00:00Z"_s, u"2024-02-02T09:00:00Z"_s};
    QJsonArray notes;
    for (int i = 0; i < titles.size(); ++i) {
        QJsonObject note;
        // The identifiers run from note1 to note8.
        note.insert(u"id"_s, QString(u"note"_s + QString::number(i + 1)));
        note.insert(u"title"_s, titles.at(i));
        note.insert(u"createdAt"_s, created.at(i));
        note.insert(u"preview"_s, previews.at(i));
        // note2 and note6 go in "work" and note5 in "reading". The other five notes have no
        // folder, and these are the ones Recent shows.
        note.insert(u"folderId"_s, i == 1 || i == 5 ? QJsonValue(u"work"_s) : i == 4 ? QJsonValue(u"reading"_s) : QJsonValue());
        notes.append(note);
    }
    service.on("GET", u"/api/notes"_s).reply(200, dataOf(notes));
    service.on("GET", u"/api/folders"_s)
        .reply(200, dataOf(QJsonArray{QJsonObject{{u"id"_s, u"work"_s}, {u"name"_s, u"Work"_s}},
                                      QJsonObject{{u"id"_s, u"reading"_s}, {u"name"_s, u"Reading"_s}}}));
    service.on("GET", u"/api/modes"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/todos"_s)
        .reply(200, dataOf(QJsonArray{QJsonObject{{u"id"_s, u"t1"_s}, {u"text"_s, u"Send pricing deck"_s}, {u"done"_s, false}},
                                      QJsonObject{{u"id"_s, u"t2"_s}, {u"text"_s, u"File export bug"_s}, {u"done"_s, false}},
                                      QJsonObject{{u"id"_s, u"t3"_s}, {u"text"_s, u"Book dentist"_s}, {u"done"_s, true}}}));
    service.on("GET", u"/api/dictionary"_s).reply(200, dataOf(QJsonArray{}));
    service.on("GET", u"/api/stats"_s)
        .reply(200, dataOf(QJsonObject{{u"totalNotes"_s, 8}, {u"totalSeconds"_s, 150}, {u"todosDone"_s, 1},
                                       {u"throwbacks"_s, QJsonArray{}}}));
    service.on("GET", u"/api/me"_s)
        .reply(200, dataOf(QJsonObject{{u"onboardedAt"_s, u"2024-01-01T00:00:00Z"_s}, {u"hotkey"_s, u"Meta"_s}}));
}

} // namespace

// All slots share one harness and one window, and they run in declaration order. Each slot starts
// where the previous one left off, and logOutLeavesForSignIn must stay last because it ends the
// session.
class FrameTest : public QObject
{
    Q_OBJECT

    MainScreenHarness m_screen{Now};
    // Set by initTestCase.
    Workspace *m_workspace = nullptr;

    // Looks up a named item under the view's content item. It returns null when the item is
    // absent.
    QQuickItem *item(const QString &name) { return findItem(m_screen.view->contentItem(), name); }

    // Clicks the centre of the item, mapped into scene coordinates. A missing item fails the test
    // with its name, but that failure returns only from this helper.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        QVERIFY2(target, qPrintable(u"no item "_s + name));
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(m_screen.view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void clickAt(QPoint point) { QTest::mouseClick(m_screen.view.get(), Qt::LeftButton, {}, point); }

    void screenshot(const QString &name)
    {
        const QImage image = m_screen.view->grabWindow();
        QVERIFY(!image.isNull());
        QVERIFY(image.save(QStringLiteral(ZUB_SCREENSHOT_DIR) + u'/' + name));
    }

    // A layer counts as shown only when it is visible, fully opaque and enabled. A layer that is
    // fading or disabled counts as hidden.
    bool layerShown(const QString &view)
    {
        QQuickItem *layer = item(u"layer-"_s + view);
        return layer && layer->isVisible() && layer->opacity() == 1.0 && layer->isEnabled();
    }

private slots:
    // Scripts the replies and stores a token, then loads the frame and waits for eight notes, the
    // stats and a request to /api/me. Any notice raised while loading is then dismissed, so later
    // slots start without one.
    void initTestCase()
    {
        script(m_screen.service);
        QVERIFY(m_screen.tokens.setToken(u"token"_s));
        m_workspace = m_screen.load();
        QVERIFY(m_workspace);
        m_screen.view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_screen.view.get()));

        QTRY_COMPARE(m_workspace->notes()->count(), 8);
        QTRY_VERIFY(m_workspace->hasStats());
        QTRY_VERIFY(!m_screen.service.requestsTo("GET", u"/api/me"_s).isEmpty());
        m_workspace->notice()->dismiss();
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
        // Exactly five notes have no folder, so this count alone cannot tell the folder filter
        // apart from the limit of five.
        QCOMPARE(m_workspace->recentNotes()->count(), 5);
        screenshot(u"frame-wide.png"_s);
    }

    void navigationChangesTheView()
    {
        click(u"nav-todos"_s);
        QCOMPARE(m_workspace->view(), u"todos"_s);
        QVERIFY(layerShown(u"todos"_s));
        QVERIFY(!layerShown(u"ask"_s));
        QVERIFY(!item(u"layer-ask"_s)->isEnabled());
        QVERIFY(!item(u"homeView"_s)->isVisible());

        click(u"recent-note1"_s);
        QCOMPARE(m_workspace->view(), u"home"_s);
        QCOMPARE(m_workspace->selectedNoteId(), u"note1"_s);
        QVERIFY(m_workspace->noteDetailOpen());
        QVERIFY(!layerShown(u"todos"_s));
        QVERIFY(item(u"noteDetail"_s)->isVisible());
        QVERIFY(!item(u"homeView"_s)->isVisible());

        // The logo closes the note detail and clears the selection, which brings the home view
        // back.
        click(u"logo"_s);
        QVERIFY(!m_workspace->noteDetailOpen());
        QVERIFY(m_workspace->selectedNoteId().isEmpty());
        QVERIFY(item(u"homeView"_s)->isVisible());
    }

    void recordingHidesTheLayers()
    {
        click(u"nav-settings"_s);
        QVERIFY(layerShown(u"settings"_s));
        // Recording hides the settings layer but leaves the current view as it was.
        m_workspace->setRecording(true);
        QVERIFY(!layerShown(u"settings"_s));
        QCOMPARE(m_workspace->view(), u"settings"_s);
        m_workspace->showNotice(u"Recording was too short — nothing captured"_s);
        const QQuickItem *notice = item(u"notice"_s);
        // While recording, the notice's bottom edge sits 88 pixels above the window's bottom edge.
        // After recording it is back at 32.
        QCOMPARE(m_screen.view->height() - (notice->mapToScene(QPointF(0, notice->height())).y()), 88.0);
        m_workspace->setRecording(false);
        QVERIFY(layerShown(u"settings"_s));
        QCOMPARE(m_screen.view->height() - (notice->mapToScene(QPointF(0, notice->height())).y()), 32.0);
        m_workspace->notice()->dismiss();
        click(u"nav-home"_s);
    }

    void noticeAppearsAndGoes()
    {
        QQuickItem *notice = item(u"notice"_s);
        m_workspace->showNotice(u"Couldn't copy"_s);
        QVERIFY(notice->isVisible());
        QCOMPARE(item(u"noticeText"_s)->property("text").toString(), u"Couldn't copy"_s);
        // The notice hides on the harness's time after 5000 ms: it is still visible at 4999 and
        // gone at 5000.
        m_screen.time.advance(4999);
        QVERIFY(notice->isVisible());
        m_screen.time.advance(1);
        QVERIFY(!notice->isVisible());

        m_workspace->showNotice(u"Couldn't add todo"_s);
        QVERIFY(notice->isVisible());
        // Clicking the notice dismisses it before that time runs out.
        click(u"notice"_s);
        QVERIFY(!notice->isVisible());
    }

    void narrowLayoutAndDrawer()
    {
        click(u"nav-sessions"_s);
        // A width of 700 switches the frame to the narrow layout. The switch is awaited with QTRY.
        m_screen.view->resize(700, 760);
        QTRY_VERIFY(item(u"topBar"_s)->isVisible());
        QVERIFY(!item(u"floatingSidebar"_s)->isVisible());
        QCOMPARE(m_workspace->view(), u"sessions"_s);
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
        // Click here at (600, 30) leaves the drawer open.
        clickAt(QPoint(600, 30));
        QVERIFY(item(u"drawer"_s)->isVisible());
        // The logo still navigates home while the drawer stays open.
        click(u"topBarLogo"_s);
        QCOMPARE(m_workspace->view(), u"home"_s);
        QVERIFY(item(u"drawer"_s)->isVisible());
        // This point lies to the right of the drawer, on the dimming layer, so the drawer closes.
        clickAt(QPoint(600, 400));
        QVERIFY(!item(u"drawer"_s)->isVisible());
        QVERIFY(!item(u"dimmer"_s)->isVisible());

        // A navigation item closes it too.
        click(u"openMenu"_s);
        click(u"nav-ask"_s);
        QCOMPARE(m_workspace->view(), u"ask"_s);
        QVERIFY(!item(u"drawer"_s)->isVisible());
        screenshot(u"frame-narrow.png"_s);

        // And a recent note.
        click(u"openMenu"_s);
        click(u"recent-note3"_s);
        QCOMPARE(m_workspace->selectedNoteId(), u"note3"_s);
        QVERIFY(!item(u"drawer"_s)->isVisible());

        // Back to wide: the view stays.
        click(u"openMenu"_s);
        m_workspace->navigate(u"search"_s);
        m_screen.view->resize(1100, 760);
        QTRY_VERIFY(item(u"floatingSidebar"_s)->isVisible());
        QVERIFY(!item(u"drawer"_s)->isVisible());
        QCOMPARE(m_workspace->view(), u"search"_s);
        QVERIFY(layerShown(u"search"_s));
    }

    void logOutLeavesForSignIn()
    {
        click(u"logOut"_s);
        // Logging out clears the stored token, and the navigator's first route is the sign-in
        // page.
        QVERIFY(!m_screen.tokens.token());
        QCOMPARE(m_screen.navigator.routes.value(0), u"/login"_s);
    }

    void cleanupTestCase()
    {
        // Hidden first, so that the renderer gives back its scene graph and textures before
        // the window goes; their deletion is deferred.
        m_screen.view->hide();
        // The view is hidden first and then releases its resources. The first flush deletes the
        // objects those steps deferred.
        m_screen.view->releaseResources();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_screen.view.reset();
        // Destroying the view defers further deletions, which this second flush carries out before
        // the application ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_MAIN(FrameTest)
#include "tst_frame.moc"
