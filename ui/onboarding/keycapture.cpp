/*
 * Drops repeats and code-less keys, then applies the naming rule.
 */
#include "keycapture.h"

std::optional<HotkeyName> capturedKey(const KeyEvent &event)
{
    if (event.autoRepeat || event.code.isEmpty())
        return std::nullopt;
    return hotkeyFromKeyEvent(event);
}
