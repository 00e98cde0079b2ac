/*
 * GoogleTest specifications for the hotkey gestures. One Screen receives the gesture callbacks
 * from two sources: a WindowHotkeySource fed window key presses and focus changes, and a
 * GestureRecognizer fed the shell's global hotkey down and up. Rig connects both to a shared
 * FakeTime clock and serves as the window host itself. Its run method turns a token script into
 * those calls and into clock advances. The table fixes the timings: holding 200 ms starts
 * push-to-talk, and a second press less than 350 ms after the first starts hands-free. A later
 * press stops either kind of recording. Further tests cover auto-repeat, focus loss and regain,
 * hotkey capture and Escape.
 */
#include "tests/support/faketime.h"
#include "ui/capture/hotkey/gesturerecognizer.h"
#include "ui/capture/hotkey/windowhotkeysource.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

// The main screen as the gesture callbacks see it: one recording, one push-to-talk flag,
// and a start that is ignored while a recording runs.
struct Screen final : RecordingGestures
{
    bool recording = false;
    bool pushToTalk = false;
    // Counts of starts that took effect and of every stop call. A dropped start is not counted,
    // but a stop is counted even when nothing was recording.
    int starts = 0;
    int stops = 0;

    void start()
    {
        // A start while already recording is dropped, so when both sources fire only one recording
        // is counted.
        if (recording)
            return;
        recording = true;
        ++starts;
    }
    void stop()
    {
        recording = false;
        ++stops;
    }
    void onHoldStart() override
    {
        // The hold and toggle callbacks differ only in the push-to-talk flag they leave set before
        // starting.
        pushToTalk = true;
        start();
    }
    void onHoldEnd() override
    {
        pushToTalk = false;
        stop();
    }
    void onToggleStart() override
    {
        pushToTalk = false;
        start();
    }
    void onToggleStop() override { stop(); }
    bool isRecording() const override { return recording; }
    bool isPushToTalk() const override { return pushToTalk; }
    RecordingGestures &callbacks() { return *this; }
};

struct Rig final : WindowHotkeyHost
{
    FakeTime time;
    Screen screen;
    QString hotkey = u"Meta"_s;
    // While this is true, the window source treats key presses as capture input, and the host
    // methods below end or refuse the capture.
    bool capturing = false;
    QStringList adopted;
    int escapes = 0;
    bool escapeDoesSomething = false;
    QString currentHotkey() const override { return hotkey; }
    bool capturingHotkey() const override { return capturing; }
    void cancelHotkeyCapture() override { capturing = false; }
    void adoptCapturedHotkey(const QString &name) override
    {
        adopted << name;
        capturing = false;
    }
    void refuseCapturedHotkey(const QString &reason) override { refusals << reason; }
    QStringList refusals;
    bool handleEscape() override
    {
        ++escapes;
        return escapeDoesSomething;
    }
    // These two are declared after the clock, the screen and the host fields, so everything they
    // hold references to is already built. Sharing one Screen makes their presses act on the same
    // recording.
    WindowHotkeySource window{time, time, screen.callbacks(), *this};
    GestureRecognizer global{time, time, screen.callbacks()};

    // Tokens: w+ / w- window press / release of MetaLeft, w* an auto-repeat press (with
    // its auto-repeat release), g+ / g- the shell's hotkey-down / hotkey-up, blur the
    // window losing focus, a number advances the clock by that many ms.
    void run(const QString &script)
    {
        // Tokens are split on spaces, and runs of spaces are skipped.
        for (const QString &token : script.split(u' ', Qt::SkipEmptyParts)) {
            if (token == u"w+")
                window.keyPress({u"MetaLeft"_s, false});
            else if (token == u"w-")
                window.keyRelease({u"MetaLeft"_s, false});
            else if (token == u"w*") {
                // One auto-repeat step arrives as a release and then a press, both marked as
                // auto-repeat.
                window.keyRelease({u"MetaLeft"_s, true});
                window.keyPress({u"MetaLeft"_s, true});
            } else if (token == u"g+")
                global.press();
            else if (token == u"g-")
                global.release();
            else if (token == u"blur")
                window.focusLost();
            else
                time.advance(token.toInt());
        }
    }
};

struct GestureCase
{
    const char *name;
    const char16_t *script;
    bool recording;
    bool pushToTalk;
    int starts;
    int stops;
};

class Gestures : public testing::TestWithParam<GestureCase>
{ };

TEST_P(Gestures, Script)
{
    const GestureCase &c = GetParam();
    Rig rig;
    // The char16_t script is read as UTF-16 to build the QString that run splits into tokens.
    rig.run(QString::fromUtf16(c.script));
    EXPECT_EQ(rig.screen.recording, c.recording);
    EXPECT_EQ(rig.screen.pushToTalk, c.pushToTalk);
    EXPECT_EQ(rig.screen.starts, c.starts);
    EXPECT_EQ(rig.screen.stops, c.stops);
}

// The first press after start-up always arms the hold timer: the clock starts far from 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, Gestures,
    testing::Values(
        GestureCase{"ReleasedAt199msStartsNothing", u"w+ 199 w- 1000", false, false, 0, 0},
        GestureCase{"HeldFor200msIsPushToTalk", u"w+ 200", true, true, 1, 0},
        GestureCase{"PushToTalkStopsOnRelease", u"w+ 200 1500 w-", false, false, 1, 1},
        GestureCase{"SecondPressAt349msIsHandsFree", u"w+ 50 w- 299 w+ w- 2000", true, false, 1, 0},
        GestureCase{"SecondPressAt350msArmsAHold", u"w+ 50 w- 300 w+ 199", false, false, 0, 0},
        GestureCase{"SecondPressAt350msThenHeld", u"w+ 50 w- 300 w+ 200", true, true, 1, 0},
        GestureCase{"TapStopsHandsFree", u"w+ w- 100 w+ w- 3000 w+", false, false, 1, 1},
        GestureCase{"ReleaseOfTheStoppingTapDoesNothing", u"w+ w- 100 w+ w- 3000 w+ 50 w- 1000", false, false, 1, 1},
        GestureCase{"PressDuringPushToTalkIgnored", u"w+ 200 g+ 100 g-", false, false, 1, 1},
        GestureCase{"PressDuringPushToTalkOnlyItsReleaseStops", u"w+ 200 g+ 500", true, true, 1, 0},
        GestureCase{"AutoRepeatDoesNotCountAsSecondPress", u"w+ 100 w* 100 w* 100", true, true, 1, 0},
        GestureCase{"AutoRepeatReleaseDoesNotStop", u"w+ 250 w* 100 w* 100", true, true, 1, 0},
        GestureCase{"StoppingPressCountsForTheNextDoubleTap", u"w+ w- 100 w+ w- 2000 w+ w- 300 w+", true, false, 2, 1},
        GestureCase{"BothSourcesOneRecording", u"w+ 20 g+ 400", true, true, 1, 0},
        GestureCase{"BothSourcesOneStop", u"w+ 20 g+ 400 g- w-", false, false, 1, 1},
        GestureCase{"GlobalHold", u"g+ 200 300 g-", false, false, 1, 1},
        GestureCase{"GlobalDoubleTapThenTap", u"g+ g- 300 g+ g- 1000 g+", false, false, 1, 1},
        GestureCase{"FocusLostEndsPushToTalk", u"w+ 200 100 blur", false, false, 1, 1},
        GestureCase{"FocusLostCancelsPendingHold", u"w+ 100 blur 500", false, false, 0, 0},
        GestureCase{"FocusLostLeavesGlobalPushToTalk", u"g+ 200 blur 100", true, true, 1, 0}),
    [](const testing::TestParamInfo<GestureCase> &info) {
        // Each row's name becomes the test name, so a failure names the rule it broke.
        return std::string(info.param.name);
    });

TEST(Gestures, PausedHandsFreeStopsOnNextPress)
{
    // Pausing keeps the recording running for the rules, so a tap still stops it.
    Rig rig;
    // A double tap starts hands-free, and the 1000 ms that follow let the double-tap window pass,
    // so the next press is a single tap.
    rig.run(u"w+ w- 100 w+ w- 1000"_s);
    ASSERT_TRUE(rig.screen.recording);
    rig.run(u"5000 w+"_s); // paused or not, isRecording() stays true
    EXPECT_FALSE(rig.screen.recording);
}

TEST(Gestures, AutoRepeatDoesNotMoveLastPress)
{
    Rig rig;
    // The first press is released after 150 ms, under the 200 ms hold, so it only records a press
    // time.
    rig.run(u"w+ 150 w- 100"_s);
    const qint64 firstPress = rig.window.gestures().lastPressAt();
    // The repeat pair comes 250 ms after the real press, and the recorded press time must still be
    // that of the real press.
    rig.run(u"w*"_s);
    EXPECT_EQ(rig.window.gestures().lastPressAt(), firstPress);
}

TEST(Gestures, RegainedFocusReleasesAKeyThatIsUp)
{
    Rig rig;
    // After being held 300 ms, push-to-talk is running. focusRegained is told whether the key is
    // still down, and a key reported up ends the hold.
    rig.run(u"w+ 300"_s);
    rig.window.focusRegained(true);
    EXPECT_TRUE(rig.screen.recording);
    rig.window.focusRegained(false);
    EXPECT_FALSE(rig.screen.recording);
}

struct CaptureKeyCase
{
    const char16_t *code;
    bool stillCapturing;
    const char16_t *adopted; // empty: nothing adopted
    const char16_t *refusal = u""; // what the user is told
};

class CaptureKeys : public testing::TestWithParam<CaptureKeyCase>
{ };

TEST_P(CaptureKeys, DuringCapture)
{
    const auto &c = GetParam();
    Rig rig;
    // With capture on, every key press is consumed, so keyPress returns true and arms no gesture
    // timer.
    rig.capturing = true;
    EXPECT_TRUE(rig.window.keyPress({QString::fromUtf16(c.code), false}));
    EXPECT_EQ(rig.capturing, c.stillCapturing);
    EXPECT_EQ(rig.adopted.join(u','), QString::fromUtf16(c.adopted));
    EXPECT_EQ(rig.refusals.join(u','), QString::fromUtf16(c.refusal));
    EXPECT_EQ(rig.escapes, 0);
    // Advancing past the 200 ms hold proves that the captured press armed no hold.
    rig.time.advance(1000);
    EXPECT_EQ(rig.screen.starts, 0) << "no gesture is evaluated during capture";
}

// Escape ends the capture. Letters, main-row digits and Tab are ignored while capture continues. A
// modifier is adopted under its plain name whichever side it is on. Keys that end one of the app's
// own window shortcuts are refused with a message naming that shortcut.
INSTANTIATE_TEST_SUITE_P(Rules, CaptureKeys,
                         testing::Values(CaptureKeyCase{u"Escape", false, u""}, CaptureKeyCase{u"KeyQ", true, u""},
                                         CaptureKeyCase{u"Digit4", true, u""}, CaptureKeyCase{u"Tab", true, u""},
                                         CaptureKeyCase{u"ShiftRight", false, u"Shift"},
                                         CaptureKeyCase{u"F5", false, u"F5"},
                                         CaptureKeyCase{u"MetaLeft", false, u"Meta"},
                                         // Keys one of zub's own shortcuts ends with: refused, and said why.
                                         CaptureKeyCase{u"F11", true, u"",
                                                        u"Taken by zub’s shortcut F11 (Toggle Full Screen) — choose "
                                                        u"another key"},
                                         CaptureKeyCase{u"Comma", true, u"",
                                                        u"Taken by zub’s shortcut Ctrl+, (Settings) — choose "
                                                        u"another key"},
                                         CaptureKeyCase{u"F12", false, u"F12"},
                                         CaptureKeyCase{u"Period", false, u"Period"}));

TEST(WindowKeys, EscapeOutsideCaptureNeverTouchesTheRecording)
{
    Rig rig;
    // A double tap starts hands-free, and Escape must leave that recording running.
    rig.run(u"w+ w- 100 w+ w-"_s);
    ASSERT_TRUE(rig.screen.recording);
    // keyPress returns handleEscape's result, so Escape counts as handled only when the host acted
    // on it. The host is asked either way, and the escape count shows both calls.
    EXPECT_FALSE(rig.window.keyPress({u"Escape"_s, false})) << "nothing to close: the key goes on";
    rig.escapeDoesSomething = true;
    EXPECT_TRUE(rig.window.keyPress({u"Escape"_s, false})) << "handled once, not again by the controls";
    EXPECT_EQ(rig.escapes, 2);
    EXPECT_TRUE(rig.screen.recording);
}

TEST(WindowKeys, ReleaseDuringCaptureStillEndsPushToTalk)
{
    Rig rig;
    rig.run(u"w+ 300"_s);
    // Capture is turned on mid-hold. The release still reaches the gestures and stops
    // push-to-talk, and capture stays on.
    rig.capturing = true;
    rig.run(u"w-"_s);
    EXPECT_FALSE(rig.screen.recording);
    EXPECT_TRUE(rig.capturing);
}

TEST(WindowKeys, RightModifierWorksAndOtherKeysDoNot)
{
    Rig rig;
    // ControlLeft does not match the Meta hotkey, so holding it 300 ms starts nothing. MetaRight
    // matches like MetaLeft, and its release stops the hold.
    rig.window.keyPress({u"ControlLeft"_s, false});
    rig.time.advance(300);
    EXPECT_FALSE(rig.screen.recording);
    rig.window.keyPress({u"MetaRight"_s, false});
    rig.time.advance(200);
    EXPECT_TRUE(rig.screen.recording);
    rig.window.keyRelease({u"MetaRight"_s, false});
    EXPECT_FALSE(rig.screen.recording);
}

} // namespace
