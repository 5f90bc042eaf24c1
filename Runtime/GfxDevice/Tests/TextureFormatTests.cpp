/*
 * Pins the texture format helpers to literal tables: bytes per pixel, validity, block sizes, image
 * and mip chain sizes, and family names. The tests are independent and call plain functions on
 * numeric format ids, so no device or GL context is needed. Several loops run over the whole id
 * range, which means a new or renumbered format has to be entered in these tables as well.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/TextureFormat.h"

TEST(TextureFormat, BytesPerPixelTableCoversSixtyIds)
{
    const int expected[kTexFormatCount] = {
        0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    for (int id = 0; id < kTexFormatCount; ++id)
        EXPECT_EQ(GetBytesPerPixel(id), expected[id]) << "format " << id;
    EXPECT_EQ(GetBytesPerPixel(-1), 0);
    EXPECT_EQ(GetBytesPerPixel(60), 0);
    // Rows are packed tightly: 13 texels of 3 bytes give 39, not 40 as with 4-byte row alignment.
    EXPECT_EQ(ComputeRowBytes(13, kTexFormatRGB24), 39);
}

TEST(TextureFormat, ValidityAndCompression)
{
    // Starts below zero and ends past the last id, so out-of-range ids must be answered too.
    for (int id = -1; id <= 61; ++id)
    {
        const bool notFormat = id <= 0 || id == 15 || id == 16 || (id >= 18 && id <= 29) || id == 37 || id >= 60;
        EXPECT_EQ(IsValidTextureFormat(id), !notFormat) << "format " << id;
        const bool compressed = (id >= 10 && id <= 12) || (id >= 30 && id <= 36) || (id >= 38 && id <= 59);
        EXPECT_EQ(IsCompressedTextureFormat(id), compressed) << "format " << id;
    }
    EXPECT_TRUE(IsValidTextureFormat(38));
}

TEST(TextureFormat, BlockEdges)
{
    for (int id = 0; id < kTexFormatCount; ++id)
    {
        const bool fourByFour = (id >= 10 && id <= 12) || (id >= 34 && id <= 36) || (id >= 41 && id <= 47);
        EXPECT_EQ(GetTextureFormatBlockSize(id), fourByFour ? 4 : 1) << "format " << id;
        int minimum = fourByFour ? 4 : 1;
        // PVRTC reports a block edge of 1 but still has a smallest stored size.
        if (id == 30 || id == 31)
            minimum = 16;
        if (id == 32 || id == 33)
            minimum = 8;
        EXPECT_EQ(GetMinTextureBlockSize(id), minimum) << "format " << id;
    }
    EXPECT_EQ(ImageBufferPadding(), 16);
}

TEST(TextureFormat, ImageSizes)
{
    struct Case
    {
        int w, h, format, bytes;
    };
    // Partial blocks count as whole ones: 5x5 DXT5 takes 2x2 blocks of 16 bytes, 64 in all. Format
    // 38 is valid yet has size 0.
    const Case cases[] = {
        {1, 1, kTexFormatDXT1, 8},          {5, 5, kTexFormatDXT5, 64},       {4, 4, kTexFormatPVRTC_RGB2, 32},
        {4, 4, kTexFormatPVRTC_RGB4, 32},   {1, 1, kTexFormatETC_RGB4, 8},    {1, 1, kTexFormatETC2_RGBA8, 16},
        {13, 7, kTexFormatASTC_SET1_12x12, 32}, {13, 7, kTexFormatASTC_SET2_12x12, 32}, {9, 9, 49, 64},
        {100, 3, 38, 0},                    {7, 3, kTexFormatRGBA32, 84},     {2, 2, kTexFormatRGBAHalf, 32},
        {6, 2, kTexFormatATC_RGBA8, 32},    {4, 4, kTexFormatEAC_RG, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeImageSize(c.w, c.h, c.format), c.bytes) << c.w << "x" << c.h << " format " << c.format;
}

TEST(TextureFormat, MipChains)
{
    EXPECT_EQ(CountMipLevels(4, 2, 1), 3);
    EXPECT_EQ(CountMipLevels(1, 1, 1), 1);
    // The largest of the three extents decides: 9, 4, 2, 1 makes four levels.
    EXPECT_EQ(CountMipLevels(2, 3, 9), 4);
    EXPECT_EQ(ComputeMipChainSize(4, 2, kTexFormatRGBA32), 32 + 8 + 4);
    // Levels below 4x4 still cost one 8-byte block each.
    EXPECT_EQ(ComputeMipChainSize(8, 8, kTexFormatDXT1), 32 + 8 + 8 + 8);
}

TEST(TextureFormat, CompressionFamilies)
{
    const struct
    {
        int format;
        const char* family;
    } cases[] = {{10, "DXT"}, {12, "DXT"}, {30, "PVRTC"}, {33, "PVRTC"}, {34, "ETC1"}, {35, "ATC"}, {36, "ATC"},
                 {41, "EAC"}, {44, "EAC"}, {45, "ETC2"}, {47, "ETC2"}};
    for (const auto& c : cases)
        EXPECT_STREQ(GetTextureFormatFamilyName(c.format), c.family) << c.format;
    EXPECT_EQ(GetTextureFormatFamilyName(kTexFormatRGBA32), nullptr);
    // Format 48 is compressed but has no family name, so callers must accept null here too.
    EXPECT_EQ(GetTextureFormatFamilyName(48), nullptr);
}
