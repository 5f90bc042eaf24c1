// Fixed-function passes, pass program binding and fog variants on the
// renderer-8 device over a real context.
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsHelper.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TestSupport/FakePropertySheet.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

using namespace GLES20TestSupport;

namespace
{
// Used for both the colour and the alpha word of a stage. The drawing tests below pin its meaning:
// texel times vertex colour, channel by channel.
const uint32_t kCombineTextureTimesVertexColor = 0x01010103u;

// The four texels of the 2x2 test texture, bottom row first.
const uint8_t kTexels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// Fixture shared by the tests below. A test builds stage records, turns them into a handle with
// Combiners, binds that with SetTextureCombiners, draws with DrawQuad and compares pixels read
// back before EndFrame. Capabilities, the GL function table and the extension table are
// process-wide state reached by reference, so a test that changes one has to put it back before it
// ends.
class GLES20FixedFunctionTest : public GfxDeviceGLES20Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES20Test::SetUp();
        // A fatal assertion only leaves the function it fires in, so a failed base SetUp still
        // returns here. Without this check the lines below would run on a device that was not set
        // up.
        if (HasFatalFailure())
            return;
        GetGraphicsCaps().hasProgramBinary = false;
        FakePropertySheet::Install();
    }
    void TearDown() override
    {
        SetShaderPropertyAccess(nullptr);
        // The handles go while m_Device is still usable, that is before the base TearDown.
        // GoogleTest runs TearDown after a failed SetUp too; the list is empty then, so the loop
        // does not touch the device.
        for (TextureCombinersHandle& handle : m_Combiners)
            m_Device->DeleteTextureCombiners(handle);
        GfxDeviceGLES20Test::TearDown();
    }

    // The caller owns the returned texture and deletes it at the end of the test; TearDown only
    // looks after combiner handles.
    TextureID UploadTestTexture()
    {
        const TextureID texture = m_Device->CreateTextureID();
        m_Device->UploadTexture2D(texture, kTexDim2D, kTexels, sizeof(kTexels), 2, 2, RGBA32, 1, 1, 0, 0, 0);
        m_Device->SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, false);
        return texture;
    }
    // The handle refers to the caller's records instead of a snapshot: one test edits a record
    // after this call and expects the next SetTextureCombiners to pick the change up. The vector
    // must therefore outlive each use of the handle and must not be resized. An empty vector is
    // allowed and gives a pass without stages.
    TextureCombinersHandle Combiners(std::vector<TextureStageRecord>& stages)
    {
        // The handle is stored even when it is invalid, as with the refused five stages, so
        // TearDown also passes invalid handles to DeleteTextureCombiners.
        m_Combiners.push_back(m_Device->CreateTextureCombiners(static_cast<int>(stages.size()), stages.data(), nullptr,
                                                               true, false));
        return m_Combiners.back();
    }
    // A quad over the full height from x0 to x1 at depth z, texture
    // coordinates 0..1 over the screen, one colour at every corner.
    void DrawQuad(float r, float g, float b, float a, float z = 0.0F, float x0 = -1.0F, float x1 = 1.0F)
    {
        m_Device->ImmediateBegin(2);
        m_Device->ImmediateColor(r, g, b, a);
        const float corners[4][2] = {{x0, -1}, {x1, -1}, {x1, 1}, {x0, 1}};
        for (const auto& corner : corners)
        {
            // Coordinates follow the screen position and not the quad, so a partial quad shows the
            // part of the texture that a full one would show there. A quad from x0 = -1 to x1 = 0
            // gets u from 0 to 0.5, the left texel column.
            m_Device->ImmediateTexCoordAll((corner[0] + 1) / 2, (corner[1] + 1) / 2, 0);
            m_Device->ImmediateVertex(corner[0], corner[1], z);
        }
        m_Device->ImmediateEnd();
    }
    // The tolerance of 1 absorbs rounding: 0.5 x 255 is 127.5 and may be stored as 127 or 128.
    // Both vectors need at least four elements, as the loop indexes them unchecked.
    static void ExpectNear(const std::vector<uint8_t>& pixel, std::vector<int> expected, const char* what)
    {
        for (size_t c = 0; c < 4; ++c)
            EXPECT_NEAR(pixel[c], expected[c], 1) << what << " channel " << c;
    }
    // Draws one quad through a pass with its own program under linear fog
    // from start to end and reads the fog parameters its linear variant got.
    void DrawWithLinearFog(float start, float end, float (&sent)[4]);

    // Each handle made by Combiners, kept so that TearDown can release it.
    std::vector<TextureCombinersHandle> m_Combiners;
};
} // namespace

TEST_F(GLES20FixedFunctionTest, StagesMustLeaveRoomForThreeOtherVertexInputs)
{
    const int saved = GetGraphicsCaps().maxVertexAttribs;
    // With a limit of 8, four stages pass and five are refused: 4 + 3 = 7 stays below the limit, 5
    // + 3 = 8 reaches it.
    GetGraphicsCaps().maxVertexAttribs = 8;
    std::vector<TextureStageRecord> four(4), five(5);
    EXPECT_TRUE(Combiners(four).IsValid());
    EXPECT_FALSE(Combiners(five).IsValid());
    // Reached even when an expectation fails, because EXPECT macros do not return; an ASSERT above
    // would skip the restore.
    GetGraphicsCaps().maxVertexAttribs = saved;
}

TEST_F(GLES20FixedFunctionTest, TextureTimesVertexColourDrawsTheProducts)
{
    const TextureID texture = UploadTestTexture();
    FakePropertySheet sheet;
    const FastPropertyName mainTex("_MainTex");
    sheet.SetTexture(mainTex, texture, kTexDim2D);
    std::vector<TextureStageRecord> stages(1);
    // The record names the texture by property index. The actual texture is found in the sheet
    // when the pass is bound, so the sheet has to be filled before SetTextureCombiners.
    stages[0].texture = mainTex.index;
    stages[0].colorCombiner = kCombineTextureTimesVertexColor;
    stages[0].alphaCombiner = kCombineTextureTimesVertexColor;
    const TextureCombinersHandle combiners = Combiners(stages);
    ASSERT_TRUE(combiners.IsValid());

    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    m_Device->SetTextureCombiners(combiners, sheet.AsSheet());
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderFragment)) << "a fixed-function pass";
    DrawQuad(0.5F, 1.0F, 0.25F, 1.0F);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();

    // Each sampled pixel lies in a different texel's quarter of the screen. Red (255, 0, 0) times
    // (0.5, 1, 0.25) gives 127.5, so 128, and the white texel returns the quad colour itself: 128,
    // 255, 64.
    ExpectNear(PixelAt(pixels, 16, 16), {128, 0, 0, 255}, "red texel");
    ExpectNear(PixelAt(pixels, 48, 16), {0, 255, 0, 255}, "green texel");
    ExpectNear(PixelAt(pixels, 16, 48), {0, 0, 64, 255}, "blue texel");
    ExpectNear(PixelAt(pixels, 48, 48), {128, 255, 64, 255}, "white texel");
    EXPECT_EQ(GetFixedFunctionCacheGLES().ProgramCount(), 1u);
    // The device's state mirrors the bound pass: unit 0 keeps the record's combiner word, and one
    // stage means one unit in use.
    const TextureUnitStateGLES& unit = m_Device->GetStateGLES().textures[0];
    EXPECT_EQ(static_cast<uint32_t>(unit.colorCombiner), kCombineTextureTimesVertexColor);
    EXPECT_EQ(m_Device->GetStateGLES().unitsInUse, 1);
    m_Device->DeleteTexture(texture);
}

TEST_F(GLES20FixedFunctionTest, ConstantColoursComeFromTheVectorPropertyOrEachChannel)
{
    FakePropertySheet sheet;
    const FastPropertyName tint("_Tint"), alpha("_Alpha");
    sheet.SetVector(tint, Vector4f(0.1F, 0.2F, 0.3F, 0.4F));
    sheet.SetFloat(alpha, 0.75F);
    std::vector<TextureStageRecord> stages(2);
    // Stage 0 takes its whole constant from one vector property. Stage 1 leaves colorProperty
    // alone and fills the channels one by one, from a literal or, for alpha, from a float
    // property. Its channel 2 is not set and is expected to be 0.
    stages[0].colorProperty = tint.index;
    stages[1].color[0].value = 1.0F;
    stages[1].color[1].value = 0.5F;
    stages[1].color[3].property = alpha.index;
    // Blend towards the constant colour: replace by the constant.
    stages[1].colorCombiner = stages[1].alphaCombiner = 0x01020000u;
    const TextureCombinersHandle combiners = Combiners(stages);
    m_Device->SetTextureCombiners(combiners, sheet.AsSheet());

    // Checked before anything is drawn: binding the pass is enough to resolve the constants into
    // the device's state.
    const DeviceStateGLES& state = m_Device->GetStateGLES();
    EXPECT_FLOAT_EQ(state.textures[0].constantColor[2], 0.3F);
    EXPECT_FLOAT_EQ(state.textures[1].constantColor[0], 1.0F);
    EXPECT_FLOAT_EQ(state.textures[1].constantColor[1], 0.5F);
    EXPECT_FLOAT_EQ(state.textures[1].constantColor[2], 0.0F);
    EXPECT_FLOAT_EQ(state.textures[1].constantColor[3], 0.75F);

    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    DrawQuad(1, 1, 1, 1);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    // The quad is white, so a result other than white shows that the constant replaced the vertex
    // colour: 0.5 x 255 rounds to 128 and 0.75 x 255 = 191.25 to 191.
    ExpectNear(PixelAt(pixels, 32, 32), {255, 128, 0, 191}, "the second stage's constant colour");
    // The constants are also published as builtin vectors, one per stage, at the first index plus
    // the stage number.
    EXPECT_FLOAT_EQ(m_Device->GetBuiltinParamValues().GetVector(kShaderVecTextureEnvColor0 + 1).w, 0.75F);
}

TEST_F(GLES20FixedFunctionTest, PassesThatDifferOnlyInTheAlphaTestShareTheVertexShader)
{
    std::vector<TextureStageRecord> stages(1);
    const TextureCombinersHandle combiners = Combiners(stages);
    GfxBlendState blend;
    FixedFunctionCacheGLES& cache = GetFixedFunctionCacheGLES();
    // The text counter is compared as a difference, whereas the shader and program counts below
    // are absolute and rely on the cache being empty when the test starts.
    const int textsBefore = cache.GeneratedTextCount();
    m_Device->BeginFrame();
    // The third round repeats the first and must be served from the cache.
    for (int function : {0, 5, 0})
    {
        blend.alphaTest = function;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5F);
        m_Device->SetTextureCombiners(combiners, nullptr);
        DrawQuad(1, 1, 1, 1);
    }
    m_Device->EndFrame();
    // Round one generates a vertex and a fragment text. Round two changes the alpha test and needs
    // only a new fragment text, and round three needs none: 2 + 1 + 0 = 3 texts for one vertex
    // shader, two fragment shaders and two programs.
    EXPECT_EQ(cache.VertexShaderCount(), 1u);
    EXPECT_EQ(cache.FragmentShaderCount(), 2u);
    EXPECT_EQ(cache.ProgramCount(), 2u);
    EXPECT_EQ(cache.GeneratedTextCount() - textsBefore, 3) << "texts are made on misses only";

    // Edits the record behind the existing handle. The new word must be seen at the next bind
    // without recreating the combiners.
    stages[0].colorCombiner = kCombineTextureTimesVertexColor;
    m_Device->BeginFrame();
    m_Device->SetTextureCombiners(combiners, nullptr);
    DrawQuad(1, 1, 1, 1);
    m_Device->EndFrame();
    EXPECT_EQ(cache.VertexShaderCount(), 2u) << "a new combiner word shares nothing";
    EXPECT_EQ(cache.FragmentShaderCount(), 3u);
    EXPECT_EQ(cache.ProgramCount(), 3u);

    // Resetting the device objects has to empty the cache. The cache object itself stays, so the
    // reference is still good for the counts below.
    m_Device->ResetDeviceObjects();
    EXPECT_EQ(cache.VertexShaderCount(), 0u);
    EXPECT_EQ(cache.FragmentShaderCount(), 0u);
    EXPECT_EQ(cache.ProgramCount(), 0u);
}

// A driver without the alpha-test extension still hands out its entry
// point; switching the test on and off must not reach the driver's state.
TEST_F(GLES20FixedFunctionTest, AlphaTestChangesWithoutTheExtensionRaiseNoDriverError)
{
    if (GetGraphicsCaps().hasAlphaTestQCOM)
        GTEST_SKIP() << "this driver has the alpha-test extension";
    std::vector<TextureStageRecord> stages(1);
    const TextureCombinersHandle combiners = Combiners(stages);
    GfxBlendState blend;
    GLESFunctions& gl = GetGL();
    // GetError hands out one pending flag per call, so errors left by earlier calls are drained
    // until none remains; otherwise one of them would be blamed on the first draw.
    while (gl.GetError() != GL_NO_ERROR)
    {
    }
    m_Device->BeginFrame();
    // Two full on and off cycles, so that both directions of the switch are covered, including
    // switching on again after it was off.
    for (int function : {5, 0, 5, 0})
    {
        blend.alphaTest = function;
        m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5F);
        m_Device->SetTextureCombiners(combiners, nullptr);
        DrawQuad(1, 1, 1, 1);
        // Asked after each draw, which ties an error to the value that caused it and clears that
        // flag before the next round.
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "alpha test " << function;
    }
    m_Device->EndFrame();
}

TEST_F(GLES20FixedFunctionTest, ALinkFailureIsCachedAndDrawsWithNoProgram)
{
    std::vector<TextureStageRecord> stages(1);
    const TextureCombinersHandle combiners = Combiners(stages);
    GLESFunctions& gl = GetGL();
    // A copy of the whole table. GetGL returns a reference, so the replacement below is seen by
    // the device until the copy is written back.
    const GLESFunctions real = gl;
    // A program that is never linked reports a failed link.
    gl.LinkProgram = [](GLuint) {};
    const int textsBefore = GetFixedFunctionCacheGLES().GeneratedTextCount();
    m_Device->BeginFrame();
    m_Device->SetTextureCombiners(combiners, nullptr);
    // The first draw generates two texts and stores the failed program. The second must find that
    // entry; if failures were not cached it would generate two more, and the difference would be
    // 4.
    DrawQuad(1, 1, 1, 1);
    DrawQuad(1, 1, 1, 1);
    m_Device->EndFrame();
    gl = real;
    EXPECT_EQ(GetFixedFunctionCacheGLES().ProgramCount(), 1u);
    EXPECT_EQ(GetFixedFunctionCacheGLES().GeneratedTextCount() - textsBefore, 2) << "failed programs are cached like good ones";
    // Starts at -1 so that a query that writes nothing cannot pass for the expected 0, which means
    // that no program is current.
    GLint current = -1;
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

namespace
{
const char* const kSurfaceProgram = SolidColorProgramES2();

// A pass's program with one parameter layout per fog mode, as the shader
// runtime keeps them.
struct PassProgram
{
    // Has to live as long as the pass is in use: Create points parameters[0] into it.
    GpuProgramCreateStatus status;
    std::unique_ptr<GpuProgram> program;
    // Indexed by fog mode minus one. They are filled when the matching variant is built, not by
    // Create.
    GpuProgramParameters fogLayouts[3];
    ChannelAssigns channels;
    // Holds raw pointers to the other members of this same object, so a PassProgram must stay
    // where it is once Create has run; a moved one would still point into the old object.
    PassStageProgram stage;

    // Returns false when no program came back or when the device reports it unsupported. In the
    // first case the stage is left unset and must not be bound.
    bool Create(GfxDevice& device, const char* text)
    {
        program.reset(device.CreateGpuProgram(text, status));
        if (program == nullptr)
            return false;
        channels = status.GetChannelAssigns();
        stage.program = program.get();
        stage.parameters[0] = &status.GetParameters();
        // Slot 0 is the layout without fog that creation produced; modes 1, 2 and 3 map to
        // fogLayouts 0, 1 and 2.
        for (int mode = 1; mode <= 3; ++mode)
            stage.parameters[mode] = &fogLayouts[mode - 1];
        stage.channels = &channels;
        return program->IsSupported();
    }
};

// The fatal assertions here only leave this helper, so callers wrap the call in
// ASSERT_NO_FATAL_FAILURE to stop as well. Taking the array by reference fixes its length at the
// four floats that the uniform query writes.
void GLES20FixedFunctionTest::DrawWithLinearFog(float start, float end, float (&sent)[4])
{
    SetLoadingShaderName("Tests/Fog");
    PassProgram pass;
    ASSERT_TRUE(pass.Create(*m_Device, kSurfaceProgram));
    GfxFogParams fog;
    fog.mode = 1;
    fog.color = ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F);
    fog.start = start;
    fog.end = end;
    fog.density = 1.0F;
    // Fog is set before the shaders are bound, since the binding chooses the variant by the
    // current fog mode.
    m_Device->SetFog(fog);
    // One GLSL program covers both vertex and fragment work, so only the second slot is filled;
    // entries not listed are null.
    const PassStageProgram* stages[GraphicsHelper::kShaderStageCount] = {nullptr, &pass.stage};
    m_Device->BeginFrame();
    GraphicsHelper::SetShaders(*m_Device, stages, nullptr);
    DrawQuad(1, 1, 1, 1);
    m_Device->EndFrame();
    SetLoadingShaderName(nullptr);

    auto& glsl = static_cast<GlslGpuProgramGLES&>(*pass.program);
    const GLuint program = glsl.GetGLProgram(1);
    ASSERT_NE(program, 0u);
    // Uniform values are stored in the program object, so they can be read after the frame and
    // without making the program current, but only while pass is alive. If the uniform is missing,
    // the query writes nothing and the caller's initial values remain.
    GetGL().GetUniformfv(program, GetGL().GetUniformLocation(program, "_orvel_FogParams"), sent);
}
} // namespace

TEST_F(GLES20FixedFunctionTest, AGLSLPassWithLinearFogShowsTheFogColourFarAndTheSurfaceNear)
{
    SetLoadingShaderName("Tests/Fog");
    PassProgram pass;
    ASSERT_TRUE(pass.Create(*m_Device, kSurfaceProgram));
    FakePropertySheet sheet;
    // The quads are drawn white, so the red of the surface can only come from this property.
    sheet.SetVector(FastPropertyName("_Color"), Vector4f(1.0F, 0.0F, 0.0F, 1.0F));
    GfxFogParams fog;
    fog.mode = 1;
    fog.color = ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F);
    fog.start = 0.0F;
    fog.end = 0.5F;
    fog.density = 0.0F;
    m_Device->SetFog(fog);

    const PassStageProgram* stages[GraphicsHelper::kShaderStageCount] = {nullptr, &pass.stage};
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    GraphicsHelper::SetShaders(*m_Device, stages, sheet.AsSheet());
    // The counterpart of the fixed-function case, where the same query is false.
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderFragment));
    // The fog factor is (end - z) / (end - start), clamped: 1 before the
    // start, 0 past the end.
    DrawQuad(1, 1, 1, 1, -0.5F, -1.0F, -0.5F); // near
    // The three strips tile the width. With start 0 and end 0.5 the factors are (0.5 + 0.5) / 0.5
    // = 2, clamped to 1; (0.5 - 0.25) / 0.5 = 0.5; and (0.5 - 0.75) / 0.5 = -0.5, clamped to 0.
    DrawQuad(1, 1, 1, 1, 0.25F, -0.5F, 0.5F);  // half way
    DrawQuad(1, 1, 1, 1, 0.75F, 0.5F, 1.0F);   // far
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    SetLoadingShaderName(nullptr);

    auto& glsl = static_cast<GlslGpuProgramGLES&>(*pass.program);
    EXPECT_NE(glsl.GetGLProgram(1), 0u) << "the linear variant was built by the pass binding";
    // Binding also filled the layout for mode 1, which is the first entry of fogLayouts.
    EXPECT_EQ(pass.fogLayouts[0].GetStatus(), GpuProgramParameters::kStatusReady);
    ExpectNear(PixelAt(pixels, 8, 32), {255, 0, 0, 255}, "near: the surface");
    // Half red and half blue: 0.5 x 255 = 127.5 in both channels.
    ExpectNear(PixelAt(pixels, 32, 32), {128, 0, 128, 255}, "half way");
    ExpectNear(PixelAt(pixels, 56, 32), {0, 0, 255, 255}, "far: the fog");
}

TEST_F(GLES20FixedFunctionTest, LinearFogWithoutARangeSendsZeroScaleAndOffset)
{
    // No expected value is -1, so a uniform that was not found or not written fails the checks.
    float params[4] = {-1, -1, -1, -1};
    ASSERT_NO_FATAL_FAILURE(DrawWithLinearFog(5.0F, 5.0F, params));
    // Numerically 1 / sqrt(ln 2) and 1 / ln 2. The helper sets the density to 1, so a scaling by
    // it would not show here.
    EXPECT_FLOAT_EQ(params[0], 1.2011224F);
    EXPECT_FLOAT_EQ(params[1], 1.442695F);
    // With start equal to end the division by end - start would be 5 / 0. Zero scale and zero
    // offset give a factor of 0 at any depth, so everything takes the fog colour.
    EXPECT_EQ(params[2], 0.0F);
    EXPECT_EQ(params[3], 0.0F);
}

TEST_F(GLES20FixedFunctionTest, LinearFogOfAnEndlessRangeSendsNoFogInsteadOfNaN)
{
    float params[4] = {-1, -1, -1, -1};
    ASSERT_NO_FATAL_FAILURE(DrawWithLinearFog(0.0F, std::numeric_limits<float>::infinity(), params));
    // The scale shrinks to zero as the range grows, and a negative zero would compare equal too.
    // The offset end / (end - start) would be infinity / infinity, which is NaN, so the expected 1
    // has to be chosen explicitly.
    EXPECT_EQ(params[2], 0.0F);
    EXPECT_EQ(params[3], 1.0F) << "saturate(z * depth + w) is 1: nothing fogged";
}

namespace
{
// Keeps every shader text given to the driver.
class ShaderTextRecorder
{
public:
    // Saves the GL table and replaces one entry, which the destructor undoes. Only one recorder
    // may exist at a time: a second would save the already replaced entry as the real one, and the
    // forwarding call would then call itself without end.
    ShaderTextRecorder()
    {
        GLESFunctions& gl = GetGL();
        Real() = gl;
        // The list is static and outlives each recorder, so it is emptied here to let counts start
        // from zero.
        Texts().clear();
        // A GL entry is a plain function pointer, so the lambda cannot capture anything; that is
        // why the texts and the saved table sit in static functions.
        gl.ShaderSource = [](GLuint shader, GLsizei count, const GLchar* const* strings, const GLint* lengths) {
            std::string text;
            // As GL defines it, a null length array or a negative length means that the string
            // ends at its null character; otherwise exactly that many characters count and there
            // may be no terminator.
            for (GLsizei i = 0; i < count; ++i)
                text += lengths != nullptr && lengths[i] >= 0 ? std::string(strings[i], lengths[i]) : strings[i];
            Texts().push_back(text);
            Real().ShaderSource(shader, count, strings, lengths);
        };
    }
    // Writes the whole table back, so other changes made to it during the recorder's life are lost
    // as well.
    ~ShaderTextRecorder() { GetGL() = Real(); }
    ShaderTextRecorder(const ShaderTextRecorder&) = delete;
    ShaderTextRecorder& operator=(const ShaderTextRecorder&) = delete;

    static std::vector<std::string>& Texts()
    {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
};

// Uses exactly two varyings, which makes the room left for fog equal to the varying limit minus
// two.
const char* kTwoVaryingProgram = "!!GLES"
                                 "#ifdef VERTEX\n"
                                 "attribute vec4 _glesVertex;\n"
                                 "varying lowp vec4 a;\n"
                                 "varying lowp vec4 b;\n"
                                 "void main() { gl_Position = _glesVertex; a = vec4(1.0); b = vec4(0.0); }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "varying lowp vec4 a;\n"
                                 "varying lowp vec4 b;\n"
                                 "void main() { gl_FragColor = a + b; }\n"
                                 "#endif\n";
} // namespace

TEST_F(GLES20FixedFunctionTest, FogColourIsPerVertexOnlyWhenTwoMoreVaryingsFit)
{
    SetLoadingShaderName("Tests/Fog");
    const int saved = GetGraphicsCaps().maxVaryings;
    // Limits 2, 3 and 4 leave room for 0, 1 and 2 more varyings. Only the last case may pass a
    // whole colour in a vec4; the others declare a single float.
    const struct
    {
        int maxVaryings;
        const char* fragmentDeclaration;
    } cases[] = {
        {2, "varying lowp float _orvel_FogVar;\n"}, // every varying in use: per fragment
        {3, "varying lowp float _orvel_FogVar;\n"},
        {4, "varying lowp vec4 _orvel_FogVar;\n"},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().maxVaryings = c.maxVaryings;
        // A fresh program for each case, because a variant once built is kept and would hide the
        // effect of the next limit.
        PassProgram pass;
        ASSERT_TRUE(pass.Create(*m_Device, kTwoVaryingProgram));
        // Created after the pass so that the texts of the base program are not recorded. It is
        // also destroyed before the pass, which puts the real entry back at the end of each round.
        ShaderTextRecorder recorder;
        GpuProgramParameters params;
        // The return value is the fog mode in effect; getting 2 back means that the requested
        // variant is available.
        EXPECT_EQ(m_Device->PatchFogIntoProgram(*pass.program, 2, params, pass.channels), 2) << c.maxVaryings;
        // Fatal, since the next check indexes the second text.
        ASSERT_EQ(ShaderTextRecorder::Texts().size(), 2u) << c.maxVaryings;
        EXPECT_NE(ShaderTextRecorder::Texts()[1].find(c.fragmentDeclaration), std::string::npos)
            << c.maxVaryings << "\n" << ShaderTextRecorder::Texts()[1];
        auto& glsl = static_cast<GlslGpuProgramGLES&>(*pass.program);
        const unsigned variant = glsl.GetGLProgram(2);
        EXPECT_NE(variant, 0u);
        EXPECT_EQ(m_Device->PatchFogIntoProgram(*pass.program, 2, params, pass.channels), 2) << "asked again";
        EXPECT_EQ(glsl.GetGLProgram(2), variant) << "built once";
        EXPECT_EQ(ShaderTextRecorder::Texts().size(), 2u) << "nothing compiled the second time";
    }
    GetGraphicsCaps().maxVaryings = saved;
    SetLoadingShaderName(nullptr);
}

TEST_F(GLES20FixedFunctionTest, TheTextureMatrixOfAStageReachesTheGeneratedProgram)
{
    const TextureID texture = UploadTestTexture();
    std::vector<TextureStageRecord> stages(1);
    // The record names no texture property: this test supplies the texture, its matrix and the
    // constant colour directly, already resolved.
    const TextureCombinersHandle combiners = Combiners(stages);
    // u becomes 1 - u: the texture shows mirrored.
    float mirror[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
    // Room for one record, matching the single stage; likewise one constant colour is passed.
    uint8_t binding[sizeof(TextureBindingRecord)];
    // The matrix is stored by columns, so entry 0 scales u by -1 and entry 12 adds 1: u = 0.25
    // becomes 0.75.
    WriteTextureBindingBytes(binding, texture.m_ID, -1, 0.0F, kTexDim2D, mirror);
    const Vector4f color(0, 0, 0, 0);
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    m_Device->ApplyPassTexturesThreadable(combiners, binding, &color);
    DrawQuad(1, 1, 1, 1);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    // Without the matrix these two pixels would be the other way round, as in the product test.
    ExpectNear(PixelAt(pixels, 48, 16), {255, 0, 0, 255}, "the red texel, mirrored to the right");
    ExpectNear(PixelAt(pixels, 16, 16), {0, 255, 0, 255}, "the green texel, mirrored to the left");
    m_Device->DeleteTexture(texture);
}

TEST_F(GLES20FixedFunctionTest, LightingWithoutLightsDrawsEmissionPlusAmbient)
{
    std::vector<TextureStageRecord> none;
    const TextureCombinersHandle combiners = Combiners(none);
    ASSERT_TRUE(combiners.IsValid());
    const float ambient[4] = {0.5F, 0.5F, 0.5F, 1.0F};
    const float diffuse[4] = {1.0F, 1.0F, 1.0F, 0.5F};
    const float specular[4] = {0.0F, 0.0F, 0.0F, 1.0F};
    const float emission[4] = {0.25F, 0.0F, 0.0F, 1.0F};
    const float modelAmbient[4] = {1.0F, 0.0F, 1.0F, 1.0F};
    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    m_Device->SetTextureCombiners(combiners, nullptr);
    m_Device->SetFFLighting(true, false, 0);
    m_Device->SetMaterial(ambient, diffuse, specular, emission, 0.0F);
    m_Device->SetAmbient(modelAmbient);
    m_Device->DisableLights(0);
    // The vertex colour is all zero, so if the pass took it instead of the lit colour the pixel
    // would come out black and transparent.
    DrawQuad(0, 0, 0, 0);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();
    // Red is 0.25 + 0.5 x 1 = 0.75, so 191; green is 0 + 0.5 x 0 = 0; blue is 0 + 0.5 x 1 = 0.5,
    // so 128. Alpha is the diffuse alpha of 0.5 alone, also 128.
    ExpectNear(PixelAt(pixels, 32, 32), {191, 0, 128, 128}, "emission + ambient x model ambient, diffuse alpha");
}

TEST_F(GLES20FixedFunctionTest, APassWithoutStagesDrawsTheVertexColourEvenAfterATexturedPass)
{
    const TextureID texture = UploadTestTexture();
    FakePropertySheet sheet;
    const FastPropertyName mainTex("_MainTex");
    sheet.SetTexture(mainTex, texture, kTexDim2D);
    std::vector<TextureStageRecord> textured(1), none;
    textured[0].texture = mainTex.index;
    textured[0].colorCombiner = textured[0].alphaCombiner = kCombineTextureTimesVertexColor;
    const TextureCombinersHandle texturedPass = Combiners(textured);
    const TextureCombinersHandle untexturedPass = Combiners(none);
    ASSERT_TRUE(untexturedPass.IsValid());

    m_Device->SetViewport(GfxIntRect{0, 0, kWidth, kHeight});
    m_Device->BeginFrame();
    m_Device->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    m_Device->SetTextureCombiners(texturedPass, sheet.AsSheet());
    // Covers the left half only, leaving the right half for the pass without stages.
    DrawQuad(1, 1, 1, 1, 0, -1, 0);
    m_Device->SetTextureCombiners(untexturedPass, sheet.AsSheet());
    // The unit used by the previous pass must be given up at the bind, before anything is drawn.
    EXPECT_EQ(m_Device->GetStateGLES().unitsInUse, 0);
    DrawQuad(0.25F, 0.5F, 0.75F, 1, 0, 0, 1);
    const std::vector<uint8_t> pixels = ReadAll();
    m_Device->EndFrame();

    ExpectNear(PixelAt(pixels, 16, 16), {255, 0, 0, 255}, "the textured pass's red texel");
    // This pixel lies where the green texel would show. Were the texture still applied, the
    // product would be (0, 128, 0) and not the plain vertex colour.
    ExpectNear(PixelAt(pixels, 40, 16), {64, 128, 191, 255}, "the vertex colour, no texel and no white");
    ExpectNear(PixelAt(pixels, 40, 48), {64, 128, 191, 255}, "the vertex colour over the other texel");
    m_Device->DeleteTexture(texture);
}

namespace
{
// A context without the APPLE multisample extension: a test table maps its
// storage and resolve entries onto the context's core calls, the resolve a
// blit of the whole target from the read to the draw framebuffer.
class GLES20AppleMultisampleOnCore
{
public:
    // The resolve callback takes no arguments and cannot capture, so the size is fixed here;
    // targets resolved through it must have exactly this size.
    static constexpr int kSize = 32;
    // Has to be constructed before the surfaces are created, so that they are made under the
    // changed capabilities.
    GLES20AppleMultisampleOnCore()
        : m_Table(*GetCurrentGLExtensionTable()), m_SavedTable(m_Table), m_SavedCaps(GetGraphicsCaps())
    {
        m_Table.renderbufferStorageMultisample = GetGL().RenderbufferStorageMultisample;
        m_Table.resolveMultisampleFramebuffer = [] {
            // Source and destination rectangles are the same because a blit from a multisampled
            // buffer may not scale or shift. Only colour is copied.
            GetGL().BlitFramebuffer(0, 0, kSize, kSize, 0, 0, kSize, kSize, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        };
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasMultiSample = true;
        caps.hasAppleMultisample = true;
        caps.maxSamples = 4;
    }
    ~GLES20AppleMultisampleOnCore()
    {
        m_Table = m_SavedTable;
        GetGraphicsCaps() = m_SavedCaps;
    }
    GLES20AppleMultisampleOnCore(const GLES20AppleMultisampleOnCore&) = delete;
    GLES20AppleMultisampleOnCore& operator=(const GLES20AppleMultisampleOnCore&) = delete;

private:
    // A reference to the live table, so the changes reach the device. It is declared first because
    // the saved copy is initialised from it, and members are initialised in declaration order.
    GLExtensionTable& m_Table;
    GLExtensionTable m_SavedTable;
    GraphicsCapabilities m_SavedCaps;
};

// Pixels of an RGBA image that are neither the black background nor the
// white quad: a smoothed edge.
int GLES20BlendedEdgePixels(const uint8_t* rgba, int count)
{
    int blended = 0;
    for (int i = 0; i < count; ++i)
    {
        // Looks at red only, which is enough for a white shape on black. With four samples a
        // partly covered pixel averages to about 64, 128 or 191, well within the limits; 0 and 255
        // fall outside. The count is in pixels, not bytes.
        if (rgba[i * 4] > 8 && rgba[i * 4] < 247)
            ++blended;
    }
    return blended;
}
} // namespace

// The level-0 pixels of a texture, read through a framebuffer of its own.
static std::vector<uint8_t> GLES20ReadTexturePixels(TextureID texture, int size)
{
    // Starts as zeros, so if the read fails the result has no blended pixels and a smoothness
    // check fails instead of passing by chance.
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 0);
    GLESFunctions& gl = GetGL();
    GLint saved = 0;
    // The device does not know about this direct binding. Putting the previous framebuffer back
    // below keeps its later draws on the target it expects.
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &saved);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                            static_cast<GLuint>(TextureIdMap::Lookup(texture)), 0);
    gl.ReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(saved));
    gl.DeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// A quad turned by 45 degrees into a multisampled target: its edge pixels
// read back between background and quad colour, through the read-back, a
// grab and a resolve; with one sample none do.
TEST_F(GLES20FixedFunctionTest, MultisampledTargetsReadBackGrabAndResolveSmoothed)
{
    if (GetGL().BlitFramebuffer == nullptr || GetGL().RenderbufferStorageMultisample == nullptr)
        GTEST_SKIP() << "the context has no core multisample calls to stand in";
    GLES20AppleMultisampleOnCore multisample;
    constexpr int kSize = GLES20AppleMultisampleOnCore::kSize;
    std::vector<TextureStageRecord> none;
    const TextureCombinersHandle untextured = Combiners(none);
    // The round with one sample is the control: it shows that the blended pixels come from
    // multisampling and not from the drawing or the copies.
    for (int samples : {4, 1})
    {
        RenderSurfaceHandle color =
            m_Device->CreateRenderColorSurface(TextureID(), kSize, kSize, samples, 0, kTexDim2D, 0, 0);
        RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), kSize, kSize, samples, kTexDim2D, 2, 0);
        const TextureID grabTexture = m_Device->CreateTextureID();
        RenderSurfaceHandle grab = m_Device->CreateRenderColorSurface(grabTexture, kSize, kSize, 1, 0, kTexDim2D, 0, 0);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(grab, nullptr);
        EXPECT_EQ(color->samples, samples);

        m_Device->BeginFrame();
        m_Device->SetRenderTargets(1, &color, depth, 0, -1);
        m_Device->SetViewport(GfxIntRect{0, 0, kSize, kSize});
        m_Device->Clear(3, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        m_Device->SetTextureCombiners(untextured, nullptr);
        m_Device->ImmediateBegin(0);
        m_Device->ImmediateColor(1, 1, 1, 1);
        // Two triangles that share the vertical edge at x = 0. The four slanted outer edges cut
        // through pixels, while on the shared edge each sample belongs to one triangle or the
        // other, so it adds no blended pixels.
        const float diamond[6][2] = {{0, -0.8F}, {0.8F, 0}, {0, 0.8F}, {0, -0.8F}, {0, 0.8F}, {-0.8F, 0}};
        for (const auto& corner : diamond)
            m_Device->ImmediateVertex(corner[0], corner[1], 0);
        m_Device->ImmediateEnd();

        OwnedPixelImage image(kSize, kSize, RGBA32);
        ASSERT_TRUE(m_Device->ReadbackImage(&image, 0, 0, kSize, kSize, 0, 0));
        m_Device->GrabIntoRenderTexture(grab, nullptr, 0, 0, kSize, kSize);
        const std::vector<uint8_t> grabbed = GLES20ReadTexturePixels(grabTexture, kSize);
        // An explicit resolve of the multisampled buffer into a texture.
        const TextureID resolvedTexture = m_Device->CreateTextureID();
        RenderSurfaceHandle resolved =
            m_Device->CreateRenderColorSurface(resolvedTexture, kSize, kSize, 1, 0, kTexDim2D, 0, 0);
        // With one sample there is nothing to resolve; the texture then stays unwritten, and its
        // pixels are not checked in that round.
        if (samples > 1)
            m_Device->ResolveColorSurface(color, resolved);
        m_Device->EndFrame();
        const std::vector<uint8_t> resolvedPixels = GLES20ReadTexturePixels(resolvedTexture, kSize);

        const int readEdges = GLES20BlendedEdgePixels(image.GetPixels(), kSize * kSize);
        const int grabbedEdges = GLES20BlendedEdgePixels(grabbed.data(), kSize * kSize);
        if (samples > 1)
        {
            EXPECT_GT(GLES20BlendedEdgePixels(resolvedPixels.data(), kSize * kSize), 8) << "smoothed edges resolved";
            // Index of the centre pixel's red byte: (16 x 32 + 16) x 4 = 2112.
            EXPECT_EQ(resolvedPixels[(kSize / 2 * kSize + kSize / 2) * 4], 255) << "the resolved quad";
        }
        m_Device->DestroyRenderSurface(resolved);
        m_Device->DeleteTexture(resolvedTexture);
        const uint8_t* centre = image.GetPixels() + (kSize / 2 * kSize + kSize / 2) * 4;
        // Guards the zero counts below: an empty picture has no blended edges either.
        EXPECT_EQ(centre[0], 255) << "the quad was drawn, samples " << samples;
        if (samples > 1)
        {
            EXPECT_GT(readEdges, 8) << "smoothed edges read back";
            EXPECT_GT(grabbedEdges, 8) << "smoothed edges grabbed";
        }
        else
        {
            EXPECT_EQ(readEdges, 0);
            EXPECT_EQ(grabbedEdges, 0);
        }
        // The surfaces are still the current render target, so the back buffer is bound before
        // they are destroyed.
        RenderSurfaceHandle back = m_Device->GetBackBufferColorSurface();
        m_Device->SetRenderTargets(1, &back, m_Device->GetBackBufferDepthSurface(), 0, -1);
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
        m_Device->DestroyRenderSurface(grab);
        m_Device->DeleteTexture(grabTexture);
    }
}

namespace
{
// Static storage for the callback in the next test, which as a plain function pointer cannot
// capture a local list.
std::vector<int>& GLES20RenderToTextureSamples()
{
    static std::vector<int> samples;
    return samples;
}
} // namespace

// The render-to-texture extensions are absent here; with the capability set,
// a multisampled texture target is attached through the extension's entry
// with the sample count clamped to the device's maximum.
TEST_F(GLES20FixedFunctionTest, RenderToTextureMultisamplingAttachesTheClampedSampleCount)
{
    GLExtensionTable& table = *GetCurrentGLExtensionTable();
    const GLExtensionTable savedTable = table;
    const GraphicsCapabilities savedCaps = GetGraphicsCaps();
    GetGraphicsCaps().hasMultiSample = true;
    GetGraphicsCaps().hasMultisampleToTextureExt = true;
    GetGraphicsCaps().maxSamples = 4;
    // The list survives between runs of the test in one process, so it has to start empty.
    GLES20RenderToTextureSamples().clear();
    // Notes the sample count and then attaches the texture in the ordinary way, so the framebuffer
    // is usable for the clear although the extension is absent.
    table.framebufferTexture2DMultisample = [](GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                                               GLint level, GLsizei samples) {
        GLES20RenderToTextureSamples().push_back(samples);
        GetGL().FramebufferTexture2D(target, attachment, textarget, texture, level);
    };
    const TextureID texture = m_Device->CreateTextureID();
    // Asks for 8 samples where the maximum is set to 4.
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(texture, 16, 16, 8, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 2, 0);
    ASSERT_NE(color, nullptr);
    m_Device->BeginFrame();
    m_Device->SetRenderTargets(1, &color, depth, 0, -1);
    m_Device->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    m_Device->EndFrame();
    // Comparing whole vectors checks the number of calls too: exactly one attachment, with min(8,
    // 4) = 4 samples.
    EXPECT_EQ(GLES20RenderToTextureSamples(), std::vector<int>{4});
    RenderSurfaceHandle back = m_Device->GetBackBufferColorSurface();
    m_Device->SetRenderTargets(1, &back, m_Device->GetBackBufferDepthSurface(), 0, -1);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
    m_Device->DeleteTexture(texture);
    // Restored only after the surfaces are gone, so the device works with one consistent table and
    // set of capabilities for their whole life.
    table = savedTable;
    GetGraphicsCaps() = savedCaps;
}
