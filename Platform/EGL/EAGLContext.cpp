#include "Platform/EGL/EAGLContext.h"
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include "Platform/EGL/EglDisplay.h"

namespace
{
constexpr GLenum kRGBA8 = 0x8058;
constexpr GLenum kRGB565 = 0x8D62;

thread_local EAGLContext* t_Current = nullptr;

void SetError(std::string* error, const std::string& what)
{
    if (error != nullptr)
        *error = what + " (EGL error 0x" + std::to_string(eglGetError()) + ")";
}
} // namespace

std::unique_ptr<EAGLContext> EAGLContext::Create(int api, const std::shared_ptr<EAGLSharegroup>& sharegroup,
                                                 std::string* error)
{
    if (api != 2 && api != 3)
    {
        if (error != nullptr)
            *error = "OpenGL ES API " + std::to_string(api) + " is not offered";
        return nullptr;
    }
    EGLDisplay display = EglDisplay::Get(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    const EGLint renderable = api == 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, renderable,
                                    EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                    EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
    {
        SetError(error, "no RGBA8/D24S8 pbuffer configuration for OpenGL ES " + std::to_string(api));
        return nullptr;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
    {
        SetError(error, "no pbuffer for an OpenGL ES context");
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_NONE};
    EGLContext share = sharegroup != nullptr ? static_cast<EGLContext>(sharegroup->m_ShareContext) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, share, contextAttribs);
    if (context == EGL_NO_CONTEXT)
    {
        SetError(error, "eglCreateContext refused OpenGL ES " + std::to_string(api));
        eglDestroySurface(display, surface);
        return nullptr;
    }
    std::unique_ptr<EAGLContext> made(new EAGLContext());
    made->m_API = api;
    made->m_Context = context;
    made->m_Surface = surface;
    // Without a group the context starts a new one, owned by its contexts.
    made->m_Sharegroup = sharegroup != nullptr ? sharegroup : std::make_shared<EAGLSharegroup>();
    if (made->m_Sharegroup->m_ShareContext == nullptr)
        made->m_Sharegroup->m_ShareContext = context;
    ++made->m_Sharegroup->m_Contexts;
    return made;
}

EAGLContext::~EAGLContext()
{
    EGLDisplay display = EglDisplay::Get();
    if (t_Current == this)
        SetCurrentContext(nullptr);
    // Later contexts can no longer share through a destroyed one.
    if (m_Sharegroup != nullptr && (--m_Sharegroup->m_Contexts == 0 || m_Sharegroup->m_ShareContext == m_Context))
        m_Sharegroup->m_ShareContext = nullptr;
    // EGL keeps a context alive while another thread has it current.
    eglDestroyContext(display, m_Context);
    eglDestroySurface(display, m_Surface);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    EGLDisplay display = EglDisplay::Get();
    if (display == EGL_NO_DISPLAY)
        return context == nullptr;
    const bool made = context != nullptr
                          ? eglMakeCurrent(display, context->m_Surface, context->m_Surface, context->m_Context) == EGL_TRUE
                          : eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) == EGL_TRUE;
    if (made)
        t_Current = context;
    return made;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return t_Current;
}

bool EAGLContext::RenderbufferStorageFromDrawable(EAGLLayer* drawable)
{
    if (drawable == nullptr)
    {
        // Released: the smallest storage stands for none.
        glRenderbufferStorage(GL_RENDERBUFFER, kRGBA8, 0, 0);
        return true;
    }
    const GLenum format = drawable->colorFormat == "RGB565" ? kRGB565 : kRGBA8;
    glRenderbufferStorage(GL_RENDERBUFFER, format, drawable->PixelWidth(), drawable->PixelHeight());
    return glGetError() == GL_NO_ERROR;
}

bool EAGLContext::PresentRenderbuffer(uint32_t)
{
    glFlush();
    ++m_Presents;
    return true;
}
