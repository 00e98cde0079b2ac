/*
 * Tests the hotkey naming helpers. hotkeyFromKeyEvent turns a key code into a stored name, and
 * matchesHotkey compares a pressed code with that name. hotkeyGlyph and toAccelerator render a
 * name for display and for the shell, while loadHotkey and saveHotkey keep it in a KeyValueStore.
 * codeFromNativeScanCode maps X11 keycodes to key code strings. MemoryStore backs the store test
 * with a QHash.
 */
#include "ui/capture/hotkey/hotkeyname.h"
#include "ui/capture/hotkey/keycodes.h"
#include "ui/common/keyvaluestore.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

// value returns nullopt only when a key is absent. A key stored with an empty string reads back as
// present, which lets the store test cover both cases separately.
class MemoryStore final : public KeyValueStore
{
public:
    std::optional<QString> value(const QString &key) const override
    {
        return values.contains(key) ? std::optional(values.value(key)) : std::nullopt;
    }
    void setValue(const QString &key, const QString &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }
    QHash<QString, QString> values;
};

struct CaptureCase
{
    const char16_t *code;
    std::optional<const char16_t *> name;
};

class HotkeyCapture : public testing::TestWithParam<CaptureCase>
{ };

TEST_P(HotkeyCapture, TakesSidelessModifiersAndRejectsTypingKeys)
{
    const auto &c = GetParam();
    const auto name = hotkeyFromKeyEvent({QString::fromUtf16(c.code), false});
    if (c.name)
        EXPECT_EQ(name, QString::fromUtf16(*c.name));
    else
        EXPECT_FALSE(name.has_value());
}

// Side-specific modifiers come back without their side. Function, Space, CapsLock, Backquote,
// numpad and arrow keys keep their code. Letters, digits, Escape, Tab, Enter, Backspace and Delete
// give no name.
INSTANTIATE_TEST_SUITE_P(Rules, HotkeyCapture,
                         testing::Values(CaptureCase{u"ShiftRight", u"Shift"}, CaptureCase{u"MetaLeft", u"Meta"},
                                         CaptureCase{u"ControlRight", u"Control"}, CaptureCase{u"AltLeft", u"Alt"},
                                         CaptureCase{u"F5", u"F5"}, CaptureCase{u"Space", u"Space"},
                                         CaptureCase{u"CapsLock", u"CapsLock"}, CaptureCase{u"Backquote", u"Backquote"},
                                         CaptureCase{u"Numpad0", u"Numpad0"}, CaptureCase{u"ArrowUp", u"ArrowUp"},
                                         CaptureCase{u"KeyQ", std::nullopt}, CaptureCase{u"Digit1", std::nullopt},
                                         CaptureCase{u"Escape", std::nullopt}, CaptureCase{u"Tab", std::nullopt},
                                         CaptureCase{u"Enter", std::nullopt}, CaptureCase{u"Backspace", std::nullopt},
                                         CaptureCase{u"Delete", std::nullopt}));

// A modifier name matches only its Left or Right code, never the bare name. Other names need an
// exact match, so "F50" does not match "F5".
TEST(HotkeyMatch, ModifierNamesMatchEitherSideOnly)
{
    EXPECT_TRUE(matchesHotkey({u"MetaLeft"_s}, u"Meta"_s));
    EXPECT_TRUE(matchesHotkey({u"MetaRight"_s}, u"Meta"_s));
    EXPECT_FALSE(matchesHotkey({u"Meta"_s}, u"Meta"_s));
    EXPECT_FALSE(matchesHotkey({u"ShiftLeft"_s}, u"Meta"_s));
    EXPECT_TRUE(matchesHotkey({u"F5"_s}, u"F5"_s));
    EXPECT_FALSE(matchesHotkey({u"F50"_s}, u"F5"_s));
    EXPECT_TRUE(matchesHotkey({u"KeyQ"_s}, u"KeyQ"_s));
}

struct TextCase
{
    const char16_t *name;
    const char16_t *glyph;
    const char16_t *accelerator;
};

class HotkeyText : public testing::TestWithParam<TextCase>
{ };

TEST_P(HotkeyText, GlyphAndAccelerator)
{
    const auto &c = GetParam();
    EXPECT_EQ(hotkeyGlyph(QString::fromUtf16(c.name)), QString::fromUtf16(c.glyph));
    EXPECT_EQ(toAccelerator(QString::fromUtf16(c.name)), QString::fromUtf16(c.accelerator));
}

// A lone modifier gets "+Space" in its accelerator, and "Space" alone becomes "Super+Space", the
// same as Meta. Key and Digit prefixes are dropped for display and accelerator, and CapsLock is
// the only case here whose glyph differs from its accelerator.
INSTANTIATE_TEST_SUITE_P(
    Table, HotkeyText,
    testing::Values(TextCase{u"Meta", u"Super", u"Super+Space"}, TextCase{u"Control", u"Ctrl", u"Ctrl+Space"},
                    TextCase{u"Alt", u"Alt", u"Alt+Space"}, TextCase{u"Shift", u"Shift", u"Shift+Space"},
                    TextCase{u"F5", u"F5", u"F5"}, TextCase{u"F24", u"F24", u"F24"},
                    TextCase{u"CapsLock", u"⇪", u"CapsLock"}, TextCase{u"Space", u"Space", u"Super+Space"},
                    TextCase{u"KeyQ", u"Q", u"Q"}, TextCase{u"Digit1", u"1", u"1"},
                    TextCase{u"Backquote", u"Backquote", u"Backquote"}, TextCase{u"ArrowUp", u"ArrowUp", u"ArrowUp"},
                    TextCase{u"Numpad0", u"Numpad0", u"Numpad0"},
                    // Three digits is no function key; "KeyKeyA" loses one prefix only.
                    TextCase{u"F100", u"F100", u"F100"}, TextCase{u"KeyKeyA", u"KeyA", u"KeyA"}));

// Both an absent value and an empty one load as "Meta". saveHotkey writes under the "zub-hotkey"
// key.
TEST(HotkeyStore, EmptyOrAbsentMeansMeta)
{
    MemoryStore store;
    EXPECT_EQ(loadHotkey(store), u"Meta"_s);
    store.setValue(u"zub-hotkey"_s, QString());
    EXPECT_EQ(loadHotkey(store), u"Meta"_s);
    saveHotkey(store, u"F5"_s);
    EXPECT_EQ(store.values.value(u"zub-hotkey"_s), u"F5"_s);
    EXPECT_EQ(loadHotkey(store), u"F5"_s);
}

struct ScanCase
{
    quint32 x11Keycode;
    const char16_t *code;
};

class ScanCodes : public testing::TestWithParam<ScanCase>
{ };

TEST_P(ScanCodes, X11KeycodeGivesUiEventsCode)
{
    EXPECT_EQ(codeFromNativeScanCode(GetParam().x11Keycode), QString::fromUtf16(GetParam().code));
}

// Left and right modifiers map to distinct codes. Keycodes 0 and 255 give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanCodes,
    testing::Values(ScanCase{9, u"Escape"}, ScanCase{10, u"Digit1"}, ScanCase{24, u"KeyQ"}, ScanCase{38, u"KeyA"},
                    ScanCase{49, u"Backquote"}, ScanCase{50, u"ShiftLeft"}, ScanCase{62, u"ShiftRight"},
                    ScanCase{37, u"ControlLeft"}, ScanCase{105, u"ControlRight"}, ScanCase{64, u"AltLeft"},
                    ScanCase{108, u"AltRight"}, ScanCase{133, u"MetaLeft"}, ScanCase{134, u"MetaRight"},
                    ScanCase{65, u"Space"}, ScanCase{66, u"CapsLock"}, ScanCase{67, u"F1"}, ScanCase{71, u"F5"},
                    ScanCase{96, u"F12"}, ScanCase{191, u"F13"}, ScanCase{202, u"F24"}, ScanCase{111, u"ArrowUp"},
                    ScanCase{116, u"ArrowDown"}, ScanCase{90, u"Numpad0"}, ScanCase{104, u"NumpadEnter"},
                    ScanCase{110, u"Home"}, ScanCase{119, u"Delete"}, ScanCase{0, u""}, ScanCase{255, u""}));

} // namespace
