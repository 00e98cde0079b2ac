/*
 * Checks parseAccelerator against tables of texts: valid ones must give the listed modifier bits
 * and key code, invalid ones an error with exactly the listed message. Each table is a googletest
 * parameterized suite, made of a case struct and an empty fixture class instantiated with
 * testing::Values. A last test checks that text() writes a canonical form that parses back to an
 * equal accelerator.
 */
#include "shell/shortcuts/accelerator.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One accepted text, with the modifier bits (Accelerator's flags, OR-ed together) and the key code
// it must parse to.
struct ValidCase
{
    std::string text;
    std::uint8_t modifiers;
    std::string code;
};

class ValidAccelerators : public testing::TestWithParam<ValidCase>
{ };

TEST_P(ValidAccelerators, ParseToModifiersAndKeyCode)
{
    const ValidCase &c = GetParam();
    const AcceleratorParse parsed = parseAccelerator(c.text);
    // The streamed message is evaluated only when the assertion fails, and only then does the
    // parse hold an AcceleratorError to show.
    ASSERT_TRUE(std::holds_alternative<Accelerator>(parsed))
        << c.text << ": " << std::get<AcceleratorError>(parsed).message;
    const auto &accelerator = std::get<Accelerator>(parsed);
    EXPECT_EQ(accelerator.modifiers, c.modifiers) << c.text;
    EXPECT_EQ(accelerator.code, c.code) << c.text;
}

using A = Accelerator;
// The cases show the rules. A single letter becomes KeyX and a digit becomes DigitN. Modifier
// names match in any case and with spaces around +, and a repeated modifier counts once. CmdOrCtrl
// means Ctrl, and aliases such as Esc, Return and Up map to their code values.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidAccelerators,
    testing::Values(
        // What the recording-key mapping produces.
        ValidCase{"Super+Space", A::Super, "Space"}, ValidCase{"Ctrl+Space", A::Ctrl, "Space"},
        ValidCase{"Alt+Space", A::Alt, "Space"}, ValidCase{"Shift+Space", A::Shift, "Space"}, ValidCase{"F1", 0, "F1"},
        ValidCase{"F24", 0, "F24"}, ValidCase{"CapsLock", 0, "CapsLock"}, ValidCase{"Q", 0, "KeyQ"},
        ValidCase{"1", 0, "Digit1"}, ValidCase{"Backquote", 0, "Backquote"}, ValidCase{"ArrowUp", 0, "ArrowUp"},
        ValidCase{"Numpad0", 0, "Numpad0"},
        // Every modifier spelling, any case, combined.
        ValidCase{"Meta+K", A::Super, "KeyK"}, ValidCase{"Cmd+K", A::Super, "KeyK"},
        ValidCase{"Command+K", A::Super, "KeyK"}, ValidCase{"Control+K", A::Ctrl, "KeyK"},
        ValidCase{"Option+K", A::Alt, "KeyK"}, ValidCase{"CmdOrCtrl+K", A::Ctrl, "KeyK"},
        ValidCase{"ctrl+shift+alt+super+z", A::Ctrl | A::Shift | A::Alt | A::Super, "KeyZ"},
        ValidCase{"Ctrl+Ctrl+Space", A::Ctrl, "Space"}, ValidCase{"Ctrl + Space", A::Ctrl, "Space"},
        // Full code values and other names.
        ValidCase{"KeyQ", 0, "KeyQ"}, ValidCase{"Digit7", 0, "Digit7"}, ValidCase{"f5", 0, "F5"},
        ValidCase{"Esc", 0, "Escape"}, ValidCase{"Return", 0, "Enter"}, ValidCase{"Up", 0, "ArrowUp"},
        ValidCase{"NumpadEnter", 0, "NumpadEnter"}, ValidCase{"Slash", 0, "Slash"}));

// One rejected text and the exact message it must produce.
struct InvalidCase
{
    std::string text;
    std::string message;
};

class InvalidAccelerators : public testing::TestWithParam<InvalidCase>
{ };

TEST_P(InvalidAccelerators, FailWithAMessage)
{
    const InvalidCase &c = GetParam();
    const AcceleratorParse parsed = parseAccelerator(c.text);
    ASSERT_TRUE(std::holds_alternative<AcceleratorError>(parsed)) << c.text;
    EXPECT_EQ(std::get<AcceleratorError>(parsed).message, c.message);
}

// Function keys run from F1 to F24 with no leading zero. Modifiers must come before a single main
// key. Blank text and an empty part around a + each have their own message.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidAccelerators,
    testing::Values(InvalidCase{"", "empty accelerator"}, InvalidCase{"  ", "empty accelerator"},
                    InvalidCase{"Hyper+Space", "unrecognised key name \"Hyper\" in accelerator \"Hyper+Space\""},
                    InvalidCase{"Ctrl+Foo", "unrecognised key name \"Foo\" in accelerator \"Ctrl+Foo\""},
                    InvalidCase{"F0", "unrecognised key name \"F0\" in accelerator \"F0\""},
                    InvalidCase{"F25", "unrecognised key name \"F25\" in accelerator \"F25\""},
                    InvalidCase{"F05", "unrecognised key name \"F05\" in accelerator \"F05\""},
                    InvalidCase{"Key1", "unrecognised key name \"Key1\" in accelerator \"Key1\""},
                    InvalidCase{"é", "unrecognised key name \"é\" in accelerator \"é\""},
                    InvalidCase{"Ctrl+", "empty part in accelerator \"Ctrl+\""},
                    InvalidCase{"+Space", "empty part in accelerator \"+Space\""},
                    InvalidCase{"Ctrl++Space", "empty part in accelerator \"Ctrl++Space\""},
                    InvalidCase{"A+B", "more than one main key in accelerator \"A+B\""},
                    InvalidCase{"Ctrl+Space+F5", "more than one main key in accelerator \"Ctrl+Space+F5\""},
                    InvalidCase{"Space+Shift",
                                "modifier \"Shift\" comes after the main key in accelerator \"Space+Shift\""},
                    InvalidCase{"Ctrl+Shift", "no main key in accelerator \"Ctrl+Shift\""}));

TEST(AcceleratorText, IsCanonicalAndParsesBack)
{
    for (const char *text : {"Super+Space", "shift+ctrl+q", "Alt+Digit1", "F5", "Backquote"}) {
        const auto first = std::get<Accelerator>(parseAccelerator(text));
        const auto again = std::get<Accelerator>(parseAccelerator(first.text()));
        // Parsing the text() of a parsed accelerator must give an equal accelerator.
        EXPECT_EQ(first, again) << text << " -> " << first.text();
    }
    // The canonical text puts Ctrl before Shift whatever the input order, and writes a letter key
    // as its capital.
    EXPECT_EQ(std::get<Accelerator>(parseAccelerator("shift+ctrl+q")).text(), "Ctrl+Shift+Q");
}

} // namespace
