#pragma once
// The headless player with Metal selected: the recording Metal device given
// to the launch's selection, and FakeMetalGfxDevice standing in for the
// engine's Metal graphics device until it is built (its records are the recording surfaces of
// FakeRenderSurfaces): its frame takes command buffers from the main
// display's queue, and beginning a frame of a new number asks the shell to
// take every display's drawable, as the Metal device does.
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"

namespace shell_test
{
class FakeMetalGfxDevice : public engine_test::FakeGfxDevice
{
public:
    static constexpr int kRendererMetal = 16;

    void BeginFrame() override
    {
        const uint32_t frame = FakeRenderSurfaces::Instance().CurrentFrame();
        if (frame != m_LastFrame)
        {
            m_LastFrame = frame;
            OrvelStartFrameRendering();
        }
        FakeGfxDevice::BeginFrame();
    }

    static void Install() { SetGfxDeviceFactory(kRendererMetal, &Create); }
    static void Remove() { SetGfxDeviceFactory(kRendererMetal, nullptr); }

private:
    static void* MakeCommandBuffer(void* queue) { return static_cast<MTLCommandQueue*>(queue)->CommandBuffer(); }

    static GfxDevice* Create(int)
    {
        FakeMetalGfxDevice* device = new FakeMetalGfxDevice();
        OrvelInitMainDisplayRendering(&device->m_DisplayWidth, &device->m_DisplayHeight);
        FakeRenderSurfaces::Instance().SetMetalCommandQueue(OrvelGetMetalCommandQueue());
        FakeRenderSurfaces::Instance().SetCommandBufferMaker(&MakeCommandBuffer);
        return device;
    }

    uint32_t m_LastFrame = 0;
};

class MetalPlayerTest : public HeadlessPlayerTest
{
protected:
    void TearDown() override
    {
        // A buffer the engine opened and nobody committed.
        MetalRelease(static_cast<MTLCommandBuffer*>(FakeRenderSurfaces::Instance().TakeCommandBuffer()));
        if (MTLCommandQueue* queue = OrvelGetMetalCommandQueue())
            queue->WaitUntilIdle();
        // The journal's texts go while the engine's memory manager still runs.
        FakeRenderSurfaces::Instance().Reset();
        HeadlessPlayerTest::TearDown();
        FakeMetalGfxDevice::Remove();
        UseMetalDeviceForSelection(nullptr);
        EXPECT_EQ(m_Device->LiveTextures(), 0) << "every texture went with its display";
        MetalRelease(m_Device);
    }

    void LaunchMetal(const std::function<void()>& beforeGraphics = nullptr)
    {
        Launch([this, beforeGraphics] {
            UseMetalDeviceForSelection(m_Device);
            FakeMetalGfxDevice::Install();
            if (beforeGraphics)
                beforeGraphics();
        });
    }

    static OrvelDisplaySurfaceMTL& MainSurfaceMTL() { return *DisplayManager::Instance().MainDisplay()->SurfaceMTL(); }

    MTLDevice* m_Device = new MTLDevice();
};
} // namespace shell_test
