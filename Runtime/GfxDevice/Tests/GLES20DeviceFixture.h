#pragma once
// A renderer-8 device made through its maker over a real context, and a
// counter of the GL state calls it issues.
#include <gtest/gtest.h>
#include <cstdarg>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/TestSupport/FakePlatformGLES.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/ReadbackPng.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles20/GLES20Capabilities.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/RenderSurfacesGLES20.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace GLES20TestSupport
{
// A static inside an inline function gives one string for the whole program, however many test
// files include this header. The fixture empties it before each device start.
inline std::string& ConsoleText()
{
    static std::string text;
    return text;
}

inline int CaptureConsole(int, const char* format, va_list args)
{
    char line[512];
    // Output is cut at 511 characters plus the terminator, so a longer message is stored
    // shortened.
    vsnprintf(line, sizeof(line), format, args);
    ConsoleText() += line;
    return 0;
}

// Counts the GL state calls the device issues, passing each on to the driver.
class GLStateCallCounter
{
public:
    struct Counts
    {
        int enable = 0, disable = 0, colorMask = 0, blendFunc = 0, blendEquation = 0, clear = 0, depthFunc = 0,
            depthMask = 0, polygonOffset = 0, bindTexture = 0, activeTexture = 0, texParameteri = 0;
        // Capabilities in call order with repeats kept, so a redundant enable shows up as a second
        // entry.
        std::vector<GLenum> enabled, disabled;
        std::vector<GLint> texParameterValues;
        // Starts with all bits set, so that "no clear yet" differs from a clear called with no
        // bits.
        GLbitfield lastClearBits = 0xFFFFFFFF;
    };

    // The originals and the instance pointer are set before any entry is replaced, because every
    // lambda uses both. Only one counter may exist at a time: a second would save the first one's
    // lambdas as the originals, and forwarding would then recurse.
    GLStateCallCounter()
    {
        GLESFunctions& gl = GetGL();
        Real() = gl;
        Instance() = this;
        gl.Enable = [](GLenum cap) { ++C().enable; C().enabled.push_back(cap); Real().Enable(cap); };
        gl.Disable = [](GLenum cap) { ++C().disable; C().disabled.push_back(cap); Real().Disable(cap); };
        gl.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) { ++C().colorMask; Real().ColorMask(r, g, b, a); };
        gl.BlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d) { ++C().blendFunc; Real().BlendFuncSeparate(a, b, c, d); };
        gl.BlendEquationSeparate = [](GLenum a, GLenum b) { ++C().blendEquation; Real().BlendEquationSeparate(a, b); };
        gl.Clear = [](GLbitfield bits) { ++C().clear; C().lastClearBits = bits; Real().Clear(bits); };
        gl.DepthFunc = [](GLenum f) { ++C().depthFunc; Real().DepthFunc(f); };
        gl.DepthMask = [](GLboolean m) { ++C().depthMask; Real().DepthMask(m); };
        gl.PolygonOffset = [](GLfloat a, GLfloat b) { ++C().polygonOffset; Real().PolygonOffset(a, b); };
        gl.BindTexture = [](GLenum t, GLuint n) { ++C().bindTexture; Real().BindTexture(t, n); };
        gl.ActiveTexture = [](GLenum u) { ++C().activeTexture; Real().ActiveTexture(u); };
        gl.TexParameteri = [](GLenum t, GLenum p, GLint v) {
            ++C().texParameteri;
            // Only filter values are recorded. Setting a wrap mode, for example, raises the count
            // but adds no value.
            if (p == GL_TEXTURE_MIN_FILTER || p == GL_TEXTURE_MAG_FILTER)
                C().texParameterValues.push_back(v);
            Real().TexParameteri(t, p, v);
        };
    }
    // The table is restored before the instance pointer is cleared, so no counting lambda can be
    // reached through the table with a null instance.
    ~GLStateCallCounter()
    {
        GetGL() = Real();
        Instance() = nullptr;
    }
    GLStateCallCounter(const GLStateCallCounter&) = delete;
    GLStateCallCounter& operator=(const GLStateCallCounter&) = delete;

    const Counts& Get() const { return m_Counts; }
    // Empties the lists and puts the clear bits back to their starting value as well; the table
    // stays hooked, so counting goes on.
    void Reset() { m_Counts = Counts(); }

private:
    static GLStateCallCounter*& Instance()
    {
        static GLStateCallCounter* instance = nullptr;
        return instance;
    }
    static Counts& C() { return Instance()->m_Counts; }
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
    Counts m_Counts;
};

// A solid colour through the model-view-projection matrix: the colour is
// the first 16 bytes of the program's values.
inline const char* SolidColorProgramES2()
{
    // Both stages share one text, and the VERTEX or FRAGMENT macro selects which of them is
    // compiled.
    return "!!GLES"
           "#ifdef VERTEX\n"
           "attribute vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform lowp vec4 _Color;\n"
           "void main() { gl_FragColor = _Color; }\n"
           "#endif\n";
}

// A device made at graphics level 2 through the renderer-8 maker, over the
// stand-in platform's headless display: the device draws into the display's
// framebuffer, handed in through the display-surface entry points.
class GfxDeviceGLES20Test : public TestSupport::GLES2ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES2ContextTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Platform = std::make_unique<TestSupport::FakePlatformGLES>(kWidth, kHeight);
        std::string error;
        ASSERT_TRUE(m_Platform->Install(&error)) << error;
        ConsoleText().clear();
        // Hooked only around registration and device creation, so the captured text holds start-up
        // output and nothing from the test body.
        SetConsolePrintHook(&CaptureConsole);
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        SetConsolePrintHook(nullptr);
        // Gives null if the active device is of another type, which the next line turns into a
        // test failure.
        m_Device = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_Device, nullptr);
    }
    void TearDown() override
    {
        // Needed again here because a failed assertion in SetUp returns before the hook is
        // removed, and TearDown still runs.
        SetConsolePrintHook(nullptr);
        // Deletes through the global pointer, not m_Device, so a device is also freed when the
        // cast in SetUp failed. Deleting null does nothing. The platform and context must outlive
        // this step.
        delete GetActiveGfxDevice();
        SetActiveGfxDevice(nullptr);
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        m_Platform.reset();
        TestSupport::GLES2ContextTest::TearDown();
    }

    std::vector<uint8_t> ReadAll()
    {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
        // The buffer starts zeroed, four bytes to a pixel.
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    static std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Rows are tightly packed: at a width of 64, pixel (3, 2) starts at byte (2 * 64 + 3) * 4
        // = 524. The position is not checked, so x and y must lie inside the display.
        const size_t at = (static_cast<size_t>(y) * kWidth + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    std::unique_ptr<TestSupport::FakePlatformGLES> m_Platform;
    GfxDeviceGLES20* m_Device = nullptr;
};
} // namespace GLES20TestSupport
