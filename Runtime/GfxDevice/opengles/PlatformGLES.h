#pragma once
// What the OpenGL ES devices ask of the platform layer: the shell installs
// its functions (a device runs over whatever GL context is current when
// none are installed).
struct PlatformGLESHooks
{
    // Takes the shell's GL context for the selected API, has the shell set up
    // the main display's rendering and makes its context current; false
    // without a GL context.
    bool (*initGLES)() = nullptr;
    // Presents the main display's colour buffer with the frame's totals.
    void (*presentFrame)() = nullptr;
    // Whether the frame buffer must be rebuilt; false when the shell cannot tell.
    bool (*checkFramebufferRebuild)(bool* rebuild) = nullptr;
    bool (*canBeginFrame)() = nullptr;
    void (*makeContextCurrent)() = nullptr;
    void (*clearContext)() = nullptr;
};

void SetPlatformGLESHooks(const PlatformGLESHooks& hooks);
const PlatformGLESHooks& GetPlatformGLESHooks();

// Each forwards to the installed hook: true, no rebuild, and nothing done
// without one.
bool PlatformInitGLES();
void PlatformPresentFrame();
bool PlatformCheckFramebufferRebuild(bool* rebuild);
bool PlatformCanBeginFrame();
void PlatformMakeGLContextCurrent();
void PlatformClearGLContext();
