/*
 * Converts a Linux native scan code to a key code value by removing the X11 offset and looking up
 * the evdev code in the key table.
 */
#include "ui/capture/hotkey/keycodes.h"

#include "ui/common/keys/keytable.h"

namespace {

constexpr quint32 x11KeycodeOffset = 8;

} // namespace

QString codeFromNativeScanCode(quint32 nativeScanCode)
{
    // Codes 0 to 8 and any above 0xffff + 8 give empty, so the quint16 cast below never truncates.
    // For example, native 9 becomes evdev 1.
    if (nativeScanCode <= x11KeycodeOffset || nativeScanCode > 0xffff + x11KeycodeOffset)
        return {};
    return QString::fromStdString(keys::codeByEvdev(quint16(nativeScanCode - x11KeycodeOffset)));
}
