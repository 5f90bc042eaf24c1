// The lower-resolution blit on the Metal device over the recording Metal
// layer: the draw that scales the target onto the back buffer must sample
// the target, with the blit's sampler, in the frame's pass.
#include <gtest/gtest.h>
#include <memory>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/MetalDeviceHooks.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalFrames.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/LowerResBlitTexture.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Tests/ComponentRulesTestSupport.h"

namespace
{
// Empty hooks for the device: a clear or window change that reaches them records nothing, so they
// add no texture binding to those the test counts.
void LowerResMetalNoClearQuad(uint32_t, const ColorRGBA&) {}
void LowerResMetalNoWindowRect(int, int) {}

// The copy material's pass binds its main texture to fragment unit 0 by the
// blit texture's id, as any material draw does.
int g_LowerResMetalBlits = 0;
// Binds through the active device, so the blit reaches the same recording as a real draw. The
// counter lets the test tell a blit that never called the blitter from one that bound the wrong
// texture.
void LowerResMetalBindLikeTheCopyMaterial(LowerResBlitTexture& texture)
{
    ++g_LowerResMetalBlits;
    GetActiveGfxDevice()->SetTexture(kShaderFragment, 0, 0, texture.GetTextureID(), 2, 0.0F);
}

// Puts a Metal device, the screen manager and the camera registry over a recording Metal layer.
// The display is 64 by 32 and the targets are 32 by 16, so each blit doubles both sides.
class LowerResBlitMetalTest : public ComponentRulesSupport::PlayerClassesTest
{
protected:
    void SetUp() override
    {
        ComponentRulesSupport::PlayerClassesTest::SetUp();
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetMainDisplaySize(64, 32);
        // The shell gets the Metal device and its queue before the graphics device is created, and
        // the hooks are set before that as well.
        m_Queue = m_Metal->NewCommandQueue();
        FakeShell::Instance().SetMetalDevice(m_Metal);
        FakeShell::Instance().SetMetalCommandQueue(m_Queue);
        MetalDeviceHooks hooks;
        hooks.clearWithShader = &LowerResMetalNoClearQuad;
        hooks.setWindowRect = &LowerResMetalNoWindowRect;
        SetMetalDeviceHooks(hooks);
        // The factory returns the base type, and the cast gives the test the Metal-only lookups.
        // The fixture owns the device; the active-device global holds only a plain pointer, which
        // TearDown clears.
        m_Device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(0)));
        ASSERT_NE(m_Device, nullptr);
        SetActiveGfxDevice(m_Device.get());
        CreateScreenManager();
        CreateCameraRegistry();
        SetMaterialBlitter(&LowerResMetalBindLikeTheCopyMaterial);
        g_LowerResMetalBlits = 0;

        m_Color.width = m_Depth.width = 64;
        m_Color.height = m_Depth.height = 32;
        m_Color.colorSurface = true;
        m_Color.backBuffer = m_Depth.backBuffer = true;
        MTLTexture* color = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 64, 32, false));
        MTLTexture* depth = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatDepth32Float, 64, 32, false));
        // Each surface keeps its own reference to its texture, so the references from NewTexture
        // are given back right after. TearDown drops the surfaces' references by setting null.
        SetMetalSurfaceTexture(m_Color.metalTexture, color);
        SetMetalSurfaceTexture(m_Depth.metalTexture, depth);
        MetalRelease(color);
        MetalRelease(depth);
        // Two separate textures of the same size: only their identity tells whether the second
        // frame still samples the first target.
        for (MTLTexture*& target : m_Targets)
            target = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 32, 16, false));
    }

    void TearDown() override
    {
        // A test that stops at a failed assertion can leave its frame's command buffer behind; it
        // is taken and released here.
        MetalRelease(TakeMetalCommandBuffer());
        SetMaterialBlitter(nullptr);
        DestroyCameraRegistry();
        DestroyScreenManager();
        m_Device.reset();
        SetActiveGfxDevice(nullptr);
        SetMetalDeviceHooks(MetalDeviceHooks());
        // Empty surfaces replace the back buffers, so the fixture's own surfaces are no longer in
        // use when their textures are dropped.
        MetalRenderSurface none;
        SetMetalBackBuffers(&none, &none);
        SetMetalSurfaceTexture(m_Color.metalTexture, nullptr);
        SetMetalSurfaceTexture(m_Depth.metalTexture, nullptr);
        for (MTLTexture* target : m_Targets)
            MetalRelease(target);
        FakeShell::Instance().Reset();
        // Submitted work is waited for before the count below, as a command buffer still running
        // could keep textures alive.
        m_Queue->WaitUntilIdle();
        MetalRelease(m_Queue);
        // By now the fixture has given up the two surface textures and both targets, so a count
        // above 0 means that something else still holds a reference. The Metal device has to
        // outlive this check.
        EXPECT_EQ(m_Metal->LiveTextures(), 0) << "the device let the target go";
        MetalRelease(m_Metal);
        ComponentRulesSupport::PlayerClassesTest::TearDown();
    }

    // The fragment textures and samplers the frame's render passes bound.
    void BoundInFrame(std::vector<const MetalObject*>* textures, std::vector<const MetalObject*>* samplers)
    {
        // Reads the frame's command buffer, so it must run before TakeMetalCommandBuffer. It
        // appends without clearing and keeps repeated binds, which makes the sizes a count of bind
        // calls.
        for (const MetalRecordedPass* pass : GetMetalFrameState().commandBuffer->Passes())
        {
            for (const MetalRecordedCall* call : pass->CallsOf(MetalCallKind::SetFragmentTexture))
                textures->push_back(call->object);
            for (const MetalRecordedCall* call : pass->CallsOf(MetalCallKind::SetFragmentSamplerState))
                samplers->push_back(call->object);
        }
    }

    MTLDevice* m_Metal = new MTLDevice();
    MTLCommandQueue* m_Queue = nullptr;
    std::unique_ptr<GfxDeviceMetal> m_Device;
    MetalRenderSurface m_Color;
    MetalRenderSurface m_Depth;
    // The shell's target, and the one it makes after a rebuild.
    MTLTexture* m_Targets[2] = {};
};
} // namespace

TEST_F(LowerResBlitMetalTest, TheScalingDrawSamplesTheTargetOnEveryBlit)
{
    // A second blit of a rebuilt target must bind the new one, not the first.
    for (int frame = 1; frame <= 2; ++frame)
    {
        SCOPED_TRACE(frame);
        MTLTexture* target = m_Targets[frame - 1];
        // The frame is opened and both surfaces are set before the blit, since the blit draws into
        // the pass of this frame's back buffer.
        StartMetalFrame(&m_Color, &m_Depth, frame);
        m_Device->BeginFrame();
        EngineSetBackbufferMTL(&m_Color, &m_Depth);
        EngineSetDrawableTargetMTL(&m_Color, &m_Depth);
        EngineBlitToBackbufferMTL(target, 32, 16, 64, 32);
        // The counter runs on over both frames, so equality with the frame number means exactly
        // one blit per frame.
        ASSERT_EQ(g_LowerResMetalBlits, frame);
        const TextureID blitId = ScreenManager::Get()->GetLowerResBlitTexture()->GetTextureID();
        EXPECT_EQ(m_Device->TextureFor(blitId), target) << "the device's own table maps the blit texture";
        EXPECT_EQ(TextureIdMap::Lookup(blitId), reinterpret_cast<uintptr_t>(target));

        std::vector<const MetalObject*> textures;
        std::vector<const MetalObject*> samplers;
        BoundInFrame(&textures, &samplers);
        ASSERT_EQ(textures.size(), 1u) << "the scaling draw binds one texture";
        EXPECT_EQ(textures[0], target);
        ASSERT_EQ(samplers.size(), 1u);
        EXPECT_EQ(samplers[0], m_Device->SamplerFor(m_Device->SamplerKeyFor(blitId)));
        // The shift binds tighter than the mask, so this picks bits 32 to 47 of the key: two
        // bytes, each holding 1.
        EXPECT_EQ(m_Device->SamplerKeyFor(blitId) >> 32 & 0xFFFF, 0x0101u) << "bilinear, clamped";
        EXPECT_NE(GetMetalFrameState().passState, kMetalPassOpen) << "the encoder was ended";

        m_Device->PresentToScreen();
        m_Device->EndFrame();
        // Taking the buffer passes it to the test, which commits it, waits for the queue, finishes
        // the frame and only then releases it.
        MTLCommandBuffer* buffer = TakeMetalCommandBuffer();
        ASSERT_NE(buffer, nullptr);
        buffer->Commit();
        m_Queue->WaitUntilIdle();
        FinishMetalFrame(frame);
        MetalRelease(buffer);
    }
}
