// A pixel written into a texture whose format has no writer is refused
// with the one message, whether or not the image library can view it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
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
} // namespace
