#pragma once

#include "shell/shortcuts/shortcutbackend.h"

#include <memory>

// The backend for the running session: X11 grabs, the desktop portal on Wayland, or one
// that explains why there is none.
[[nodiscard]] std::unique_ptr<ShortcutBackend> createPlatformShortcutBackend();
