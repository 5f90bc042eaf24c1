// End to end on a real OpenGL ES 2 context: a dynamic font of DejaVu Sans
// renders "Hello" at 32 px into its texture through the ES2 device; the
// texture drawn over the whole back buffer and read back shows coverage
// inside each glyph's texture rectangle and none anywhere else.
#include <memory>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

using namespace fonttest;

namespace
{
// The texture's alpha as grey, one texel per pixel.
const char* const kShowAlpha = "!!GLES"
                               "#ifdef VERTEX\n"
                               "attribute vec4 _glesVertex;\n"
                               "attribute vec4 _glesMultiTexCoord0;\n"
                               "uniform highp mat4 glstate_matrix_mvp;\n"
                               "varying highp vec2 uv;\n"
                               "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
                               "#endif\n"
                               "#ifdef FRAGMENT\n"
                               "uniform sampler2D _MainTex;\n"
                               "varying highp vec2 uv;\n"
                               "void main() { lowp float a = texture2D(_MainTex, uv).a; gl_FragColor = vec4(a, a, a, 1.0); }\n"
                               "#endif\n";

struct EngineGLState : TestSupport::GLES2ContextTest
{
    using TestSupport::GLES2ContextTest::ResetEngineGLState;
};

struct TexelRect
{
    int x0, y0, x1, y1;
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
} // namespace

class FontDraw : public FontTest
{
protected:
    static constexpr int kSize = 256;

    void SetUp() override
    {
        FontTest::SetUp();
        TestSupport::PinSoftwareRenderer();
        std::string error;
        ASSERT_TRUE(m_Context.Create(2, kSize, kSize, &error)) << error;
        ASSERT_TRUE(m_Context.MakeCurrent());
        EngineGLState::ResetEngineGLState();
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        RegisterGfxDeviceGLES20();
        GfxDeviceStartupInfo info;
        info.apiLevel = 2;
        info.processorCount = 2;
        info.physicalMemoryMB = 1024;
        ASSERT_TRUE(InitializeGfxDeviceWith(info));
        m_GL = dynamic_cast<GfxDeviceGLES20*>(GetActiveGfxDevice());
        ASSERT_NE(m_GL, nullptr);
        GetGraphicsCaps().hasProgramBinary = false;
    }
    void TearDown() override
    {
        // The fonts' textures go while the device that made them is there.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_Objects.clear();
        m_Program.reset();
        if (m_GL != nullptr)
        {
            delete m_GL;
            SetActiveGfxDevice(&m_Device);
        }
        SetGfxDeviceFactory(kGfxRendererGLES20, nullptr);
        EngineGLState::ResetEngineGLState();
        SetProgramBinaryCacheBaseFolder("");
        EglContext::ReleaseCurrent();
        FontTest::TearDown();
    }

    // The texture over the whole back buffer, read back as one byte a texel.
    std::vector<uint8_t> DrawTexture(Texture2D& texture)
    {
        m_Program.reset(m_GL->CreateGpuProgram(kShowAlpha, m_Status));
        EXPECT_NE(m_Program, nullptr);
        if (m_Program == nullptr || !m_Program->IsSupported())
            return {};
        std::vector<uint8_t> values(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
        GpuShaderPrograms programs;
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        programs.values[kShaderVertex] = values.data();
        m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
        m_GL->BeginFrame();
        m_GL->SetShadersRenderThread(programs);
        m_GL->SetTexture(kShaderFragment, 0, 0, texture.GetTextureID(), kTexDim2D, 0.0F);
        const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
        m_GL->ImmediateBegin(kPrimitiveTriangles);
        for (const auto& corner : corners)
        {
            m_GL->ImmediateTexCoordAll(corner[0], corner[1], 0.0F);
            m_GL->ImmediateVertex(corner[0] * 2.0F - 1.0F, corner[1] * 2.0F - 1.0F, 0.0F);
        }
        m_GL->ImmediateEnd();
        std::vector<uint8_t> rgba(kSize * kSize * 4);
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, rgba.data()));
        m_GL->EndFrame();
        // Read-back row 0 is the bottom: texture coordinate 0, the texture's first row.
        std::vector<uint8_t> alpha(kSize * kSize);
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = rgba[i * 4];
        return alpha;
    }

    EglContext m_Context;
    TestSupport::TempDirectory m_CacheFolder{"orvel-font-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
};

TEST_F(FontDraw, HelloShowsCoverageInsideEachGlyphsRectangleAndNoneOutside)
{
    Font& font = NewDynamicFont(kDejaVuSans, 32);
    const std::u16string text = u"Hello";
    ASSERT_TRUE(font.RequestCharacters(reinterpret_cast<const uint16_t*>(text.data()), 5, 0, 0));
    Texture2D* texture = font.GetTexture2D();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetDataWidth(), kSize);
    texture->SetFilterMode(kTexFilterPoint);

    std::vector<TexelRect> glyphs;
    for (char16_t character : u"Helo")
    {
        if (character == 0)
            continue;
        Rectf vert, uv;
        bool flipped = false;
        font.LookupGlyphQuad(character, 0, 0, vert, uv, flipped);
        ASSERT_LT(uv.height, 0.0F) << static_cast<char>(character);
        const int x0 = static_cast<int>(uv.x * kSize + 0.5F);
        const int y1 = static_cast<int>(uv.y * kSize + 0.5F);
        glyphs.push_back({x0, y1 + static_cast<int>(uv.height * kSize - 0.5F), x0 + static_cast<int>(uv.width * kSize + 0.5F), y1});
    }
    const std::vector<uint8_t> alpha = DrawTexture(*texture);
    ASSERT_EQ(alpha.size(), static_cast<size_t>(kSize * kSize));

    for (size_t g = 0; g < glyphs.size(); ++g)
    {
        int covered = 0;
        for (int y = glyphs[g].y0; y < glyphs[g].y1; ++y)
            for (int x = glyphs[g].x0; x < glyphs[g].x1; ++x)
                covered += alpha[static_cast<size_t>(y) * kSize + x] > 0 ? 1 : 0;
        const int area = (glyphs[g].x1 - glyphs[g].x0) * (glyphs[g].y1 - glyphs[g].y0);
        EXPECT_GT(covered, area / 8) << "glyph " << g;
    }
    int stray = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            const bool inside = std::any_of(glyphs.begin(), glyphs.end(), [&](const TexelRect& r) { return r.Contains(x, y); });
            if (!inside && alpha[static_cast<size_t>(y) * kSize + x] != 0)
                ++stray;
        }
    EXPECT_EQ(stray, 0);
}
