// PVRTC decoding: colour unpacking, modulation layouts, the blend between
// neighbouring blocks, Morton block order and the bounds of source and
// destination. Expected colours are worked out by hand from the block layout.
#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include "Runtime/Graphics/Image/PVRTCDecoder.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

namespace
{
using Pixel = std::array<uint8_t, 4>;

// Colour B (high half of the colour word), opaque with 5-bit channels.
constexpr uint32_t OpaqueB(uint32_t r, uint32_t g, uint32_t b)
{
    return 0x8000 | (r << 10) | (g << 5) | b;
}

// Colour A (low half), opaque: 5-bit red and green, 4-bit blue, mode bit.
constexpr uint32_t OpaqueA(uint32_t r, uint32_t g, uint32_t b4, uint32_t mode = 0)
{
    return 0x8000 | (r << 10) | (g << 5) | (b4 << 1) | mode;
}

struct TestBlock
{
    uint32_t modulation;
    uint32_t colourA;
    uint32_t colourB;
};

void AppendBlock(std::vector<uint8_t>& bytes, const TestBlock& block)
{
    const uint32_t colour = (block.colourB << 16) | (block.colourA & 0xFFFF);
    for (uint32_t word : {block.modulation, colour})
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
}

std::vector<uint8_t> Uniform(const TestBlock& block, int count)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < count; ++i)
        AppendBlock(bytes, block);
    return bytes;
}

// Blocks given in stored (Morton) order.
std::vector<uint8_t> InOrder(const std::vector<TestBlock>& blocks)
{
    std::vector<uint8_t> bytes;
    for (const TestBlock& block : blocks)
        AppendBlock(bytes, block);
    return bytes;
}

struct Decoded
{
    bool handled;
    int width;
    std::vector<uint8_t> pixels;
    Pixel At(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
};

Decoded Decode(TextureFormat format, int width, int height, const std::vector<uint8_t>& source, int destWidth,
               int destHeight)
{
    Decoded result{false, destWidth, std::vector<uint8_t>(static_cast<size_t>(destWidth) * destHeight * 4, 0xCD)};
    // The source sits in a buffer of exactly its size, so the sanitizer build
    // catches any read past it.
    const std::vector<uint8_t> exact(source);
    result.handled = DecompressPVRTCImage(format, width, height, exact.data(), exact.size(), destWidth, destHeight,
                                          result.pixels.data());
    return result;
}

// 4-bit modulation word with the 2-bit value of local pixel (x, y) given.
uint32_t Modulation4(const std::function<uint32_t(int, int)>& value)
{
    uint32_t word = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            word |= (value(x, y) & 3) << (2 * (y * 4 + x));
    return word;
}

constexpr Pixel kRed = {255, 0, 0, 255};
// Opaque (0, 31, 10): blue 10 widens to 8 bits as 80 + 80 / 32.
constexpr Pixel kGreenish = {0, 255, 82, 255};
} // namespace

TEST(PVRTCDecoderTests, StandardModulationStepsFromColourAToColourB)
{
    const TestBlock block{Modulation4([](int x, int y) { return static_cast<uint32_t>(x + y) % 4; }),
                          OpaqueA(31, 0, 0), OpaqueB(0, 31, 10)};
    const Decoded image = Decode(PVRTC_RGB4, 8, 8, Uniform(block, 4), 8, 8);
    ASSERT_TRUE(image.handled);
    // Weights 0, 3, 5 and 8 eighths; A + (B - A) * w / 8 truncated per channel.
    const Pixel expected[4] = {kRed, {160, 95, 30, 255}, {96, 159, 51, 255}, kGreenish};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(image.At(x, y), expected[(x % 4 + y % 4) % 4]) << x << ", " << y;
}

TEST(PVRTCDecoderTests, PunchThroughBlocksHalveValuesOneAndTwoAndValueTwoIsTransparent)
{
    const TestBlock block{Modulation4([](int x, int) { return static_cast<uint32_t>(x); }), OpaqueA(31, 0, 0, 1),
                          OpaqueB(0, 31, 10)};
    const Decoded image = Decode(PVRTC_RGBA4, 8, 8, Uniform(block, 4), 8, 8);
    ASSERT_TRUE(image.handled);
    for (int y = 0; y < 8; ++y)
    {
        EXPECT_EQ(image.At(0, y), kRed);
        EXPECT_EQ(image.At(1, y), (Pixel{128, 127, 41, 255}));
        EXPECT_EQ(image.At(2, y), (Pixel{128, 127, 41, 0}));
        EXPECT_EQ(image.At(3, y), kGreenish);
    }
}

TEST(PVRTCDecoderTests, ColoursUnpackOpaqueAndTranslucentLayouts)
{
    struct Case
    {
        const char* name;
        uint32_t colourA, colourB;
        Pixel expectedA, expectedB;
    };
    const Case cases[] = {
        // Colour A's 4-bit blue 9 widens to 19 of 31; colour B's 5 bits stay.
        {"opaque", OpaqueA(16, 1, 9), OpaqueB(31, 30, 0), {132, 8, 156, 255}, {255, 247, 0, 255}},
        // Translucent: 3-bit alpha (5 -> 10 of 15, 3 -> 6), 4-bit channels,
        // colour A's blue in 3 bits (7 -> 31 of 31).
        {"translucent", (3u << 12) | (0u << 8) | (4u << 4) | (7u << 1), (5u << 12) | (15u << 8) | (8u << 4) | 1u,
         {0, 66, 255, 102}, {255, 140, 16, 170}},
    };
    for (const Case& c : cases)
    {
        const Decoded a = Decode(PVRTC_RGBA4, 8, 8, Uniform({0x00000000u, c.colourA, c.colourB}, 4), 8, 8);
        const Decoded b = Decode(PVRTC_RGBA4, 8, 8, Uniform({0xFFFFFFFFu, c.colourA, c.colourB}, 4), 8, 8);
        EXPECT_EQ(a.At(5, 3), c.expectedA) << c.name;
        EXPECT_EQ(b.At(5, 3), c.expectedB) << c.name;
    }
}

TEST(PVRTCDecoderTests, ColoursBlendBetweenTheFourSurroundingBlockCentresWithWrapAround)
{
    // 2 x 2 blocks in Morton order (0,0), (0,1), (1,0), (1,1): only block
    // (1, 0) is red (16 of 31); modulation 0 shows colour A.
    const TestBlock black{0, OpaqueA(0, 0, 0), OpaqueB(0, 0, 0)};
    const TestBlock red{0, OpaqueA(16, 0, 0), OpaqueB(0, 0, 0)};
    const Decoded image = Decode(PVRTC_RGB4, 8, 8, InOrder({black, black, red, black}), 8, 8);
    const struct
    {
        int x, y;
        uint8_t red;
    } samples[] = {
        {6, 2, 132}, // the red block's centre
        {2, 2, 0},   // the first block's centre
        {4, 2, 66},  // half way along x
        {0, 2, 66},  // half way, wrapping round the left edge
        {6, 0, 66},  // half way, wrapping round the top edge
        {7, 3, 74},  // 9 / 16 of the red block
        {2, 6, 0},
    };
    for (const auto& sample : samples)
        EXPECT_EQ(image.At(sample.x, sample.y), (Pixel{sample.red, 0, 0, 255})) << sample.x << ", " << sample.y;
}

TEST(PVRTCDecoderTests, BlocksAreStoredInMortonOrder)
{
    // Grid position -> stored index, worked out by interleaving the bits of
    // y (even positions) and x (odd positions), the larger side's high bits on top.
    struct Grid
    {
        const char* name;
        int width, height;
        std::vector<std::array<int, 3>> positions; // x, y, index
    };
    const Grid grids[] = {
        {"wide", 16, 8, {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {2, 0, 4}, {2, 1, 5}, {3, 0, 6}, {3, 1, 7}}},
        {"tall", 8, 16, {{0, 0, 0}, {0, 1, 1}, {1, 0, 2}, {1, 1, 3}, {0, 2, 4}, {0, 3, 5}, {1, 2, 6}, {1, 3, 7}}},
        {"square", 16, 16, {{3, 1, 11}, {1, 3, 7}, {2, 2, 12}, {3, 3, 15}, {0, 2, 4}}},
    };
    for (const Grid& grid : grids)
    {
        const int count = (grid.width / 4) * (grid.height / 4);
        std::vector<TestBlock> blocks;
        for (int i = 0; i < count; ++i)
            blocks.push_back({0, OpaqueA(static_cast<uint32_t>(i), 0, 0), OpaqueB(0, 0, 0)});
        const Decoded image = Decode(PVRTC_RGB4, grid.width, grid.height, InOrder(blocks), grid.width, grid.height);
        for (const auto& position : grid.positions)
        {
            const int value = position[2] * 8 + position[2] / 4; // 5 bits widened to 8
            EXPECT_EQ(image.At(position[0] * 4 + 2, position[1] * 4 + 2)[0], value)
                << grid.name << " block " << position[0] << ", " << position[1];
        }
    }
}

TEST(PVRTCDecoderTests, TwoBitDirectModeHasOneBitPerPixel)
{
    // 8 x 4 pixel blocks; bit y * 8 + x of the modulation word picks A or B.
    const uint32_t modulation = 0x8001F00Fu;
    const TestBlock block{modulation, OpaqueA(0, 0, 0), OpaqueB(31, 31, 31)};
    const Decoded image = Decode(PVRTC_RGB2, 16, 8, Uniform(block, 4), 16, 8);
    ASSERT_TRUE(image.handled);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool set = (modulation >> ((y % 4) * 8 + x % 8)) & 1;
            ASSERT_EQ(image.At(x, y), set ? (Pixel{255, 255, 255, 255}) : (Pixel{0, 0, 0, 255})) << x << ", " << y;
        }
}

TEST(PVRTCDecoderTests, TwoBitInterpolatedModeAveragesStoredNeighbours)
{
    // Mode bit set: pixels with x + y even store 2-bit values (16 of them, in
    // raster order), the others average their neighbours. Black to white, so
    // red is 255 * weight / 8.
    auto stored = [](std::initializer_list<std::pair<int, uint32_t>> values) {
        uint32_t word = 0;
        for (const auto& value : values)
            word |= value.second << (2 * value.first);
        return word;
    };
    struct Case
    {
        const char* mode;
        uint32_t modulation;
        std::vector<std::array<int, 3>> pixels; // x, y, red
    };
    const Case cases[] = {
        // Flag bit 0 clear: all four neighbours. Value 0 keeps only its high
        // bit (2 -> 3); the rest, value 10 at (4, 2) included, are 2 (weight 5).
        {"four neighbours",
         0xAAAAAAAAu,
         {{0, 0, 255}, {2, 0, 159}, {1, 0, 191}, {3, 0, 159}, {4, 2, 159}, {6, 2, 159}}},
        // Flag set, bit 20 clear: left and right. Value 1 (pixel (2, 0)) is 3.
        {"horizontal", stored({{0, 3}, {1, 3}}), {{0, 0, 255}, {1, 0, 255}, {3, 0, 127}, {5, 0, 0}}},
        // Flag set, bit 20 set: up and down. Value 5 (pixel (3, 1)) is 3;
        // values 0 and 10 read as 0 because their high bits are clear.
        {"vertical",
         stored({{0, 1}, {5, 3}, {10, 1}}),
         {{0, 0, 0}, {4, 2, 0}, {3, 0, 127}, {3, 2, 127}, {4, 1, 0}, {2, 1, 0}}},
    };
    for (const Case& c : cases)
    {
        const TestBlock block{c.modulation, OpaqueA(0, 0, 0, 1), OpaqueB(31, 31, 31)};
        const Decoded image = Decode(PVRTC_RGBA2, 16, 8, Uniform(block, 4), 16, 8);
        for (const auto& pixel : c.pixels)
            EXPECT_EQ(image.At(pixel[0], pixel[1])[0], pixel[2]) << c.mode << " at " << pixel[0] << ", " << pixel[1];
    }
}

TEST(PVRTCDecoderTests, SmallImagesUseTheMinimumGridAndWriteOnlyTheirPixels)
{
    // A 4 x 4 image still has 2 x 2 blocks; its corner blends all four.
    const TestBlock black{0, OpaqueA(0, 0, 0), OpaqueB(0, 0, 0)};
    const TestBlock red{0, OpaqueA(31, 0, 0), OpaqueB(0, 0, 0)};
    const std::vector<uint8_t> source = InOrder({red, black, black, black});
    const Decoded image = Decode(PVRTC_RGB4, 4, 4, source, 4, 4);
    ASSERT_TRUE(image.handled);
    EXPECT_EQ(image.At(2, 2), kRed);
    EXPECT_EQ(image.At(0, 0), (Pixel{63, 0, 0, 255}));

    // A wider destination keeps its bytes past the image's edge.
    const Decoded wide = Decode(PVRTC_RGB4, 4, 4, source, 6, 5);
    EXPECT_EQ(wide.At(2, 2), kRed);
    EXPECT_EQ(wide.At(4, 0), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));
    EXPECT_EQ(wide.At(0, 4), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));

    // A smaller destination gets the top-left pixels only.
    const Decoded cut = Decode(PVRTC_RGB4, 8, 8, InOrder({red, black, black, black}), 3, 3);
    EXPECT_EQ(cut.At(2, 2), kRed);
}

TEST(PVRTCDecoderTests, SourcesShorterThanTheBlockGridAreRefusedWithoutWriting)
{
    const TestBlock white{0, OpaqueA(31, 31, 15), OpaqueB(31, 31, 31)};
    const std::vector<uint8_t> untouched(8 * 8 * 4, 0xCD);
    struct Case
    {
        TextureFormat format;
        int width, height;
        size_t bytes;
        bool handled;
    };
    const Case cases[] = {
        {PVRTC_RGBA4, 8, 8, 3 * 8 + 5, false}, // the last block cut short
        {PVRTC_RGBA4, 8, 8, 0, false},
        {PVRTC_RGBA4, 4, 4, 8, false}, // one block, but the grid has at least 2 x 2
        {PVRTC_RGBA4, 4, 4, 32, true},
        {PVRTC_RGBA2, 8, 8, 24, false}, // 2 x 2 blocks of 8 x 4 even for 8 x 8
        {PVRTC_RGBA2, 8, 8, 32, true},
        {PVRTC_RGBA4, 8, 8, 40, true}, // bytes past the grid are ignored
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> source = Uniform(white, 5);
        source.resize(c.bytes);
        const Decoded image = Decode(c.format, c.width, c.height, source, 8, 8);
        EXPECT_EQ(image.handled, c.handled) << c.width << "x" << c.height << " from " << c.bytes;
        if (!c.handled)
            EXPECT_EQ(image.pixels, untouched) << c.bytes;
        else
            EXPECT_EQ(image.At(1, 1), (Pixel{255, 255, 255, 255}));
    }
    std::vector<uint8_t> output(64, 0xCD);
    EXPECT_FALSE(DecompressPVRTCImage(PVRTC_RGB4, 4, 4, nullptr, 1000, 4, 4, output.data()));
    EXPECT_EQ(output, std::vector<uint8_t>(64, 0xCD));
}

TEST(PVRTCDecoderTests, OtherFormatsAndUnevenSidesAreRefusedWithoutWriting)
{
    const std::vector<uint8_t> source = Uniform({0, OpaqueA(31, 31, 15), OpaqueB(31, 31, 31)}, 16);
    const std::vector<uint8_t> untouched(8 * 8 * 4, 0xCD);
    struct Case
    {
        TextureFormat format;
        int width, height;
    };
    const Case cases[] = {{ETC_RGB4, 8, 8}, {DXT1, 8, 8}, {RGBA32, 8, 8}, {PVRTC_RGB4, 12, 8}, {PVRTC_RGB2, 8, 6},
                          {PVRTC_RGB4, 0, 8}};
    for (const Case& c : cases)
    {
        const Decoded image = Decode(c.format, c.width, c.height, source, 8, 8);
        EXPECT_FALSE(image.handled) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(image.pixels, untouched) << c.format;
    }
}

TEST(PVRTCDecoderTests, TheTextureDecoderRoutesPVRTCAndETC)
{
    std::vector<uint8_t> output(8 * 8 * 4, 0);
    const std::vector<uint8_t> pvrtc = Uniform({0, OpaqueA(31, 0, 0), OpaqueB(0, 0, 0)}, 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(PVRTC_RGB4, 8, 8, pvrtc.data(), 8, 8, output.data()));
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));

    // Individual mode, base colours 0x8, table 0: 138 grey in ETC1 and ETC2.
    const uint8_t etc[8] = {0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
    for (TextureFormat format : {ETC_RGB4, ETC2_RGB})
    {
        std::vector<uint8_t> grey(4 * 4 * 4, 0);
        ASSERT_TRUE(DecompressNativeTextureFormat(format, 4, 4, etc, 4, 4, grey.data())) << format;
        EXPECT_EQ(std::vector<uint8_t>(grey.begin() + 60, grey.end()), (std::vector<uint8_t>{138, 138, 138, 255}));
        std::vector<uint8_t> routed(4 * 4 * 4, 0);
        EXPECT_EQ(DecompressPVRTC(format, 4, 4, etc, sizeof(etc), 4, 4, routed.data()), format == ETC2_RGB);
    }
}
