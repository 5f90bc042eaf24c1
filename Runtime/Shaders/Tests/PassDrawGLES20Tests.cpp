// Shader passes drawn on the real ES2 device. A pass with a GLSL program,
// while the scene's fog mode changes between draws: each draw must use the
// program variant of the fog mode in force, built once per mode, and the
// pixels must show that variant's fog. A fixed-function pass: its texture
// stage samples the material's texture through the stage's matrix.
#include <gtest/gtest.h>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionShaderGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Graphics/Image/TextureFormat.h"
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

// Static because the hook's lambda captures nothing and reads it when a pass is applied.
int s_GLES20SceneFogMode = 0;

// Runs the real ES2 device on the test context and hands the scene's fog mode to the passes
// through a hook. Usual order in a test: Build a shader, draw with its pass, then look at the
// pixels, the GL program or the device state the draw left behind.
class PassDrawGLES20Test : public TestSupport::GLES2ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES2ContextTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the device would be created without a working context.
        if (HasFatalFailure())
            return;
        // The device factory has to be registered before InitializeGfxDeviceWith can make the
        // device.
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        // The cast gives null if a different kind of device became active, and the next check
        // stops the test there.
        m_Device = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_Device, nullptr);
        GetGraphicsCaps().hasProgramBinary = false;
        PropertySheet::InitGlobals();
        PassApplyHooks hooks;
        // Asked whenever a pass with a global fog mode is applied, so changing the variable
        // between two draws is enough to change the fog.
        hooks.sceneFogMode = [] { return s_GLES20SceneFogMode; };
        SetPassApplyHooks(hooks);
    }
    // Undoes SetUp from the dependents down: hooks, shader and tree go first, then the sheet
    // globals and the device, and the GL context last. GoogleTest also calls this after a failed
    // SetUp; reset and delete accept the null pointers left in that case.
    void TearDown() override
    {
        SetPassApplyHooks(PassApplyHooks());
        m_Shader.reset();
        m_Tree.reset();
        PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        delete GetActiveGfxDevice();
        // The global would otherwise keep pointing at the deleted device.
        SetActiveGfxDevice(nullptr);
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        TestSupport::GLES2ContextTest::TearDown();
    }

    // Answers the first pass of the first subshader, or null if the text did not build. The shader
    // replaces the one from the previous call, so a pass pointer is good until the next Build.
    ShaderPass* Build(const char* text)
    {
        ParserShader* tree = nullptr;
        ShaderLinkResolver links{nullptr, nullptr};
        // The new shader is built before reset destroys the old one, and the old shader goes
        // before the tree it was built from.
        m_Shader.reset(ParseAndBuildShader(text, std::strlen(text), links, &tree, m_Errors, m_Device->GetRenderer()));
        m_Tree.reset(tree);
        if (m_Shader == nullptr || m_Shader->subShaders.empty())
            return nullptr;
        // Has to run before the pass is handed out for drawing.
        m_Shader->PostLoad();
        return m_Shader->subShaders[0]->GetPasses()[0];
    }

    // Applies the pass with the scene in the fog mode, draws a full-target
    // quad and answers the centre pixel and the GL program that drew it.
    std::vector<uint8_t> DrawWithSceneFog(ShaderPass& pass, int fogMode, GLint* outProgram,
                                          const PropertySheet* sheet = nullptr)
    {
        // Set before ApplyPass, which asks the hook for it.
        s_GLES20SceneFogMode = fogMode;
        m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
        m_Device->BeginFrame();
        // Blue is neither the green of the fogged shader's surface nor the red of its fog, so a
        // pixel that was not drawn stands out.
        m_Device->Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0); // colour only
        pass.ApplyPass(0, sheet);
        m_Device->ImmediateBegin(2);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
            m_Device->ImmediateVertex(corner[0], corner[1], 0.0F);
        m_Device->ImmediateEnd();
        // Read straight after the draw, before the capture and the end of the frame could bind
        // another program.
        GetGL().GetIntegerv(GL_CURRENT_PROGRAM, outProgram);
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        // EXPECT and not ASSERT, because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        m_Device->EndFrame();
        // Four bytes per pixel, row by row. For a 64 by 64 target the centre is (32 * 64 + 32) * 4
        // = 8320. The cast makes the multiplication run in size_t.
        const size_t at = (static_cast<size_t>(kHeight / 2) * kWidth + kWidth / 2) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    // Draws a full-target quad whose texture coordinates run 0..1 and answers
    // the pixels of the middle row.
    std::vector<std::vector<uint8_t>> DrawTexturedRow(ShaderPass& pass, const PropertySheet* sheet)
    {
        m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
        m_Device->BeginFrame();
        m_Device->Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0); // colour only
        pass.ApplyPass(0, sheet);
        m_Device->ImmediateBegin(2);
        // White leaves the texture's colours as they are where a stage multiplies by the vertex
        // colour.
        m_Device->ImmediateColor(1, 1, 1, 1);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            // Maps the corner range -1..1 to 0..1. It comes before ImmediateVertex, which emits
            // the vertex with the current coordinates.
            m_Device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
            m_Device->ImmediateVertex(corner[0], corner[1], 0.0F);
        }
        m_Device->ImmediateEnd();
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        m_Device->EndFrame();
        std::vector<std::vector<uint8_t>> row;
        for (int x = 0; x < kWidth; ++x)
        {
            const size_t at = (static_cast<size_t>(kHeight / 2) * kWidth + x) * 4;
            row.push_back({pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]});
        }
        return row;
    }

    // The active device, deleted in TearDown through GetActiveGfxDevice; this pointer does not own
    // it.
    GfxDeviceGLES20* m_Device = nullptr;
    ShaderErrors m_Errors;
    std::unique_ptr<ParsedShader> m_Shader;
    // Held as long as the shader built from it; Build and TearDown both let the shader go first.
    std::unique_ptr<ParserShader> m_Tree;
};
} // namespace

TEST_F(PassDrawGLES20Test, EachDrawUsesTheProgramOfTheSceneFogModeInForce)
{
    ShaderPass* pass = Build(kFoggedShader);
    ASSERT_NE(pass, nullptr) << m_Errors.GetEntries().size();
    // The sub-program keeps a parameter layout for each fog mode, and its GPU program a GL program
    // for each mode. The test follows both.
    SubProgram* sub = pass->state.GetProgram(1)->GetSubProgram(0);
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(sub->GetGpuProgram());
    ASSERT_NE(glsl, nullptr);
    ASSERT_TRUE(sub->HasSeparateFogLayouts());
    // Variants are made on demand, so before the first fogged draw the linear one does not exist
    // yet and its GL name is 0.
    EXPECT_EQ(glsl->GetGLProgram(1), 0u) << "no variant before a fogged draw";

    // Linear fog with start = end = 4 covers the surface, hence red in mode 1. Density 0 gives no
    // fog in modes 2 and 3, and mode 0 has none, hence green. Modes 0, 1 and 2 come twice, with
    // others in between, to show that a variant is found again and not rebuilt.
    struct Step
    {
        int fogMode;
        std::vector<uint8_t> pixel;
    } steps[] = {
        {0, {0, 255, 0, 255}}, {1, {255, 0, 0, 255}}, {2, {0, 255, 0, 255}}, {0, {0, 255, 0, 255}},
        {3, {0, 255, 0, 255}}, {1, {255, 0, 0, 255}}, {2, {0, 255, 0, 255}},
    };
    // Indexed by fog mode 0 to 3. 0 marks a mode not drawn yet, as GL does not use it to name a
    // program.
    std::vector<unsigned> firstProgramOfMode(4, 0);
    for (const Step& step : steps)
    {
        GLint current = 0;
        const std::vector<uint8_t> pixel = DrawWithSceneFog(*pass, step.fogMode, &current);
        // Asked after the draw, since the draw is what builds the variant.
        const unsigned expected = glsl->GetGLProgram(step.fogMode);
        ASSERT_NE(expected, 0u) << "fog mode " << step.fogMode;
        // Green pixels alone could not tell modes 0, 2 and 3 apart, so the bound program is
        // compared as well.
        EXPECT_EQ(static_cast<unsigned>(current), expected) << "fog mode " << step.fogMode;
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pixel[c], step.pixel[c], 2) << "fog mode " << step.fogMode << " channel " << c;
        // The layout of the mode holds the variant's own uniform locations.
        EXPECT_EQ(sub->GetFogParameters(step.fogMode).GetStatus(), GpuProgramParameters::kStatusReady);
        // The first draw in a mode records its program; a later draw in that mode must find the
        // same one.
        if (firstProgramOfMode[step.fogMode] == 0)
            firstProgramOfMode[step.fogMode] = expected;
        EXPECT_EQ(expected, firstProgramOfMode[step.fogMode]) << "a variant is built once";
    }
    // Four distinct programs, one per mode.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b)
            EXPECT_NE(firstProgramOfMode[a], firstProgramOfMode[b]) << a << " vs " << b;
}

TEST_F(PassDrawGLES20Test, APassWithItsOwnFogModeIgnoresTheScene)
{
    std::string text = kFoggedShader;
    // Both texts have 11 characters, so the rest of the shader stays in place. The change is made
    // in a copy, and kFoggedShader keeps its global mode.
    text.replace(text.find("Mode Global"), 11, "Mode Linear");
    ShaderPass* pass = Build(text.c_str());
    ASSERT_NE(pass, nullptr);
    auto* glsl = dynamic_cast<GlslGpuProgramGLES*>(pass->state.GetProgram(1)->GetSubProgram(0)->GetGpuProgram());
    ASSERT_NE(glsl, nullptr);
    // Scene modes 0 and 3 would both leave the surface green. Red with the program of mode 1 shows
    // that the pass's own mode wins.
    for (int scene : {0, 3})
    {
        GLint current = 0;
        const std::vector<uint8_t> pixel = DrawWithSceneFog(*pass, scene, &current);
        EXPECT_EQ(static_cast<unsigned>(current), glsl->GetGLProgram(1)) << "scene fog " << scene;
        EXPECT_NEAR(pixel[0], 255, 2) << "scene fog " << scene;
        EXPECT_NEAR(pixel[1], 0, 2) << "scene fog " << scene;
    }
    EXPECT_EQ(glsl->GetGLProgram(3), 0u) << "the scene's mode was never built";
}

TEST_F(PassDrawGLES20Test, ATextureStageSamplesTheMaterialsTextureThroughItsScale)
{
    ShaderPass* pass = Build("Shader \"Tex\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} }\n"
                             " SubShader { Pass { Cull Off ZTest Always SetTexture [_MainTex] { combine texture } } } }");
    ASSERT_NE(pass, nullptr);
    // Two texels, red then green, repeating, sampled at their nearest.
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    // The texture is made directly on the device and put into the sheet by its id, so no texture
    // object is involved.
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 1, RGBA32, 1, 1, 0, 0, 0);
    m_Device->SetTextureParams(texture, kTexDim2D, 0, 0, 1, false, false);

    const FastPropertyName mainTex("_MainTex");
    PropertySheet* sheet = new PropertySheet();
    // The arguments after the id are the size 2 by 1, the texel size 0.5 by 1 and the texture's
    // own UV scale, here 1 by 1.
    sheet->SetRawTexture2D(mainTex, texture, 2, 1, 0.5F, 1.0F, 1.0F, 1.0F);
    const std::vector<uint8_t> red = {255, 0, 0, 255}, green = {0, 255, 0, 255};

    std::vector<std::vector<uint8_t>> row = DrawTexturedRow(*pass, sheet);
    // The four samples sit in the middle of the quarters of a 64 pixel row. Pixel 24 is at 24.5 /
    // 64 = 0.38, in the red half of the texture, and pixel 40 at 0.63, in the green half.
    EXPECT_EQ(row[8], red);
    EXPECT_EQ(row[24], red);
    EXPECT_EQ(row[40], green);
    EXPECT_EQ(row[56], green);

    // A scale of (2, 1) repeats the texture twice across the quad.
    sheet->SetTextureScale(mainTex, 2.0F, 1.0F);
    row = DrawTexturedRow(*pass, sheet);
    // Pixel 24 now samples at 0.38 * 2 = 0.77, which is green, and pixel 40 at 1.27, which repeats
    // to 0.27 and is red.
    EXPECT_EQ(row[8], red);
    EXPECT_EQ(row[24], green);
    EXPECT_EQ(row[40], red);
    EXPECT_EQ(row[56], green);

    // The texture's own UV scale (a padded upload using half its width)
    // multiplies in as well: scale 2 times UV scale 0.5 covers the texture once.
    sheet->SetRawTexture2D(mainTex, texture, 2, 1, 0.5F, 1.0F, 0.5F, 1.0F);
    // The scale of 2 set before survives the second SetRawTexture2D. 2 * 0.5 = 1, so the row looks
    // like the first one again.
    row = DrawTexturedRow(*pass, sheet);
    EXPECT_EQ(row[8], red);
    EXPECT_EQ(row[24], red);
    EXPECT_EQ(row[40], green);
    EXPECT_EQ(row[56], green);
    // Created with new but given up through Release, not delete. The texture is deleted after it,
    // when no sheet refers to it any more.
    sheet->Release();
    m_Device->DeleteTexture(texture);
}

// The fixed-function alpha test on the real device: two quads, red on the
// left and green on the right, each with its own vertex alpha, over a blue
// clear. A failing fragment leaves the clear colour.
TEST_F(PassDrawGLES20Test, TheAlphaTestKeepsTheClearColourWhereItFails)
{
    struct Case
    {
        const char* test;
        float leftAlpha, rightAlpha;
        bool leftDrawn, rightDrawn;
    };
    // The test compares the fragment's alpha with the reference. With Greater 0.5 the left quad's
    // 0.3 fails and stays blue, and the right quad's 0.7 passes and turns green; Less swaps the
    // two.
    const Case cases[] = {
        {"Greater 0.5", 0.3F, 0.7F, false, true},
        {"Less 0.5", 0.3F, 0.7F, true, false},
        {"Equal 1", 0.3F, 1.0F, false, true},
        {"Never 0", 0.3F, 0.7F, false, false},
        {"Always 0", 0.3F, 0.7F, true, true},
        // A reference this small is not applied on these GPUs: alpha 0 draws.
        {"Greater 0.005", 0.0F, 0.7F, true, true},
    };
    // Three channels, because rgbAt leaves out alpha, which varies with the quads.
    const std::vector<uint8_t> blue = {0, 0, 255}, red = {255, 0, 0}, green = {0, 255, 0};
    for (const Case& c : cases)
    {
        const std::string text =
            std::string("Shader \"Alpha\" { SubShader { Pass { Cull Off ZTest Always AlphaTest ") + c.test + " } } }";
        ShaderPass* pass = Build(text.c_str());
        ASSERT_NE(pass, nullptr) << c.test;
        m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
        m_Device->BeginFrame();
        m_Device->Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
        pass->ApplyPass(0, nullptr);
        m_Device->ImmediateBegin(2);
        // Each row holds the left edge, the right edge and the alpha of one quad. They meet at x =
        // 0 and together cover the target.
        const float halves[2][3] = {{-1, 0, c.leftAlpha}, {0, 1, c.rightAlpha}};
        for (int half = 0; half < 2; ++half)
        {
            // The current colour goes into the vertices that follow, so it is set before the
            // corners of each quad.
            m_Device->ImmediateColor(half == 0 ? 1.0F : 0.0F, half == 0 ? 0.0F : 1.0F, 0, halves[half][2]);
            const float x0 = halves[half][0], x1 = halves[half][1];
            const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
            for (const auto& corner : corners)
                m_Device->ImmediateVertex(corner[0], corner[1], 0.0F);
        }
        m_Device->ImmediateEnd();
        std::vector<uint8_t> pixels(kWidth * kHeight * 4);
        EXPECT_TRUE(m_Device->CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        m_Device->EndFrame();
        auto rgbAt = [&](int x) {
            const size_t at = (static_cast<size_t>(kHeight / 2) * kWidth + x) * 4;
            return std::vector<uint8_t>{pixels[at], pixels[at + 1], pixels[at + 2]};
        };
        // One quarter and three quarters of the width are the middles of the two quads, well away
        // from their shared edge.
        EXPECT_EQ(rgbAt(kWidth / 4), c.leftDrawn ? red : blue) << "AlphaTest " << c.test << ", left quad";
        EXPECT_EQ(rgbAt(kWidth * 3 / 4), c.rightDrawn ? green : blue) << "AlphaTest " << c.test << ", right quad";
    }
}

namespace
{
// The combiner statements of one unit in a fragment text: the lines after the
// texture and previous-colour reads, up to the end of the unit's block.
std::string UnitStatements(const std::string& fragment, int unit)
{
    // The marker names the unit, so a fragment with several units can be cut apart unit by unit.
    const std::string marker = "/* Combiner " + std::to_string(unit) + " */\n";
    size_t at = fragment.find(marker);
    // A readable text instead of an empty string, so that a failing comparison says which unit is
    // absent.
    if (at == std::string::npos)
        return "<no unit " + std::to_string(unit) + ">";
    // The search starts at the unit's marker, so it finds this unit's own previous-colour line.
    // The statements begin on the line after it.
    at = fragment.find("lowp vec4 prev = ", at);
    at = fragment.find('\n', at) + 1;
    // The block closes with a brace indented by four spaces, while the statements are indented by
    // eight. The length is the position of that brace minus the start.
    return fragment.substr(at, fragment.find("    }\n", at) - at);
}
} // namespace

// Combine expressions written in a pass, through the parser, the builder and
// the device's texture stages, down to the generated fragment statements.
// Every program must also compile and link on the context.
TEST_F(PassDrawGLES20Test, CombineExpressionsBecomeTheirFragmentStatements)
{
    // Rows without an error text leave it null and must log nothing. In the statements, double and
    // quad become a factor of 2 or 4, an operand marked alpha is read as .aaaa, and a lerp takes
    // the alpha of its factor. With one expression for colour and alpha a single rgba line is
    // enough; two expressions give two lines.
    const struct
    {
        const char* stage;
        const char* statements;
        const char* error;
    } cases[] = {
        {"", "        color.rgb = (texture).rgb;\n        color.a = (texture).a;\n"},
        {"combine texture", "        color = (texture).rgba;\n"},
        {"combine texture * primary double", "        color = (texture).rgba * (v_color).rgba * float(2.0);\n"},
        {"combine texture * primary quad, texture",
         "        color.rgb = (texture).rgb * (v_color).rgb * float(4.0);\n        color.a = (texture).a;\n"},
        {"combine texture + previous, texture",
         "        color.rgb = ((texture).rgb + (prev).rgb);\n        color.a = (texture).a;\n"},
        {"combine texture +- primary", "        color = ((texture).rgba + (v_color).rgba - vec4(0.5));\n"},
        {"combine one - texture - primary alpha", "        color = ((vec4(1.0) - texture).rgba - (v_color).aaaa);\n"},
        {"combine primary, one - texture alpha * constant",
         "        color.rgb = (v_color).rgb;\n"
         "        color.a = (vec4(1.0) - texture).a * (_glesTextureEnvColor0).a;\n"},
        {"combine previous lerp(texture) constant",
         "        color = mix((_glesTextureEnvColor0).rgba, (prev).rgba, (texture).a);\n"},
        {"combine texture lerp(one - primary) previous, texture",
         "        color.rgb = mix((prev).rgb, (texture).rgb, (vec4(1.0) - v_color).a);\n"
         "        color.a = (texture).a;\n"},
        {"combine texture * constant + previous",
         "        color = ((texture).rgba * (_glesTextureEnvColor0).aaaa + (prev).rgba);\n"},
        {"combine texture * primary - previous, previous",
         "        color.rgb = ((texture).rgb * (v_color).aaa - (prev).rgb);\n        color.a = (prev).a;\n"},
        {"combine texture dot3 primary",
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a);\n"},
        {"combine texture dot3rgba primary, primary",
         "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5)));\n"
         "        color.a = (v_color).a;\n"},
        // The signed multiply-add has no GLSL ES form here: it falls back to the blend.
        {"combine texture * primary +- constant",
         "        color = mix((_glesTextureEnvColor0).rgba, (texture).rgba, (v_color).a);\n",
         "Combiner function not supported by OpenGLES, defaulting to LERP!"},
    };
    for (const auto& c : cases)
    {
        // In place before the shader is built and drawn, since an unsupported combiner may be
        // reported during either.
        TestSupport::LogCapture log;
        const std::string text = std::string("Shader \"Combine\" { SubShader { Pass { Cull Off ZTest Always "
                                              "SetTexture [_MainTex] { ") +
                                 c.stage + " } } } }";
        ShaderPass* pass = Build(text.c_str());
        ASSERT_NE(pass, nullptr) << c.stage;
        GLint current = 0;
        // The draw leaves the pass's stages in the device state from which the key is built below.
        // Fog mode 0 keeps fog out of the program.
        DrawWithSceneFog(*pass, 0, &current);
        EXPECT_NE(current, 0) << c.stage << ": the generated program did not link";
        // Built from the device state and not from the shader text, so the whole way through
        // parser, pass and device is covered.
        const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(m_Device->GetStateGLES(), 0);
        ASSERT_EQ(key.unitCount, 1) << c.stage;
        EXPECT_EQ(UnitStatements(GenerateFixedFunctionFragmentShaderGLES(key, 200), 0), c.statements) << c.stage;
        // The message after an EXPECT is evaluated just when it fails. Errors().front() is thus
        // reached with at least one error in the list.
        if (c.error != nullptr)
            EXPECT_TRUE(log.HasError(c.error)) << c.stage;
        else
            EXPECT_TRUE(log.Errors().empty()) << c.stage << ": " << log.Errors().front();
    }

    // A second stage combines with the first one's result.
    ShaderPass* pass = Build("Shader \"Two\" { SubShader { Pass { Cull Off ZTest Always\n"
                             " SetTexture [_MainTex] { combine texture }\n"
                             " SetTexture [_Detail] { combine previous * texture double, previous } } } }");
    ASSERT_NE(pass, nullptr);
    GLint current = 0;
    // Neither texture is bound to a real image here; the generated text and a successful link are
    // what count.
    DrawWithSceneFog(*pass, 0, &current);
    EXPECT_NE(current, 0);
    const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(m_Device->GetStateGLES(), 0);
    ASSERT_EQ(key.unitCount, 2);
    const std::string fragment = GenerateFixedFunctionFragmentShaderGLES(key, 200);
    // The second unit reads its own sampler and coordinates and takes prev from color, which holds
    // the first unit's result.
    EXPECT_NE(fragment.find("/* Combiner 1 */\n        lowp vec4 texture = texture2D(u_sampler1, v_texCoord1);\n"
                            "        lowp vec4 prev = color;\n"),
              std::string::npos)
        << fragment;
    EXPECT_EQ(UnitStatements(fragment, 1),
              "        color.rgb = (prev).rgb * (texture).rgb * float(2.0);\n        color.a = (prev).a;\n");
}

// The stage's constant colour reaches the generated program, and the blend
// runs from its second operand to its first by the factor's alpha.
TEST_F(PassDrawGLES20Test, AConstantColourStageBlendsOnScreen)
{
    // one - constant gives a factor of 1 - 0.25 = 0.75, so 0.75 of the green is left over black:
    // 191. Doubling the sum gives (0.25 + 0.25) * 2 = 1 for red and (0.5 + 0.5) * 2 = 2 for green,
    // and both end at 255.
    const struct
    {
        const char* stage;
        std::vector<int> rgb;
    } cases[] = {
        {"constantColor (1, 0.5, 0, 1) combine constant", {255, 128, 0}},
        // The vertex colour is black: 0.25 of it and 0.75 of the constant.
        {"constantColor (1, 0, 1, 0.25) combine previous lerp(constant) constant", {191, 0, 191}},
        {"constantColor (0, 1, 0, 0.25) combine constant lerp(one - constant) previous", {0, 191, 0}},
        {"constantColor (0.25, 0.5, 0, 1) combine constant + constant double", {255, 255, 0}},
        // From the material's properties: a whole colour, and one channel.
        {"constantColor [_Tint] combine constant", {0, 255, 0}},
        {"constantColor ([_Half], 0, 1, 1) combine constant", {128, 0, 255}},
    };
    for (const auto& c : cases)
    {
        const std::string text =
            std::string("Shader \"Constant\" { Properties { _Tint (\"t\", Color) = (0, 1, 0, 1)\n"
                        " _Half (\"h\", Float) = 0.5 }\n"
                        " SubShader { Pass { Cull Off ZTest Always SetTexture [_MainTex] { ") +
            c.stage + " } } } }";
        ShaderPass* pass = Build(text.c_str());
        ASSERT_NE(pass, nullptr) << c.stage;
        GLint current = 0;
        // The default sheet holds the declared values of _Tint and _Half, which the bracketed
        // names in the constant colour are looked up in.
        const std::vector<uint8_t> pixel = DrawWithSceneFog(*pass, 0, &current, m_Shader->defaultSheet);
        // The tolerance of 2 takes in rounding: 0.5 * 255 = 127.5 and 0.75 * 255 = 191.25 do not
        // fall on whole steps.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(pixel[channel], c.rgb[channel], 2) << c.stage << " channel " << channel;
    }
}

// A texture property's coordinate generation, declared with its default,
// reaches the device's key once a texture is bound, and every generated
// program links.
TEST_F(PassDrawGLES20Test, DeclaredTexGenModesReachTheFixedFunctionKey)
{
    // Each row pairs a TexGen declaration with its number in the device key and a line that has to
    // appear in the generated vertex shader.
    const struct
    {
        const char* texGen;
        int mode;
        const char* vertexLine;
    } cases[] = {
        {"", 0, "    v_texCoord0 = _glesMultiTexCoord0.xy;\n"},
        {"TexGen SphereMap", 1, "    vec3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + vec3(0,0,1);\n"},
        {"TexGen ObjectLinear", 2, "    v_texGenObjCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"},
        {"TexGen EyeLinear", 3, "    v_texCoord0 = tmpTexCoord0.xy;\n"},
        {"TexGen CubeReflect", 4, "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"},
        {"TexGen CubeNormal", 5, "    vec4 tmpTexCoord0 = (glstate_matrix_texture0 * _glesMultiTexCoord0).xyzw;\n"},
    };
    // One white texel is enough, as it is the presence of a texture that matters and not its
    // picture.
    const uint8_t texel[4] = {255, 255, 255, 255};
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, texel, sizeof(texel), 1, 1, RGBA32, 1, 1, 0, 0, 0);
    for (const auto& c : cases)
    {
        const std::string text = std::string("Shader \"Gen\" { Properties { _MainTex (\"T\", 2D) = \"white\" { ") +
                                 c.texGen + " } }\n SubShader { Pass { Cull Off ZTest Always "
                                 "SetTexture [_MainTex] { combine texture * primary } } } }";
        ShaderPass* pass = Build(text.c_str());
        ASSERT_NE(pass, nullptr) << c.texGen;
        // Repeated for each case, because every Build makes a new shader with a default sheet of
        // its own.
        m_Shader->defaultSheet->SetRawTexture2D(FastPropertyName("_MainTex"), texture, 1, 1, 1.0F, 1.0F, 1.0F, 1.0F);
        GLint current = 0;
        DrawWithSceneFog(*pass, 0, &current, m_Shader->defaultSheet);
        EXPECT_NE(current, 0) << c.texGen << ": the generated program did not link";
        const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(m_Device->GetStateGLES(), 0);
        ASSERT_EQ(key.unitCount, 1) << c.texGen;
        EXPECT_EQ(key.texGenModes[0], c.mode) << c.texGen;
        // Plain coordinates (mode 0) are passed on without a matrix; the five generated modes go
        // through the unit's texture matrix.
        EXPECT_EQ(key.UsesTextureMatrix(0), c.mode > 0) << c.texGen;
        const std::string vertex = GenerateFixedFunctionVertexShaderGLES(key, 200);
        // A piece of the text is looked for and not the whole shader, and the full text is printed
        // when it is absent.
        EXPECT_NE(vertex.find(c.vertexLine), std::string::npos) << c.texGen << "\n" << vertex;
    }
    m_Device->DeleteTexture(texture);
}
