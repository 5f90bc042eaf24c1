/*
 * Builds a complete device for each test and offers helpers to draw a flat colour and read the
 * pixels back. SetUp goes from context to platform to device, each needing the one before, and
 * TearDown undoes them in reverse. A test gets geometry from NewVBO, calls UseSolidColor before it
 * draws, then checks ReadAll through PixelAt. The program, its values and the VBOs belong to the
 * fixture.
 */
#pragma once
// A renderer-11 device made through its maker at graphics level 3 over a
// real ES 3.0 context, drawing into the stand-in platform's display
// (handed in through the ES 3.0 display-surface entry points).
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/TestSupport/FakePlatformGLES.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/ReadbackPng.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles30/RenderSurfacesGLES30.h"

namespace GLES30TestSupport
{
typedef std::vector<uint8_t> Pixel;

// A solid colour through the model-view-projection matrix: the colour is
// the first 16 bytes of the program's values.
inline const char* SolidColorProgramES3()
{
    // One text holds both stages, selected by defining VERTEX or FRAGMENT. GLSL ES 3.00 wants
    // #version ahead of everything else, so no line break separates it from the !!GLES3 prefix.
    return "!!GLES3#version 300 es\n"
           "#ifdef VERTEX\n"
           "in vec4 _glesVertex;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform lowp vec4 _Color;\n"
           "out lowp vec4 fragColor;\n"
           "void main() { fragColor = _Color; }\n"
           "#endif\n";
}

class GfxDeviceGLES30Test : public TestSupport::GLES3ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES3ContextTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be checked
        // here before going on without a context.
        if (HasFatalFailure())
            return;
        m_Platform = std::make_unique<TestSupport::FakePlatformGLES>(kWidth, kHeight, 3);
        std::string error;
        ASSERT_TRUE(m_Platform->Install(&error)) << error;
        // Registers the maker that InitializeGfxDeviceWith needs, so it must come first.
        RegisterGfxDeviceGLES30();
        GfxDeviceStartupInfo info;
        info.apiLevel = 3;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        {
            // Scoped so that capturing ends once the creation messages are copied, leaving tests
            // free to start their own capture.
            TestSupport::LogCapture capture;
            ASSERT_TRUE(InitializeGfxDeviceWith(info));
            m_CreationConsole.clear();
            for (const TestSupport::PrintedText& printed : capture.Console())
                m_CreationConsole += printed.text;
        }
        m_Device = dynamic_cast<GfxDeviceGLES30*>(GetActiveGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/Program");
    }
    void TearDown() override
    {
        SetLoadingShaderName(nullptr);
        // Program and VBOs are released while the device and context are still alive. This also
        // runs after a failed SetUp, when they are simply empty.
        m_Program.reset();
        for (VBO* vbo : m_VBOs)
            m_Device->DeleteVBO(vbo);
        m_VBOs.clear();
        // Deleted before the active pointer is cleared, so the device is still the active one
        // during its destructor.
        delete GetActiveGfxDevice();
        SetActiveGfxDevice(nullptr);
        SetGfxDeviceFactory(kGfxRendererGLES30, nullptr);
        m_Platform.reset();
        TestSupport::GLES3ContextTest::TearDown();
    }

    // The fixture keeps ownership, so a test must not delete the result. References stay valid as
    // more are made, because the list stores pointers.
    VBO& NewVBO()
    {
        m_VBOs.push_back(m_Device->CreateVBO());
        return *m_VBOs.back();
    }

    // The program of the next draws, with its colour.
    void UseSolidColor(const float color[4])
    {
        // Compiled on first use; later calls only change the colour.
        if (m_Program == nullptr)
        {
            m_Program.reset(m_Device->CreateGpuProgram(SolidColorProgramES3(), m_Status));
            ASSERT_NE(m_Program, nullptr);
            ASSERT_TRUE(m_Program->IsSupported());
        }
        // The extra 16 bytes guarantee room for the four floats of the colour even if the program
        // reports a size of 0.
        m_Values.assign(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
        std::memcpy(m_Values.data(), color, 16);
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        // Points into a member, so the values outlive this call, until the next one rewrites them.
        programs.values[kShaderVertex] = m_Values.data();
        m_Device->SetShadersRenderThread(programs);
    }

    std::vector<uint8_t> ReadAll()
    {
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }
    static Pixel PixelAt(const std::vector<uint8_t>& pixels, int x, int y, int width = kWidth)
    {
        // In an image 4 wide, x 1 and y 2 give (2 * 4 + 1) * 4 = 36, so the pixel is bytes 36 to
        // 39.
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
    void SavePng(const std::string& name, const std::vector<uint8_t>& pixels, int width = kWidth, int height = kHeight)
    {
        TestSupport::WriteBottomUpRGBAPng(m_CacheFolder.Path() + "/" + name + ".png", width, height, pixels);
    }

    std::unique_ptr<TestSupport::FakePlatformGLES> m_Platform;
    // Not owned: it is the active device, which TearDown deletes through GetActiveGfxDevice.
    GfxDeviceGLES30* m_Device = nullptr;
    std::string m_CreationConsole;
    // Filled when the program is created; its parameters are used by pointer in each
    // UseSolidColor.
    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<uint8_t> m_Values;
    std::vector<VBO*> m_VBOs;
};
} // namespace GLES30TestSupport
