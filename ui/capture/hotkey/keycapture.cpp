/*
 * Applies the key-picking rules to one press during hotkey capture. Escape ends the capture,
 * auto-repeat and unnamed keys are ignored, and keys that end one of the program's own shortcuts
 * are refused with a reason.
 */
#include "ui/capture/hotkey/keycapture.h"

#include "ui/common/keys/appshortcuts.h"

using namespace Qt::StringLiterals;

std::optional<HotkeyName> capturedKey(const KeyEvent &event)
{
    if (event.autoRepeat || event.code.isEmpty())
        return std::nullopt;
    return hotkeyFromKeyEvent(event);
}

QString appShortcutRefusal(const HotkeyName &name)
{
    const keys::ShortcutTaken taken = keys::appShortcutTakenBy(name.toStdString());
    if (!taken.shortcut)
        return {};
    const auto text = [](std::string_view s) {
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    };
    return u"Taken by zub’s shortcut "_s + text(taken.sequence) + u" ("_s + text(taken.shortcut->title)
        + u") — choose another key"_s;
}

KeyCaptureStep captureKeyPress(const KeyEvent &event)
{
    // Escape is checked before naming, because the naming rule rejects it. A held Escape repeating
    // does nothing.
    if (event.code == u"Escape")
        return {event.autoRepeat ? KeyCaptureStep::Outcome::Ignored : KeyCaptureStep::Outcome::Escaped, {}, {}};
    std::optional<HotkeyName> name = capturedKey(event);
    if (!name)
        return {};
    // A key one of zub's shortcuts ends with would start recordings whenever that shortcut is
    // used in the window.
    if (QString refusal = appShortcutRefusal(*name); !refusal.isEmpty())
        return {KeyCaptureStep::Outcome::Ignored, {}, std::move(refusal)};
    return {KeyCaptureStep::Outcome::Picked, *name, {}};
}

// Claims everything except a silently ignored key: picks, Escape, and refusals that carry a
// reason.
bool captureClaimsKey(const KeyEvent &event)
{
    const KeyCaptureStep step = captureKeyPress(event);
    return step.outcome != KeyCaptureStep::Outcome::Ignored || !step.refusal.isEmpty();
}
