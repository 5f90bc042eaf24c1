#pragma once
#include <string>

// An OpenGL ES context of client version 2 or 3 with its own RGBA8 colour,
// 24-bit depth and 8-bit stencil pbuffer on the headless display. A context
// is current on at most one thread at a time: make it current on the thread
// that renders, release it before another thread takes it.
class EglContext
{
public:
    EglContext() = default;
    ~EglContext() { Destroy(); }
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // False with the reason in *error (the context stays empty).
    bool Create(int clientVersion, int width, int height, std::string* error = nullptr);
    void Destroy();
    bool IsValid() const { return m_Context != nullptr; }

    // Makes the context and its pbuffer current on the calling thread.
    bool MakeCurrent();
    // Makes no context current on the calling thread.
    static bool ReleaseCurrent();

    int GetClientVersion() const { return m_ClientVersion; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

private:
    void* m_Context = nullptr;
    void* m_Surface = nullptr;
    int m_ClientVersion = 0;
    int m_Width = 0;
    int m_Height = 0;
};
