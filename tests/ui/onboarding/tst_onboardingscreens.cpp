// Every onboarding step on the offscreen platform, walked as a user would with real key
// events and clicks (wide and narrow), with a screenshot of each; and onboarding inside the
// real main screen: shown by the session check, the capture's gestures quiet underneath,
// completed into the main frame with the picked key and the chosen modes.
#include "ui/capture/capturecontroller.h"
#include "tests/ui/onboarding/onboardingharness.h"
#include "ui/auth/sessiongate.h"
#include "ui/workspace/model/workspace.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <QtQml/qqmlextensionplugin.h>

// Walks the onboarding overlay and the main screen through an OnboardingHarness: key presses sent
// by scancode, clicks on named items, a fake clock and microphones, and a screenshot at each step.
// init gives each test a fresh harness with default replies for saving the profile, transcribing
// and cleaning, and initTestCase points XDG_DATA_HOME at a temporary folder for the whole run. The
// overlay tests follow the flow's step numbers 0 to 6 through key picking and its refusals, the
// one-second hold, microphone permission and the two recording tests. The main-screen tests check
// that onboarding suspends the capture's gestures and that finishing it brings back the frame with
// the picked hotkey and modes.
Q_IMPORT_QML_PLUGIN(Zub_OnboardingPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_WorkspacePlugin)
Q_IMPORT_QML_PLUGIN(Zub_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zub_MainScreenPlugin)

using namespace Qt::StringLiterals;

namespace {

// Gives a visible placeholder for an absent item, so a failed QCOMPARE names the missing object
// instead of showing an empty string.
QString textOf(QQuickItem *root, const QString &name)
{
    QQuickItem *item = findItem(root, name);
    return item ? item->property("text").toString() : u"<missing "_s + name + u'>';
}

// An item that is not found counts as not shown.
bool shown(QQuickItem *root, const QString &name)
{
    QQuickItem *item = findItem(root, name);
    return item && item->isVisible();
}

} // namespace

class TestOnboardingScreens : public QObject
{
    Q_OBJECT

private:
    // Owns the view, fake service, local store, clock, microphones and shell used below; reset in
    // cleanup so nothing carries over between tests.
    std::unique_ptr<OnboardingHarness> h;
    // A member of the test object, so the folder set in initTestCase lives until the last test has
    // run.
    QTemporaryDir dataHome;

    // Moves sound and clock in 100 ms steps, as in the recorder test; 2500 ms gives 25 steps.
    void speak(int ms)
    {
        for (int done = 0; done < ms; done += 100) {
            if (h->microphones.last)
                h->microphones.last->speak(100);
            h->time.advance(100);
            QCoreApplication::processEvents();
        }
    }

    // Press and release at the same fake instant, so nothing time-based such as a hold can start.
    void tap(quint32 key)
    {
        h->press(key);
        h->release(key);
    }

    // Whether the window keeps a key from its shortcuts, as Qt asks before it runs one.
    bool claimedFromShortcuts(quint32 key)
    {
        // Carries the key only as a native scan code. It is ignored first, so it counts as
        // accepted only if a handler in the window claims it; a claimed key is not passed on to a
        // shortcut.
        QKeyEvent offer(QEvent::ShortcutOverride, Qt::Key_unknown, Qt::NoModifier, key, 0, 0, QString());
        offer.ignore();
        QCoreApplication::sendEvent(h->view.get(), &offer);
        return offer.isAccepted();
    }

    // The overlay, wide, on the key-pick step; its flow, or null.
    OnboardingFlow *openKeyPick()
    {
        // At 1100×760 the flow is wide, where the set-up button leads from step 0 to key picking
        // at step 1.
        OnboardingFlow *flow = h->loadOverlay({1100, 760});
        if (!flow || !h->click(u"setUpButton"_s) || flow->step() != 1)
            return nullptr;
        return flow;
    }

    // Same 200 ms gap the recorder uses as a double-tap.
    void doubleTap(quint32 key)
    {
        h->press(key);
        h->release(key);
        h->time.advance(200);
        h->press(key);
        h->release(key);
    }

private slots:
    void init()
    {
        h = std::make_unique<OnboardingHarness>();
        // Receives the hotkey and onboarded saves; the walks count these requests.
        h->service.on("PATCH", u"/api/me"_s).reply(200, QJsonObject{{u"data"_s, QJsonObject{}}});
        h->service.on("POST", u"/api/transcribe"_s)
            .reply(200, QJsonObject{{u"transcript"_s, u"So um the pricing thing, we should charge from day one."_s}});
        h->service.on("POST", u"/api/process"_s)
            .reply(200, QJsonObject{{u"result"_s, u"We should charge from day one.\nFifteen a month."_s}});
    }

    void cleanup() { h.reset(); }

    void initTestCase()
    {
        // Recordings are spooled in the data folder: this run's own, never the user's.
        QVERIFY(dataHome.isValid());
        // Set before the first init, so each harness spools recordings under the temporary folder.
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    }

    void wideWalkThroughEveryStep()
    {
        OnboardingFlow *flow = h->loadOverlay({1100, 760});
        QVERIFY(flow);
        QQuickItem *root = h->view->rootObject();
        QCOMPARE(flow->step(), 0);
        h->screenshot(u"0-welcome-wide"_s);

        QVERIFY(h->click(u"setUpButton"_s));
        QCOMPARE(flow->step(), 1);
        QCOMPARE(textOf(root, u"keyPickTitle"_s), u"Pick your recording key"_s);
        h->screenshot(u"1-keypick-wide"_s);

        // Keys that can't be the recording key, and a key held down, pick nothing.
        for (quint32 code : {scancode::Escape, scancode::Tab, scancode::Enter, scancode::Backspace, scancode::Delete,
                             scancode::KeyA, scancode::Digit1}) {
            h->press(code);
            h->release(code);
        }
        // The true flag marks a repeated press, which must not count as a pick.
        h->press(scancode::F5, true);
        QCOMPARE(flow->pickedKey(), QString());
        QVERIFY(!shown(root, u"nextButton"_s));

        // A fresh press picks F5: it is stored locally under zub-hotkey and sent as a PATCH whose
        // body holds only the hotkey.
        h->press(scancode::F5);
        QCOMPARE(flow->pickedKey(), u"F5"_s);
        QCOMPARE(h->store.value(u"zub-hotkey"_s), std::optional<QString>(u"F5"_s));
        QTRY_COMPARE(h->service.requestsTo("PATCH", u"/api/me"_s).size(), 1);
        QCOMPARE(h->service.last("PATCH", u"/api/me"_s)->json(), (QJsonObject{{u"hotkey"_s, u"F5"_s}}));
        // A later key replaces the earlier one.
        h->press(scancode::ShiftRight);
        QCOMPARE(flow->pickedKey(), u"Shift"_s);
        QCOMPARE(textOf(root, u"keyPickTitle"_s), u"Shift — nice choice"_s);
        QCOMPARE(textOf(root, u"keyPickText"_s), u"This is your key for everything now."_s);
        QTRY_COMPARE(h->service.requestsTo("PATCH", u"/api/me"_s).size(), 2);
        h->screenshot(u"1-keypick-picked-wide"_s);

        // "Different key" only clears the screen.
        QVERIFY(h->click(u"differentKeyButton"_s));
        QCOMPARE(flow->pickedKey(), QString());
        // The earlier choice stays stored; only the screen is cleared.
        QCOMPARE(h->store.value(u"zub-hotkey"_s), std::optional<QString>(u"Shift"_s));
        h->press(scancode::ShiftRight);
        QVERIFY(h->click(u"nextButton"_s));
        QCOMPARE(flow->step(), 2);
        QCOMPARE(textOf(root, u"holdTitle"_s), u"Hold Shift down"_s);

        // Released at 0.99 s the ring empties; held 1 s it completes, for good.
        h->press(scancode::ShiftLeft);
        // 990 of the 1000 ms needed gives progress above 0.9, and an early release then drops it
        // back to 0.
        h->time.advance(990);
        QVERIFY(flow->holdProgress() > 0.9);
        h->screenshot(u"2-hold-filling-wide"_s);
        h->release(scancode::ShiftLeft);
        QCOMPARE(flow->holdProgress(), 0.0);
        QVERIFY(!shown(root, u"nextButton"_s));
        h->press(scancode::ShiftLeft);
        // The keyboard's auto-repeat, releases included, does not end the hold.
        h->time.advance(500);
        // The repeated release and press, both flagged true, bridge two 500 ms halves into one
        // 1000 ms hold.
        h->key(QEvent::KeyRelease, scancode::ShiftLeft, true);
        h->press(scancode::ShiftLeft, true);
        h->time.advance(500);
        QVERIFY(flow->holdDone());
        // Once done, further presses and releases leave progress at 1.0.
        h->release(scancode::ShiftLeft);
        h->press(scancode::ShiftLeft);
        h->release(scancode::ShiftLeft);
        QCOMPARE(flow->holdProgress(), 1.0);
        QCOMPARE(textOf(root, u"holdTitle"_s), u"That's push-to-talk."_s);
        h->screenshot(u"2-hold-done-wide"_s);
        QVERIFY(h->click(u"nextButton"_s));
        QCOMPARE(flow->step(), 3);
        h->screenshot(u"3-microphone-wide"_s);

        // A refused microphone keeps the flow on step 3 and turns the button into a retry.
        h->microphones.refuse = true;
        QVERIFY(h->click(u"enableMicrophoneButton"_s));
        QCOMPARE(flow->step(), 3);
        QVERIFY(shown(root, u"blockedText"_s));
        QCOMPARE(textOf(root, u"enableMicrophoneButton"_s), u"Try again"_s);
        h->screenshot(u"3-microphone-blocked-wide"_s);
        h->microphones.refuse = false;
        QVERIFY(h->click(u"enableMicrophoneButton"_s));
        // Granted access moves to step 4 with the microphone already released.
        QCOMPARE(flow->step(), 4);
        QCOMPARE(h->microphones.openNow, 0);
        QCOMPARE(textOf(root, u"demoPrompt"_s), u"Double-tap Shift, then read this aloud:"_s);
        QCOMPARE(textOf(root, u"demoHint"_s), u"double-tap Shift to start"_s);
        QVERIFY(!shown(root, u"demoRecordButton"_s));
        h->screenshot(u"4-readaloud-wide"_s);

        // Double-tapping the picked key records; one later press and release stops it.
        doubleTap(scancode::ShiftLeft);
        QCOMPARE(flow->demoState(), u"recording"_s);
        speak(2500);
        QCOMPARE(textOf(root, u"demoHint"_s), u"done reading? tap Shift ONCE to stop"_s);
        h->screenshot(u"4-readaloud-recording-wide"_s);
        h->press(scancode::ShiftLeft);
        h->release(scancode::ShiftLeft);
        QTRY_COMPARE(flow->demoState(), u"done"_s);
        QCOMPARE(h->microphones.openNow, 0);
        h->screenshot(u"4-readaloud-done-wide"_s);
        // Moving to the free test puts the demo back to idle.
        QVERIFY(h->click(u"nextButton"_s));
        QCOMPARE(flow->step(), 5);
        QCOMPARE(flow->demoState(), u"idle"_s);
        h->screenshot(u"5-freetest-wide"_s);

        // Puts a full second between the Shift tap that ended the first test and this double-tap.
        h->time.advance(1000);
        doubleTap(scancode::ShiftLeft);
        speak(2500);
        QCOMPARE(textOf(root, u"demoHint"_s), u"tap Shift once to stop — or hold Shift next time for push-to-talk"_s);
        // A press alone, with no release, is enough to stop this recording.
        h->press(scancode::ShiftLeft);
        QTRY_COMPARE(flow->demoState(), u"done"_s);
        QCOMPARE(flow->demoNote(), u"We should charge from day one.\nFifteen a month."_s);
        h->screenshot(u"5-freetest-done-wide"_s);
        QVERIFY(h->click(u"nextButton"_s));
        QCOMPARE(flow->step(), 6);
        h->screenshot(u"6-modes-wide"_s);

        // Toggles a preset, then opens the custom-mode form and cancels it, which hides it again.
        QVERIFY(h->click(u"presetRow_2"_s));
        QVERIFY(h->click(u"createOwnButton"_s));
        QVERIFY(shown(root, u"customForm"_s));
        h->screenshot(u"6-modes-form-wide"_s);
        QVERIFY(h->click(u"cancelFormButton"_s));
        QVERIFY(!shown(root, u"customForm"_s));
        QVERIFY(h->click(u"startZubbingButton"_s));
        QCOMPARE(flow->currentStep(), OnboardingStep::Finished);
        // The last profile PATCH has to carry the onboarded flag.
        QTRY_VERIFY(h->service.last("PATCH", u"/api/me"_s)->json().contains(u"onboarded"_s));

        // The tests made no note.
        for (const RecordedRequest &request : h->service.requests())
            QVERIFY2(!request.path.startsWith(u"/api/notes"_s), qPrintable(request.path));
        // One upload for each of the two recording tests.
        QCOMPARE(h->service.requestsTo("POST", u"/api/transcribe"_s).size(), 2);
    }

    void narrowWalkUsesTheOnScreenButton()
    {
        // At 420×800 the flow is narrow: set-up skips key picking and the hold test, going from
        // step 0 straight to step 3.
        OnboardingFlow *flow = h->loadOverlay({420, 800});
        QVERIFY(flow);
        QQuickItem *root = h->view->rootObject();
        QVERIFY(flow->narrow());
        h->screenshot(u"0-welcome-narrow"_s);
        QVERIFY(h->click(u"setUpButton"_s));
        QCOMPARE(flow->step(), 3);
        h->screenshot(u"3-microphone-narrow"_s);
        h->microphones.refuse = true;
        QVERIFY(h->click(u"enableMicrophoneButton"_s));
        h->screenshot(u"3-microphone-blocked-narrow"_s);
        h->microphones.refuse = false;
        QVERIFY(h->click(u"enableMicrophoneButton"_s));
        QCOMPARE(flow->step(), 4);
        // With no key picked, Super is the key shown, and the key hint is hidden in favour of a
        // record button.
        QCOMPARE(flow->testGlyph(), u"Super"_s);
        QCOMPARE(textOf(root, u"demoPrompt"_s), u"Tap record, then read this aloud:"_s);
        QVERIFY(!shown(root, u"demoHint"_s));
        h->screenshot(u"4-readaloud-narrow"_s);

        // The key does nothing here; the button records.
        doubleTap(scancode::MetaLeft);
        // The key's double-tap starts nothing on the narrow layout.
        QCOMPARE(flow->demoState(), u"idle"_s);
        QVERIFY(h->click(u"demoRecordButton"_s));
        QCOMPARE(flow->demoState(), u"recording"_s);
        speak(2000);
        h->screenshot(u"4-readaloud-recording-narrow"_s);
        QVERIFY(h->click(u"demoRecordButton"_s));
        QTRY_COMPARE(flow->demoState(), u"done"_s);
        h->screenshot(u"4-readaloud-done-narrow"_s);
        QVERIFY(h->click(u"nextButton"_s));
        h->screenshot(u"5-freetest-narrow"_s);
        QVERIFY(h->click(u"demoRecordButton"_s));
        speak(2000);
        QVERIFY(h->click(u"demoRecordButton"_s));
        QTRY_COMPARE(flow->demoState(), u"done"_s);
        QCOMPARE(flow->demoNote(), u"We should charge from day one.\nFifteen a month."_s);
        h->screenshot(u"5-freetest-done-narrow"_s);
        QVERIFY(h->click(u"nextButton"_s));
        QCOMPARE(flow->step(), 6);
        h->screenshot(u"6-modes-narrow"_s);
        QVERIFY(h->click(u"createOwnButton"_s));
        h->screenshot(u"6-modes-form-narrow"_s);
    }

    void keyTakenByAShortcutIsRefused_data()
    {
        // Rows pair a key bound by one of the app's own shortcuts with the exact refusal text
        // shown.
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("reason");
        QTest::newRow("F11") << scancode::F11
                             << u"Taken by zub’s shortcut F11 (Toggle Full Screen) — choose another key"_s;
        QTest::newRow("comma") << scancode::Comma
                               << u"Taken by zub’s shortcut Ctrl+, (Settings) — choose another key"_s;
    }

    // A key one of zub's own shortcuts needs is not picked, and the step says why; a free key
    // then is, and the reason goes.
    void keyTakenByAShortcutIsRefused()
    {
        QFETCH(quint32, key);
        QFETCH(QString, reason);
        OnboardingFlow *flow = openKeyPick();
        QVERIFY(flow);
        QQuickItem *root = h->view->rootObject();
        QVERIFY(!shown(root, u"keyRefusal"_s));

        // Offered to the window's shortcuts first (the menu binds F11), the key is claimed for the
        // capture; a letter, which the capture ignores, is left to them.
        QVERIFY(claimedFromShortcuts(key));
        QVERIFY(!claimedFromShortcuts(scancode::KeyA));
        // The refused key sets no pick, stores nothing and keeps Next hidden.
        tap(key);
        QCOMPARE(flow->pickedKey(), QString());
        QVERIFY(!h->store.value(u"zub-hotkey"_s));
        QVERIFY(!shown(root, u"nextButton"_s));
        QVERIFY(shown(root, u"keyRefusal"_s));
        QQuickItem *refusal = findItem(root, u"keyRefusal"_s);
        QCOMPARE(refusal->property("text").toString(), reason);
        // The reason is shown as plain text, not as rich text.
        QCOMPARE(refusal->property("textFormat").toInt(), int(Qt::PlainText));
        // Said when it shows, wherever the keyboard focus is.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(refusal);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::AlertMessage);
        QCOMPARE(accessible->text(QAccessible::Name), reason);
        if (key == scancode::F11)
            h->screenshot(u"1-keypick-refused-wide"_s);

        // A free key picks normally and the refusal disappears.
        h->press(scancode::F5);
        QCOMPARE(flow->pickedKey(), u"F5"_s);
        QCOMPARE(h->store.value(u"zub-hotkey"_s), std::optional<QString>(u"F5"_s));
        QVERIFY(!shown(root, u"keyRefusal"_s));

        // Refused after a pick, the picked key stays.
        h->press(key);
        QCOMPARE(flow->pickedKey(), u"F5"_s);
        QCOMPARE(textOf(root, u"keyRefusal"_s), reason);
        QVERIFY(shown(root, u"nextButton"_s));
    }

    void holdRingFitsTheKeyName_data()
    {
        // Rows cover short names, modifiers and a long key code, to test how the label fits the
        // ring.
        QTest::addColumn<quint32>("key");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("Super") << scancode::MetaLeft << u"Super"_s;
        QTest::newRow("Shift") << scancode::ShiftLeft << u"Shift"_s;
        QTest::newRow("Ctrl") << scancode::ControlLeft << u"Ctrl"_s;
        QTest::newRow("F5") << scancode::F5 << u"F5"_s;
        QTest::newRow("a long key code") << scancode::NumpadMultiply << u"NumpadMultiply"_s;
    }

    // The hold test's ring draws the key's name inside its track, however long the name, and
    // the tick once the hold is done.
    void holdRingFitsTheKeyName()
    {
        QFETCH(quint32, key);
        QFETCH(QString, glyph);
        OnboardingFlow *flow = openKeyPick();
        QVERIFY(flow);
        QQuickItem *root = h->view->rootObject();
        tap(key);
        QVERIFY(h->click(u"nextButton"_s));
        QCOMPARE(flow->step(), 2);
        QQuickItem *ring = findItem(root, u"holdRing"_s);
        QQuickItem *label = findItem(root, u"holdRingLabel"_s);
        QVERIFY(ring && label);
        QCOMPARE(label->property("text").toString(), glyph);
        // The track's inner edge, around the ring's centre.
        const qreal inner = ring->property("trackRadius").toReal() - ring->property("trackWidth").toReal() / 2;
        const QPointF centre(ring->width() / 2, ring->height() / 2);
        // After pumping events so layout settles, centres the label's content box on its mapped
        // middle and checks all four corners against the inner radius. It returns a message for
        // the first corner beyond the edge, or an empty string when the label fits.
        const auto fits = [&] {
            QCoreApplication::processEvents();
            const qreal width = label->property("contentWidth").toReal();
            const qreal height = label->property("contentHeight").toReal();
            const QPointF middle = label->mapToItem(ring, QPointF(label->width() / 2, label->height() / 2));
            const QRectF drawn(middle.x() - width / 2, middle.y() - height / 2, width, height);
            for (const QPointF corner : {drawn.topLeft(), drawn.topRight(), drawn.bottomLeft(), drawn.bottomRight()}) {
                const QPointF off = corner - centre;
                if (std::hypot(off.x(), off.y()) > inner)
                    return u"“%1” takes %2×%3, beyond the ring's inner edge (radius %4)"_s
                        .arg(label->property("text").toString())
                        .arg(width)
                        .arg(height)
                        .arg(inner);
            }
            return QString();
        };
        QCOMPARE(fits(), QString());
        h->screenshot(u"2-hold-"_s + glyph);

        // A full 1000 ms hold completes the ring, and the tick that replaces the name must fit
        // too.
        h->press(key);
        h->time.advance(1000);
        h->release(key);
        QVERIFY(flow->holdDone());
        QCOMPARE(label->property("text").toString(), u"✓"_s);
        QCOMPARE(fits(), QString());
    }

    void leavingTheTestsLetsTheMicrophoneGo()
    {
        OnboardingFlow *flow = h->loadOverlay({420, 800});
        QVERIFY(flow);
        // Narrow layout: set-up goes to the microphone step, enabling goes to the read-aloud test,
        // and the button opens the microphone.
        QVERIFY(h->click(u"setUpButton"_s));
        QVERIFY(h->click(u"enableMicrophoneButton"_s));
        QVERIFY(h->click(u"demoRecordButton"_s));
        QCOMPARE(h->microphones.openNow, 1);
        // Nothing leads away while recording; the flow ending does.
        QVERIFY(!shown(h->view->rootObject(), u"skipButton"_s));
        // Destroying the view ends the flow, and that alone must release the microphone.
        h->view.reset();
        QCOMPARE(h->microphones.openNow, 0);
    }

    void mainScreenShowsOnboardingAndCompletesIt()
    {
        // A profile without an onboarded time makes the session check show onboarding.
        h->service.on("GET", u"/api/me"_s)
            .reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"email"_s, u"new@example.com"_s}}}});
        // One existing mode, which finishing onboarding deletes; the create handler echoes each
        // posted name back as an id prefixed with "srv-".
        h->service.on("GET", u"/api/modes"_s)
            .reply(200,
                   QJsonObject{{u"data"_s,
                                QJsonArray{QJsonObject{
                                    {u"id"_s, u"m1"_s}, {u"name"_s, u"Testing"_s}, {u"prompt"_s, u"x"_s}}}}});
        h->service.on("DELETE", u"/api/modes/m1"_s).reply(200, QJsonObject{});
        h->service.on("POST", u"/api/modes"_s).handle([](const RecordedRequest &request) {
            const QString name = request.json().value(u"name"_s).toString();
            return FakeReply::json(
                200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, QString(u"srv-"_s + name)}, {u"name"_s, name}}}});
        });
        QVERIFY(h->load(u"qrc:/qt/qml/Zub/MainScreen/MainScreen.qml"_s, {1100, 760}));
        QQuickItem *screen = h->view->rootObject();
        // The main screen exposes its gate, capture and frame as properties, which this test reads
        // directly.
        auto *gate = screen->property("sessionGate").value<SessionGate *>();
        auto *capture = screen->property("capture").value<CaptureController *>();
        auto *frame = screen->property("frame").value<QQuickItem *>();
        QVERIFY(gate && capture && frame);

        QTRY_VERIFY(gate->onboarding());
        QQuickItem *overlay = findItem(screen, u"onboardingOverlay"_s);
        // The first lookup can run before the overlay exists, so QTRY repeats the assignment until
        // it finds it.
        QTRY_VERIFY((overlay = findItem(screen, u"onboardingOverlay"_s)));
        OnboardingFlow *flow = h->attachMicrophones(overlay);
        QVERIFY(flow);
        QVERIFY(!frame->isVisible());
        QVERIFY(capture->gesturesSuspended());
        // While onboarding runs, only the default Super+Space is registered with the shell.
        h->shell.flush();
        QCOMPARE(h->shell.shortcuts, QStringList{u"Super+Space"_s});

        // The main screen's own gestures start nothing underneath, in the window or
        // system-wide.
        h->shell.emitEvent(u"hotkey-down"_s);
        h->time.advance(400);
        h->shell.emitEvent(u"hotkey-up"_s);
        h->press(scancode::MetaLeft);
        h->time.advance(400);
        h->release(scancode::MetaLeft);
        h->press(scancode::MetaLeft);
        h->release(scancode::MetaLeft);
        QVERIFY(!capture->recording());
        // The step's main button has the keyboard: Return carries on.
        QTest::keyClick(h->view.get(), Qt::Key_Return);
        QCOMPARE(flow->step(), 1);
        // Picks F5, then holds it for the full second on the hold step; the capture must still not
        // record.
        h->press(scancode::F5);
        QVERIFY(h->click(u"nextButton"_s));
        h->press(scancode::F5);
        h->time.advance(1000);
        h->release(scancode::F5);
        QVERIFY(!capture->recording());
        QVERIFY(h->click(u"nextButton"_s));
        // Skipping from the microphone step goes straight to step 6, the modes.
        QVERIFY(h->click(u"skipButton"_s));
        QCOMPARE(flow->step(), 6);
        QVERIFY(h->click(u"startZubbingButton"_s));

        // Finishing clears the gate's onboarding state and removes the overlay. It also stores the
        // onboarded flag, gives the capture the picked key, resumes gestures and registers F5 with
        // the shell.
        QTRY_VERIFY(!gate->onboarding());
        QTRY_VERIFY(!findItem(screen, u"onboardingOverlay"_s));
        QVERIFY(frame->isVisible());
        QCOMPARE(h->store.value(u"zub-onboarded"_s), std::optional<QString>(u"1"_s));
        QCOMPARE(capture->hotkey(), u"F5"_s);
        QVERIFY(!capture->gesturesSuspended());
        h->shell.flush();
        QCOMPARE(h->shell.shortcuts, QStringList{u"F5"_s});

        // The workspace sits behind the controller's context and is reached through property
        // lookups.
        auto *workspace = screen->property("controller")
                              .value<QObject *>()
                              ->property("context")
                              .value<QObject *>()
                              ->property("workspace")
                              .value<Workspace *>();
        QVERIFY(workspace);
        // The two modes the flow posted replace m1, in order and with the ids the handler made.
        QTRY_COMPARE(workspace->modes()->count(), 2);
        QTRY_COMPARE(workspace->modes()->items().at(0).id, u"srv-Decisions"_s);
        QTRY_COMPARE(workspace->modes()->items().at(1).id, u"srv-Action items"_s);
        QCOMPARE(workspace->modes()->items().at(1).icon, u"⚡"_s);
        QCOMPARE(h->service.requestsTo("DELETE", u"/api/modes/m1"_s).size(), 1);
        // Only a POST to /api/notes would mean a note was made.
        for (const RecordedRequest &request : h->service.requests())
            QVERIFY2(!(request.method == "POST" && request.path == u"/api/notes"_s), "no note was made");
    }

    void holdFromBeforeOnboardingEndsUnderIt_data()
    {
        QTest::addColumn<bool>("byFocusLoss");
        QTest::newRow("key released") << false;
        QTest::newRow("window loses the keyboard") << true;
    }

    // A push-to-talk recording already running when onboarding appears stops at its release,
    // though onboarding quiets every new gesture.
    void holdFromBeforeOnboardingEndsUnderIt()
    {
        // Each row ends the recording a different way: a key release or loss of window focus.
        QFETCH(bool, byFocusLoss);
        // The first check finds an onboarded user; the next one (onboarding reset elsewhere)
        // does not, and brings onboarding up over the running recording.
        h->service.on("GET", u"/api/me"_s)
            .replyOnce(200,
                       QJsonObject{{u"data"_s,
                                    QJsonObject{{u"email"_s, u"a@example.com"_s},
                                                {u"onboardedAt"_s, u"2024-05-01T10:00:00Z"_s}}}})
            .reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"email"_s, u"a@example.com"_s}}}});
        h->service.on("POST", u"/api/notes"_s).reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"n1"_s}}}});
        QVERIFY(h->load(u"qrc:/qt/qml/Zub/MainScreen/MainScreen.qml"_s, {1100, 760}));
        QQuickItem *screen = h->view->rootObject();
        auto *gate = screen->property("sessionGate").value<SessionGate *>();
        auto *capture = screen->property("capture").value<CaptureController *>();
        QVERIFY(gate && capture);
        // Feeds the capture from the harness microphones, so the push-to-talk hold below opens
        // one.
        capture->setAudioSourceFactory(&h->microphones);
        QSignalSpy checked(gate, &SessionGate::checked);
        // Waits for the first session check, which finds an onboarded user and shows no overlay.
        QTRY_COMPARE(checked.count(), 1);
        QVERIFY(!gate->onboarding());

        // Holding Meta for 200 ms starts a push-to-talk recording.
        h->press(scancode::MetaLeft);
        h->time.advance(200);
        QVERIFY(capture->recording());
        QVERIFY(capture->pushToTalk());

        // The second check shows onboarding. Gestures are suspended, but the running recording
        // continues.
        gate->checkSession();
        QTRY_VERIFY(findItem(screen, u"onboardingOverlay"_s));
        QVERIFY(capture->gesturesSuspended());
        QVERIFY(capture->recording());

        // Either path ends the recording at once, with no QTRY, even though gestures are
        // suspended.
        if (byFocusLoss) {
            QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(h->view.get(), &focusOut);
        } else {
            h->release(scancode::MetaLeft);
        }
        QVERIFY(!capture->recording());
        QVERIFY(!capture->pushToTalk());

        // Onboarding's quiet holds again for what follows.
        h->press(scancode::MetaLeft);
        h->time.advance(400);
        QVERIFY(!capture->recording());
        h->release(scancode::MetaLeft);
    }
};

// A full application main, needed for the QML views and screenshots.
QTEST_MAIN(TestOnboardingScreens)
#include "tst_onboardingscreens.moc"
