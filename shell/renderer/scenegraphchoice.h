#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Which Qt Quick scene graph draws the window.
enum class SceneGraph { Hardware, Software };

// What the machine's OpenGL turned out to be: nothing at all, or a context whose renderer has
// this name (as GL_RENDERER reports it).
struct OpenGlFacts
{
    bool available = false;
    std::string renderer;
};

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;
using OpenGlProbe = std::function<OpenGlFacts()>;

// True when the user named a scene graph or a graphics API through Qt's own variables.
[[nodiscard]] bool userChoseSceneGraph(const EnvironmentLookup &environment);

// Mesa's CPU rasterisers: llvmpipe, softpipe and the classic swrast.
[[nodiscard]] bool isSoftwareRasteriser(std::string_view renderer);

// The scene graph to ask Qt for, or nothing when the user's own choice stands. A machine
// without a GPU device can only rasterise OpenGL on the CPU, so it is not probed; otherwise
// `probe` is asked (once) what OpenGL is there.
[[nodiscard]] std::optional<SceneGraph> chooseSceneGraph(const EnvironmentLookup &environment, bool gpuDevicePresent,
                                                         const OpenGlProbe &probe);
