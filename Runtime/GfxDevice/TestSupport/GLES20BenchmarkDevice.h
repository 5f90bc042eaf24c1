/*
 * Opens a GL context and makes an ES 2.0 device the active one for a benchmark, then tears both
 * down in the destructor. Open must succeed before device is used; after a false return the
 * benchmark has been marked skipped and should end.
 */
#pragma once
// The ES 2.0 device on a 64 x 64 software GL context for benchmarks; a
// benchmark without one is skipped with the reason.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

struct GLES20BenchmarkDevice
{
    EglContext context;
    GfxDeviceGLES20* device = nullptr;

    bool Open(benchmark::State& state)
    {
        // The last argument 0 keeps a value already set in the environment. Both are set before
        // the context is created, so the driver can see them.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("LP_NUM_THREADS", "1", 0);
        std::string error;
        if (!context.Create(2, 64, 64, &error) || !context.MakeCurrent())
        {
            state.SkipWithError(error.c_str());
            return false;
        }
        ReloadGLFunctions();
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        if (!InitializeGfxDeviceWith(info))
        {
            state.SkipWithError("no device");
            return false;
        }
        device = static_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        device->SetViewport(GfxIntRect{0, 0, 64, 64});
        return true;
    }
    // A render worker takes the context through the platform hooks.
    void InstallContextHooks()
    {
        // The hooks capture nothing and find the context through this static slot, so it is filled
        // before they are installed.
        HookedContext() = &context;
        PlatformGLESHooks hooks;
        hooks.makeContextCurrent = [] { HookedContext()->MakeCurrent(); };
        hooks.clearContext = [] { EglContext::ReleaseCurrent(); };
        SetPlatformGLESHooks(hooks);
    }
    // Call it before this object goes, since the destructor leaves the hooks in place.
    static void RemoveContextHooks()
    {
        SetPlatformGLESHooks(PlatformGLESHooks());
        HookedContext() = nullptr;
    }
    static EglContext*& HookedContext()
    {
        static EglContext* hooked = nullptr;
        return hooked;
    }
    ~GLES20BenchmarkDevice()
    {
        // The device is deleted while its context is still current; the context member itself is
        // destroyed after this body.
        delete GetActiveGfxDevice();
        SetActiveGfxDevice(nullptr);
        EglContext::ReleaseCurrent();
    }
};
