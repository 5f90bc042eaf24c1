/*
 * Forwards each platform request of the OpenGL ES devices to a function pointer in one static
 * table, which SetPlatformGLESHooks replaces whole, so a pointer left null in the new table goes
 * back to its default.
 */
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"

namespace
{
PlatformGLESHooks& Hooks()
{
    static PlatformGLESHooks hooks;
    return hooks;
}
} // namespace

void SetPlatformGLESHooks(const PlatformGLESHooks& hooks)
{
    Hooks() = hooks;
}

const PlatformGLESHooks& GetPlatformGLESHooks()
{
    return Hooks();
}

bool PlatformInitGLES()
{
    return Hooks().initGLES == nullptr || Hooks().initGLES();
}

void PlatformPresentFrame()
{
    if (Hooks().presentFrame != nullptr)
        Hooks().presentFrame();
}

bool PlatformCheckFramebufferRebuild(bool* rebuild)
{
    *rebuild = false;
    // The flag is cleared first, so callers read a defined value even with no hook.
    return Hooks().checkFramebufferRebuild == nullptr || Hooks().checkFramebufferRebuild(rebuild);
}

bool PlatformCanBeginFrame()
{
    return Hooks().canBeginFrame == nullptr || Hooks().canBeginFrame();
}

void PlatformMakeGLContextCurrent()
{
    if (Hooks().makeContextCurrent != nullptr)
        Hooks().makeContextCurrent();
}

void PlatformClearGLContext()
{
    if (Hooks().clearContext != nullptr)
        Hooks().clearContext();
}
