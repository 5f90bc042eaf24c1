/*
 * Builds an OpenGL ES context and its pbuffer as a pair on the shared display from
 * EglDisplay::Get. Create stores both handles only after every EGL call has succeeded, so a null
 * m_Context means that neither exists. MakeCurrent binds the pair on the calling thread, and
 * Destroy unbinds it there before freeing it.
 */
#include "Platform/EGL/EglContext.h"
#include <EGL/egl.h>
#include "Platform/EGL/EglDisplay.h"

namespace
{
void SetError(std::string* error, const char* what)
{
    // Read even when error is null, because eglGetError also resets the thread's stored code.
    const std::string code = EglErrorCodeText();
    if (error != nullptr)
        *error = std::string("EGL: ") + what + " (error " + code + ")";
}
} // namespace

bool EglContext::Create(int clientVersion, int width, int height, std::string* error)
{
    Destroy();
    if (clientVersion != 2 && clientVersion != 3)
    {
        if (error != nullptr)
            *error = "EGL: client version must be 2 or 3";
        return false;
    }
    EGLDisplay display = EglDisplay::Get(error);
    if (display == EGL_NO_DISPLAY)
        return false;

    const EGLint renderable = clientVersion == 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds with a count of 0 when nothing matches, hence the second test.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
    {
        SetError(error, "no RGBA8/D24S8 pbuffer configuration");
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
    {
        SetError(error, "eglCreatePbufferSurface failed");
        return false;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, clientVersion, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT)
    {
        // The code is read before the surface is destroyed, since that call would replace it.
        SetError(error, "eglCreateContext failed");
        eglDestroySurface(display, surface);
        return false;
    }
    m_Context = context;
    m_Surface = surface;
    m_ClientVersion = clientVersion;
    m_Width = width;
    m_Height = height;
    return true;
}

void EglContext::Destroy()
{
    if (m_Context == nullptr)
        return;
    EGLDisplay display = EglDisplay::Get();
    // EGL puts off destroying a context that is still current, so it is released first.
    if (eglGetCurrentContext() == m_Context)
        ReleaseCurrent();
    eglDestroyContext(display, m_Context);
    eglDestroySurface(display, m_Surface);
    m_Context = nullptr;
    m_Surface = nullptr;
}

bool EglContext::MakeCurrent()
{
    // Without this test the null handles would unbind the thread's current context and could
    // report success.
    if (m_Context == nullptr)
        return false;
    return eglMakeCurrent(EglDisplay::Get(), m_Surface, m_Surface, m_Context) == EGL_TRUE;
}

bool EglContext::ReleaseCurrent()
{
    EGLDisplay display = EglDisplay::Get();
    if (display == EGL_NO_DISPLAY)
        return false;
    return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
}
