/*
 * Decides whether Qt Quick should render in software or on the GPU, and defers to any backend the
 * user set in the environment. Environment access and the OpenGL probe come in as callables. The
 * probe is called only when no variable is set and a GPU device is present.
 */
#include "shell/renderer/scenegraphchoice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) {
        return static_cast<char>(std::tolower(c));
    });
    return out;
}

} // namespace

bool userChoseSceneGraph(const EnvironmentLookup &environment)
{
    // QMLSCENE_DEVICE is the older name Qt still reads for QT_QUICK_BACKEND.
    static constexpr std::array names{std::string_view("QT_QUICK_BACKEND"), std::string_view("QMLSCENE_DEVICE"),
                                      std::string_view("QSG_RHI_BACKEND")};
    return std::ranges::any_of(names, [&environment](std::string_view name) {
        const std::optional<std::string> value = environment(name);
        // A variable set to an empty string counts as unset.
        return value && !value->empty();
    });
}

bool isSoftwareRasteriser(std::string_view renderer)
{
    // Matching is by lower-cased substring, so a renderer string that starts with LLVMpipe and
    // carries any version text still matches.
    const std::string name = lowered(renderer);
    // The classic swrast driver reports itself as "Software Rasterizer".
    static constexpr std::array rasterisers{std::string_view("llvmpipe"), std::string_view("softpipe"),
                                            std::string_view("swrast"), std::string_view("software rasterizer")};
    return std::ranges::any_of(rasterisers, [&name](std::string_view rasteriser) {
        return name.find(rasteriser) != std::string::npos;
    });
}

std::optional<SceneGraph> chooseSceneGraph(const EnvironmentLookup &environment, bool gpuDevicePresent,
                                           const OpenGlProbe &probe)
{
    if (userChoseSceneGraph(environment))
        return std::nullopt;
    if (!gpuDevicePresent)
        return SceneGraph::Software;
    const OpenGlFacts gl = probe();
    // No GL at all and a CPU rasteriser behind GL both lead to software rendering.
    if (!gl.available || isSoftwareRasteriser(gl.renderer))
        return SceneGraph::Software;
    return SceneGraph::Hardware;
}
