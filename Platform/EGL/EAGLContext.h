#pragma once
#include <cstdint>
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
    // Call with this context current.
    bool RenderbufferStorageFromDrawable(class EAGLLayer* drawable);
    // Shows the renderbuffer's contents: here a flush and a count (the
    // headless screen has nothing to show them on).
    bool PresentRenderbuffer(uint32_t renderbuffer);
    uint64_t PresentCount() const { return m_Presents; }

private:
    EAGLContext() = default;

    int m_API = 0;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
    void* m_Context = nullptr;
    void* m_Surface = nullptr;
    uint64_t m_Presents = 0;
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

    int PixelWidth() const { return static_cast<int>(boundsWidth * contentsScale); }
    int PixelHeight() const { return static_cast<int>(boundsHeight * contentsScale); }
};
