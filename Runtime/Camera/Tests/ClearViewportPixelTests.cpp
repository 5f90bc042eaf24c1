// Viewport clears on the real OpenGL ES 2.0 device over a headless EGL
// context: the whole target clears through the device, the lower half
// through the clear shader's quad, and the upper half keeps its pixels.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/GfxDevice/DisplaySurfaces.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
// One pass per combination of the clear flags, each drawing the vertex colour.
std::string ClearShaderText()
{
    // ZTest Always and Cull Off let the quad draw whatever the depth buffer holds and whichever
    // way it winds. ZWrite Off means the passes write colour only, which is enough here because
    // the checks read back colour and nothing else.
    const std::string pass = " Pass { ZTest Always Cull Off ZWrite Off\n"
                             " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
                             "#ifdef VERTEX\n"
                             "attribute vec4 _glesVertex;\n"
                             "attribute vec4 _glesColor;\n"
                             "uniform highp mat4 glstate_matrix_mvp;\n"
                             "varying lowp vec4 tint;\n"
                             "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n"
                             "#endif\n"
                             "#ifdef FRAGMENT\n"
                             "varying lowp vec4 tint;\n"
                             "void main() { gl_FragColor = tint; }\n"
                             "#endif\n"
                             "\" } } }\n";
    std::string text = "Shader \"Hidden/Internal-Clear\" { SubShader {";
    // Three flag bits give 2^3 = 8 combinations, 0 to 7. The passes are identical, so the colour
    // drawn does not depend on which one is picked.
    for (int k = 0; k < 8; ++k)
        text += pass;
    return text + "} }";
}

class ClearViewportPixelTest : public CameraSceneTest
{
public:
    // The side of the square window the tests draw into.
    static constexpr int kSize = 64;

protected:
    // SetUp makes a Shader and TearDown looks shaders up by class ID, so these types must be
    // registered along with the base fixture's.
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        // A fatal failure inside Start would only leave Start itself; the macro makes SetUp return
        // too, before the device pointer is fetched. TearDown still runs in that case, with
        // m_Builtins empty.
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        m_Device20 = m_ES2.Device();
        Teolin::PropertySheet::InitGlobals();
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        Shader& clear = Make<Shader>();
        ASSERT_TRUE(clear.SetScriptText(ClearShaderText().c_str()));
        m_Builtins->Add("Internal-Clear.shader", clear);
        // The display's records of the pbuffer, as the shell hands them over.
        m_DisplayColor.width = m_DisplayDepth.width = kSize;
        m_DisplayColor.height = m_DisplayDepth.height = kSize;
        m_DisplayColor.colorSurface = true;
        // The device receives the addresses of these records, so they are members rather than
        // locals of SetUp and last through the test body.
        RegisterDisplayFramebufferGLES20(&m_DisplayColor, &m_DisplayDepth, 0);
        SetAndBindBackBufferGLES20(&m_DisplayColor, &m_DisplayDepth);
    }
    void TearDown() override
    {
        // The shaders are gathered first and destroyed afterwards, while the device and the
        // property sheet globals they were made under still exist.
        std::vector<Object*> shaders;
        FindAllObjectsOfClass(Shader::kClassID, &shaders, false);
        for (Object* shader : shaders)
            DestroyObjectImmediate(shader);
        m_Builtins.reset();
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        // Stop takes the base fixture's m_Device, so it has to run before the base TearDown.
        m_ES2.Stop(&*m_Device);
        m_Device20 = nullptr;
        CameraSceneTest::TearDown();
    }

    // Four bytes per pixel, 64 * 64 * 4 = 16384 in all. If the capture fails, the test is marked
    // failed but continues with whatever the zero-filled buffer holds.
    std::vector<uint8_t> ReadBack()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(m_Device20->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    // Rows are packed without padding: pixel (10, 10) starts at byte (10 * 64 + 10) * 4 = 2600.
    // Alpha is dropped, and x and y must be below kSize as nothing checks them.
    static std::vector<int> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2]};
    }
    // One step of rounding per channel is allowed: 254 passes for 255, 253 does not.
    static void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected, const std::string& what)
    {
        for (size_t i = 0; i < 3; ++i)
            EXPECT_LE(std::abs(actual[i] - expected[i]), 1) << what << " channel " << i << ": " << actual[i] << " vs " << expected[i];
    }

    ES2DeviceScope m_ES2;
    // Borrowed from m_ES2, and valid only between its Start and Stop.
    GfxDeviceGLES20* m_Device20 = nullptr;
    std::unique_ptr<FakeBuiltinResources> m_Builtins;
    RenderSurfaceBase m_DisplayColor;
    RenderSurfaceBase m_DisplayDepth;
};

TEST_F(ClearViewportPixelTest, AClearOfTheLowerHalfLeavesTheUpperHalfAsItWas)
{
    m_Device20->BeginFrame();
    // The whole target: through the device.
    m_Device20->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    // The viewport covers the whole target only if the target really is kSize on each side, so a
    // mismatch ends the test here.
    ASSERT_EQ(m_Device20->GetCurrentTargetWidth(), kSize);
    ASSERT_EQ(m_Device20->GetCurrentTargetHeight(), kSize);
    ClearViewport(7, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    std::vector<uint8_t> before = ReadBack();
    ExpectNear(PixelAt(before, 10, 10), {255, 0, 0}, "whole clear, bottom");
    ExpectNear(PixelAt(before, 50, 60), {255, 0, 0}, "whole clear, top");

    // The lower half (row 0 is the bottom): through the clear shader's quad.
    m_Device20->SetViewport(GfxIntRect{0, 0, kSize, kSize / 2});
    // Green over red changes two channels, so a pixel touched by mistake shows up clearly.
    ClearViewport(1, ColorRGBA(0, 1, 0, 1), 1.0F, 0);
    m_Device20->SetViewport(GfxIntRect{0, 0, kSize, kSize});
    const std::vector<uint8_t> after = ReadBack();
    m_Device20->EndFrame();
    // Both edge columns and one near the middle; with rows 0 and 31 they include all four corners
    // of the quad, so a missing triangle would be noticed.
    for (int x : {0, 31, 63})
    {
        for (int y : {0, 16, 31})
            ExpectNear(PixelAt(after, x, y), {0, 255, 0}, "lower " + std::to_string(x) + "," + std::to_string(y));
        // The viewport is 32 rows high and covers rows 0 to 31, so row 32 is the first that must
        // stay unchanged.
        for (int y : {32, 48, 63})
            ExpectNear(PixelAt(after, x, y), PixelAt(before, x, y), "upper " + std::to_string(x) + "," + std::to_string(y));
    }
}
} // namespace
