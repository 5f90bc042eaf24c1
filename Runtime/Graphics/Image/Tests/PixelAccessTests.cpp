/*
 * Checks single-pixel writes, single-pixel reads, bilinear samples, rectangle reads and DXT block
 * decoding against small byte arrays whose results can be worked out by hand. Refused formats and
 * bad rectangles are observed through a LogCapture, which has to exist before the call whose
 * message is inspected. The DXT tests first pin down the decoding of one block, then use that
 * known palette, or blocks told apart by their grey level, to show that the image functions pick
 * the right block and texel.
 */
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Runtime/Graphics/Image/S3TCDecoder.h"

namespace
{
// Shared by ReadPixel32, SampleImageBilinear and ReadPixelRect. The write path logs a shorter list
// without BGRA32 and DXT, so its test spells out its own text.
const char* const kUnsupportedRead = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";

void ExpectColour(const PackedColorRGBA& expected, const PackedColorRGBA& got, const char* what)
{
    EXPECT_EQ(expected.r, got.r) << what;
    EXPECT_EQ(expected.g, got.g) << what;
    EXPECT_EQ(expected.b, got.b) << what;
    EXPECT_EQ(expected.a, got.a) << what;
}

// The default tolerance is far below one byte step (1 / 255 is about 0.004), so a channel that is
// off by one still fails.
void ExpectColour(const ColorRGBA& expected, const ColorRGBA& got, float tolerance = 1e-6F)
{
    EXPECT_NEAR(expected.r, got.r, tolerance);
    EXPECT_NEAR(expected.g, got.g, tolerance);
    EXPECT_NEAR(expected.b, got.b, tolerance);
    EXPECT_NEAR(expected.a, got.a, tolerance);
}

TEST(PixelAccessTests, SetImagePixelWritesBytesPerFormat)
{
    struct Row
    {
        TextureFormat format;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {RGBA32, {255, 0, 128, 255}},
        {ARGB32, {255, 255, 0, 128}},
        {RGB24, {255, 0, 128}},
        {Alpha8, {255}},
        {RGB565, {0x10, 0xF8}}, // red 31 << 11 | green 0 | blue 16
    };
    // Two channels lie outside 0..1 on purpose: 1.5 has to clamp to 255 and -0.2 to 0. The 0.5
    // checks rounding, since 127.5 must give 128.
    const ColorRGBA colour(1.5F, -0.2F, 0.5F, 1.0F);
    for (const Row& row : rows)
    {
        // Eight bytes are more than the widest pixel here, so the byte just behind the pixel is a
        // guard that still holds 0xEE if the write kept to its size.
        std::vector<uint8_t> pixels(8, 0xEE);
        SetImagePixel(PixelImage(1, 1, 4, row.format, pixels.data()), 0, 0, 1, colour);
        EXPECT_EQ(0, std::memcmp(row.bytes.data(), pixels.data(), row.bytes.size())) << row.format;
        EXPECT_EQ(0xEE, pixels[row.bytes.size()]) << row.format;
    }

    TestSupport::LogCapture log;
    // BGRA32 can be read by ReadPixel32 but not written here: the call logs an error and leaves
    // the buffer as it was.
    std::vector<uint8_t> pixels(4, 0xEE);
    SetImagePixel(PixelImage(1, 1, 4, BGRA32, pixels.data()), 0, 0, 1, colour);
    EXPECT_TRUE(log.HasError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"));
    EXPECT_EQ(0xEE, pixels[0]);

    // NaN channels write 0 instead of an undefined conversion.
    SetImagePixel(PixelImage(1, 1, 4, RGBA32, pixels.data()), 0, 0, 1,
                  ColorRGBA(std::numeric_limits<float>::quiet_NaN(), 0.0F, 0.0F, 1.0F));
    // The byte still held 0xEE after the refused BGRA32 write, so a 0 proves that the NaN channel
    // was written and not skipped.
    EXPECT_EQ(0, pixels[0]);
}

TEST(PixelAccessTests, CoordinatesRepeatOrClamp)
{
    struct Row
    {
        // With clamp 0 the column is x modulo 4, taken as non-negative: -9 + 12 = 3, INT_MIN is a
        // multiple of 4 and gives 0, INT_MAX gives 3. With clamp 1 it is the nearer edge, 0 or 3.
        // The two extremes also catch arithmetic that overflows int.
        int x, clamp, column;
    } rows[] = {{-1, 0, 3}, {-1, 1, 0}, {4, 0, 0}, {4, 1, 3}, {-9, 0, 3}, {INT_MIN, 0, 0}, {INT_MAX, 0, 3},
                {INT_MIN, 1, 0}, {INT_MAX, 1, 3}};
    for (const Row& row : rows)
    {
        std::vector<uint8_t> pixels(4, 0);
        SetImagePixel(PixelImage(4, 1, 4, Alpha8, pixels.data()), row.x, 0, row.clamp, ColorRGBA(0, 0, 0, 1));
        // All four columns are compared, so a write that lands in a second column fails as well.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(c == row.column ? 255 : 0, pixels[size_t(c)]) << "x " << row.x << " clamp " << row.clamp;
    }
}

TEST(PixelAccessTests, ReadPixel32ExpandsEachFormat)
{
    // Sixteen-bit pixels are stored low byte first, so {0x21, 0x43} is 0x4321. As ARGB4444 that is
    // alpha 4, red 3, green 2, blue 1, and each nibble widens by repetition: 4 * 17 = 68, 3 * 17 =
    // 51. Formats without alpha read as opaque, and Alpha8 reads as white with that alpha.
    struct Row
    {
        TextureFormat format;
        std::vector<uint8_t> bytes;
        PackedColorRGBA expected;
    } rows[] = {
        {RGB565, {0xFF, 0xFF}, {255, 255, 255, 255}},
        {RGB565, {0x00, 0xF8}, {255, 0, 0, 255}},
        {Alpha8, {0x40}, {255, 255, 255, 64}},
        {ARGB4444, {0x21, 0x43}, {51, 34, 17, 68}},
        {RGBA4444, {0x21, 0x43}, {68, 51, 34, 17}},
        {RGB24, {1, 2, 3}, {1, 2, 3, 255}},
        {RGBA32, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {ARGB32, {1, 2, 3, 4}, {2, 3, 4, 1}},
        {BGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
    };
    for (const Row& row : rows)
        ExpectColour(row.expected, ReadPixel32(row.bytes.data(), 1, 1, row.format, 1, 0, 0), "format");

    TestSupport::LogCapture log;
    // Sixteen bytes cover one ARGBFloat pixel. Both unreadable formats return opaque white, and
    // each call logs the message once, hence the count of 2.
    const uint8_t block[16] = {};
    ExpectColour(PackedColorRGBA(255, 255, 255, 255), ReadPixel32(block, 4, 4, ETC_RGB4, 1, 0, 0), "ETC");
    ExpectColour(PackedColorRGBA(255, 255, 255, 255), ReadPixel32(block, 1, 1, ARGBFloat, 1, 0, 0), "float");
    EXPECT_EQ(2u, log.CountMessage(kUnsupportedRead));
}

TEST(PixelAccessTests, SampleImageBilinearWeighsFourTexels)
{
    // Coordinates are multiplied by the size with no half-texel shift: u = 0 is exactly column 0,
    // and u = 0.25 is position 0.5, halfway between columns 0 and 1. At (0.25, 0.25) each of the
    // four texels therefore weighs one quarter.
    const uint8_t pixels[2 * 2 * 4] = {0, 0, 0, 255, 255, 255, 255, 255, 100, 100, 100, 100, 50, 50, 50, 50};
    ExpectColour(ColorRGBA(0, 0, 0, 1), SampleImageBilinear(pixels, 2, 2, RGBA32, 1, 0.0F, 0.0F));
    ExpectColour(ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F), SampleImageBilinear(pixels, 2, 2, RGBA32, 1, 0.25F, 0.0F));
    const ColorRGBA centre = SampleImageBilinear(pixels, 2, 2, RGBA32, 1, 0.25F, 0.25F);
    ExpectColour(ColorRGBA((0 + 255 + 100 + 50) / 4.0F / 255.0F, (0 + 255 + 100 + 50) / 4.0F / 255.0F,
                           (0 + 255 + 100 + 50) / 4.0F / 255.0F, (255 + 255 + 100 + 50) / 4.0F / 255.0F),
                 centre, 1e-5F);
    // Repeating wraps the right-hand neighbour of the last column to column 0.
    const ColorRGBA wrapped = SampleImageBilinear(pixels, 2, 2, RGBA32, 0, 0.75F, 0.0F);
    // Position 0.75 * 2 = 1.5 mixes column 1 with its right-hand neighbour. Repeating takes column
    // 0 and gives (255 + 0) / 2, while clamping takes column 1 again and keeps full white.
    EXPECT_NEAR(0.5F, wrapped.r, 1e-6F);
    const ColorRGBA clamped = SampleImageBilinear(pixels, 2, 2, RGBA32, 1, 0.75F, 0.0F);
    EXPECT_NEAR(1.0F, clamped.r, 1e-6F);
}

TEST(PixelAccessTests, SampleImageBilinearReducesHugeAndNaNCoordinates)
{
    const uint8_t pixels[2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80};
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int clamp : {0, 1})
        for (float u : {nan, inf, -inf, 1e30F, -1e30F, 3e9F})
        {
            // The result must be one of the two texels unmixed, so a coordinate that cannot be
            // reduced sensibly must not leave a stray fraction or an index outside the row. Which
            // texel it is stays open here.
            const ColorRGBA c = SampleImageBilinear(pixels, 2, 1, RGBA32, clamp, u, nan);
            const bool first = std::fabs(c.r - 10 / 255.0F) < 1e-6F, second = std::fabs(c.r - 50 / 255.0F) < 1e-6F;
            EXPECT_TRUE(first || second) << "u " << u << " clamp " << clamp << " gives " << c.r;
        }
    // For clamped finite values the side is fixed too: hugely negative gives the first column,
    // hugely positive the last.
    const ColorRGBA left = SampleImageBilinear(pixels, 2, 1, RGBA32, 1, -1e30F, 0.0F);
    EXPECT_NEAR(10 / 255.0F, left.r, 1e-6F);
    const ColorRGBA right = SampleImageBilinear(pixels, 2, 1, RGBA32, 1, 1e30F, 0.0F);
    EXPECT_NEAR(50 / 255.0F, right.r, 1e-6F);
}

TEST(PixelAccessTests, SampleImageBilinearRefusesPackedSixteenBitFormats)
{
    TestSupport::LogCapture log;
    const uint8_t pixels[8] = {};
    // ReadPixel32 accepts RGB565, but the bilinear sampler does not. It answers opaque white and
    // logs the error, so callers cannot detect the refusal from the colour alone.
    ExpectColour(ColorRGBA(1, 1, 1, 1), SampleImageBilinear(pixels, 2, 2, RGB565, 1, 0.1F, 0.1F));
    EXPECT_TRUE(log.HasError(kUnsupportedRead));
}

TEST(PixelAccessTests, ReadPixelRectReportsTheLastFailingBound)
{
    TestSupport::LogCapture log;
    const uint8_t pixels[4 * 4 * 4] = {};
    ColorRGBA out[64];
    struct Row
    {
        // Where several bounds fail, the later check wins: {-1, -2} reports y, and {-1, 0, 10, 1}
        // reports -1 + 10 > 4 rather than -1 < 0. The INT_MAX row needs a sum wider than int, or
        // 2147483647 + 2 would wrap to a negative value and pass.
        int x, y, w, h;
        const char* message;
    } rows[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 1, -1, "Width and height must be positive"},
        {-1, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {-1, 0, 10, 1, "Texture rectangle is out of bounds (-1 + 10 > 4)"},
        {-1, 2, 1, 3, "Texture rectangle is out of bounds (2 + 3 > 4)"},
        {INT_MAX, 0, 2, 1, "Texture rectangle is out of bounds (2147483647 + 2 > 4)"},
    };
    for (const Row& row : rows)
    {
        // Clearing for each row keeps the count of exactly one error meaningful.
        log.Clear();
        EXPECT_FALSE(ReadPixelRect(pixels, 4, 4, RGBA32, row.x, row.y, row.w, row.h, out));
        ASSERT_EQ(1u, log.Errors().size()) << row.message;
        EXPECT_EQ(row.message, log.Errors()[0]);
    }
}

TEST(PixelAccessTests, ReadPixelRectReadsRowsOfUncompressedImages)
{
    // The words are red, green, blue in row 0 and white, black, blue in row 1. A 2 x 2 rectangle
    // at (1, 0) skips column 0, and the output is packed by rectangle width: green, blue, black,
    // blue.
    const uint8_t pixels[3 * 2 * 2] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF, 0, 0, 0x1F, 0x00};
    ColorRGBA out[4];
    ASSERT_TRUE(ReadPixelRect(pixels, 3, 2, RGB565, 1, 0, 2, 2, out));
    ExpectColour(ColorRGBA(0, 1, 0, 1), out[0]);
    ExpectColour(ColorRGBA(0, 0, 1, 1), out[1]);
    ExpectColour(ColorRGBA(0, 0, 0, 1), out[2]);
    ExpectColour(ColorRGBA(0, 0, 1, 1), out[3]);

    TestSupport::LogCapture log;
    // Support is narrower than for single pixels: ReadPixel32 expands ARGB4444, while the
    // rectangle read returns false and logs.
    EXPECT_FALSE(ReadPixelRect(pixels, 3, 2, ARGB4444, 0, 0, 1, 1, out));
    EXPECT_TRUE(log.HasError(kUnsupportedRead));
}

// A DXT1 block with colour 0 red and colour 1 blue (four-colour mode);
// texel i takes palette entry i % 4.
void RedBlueBlock(uint8_t* block)
{
    // The endpoints are stored low byte first as 0xF800 and 0x001F. Each 0xE4 is binary 11 10 01
    // 00, read from the low bits up, so every row holds entries 0, 1, 2, 3.
    const uint8_t bytes[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    std::memcpy(block, bytes, 8);
}

// Entries 2 and 3 lie a third and two thirds of the way from red to blue: (2 * 255 + 0) / 3 = 170
// and (255 + 2 * 0) / 3 = 85.
const PackedColorRGBA kRedBluePalette[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};

TEST(DXTReadTests, BlocksDecodeToTheirTexels)
{
    uint8_t block[8];
    RedBlueBlock(block);
    uint8_t rgba[64];
    ASSERT_TRUE(DecodeDXTBlock(DXT1, block, rgba));
    for (int i = 0; i < 16; ++i)
        ExpectColour(kRedBluePalette[i % 4], PackedColorRGBA(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]),
                     "texel");
    // Colour 0 not above colour 1: three colours and transparent black.
    const uint8_t punch[8] = {0x1F, 0x00, 0x00, 0xF8, 0x23, 0x00, 0x00, 0x00}; // texels 3, 0, 2, 0
    // Swapping the endpoints selects the three-colour mode. Entry 2 becomes their average, 255 / 2
    // truncated to 127, and entry 3 has zero alpha as well as zero colour.
    ASSERT_TRUE(DecodeDXTBlock(DXT1, punch, rgba));
    ExpectColour(PackedColorRGBA(0, 0, 0, 0), PackedColorRGBA(rgba[0], rgba[1], rgba[2], rgba[3]), "punch-through");
    ExpectColour(PackedColorRGBA(127, 0, 127, 255), PackedColorRGBA(rgba[8], rgba[9], rgba[10], rgba[11]), "mid");
    EXPECT_FALSE(DecodeDXTBlock(ETC_RGB4, punch, rgba));
}

TEST(DXTReadTests, AlphaBlocksOfDXT3AndDXT5)
{
    // Byte i holds i + 1 in its high nibble and 15 in its low one, so byte 0 is 0x1F. The low
    // nibble belongs to the even texel; swapped nibbles would exchange 0xFF and 0x11. The colour
    // block follows the eight alpha bytes.
    uint8_t dxt3[16];
    for (int i = 0; i < 8; ++i)
        dxt3[i] = uint8_t(0x10 * (i + 1) | 0x0F) ;
    RedBlueBlock(dxt3 + 8);
    uint8_t rgba[64];
    ASSERT_TRUE(DecodeDXTBlock(DXT3, dxt3, rgba));
    EXPECT_EQ(0xFF, rgba[3]);       // texel 0: low nibble of byte 0
    EXPECT_EQ(0x11, rgba[4 + 3]);   // texel 1: high nibble of byte 0 (1)
    EXPECT_EQ(0x88, rgba[60 + 3]);  // texel 15: high nibble of byte 7 (8)

    // DXT5: alpha 0 = 200, alpha 1 = 100 (eight-value mode); indices 0..7 in texels 0..7.
    uint8_t dxt5[16] = {200, 100};
    // Sixteen 3-bit indices form one 48-bit number, stored low byte first behind the two alpha
    // endpoints. Texels 8 to 15 keep index 0.
    uint64_t indices = 0;
    for (int i = 0; i < 8; ++i)
        indices |= uint64_t(i) << (3 * i);
    for (int i = 0; i < 6; ++i)
        dxt5[2 + i] = uint8_t(indices >> (8 * i));
    RedBlueBlock(dxt5 + 8);
    ASSERT_TRUE(DecodeDXTBlock(DXT5, dxt5, rgba));
    // Indices 2 to 7 step from 200 to 100 in sevenths, truncated: (6 * 200 + 1 * 100) / 7 = 185
    // and (1 * 200 + 6 * 100) / 7 = 114.
    const uint8_t expected[8] = {200, 100, 185, 171, 157, 142, 128, 114};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], rgba[i * 4 + 3]) << i;
    // With alpha 0 no longer above alpha 1 the steps are fifths, so index 2 gives (4 * 50 + 100) /
    // 5 = 60.
    dxt5[0] = 50; // six-value mode with 0 and 255
    ASSERT_TRUE(DecodeDXTBlock(DXT5, dxt5, rgba));
    EXPECT_EQ(0, rgba[6 * 4 + 3]);
    EXPECT_EQ(255, rgba[7 * 4 + 3]);
    EXPECT_EQ(60, rgba[2 * 4 + 3]);
}

// A DXT1 image of blocks whose colour 0 differs per block, all texels index 0.
std::vector<uint8_t> NumberedBlocks(int blocks)
{
    // Zero bytes leave colour 1 black and all indices 0, so a whole block shows its colour 0.
    std::vector<uint8_t> data(size_t(blocks) * 8, 0);
    for (int b = 0; b < blocks; ++b)
    {
        const uint16_t c0 = uint16_t(0x0841 * (b + 1)); // grey levels, above colour 1 = 0
        std::memcpy(&data[size_t(b) * 8], &c0, 2);
    }
    return data;
}

// Red of block b after widening five bits to eight by repetition: b = 17 gives v = 18 and 144 | 4
// = 148. This matches NumberedBlocks up to b = 30; from b = 31 on, the lower fields carry into
// red.
uint8_t GreyOfBlock(int b)
{
    const uint32_t v = uint32_t(b + 1) & 0x1F;
    return uint8_t((v << 3) | (v >> 2));
}

TEST(DXTReadTests, ReadPixel32FindsTheBlockOfAPixel)
{
    uint8_t block[8];
    RedBlueBlock(block);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ExpectColour(kRedBluePalette[(y * 4 + x) % 4], ReadPixel32(block, 4, 4, DXT1, 1, x, y), "texel");

    // 6 x 8: two blocks per row (the partial one included), two rows.
    const std::vector<uint8_t> data = NumberedBlocks(4);
    // Width 6 rounds up to two blocks per row, so y = 4 starts at block 2. Rounding down would
    // read block 1 there. The last call clamps (9, 9) to (5, 7); repeating would have reached (3,
    // 1) in block 0.
    EXPECT_EQ(GreyOfBlock(0), ReadPixel32(data.data(), 6, 8, DXT1, 1, 3, 3).r);
    EXPECT_EQ(GreyOfBlock(1), ReadPixel32(data.data(), 6, 8, DXT1, 1, 5, 0).r);
    EXPECT_EQ(GreyOfBlock(2), ReadPixel32(data.data(), 6, 8, DXT1, 1, 0, 4).r);
    EXPECT_EQ(GreyOfBlock(3), ReadPixel32(data.data(), 6, 8, DXT1, 1, 5, 7).r);
    EXPECT_EQ(GreyOfBlock(3), ReadPixel32(data.data(), 6, 8, DXT1, 1, 9, 9).r);
}

TEST(DXTReadTests, ReadPixelRectDecodesWholeBlocksAroundTheRectangle)
{
    const std::vector<uint8_t> data = NumberedBlocks(4);
    ColorRGBA out[4];
    // The rectangle straddles the point where the four blocks meet, taking one corner texel from
    // each, so out[i] belongs to block i.
    ASSERT_TRUE(ReadPixelRect(data.data(), 8, 8, DXT1, 3, 3, 2, 2, out));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(GreyOfBlock(i) / 255.0F, out[i].r, 1e-6F) << i;

    // A large area decodes through heap scratch.
    const int size = 64;
    const std::vector<uint8_t> big = NumberedBlocks((size / 4) * (size / 4));
    std::vector<ColorRGBA> all(size_t(size) * size);
    ASSERT_TRUE(ReadPixelRect(big.data(), size, size, DXT1, 0, 0, size, size, all.data()));
    EXPECT_NEAR(GreyOfBlock(0) / 255.0F, all[0].r, 1e-6F);
    // Pixel (5, 5) lies in block column 1 and block row 1, and with 16 blocks per row that is
    // block 17.
    EXPECT_NEAR(GreyOfBlock(17) / 255.0F, all[size_t(5 * size + 5)].r, 1e-6F);
}

TEST(DXTReadTests, SampleImageBilinearReadsDXTInsideAndAtTheEdges)
{
    uint8_t block[8];
    RedBlueBlock(block);
    // Inside: texel (1, 1) is entry 1 (blue), its neighbours 2, 0 (row 2 starts
    // at entry 8 % 4 = 0) and 1.
    const ColorRGBA inside = SampleImageBilinear(block, 4, 4, DXT1, 1, 1.0F / 4.0F, 1.0F / 4.0F);
    // Position 0.25 * 4 = 1 is whole, so both fractions are zero and only texel (1, 1) counts.
    ExpectColour(ColorRGBA(0, 0, 1, 1), inside, 1e-6F);
    // At the last column the clamped path reads single pixels.
    const ColorRGBA edge = SampleImageBilinear(block, 4, 4, DXT1, 1, 3.0F / 4.0F, 0.0F);
    ExpectColour(ColorRGBA(85 / 255.0F, 0, 170 / 255.0F, 1), edge, 1e-6F);
}
} // namespace
