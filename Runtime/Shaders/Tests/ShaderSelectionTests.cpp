/*
 * Builds small shaders from source text and checks what loading derives from their tags: the
 * subshader chosen per rendering path, the render queue, the light mode of a pass, and the shadow
 * and projector flags. Most tests walk a table whose rows are formatted into shader text, passed
 * to the fixture's Build and compared with the resulting shader. Tags that are reported rather
 * than refused are checked through a LogCapture, which must exist before Build runs to see the
 * messages. The ASSERT on built.shader comes before any access to it and ends the whole test on
 * failure.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"

using namespace Teolin;

namespace
{
std::string SubShaderText(int lod, const std::vector<std::string>& lightModes, const std::string& extraTags = "")
{
    std::string text = "SubShader { LOD " + std::to_string(lod) + " Tags { " + extraTags + " }\n";
    // An empty mode yields a pass with no LightMode tag at all, which is not the same input as a
    // tag with an empty value.
    for (const std::string& mode : lightModes)
        text += mode.empty() ? "Pass { }\n" : "Pass { Tags { \"LightMode\" = \"" + mode + "\" } }\n";
    return text + "}\n";
}
} // namespace

// With a limit of 200 the LOD 300 subshader is passed over, so subshader 1 serves both vertex-lit
// and forward. Order matters too: a vertex-lit subshader placed first leaves forward at -1
// although a forward one follows, while the reverse order serves both. When all LODs exceed the
// limit, the active index is still 0 but no path has a subshader.
TEST_F(ShaderBuildTest, SubShaderPerRenderingPathAndLODLimit)
{
    struct Case
    {
        const char* what;
        std::string subShaders;
        int maximumLOD;
        int active;
        // Expected subshader index per path, -1 for none. In these rows slot 0 is vertex-lit, slot
        // 2 forward and slot 3 deferred.
        int paths[4];
    } cases[] = {
        {"LOD 300 forward, LOD 100 vertex and forward under 200",
         SubShaderText(300, {"ForwardBase"}) + SubShaderText(100, {"Vertex", "ForwardBase"}), 200, 1, {1, -1, 1, -1}},
        {"forward first, vertex-lit second", SubShaderText(0, {"ForwardBase"}) + SubShaderText(0, {"Vertex"}), -1, 0,
         {1, -1, 0, -1}},
        {"vertex-lit first, forward second", SubShaderText(0, {"Vertex"}) + SubShaderText(0, {"ForwardBase"}), -1, 0,
         {0, -1, -1, -1}},
        {"everything above the limit", SubShaderText(500, {"Vertex"}) + SubShaderText(400, {"ForwardBase"}), 100, 0,
         {-1, -1, -1, -1}},
        {"deferred only without the others", SubShaderText(0, {"PrepassBase", "PrepassFinal"}), -1, 0, {-1, -1, -1, 0}},
        {"passes without light mode serve vertex-lit and forward", SubShaderText(0, {""}), -1, 0, {0, -1, 0, -1}},
    };
    for (const Case& c : cases)
    {
        Built& built = Build("Shader \"P\" {\n" + c.subShaders + "}");
        ASSERT_NE(built.shader, nullptr) << c.what << "\n" << built.Messages();
        built.shader->maximumLOD = c.maximumLOD;
        PropertySheet::SetGlobalMaximumLOD(200);
        // The limits are set after Build, so PostLoad has to run again for the selection to take
        // them into account.
        built.shader->PostLoad();
        EXPECT_EQ(built.shader->activeSubShader, c.active) << c.what;
        for (int path = 0; path < 4; ++path)
            EXPECT_EQ(built.shader->pathSubShaders[path], c.paths[path]) << c.what << " path " << path;
    }
}

// The expected queue is the named base plus the signed offset, so "Geometry-20" gives 2000 - 20 =
// 1980. An unknown name, including a known one with trailing letters, falls back to 2000 and is
// logged.
TEST_F(ShaderBuildTest, RenderQueueFromTheActiveSubShader)
{
    struct Case
    {
        const char* queue;
        int expected;
        bool logged;
    } cases[] = {{"transparent+1", 3001, false}, {"Geometry-20", 1980, false}, {"OVERLAY", 4000, false},
                 {"Background", 1000, false},   {"AlphaTest+0", 2450, false}, {"GeometryX", 2000, true},
                 {"Nothing", 2000, true},
                 // Offsets past the int range saturate rather than wrap.
                 {"Geometry+2147483647", INT32_MAX, false}, {"Geometry+3000000000", INT32_MAX, false},
                 {"Background-99999999999999999999", INT32_MIN, false}};
    for (const Case& c : cases)
    {
        // A fresh capture for each row keeps a message logged by an earlier row from satisfying
        // this one.
        TestSupport::LogCapture log;
        Built& built = Build("Shader \"Q\" { SubShader { Tags { \"Queue\" = \"" + std::string(c.queue) +
                             "\" } Pass { } } }");
        ASSERT_NE(built.shader, nullptr) << built.Messages();
        EXPECT_EQ(built.shader->renderQueue, c.expected) << c.queue;
        EXPECT_EQ(built.shader->GetSubShaderQueue(0), c.expected) << c.queue;
        bool sawMessage = false;
        for (const TestSupport::LoggedEntry& entry : log.Entries())
            sawMessage |= entry.message == "Undefined Queue: '" + std::string(c.queue) + "'";
        EXPECT_EQ(sawMessage, c.logged) << c.queue;
    }
}

TEST_F(ShaderBuildTest, LightModesAndOptionsIgnoreCase)
{
    TestSupport::LogCapture log;
    Built& built = Build("Shader \"L\" { SubShader {\n"
                         " Pass { Tags { \"LightMode\" = \"forwardbase\" \"RequireOptions\" = \"softvegetation\" } }\n"
                         " Pass { Tags { \"LightMode\" = \"Sideways\" } }\n"
                         " Pass { Lighting On }\n"
                         " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } }\n"
                         "} }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    const auto& passes = built.shader->subShaders[0]->GetPasses();
    // The light mode sits above the low 16 bits and the required options below them;
    // "softvegetation" contributes the 1.
    EXPECT_EQ(passes[0]->lightModeAndOptions, kLightModeForwardBase * 65536 + 1);
    // An unknown light mode does not fail the build: the pass gets 0 and a message is logged.
    EXPECT_EQ(passes[1]->lightModeAndOptions, 0);
    // This pass has no LightMode tag; its "Lighting On" state is what makes it a vertex-lit pass.
    EXPECT_EQ(passes[2]->lightModeAndOptions, kLightModeVertex * 65536);
    bool sawInvalid = false;
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        sawInvalid |= entry.message == "Invalid lightMode: Sideways";
    EXPECT_TRUE(sawInvalid);
    EXPECT_EQ(built.shader->subShaders[0]->shadowCasterPass, 3);
    EXPECT_EQ(built.shader->FindPassByLightMode(kLightModeShadowCaster), passes[3]);
    // 5 is bits 0 and 2, from the Vertex and ForwardBase passes. The shadow caster and the invalid
    // mode add no further bit.
    EXPECT_EQ(built.shader->subShaders[0]->pathFlags, 5);
}

// The values are compared without regard to case, so "TRUE" counts, but "yes" does not count as
// true and "False" leaves shadow casting on.
TEST_F(ShaderBuildTest, ShadowCastingTagIgnoresCaseAndIgnoreProjectorNeedsTrue)
{
    struct Case
    {
        const char* tags;
        bool casts;
        bool ignoresProjector;
    } cases[] = {{"\"ForceNoShadowCasting\" = \"True\"", false, false},
                 {"\"ForceNoShadowCasting\" = \"true\" \"IgnoreProjector\" = \"TRUE\"", false, true},
                 {"\"ForceNoShadowCasting\" = \"False\" \"IgnoreProjector\" = \"yes\"", true, false}};
    for (const Case& c : cases)
    {
        Built& built = Build(std::string("Shader \"F\" { SubShader { Tags { ") + c.tags + " } Pass { } } }");
        ASSERT_NE(built.shader, nullptr) << built.Messages();
        EXPECT_EQ(built.shader->subShaders[0]->castsShadows, c.casts) << c.tags;
        EXPECT_EQ(built.shader->ignoreProjector, c.ignoresProjector) << c.tags;
    }
}
