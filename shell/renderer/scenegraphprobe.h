#pragma once

#include "shell/renderer/scenegraphchoice.h"

#include <optional>

// True when the machine has a device that can run OpenGL in hardware: a DRM render node or
// the proprietary NVIDIA driver's device.
[[nodiscard]] bool gpuDevicePresent();

// Makes an OpenGL context current on an offscreen surface and reads its renderer's name.
// Needs the application object.
[[nodiscard]] OpenGlFacts probeOpenGl();

// Picks the scene graph for the windows created from now on (before the first one); answers
// the choice, or nothing when the user's own setting stands.
std::optional<SceneGraph> applySceneGraphChoice();
