/*
 * Opens the surfaceless display once per process and hands the same result to every caller. The
 * first Get runs OpenOnce, which fills a static DisplayState with either a ready display or an
 * error text, and later calls only read it.
 */
#include "Platform/EGL/EglDisplay.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdio>
#include <mutex>

namespace
{
struct DisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    std::string error;
};

DisplayState& OpenOnce()
{
    static DisplayState state;
    static std::once_flag once;
    // Returning from the lambda counts as done, so a failure is kept and reported again, not
    // retried.
    std::call_once(once, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
        {
            state.error = "EGL: eglGetPlatformDisplayEXT is missing";
            return;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
        {
            state.error = "EGL: no surfaceless display";
            return;
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (!eglInitialize(display, &major, &minor))
        {
            state.error = "EGL: eglInitialize failed (error " + EglErrorCodeText() + ")";
            return;
        }
        // The bound API is per thread and starts as OpenGL ES, so this mainly checks for support.
        if (!eglBindAPI(EGL_OPENGL_ES_API))
        {
            state.error = "EGL: OpenGL ES is not available";
            eglTerminate(display);
            return;
        }
        state.display = display;
    });
    return state;
}
} // namespace

void* EglDisplay::Get(std::string* error)
{
    DisplayState& state = OpenOnce();
    // On success *error is left untouched.
    if (state.display == EGL_NO_DISPLAY && error != nullptr)
        *error = state.error;
    return state.display;
}

bool EglDisplay::IsAvailable()
{
    return Get() != nullptr;
}

std::string EglErrorCodeText()
{
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
    return code;
}
