/*
 * Gives the player a frame loop over a real GL context while no scene is drawn.
 * InstallFakeGLESDevice registers one factory under both renderer numbers; when it runs, the
 * factory has the shell set up its main display first and only then returns the device. In a
 * frame, BeginFrame binds and clears the back buffer and PresentToScreen hands over to the engine,
 * while CaptureScreenshot reads whichever framebuffer is bound at that moment. The direct GL work
 * is skipped when the calling thread has no current context.
 */
#include "Classes/Stubs/FakeGLESDevice.h"
#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include "Platform/UIKit/ShellServices.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/Stubs/FakeRenderSurfaces.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
constexpr int kRendererGLES20 = 8;
constexpr int kRendererGLES30 = 11;

bool HasCurrentGLContext()
{
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

class FakeGLESDevice final : public NullGfxDevice
{
public:
    void BeginFrame() override
    {
        NullGfxDevice::BeginFrame();
        if (!HasCurrentGLContext())
            return;
        // ES 2.0 display surfaces are the device layer's own records; the
        // ES 3.0 ones are still the stand-in's.
        const unsigned standIn = FakeRenderSurfaces::Instance().BackBufferFramebuffer();
        glBindFramebuffer(GL_FRAMEBUFFER, standIn != 0 ? standIn : GetBackBufferFramebufferGLES20());
        glClearColor(kFakeGLESClearColor[0] / 255.0F, kFakeGLESClearColor[1] / 255.0F, kFakeGLESClearColor[2] / 255.0F,
                     kFakeGLESClearColor[3] / 255.0F);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    void PresentToScreen() override { EnginePresentFrame(); }
    void FinishRendering() override
    {
        if (HasCurrentGLContext())
            glFinish();
    }
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba) override
    {
        if (!HasCurrentGLContext())
            return false;
        // Errors left by earlier calls are drained first, so the check after the read reports this
        // read alone.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        // Rows are packed without padding: rgba must hold width * height * 4 bytes.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return glGetError() == GL_NO_ERROR;
    }
};

GfxDevice* CreateFakeGLESDevice(int)
{
    // As a GLES device does: the shell's main display gets its surfaces.
    int32_t width = 0;
    int32_t height = 0;
    OrvelInitMainDisplayRendering(&width, &height);
    return new FakeGLESDevice();
}
} // namespace

void InstallFakeGLESDevice()
{
    SetGfxDeviceFactory(kRendererGLES20, &CreateFakeGLESDevice);
    SetGfxDeviceFactory(kRendererGLES30, &CreateFakeGLESDevice);
}
