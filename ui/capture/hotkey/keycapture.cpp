#include "ui/capture/hotkey/keycapture.h"

std::optional<HotkeyName> capturedKey(const KeyEvent &event)
{
    if (event.autoRepeat || event.code.isEmpty())
        return std::nullopt;
    return hotkeyFromKeyEvent(event);
}

KeyCaptureStep captureKeyPress(const KeyEvent &event)
{
    if (event.code == u"Escape")
        return {event.autoRepeat ? KeyCaptureStep::Outcome::Ignored : KeyCaptureStep::Outcome::Escaped, {}};
    if (std::optional<HotkeyName> name = capturedKey(event))
        return {KeyCaptureStep::Outcome::Picked, *name};
    return {};
}
