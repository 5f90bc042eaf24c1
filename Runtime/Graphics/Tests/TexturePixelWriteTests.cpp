// A pixel written into a texture whose format has no writer is refused
// with the one message, whether or not the image library can view it.
// An empty texture has no texel to write, read or copy.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

TEST_F(TextureTest, SetPixelOfAFormatWithoutWriterIsRefusedAndWritesNothing)
{
    // Alpha16 has no pixel layout at all; the others have one but no writer.
    for (TextureFormat format : {Alpha16, ARGB4444, BGRA32, RGBAHalf})
    {
        SCOPED_TRACE(format);
        m_Log.Clear();
        Texture2D& texture = NewTexture(2, 2, format, false);
        const std::vector<uint8_t> before(texture.GetRawImageData(),
                                          texture.GetRawImageData() + texture.GetCompleteImageSize());
        texture.SetPixel(0, 1, 1, ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F));
        EXPECT_EQ(Errors(),
                  std::vector<std::string>{"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"});
        EXPECT_EQ(std::vector<uint8_t>(texture.GetRawImageData(),
                                       texture.GetRawImageData() + texture.GetCompleteImageSize()),
                  before);
    }
}

TEST_F(TextureTest, EmptyTextureRefusesPixelWritesAndCopiesWithoutTouchingMemory)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        bool mipMaps;
        const char* writeError;
    };
    // Only the spare pixel is allocated: any texel row past it lies outside the block.
    const char* const noImage = "Unable to retrieve image reference";
    const char* const noWriter = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
    for (const Case& c : {Case{0, 23, RGB24, true, noImage}, Case{0, 23, RGB565, false, noImage},
                          Case{17, 0, RGBA32, true, noImage}, Case{0, 0, Alpha8, false, noImage},
                          Case{0, 35, DXT1, true, noWriter}, Case{35, 0, DXT5, false, noWriter}})
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        m_Log.Clear();
        Texture2D& texture = NewTexture(c.width, c.height, c.format, c.mipMaps);
        texture.SetPixel(0, 3, 22, ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
        EXPECT_EQ(Errors(), std::vector<std::string>{c.writeError});

        OwnedPixelImage copy(4, 4, RGBA32);
        EXPECT_FALSE(texture.ExtractImage(copy, 0));
        std::vector<uint8_t> pixels(64 * 64 * 4);
        EXPECT_FALSE(texture.GetPixels32(0, pixels.data()));
    }
}
} // namespace
