// End to end on a real OpenGL ES 2 context: a dynamic font of DejaVu Sans
// renders "Hello" at 32 px into its texture through the ES2 device; the
// texture drawn over the whole back buffer and read back shows coverage
// inside each glyph's texture rectangle and none anywhere else.
#include <memory>
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/TexturedDraw.h"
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
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, 2));
        m_GL = m_Scope.Device();
    }
    void TearDown() override
    {
        // The fonts' textures go while the device that made them is there.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        m_Objects.clear();
        m_Drawn.program.reset();
        m_Scope.Stop(&m_Device);
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
        FontTest::TearDown();
    }

    // The texture over the whole back buffer, read back as one byte a texel.
    std::vector<uint8_t> DrawTexture(Texture2D& texture)
    {
        const std::vector<uint8_t> rgba = TestSupport::DrawTexturedTriangles(
            *m_GL, kSize, kShowAlpha, texture.GetTextureID(), TestSupport::FullViewportQuad(), m_Drawn);
        if (rgba.empty())
            return {};
        // Read-back row 0 is the bottom: texture coordinate 0, the texture's first row.
        std::vector<uint8_t> alpha(kSize * kSize);
        for (size_t i = 0; i < alpha.size(); ++i)
            alpha[i] = rgba[i * 4];
        return alpha;
    }

    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-font-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
    TestSupport::TexturedProgram m_Drawn;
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
