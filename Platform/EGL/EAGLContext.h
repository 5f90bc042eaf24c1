#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The platform's OpenGL ES contexts over EGL. A context speaks API 2 or 3;
// contexts made with the same share group share their GL objects. A context
// is current on the calling thread only (each thread has its own current
// context); contexts draw into a 1 x 1 pbuffer of their own, since the
// screen's buffers are renderbuffers the shell makes (see EAGLLayer).

class EAGLSharegroup;

class EAGLContext
{
public:
    // Null with the cause in *error when EGL cannot make one (no display,
    // no configuration, the API refused).
    static std::unique_ptr<EAGLContext> Create(int api, const std::shared_ptr<EAGLSharegroup>& sharegroup = nullptr,
                                               std::string* error = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int API() const { return m_API; }
    const std::shared_ptr<EAGLSharegroup>& Sharegroup() const { return m_Sharegroup; }

    // Null leaves no context current. False when EGL refuses.
    static bool SetCurrentContext(EAGLContext* context);
    static EAGLContext* CurrentContext();

    // The renderbuffer bound to GL_RENDERBUFFER gets colour storage of the
    // drawable's pixel size in its colour format (null: storage released).
    // Call with this context current. False when GL refused the storage (a
    // drawable larger than the largest renderbuffer); the GL error, which
    // this reads to know, goes to *glError.
    bool RenderbufferStorageFromDrawable(class EAGLLayer* drawable, uint32_t* glError = nullptr);
    // Shows the renderbuffer's contents. A renderbuffer whose layer is on
    // the window is drawn onto the window's framebuffer, scaled to it, and
    // the window swaps; otherwise (headless) a flush. Counted either way.
    bool PresentRenderbuffer(uint32_t renderbuffer);
    // Presents that reached the window.
    uint64_t WindowPresentCount() const { return m_WindowPresents; }
    // Whether SDL made this context on the screen's window.
    bool OnWindow() const { return m_Window != nullptr; }
    uint64_t PresentCount() const { return m_Presents; }

private:
    EAGLContext() = default;

    int m_API = 0;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    bool PresentOnWindow(uint32_t renderbuffer, void* window);

    void* m_Context = nullptr;
    void* m_Surface = nullptr;
    void* m_Window = nullptr;
    // Renderbuffer -> the window its layer shows on (null: off screen).
    std::map<uint32_t, void*> m_LayerWindows;
    uint32_t m_PresentFramebuffer = 0;
    uint64_t m_Presents = 0;
    uint64_t m_WindowPresents = 0;
};

// The GL objects several contexts share: the first context made in it is
// the one the others share with.
class EAGLSharegroup
{
public:
    void* ShareContext() const { return m_ShareContext; }

private:
    friend class EAGLContext;
    void* m_ShareContext = nullptr;
    int m_Contexts = 0;
};

// The drawable layer of a GL view: its size in points, the scale to pixels,
// and the colour format its storage gets ("RGBA8" or "RGB565").
class EAGLLayer
{
public:
    double boundsWidth = 0.0;
    double boundsHeight = 0.0;
    double contentsScale = 1.0;
    bool opaque = false;
    bool retainedBacking = false;
    std::string colorFormat = "RGBA8";
    // The window the layer shows in (ScreenWindow::Handle()); null: the
    // layer is not on a window.
    void* window = nullptr;

    int PixelWidth() const { return static_cast<int>(boundsWidth * contentsScale); }
    int PixelHeight() const { return static_cast<int>(boundsHeight * contentsScale); }
};
