#pragma once
// Stands in for the platform's graphics devices until they land: a null
// device that counts its frames and presents, whose "can begin a frame" and
// recovery answers a test sets, and which presents through the engine's
// present entry point as every device of this system does. Installed as the
// maker of the OpenGL ES 2.0 renderer, it asks the shell to set up the main
// display's rendering on creation, as a GLES device does. With a GL context
// current it draws for real: each frame starts by clearing the registered
// back buffer to kClearColor, and read-backs read the bound framebuffer.
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace engine_test
{
class FakeGfxDevice : public NullGfxDevice
{
public:
    // The renderer whose creation it stands in for (OpenGL ES 2.0).
    static constexpr int kRenderer = 8;
    static constexpr int kRendererGLES30 = 11;
    // The colour every frame clears the back buffer to, as bytes.
    static constexpr uint8_t kClearColor[4] = {51, 102, 153, 255};

    // The renderer it stands for decides which back buffer a frame binds.
    explicit FakeGfxDevice(int renderer = kRenderer) : m_Renderer(renderer) {}

    static bool HasCurrentGLContext() { return eglGetCurrentContext() != EGL_NO_CONTEXT; }

    void BeginFrame() override
    {
        NullGfxDevice::BeginFrame();
        ++m_BeginFrames;
        if (HasCurrentGLContext())
        {
            // The ES 3.0 display records keep the shell's framebuffer; the
            // ES 2.0 context draws into its own.
            if (m_Renderer == kRendererGLES30)
                BindBackBufferGLES30();
            else
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glClearColor(kClearColor[0] / 255.0F, kClearColor[1] / 255.0F, kClearColor[2] / 255.0F,
                         kClearColor[3] / 255.0F);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        }
        Note("GfxDevice::BeginFrame");
    }
    void EndFrame() override
    {
        NullGfxDevice::EndFrame();
        ++m_EndFrames;
        Note("GfxDevice::EndFrame");
    }
    void PresentToScreen() override
    {
        ++m_Presents;
        Note("GfxDevice::PresentToScreen");
        EnginePresentFrame();
    }
    bool CanBeginFrame() const override { return m_CanBeginFrame; }
    void FinishRendering() override
    {
        ++m_Finishes;
        if (HasCurrentGLContext())
            glFinish();
    }
    bool RecoverFromInvalidState() override
    {
        ++m_RecoveryAttempts;
        return m_Recovers;
    }
    void ResetFrameStats() override
    {
        NullGfxDevice::ResetFrameStats();
        ++m_FrameStatResets;
        Note("GfxDevice::ResetFrameStats");
    }

    // Where the frame steps above are noted, when set.
    void (*m_Journal)(const char* step) = nullptr;

    // Read-backs: pixel (x, y) of the rectangle is (x, y, number of this
    // read-back, 255), each byte modulo 256, so a test sees which read-back
    // filled which pixel; the m_RefusedCapture-th read-back (1-based) fails.
    // With a GL context current the pixels are the bound framebuffer's.
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override
    {
        ++m_Captures;
        if (m_Captures == m_RefusedCapture)
            return false;
        if (HasCurrentGLContext())
        {
            while (glGetError() != GL_NO_ERROR)
            {
            }
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            return glGetError() == GL_NO_ERROR;
        }
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                uint8_t* pixel = rgba + (static_cast<size_t>(row) * width + column) * 4;
                pixel[0] = static_cast<uint8_t>(x + column);
                pixel[1] = static_cast<uint8_t>(y + row);
                pixel[2] = static_cast<uint8_t>(m_Captures);
                pixel[3] = 255;
            }
        }
        return true;
    }

    void SetCanBeginFrame(bool can) { m_CanBeginFrame = can; }
    void SetRecovers(bool recovers) { m_Recovers = recovers; }

    int m_BeginFrames = 0;
    int m_EndFrames = 0;
    int m_Presents = 0;
    int m_RecoveryAttempts = 0;
    int m_FrameStatResets = 0;
    int m_Captures = 0;
    int m_Finishes = 0;
    int m_RefusedCapture = 0; // 0: none
    // The size the shell's main display reported at creation.
    int32_t m_DisplayWidth = 0;
    int32_t m_DisplayHeight = 0;

    // Installs the maker of renderers 8 and 11 (OpenGL ES 2.0 and 3.0);
    // InitializeGfxDevice then creates a fake device (the caller deletes it
    // with DestroyActive).
    static void InstallFactory()
    {
        SetGfxDeviceFactory(kRenderer, &CreateGLES20);
        SetGfxDeviceFactory(kRendererGLES30, &CreateGLES30);
    }
    static void RemoveFactory()
    {
        SetGfxDeviceFactory(kRenderer, nullptr);
        SetGfxDeviceFactory(kRendererGLES30, nullptr);
    }
    static FakeGfxDevice* Active() { return dynamic_cast<FakeGfxDevice*>(GetActiveGfxDevice()); }
    static void DestroyActive()
    {
        GfxDevice* device = GetActiveGfxDevice();
        SetActiveGfxDevice(nullptr);
        delete device;
    }

private:
    void Note(const char* step) const
    {
        if (m_Journal != nullptr)
            m_Journal(step);
    }

    static GfxDevice* CreateGLES20(int) { return Create(kRenderer); }
    static GfxDevice* CreateGLES30(int) { return Create(kRendererGLES30); }
    static GfxDevice* Create(int renderer)
    {
        FakeGfxDevice* device = new FakeGfxDevice(renderer);
        OrvelInitMainDisplayRendering(&device->m_DisplayWidth, &device->m_DisplayHeight);
        return device;
    }

    bool m_CanBeginFrame = true;
    bool m_Recovers = false;
    int m_Renderer;
};
} // namespace engine_test
