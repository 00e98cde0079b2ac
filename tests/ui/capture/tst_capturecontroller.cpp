// The controller the main screen places: window keys whatever has focus (hold, capture of a
// new key, Escape, a key left held when the window loses focus), the system-wide shortcut
// registered at load and again on every change, and its events driving the same recording.
#include "ui/capture/capturecontroller.h"
#include "tests/ui/capture/fakemicrophone.h"
#include "ui/capturestate/capturestate.h"
#include "ui/workspace/frame/navigation.h"
#include "tests/support/testservices.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

#include <algorithm>
#include <QJsonArray>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zub_CapturePlugin)

using namespace Qt::StringLiterals;

namespace {
// X11 keycodes (evdev + 8).
constexpr quint32 MetaLeft = 133;
constexpr quint32 ShiftRight = 62;
constexpr quint32 Escape = 9;
constexpr quint32 KeyQ = 24;
constexpr quint32 F5 = 71;
constexpr quint32 F11 = 95;
constexpr quint32 Comma = 59;
} // namespace

class TestCaptureController : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestServices> world;
    // Parts of `world`, by the names the tests use.
    FakeService *fake = nullptr;
    MemoryKeyValueStore *store = nullptr;
    FakeTime *time = nullptr;
    FakeShellBridge *shell = nullptr;
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<FakeMicrophones> microphones;
    std::unique_ptr<QQuickView> view;
    CaptureController *capture = nullptr;
    QTemporaryDir dataHome;

    void key(QEvent::Type type, quint32 scanCode, bool autoRepeat = false)
    {
        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    void press(quint32 scanCode) { key(QEvent::KeyPress, scanCode); }
    // Whether the window keeps a key from its shortcuts, as Qt asks before it runs one.
    bool claimedFromShortcuts(quint32 scanCode)
    {
        QKeyEvent offer(QEvent::ShortcutOverride, Qt::Key_unknown, Qt::NoModifier, scanCode, 0, 0, QString());
        offer.ignore();
        QCoreApplication::sendEvent(view.get(), &offer);
        return offer.isAccepted();
    }
    void release(quint32 scanCode) { key(QEvent::KeyRelease, scanCode); }

    void load(const QString &storedHotkey = QString())
    {
        if (!storedHotkey.isEmpty())
            store->setValue(u"zub-hotkey"_s, storedHotkey);
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(u"qrc:/qt/qml"_s);
        AppServices::attach(view->engine(), &world->services);
        view->setInitialProperties({{u"context"_s, QVariant::fromValue(context.get())}});
        view->setSource(QUrl::fromLocalFile(QStringLiteral(ZUB_CONTROLLER_HOST)));
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(view->errors().value(0).toString()));
        capture = view->rootObject()->findChild<CaptureController *>(u"capture"_s);
        QVERIFY(capture);
        capture->setAudioSourceFactory(microphones.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        shell->flush();
    }

private slots:
    void initTestCase()
    {
        // Recordings are spooled in the data folder: this run's own, never the user's.
        QVERIFY(dataHome.isValid());
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    }

    void init()
    {
        world = std::make_unique<TestServices>();
        fake = &world->service;
        store = &world->store;
        time = &world->time;
        shell = &world->shell;
        fake->on("POST", u"/api/notes"_s).reply(200, QJsonObject{{u"data"_s, QJsonObject{{u"id"_s, u"n1"_s}}}});
        context = std::make_unique<ViewContext>(ViewContext::Dependencies{world->api, *store, *time, *time});
        microphones = std::make_unique<FakeMicrophones>();
    }

    void cleanup()
    {
        view.reset();
        context.reset();
        world.reset();
    }

    void loadRegistersTheStoredKey_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("accelerator");
        QTest::newRow("nothing stored") << QString() << u"Meta"_s << u"Super+Space"_s;
        QTest::newRow("F5") << u"F5"_s << u"F5"_s << u"F5"_s;
        QTest::newRow("profile letter") << u"KeyQ"_s << u"KeyQ"_s << u"Q"_s;
    }

    void loadRegistersTheStoredKey()
    {
        QFETCH(QString, stored);
        QFETCH(QString, hotkey);
        QFETCH(QString, accelerator);
        load(stored);
        QCOMPARE(capture->hotkey(), hotkey);
        QCOMPARE(shell->shortcuts, QStringList{accelerator});
    }

    void holdInTheWindowWhateverHasFocus()
    {
        load();
        press(MetaLeft);
        time->advance(199);
        QVERIFY(!capture->recording());
        time->advance(1);
        QVERIFY(capture->recording());
        QVERIFY(capture->pushToTalk());
        QVERIFY(context->capture().recording());
        QCOMPARE(capture->noticeBottomMargin(), 88);
        key(QEvent::KeyRelease, MetaLeft, true); // auto-repeat's release: still held
        key(QEvent::KeyPress, MetaLeft, true);
        QVERIFY(capture->recording());
        release(MetaLeft);
        QVERIFY(!capture->recording());
        QVERIFY(!capture->pushToTalk());
        QCOMPARE(capture->noticeBottomMargin(), 32);
    }

    void windowLosingFocusEndsTheHold()
    {
        load();
        press(MetaLeft);
        time->advance(400);
        QVERIFY(capture->recording());
        QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(view.get(), &focusOut);
        QVERIFY(!capture->recording());
    }

    void captureAdoptsAKeyAndReRegisters()
    {
        load();
        capture->setHotkeyCapture(true);
        press(KeyQ); // letters can't be the recording key
        QVERIFY(capture->hotkeyCapture());
        QCOMPARE(capture->hotkey(), u"Meta"_s);
        QCOMPARE(context->capture().hotkeyCaptureRefusal(), QString());
        // Keys zub's own shortcuts end with are refused, and the capture says why.
        press(F11);
        QVERIFY(capture->hotkeyCapture());
        QCOMPARE(context->capture().hotkeyCaptureRefusal(),
                 u"Taken by zub’s shortcut F11 (Toggle Full Screen) — choose another key"_s);
        press(Comma);
        QCOMPARE(context->capture().hotkeyCaptureRefusal(),
                 u"Taken by zub’s shortcut Ctrl+, (Settings) — choose another key"_s);
        QCOMPARE(capture->hotkey(), u"Meta"_s);
        press(ShiftRight);
        QCOMPARE(context->capture().hotkeyCaptureRefusal(), QString());
        QVERIFY(!capture->hotkeyCapture());
        QCOMPARE(capture->hotkey(), u"Shift"_s);
        QCOMPARE(capture->hotkeyGlyph(), u"Shift"_s);
        QCOMPARE(store->value(u"zub-hotkey"_s), std::optional(u"Shift"_s));
        const auto patch = [&] {
            return fake->last("PATCH", u"/api/me"_s);
        };
        QTRY_VERIFY(fake->requestsTo("PATCH", u"/api/me"_s).size() == 1);
        QCOMPARE(patch()->json().value(u"hotkey"_s).toString(), u"Shift"_s);
        shell->flush();
        QCOMPARE(shell->shortcuts, QStringList{u"Shift+Space"_s});
        // One "hotkey-down" and one "hotkey-up" listener (beside "toggle-recording").
        QCOMPARE(std::count_if(shell->subscriptions.cbegin(), shell->subscriptions.cend(),
                               [](const auto &s) {
                                   return s.event.startsWith(u"hotkey-"_s);
                               }),
                 2);

        // The old key no longer records in the window; the new one does.
        press(MetaLeft);
        time->advance(300);
        QVERIFY(!capture->recording());
        release(MetaLeft);
        press(ShiftRight);
        time->advance(200);
        QVERIFY(capture->recording());
        release(ShiftRight);
    }

    void captureClaimsItsKeysFromTheShortcuts_data()
    {
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<bool>("claimedWhileCapturing");
        // Refused with a reason: the menu's Toggle Full Screen and Settings' Ctrl+, end with them.
        QTest::newRow("F11") << F11 << true;
        QTest::newRow("comma") << Comma << true;
        QTest::newRow("free key") << F5 << true;
        QTest::newRow("Escape") << Escape << true;
        // Ignored by the capture, so left to whatever shortcut wants it.
        QTest::newRow("letter") << KeyQ << false;
    }

    void captureClaimsItsKeysFromTheShortcuts()
    {
        QFETCH(quint32, scanCode);
        QFETCH(bool, claimedWhileCapturing);
        load();
        QVERIFY(!claimedFromShortcuts(scanCode));
        capture->setHotkeyCapture(true);
        QCOMPARE(claimedFromShortcuts(scanCode), claimedWhileCapturing);
        capture->setHotkeyCapture(false);
        QVERIFY(!claimedFromShortcuts(scanCode));
    }

    void captureStateFollowsTheController()
    {
        load(u"F5"_s);
        CaptureState &state = context->capture();
        QCOMPARE(state.hotkeyGlyph(), u"F5"_s);
        state.startRecording();
        QVERIFY(capture->recording());
        QVERIFY(state.recording());
        state.stopRecording();
        QVERIFY(!capture->recording());
        QVERIFY(!state.recording());
        capture->adoptProfileHotkey(u"ShiftRight"_s);
        QCOMPARE(state.hotkeyGlyph(), capture->hotkeyGlyph());

        // Once the controller is gone, the buttons that ask for a recording do nothing.
        view.reset();
        state.startRecording();
        QVERIFY(!state.recording());
    }

    void escapeEndsCaptureOnly()
    {
        load();
        capture->setHotkeyCapture(true);
        press(Escape);
        QVERIFY(!capture->hotkeyCapture());
        QCOMPARE(capture->hotkey(), u"Meta"_s);
        QVERIFY(fake->requestsTo("PATCH", u"/api/me"_s).isEmpty());

        // Outside capture Escape closes the note detail and never touches a recording.
        context->workspace().notes()->prepend(ws::Note{.id = u"a1"_s});
        context->workspace().openNote(u"a1"_s);
        QVERIFY(context->navigation().noteDetailOpen());
        press(Escape);
        QVERIFY(!context->navigation().noteDetailOpen());
    }

    void systemWideEventsDriveTheSameRecording()
    {
        load(u"F5"_s);
        shell->emitEvent(u"hotkey-down"_s);
        shell->emitEvent(u"hotkey-up"_s);
        time->advance(300);
        shell->emitEvent(u"hotkey-down"_s);
        QVERIFY(capture->recording());
        QVERIFY(!capture->pushToTalk());
        shell->emitEvent(u"hotkey-up"_s);
        time->advance(2000);
        QVERIFY(capture->recording());
        // A tap in the window stops the hands-free recording the shell started.
        press(F5);
        QVERIFY(!capture->recording());
    }
};

QTEST_MAIN(TestCaptureController)
#include "tst_capturecontroller.moc"
