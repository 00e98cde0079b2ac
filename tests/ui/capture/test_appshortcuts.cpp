#include "ui/capture/hotkey/keycapture.h"
#include "ui/common/keys/appshortcuts.h"

#include <gtest/gtest.h>

#include <QKeySequence>
#include <string>

using namespace Qt::StringLiterals;

namespace {

struct TakenCase
{
    const char *hotkey;
    // The sequence the key would take from the window; empty: the key is free.
    const char *sequence;
};

class RecordingKeyAgainstAppShortcuts : public testing::TestWithParam<TakenCase>
{ };

TEST_P(RecordingKeyAgainstAppShortcuts, CollidesOnlyWithTheKeyThatEndsAShortcut)
{
    const TakenCase &c = GetParam();
    const keys::ShortcutTaken taken = keys::appShortcutTakenBy(c.hotkey);
    EXPECT_EQ(std::string(taken.sequence), std::string(c.sequence)) << c.hotkey;
    EXPECT_EQ(taken.shortcut != nullptr, *c.sequence != '\0') << c.hotkey;
    EXPECT_EQ(appShortcutRefusal(QString::fromLatin1(c.hotkey)).isEmpty(), *c.sequence == '\0') << c.hotkey;
}

INSTANTIATE_TEST_SUITE_P(Table, RecordingKeyAgainstAppShortcuts,
                         testing::Values(
                             // Taken: the window's shortcuts end with these keys (letters and main-row digits are
                             // never captured at all, but a profile may still hold one).
                             TakenCase{"F11", "F11"}, TakenCase{"Comma", "Ctrl+,"}, TakenCase{"KeyF", "Ctrl+F"},
                             TakenCase{"KeyQ", "Ctrl+Q"}, TakenCase{"KeyW", "Ctrl+W"}, TakenCase{"KeyZ", "Ctrl+Z"},
                             TakenCase{"KeyA", "Ctrl+A"}, TakenCase{"KeyV", "Ctrl+V"}, TakenCase{"Digit1", "Ctrl+1"},
                             TakenCase{"Digit4", "Ctrl+4"}, TakenCase{"Digit6", "Ctrl+6"},
                             // Free: modifiers are registered with Space system-wide, which no shortcut of the
                             // window uses; other keys end none of them.
                             TakenCase{"Meta", ""}, TakenCase{"Control", ""}, TakenCase{"Shift", ""},
                             TakenCase{"Alt", ""}, TakenCase{"Space", ""}, TakenCase{"F5", ""}, TakenCase{"F12", ""},
                             TakenCase{"CapsLock", ""}, TakenCase{"Period", ""}, TakenCase{"Backquote", ""},
                             TakenCase{"Digit7", ""}, TakenCase{"KeyB", ""}, TakenCase{"NoSuchKey", ""}));

TEST(AppShortcuts, EverySequenceIsOneQtKeyAndNoneIsBoundTwice)
{
    QList<QKeySequence> seen;
    for (const keys::AppShortcut &row : keys::appShortcuts()) {
        ASSERT_FALSE(row.sequences[0].empty()) << row.action;
        for (std::string_view text : row.sequences) {
            if (text.empty())
                continue;
            const QKeySequence sequence
                = QKeySequence::fromString(QString::fromLatin1(text.data(), text.size()), QKeySequence::PortableText);
            EXPECT_EQ(sequence.count(), 1) << text;
            EXPECT_FALSE(seen.contains(sequence)) << text;
            seen << sequence;
            EXPECT_EQ(keys::appShortcut(row.action), &row);
        }
    }
}

} // namespace
