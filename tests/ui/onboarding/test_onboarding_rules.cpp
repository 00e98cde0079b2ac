// The onboarding rules without a screen: the one-way step machine (wide and narrow), the key
// pick, the hold test on a fake clock, the modes on offer and the custom-mode form.
#include "tests/support/faketime.h"
#include "ui/onboarding/holdtest.h"
#include "ui/capture/hotkey/keycapture.h"
#include "ui/onboarding/onboardingsteps.h"
#include "ui/onboarding/presets.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One row of the step table: the starting step, the action, the facts the machine sees and the
// step expected after it. A nullopt in `to` means nextStep is expected to refuse the move.
struct StepCase
{
    const char *name;
    OnboardingStep from;
    StepAction action;
    StepFacts facts;
    std::optional<OnboardingStep> to;
};

// Lets googletest print a failing row by its name rather than as a byte dump of the struct.
void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

using S = OnboardingStep;
// Fact sets shared by the rows, where any field left out keeps its default. So `wide` has no key
// picked, no full hold and the demo in the state the rows treat as idle.
constexpr StepFacts wide{};
constexpr StepFacts narrow{.narrow = true};
constexpr StepFacts picked{.keyPicked = true};
// `held` keeps keyPicked true alongside holdDone, so it also stands for a later step that still
// sees the picked key.
constexpr StepFacts held{.keyPicked = true, .holdDone = true};
constexpr StepFacts demoDone{.demo = DemoState::Done};
constexpr StepFacts demoRecording{.demo = DemoState::Recording};
constexpr StepFacts demoTranscribing{.demo = DemoState::Transcribing};

// Value-parameterised fixture, so LeadsOnlyForward runs once for each StepCase below.
class StepMachine : public testing::TestWithParam<StepCase>
{ };

TEST_P(StepMachine, LeadsOnlyForward)
{
    const StepCase &c = GetParam();
    // Comparing optionals checks both whether a move is allowed and where it leads. A row
    // expecting nullopt fails if nextStep returns any step at all.
    EXPECT_EQ(nextStep(c.from, c.action, c.facts), c.to);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepMachine,
    testing::Values(
        // The wide path: welcome, key pick, hold test, microphone, two tests, modes.
        StepCase{"wide set up picks a key", S::Welcome, StepAction::SetUp, wide, S::KeyPick},
        StepCase{"key pick needs a key", S::KeyPick, StepAction::Next, wide, std::nullopt},
        StepCase{"picked key leads to the hold test", S::KeyPick, StepAction::Next, picked, S::HoldTest},
        StepCase{"hold test needs a full ring", S::HoldTest, StepAction::Next, picked, std::nullopt},
        StepCase{"full ring leads to the microphone", S::HoldTest, StepAction::Next, held, S::Microphone},
        StepCase{"granted microphone leads to reading", S::Microphone, StepAction::MicrophoneGranted, wide,
                 S::ReadAloud},
        StepCase{"microphone skip leads to modes", S::Microphone, StepAction::Skip, wide, S::Modes},
        StepCase{"reading needs a finished test", S::ReadAloud, StepAction::Next, wide, std::nullopt},
        StepCase{"finished reading leads to the free test", S::ReadAloud, StepAction::Next, demoDone, S::FreeTest},
        StepCase{"reading skip while idle", S::ReadAloud, StepAction::Skip, wide, S::Modes},
        StepCase{"no skip while recording", S::ReadAloud, StepAction::Skip, demoRecording, std::nullopt},
        StepCase{"no skip while transcribing", S::FreeTest, StepAction::Skip, demoTranscribing, std::nullopt},
        StepCase{"no skip once a test is done", S::FreeTest, StepAction::Skip, demoDone, std::nullopt},
        StepCase{"finished free test leads to modes", S::FreeTest, StepAction::Next, demoDone, S::Modes},
        StepCase{"free test skip while idle", S::FreeTest, StepAction::Skip, wide, S::Modes},
        StepCase{"start zubbing ends", S::Modes, StepAction::StartZubbing, wide, S::Finished},
        // The narrow path never shows the key pick or the hold test.
        StepCase{"narrow set up goes to the microphone", S::Welcome, StepAction::SetUp, narrow, S::Microphone},
        StepCase{"narrow microphone leads to reading", S::Microphone, StepAction::MicrophoneGranted, narrow,
                 S::ReadAloud},
        // No way back, and nothing else moves a step.
        StepCase{"welcome has no next", S::Welcome, StepAction::Next, held, std::nullopt},
        StepCase{"modes has no skip", S::Modes, StepAction::Skip, wide, std::nullopt},
        StepCase{"modes has no next", S::Modes, StepAction::Next, demoDone, std::nullopt},
        StepCase{"set up only on welcome", S::Microphone, StepAction::SetUp, wide, std::nullopt},
        StepCase{"finished stays finished", S::Finished, StepAction::StartZubbing, wide, std::nullopt}),
    [](const testing::TestParamInfo<StepCase> &info) {
        // Test names may only hold letters, digits and underscores, so every other character
        // becomes '_'. For example, "wide set up picks a key" becomes wide_set_up_picks_a_key, so
        // rows must stay distinct after this mapping.
        std::string name = info.param.name;
        for (char &c : name) {
            // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    });

// The microphone may be held from the Microphone step through FreeTest, and not on the steps
// before or after.
TEST(StepMachine, MicrophoneIsHeldOnlyFromTheMicrophoneStepToTheFreeTest)
{
    EXPECT_FALSE(mayHoldMicrophone(S::HoldTest));
    EXPECT_TRUE(mayHoldMicrophone(S::Microphone));
    EXPECT_TRUE(mayHoldMicrophone(S::ReadAloud));
    EXPECT_TRUE(mayHoldMicrophone(S::FreeTest));
    EXPECT_FALSE(mayHoldMicrophone(S::Modes));
}

// One key press (the code name and whether it auto-repeated) and the key name expected to be kept,
// or nullptr when the press is refused.
struct KeyCase
{
    const char *code;
    bool autoRepeat;
    const char *picked; // nullptr: nothing
};

class KeyPickRule : public testing::TestWithParam<KeyCase>
{ };

TEST_P(KeyPickRule, FollowsTheNamingRule)
{
    const KeyCase &c = GetParam();
    // capturedKey gets the code and the repeat flag and yields the name to store, or nullopt when
    // the key can't be picked.
    const auto result = capturedKey({QString::fromLatin1(c.code), c.autoRepeat});
    if (c.picked)
        EXPECT_EQ(result, std::optional<QString>(QString::fromLatin1(c.picked))) << c.code;
    else
        EXPECT_EQ(result, std::nullopt) << c.code;
}

// Editing and navigation keys, letters, digits, an empty code and an auto-repeated F5 are refused.
// F5 is kept as is, left and right modifiers collapse to one name (ShiftRight gives Shift,
// MetaLeft gives Meta), and CapsLock and Numpad0 keep their codes.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPickRule,
                         testing::Values(KeyCase{"Escape", false, nullptr}, KeyCase{"Tab", false, nullptr},
                                         KeyCase{"Enter", false, nullptr}, KeyCase{"Backspace", false, nullptr},
                                         KeyCase{"Delete", false, nullptr}, KeyCase{"KeyA", false, nullptr},
                                         KeyCase{"Digit7", false, nullptr}, KeyCase{"", false, nullptr},
                                         KeyCase{"F5", true, nullptr}, KeyCase{"F5", false, "F5"},
                                         KeyCase{"ShiftRight", false, "Shift"}, KeyCase{"MetaLeft", false, "Meta"},
                                         KeyCase{"CapsLock", false, "CapsLock"}, KeyCase{"Numpad0", false, "Numpad0"}));

// One FakeTime fills both of HoldTest's first two arguments, so a single advance drives it.
// `changes` counts the calls of the callback.
class HoldRing : public testing::Test
{
protected:
    FakeTime time;
    int changes = 0;
    HoldTest hold{time, time, [this] {
                      ++changes;
                  }};
};

// 990 ms is just short of the 1000 ms that completes the ring, and releasing there drops progress
// back to 0 instead of keeping 0.99.
TEST_F(HoldRing, ReleasedAtNinetyNineHundredthsEmpties)
{
    hold.press();
    time.advance(990);
    EXPECT_GT(hold.progress(), 0.9);
    hold.release();
    EXPECT_EQ(hold.progress(), 0);
    EXPECT_FALSE(hold.done());
}

// Once the ring is full it stays full: a later 300 ms press and release neither empties it nor
// fires the callback, which changes == before checks.
TEST_F(HoldRing, HeldOneSecondCompletesForGood)
{
    hold.press();
    time.advance(1000);
    EXPECT_EQ(hold.progress(), 1);
    EXPECT_TRUE(hold.done());
    hold.release();
    const int before = changes;
    hold.press();
    time.advance(300);
    hold.release();
    EXPECT_EQ(hold.progress(), 1);
    EXPECT_TRUE(hold.done());
    EXPECT_EQ(changes, before);
}

// The second press at 600 ms must not restart the count, since 600 + 400 reaches 1000 only when
// timed from the first press.
TEST_F(HoldRing, ARepeatedPressDoesNotRestartTheHold)
{
    hold.press();
    time.advance(600);
    hold.press();
    time.advance(400);
    EXPECT_TRUE(hold.done());
}

// 512 ms held gives progress near 0.512. After release, a further 2000 ms of idle time adds
// nothing, and the ring stays empty.
TEST_F(HoldRing, ProgressFollowsTheHeldTime)
{
    hold.press();
    time.advance(512);
    EXPECT_NEAR(hold.progress(), 0.512, 0.02);
    hold.release();
    time.advance(2000);
    EXPECT_EQ(hold.progress(), 0);
    EXPECT_FALSE(hold.done());
}

// Five presets, with decisions and actions on in that order. chosenModes keeps only the enabled
// ones in preset order, so actions is at index 1 with its emoji, name and prompt.
TEST(Presets, StartWithTwoOfFiveOn)
{
    const auto presets = initialPresets();
    ASSERT_EQ(presets.size(), 5);
    QStringList on;
    for (const auto &preset : presets) {
        if (preset.enabled)
            on << preset.id;
    }
    EXPECT_EQ(on, (QStringList{u"decisions"_s, u"actions"_s}));
    const QList<ChosenMode> chosen = chosenModes(presets);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen.at(1),
              (ChosenMode{u"actions"_s, u"⚡"_s, u"Action items"_s,
                          u"Extract concrete next steps and action items. Be specific and actionable."_s}));
}

// With every preset off, chosenModes still returns one mode, the journal with its clean-up prompt,
// never an empty list.
TEST(Presets, AllOffGivesOneJournal)
{
    auto presets = initialPresets();
    for (auto &preset : presets)
        preset.enabled = false;
    EXPECT_EQ(chosenModes(presets),
              (QList<ChosenMode>{{u"journal"_s, u"✍️"_s, u"Journal"_s,
                                  u"Clean up the transcript. Keep my voice and tone. Just make it readable."_s}}));
}

// Arguments are emoji, name, prompt and time in ms. The id is that time as text, an empty emoji
// becomes ✦, and an empty prompt becomes "Process this transcript as: " plus the name, with the
// name also used as the description.
TEST(CustomMode, EmptyPromptUsesTheName)
{
    const auto preset = customPreset(QString(), u"Standup"_s, QString(), 1'700'000'000'123);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->id, u"1700000000123"_s);
    EXPECT_EQ(preset->emoji, u"✦"_s);
    EXPECT_EQ(preset->name, u"Standup"_s);
    EXPECT_EQ(preset->prompt, u"Process this transcript as: Standup"_s);
    EXPECT_EQ(preset->description, u"Standup"_s);
    EXPECT_TRUE(preset->enabled);
}

// With a prompt, the description is its first 30 UTF-16 units. The 🐛 inside counts as two of them,
// and the name keeps its spaces untrimmed.
TEST(CustomMode, DescriptionIsThePromptsFirstThirtyUnits)
{
    const QString prompt = u"List every 🐛 bug I mention with steps to reproduce it"_s;
    const auto preset = customPreset(u"🐛"_s, u" Bugs "_s, prompt, 5);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->name, u" Bugs "_s) << "the name is kept as typed";
    EXPECT_EQ(preset->prompt, prompt);
    EXPECT_EQ(preset->description, prompt.left(30));
    EXPECT_EQ(preset->description.size(), 30);
}

// A name that is blank after trimming yields nothing, whatever the emoji and prompt hold.
TEST(CustomMode, BlankNameAddsNothing)
{
    EXPECT_FALSE(customPreset(u"🐛"_s, u"   "_s, u"prompt"_s, 5));
    EXPECT_FALSE(customPreset(QString(), QString(), QString(), 5));
}

// lastCodePoint keeps a surrogate pair whole: a pasted "😀🐛" leaves 🐛, and an empty string stays
// empty.
TEST(CustomMode, EmojiFieldKeepsTheLastCodePoint)
{
    EXPECT_EQ(lastCodePoint(u"😀🐛"_s), u"🐛"_s);
    EXPECT_EQ(lastCodePoint(u"ab"_s), u"b"_s);
    EXPECT_EQ(lastCodePoint(u"x😀"_s), u"😀"_s);
    EXPECT_EQ(lastCodePoint(QString()), QString());
}

} // namespace
