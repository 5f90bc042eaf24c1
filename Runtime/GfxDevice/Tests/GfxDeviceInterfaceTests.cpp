/*
 * Checks the behaviour that the device interface shares between back ends, using a recording
 * device that keeps calls as strings in m_Calls instead of drawing. Free functions such as
 * ApplyTexEnv reach the active device, which ScopedRecordingGfxDevice provides for its lifetime,
 * while a plain RecordingGfxDevice is called directly. The graphics caps, resource reloaders and
 * plugin callbacks are shared by the whole process, so a test that changes them puts them back
 * before it ends.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"

TEST(GfxDeviceInterface, RecordingFormsAreRefusedOutsideAClient)
{
    RecordingGfxDevice device;
    TestSupport::LogCapture log;
    const int colors[4] = {1, 2, 3, 4};
    device.RecordSetBlendState(nullptr, 5, nullptr);
    device.RecordSetMaterial(colors, 6, nullptr);
    device.RecordSetColor(7, nullptr);
    device.RecordSetFog(1, 8, 9, nullptr);
    // Each of the four calls logs its own refusal, so a repeated message is not folded into one.
    EXPECT_EQ(log.CountMessage("GfxDevice does not support recording"), 4u);
}

TEST(GfxDeviceInterface, ThreadableDevicesRefuseMainThreadShaders)
{
    RecordingGfxDevice device;
    // The refusal below applies to threadable devices, so this is its precondition.
    EXPECT_TRUE(device.IsThreadable());
    TestSupport::LogCapture log;
    device.SetShadersMainThread(GpuShaderPrograms(), nullptr);
    EXPECT_TRUE(log.HasError("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"));
}

TEST(GfxDeviceInterface, TexEnvBindsTextureAndTransformForTheFirstEightUnits)
{
    ScopedRecordingGfxDevice device;
    const float matrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint8_t record[88];
    // The last value packs two things: the dimension in the low four bits and a 3 from bit four
    // up.
    WriteTextureBindingBytes(record, 77, 3, 0.5F, static_cast<uint16_t>(kTexDim2D | (3 << 4)), matrix);
    ApplyTexEnv(2, 5, record);
    // Unit 9 is past the first eight, so its texture is bound but no transform follows. The -1 is
    // passed on unchanged.
    ApplyTexEnv(9, -1, record);
    // Order matters: the texture comes before its transform. The bias is written with
    // std::to_string, which gives six decimals, so 0.5 reads 0.500000.
    const std::vector<std::string> expected = {
        "SetTexture 2 2 5 77 2 " + std::to_string(0.5F), "SetTextureTransform 2 2 3 0",
        "SetTexture 2 9 -1 77 2 " + std::to_string(0.5F)};
    EXPECT_EQ(device->m_Calls, expected);
}

TEST(GfxDeviceInterface, ReloadRunsTheResourcesOfEachBit)
{
    // The list is static so that the lambdas can reach it without a capture. It therefore outlives
    // the test and is emptied first for repeated runs.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    GraphicsResourceReloaders reloaders;
    reloaders.reloadTextures = [] { s_Calls.push_back("textures"); };
    reloaders.reloadShaders = [] { s_Calls.push_back("shaders"); };
    reloaders.releaseRenderTextures = [] { s_Calls.push_back("render textures"); };
    SetGraphicsResourceReloaders(reloaders);
    // 7 is 1 + 2 + 4 and runs textures, shaders and render textures in that order; 2 runs shaders
    // alone and 0 runs nothing.
    ReloadGraphicsResources(7);
    ReloadGraphicsResources(2);
    ReloadGraphicsResources(0);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"textures", "shaders", "render textures", "shaders"}));
    // Default reloaders hold no functions, so even a full reload adds nothing and the count stays
    // at 4.
    SetGraphicsResourceReloaders(GraphicsResourceReloaders());
    ReloadGraphicsResources(7);
    EXPECT_EQ(s_Calls.size(), 4u);
}

TEST(GfxDeviceInterface, PluginCallbacksRunBetweenStateResets)
{
    static std::vector<int> s_Events;
    s_Events.clear();
    RegisterPluginRenderCallback([](int id) { s_Events.push_back(id); });
    // A null callback must do no harm when the callbacks run later.
    RegisterPluginRenderCallback(nullptr);
    {
        RecordingGfxDevice inactive;
        inactive.RunPluginRenderCallbacks(1); // no active device: nothing runs
        EXPECT_TRUE(s_Events.empty());
    }
    ScopedRecordingGfxDevice device;
    device->RunPluginRenderCallbacks(42);
    EXPECT_EQ(s_Events, std::vector<int>{42});
    // Two resets are expected for one event, since a plugin may change graphics state that the
    // device still has cached.
    EXPECT_EQ(device->m_Calls, (std::vector<std::string>{"InvalidateState", "InvalidateState"}));
    ClearPluginRenderCallbacks();
}

TEST(GfxDeviceInterface, RenderTargetsAndSizes)
{
    RecordingGfxDevice device;
    GetGraphicsCaps().maxRenderTextureSize = 2048;
    // The limit is inclusive and holds for each side: 2048 passes as a width, 2049 fails as a
    // height.
    EXPECT_TRUE(device.IsRenderTargetSizeSupported(2048, 16, 0, 0));
    EXPECT_FALSE(device.IsRenderTargetSizeSupported(16, 2049, 0, 0));
    GetGraphicsCaps().maxRenderTextureSize = 0;

    RenderSurfaceHandle color = device.CreateRenderColorSurface(device.CreateTextureID(), 64, 64, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(device.CreateTextureID(), 64, 64, 1, kTexDim2D, 2, 0);
    device.SetRenderTargetsWithFlags(1, &color, depth, 0, 0, 0);
    // The same targets are set a second time, which must not count as a change, so the statistic
    // stays at 1.
    device.SetRenderTargets(1, &color, depth, 0, 0);
    EXPECT_EQ(device.GetStats().renderTargetChanges, 1);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), color);
    // Destroying a surface nulls the caller's handle and also takes it out of the active targets,
    // so no dangling pointer stays there.
    device.DestroyRenderSurface(color);
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(device.GetActiveRenderColorSurface(0), nullptr);
    device.DestroyRenderSurface(depth);
    EXPECT_EQ(device.GetActiveRenderDepthSurface(), nullptr);
}

TEST(GfxDeviceInterface, FogFramesAndDefaults)
{
    RecordingGfxDevice device;
    GfxFogParams fog;
    fog.mode = 2;
    fog.density = 0.5F;
    device.SetFog(fog);
    EXPECT_EQ(device.GetFogParams().mode, 2);
    // Disabling resets the parameters as a whole: the density goes back to 0 along with the mode.
    device.DisableFog();
    EXPECT_EQ(device.GetFogParams().mode, 0);
    EXPECT_EQ(device.GetFogParams().density, 0.0F);

    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    EXPECT_FALSE(device.IsInsideFrame());
    device.PresentFrame(nullptr);
    // Only the present is recorded; the fog changes and the frame's begin and end leave no entry.
    EXPECT_EQ(device.m_Calls, std::vector<std::string>{"PresentToScreen"});
    EXPECT_TRUE(device.PresentsAfterEndFrame());
    EXPECT_TRUE(device.RecoverFromInvalidState());
    EXPECT_EQ(device.InsertCPUFence(), 0u);
    EXPECT_EQ(device.GetDefaultRenderTextureFormat(), 0);
    EXPECT_EQ(device.GetDefaultHDRRenderTextureFormat(), 2);
    EXPECT_EQ(device.CreateComputeProgram(nullptr, 0), 0);
    int first = 0, second = 0;
    // Both values come back as 1, so a caller that compares the pair sees no difference.
    device.SyncQueryPair(first, second);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    device.StoreIntegerSetting(9);
    EXPECT_EQ(device.GetIntegerSetting(), 9);
    TextureCombinersHandle combiners = device.CreateTextureCombiners(2, nullptr, nullptr, false, false);
    EXPECT_TRUE(combiners.IsValid());
    device.DeleteTextureCombiners(combiners);
    EXPECT_FALSE(combiners.IsValid());
    EXPECT_TRUE(device.UsesOpenGLTextureCoords());
    EXPECT_FALSE(device.UsesHalfTexelOffset());
    // A new stack already holds one matrix, whose first element is 1, so its top can be read
    // before any push.
    MatrixStack stack;
    EXPECT_EQ(stack.depth, 1);
    EXPECT_EQ(stack.matrices[0].m_Data[0], 1.0F);
}
