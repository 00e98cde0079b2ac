/*
 * Tests chooseSceneGraph and isSoftwareRasteriser. chooseSceneGraph picks the software or hardware
 * scene graph from environment variables, the presence of a GPU device and a probe of OpenGL.
 * isSoftwareRasteriser judges renderer names. A counting probe shows OpenGL is asked about at most
 * once, and only when the choice depends on it. An expected nullopt means a backend variable set
 * by the user stands.
 */
#include "shell/renderer/scenegraphchoice.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

// The lookup keeps a reference to the map, which must outlive it; std::less<> lets find take the
// string_view directly.
EnvironmentLookup lookupIn(const Environment &environment)
{
    return [&environment](std::string_view name) -> std::optional<std::string> {
        const auto found = environment.find(name);
        if (found == environment.end())
            return std::nullopt;
        return found->second;
    };
}

struct Case
{
    const char *what;
    Environment environment;
    bool gpuDevice;
    OpenGlFacts gl;
    std::optional<SceneGraph> expected;
    bool probes;
};

// false with no renderer name is what the cases use for OpenGL being unavailable.
const OpenGlFacts kNoGl{false, {}};
const OpenGlFacts kLlvmpipe{true, "llvmpipe (LLVM 15.0.6, 256 bits)"};
const OpenGlFacts kSoftpipe{true, "softpipe"};
const OpenGlFacts kSwrast{true, "Software Rasterizer"};
const OpenGlFacts kClassicSwrast{true, "Mesa X11 swrast"};
const OpenGlFacts kIntel{true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"};
const OpenGlFacts kNvidia{true, "NVIDIA GeForce RTX 3060/PCIe/SSE2"};
const OpenGlFacts kVirgl{true, "virgl (AMD Radeon)"};

// Without a GPU device the result is software, with no probe. With one, a software rasteriser or
// no OpenGL gives software. A nonempty QT_QUICK_BACKEND, QSG_RHI_BACKEND or QMLSCENE_DEVICE skips
// probing entirely, even without a GPU.
const Case kCases[] = {
    {"no GPU device: no need to ask OpenGL", {}, false, kIntel, SceneGraph::Software, false},
    {"llvmpipe", {}, true, kLlvmpipe, SceneGraph::Software, true},
    {"softpipe", {}, true, kSoftpipe, SceneGraph::Software, true},
    {"swrast by its name", {}, true, kClassicSwrast, SceneGraph::Software, true},
    {"swrast by the name it reports", {}, true, kSwrast, SceneGraph::Software, true},
    {"OpenGL unavailable", {}, true, kNoGl, SceneGraph::Software, true},
    {"a hardware renderer", {}, true, kIntel, SceneGraph::Hardware, true},
    {"the NVIDIA driver", {}, true, kNvidia, SceneGraph::Hardware, true},
    {"a virtual GPU backed by hardware", {}, true, kVirgl, SceneGraph::Hardware, true},
    {"user forces software on a GPU", {{"QT_QUICK_BACKEND", "software"}}, true, kIntel, std::nullopt, false},
    {"user forces OpenGL on llvmpipe", {{"QSG_RHI_BACKEND", "opengl"}}, true, kLlvmpipe, std::nullopt, false},
    {"user picks the backend by its old name", {{"QMLSCENE_DEVICE", "software"}}, false, kNoGl, std::nullopt, false},
    {"user forces OpenGL without a GPU device", {{"QSG_RHI_BACKEND", "opengl"}}, false, kNoGl, std::nullopt, false},
    {"an empty variable is no choice", {{"QT_QUICK_BACKEND", ""}}, true, kLlvmpipe, SceneGraph::Software, true},
    {"unrelated variables are no choice", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true, kIntel, SceneGraph::Hardware, true},
};

TEST(SceneGraphChoice, FollowsTheMachineUnlessTheUserChose)
{
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.what);
        int probes = 0;
        const auto probe = [&] {
            ++probes;
            return c.gl;
        };
        EXPECT_EQ(chooseSceneGraph(lookupIn(c.environment), c.gpuDevice, probe), c.expected);
        EXPECT_EQ(probes, c.probes ? 1 : 0);
    }
}

TEST(SceneGraphChoice, NamesOfSoftwareRasterisers)
{
    // Matching ignores case and accepts the name inside a longer string.
    for (const char *name : {"llvmpipe", "LLVMPIPE (LLVM 15)", "softpipe", "swrast", "Software Rasterizer"})
        EXPECT_TRUE(isSoftwareRasteriser(name)) << name;
    for (const char *name : {"", "AMD Radeon RX 6600", "Mesa Intel(R) Xe Graphics", "Apple M1"})
        EXPECT_FALSE(isSoftwareRasteriser(name)) << name;
}

} // namespace
