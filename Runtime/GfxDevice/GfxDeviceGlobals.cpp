/*
 * Holds the process-wide graphics device pointers and settings, and creates the device at
 * start-up. Initialization reads facts about the machine and session, turns the API level into a
 * renderer, decides on threading, and makes the created device the active one. The backend device
 * is tracked apart from the active one, together with the thread that set it.
 */
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include <pthread.h>
#include <atomic>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// Plain values written on the main thread at start-up. The render worker
// writes the backend and its thread when it starts, while the main thread
// may already be making textures and buffers: those two are atomic.
namespace
{
GfxDevice* s_ActiveDevice = nullptr;
std::atomic<GfxDevice*> s_BackendDevice{nullptr};
std::atomic<pthread_t> s_RenderThread{pthread_t()};
int s_ClientMode = 0;
int s_ThreadingOverride = 0;
int s_SelectedApiLevel = 2;
int s_CreationFlags = 0;
// Indexed by renderer number; a null entry means that no factory is set for it.
GfxDeviceFactory s_GfxDeviceFactories[32] = {};
} // namespace

GfxDevice* GetActiveGfxDevice()
{
    return s_ActiveDevice;
}

bool GfxDeviceExists()
{
    return s_ActiveDevice != nullptr;
}

void SetActiveGfxDevice(GfxDevice* device)
{
    s_ActiveDevice = device;
}

// Falls back to the active device while no separate backend is set.
GfxDevice* GetBackendGfxDevice()
{
    GfxDevice* backend = s_BackendDevice.load(std::memory_order_acquire);
    return backend != nullptr ? backend : s_ActiveDevice;
}

// Must be called on the thread that is to render, because the caller is recorded as the render
// thread. The thread is stored first, so a reader that sees the new backend also sees its thread.
void SetBackendGfxDevice(GfxDevice* device)
{
    MarkCurrentThreadAsRenderThread();
    s_BackendDevice.store(device, std::memory_order_release);
}

void MarkCurrentThreadAsRenderThread()
{
    s_RenderThread.store(pthread_self(), std::memory_order_release);
}

bool IsRenderThread()
{
    return pthread_equal(s_RenderThread.load(std::memory_order_acquire), pthread_self()) != 0;
}

// The pointer is swapped out before the delete, so other threads stop getting it from
// GetBackendGfxDevice and a second call deletes only null.
void DestroyBackendGfxDevice()
{
    GfxDevice* backend = s_BackendDevice.exchange(nullptr, std::memory_order_acq_rel);
    delete backend;
}

void SetGfxClientMode(int mode)
{
    s_ClientMode = mode;
}

int GetGfxClientMode()
{
    return s_ClientMode;
}

// Numbers outside the table are ignored, and a later call for the same renderer replaces the
// earlier factory.
void SetGfxDeviceFactory(int renderer, GfxDeviceFactory factory)
{
    if (renderer >= 0 && renderer < 32)
        s_GfxDeviceFactories[renderer] = factory;
}

// Returns null for an unlisted renderer, or for a listed one without a factory.
GfxDevice* CreateGfxDevice(int renderer, int flag)
{
    if (renderer != kGfxRendererGLES20 && renderer != kGfxRendererGLES30 && renderer != kGfxRendererMetal)
        return nullptr;
    return s_GfxDeviceFactories[renderer] != nullptr ? s_GfxDeviceFactories[renderer](flag) : nullptr;
}

void SetSelectedRenderingAPI(int apiLevel)
{
    s_SelectedApiLevel = apiLevel;
}

GfxDeviceStartupInfo ReadGfxDeviceStartupInfo()
{
    GfxDeviceStartupInfo info;
    info.apiLevel = s_SelectedApiLevel;
    info.processorCount = GetCpuCount();
    info.batchModeOrAutomated = !IsInteractiveSession();
    info.physicalMemoryMB = PhysicalMemoryMegabytes();
    return info;
}

namespace
{
const char* RendererName(int renderer)
{
    switch (renderer)
    {
    case kGfxRendererGLES20: return "OpenGL ES 2.0";
    case kGfxRendererGLES30: return "OpenGL ES 3.0";
    case kGfxRendererMetal: return "Metal";
    default: return "none";
    }
}
} // namespace

// The default API level of 2 gives OpenGL ES 2.0; a level not listed gives the null renderer.
int RendererForApiLevel(int apiLevel)
{
    switch (apiLevel)
    {
    case 2: return kGfxRendererGLES20;
    case 3: return kGfxRendererGLES30;
    case 4: return kGfxRendererMetal;
    default: return kGfxRendererNull;
    }
}

// Zero until InitializeGfxDeviceWith has run, then the flags it last used.
int GetGfxDeviceCreationFlags()
{
    return s_CreationFlags;
}

bool InitializeGfxDevice()
{
    return InitializeGfxDeviceWith(ReadGfxDeviceStartupInfo());
}

// Takes its facts as a parameter, so start-up can be run with values other than this machine's.
// Returns false when no device could be created.
bool InitializeGfxDeviceWith(const GfxDeviceStartupInfo& info)
{
    s_ThreadingOverride = 0;
    const bool threaded = s_ThreadingOverride == 1 ||
                          (info.processorCount > 1 && !info.batchModeOrAutomated && s_ThreadingOverride != 2);
    const int renderer = RendererForApiLevel(info.apiLevel);
    // Four processors in an interactive session give both flags; a single processor or a
    // batch-mode run gives kGfxCreateDirect alone.
    s_CreationFlags = (threaded ? kGfxCreateThreaded : 0) | kGfxCreateDirect;
    GfxDevice* device = CreateGfxDeviceClient(renderer, s_CreationFlags, 0);
    // Stored even when null, so that GfxDeviceExists reports the failure.
    SetActiveGfxDevice(device);
    // Which device the player draws with, for the start-up log.
    if (device != nullptr)
        ConsolePrint("Graphics device: %s (renderer %d)\n", RendererName(renderer), renderer);
    else
        ConsolePrint("Graphics device: none could be created for %s (renderer %d)\n", RendererName(renderer), renderer);

    // Runs whether or not a device was created.
    UpdateDeferredLightingCap(GetGraphicsCaps(), info.physicalMemoryMB);
    return device != nullptr;
}
