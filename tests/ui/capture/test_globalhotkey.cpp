/*
 * Tests global hotkey registration against a fake shell bridge and a fake clock, with Recording
 * standing in for the screen and counting the gesture callbacks it receives. registerNow runs
 * registerGlobalHotkey to completion by flushing the shell, then hands back whatever cleanup the
 * completion reported. The tests check the order of shell commands and that a failure at either
 * shortcut step logs once and cancels both subscriptions. They also check that GlobalHotkeyKeeper
 * ends with only the newest shortcut even when a change lands mid-attempt, and that destroying the
 * keeper or a ToggleRecordingCommand leaves no shortcut or subscription behind.
 */
#include "tests/support/fakeshellbridge.h"
#include "tests/support/faketime.h"
#include "ui/capture/hotkey/globalhotkey.h"
#include "ui/capture/hotkey/togglerecordingcommand.h"

#include <gtest/gtest.h>

#include <QtGlobal>

using namespace Qt::StringLiterals;

namespace {

// Gathers every Qt log message raised during a test, so checks such as "exactly one failure
// message" count only that test's output.
QStringList g_messages;

// Ignores the message type and context, so tests compare only the text.
void collectMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_messages << message;
}

// A hold start or toggle start begins recording only when none is running, so starts counts real
// starts. Each hold end or toggle stop counts a stop even if nothing was recording.
struct Recording final : RecordingGestures
{
    bool recording = false;
    bool pushToTalk = false;
    int starts = 0;
    int stops = 0;
    void onHoldStart() override
    {
        // Set even when a recording is already running, so a hold during a toggle recording marks
        // it push-to-talk.
        pushToTalk = true;
        if (!recording) {
            recording = true;
            ++starts;
        }
    }
    void onHoldEnd() override
    {
        pushToTalk = false;
        recording = false;
        ++stops;
    }
    void onToggleStart() override
    {
        // A toggle start always clears push-to-talk; the hands-free test relies on this after its
        // second press.
        pushToTalk = false;
        if (!recording) {
            recording = true;
            ++starts;
        }
    }
    void onToggleStop() override
    {
        recording = false;
        ++stops;
    }
    bool isRecording() const override { return recording; }
    bool isPushToTalk() const override { return pushToTalk; }
    // Hands the fake out as the gesture interface that registerGlobalHotkey, the keeper and
    // ToggleRecordingCommand all take.
    RecordingGestures &callbacks() { return *this; }
};

class GlobalHotkey : public testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        // The previous handler is kept so TearDown can restore it; without that, later tests would
        // keep writing into g_messages.
        m_previousHandler = qInstallMessageHandler(collectMessages);
    }
    void TearDown() override { qInstallMessageHandler(m_previousHandler); }

    // The outer optional stays empty if the completion never ran, and the inner one is empty when
    // registration failed. flush runs every queued shell reply, so the outcome is settled by the
    // time this returns.
    std::optional<std::optional<GlobalHotkeyCleanup>> registerNow(const QString &hotkey)
    {
        std::optional<std::optional<GlobalHotkeyCleanup>> outcome;
        registerGlobalHotkey(
            {shell, time, time}, hotkey, screen.callbacks(),
            [] {
                return false;
            },
            [&outcome](std::optional<GlobalHotkeyCleanup> cleanup) {
                outcome = std::move(cleanup);
            });
        shell.flush();
        return outcome;
    }

    FakeShellBridge shell;
    FakeTime time;
    Recording screen;
    QtMessageHandler m_previousHandler = nullptr;
};

TEST_F(GlobalHotkey, RegistersAfterSubscribingAndDrivesGestures)
{
    // "Meta" becomes the accelerator "Super+Space". Both events are subscribed before the
    // shortcuts are cleared and the new one is registered.
    auto outcome = registerNow(u"Meta"_s);
    ASSERT_TRUE(outcome && *outcome);
    EXPECT_EQ(shell.log,
              QStringList({u"listen hotkey-down"_s, u"listen hotkey-up"_s, u"global-shortcut.unregister-all"_s,
                           u"global-shortcut.register"_s}));
    EXPECT_EQ(shell.shortcuts, QStringList{u"Super+Space"_s});

    // Nothing starts at 199 ms after hotkey-down and recording starts at 200 ms, so a hold must
    // last 200 ms; hotkey-up then ends it.
    shell.emitEvent(u"hotkey-down"_s);
    time.advance(199);
    EXPECT_FALSE(screen.recording);
    time.advance(1);
    EXPECT_TRUE(screen.recording);
    shell.emitEvent(u"hotkey-up"_s);
    EXPECT_FALSE(screen.recording);

    shell.log.clear();
    // Calling the cleanup only queues shell work. Its callback runs after the flush, once both
    // unlistens and the unregister-all have gone through.
    bool cleaned = false;
    (**outcome)([&cleaned] {
        cleaned = true;
    });
    EXPECT_FALSE(cleaned) << "the clean-up waits for the shell";
    shell.flush();
    EXPECT_TRUE(cleaned);
    EXPECT_EQ(shell.log,
              QStringList({u"unlisten hotkey-down"_s, u"unlisten hotkey-up"_s, u"global-shortcut.unregister-all"_s}));
    EXPECT_TRUE(shell.shortcuts.isEmpty());
    EXPECT_TRUE(shell.subscriptions.isEmpty());
}

// Names the one shell command that the fake is told to fail.
struct FailureCase
{
    const char *command;
};

class GlobalHotkeyFailure : public GlobalHotkey, public testing::WithParamInterface<FailureCase>
{ };

// A failure at either step still delivers an outcome, but an empty one. Both subscriptions are
// gone, the single log line names the key "Q" with the shell's reason, and a hotkey-down held 500
// ms starts nothing.
TEST_P(GlobalHotkeyFailure, LogsAndCancelsBothSubscriptions)
{
    shell.failNext.insert(QString::fromLatin1(GetParam().command), u"unknown key name"_s);
    auto outcome = registerNow(u"KeyQ"_s);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
    EXPECT_TRUE(shell.subscriptions.isEmpty());
    ASSERT_EQ(g_messages.size(), 1);
    EXPECT_EQ(g_messages.first(), u"Couldn't register global hotkey Q: unknown key name"_s);
    shell.emitEvent(u"hotkey-down"_s);
    time.advance(500);
    EXPECT_EQ(screen.starts, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, GlobalHotkeyFailure,
                         testing::Values(FailureCase{ShellCommand::ShortcutUnregisterAll},
                                         FailureCase{ShellCommand::ShortcutRegister}));

// After switching from Meta to F5 there is one subscription per event, not two, so the first
// registration was fully torn down.
TEST_F(GlobalHotkey, KeeperReRegistersOnEveryChange)
{
    GlobalHotkeyKeeper keeper({shell, time, time}, screen.callbacks());
    keeper.setHotkey(u"Meta"_s);
    shell.flush();
    EXPECT_TRUE(keeper.registered());
    EXPECT_EQ(shell.shortcuts, QStringList{u"Super+Space"_s});

    keeper.setHotkey(u"F5"_s);
    shell.flush();
    EXPECT_TRUE(keeper.registered());
    EXPECT_EQ(shell.shortcuts, QStringList{u"F5"_s});
    EXPECT_EQ(shell.subscriptionsTo(u"hotkey-down"_s), 1);
    EXPECT_EQ(shell.subscriptionsTo(u"hotkey-up"_s), 1);

    // Hands-free through the new registration: two presses 300 ms apart, then a tap.
    shell.emitEvent(u"hotkey-down"_s);
    // Press, release, then a second press 300 ms later starts a hands-free recording (no
    // push-to-talk). A single press 2000 ms on stops it, and starts stays 1.
    shell.emitEvent(u"hotkey-up"_s);
    time.advance(300);
    shell.emitEvent(u"hotkey-down"_s);
    EXPECT_TRUE(screen.recording);
    EXPECT_FALSE(screen.pushToTalk);
    time.advance(2000);
    shell.emitEvent(u"hotkey-down"_s);
    EXPECT_FALSE(screen.recording);
    EXPECT_EQ(screen.starts, 1);
}

TEST_F(GlobalHotkey, ChangesWhileRegisteringEndWithOnlyTheNewestShortcut)
{
    GlobalHotkeyKeeper keeper({shell, time, time}, screen.callbacks());
    // Each change lands at a different step of the attempt before it.
    for (int steps = 0; steps <= 4; ++steps) {
        // Each pass cuts the Meta attempt off after a given number of shell steps, from 0 up to
        // all four commands seen in the first test. Whatever the cut point, only F5 survives, with
        // one subscription per event.
        keeper.setHotkey(u"Meta"_s);
        for (int i = 0; i < steps; ++i)
            shell.step();
        keeper.setHotkey(u"F5"_s);
        shell.flush();
        EXPECT_EQ(shell.shortcuts, QStringList{u"F5"_s}) << steps;
        EXPECT_EQ(shell.subscriptions.size(), 2) << steps;
        EXPECT_TRUE(keeper.registered()) << steps;
    }
}

// The keeper is destroyed one shell step into its second attempt. The flush afterwards runs the
// remaining replies, and they must leave no shortcut or subscription.
TEST_F(GlobalHotkey, KeeperGoneLeavesNothingBehind)
{
    {
        GlobalHotkeyKeeper keeper({shell, time, time}, screen.callbacks());
        keeper.setHotkey(u"Meta"_s);
        shell.flush();
        keeper.setHotkey(u"F5"_s);
        shell.step();
    }
    shell.flush();
    EXPECT_TRUE(shell.shortcuts.isEmpty());
    EXPECT_TRUE(shell.subscriptions.isEmpty());
}

// The key has been down 100 ms when the keeper goes. Advancing past the 200 ms hold threshold
// afterwards must not start a recording.
TEST_F(GlobalHotkey, HoldArmedBeforeTheKeeperWentStartsNothing)
{
    {
        GlobalHotkeyKeeper keeper({shell, time, time}, screen.callbacks());
        keeper.setHotkey(u"Meta"_s);
        shell.flush();
        shell.emitEvent(u"hotkey-down"_s);
        time.advance(100);
    }
    time.advance(500);
    shell.flush();
    EXPECT_EQ(screen.starts, 0);
}

// An empty hotkey sends no shell command at all, and registered() stays false.
TEST_F(GlobalHotkey, EmptyHotkeyRegistersNothing)
{
    GlobalHotkeyKeeper keeper({shell, time, time}, screen.callbacks());
    keeper.setHotkey(QString());
    shell.flush();
    EXPECT_TRUE(shell.log.isEmpty());
    EXPECT_FALSE(keeper.registered());
}

// A refused register stores the shell's reason as refusal() and fires the change callback once. A
// new setHotkey clears the reason at once, before its attempt finishes, and the count ends at 2.
TEST_F(GlobalHotkey, KeeperTellsWhyTheShellRefusedAndForgetsItWhenANewKeyRegisters)
{
    GlobalHotkeyKeeper keeper({shell, time, time}, screen.callbacks());
    int changes = 0;
    keeper.onRefusalChanged([&changes] {
        ++changes;
    });
    shell.failNext.insert(QString::fromLatin1(ShellCommand::ShortcutRegister),
                          u"shortcut \"Super+Space\" is already held by another program"_s);
    keeper.setHotkey(u"Meta"_s);
    shell.flush();
    EXPECT_FALSE(keeper.registered());
    EXPECT_EQ(keeper.refusal(), u"shortcut \"Super+Space\" is already held by another program"_s);
    EXPECT_EQ(changes, 1);

    keeper.setHotkey(u"F5"_s);
    EXPECT_TRUE(keeper.refusal().isEmpty()); // while the new attempt runs
    shell.flush();
    EXPECT_TRUE(keeper.registered());
    EXPECT_TRUE(keeper.refusal().isEmpty());
    EXPECT_EQ(changes, 2);
}

// The toggle-recording event starts a hands-free recording when none is running and stops any
// running one. The push-to-talk case is forced by setting the fields directly, which gives starts
// 1 and stops 2.
TEST_F(GlobalHotkey, ToggleRecordingEventStartsHandsFreeAndStopsAnyRecording)
{
    {
        ToggleRecordingCommand command(shell, screen.callbacks());
        shell.flush();
        shell.emitEvent(u"toggle-recording"_s);
        EXPECT_TRUE(screen.recording);
        EXPECT_FALSE(screen.pushToTalk);
        shell.emitEvent(u"toggle-recording"_s);
        EXPECT_FALSE(screen.recording);

        screen.recording = true; // a push-to-talk recording stops too
        screen.pushToTalk = true;
        shell.emitEvent(u"toggle-recording"_s);
        EXPECT_FALSE(screen.recording);
        EXPECT_EQ(screen.starts, 1);
        EXPECT_EQ(screen.stops, 2);
    }
    EXPECT_TRUE(shell.subscriptions.isEmpty());

    // Gone before the shell confirmed the subscription: it is cancelled when it arrives.
    {
        // The command is destroyed before the shell confirms its subscription. The confirmation
        // that arrives with the flush is cancelled, so no subscription remains.
        ToggleRecordingCommand command(shell, screen.callbacks());
    }
    shell.flush();
    EXPECT_TRUE(shell.subscriptions.isEmpty());
}

} // namespace
