#include "Classes/Orvel/ShellGraphics.h"
#include "Classes/Orvel/DisplaySurface.h"
#include "Classes/Orvel/MetalDevice.h"
#include "Classes/OrvelAppController.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/MetalDeviceHooks.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
constexpr uint32_t kEveryAPI = ~0U;
// One bit per API id the launch may select.
uint32_t s_SelectableAPIs = kEveryAPI;

constexpr uint32_t APIBit(int32_t api)
{
    return 1U << static_cast<uint32_t>(api);
}

// The device's context and main display are the shell's: the context of the
// selected API becomes current and the main display's record is set up; its
// buffers follow when the engine reports its graphics ready, and each frame
// hands them to the device as its back buffer.
bool InitGLESFromShell()
{
    return PrepareMainDisplayGLES();
}

// Present goes through the engine, which adds the frame's totals and asks
// the shell to show the main display.
void PresentFromShell()
{
    EnginePresentFrame();
}
} // namespace

void InstallShellGraphics()
{
    PlatformGLESHooks hooks;
    hooks.initGLES = &InitGLESFromShell;
    hooks.presentFrame = &PresentFromShell;
    hooks.makeContextCurrent = &MakeMainDisplayContextCurrent;
    hooks.clearContext = &ClearCurrentContext;
    SetPlatformGLESHooks(hooks);
    RegisterGfxDeviceGLES20();
    RegisterGfxDeviceGLES30();
    // The Metal device presents through the engine as well; Metal is
    // selectable only when a device was given (no driver here).
    MetalDeviceHooks metal = GetMetalDeviceHooks();
    metal.presentFrame = &PresentFromShell;
    SetMetalDeviceHooks(metal);
    RegisterGfxDeviceMetal();
    s_SelectableAPIs = APIBit(apiOpenGLES2) | APIBit(apiOpenGLES3) | APIBit(apiMetal);
}

bool ShellHasDeviceForAPI(int32_t api)
{
    if (api < 0 || api >= 32 || (s_SelectableAPIs & APIBit(api)) == 0)
        return false;
    // No Metal framework loads here: the shell's graphics select Metal only
    // with a device given for the selection.
    return api != apiMetal || s_SelectableAPIs == kEveryAPI || HasMetalDeviceForSelection();
}

void ResetShellGraphics()
{
    SetPlatformGLESHooks(PlatformGLESHooks());
    SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
    SetGfxDeviceFactory(kGfxRendererGLES30, nullptr);
    SetGfxDeviceFactory(kGfxRendererMetal, nullptr);
    MetalDeviceHooks metal = GetMetalDeviceHooks();
    metal.presentFrame = nullptr;
    SetMetalDeviceHooks(metal);
    s_SelectableAPIs = kEveryAPI;
}
