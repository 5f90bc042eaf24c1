// A shader pass with a GLSL program drawn on the real ES2 device while the
// scene's fog mode changes between draws: each draw must use the program
// variant of the fog mode in force, built once per mode, and the pixels must
// show that variant's fog.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderBuilder.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace
{
using namespace Teolin;

// Green surface; the fog asked for by the pass is fully red at every
// distance in linear mode (start = end) and absent in the exponential modes
// (density 0).
const char kFoggedShader[] =
    "Shader \"Fogged\" { SubShader { Pass {\n"
    " Cull Off ZTest Always\n"
    " Fog { Mode Global Color (1, 0, 0, 1) Range 4, 4 Density 0 }\n"
    " Program \"vp\" { SubProgram \"gles \" { \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "uniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
    "#endif\n"
    "\" } }\n"
    "} } }";

// Holds the mode that the hook installed in SetUp reports. DrawWithSceneFog writes it before
// applying the pass, so a stale value would select the previous draw's variant.
int s_SceneFogMode = 0;

// Fixture that starts a real ES2 device on the base class's GL context, builds one shader on it
// and reads back what a draw produced. The device is owned through the active-device global, while
// m_Device is a plain view of it; the shader and its parse tree belong to the fixture.
class PassFogVariantDrawTest : public TestSupport::GLES2ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES2ContextTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // checked here before a device is started without a context.
        if (HasFatalFailure())
            return;
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        m_Device = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        // Cleared before any shader is built, so all programs of these tests are made with program
        // binaries reported as unsupported.
        GetGraphicsCaps().hasProgramBinary = false;
        PropertySheet::InitGlobals();
        PassApplyHooks hooks;
        // The lambda reads the variable at each call, so one installation serves all later mode
        // changes.
        hooks.sceneFogMode = [] { return s_SceneFogMode; };
        SetPassApplyHooks(hooks);
    }
    void TearDown() override
    {
        // Teardown runs from user to provider: the hook goes first, then the shader and tree, then
        // the property globals, then the device. The GL context goes last, because deleting the
        // device may still need it current.
        SetPassApplyHooks(PassApplyHooks());
        m_Shader.reset();
        m_Tree.reset();
        PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        delete GetActiveGfxDevice();
        SetActiveGfxDevice(nullptr);
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        TestSupport::GLES2ContextTest::TearDown();
    }

    ShaderPass* Build(const char* text)
    {
        ParserShader* tree = nullptr;
        ShaderLinkResolver links{nullptr, nullptr};
        // The tree comes back through the out parameter and is taken over on the next line, even
        // when no shader was built. Parse errors collect in m_Errors.
        m_Shader.reset(ParseAndBuildShader(text, std::strlen(text), links, &tree, m_Errors, m_Device->GetRenderer()));
        m_Tree.reset(tree);
        if (m_Shader == nullptr || m_Shader->subShaders.empty())
            return nullptr;
        m_Shader->PostLoad();
        return m_Shader->subShaders[0]->GetPasses()[0];
    }

    // Applies the pass with the scene in the fog mode, draws a full-target
    // quad and answers the centre pixel and the GL program that drew it.
    std::vector<uint8_t> DrawWithSceneFog(ShaderPass& pass, int fogMode, GLint* outProgram)
    {
        // Must precede ApplyPass, the call that brings the pass's state and program into force.
        s_SceneFogMode = fogMode;
        m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
        m_Device->BeginFrame();
        // Blue is neither the surface green nor the fog red, so a quad that failed to draw cannot
        // pass for either result.
        m_Device->Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0); // colour only
        pass.ApplyPass(0, nullptr);
        m_Device->ImmediateBegin(2);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
            m_Device->ImmediateVertex(corner[0], corner[1], 0.0F);
        m_Device->ImmediateEnd();
        // Queried right after the quad is flushed and before the screenshot and EndFrame, which
        // could bind something else.
        GetGL().GetIntegerv(GL_CURRENT_PROGRAM, outProgram);
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        m_Device->EndFrame();
        // Byte offset of the centre pixel at four bytes per pixel: rows above it times the width,
        // plus the column. A 64 by 64 target would give (32 * 64 + 32) * 4 = 8320.
        const size_t at = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    GfxDeviceGLES20* m_Device = nullptr;
    ShaderErrors m_Errors;
    std::unique_ptr<ParsedShader> m_Shader;
    std::unique_ptr<ParserShader> m_Tree;
};
} // namespace

TEST_F(PassFogVariantDrawTest, EachDrawUsesTheProgramOfTheSceneFogModeInForce)
{
    ShaderPass* pass = Build(kFoggedShader);
    ASSERT_NE(pass, nullptr) << m_Errors.GetEntries().size();
    SubProgram* sub = pass->state.GetProgram(1)->GetSubProgram(0);
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(sub->GetGpuProgram());
    ASSERT_NE(glsl, nullptr);
    // The per-mode GetFogParameters check in the loop relies on each mode having its own layout.
    ASSERT_TRUE(sub->HasSeparateFogLayouts());
    // GL never hands out 0 as a program name, so 0 can stand for a variant that does not exist
    // yet.
    EXPECT_EQ(glsl->GetGLProgram(1), 0u) << "no variant before a fogged draw";

    struct Step
    {
        int fogMode;
        // Only mode 1 gives red, as the pass's range starts and ends at 4; the others keep the
        // green surface because density is 0. Modes 0, 1 and 2 come back after other modes have
        // drawn, which exposes a variant that is rebuilt or left bound from the draw before.
        std::vector<uint8_t> pixel;
    } steps[] = {
        {0, {0, 255, 0, 255}}, {1, {255, 0, 0, 255}}, {2, {0, 255, 0, 255}}, {0, {0, 255, 0, 255}},
        {3, {0, 255, 0, 255}}, {1, {255, 0, 0, 255}}, {2, {0, 255, 0, 255}},
    };
    // Indexed by fog mode 0 to 3, with 0 meaning that the mode has not been drawn yet.
    std::vector<unsigned> firstProgramOfMode(4, 0);
    for (const Step& step : steps)
    {
        GLint current = 0;
        const std::vector<uint8_t> pixel = DrawWithSceneFog(*pass, step.fogMode, &current);
        // Asked after the draw, since the first draw in a mode is what creates its program.
        const unsigned expected = glsl->GetGLProgram(step.fogMode);
        ASSERT_NE(expected, 0u) << "fog mode " << step.fogMode;
        EXPECT_EQ(static_cast<unsigned>(current), expected) << "fog mode " << step.fogMode;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pixel[c], step.pixel[c], 2) << "fog mode " << step.fogMode << " channel " << c;
        // The layout of the mode holds the variant's own uniform locations.
        EXPECT_EQ(sub->GetFogParameters(step.fogMode).GetStatus(), GpuProgramParameters::kStatusReady);
        // The first visit stores the name and later visits compare with it: mode 1 is stored at
        // the second step and compared again at the sixth.
        if (firstProgramOfMode[step.fogMode] == 0)
            firstProgramOfMode[step.fogMode] = expected;
        EXPECT_EQ(expected, firstProgramOfMode[step.fogMode]) << "a variant is built once";
    }
    // Four distinct programs, one per mode.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(firstProgramOfMode[a], firstProgramOfMode[b]) << a << " vs " << b;
}

TEST_F(PassFogVariantDrawTest, APassWithItsOwnFogModeIgnoresTheScene)
{
    std::string text = kFoggedShader;
    // Both strings are 11 characters long, so the rest of the shader text is untouched.
    text.replace(text.find("Mode Global"), 11, "Mode Linear");
    ShaderPass* pass = Build(text.c_str());
    ASSERT_NE(pass, nullptr);
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(pass->state.GetProgram(1)->GetSubProgram(0)->GetGpuProgram());
    ASSERT_NE(glsl, nullptr);
    // Neither mode is the pass's linear mode, and both would leave the quad green, so a red pixel
    // proves that the pass's own mode decided.
    for (int scene : {0, 3})
    {
        GLint current = 0;
        const std::vector<uint8_t> pixel = DrawWithSceneFog(*pass, scene, &current);
        EXPECT_EQ(static_cast<unsigned>(current), glsl->GetGLProgram(1)) << "scene fog " << scene;
        EXPECT_NEAR(pixel[0], 255, 2) << "scene fog " << scene;
        EXPECT_NEAR(pixel[1], 0, 2) << "scene fog " << scene;
    }
    // Mode 3 was the scene's mode in the second draw, yet its program name is still 0.
    EXPECT_EQ(glsl->GetGLProgram(3), 0u) << "the scene's mode was never built";
}
