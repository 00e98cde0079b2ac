#pragma once

#include "ui/capture/hotkey/hotkeyname.h"
#include "ui/onboarding/presets.h"

#include <QList>
#include <functional>

class KeyValueStore;
class Workspace;

// What the end of onboarding changes in the main screen.
struct OnboardingCompletion
{
    KeyValueStore &store;
    Workspace &workspace;
    // Turns the onboarding switch off: the main frame shows.
    std::function<void()> endOnboarding;
    // The main screen's current recording key, and its re-reading of the stored one (which
    // registers the system-wide shortcut anew).
    std::function<HotkeyName()> currentHotkey;
    std::function<void()> reloadHotkey;
};

// Marks this machine onboarded, shows the main frame, adopts the key picked during
// onboarding, and makes the chosen modes the account's modes: locally at once, then on the
// service (the old modes deleted one after another, then the new ones created, their
// service identifiers replacing the local ones as the replies come in). Service failures are
// ignored; the local outcome stands. The requests belong to the workspace and outlive the
// onboarding screen.
void completeOnboarding(const OnboardingCompletion &completion, const QList<ChosenMode> &modes);
