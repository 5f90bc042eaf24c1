// End to end on a real OpenGL ES context, on the ES 2.0 and the ES 3.0 device: a texture and a sprite written into
// a data file load on the loading thread, the texture goes up through the
// upload queue, and the sprite's geometry drawn with a program sampling
// "_MainTex" shows the texels in the read-back.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/TexturedDraw.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Graphics/Tests/TextureDrawSupport.h"

namespace
{
using namespace texturetest;

class TextureDrawTest : public TextureFileTest, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        TextureFileTest::SetUp();
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, GetParam()));
        m_GL = m_Scope.Device();
    }
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroyObjectImmediate(object);
        m_Objects.clear();
        m_Drawn.program.reset();
        m_Scope.Stop(&m_Device);
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
        TextureFileTest::TearDown();
    }

    // Draws the loaded sprite's geometry with a program sampling "_MainTex"
    // bound to the texture and reads the back buffer back.
    std::vector<uint8_t> DrawSprite(Texture2D& texture, Sprite& sprite)
    {
        // The sprite's pixels at 16 per unit are -1..1 by -0.5..0.5: clip space as is.
        const SpriteRenderData& rd = sprite.GetRenderData();
        const float unitsPerPixel = 1.0F / sprite.GetPixelsToUnits();
        std::vector<TestSupport::TexturedCorner> triangles;
        for (uint16_t index : rd.indices)
        {
            const SpriteVertex& vertex = rd.vertices[index];
            triangles.push_back({vertex.uv.x, vertex.uv.y, vertex.pos.x * unitsPerPixel, vertex.pos.y * unitsPerPixel});
        }
        return TestSupport::DrawTexturedTriangles(*m_GL, kSize, ProgramTextForLevel(kSampleMainTex, GetParam()),
                                                  texture.GetTextureID(), triangles, m_Drawn);
    }

    std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, int x, int y) const
    {
        return TestSupport::RgbaAt(pixels, kSize, x, y);
    }

    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-texture-draw"};
    GfxDeviceGLES20* m_GL = nullptr;
    TestSupport::TexturedProgram m_Drawn;
};

TEST_P(TextureDrawTest, LoadedSpriteDrawsItsTexturesTexels)
{
    // 32 x 16, one colour per quadrant; row 0 is the bottom row.
    TextureFields fields;
    fields.width = 32;
    fields.height = 16;
    fields.completeSize = 32 * 16 * 4;
    fields.filter = kTexFilterPoint;
    fields.data.resize(32 * 16 * 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
        {
            const bool right = x >= 16, top = y >= 8;
            uint8_t* texel = &fields.data[(y * 32 + x) * 4];
            texel[0] = (!right || top) ? 255 : 0;
            texel[1] = (right || top) ? 255 : 0;
            texel[2] = top ? 255 : 0;
            texel[3] = 255;
            if (top && !right)
                texel[0] = texel[1] = 0; // blue
        }
    const std::vector<Object*> loaded =
        Load({{Texture2D::kClassID, TextureBody(fields)}, {Sprite::kClassID, SpriteBody({0, 1, 2, 0, 2, 3})}});
    auto* texture = dynamic_cast<Texture2D*>(loaded[0]);
    auto* sprite = dynamic_cast<Sprite*>(loaded[1]);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(sprite, nullptr);
    Texture2D::UploadPendingTextures();
    ASSERT_TRUE(texture->IsUploaded());
    sprite->AwakeAfterLoad(kAwakeLoadedFromFile);

    const std::vector<uint8_t> pixels = DrawSprite(*texture, *sprite);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize * 4));

    // Clip y -0.5..0.5 covers rows 16..47; the quadrants meet at (32, 32).
    EXPECT_EQ(PixelAt(pixels, 16, 24), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 48, 24), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, 16, 40), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 48, 40), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(pixels, 32, 58), (std::vector<uint8_t>{0, 0, 0, 255})) << "outside the sprite";
}
// A PVRTC texture from a data file on a context without PVRTC: the upload
// decodes it, so the drawn sprite shows the decoded texels.
TEST_P(TextureDrawTest, LoadedPVRTCSpriteDrawsItsDecodedTexels)
{
    ASSERT_FALSE(GetGraphicsCaps().supportsTextureFormat[PVRTC_RGB4]);
    // 32 x 16 at 4 bits per pixel: 8 x 4 blocks, all alike. Colour A opaque
    // red, colour B opaque green; in every block the two left columns show A
    // (modulation 0), the two right ones B (modulation 3).
    uint32_t modulation = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            modulation |= 3u << (2 * (y * 4 + x));
    const uint32_t colour = (0x83E0u << 16) | 0xFC00u;
    TextureFields fields;
    fields.width = 32;
    fields.height = 16;
    fields.format = PVRTC_RGB4;
    fields.completeSize = 32 * 16 / 2;
    fields.filter = kTexFilterPoint;
    fields.data.clear();
    for (int block = 0; block < 32; ++block)
        for (uint32_t word : {modulation, colour})
            for (int i = 0; i < 4; ++i)
                fields.data.push_back(static_cast<uint8_t>(word >> (8 * i)));
    TestSupport::LogCapture log;
    const std::vector<Object*> loaded =
        Load({{Texture2D::kClassID, TextureBody(fields)}, {Sprite::kClassID, SpriteBody({0, 1, 2, 0, 2, 3})}});
    auto* texture = dynamic_cast<Texture2D*>(loaded[0]);
    auto* sprite = dynamic_cast<Sprite*>(loaded[1]);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(sprite, nullptr);
    Texture2D::UploadPendingTextures();
    ASSERT_TRUE(texture->IsUploaded());
    // One warning per upload (the integration's and the queue's here), in each device's words.
    const char* const warning = GetParam() == 3
                                    ? "WARNING: PVRTC compressed texture format not supported, decompressing!\n"
                                    : "WARNING: PVRTC texture format is not supported, decompressing texture\n";
    ASSERT_FALSE(log.Console().empty());
    for (const TestSupport::PrintedText& printed : log.Console())
        EXPECT_EQ(printed.text, warning);
    sprite->AwakeAfterLoad(kAwakeLoadedFromFile);

    const std::vector<uint8_t> pixels = DrawSprite(*texture, *sprite);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize * 4));
    // Two screen pixels per texel: texel column x / 2, rows 16..47.
    for (int x = 0; x < kSize; ++x)
    {
        const bool green = (x / 2) % 4 >= 2;
        EXPECT_EQ(PixelAt(pixels, x, 30), green ? (std::vector<uint8_t>{0, 255, 0, 255})
                                                : (std::vector<uint8_t>{255, 0, 0, 255}))
            << "column " << x;
    }
    EXPECT_EQ(PixelAt(pixels, 32, 58), (std::vector<uint8_t>{0, 0, 0, 255})) << "outside the sprite";
}

// Level 2 is the ES 2.0 device, level 3 the ES 3.0 device: the same pixels from both.
INSTANTIATE_TEST_SUITE_P(GraphicsLevels, TextureDrawTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace
