/*
 * Checks the descriptions of pixel formats (flags, channel masks and the widths and top bits
 * derived from them), the luminance weight table, and the images and rectangles built on top.
 * Descriptions are compared with literal flags and masks, while their derived fields are compared
 * with AnalyseChannelMask, so the two cannot drift apart. The image tests cover the size of an
 * owned block, the refusal of oversized images and the clipping of rectangles.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Image/BitmapImage.h"
#include "Runtime/Graphics/Image/PixelFormatDesc.h"
#include "Runtime/Graphics/Image/Tests/ImageTestHelpers.h"

namespace
{
struct DescRow
{
    TextureFormat format;
    uint32_t flags, red, green, blue, alpha;
};

TEST(PixelFormatDescTests, TextureFormatDescriptionsCarryTheirFlagsAndMasks)
{
    // The low byte of the flags is the pixel size in bits, 0x18 for 24. Masks apply to the pixel
    // loaded as a little-endian word, so RGB24 has red, its first byte, at 0xFF. For the half and
    // float formats the masks are single bits that give the channel order instead of bit fields.
    const DescRow rows[] = {
        {Alpha8, 0x88000008u, 0, 0, 0, 0xFF},
        {ARGB4444, 0x90000010u, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {RGB24, 0x90000018u, 0xFF, 0xFF00, 0xFF0000, 0},
        {RGBA32, 0x90000020u, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},
        {ARGB32, 0x90000020u, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF},
        {ARGBFloat, 0x30000080u, 0x2, 0x4, 0x8, 0x1},
        {RGB565, 0x90000010u, 0xF800, 0x07E0, 0x001F, 0},
        {BGR24, 0x90000018u, 0xFF0000, 0xFF00, 0xFF, 0},
        {RGBA4444, 0x90000010u, 0xF000, 0x0F00, 0x00F0, 0x000F},
        {BGRA32, 0x90000020u, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},
        {RGBAHalf, 0x50000040u, 0x1, 0x2, 0x4, 0x8},
    };
    for (const DescRow& row : rows)
    {
        SCOPED_TRACE(int(row.format));
        const PixelFormatDesc desc = PixelFormatDescForTextureFormat(row.format);
        EXPECT_EQ(row.flags, desc.flags);
        EXPECT_EQ(row.red, desc.redMask);
        EXPECT_EQ(row.green, desc.greenMask);
        EXPECT_EQ(row.blue, desc.blueMask);
        EXPECT_EQ(row.alpha, desc.alphaMask);
        EXPECT_EQ(AnalyseChannelMask(row.alpha).topBit, desc.topBits[kSlotAlpha]);
        EXPECT_EQ(AnalyseChannelMask(row.red).width, desc.bitWidths[kSlotRed]);
    }
    const PixelFormatDesc alpha8 = PixelFormatDescForTextureFormat(Alpha8);
    // A channel that is absent has top bit 0xFF, which cannot be mistaken for bit 0.
    EXPECT_EQ(0xFF, alpha8.topBits[kSlotBlueOrLuminance]);
    EXPECT_EQ(8, alpha8.bitWidths[kSlotAlpha]);
    EXPECT_EQ(1, alpha8.BytesPerPixel());
    EXPECT_EQ(16, PixelFormatDescForTextureFormat(ARGBFloat).BytesPerPixel());
}

TEST(PixelFormatDescTests, FormatsWithoutALayoutGetAnAllZeroDescription)
{
    const int ids[] = {0, 9, 10, 11, 12, 15, 16, 30, 34, 45, 48, 59, 60};
    for (int id : ids)
    {
        const PixelFormatDesc desc = PixelFormatDescForTextureFormat(TextureFormat(id));
        // Looking at raw bytes also covers the derived fields: the top bits must be 0 here, not
        // the 0xFF that marks an absent channel in a valid description.
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&desc);
        for (size_t i = 0; i < sizeof(desc); ++i)
            EXPECT_EQ(0, bytes[i]) << "id " << id << " byte " << i;
    }
}

TEST(PixelFormatDescTests, AnalyseChannelMaskGivesWidthAndTopBit)
{
    struct Row
    {
        uint32_t mask;
        // Width is measured from the lowest to the highest set bit, gaps included: 0x0810 has bits
        // 4 and 11, so 11 - 4 + 1 = 8.
        int width, top;
    } rows[] = {{0xF800, 5, 15}, {0x1, 1, 0}, {0, 0, 0xFF}, {0xFF000000u, 8, 31}, {0x0810, 8, 11}, {0x07E0, 6, 10}};
    for (const Row& row : rows)
    {
        const ChannelMaskInfo info = AnalyseChannelMask(row.mask);
        EXPECT_EQ(row.width, info.width) << std::hex << row.mask;
        EXPECT_EQ(row.top, info.topBit) << std::hex << row.mask;
    }
}

TEST(PixelFormatDescTests, EqualityLooksAtFlagsAndMasksOnly)
{
    PixelFormatDesc a = PixelFormatDescForTextureFormat(RGBA32), b = a;
    // Widths and top bits follow from the masks, so changing them alone must not make two
    // descriptions differ.
    b.bitWidths[0] = 3;
    b.topBits[2] = 9;
    EXPECT_TRUE(a == b);
    b.alphaMask = 0;
    EXPECT_FALSE(a == b);
    // Alpha8 and the luminance format share the flags 0x88000008, so only the masks tell them
    // apart.
    EXPECT_FALSE(PixelFormatDescForTextureFormat(Alpha8) == ImageTests::Luminance8());
    EXPECT_EQ(0x88000008u, ImageTests::Luminance8().flags);
}

TEST(PixelFormatDescTests, LuminanceWeightsTruncateTheirProducts)
{
    const LuminanceWeightEntry* weights = LuminanceWeights();
    // The products for 255 are 76, 149 and 29, each cut to an integer, so white sums to 254.
    EXPECT_EQ(254u, LuminanceOf(weights, 255, 255, 255));
    EXPECT_EQ(127u, LuminanceOf(weights, 128, 128, 128));
    EXPECT_EQ(76, weights[255].red);
    EXPECT_EQ(149, weights[255].green);
    EXPECT_EQ(29, weights[255].blue);
    EXPECT_EQ(0, weights[255].zero);
}

TEST(BitmapImageTests, OwnedImageHasPackedRowsAndASparePixel)
{
    OwnedBitmapImage image(3, 2, PixelFormatDescForTextureFormat(RGB24));
    // Rows are 3 * 3 = 9 bytes with no padding to a multiple of four. Two rows make 18 bytes, and
    // the spare pixel adds three.
    EXPECT_EQ(9, image.rowBytes);
    ASSERT_NE(nullptr, image.pixels);
    // The block is 21 bytes: the last byte of the spare pixel is writable
    // (the sanitizer build catches a shorter block).
    image.pixels[20] = 0x5A;
    EXPECT_EQ(0x5A, image.pixels[20]);

    const BitmapImage empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(0u, empty.format.flags);
}

TEST(BitmapImageTests, OwnedImageTooLargeForThirtyTwoBitsIsRefusedAndLogged)
{
    TestSupport::LogCapture log;
    // 70000 * 70000 * 4 is 19.6 billion bytes. The constructor reports this through an empty image
    // with null pixels and one logged error, so owners need to test IsEmpty before use.
    OwnedBitmapImage image(70000, 70000, PixelFormatDescForTextureFormat(RGBA32));
    EXPECT_TRUE(image.IsEmpty());
    EXPECT_EQ(nullptr, image.pixels);
    EXPECT_EQ(1u, log.CountErrorsStartingWith("Image of 70000 x 70000 pixels is too large"));
}

TEST(BitmapImageTests, IntersectImageRects)
{
    struct Row
    {
        // Far edges are exclusive: a rectangle starting at x = 4 only touches one that ends there
        // and does not overlap it. Zero width never overlaps. In the last row x + width exceeds 32
        // bits, and a wrapped sum must not count as an overlap.
        ImageRect a, b;
        bool overlap;
        ImageRect expected;
    } rows[] = {
        {{0, 0, 4, 4}, {-2, -1, 3, 3}, true, {0, 0, 1, 2}},
        {{0, 0, 4, 4}, {4, 0, 2, 2}, false, {}},
        {{0, 0, 4, 4}, {1, 1, 2, 2}, true, {1, 1, 2, 2}},
        {{0, 0, 4, 4}, {3, 3, 5, 5}, true, {3, 3, 1, 1}},
        {{0, 0, 4, 4}, {1, 1, 0, 2}, false, {}},
        {{0, 0, 4, 4}, {0, -2, 4, 2}, false, {}},
        {{0, 0, 4, 4}, {INT32_MAX - 1, 0, 10, 10}, false, {}},
    };
    for (const Row& row : rows)
    {
        ImageRect result{-7, -7, -7, -7};
        EXPECT_EQ(row.overlap, IntersectImageRects(row.a, row.b, result)) << row.b.x << "," << row.b.y;
        // The content of result is checked only after an overlap, so callers should go by the
        // return value first.
        if (row.overlap)
        {
            EXPECT_EQ(row.expected.x, result.x);
            EXPECT_EQ(row.expected.y, result.y);
            EXPECT_EQ(row.expected.width, result.width);
            EXPECT_EQ(row.expected.height, result.height);
        }
    }
}
} // namespace
