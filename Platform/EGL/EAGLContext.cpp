/*
 * Makes OpenGL ES contexts in one of two ways: through SDL on the screen's window when that is
 * open, otherwise through EGL with a small pbuffer. m_Window records which, and making a context
 * current or destroying it follows the same split. Giving a renderbuffer storage also notes the
 * window its layer shows on. Presenting looks that note up, then either draws onto the window and
 * swaps or only flushes. A per-thread pointer tracks the current context, and share groups hold
 * the context that new members share with.
 */
#include "Platform/EGL/EAGLContext.h"
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <cstdio>
#include <SDL2/SDL.h>
#include "Platform/EGL/EglDisplay.h"
#include "Platform/EGL/ScreenWindow.h"

namespace
{
constexpr GLenum kRGBA8 = 0x8058;
constexpr GLenum kRGB565 = 0x8D62;

// Does not own the context. It changes only in SetCurrentContext, after SDL or EGL has accepted
// the switch.
thread_local EAGLContext* t_Current = nullptr;

void SetEglError(std::string* error, const std::string& what)
{
    const std::string code = EglErrorCodeText();
    if (error != nullptr)
        *error = what + " (EGL error " + code + ")";
}

// SDL makes the context on the window through EGL; sharing goes through
// the context current while it is made, and it leaves the new one current.
void* CreateWindowContext(int api, void* share, void* restore, std::string* error)
{
    SDL_Window* window = static_cast<SDL_Window*>(ScreenWindow::Handle());
    // SDL reads these attributes when it creates a context, so they must be set before that call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, api);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, share != nullptr ? 1 : 0);
    if (share != nullptr)
        SDL_GL_MakeCurrent(window, share);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // SDL's attributes are global; left set, this one would make the next context share with
    // whatever was current.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    if (context == nullptr)
    {
        if (error != nullptr)
            *error = "SDL refused OpenGL ES " + std::to_string(api) + " on the window: " + SDL_GetError();
    }
    else
    {
        // The display link paces the frames, never the swap.
        SDL_GL_SetSwapInterval(0);
    }
    // Runs after failure too: the caller's context, or none, becomes current again, so t_Current
    // stays true.
    SDL_GL_MakeCurrent(window, restore);
    return context;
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
    // Whether the window is open at this moment decides the kind of context for its whole life.
    if (ScreenWindow::IsOpen())
    {
        void* share = sharegroup != nullptr ? sharegroup->m_ShareContext : nullptr;
        void* context = CreateWindowContext(api, share, t_Current != nullptr ? t_Current->m_Context : nullptr, error);
        if (context == nullptr)
            return nullptr;
        std::unique_ptr<EAGLContext> made(new EAGLContext());
        made->m_API = api;
        made->m_Context = context;
        made->m_Window = ScreenWindow::Handle();
        made->m_Sharegroup = sharegroup != nullptr ? sharegroup : std::make_shared<EAGLSharegroup>();
        // The first context in a group, or the first after its share context was destroyed,
        // becomes the one later members share with.
        if (made->m_Sharegroup->m_ShareContext == nullptr)
            made->m_Sharegroup->m_ShareContext = context;
        ++made->m_Sharegroup->m_Contexts;
        return made;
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
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1)
    {
        SetEglError(error, "no RGBA8/D24S8 pbuffer configuration for OpenGL ES " + std::to_string(api));
        return nullptr;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE)
    {
        SetEglError(error, "no pbuffer for an OpenGL ES context");
        return nullptr;
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, api, EGL_NONE};
    EGLContext share = sharegroup != nullptr ? static_cast<EGLContext>(sharegroup->m_ShareContext) : EGL_NO_CONTEXT;
    EGLContext context = eglCreateContext(display, config, share, contextAttribs);
    if (context == EGL_NO_CONTEXT)
    {
        // The message is built before the surface is destroyed, because that EGL call would
        // replace the error code.
        SetEglError(error, "eglCreateContext refused OpenGL ES " + std::to_string(api));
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
    // Unbinds first, so t_Current does not point at a destroyed context.
    if (t_Current == this)
        SetCurrentContext(nullptr);
    // Later contexts can no longer share through a destroyed one.
    if (m_Sharegroup != nullptr && (--m_Sharegroup->m_Contexts == 0 || m_Sharegroup->m_ShareContext == m_Context))
        m_Sharegroup->m_ShareContext = nullptr;
    // A window context belongs to SDL and has no pbuffer, so it must not reach the EGL calls
    // below.
    if (m_Window != nullptr)
    {
        // Its present framebuffer goes with it (framebuffers are not shared).
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_Context));
        return;
    }
    EGLDisplay display = EglDisplay::Get();
    // EGL keeps a context alive while another thread has it current.
    eglDestroyContext(display, m_Context);
    eglDestroySurface(display, m_Surface);
}

bool EAGLContext::SetCurrentContext(EAGLContext* context)
{
    // The context given decides between SDL and EGL. For null it is the one being released, and if
    // none is current, whether the window is open.
    const bool windowContext = context != nullptr ? context->m_Window != nullptr
                                                  : (t_Current != nullptr ? t_Current->m_Window != nullptr : ScreenWindow::IsOpen());
    if (windowContext)
    {
        void* window = context != nullptr ? context->m_Window : (t_Current != nullptr ? t_Current->m_Window : ScreenWindow::Handle());
        const bool made = SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window),
                                             context != nullptr ? context->m_Context : nullptr) == 0;
        // After a refusal the earlier context stays recorded as current.
        if (made)
            t_Current = context;
        return made;
    }
    EGLDisplay display = EglDisplay::Get();
    // Without a display, releasing counts as done, but no context can be made current.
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

bool EAGLContext::RenderbufferStorageFromDrawable(EAGLLayer* drawable, uint32_t* glError)
{
    GLint bound = 0;
    // The bound renderbuffer's name is the key under which its window is remembered.
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (drawable == nullptr)
    {
        // Released: the smallest storage stands for none.
        glRenderbufferStorage(GL_RENDERBUFFER, kRGBA8, 0, 0);
        // Forgetting the window makes a later present of this renderbuffer a plain flush.
        m_LayerWindows.erase(static_cast<uint32_t>(bound));
        return true;
    }
    // Both the layer and this context must be on a window. Otherwise an older entry is removed, so
    // a renderbuffer moved off screen is no longer drawn there.
    if (drawable->window != nullptr && m_Window != nullptr)
        m_LayerWindows[static_cast<uint32_t>(bound)] = drawable->window;
    else
        m_LayerWindows.erase(static_cast<uint32_t>(bound));
    // A format name other than "RGB565" gets RGBA8.
    const GLenum format = drawable->colorFormat == "RGB565" ? kRGB565 : kRGBA8;
    // A layer of 320 x 480 points at scale 2 gets 640 x 960 pixels.
    glRenderbufferStorage(GL_RENDERBUFFER, format, drawable->PixelWidth(), drawable->PixelHeight());
    const GLenum error = glGetError();
    if (glError != nullptr)
        *glError = error;
    return error == GL_NO_ERROR;
}

bool EAGLContext::PresentRenderbuffer(uint32_t renderbuffer)
{
    // Counted before the outcome is known, so failed presents are included.
    ++m_Presents;
    const auto layerWindow = m_LayerWindows.find(renderbuffer);
    // Name 0 means no renderbuffer. It can be in the map if storage was requested with none bound.
    if (layerWindow != m_LayerWindows.end() && renderbuffer != 0)
        return PresentOnWindow(renderbuffer, layerWindow->second);
    glFlush();
    return true;
}

// Attaches the renderbuffer to a framebuffer of its own and blits from there to the window, since
// a blit reads from framebuffers only. The bindings, scissor test, clear colour and colour mask it
// changes are put back, so the caller's drawing goes on undisturbed.
bool EAGLContext::PresentOnWindow(uint32_t renderbuffer, void* windowHandle)
{
    SDL_Window* window = static_cast<SDL_Window*>(windowHandle);
    // The window's framebuffer is framebuffer 0 of a context current on it.
    if (SDL_GL_GetCurrentWindow() != window || SDL_GL_GetCurrentContext() != m_Context)
        SDL_GL_MakeCurrent(window, m_Context);
    GLint readFramebuffer = 0;
    GLint drawFramebuffer = 0;
    GLint boundRenderbuffer = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &boundRenderbuffer);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    GLint width = 0;
    GLint height = 0;
    // Size queries answer for the bound renderbuffer, so it is bound briefly and the caller's is
    // put back.
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(boundRenderbuffer));
    int windowWidth = 0;
    int windowHeight = 0;
    // Asks for pixels, which can be more than the window's size in points on a high-density
    // screen.
    SDL_GL_GetDrawableSize(window, &windowWidth, &windowHeight);

    // Made once per context: a steady frame makes no GL object.
    if (m_PresentFramebuffer == 0)
        glGenFramebuffers(1, &m_PresentFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_PresentFramebuffer);
    // Attached anew at each present, because the renderbuffer may differ from last time.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The scissor box would clip both the clear and the blit.
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    const bool sameSize = width == windowWidth && height == windowHeight;
    // A window of another shape shows the frame whole, with black bars.
    const FittedRect fitted = FitInside(static_cast<float>(windowWidth), static_cast<float>(windowHeight),
                                        static_cast<float>(width), static_cast<float>(height));
    // Adding a half before the cast rounds to the nearest pixel: 239.6 becomes 240. With a fitted
    // width of 1440, the right edge is then 1680.
    const GLint left = static_cast<GLint>(fitted.x + 0.5F);
    const GLint bottom = static_cast<GLint>(fitted.y + 0.5F);
    const GLint right = sameSize ? windowWidth : left + static_cast<GLint>(fitted.width + 0.5F);
    const GLint top = sameSize ? windowHeight : bottom + static_cast<GLint>(fitted.height + 0.5F);
    // Clears only when the frame leaves bars; otherwise the blit covers the window. The colour
    // mask also limits glClear, so it is opened for the clear and then restored.
    if (!sameSize && (left > 0 || bottom > 0))
    {
        GLfloat clear[4] = {};
        GLboolean mask[4] = {};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    // At equal size pixels are copied one to one; a scaled frame is smoothed.
    glBlitFramebuffer(0, 0, width, height, left, bottom, right, top, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    // Read right after the blit but acted on only once the caller's state is back, so a failure
    // leaves that state intact too.
    const GLenum error = glGetError();
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readFramebuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    if (error != GL_NO_ERROR)
    {
        std::printf("Present: drawing the %d x %d renderbuffer onto the %d x %d window failed (GL error 0x%04X)\n",
                    width, height, windowWidth, windowHeight, error);
        return false;
    }
    // Reached only after a good blit, so m_WindowPresents counts frames handed to the window and
    // can fall behind m_Presents.
    SDL_GL_SwapWindow(window);
    ++m_WindowPresents;
    return true;
}
