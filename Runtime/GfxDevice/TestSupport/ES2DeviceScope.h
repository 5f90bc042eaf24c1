#pragma once
// The engine's real OpenGL ES 2.0 device on a size x size pbuffer of
// Mesa's software renderer, for pixel tests of the code above the device: Start makes
// the context current and the device the active one, Stop puts the
// previous device, the device factory, the GL state and the capabilities
// back and releases the context.
#include <gtest/gtest.h>
#include <string>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

class ES2DeviceScope
{
public:
    // Fatal test failures when the context or the device cannot be made:
    // call it under ASSERT_NO_FATAL_FAILURE.
    void Start(int size)
    {
        TestSupport::PinSoftwareRenderer();
        std::string error;
        ASSERT_TRUE(m_Context.Create(2, size, size, &error)) << error;
        ASSERT_TRUE(m_Context.MakeCurrent());
        m_SavedCaps = GetGraphicsCaps();
        m_CapsSaved = true;
        ResetEngineGLState();
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        m_Device = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        GetGraphicsCaps().hasProgramBinary = false;
    }
    void Stop(GfxDevice* previous)
    {
        delete m_Device;
        m_Device = nullptr;
        SetActiveGfxDevice(previous);
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        ResetEngineGLState();
        if (m_CapsSaved)
            GetGraphicsCaps() = m_SavedCaps;
        EglContext::ReleaseCurrent();
    }
    GfxDeviceGLES20* Device() const { return m_Device; }

private:
    // Reaches the context fixture's reset of the engine's GL state.
    struct EngineGLState : TestSupport::GLES2ContextTest
    {
        using TestSupport::GLES2ContextTest::ResetEngineGLState;
    };
    static void ResetEngineGLState() { EngineGLState::ResetEngineGLState(); }

    EglContext m_Context;
    GraphicsCapabilities m_SavedCaps;
    bool m_CapsSaved = false;
    GfxDeviceGLES20* m_Device = nullptr;
};
