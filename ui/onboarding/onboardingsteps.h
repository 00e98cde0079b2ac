#pragma once

#include <optional>

// The seven steps in the order they are shown, and the end.
enum class OnboardingStep {
    Welcome = 0,
    KeyPick = 1,
    HoldTest = 2,
    Microphone = 3,
    ReadAloud = 4,
    FreeTest = 5,
    Modes = 6,
    Finished = 7,
};

// Where a test recording of steps 4 and 5 stands.
enum class DemoState { Idle, Recording, Transcribing, Cleaning, Done };

// What the user did to leave a step.
enum class StepAction { SetUp, Next, MicrophoneGranted, Skip, StartZubbing };

// What the step rules need to know about the flow.
struct StepFacts
{
    bool narrow = false;
    bool keyPicked = false;
    bool holdDone = false;
    DemoState demo = DemoState::Idle;
};

// The step an action leads to, or nothing when the action is not open in that step. Steps
// only ever move forward; the narrow layout has no key pick and no hold test.
[[nodiscard]] std::optional<OnboardingStep> nextStep(OnboardingStep from, StepAction action, const StepFacts &facts);

// Steps during which the test recorder may hold the microphone.
[[nodiscard]] constexpr bool mayHoldMicrophone(OnboardingStep step)
{
    return step == OnboardingStep::Microphone || step == OnboardingStep::ReadAloud || step == OnboardingStep::FreeTest;
}
