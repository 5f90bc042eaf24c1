#pragma once
// The engine's real OpenGL ES device of a graphics level (2: the ES 2.0
// device, 3: the ES 3.0 device) on a size x size pbuffer of Mesa's
// software renderer, for pixel tests that compare what the two devices
// draw: Start makes the context current and the device the active one,
// Stop puts the previous device, the factory, the GL state and the
// capabilities back and releases the context. Both devices share the
// ES 2.0 device's state core, so the device is reached as that.
#include <gtest/gtest.h>
#include <string>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"

class GLESDeviceScope
{
public:
    // Fatal test failures when the context or the device cannot be made:
    // call it under ASSERT_NO_FATAL_FAILURE.
    void Start(int size, int level)
    {
        TestSupport::PinSoftwareRenderer();
        m_Level = level;
        std::string error;
        ASSERT_TRUE(m_Context.Create(level == 3 ? 3 : 2, size, size, &error)) << error;
        ASSERT_TRUE(m_Context.MakeCurrent());
        m_SavedCaps = GetGraphicsCaps();
        m_CapsSaved = true;
        ResetEngineGLState();
        if (level == 3)
            RegisterGfxDeviceGLES30();
        else
            RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = level;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        m_Device = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        ASSERT_EQ(m_Device->GetRenderer(), level == 3 ? kGfxRendererGLES30 : kGfxRendererGLES20);
        GetGraphicsCaps().hasProgramBinary = false;
    }
    void Stop(GfxDevice* previous)
    {
        delete m_Device;
        m_Device = nullptr;
        SetActiveGfxDevice(previous);
        SetGfxDeviceFactory(m_Level == 3 ? kGfxRendererGLES30 : kGfxRendererGLES20, nullptr);
        ResetEngineGLState();
        if (m_CapsSaved)
            GetGraphicsCaps() = m_SavedCaps;
        m_CapsSaved = false;
        EglContext::ReleaseCurrent();
    }
    // A render worker takes this context through the platform hooks (and
    // hands it back through them).
    void InstallContextHooks()
    {
        ContextScope() = this;
        PlatformGLESHooks hooks;
        hooks.makeContextCurrent = [] { ContextScope()->m_Context.MakeCurrent(); };
        hooks.clearContext = [] { EglContext::ReleaseCurrent(); };
        SetPlatformGLESHooks(hooks);
    }
    void RemoveContextHooks()
    {
        SetPlatformGLESHooks(PlatformGLESHooks());
        ContextScope() = nullptr;
    }
    GfxDeviceGLES20* Device() const { return m_Device; }
    int Level() const { return m_Level; }
    // The program kind prefix each device takes ("!!GLES" or "!!GLES3").
    const char* ProgramPrefix() const { return m_Level == 3 ? "!!GLES3" : "!!GLES"; }

private:
    struct EngineGLState : TestSupport::GLES2ContextTest
    {
        using TestSupport::GLES2ContextTest::ResetEngineGLState;
    };
    static void ResetEngineGLState() { EngineGLState::ResetEngineGLState(); }
    static GLESDeviceScope*& ContextScope()
    {
        static GLESDeviceScope* scope = nullptr;
        return scope;
    }

    EglContext m_Context;
    GraphicsCapabilities m_SavedCaps;
    bool m_CapsSaved = false;
    int m_Level = 2;
    GfxDeviceGLES20* m_Device = nullptr;
};
