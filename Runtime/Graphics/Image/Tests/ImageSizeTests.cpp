/*
 * Checks the size arithmetic for images and mip chains, then the image classes and block helpers
 * that work on such memory. Expected sizes are literal byte counts, so a changed rounding rule or
 * minimum shows up directly. Sizes that are too large must give 0 or an image without pixels, plus
 * one logged error. The buffer tests place known bytes around or inside the target to show what a
 * call writes and what it leaves alone.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"

namespace
{
TEST(ImageSizeTests, CountMipLevels)
{
    // The largest dimension decides: 5 x 3 goes 5, 2, 1 and has 3 levels, and a depth of 64 alone
    // gives 7. An empty image has none.
    struct Row
    {
        int w, h, d, levels;
    } rows[] = {{256, 128, 1, 9}, {1, 1, 1, 1}, {0, 0, 0, 0}, {5, 3, 1, 3}, {1, 1, 64, 7}, {10000, 1, 1, 14},
                {0x40000000, 1, 1, 31}};
    for (const Row& row : rows)
        EXPECT_EQ(row.levels, CountMipLevels(row.w, row.h, row.d)) << row.w << "x" << row.h << "x" << row.d;
}

TEST(ImageSizeTests, ComputeImageSizePerFormat)
{
    // DXT and ASTC round up to whole blocks: 5 x 5 DXT3 is 2 x 2 blocks of 16 bytes, 64 in all.
    // ETC_RGB4 goes by area instead, with at least 8 bytes: 25 pixels of 4 bits are 12.5 bytes,
    // rounded up to 13. RGB24 rows have no padding, so 3 x 2 takes 18.
    struct Row
    {
        int w, h;
        TextureFormat format;
        int size;
    } rows[] = {
        {1, 1, DXT1, 8},           {4, 4, DXT5, 16},          {5, 5, DXT3, 64},         {8, 8, PVRTC_RGB2, 32},
        {8, 8, PVRTC_RGB4, 32},    {1, 1, ETC_RGB4, 8},       {5, 5, ETC_RGB4, 13},     {5, 5, ASTC_SET1_4x4, 64},
        {5, 5, ASTC_SET2_5x5, 16}, {13, 13, ASTC_SET1_12x12, 64}, {3, 2, RGB24, 18}, {4, 4, EAC_RG, 16},
        {4, 4, TextureFormat(38), 0}, {2, 2, ARGBFloat, 64},  {2, 2, RGBAHalf, 32},     {7, 1, ATC_RGB4, 16},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.size, ComputeImageSize(row.w, row.h, row.format)) << row.format << " " << row.w << "x" << row.h;
    // The 24-bit formats count as four bytes per pixel once uploaded, so 2 x 2 takes 16 bytes
    // instead of 12; RGB565 keeps its two.
    EXPECT_EQ(16, ComputeUploadedImageSize(2, 2, RGB24));
    EXPECT_EQ(16, ComputeUploadedImageSize(2, 2, BGR24));
    EXPECT_EQ(8, ComputeUploadedImageSize(2, 2, RGB565));
}

TEST(ImageSizeTests, MipChainSizes)
{
    // Levels of 64, 16 and 4 bytes. Each DXT1 level below still costs a full 8-byte block, even at
    // 1 x 1.
    EXPECT_EQ(84, ComputeMipChainSize(4, 4, RGBA32));
    EXPECT_EQ(8 + 8 + 8, ComputeMipChainSize(4, 4, DXT1));
    EXPECT_EQ(64 + 16, ComputeMipChainSizeForCount(4, 4, RGBA32, 2));
    EXPECT_EQ(0, ComputeMipChainSizeForCount(4, 4, RGBA32, 0));
    EXPECT_EQ(0, ComputeMipChainSizeForCount(0, 4, RGBA32, 3));
}

TEST(ImageSizeTests, SizesBeyondThirtyTwoBitsAreLoggedAndGiveZero)
{
    TestSupport::LogCapture log;
    EXPECT_EQ(0, ComputeImageSize(40000, 40000, ARGBFloat));
    // The first level alone is 3.6e9 bytes and the whole chain about 4.8e9. The count below also
    // shows that a chain logs once, not once per level.
    EXPECT_EQ(0, ComputeMipChainSize(30000, 30000, RGBA32));
    EXPECT_EQ(2u, log.CountErrorsStartingWith("Image of "));
}

TEST(PixelImageTests, OnlyFormatsWithALayoutCarryPixels)
{
    uint8_t buffer[64] = {};
    EXPECT_TRUE(PixelImage(2, 2, 8, RGBA32, buffer).HasPixels());
    EXPECT_TRUE(PixelImage(2, 2, 16, RGBAHalf, buffer).HasPixels());
    EXPECT_FALSE(PixelImage(2, 2, 8, TextureFormat(9), buffer).HasPixels());
    EXPECT_FALSE(PixelImage(4, 4, 8, DXT1, buffer).HasPixels());
    EXPECT_FALSE(PixelImage(0, 2, 8, RGBA32, buffer).HasPixels());
    EXPECT_FALSE(PixelImage(2, -1, 8, RGBA32, buffer).HasPixels());
    OwnedPixelImage owned(4, 4, DXT5);
    EXPECT_FALSE(owned.HasPixels());
}

TEST(PixelImageTests, SubImageClampsItsRectangle)
{
    uint8_t buffer[8 * 8 * 4] = {};
    const PixelImage image(8, 8, 32, RGBA32, buffer);
    struct Row
    {
        // A negative origin moves to 0 without shortening the width: x -2 with width 4 still gives
        // 4 columns. The far edge does cut, so 6 + 4 in an 8-wide image leaves 2, and an origin
        // past the edge stops at 8 with width 0.
        int x, y, w, h;
        int vx, vy, vw, vh;
    } rows[] = {{-2, 0, 4, 4, 0, 0, 4, 4}, {6, 6, 4, 4, 6, 6, 2, 2}, {9, 1, 2, 2, 8, 1, 0, 2}, {1, 2, 3, 1, 1, 2, 3, 1}};
    for (const Row& row : rows)
    {
        const PixelImage view = image.SubImage(row.x, row.y, row.w, row.h);
        EXPECT_EQ(row.vw, view.GetWidth());
        EXPECT_EQ(row.vh, view.GetHeight());
        // A view shares its parent's memory, so it must keep the parent's row stride whatever its
        // own width.
        EXPECT_EQ(32, view.GetRowBytes());
        if (view.HasPixels())
        {
            EXPECT_EQ(buffer + row.vy * 32 + row.vx * 4, view.GetPixels());
        }
    }
    const PixelImage none = PixelImage(2, 2, 8, TextureFormat(10), buffer).SubImage(0, 0, 1, 1);
    EXPECT_EQ(0, none.GetWidth());
    EXPECT_FALSE(none.HasPixels());
}

TEST(PixelImageTests, OwnedImageReinitKeepsALargeEnoughBlock)
{
    OwnedPixelImage image(4, 4, RGBA32);
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(16, image.GetRowBytes());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.GetPixels()) % 16);
    uint8_t* block = image.GetPixels();
    // 2 x 2 RGB24 needs 12 bytes and fits in the 64 already held, so the pointer must not change.
    // The stride is 6, with no rounding up.
    image.Reinit(2, 2, RGB24, false);
    EXPECT_EQ(block, image.GetPixels());
    EXPECT_EQ(6, image.GetRowBytes());
    EXPECT_EQ(RGB24, image.GetFormat());
    image.Reinit(8, 8, RGBA32, false);
    EXPECT_EQ(8, image.GetWidth());
    EXPECT_EQ(32, image.GetRowBytes());
    // Index 259 lies past the 256 bytes of pixels, so the allocation has to be larger than the
    // image itself.
    image.GetPixels()[8 * 8 * 4 + 3] = 1; // the block's spare bytes are there
    image.Reinit(1, 1, Alpha8, true);
    EXPECT_EQ(1, image.GetWidth());
    image.Reinit(3, 3, DXT1, false);
    EXPECT_FALSE(image.HasPixels());
}

TEST(PixelImageTests, OwnedImageTooLargeForThirtyTwoBitsIsRefusedAndLogged)
{
    TestSupport::LogCapture log;
    OwnedPixelImage image(70000, 70000, RGBA32);
    EXPECT_FALSE(image.HasPixels());
    EXPECT_EQ(0, image.GetWidth());
    image.Reinit(50000, 50000, ARGBFloat, false);
    EXPECT_FALSE(image.HasPixels());
    EXPECT_EQ(2u, log.CountErrorsStartingWith("Image of "));
}

TEST(PixelImageTests, ConvertFromItselfAndReformat)
{
    OwnedPixelImage image(2, 1, RGBA32);
    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(image.GetPixels(), rgba, 8);
    image.Reformat(2, 1, RGB24, 0);
    ASSERT_TRUE(image.HasPixels());
    EXPECT_EQ(RGB24, image.GetFormat());
    const uint8_t rgb[6] = {1, 2, 3, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(rgb, image.GetPixels(), 6));
    uint8_t* block = image.GetPixels();
    image.Reformat(2, 1, RGB24, 0);
    EXPECT_EQ(block, image.GetPixels());
    // Source and destination are the same object, so the old pixels must be read before they are
    // overwritten or released. Doubling the width repeats each pixel.
    image.ConvertFrom(image, 4, 1, RGB24, 1);
    EXPECT_EQ(4, image.GetWidth());
    const uint8_t scaled[12] = {1, 2, 3, 1, 2, 3, 5, 6, 7, 5, 6, 7};
    EXPECT_EQ(0, std::memcmp(scaled, image.GetPixels(), 12));
}

TEST(PixelImageTests, BuildMipChainHalvesEachLevelInPlace)
{
    // 4 x 2, BGRA32 grey pixels; then 2 x 1 and 1 x 1, then a sentinel.
    std::vector<uint8_t> pixels((8 + 2 + 1) * 4 + 4, 0xEE);
    const uint8_t greys[8] = {0, 200, 40, 40, 100, 100, 40, 40};
    for (int i = 0; i < 8; ++i)
    {
        std::memset(&pixels[size_t(i) * 4], greys[i], 3);
        pixels[size_t(i) * 4 + 3] = 255;
    }
    BuildMipChain(pixels.data(), 4, 2, 1, BGRA32);
    // First level: (0 + 200 + 100 + 100) / 4 = 100 and 40; the last is (100 + 40) / 2 = 70. Levels
    // follow each other without gaps, so they start at pixels 8 and 10.
    const uint8_t expected[3] = {100, 40, 70};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(expected[i], pixels[size_t(8 + i) * 4]) << "level pixel " << i;
        EXPECT_EQ(255, pixels[size_t(8 + i) * 4 + 3]);
    }
    EXPECT_EQ(0xEE, pixels[44]);
}

TEST(PixelImageTests, BuildMipChainAveragesSlicePairsOfVolumes)
{
    // 2 x 2 x 2 Alpha8: slices of 10 and 30 give the 1 x 1 x 1 level 20.
    std::vector<uint8_t> pixels(8 + 1 + 1, 0xEE);
    std::memset(pixels.data(), 10, 4);
    std::memset(pixels.data() + 4, 30, 4);
    BuildMipChain(pixels.data(), 2, 2, 2, Alpha8);
    EXPECT_EQ(20, pixels[8]);
    EXPECT_EQ(0xEE, pixels[9]);
}

TEST(CompressedBlockTests, CopyCompressedBlocksPadsAndClears)
{
    std::vector<uint8_t> source(8 * 2, 0x11);
    for (size_t i = 8; i < 16; ++i)
        source[i] = 0x22;
    // 8 x 4 DXT1 (two blocks) into 16 x 8 (four blocks by two rows).
    std::vector<uint8_t> wide(8 * 4 * 2, 0xEE);
    CopyCompressedBlocks(DXT1, source.data(), 8, 4, wide.data(), 16, 8, true);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(0x11, wide[i]);
    for (size_t i = 8; i < 16; ++i)
        EXPECT_EQ(0x22, wide[i]);
    for (size_t i = 16; i < wide.size(); ++i)
        EXPECT_EQ(0, wide[i]) << i;

    std::vector<uint8_t> kept(8 * 4 * 2, 0xEE);
    CopyCompressedBlocks(DXT1, source.data(), 8, 4, kept.data(), 16, 8, false);
    // Byte 16 is the unused end of the first block row and byte 32 the start of the second;
    // without clearing, both keep their old content.
    EXPECT_EQ(0xEE, kept[16]);
    EXPECT_EQ(0xEE, kept[32]);
}

TEST(CompressedBlockTests, CopyIntoANarrowerDestinationIsRefused)
{
    TestSupport::LogCapture log;
    std::vector<uint8_t> source(16 * 4, 0x11), destination(16, 0xEE);
    // Four source blocks per row cannot fit into one, so the call logs an error and leaves the
    // destination alone.
    CopyCompressedBlocks(DXT5, source.data(), 16, 4, destination.data(), 4, 4, true);
    EXPECT_EQ(0xEE, destination[0]);
    EXPECT_EQ(1u, log.Errors().size());
}

TEST(CompressedBlockTests, ExpandDXT1ToDXT5AddsOpaqueAlphaBlocks)
{
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < 16; ++i)
        source[i] = uint8_t(i);
    std::vector<uint8_t> destination(32, 0);
    // The returned pointer is the first source byte not consumed: two blocks of 8 bytes.
    const uint8_t* end = ExpandDXT1ToDXT5(source.data(), 8, 4, destination.data(), 8);
    EXPECT_EQ(source.data() + 16, end);
    for (int block = 0; block < 2; ++block)
    {
        // All 0xFF means both alpha endpoints are 255 and every index is 7, which DXT5 decodes as
        // 255 when the first endpoint is not the larger.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(0xFF, destination[size_t(block * 16 + i)]);
        EXPECT_EQ(0, std::memcmp(source.data() + block * 8, destination.data() + block * 16 + 8, 8));
    }
}

TEST(CompressedBlockTests, PadImageEdgesRepeatsTheLastValidColumnAndRow)
{
    std::vector<uint8_t> pixels = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    // Only the top-left 2 x 2 is valid. Row 0 becomes 1, 2, 2, 2, and the last row repeats row 1
    // with its padding, so the corner takes the last valid pixel, 4.
    PadImageEdges(PixelImage(4, 3, 4, Alpha8, pixels.data()), 2, 2);
    const std::vector<uint8_t> expected = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(expected, pixels);
}
} // namespace
