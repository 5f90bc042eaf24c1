#pragma once
// Stands in for the shell's OpenGL ES platform layer until the shell's
// display code drives the device: a headless EGL context of the selected
// API (2 or 3), and a main display made of an RGBA8 colour and a D24S8
// depth-stencil renderbuffer behind one framebuffer, handed to the device
// through that API's display-surface entry points when the device is
// created. Presents are counted; the window rectangle is kept for tests
// to read.
#include <string>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"

namespace TestSupport
{
class FakePlatformGLES
{
public:
    // api: 2 (OpenGL ES 2.0) or 3 (OpenGL ES 3.0).
    FakePlatformGLES(int width, int height, int api = 2) : m_Width(width), m_Height(height), m_Api(api) {}
    ~FakePlatformGLES() { Uninstall(); }
    FakePlatformGLES(const FakePlatformGLES&) = delete;
    FakePlatformGLES& operator=(const FakePlatformGLES&) = delete;

    // Creates the context (not yet current) and installs the hooks.
    bool Install(std::string* error)
    {
        if (!m_Context.Create(m_Api == 3 ? 3 : 2, 1, 1, error))
            return false;
        Instance() = this;
        PlatformGLESHooks hooks;
        hooks.initGLES = &InitGLES;
        hooks.presentFrame = [] { ++Instance()->m_Presents; };
        hooks.makeContextCurrent = [] { Instance()->m_Context.MakeCurrent(); };
        hooks.clearContext = [] { EglContext::ReleaseCurrent(); };
        SetPlatformGLESHooks(hooks);
        return true;
    }

    // Frees the display records and GL objects (the context must be current).
    void Uninstall()
    {
        if (Instance() != this)
            return;
        SetPlatformGLESHooks(PlatformGLESHooks());
        if (m_Api == 3)
        {
            DestroyDisplaySurfaceGLES30(m_ColorSurface);
            DestroyDisplaySurfaceGLES30(m_DepthSurface);
        }
        else
        {
            DestroyDisplaySurfaceGLES20(m_ColorSurface);
            DestroyDisplaySurfaceGLES20(m_DepthSurface);
        }
        m_ColorSurface = m_DepthSurface = nullptr;
        if (m_Framebuffer != 0)
        {
            GLESFunctions& gl = GetGL();
            gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl.DeleteFramebuffers(1, &m_Framebuffer);
            gl.DeleteRenderbuffers(1, &m_ColorRenderbuffer);
            gl.DeleteRenderbuffers(1, &m_DepthRenderbuffer);
            m_Framebuffer = m_ColorRenderbuffer = m_DepthRenderbuffer = 0;
        }
        EglContext::ReleaseCurrent();
        Instance() = nullptr;
    }

    // The shell's per-frame hand-in of its display (as at creation).
    void HandInDisplay()
    {
        if (m_Api == 3)
        {
            m_ColorSurface = CreateDisplayColorSurfaceGLES30(m_ColorSurface, 0, m_ColorRenderbuffer, m_Width, m_Height,
                                                             true, 1, true);
            m_DepthSurface = CreateDisplayDepthSurfaceGLES30(m_DepthSurface, 0, m_DepthRenderbuffer, m_Width, m_Height,
                                                             true, 1, true);
            RegisterDisplayFramebufferGLES30(m_ColorSurface, m_DepthSurface, m_Framebuffer);
            SetAndBindBackBufferGLES30(m_ColorSurface, m_DepthSurface);
            return;
        }
        m_ColorSurface = CreateDisplayColorSurfaceGLES20(m_ColorSurface, 0, m_ColorRenderbuffer, m_Width, m_Height,
                                                         true, 1, true);
        m_DepthSurface = CreateDisplayDepthSurfaceGLES20(m_DepthSurface, 0, m_DepthRenderbuffer, m_Width, m_Height,
                                                         true, 1, true);
        RegisterDisplayFramebufferGLES20(m_ColorSurface, m_DepthSurface, m_Framebuffer);
        SetAndBindBackBufferGLES20(m_ColorSurface, m_DepthSurface);
    }

    unsigned Framebuffer() const { return m_Framebuffer; }
    RenderSurfaceHandle ColorSurface() const { return m_ColorSurface; }
    RenderSurfaceHandle DepthSurface() const { return m_DepthSurface; }
    int Presents() const { return m_Presents; }
    int InitCalls() const { return m_InitCalls; }
    // x, y, width, height of the window rectangle the display gave.
    const int* WindowRect() const { return m_WindowRect; }

private:
    static FakePlatformGLES*& Instance()
    {
        static FakePlatformGLES* instance = nullptr;
        return instance;
    }

    static bool InitGLES()
    {
        FakePlatformGLES& self = *Instance();
        ++self.m_InitCalls;
        if (!self.m_Context.IsValid() || !self.m_Context.MakeCurrent())
            return false;
        GLESFunctions& gl = GetGL();
        gl.GenRenderbuffers(1, &self.m_ColorRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, self.m_ColorRenderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, self.m_Width, self.m_Height);
        gl.GenRenderbuffers(1, &self.m_DepthRenderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, self.m_DepthRenderbuffer);
        gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, self.m_Width, self.m_Height);
        gl.GenFramebuffers(1, &self.m_Framebuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, self.m_Framebuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, self.m_ColorRenderbuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, self.m_DepthRenderbuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, self.m_DepthRenderbuffer);
        // The context's own framebuffer stays bound: the device must find
        // the display through what the shell handed in.
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        self.HandInDisplay();
        self.m_WindowRect[0] = 0;
        self.m_WindowRect[1] = 0;
        self.m_WindowRect[2] = self.m_Width;
        self.m_WindowRect[3] = self.m_Height;
        return true;
    }

    EglContext m_Context;
    int m_Width;
    int m_Height;
    int m_Api;
    unsigned m_ColorRenderbuffer = 0;
    unsigned m_DepthRenderbuffer = 0;
    unsigned m_Framebuffer = 0;
    RenderSurfaceHandle m_ColorSurface = nullptr;
    RenderSurfaceHandle m_DepthSurface = nullptr;
    int m_Presents = 0;
    int m_InitCalls = 0;
    int m_WindowRect[4] = {0, 0, 0, 0};
};
} // namespace TestSupport
