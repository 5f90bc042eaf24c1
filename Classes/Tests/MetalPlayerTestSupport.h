/*
 * Runs the headless player over a recording Metal device that belongs to the fixture. LaunchMetal
 * installs that device and the engine's present hook from inside the launch, and TearDown takes
 * both out again. Once the base fixture has shut the player down, the device's live counts show
 * whether the displays and the engine gave everything back.
 */
#pragma once
// The headless player with Metal selected: the recording Metal device given
// to the launch's selection and the engine's Metal device over it.
#include "Classes/Orvel/DisplayInterface.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace shell_test
{
class MetalPlayerTest : public HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        HeadlessPlayerTest::SetUp();
        MetalClearRingReuseFaults();
    }

    // The order matters: the queue is drained while the display still has it, and the live counts
    // mean something after the base TearDown. The device is released last because the counts are
    // read from it.
    void TearDown() override
    {
        // A buffer the engine opened and nobody committed.
        MetalRelease(TakeMetalCommandBuffer());
        if (MTLCommandQueue* queue = OrvelGetMetalCommandQueue())
            queue->WaitUntilIdle();
        HeadlessPlayerTest::TearDown();
        SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
        MetalDeviceHooks hooks = GetMetalDeviceHooks();
        hooks.presentFrame = nullptr;
        SetMetalDeviceHooks(hooks);
        UseMetalDeviceForSelection(nullptr);
        EXPECT_TRUE(MetalRingReuseFaults().empty()) << "no frame rewrote what an uncompleted frame read";
        EXPECT_EQ(m_Device->LiveTextures(), 0) << "every texture went with its display";
        EXPECT_EQ(m_Device->LiveBuffers(), 0) << "every buffer went with the device";
        MetalRelease(m_Device);
    }

    // beforeGraphics runs after the device and hook are in place, so a test can change settings,
    // such as the anti-aliasing level, that the surfaces are built from.
    void LaunchMetal(const std::function<void()>& beforeGraphics = nullptr)
    {
        Launch([this, beforeGraphics] {
            UseMetalDeviceForSelection(m_Device);
            RegisterGfxDeviceMetal();
            // The shell's graphics set-up presents through the engine.
            MetalDeviceHooks hooks = GetMetalDeviceHooks();
            hooks.presentFrame = &EnginePresentFrame;
            SetMetalDeviceHooks(hooks);
            if (beforeGraphics)
                beforeGraphics();
        });
    }

    static OrvelDisplaySurfaceMTL& MainSurfaceMTL() { return *DisplayManager::Instance().MainDisplay()->SurfaceMTL(); }
    static GfxDeviceMetal* MetalGfxDevice() { return GfxDeviceMetal::FromDevice(GetActiveGfxDevice()); }

    MTLDevice* m_Device = new MTLDevice();
};
} // namespace shell_test
