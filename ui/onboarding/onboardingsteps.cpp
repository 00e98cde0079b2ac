/*
 * A pure transition table with no side effects. Each step accepts only its own actions, and Next
 * is refused until that step's check in the facts holds. For example, Welcome with SetUp goes to
 * Microphone in the narrow layout and to KeyPick otherwise.
 */
#include "ui/onboarding/onboardingsteps.h"

std::optional<OnboardingStep> nextStep(OnboardingStep from, StepAction action, const StepFacts &facts)
{
    using enum OnboardingStep;
    switch (from) {
    case Welcome:
        if (action == StepAction::SetUp)
            return facts.narrow ? Microphone : KeyPick;
        break;
    case KeyPick:
        if (action == StepAction::Next && facts.keyPicked)
            return HoldTest;
        break;
    case HoldTest:
        if (action == StepAction::Next && facts.holdDone)
            return Microphone;
        break;
    case Microphone:
        if (action == StepAction::MicrophoneGranted)
            return ReadAloud;
        if (action == StepAction::Skip)
            return Modes;
        break;
    case ReadAloud:
    case FreeTest:
        // For example, a finished ReadAloud test plus Next leads to FreeTest; a finished FreeTest
        // leads to Modes.
        if (action == StepAction::Next && facts.demo == DemoState::Done)
            return from == ReadAloud ? FreeTest : Modes;
        // Skipping is offered only before a test has begun.
        if (action == StepAction::Skip && facts.demo == DemoState::Idle)
            return Modes;
        break;
    case Modes:
        if (action == StepAction::StartZubbing)
            return Finished;
        break;
    case Finished:
        // Finished accepts no action, so the flow cannot move on or back from it.
        break;
    }
    return std::nullopt;
}
