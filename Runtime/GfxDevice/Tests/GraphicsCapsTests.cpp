/*
 * Pins down the capability defaults and the small decision functions built around them. The
 * functions work on plain values, such as an extension string, a capability struct, a memory size
 * or a target number, so no device is created. The cases sit mostly on the edges where a rule
 * changes its answer.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

TEST(GraphicsCapsTest, DefaultsBeforeAnyDevice)
{
    const GraphicsCapabilities caps;
    EXPECT_EQ(caps.shaderCapsLevel, 20);
    EXPECT_EQ(caps.videoMemoryMB, 16.0F);
    EXPECT_EQ(caps.maxLights, 8);
    EXPECT_EQ(caps.maxAnisoLevel, 1);
    EXPECT_EQ(caps.maxTexUnits, 8);
    EXPECT_EQ(caps.maxTexCoords, 1);
    EXPECT_EQ(caps.maxTexImageUnits, 1);
    EXPECT_EQ(caps.maxTextureSize, 256);
    EXPECT_EQ(caps.maxCubeMapSize, 64);
    EXPECT_EQ(caps.maxRenderTextureSize, 128);
    EXPECT_EQ(caps.maxMRTs, 1);
    EXPECT_TRUE(caps.hasFixedFunction);
    EXPECT_TRUE(caps.hasGrabPass);
    EXPECT_TRUE(caps.clearRespectsViewport);
    EXPECT_TRUE(caps.hasShadowCollectorPass);
    EXPECT_TRUE(caps.forwardMultiTextureOption);
    EXPECT_FALSE(caps.canRunHighEndPath);
    EXPECT_FALSE(caps.hasSRGBReadWrite);
    EXPECT_FALSE(caps.hasStencilInDepthTexture);
    EXPECT_FALSE(caps.hasTwoSidedStencil);
    EXPECT_EQ(caps.npotTextures, 0);
    EXPECT_TRUE(caps.rendererString.empty());
    // Formats 0 to 14 are on by default and the rest off; among render texture formats only 7 and
    // 9 are.
    for (int format = 0; format < GraphicsCapabilities::kTextureFormatCount; ++format)
        EXPECT_EQ(caps.supportsTextureFormat[format], format <= 14) << format;
    for (int format = 0; format < GraphicsCapabilities::kRenderTextureFormatCount; ++format)
        EXPECT_EQ(caps.supportsRenderTextureFormat[format], format == 7 || format == 9) << format;
}

// A name matches only as a whole word. "GL_OES_depth" must not be found inside "GL_OES_depth24",
// but a hit inside a longer word must not end the search either, as the real word may follow.
TEST(GraphicsCapsTest, ExtensionTokensAreWholeBlankSeparatedWords)
{
    const struct
    {
        const char* text;
        // Null, empty, or containing a blank, a name matches nothing, even when that very text
        // appears in the list. Letter case counts.
        const char* name;
        bool found;
    } cases[] = {
        {"GL_OES_depth_texture GL_OES_depth24", "GL_OES_depth", false},
        {"GL_OES_depth24 GL_OES_depth", "GL_OES_depth", true},
        {"GL_A GL_EXT_sRGB", "GL_EXT_sRGB", true},
        {"GL_XGL_AGL_A", "GL_A", false},
        {"GL_A_longerGL_A GL_B", "GL_A", false},
        {"a b", "a b", false},
        {"GL_A", "", false},
        {"GL_A", nullptr, false},
        {nullptr, "GL_A", false},
        {"gl_a", "GL_A", false},
        // Drivers that pad or break their list with other blanks.
        {"  GL_A   GL_B  ", "GL_B", true},
        {"GL_A\tGL_B", "GL_B", true},
        {"GL_A\tGL_B", "GL_A", true},
        {"GL_A GL_B\n", "GL_B", true},
        {"GL_A\r\nGL_B", "GL_A", true},
        {"GL_A\tGL_B", "GL_A\tGL_B", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindGLExtensionToken(c.text, c.name), c.found) << (c.text ? c.text : "(null)") << " / "
                                                                  << (c.name ? c.name : "(null)");
}

TEST(GraphicsCapsTest, DeferredLightingNeedsEveryCapabilityAndEnoughMemory)
{
    // A struct that meets every condition. Each check below copies it and spoils one thing, so a
    // refusal can be traced to that condition.
    GraphicsCapabilities full;
    full.shaderCapsLevel = 30;
    full.supportsRenderTextureFormat[GraphicsCapabilities::kRTFormatDepth] = true;
    full.hasRenderToTexture = true;
    full.hasStencilInDepthTexture = true;
    full.hasTwoSidedStencil = true;

    const struct
    {
        int level;
        // At least 450 MB is needed. Zero is the exception and passes, while a negative size
        // fails.
        int memory;
        bool allowed;
    } cases[] = {{29, 1024, false}, {30, 449, false}, {30, 450, true}, {30, 0, true}, {40, 4096, true},
                 {30, -5, false}};
    for (const auto& c : cases)
    {
        GraphicsCapabilities caps = full;
        caps.shaderCapsLevel = c.level;
        // Starts with the opposite of the expected answer, so a call that leaves the field
        // unwritten fails.
        caps.canRunHighEndPath = !c.allowed;
        UpdateDeferredLightingCap(caps, c.memory);
        EXPECT_EQ(caps.canRunHighEndPath, c.allowed) << c.level << " / " << c.memory << " MB";
    }

    // Pointers to members let one loop switch off each required flag in turn.
    bool GraphicsCapabilities::*const flags[] = {&GraphicsCapabilities::hasRenderToTexture,
                                                 &GraphicsCapabilities::hasStencilInDepthTexture,
                                                 &GraphicsCapabilities::hasTwoSidedStencil};
    for (bool GraphicsCapabilities::*flag : flags)
    {
        GraphicsCapabilities caps = full;
        caps.*flag = false;
        // The similarly named hasRenderTargetStencil does not make up for a flag that is off.
        caps.hasRenderTargetStencil = true;
        UpdateDeferredLightingCap(caps, 1024);
        EXPECT_FALSE(caps.canRunHighEndPath);
    }
    GraphicsCapabilities noDepthTarget = full;
    noDepthTarget.supportsRenderTextureFormat[GraphicsCapabilities::kRTFormatDepth] = false;
    UpdateDeferredLightingCap(noDepthTarget, 1024);
    EXPECT_FALSE(noDepthTarget.canRunHighEndPath);

    // The form that reads the memory itself agrees with the machine's figure.
    GraphicsCapabilities machine = full;
    // The machine's memory is unknown to the test, so only agreement between the two forms is
    // checked, not a fixed answer.
    UpdateDeferredLightingCap(machine);
    GraphicsCapabilities expected = full;
    UpdateDeferredLightingCap(expected, PhysicalMemoryMegabytes());
    EXPECT_EQ(machine.canRunHighEndPath, expected.canRunHighEndPath);
}

TEST(GraphicsCapsTest, SixtyFourBitPointerTargets)
{
    // The range takes in negative numbers because -2 is one of the five accepted targets. The
    // neighbours 18, 20, 21, 23 and 26 show that no range of values is accepted, and the extremes
    // are checked separately.
    for (int target = -40; target < 80; ++target)
    {
        const bool expected = target == -2 || target == 19 || target == 22 || target == 24 || target == 25;
        EXPECT_EQ(TargetUses64BitPointers(target), expected) << target;
    }
    EXPECT_FALSE(TargetUses64BitPointers(INT32_MIN));
    EXPECT_FALSE(TargetUses64BitPointers(INT32_MAX));
}

TEST(GraphicsCapsTest, EveryGpuIsSupported)
{
    EXPECT_EQ(CheckGPUSupport(GraphicsCapabilities()), "");
}
