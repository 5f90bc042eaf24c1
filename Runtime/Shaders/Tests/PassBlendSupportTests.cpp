/*
 * Checks which graphics capabilities a pass's blend setup needs before it counts as supported.
 * Each case builds a one-pass shader from a blend command and asks its pass state under a chosen
 * set of capabilities, which a FakeGraphicsCaps object keeps in force while it lives. IsSupported
 * looks at the capabilities at the time of the call, so one built state can be asked again after
 * they change.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"

using namespace Teolin;

namespace
{
// Starts from the current capabilities and switches on the ones blending can depend on, so a case
// can take away a single one. Fixed function is on because the passes here have no program.
GraphicsCapabilities PassBlendSupportAllCaps()
{
    GraphicsCapabilities caps = GetGraphicsCaps();
    caps.hasFixedFunction = true;
    caps.hasBlendSquare = true;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendSub = true;
    caps.hasBlendMinMax = true;
    caps.hasBlendLogicOps = true;
    return caps;
}

// A pass's blend setup and the one capability it cannot do without.
struct PassBlendNeedCase
{
    const char* commands;
    // A pointer to member lets a row name its flag; the test clears it with lacking.*c.needed.
    bool GraphicsCapabilities::*needed;
};

// A source factor made from the source colour, or a destination factor made from the destination
// colour, multiplies a colour by itself and so needs blend squares. A separate alpha factor or
// operation needs separate alpha blending.
const PassBlendNeedCase kPassBlendNeedCases[] = {
    {"Blend SrcColor Zero", &GraphicsCapabilities::hasBlendSquare},
    {"Blend OneMinusSrcColor Zero", &GraphicsCapabilities::hasBlendSquare},
    {"Blend One DstColor", &GraphicsCapabilities::hasBlendSquare},
    {"Blend One OneMinusDstColor", &GraphicsCapabilities::hasBlendSquare},
    {"Blend One Zero, SrcAlpha OneMinusSrcAlpha", &GraphicsCapabilities::hasSeparateAlphaBlend},
    {"BlendOp Add, Max", &GraphicsCapabilities::hasSeparateAlphaBlend},
    {"BlendOp Sub", &GraphicsCapabilities::hasBlendSub},
    {"BlendOp RevSub", &GraphicsCapabilities::hasBlendSub},
    {"BlendOp Min", &GraphicsCapabilities::hasBlendMinMax},
    {"BlendOp Max", &GraphicsCapabilities::hasBlendMinMax},
    {"BlendOp LogicalClear", &GraphicsCapabilities::hasBlendLogicOps},
    {"BlendOp LogicalOrInverted", &GraphicsCapabilities::hasBlendLogicOps},
};
} // namespace

TEST_F(ShaderBuildTest, BlendSetupsNeedTheirDeviceCapability)
{
    for (const PassBlendNeedCase& c : kPassBlendNeedCases)
    {
        const FakeGraphicsCaps full(PassBlendSupportAllCaps());
        Built& built = Build(std::string("Shader \"B\" { SubShader { Pass { ") + c.commands + " } } }");
        ASSERT_NE(built.shader, nullptr) << c.commands << "\n" << built.Messages();
        const ShaderPassState& state = built.shader->subShaders.at(0)->GetPasses().at(0)->state;
        // Support with everything present comes first, so the refusal below can be blamed on the
        // one missing flag.
        EXPECT_TRUE(state.IsSupported()) << c.commands;

        GraphicsCapabilities lacking = PassBlendSupportAllCaps();
        lacking.*c.needed = false;
        const FakeGraphicsCaps without(lacking);
        EXPECT_FALSE(state.IsSupported()) << c.commands;
    }
}

TEST_F(ShaderBuildTest, PlainBlendingRunsWithoutAnyBlendCapability)
{
    // Alpha blending with one operation, and the sources' own squares on the
    // other side, need nothing beyond the basic blender.
    const char* const commands[] = {"Blend SrcAlpha OneMinusSrcAlpha", "Blend DstColor SrcColor", "Blend Off",
                                    "BlendOp Add"};
    // Fixed function stays on; just the five blend flags are cleared.
    GraphicsCapabilities basic = PassBlendSupportAllCaps();
    basic.hasBlendSquare = basic.hasSeparateAlphaBlend = basic.hasBlendSub = false;
    basic.hasBlendMinMax = basic.hasBlendLogicOps = false;
    const FakeGraphicsCaps caps(basic);
    for (const char* command : commands)
    {
        Built& built = Build(std::string("Shader \"P\" { SubShader { Pass { ") + command + " } } }");
        ASSERT_NE(built.shader, nullptr) << command << "\n" << built.Messages();
        EXPECT_TRUE(built.shader->subShaders.at(0)->GetPasses().at(0)->state.IsSupported()) << command;
    }
}
