#pragma once

#include <QString>
#include <optional>

// The recording key (a hotkey name: "Meta", "F8", "CapsLock"...) as a GNOME keyboard shortcut,
// in GNOME's accelerator syntax: "<Super>space", "<Control>space", "F8". A modifier alone
// cannot be a shortcut there either: it goes with Space, as it does when zub registers it
// system-wide. Nothing for a key GNOME cannot bind.
[[nodiscard]] std::optional<QString> gnomeAcceleratorForHotkey(const QString &hotkey);

// A GNOME accelerator as the interface shows keys: "<Super>space" reads "Super+Space".
[[nodiscard]] QString readableGnomeAccelerator(const QString &accelerator);
