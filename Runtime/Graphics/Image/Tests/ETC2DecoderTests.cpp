#include <gtest/gtest.h>
#include <array>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Image/ETC2Decoder.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

namespace
{
using Block = std::array<uint8_t, 8>;
using Pixel = std::array<uint8_t, 4>;

std::vector<uint8_t> Decode(void (*decoder)(uint8_t*, const uint8_t*, size_t, int, int, int, int),
                            const std::vector<uint8_t>& input, int width, int height, int outWidth, int outHeight)
{
    std::vector<uint8_t> output(static_cast<size_t>(outWidth) * outHeight * 4, 0xCD);
    decoder(output.data(), input.data(), input.size(), width, height, outWidth, outHeight);
    return output;
}

Pixel PixelAt(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * width + x) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

void ExpectAll(const std::vector<uint8_t>& image, int width, int height, Pixel expected)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(PixelAt(image, width, x, y), expected) << "pixel " << x << ", " << y;
}

std::vector<uint8_t> Bytes(const Block& block)
{
    return {block.begin(), block.end()};
}

// Individual mode, both base colours 0x8 in every channel, table 0, indices 0.
constexpr Block kIndividualGrey = {0x88, 0x88, 0x88, 0x00, 0x00, 0x00, 0x00, 0x00};
} // namespace

TEST(ETC2DecoderTests, IndividualModeGreyBlockDecodesToBasePlusSmallestModifier)
{
    const auto image = Decode(&DecompressETC2RGB, Bytes(kIndividualGrey), 4, 4, 4, 4);
    ExpectAll(image, 4, 4, {138, 138, 138, 255});
}

// One block per mode, with the colours worked out by hand from the format's
// bit layout and tables.
struct ModeCase
{
    const char* mode;
    Block block;
    Pixel expected;
};

class ETC2ModeTests : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(ETC2ModeTests, UniformIndicesGiveOneColour)
{
    const auto image = Decode(&DecompressETC2RGB, Bytes(GetParam().block), 4, 4, 4, 4);
    ExpectAll(image, 4, 4, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ETC2ModeTests,
    ::testing::Values(
        // Red 0 with difference -1 overflows: T mode, distance 6, paint 1 = base 2 + 6.
        ModeCase{"T", {0x07, 0x00, 0x80, 0x03, 0x00, 0x00, 0xFF, 0xFF}, {142, 6, 6, 255}},
        // Green overflows: H mode; base 1 below base 2 so distance index 4 (23); paint 3 = base 2 - 23.
        ModeCase{"H", {0x00, 0x04, 0x78, 0x06, 0xFF, 0xFF, 0xFF, 0xFF}, {232, 0, 0, 255}},
        // H mode with base 1 above base 2: the implied low bit makes distance index 5 (32); paint 2.
        ModeCase{"H ordered", {0x78, 0x04, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x00}, {32, 32, 32, 255}}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        std::string name = info.param.mode;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(ETC2DecoderTests, DifferentialModeWithFlipSplitsTopAndBottomHalves)
{
    // Red 16 and 16 + 2, flip set: rows 0-1 take the first base, rows 2-3 the second.
    const Block block = {0x82, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00};
    const auto image = Decode(&DecompressETC2RGB, Bytes(block), 4, 4, 4, 4);
    for (int x = 0; x < 4; ++x)
    {
        EXPECT_EQ(PixelAt(image, 4, x, 0), (Pixel{134, 2, 2, 255}));
        EXPECT_EQ(PixelAt(image, 4, x, 1), (Pixel{134, 2, 2, 255}));
        EXPECT_EQ(PixelAt(image, 4, x, 2), (Pixel{150, 2, 2, 255}));
        EXPECT_EQ(PixelAt(image, 4, x, 3), (Pixel{150, 2, 2, 255}));
    }
}

TEST(ETC2DecoderTests, PlanarModeInterpolatesAcrossTheBlock)
{
    // Blue overflows: planar with origin black and horizontal red 63 (255).
    const Block block = {0x00, 0x00, 0x04, 0x7F, 0x00, 0x00, 0x00, 0x00};
    const auto image = Decode(&DecompressETC2RGB, Bytes(block), 4, 4, 4, 4);
    const uint8_t reds[4] = {0, 64, 128, 191};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(image, 4, x, y), (Pixel{reds[x], 0, 0, 255})) << x << ", " << y;
}

TEST(ETC2DecoderTests, PunchThroughIndexTwoWithOpaqueBitClearIsTransparentBlack)
{
    // Differential base 16 in every channel, opaque bit clear, every index 2.
    const Block transparent = {0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    ExpectAll(Decode(&DecompressETC2RGBA1, Bytes(transparent), 4, 4, 4, 4), 4, 4, {0, 0, 0, 0});

    // The same block with the opaque bit set is the differential colour 132 - 2.
    Block opaque = transparent;
    opaque[3] = 0x02;
    ExpectAll(Decode(&DecompressETC2RGBA1, Bytes(opaque), 4, 4, 4, 4), 4, 4, {130, 130, 130, 255});

    // Opaque bit clear, index 0: the modifier is dropped.
    const Block zeroIndex = {0x80, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00};
    ExpectAll(Decode(&DecompressETC2RGBA1, Bytes(zeroIndex), 4, 4, 4, 4), 4, 4, {132, 132, 132, 255});
}

struct AlphaCase
{
    std::array<uint8_t, 8> alphaBlock;
    uint8_t expected;
};

class EACAlphaTests : public ::testing::TestWithParam<AlphaCase>
{
};

TEST_P(EACAlphaTests, AlphaBlockGivesExpectedAlpha)
{
    std::vector<uint8_t> pair(GetParam().alphaBlock.begin(), GetParam().alphaBlock.end());
    pair.insert(pair.end(), kIndividualGrey.begin(), kIndividualGrey.end());
    ExpectAll(Decode(&DecompressETC2RGBA8, pair, 4, 4, 4, 4), 4, 4, {138, 138, 138, GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(
    Alpha, EACAlphaTests,
    ::testing::Values(
        // Base 255, multiplier 0.
        AlphaCase{{0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 255},
        // Base 0, multiplier 15, table 0, every index 3: -15 x 15 clamps to 0.
        AlphaCase{{0x00, 0xF0, 0x6D, 0xB6, 0xDB, 0x6D, 0xB6, 0xDB}, 0},
        // Base 100, multiplier 1, table 0, every index 7: 100 + 14.
        AlphaCase{{100, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 114},
        // Base 100, multiplier 2, table 13, every index 4: modifier 0.
        AlphaCase{{100, 0x2D, 0x92, 0x49, 0x24, 0x92, 0x49, 0x24}, 100}));

TEST(ETC2DecoderTests, EACIndicesRunColumnByColumn)
{
    // Base 128, multiplier 1, table 0; index 4 (+2) for the block's pixel 1
    // (column 0, row 1), index 0 (-3) for the rest.
    uint64_t word = (uint64_t(128) << 56) | (uint64_t(1) << 52);
    word |= uint64_t(4) << (45 - 3);
    uint8_t alpha[16];
    DecodeEACAlphaBlock(word, alpha);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(alpha[i], i == 4 ? 130 : 125) << "scratch " << i;
}

TEST(ETC2DecoderTests, OutputSmallerThanTheBlockReceivesItsCornerOnly)
{
    // Differential block whose indices differ by position, decoded whole and into 2 x 2.
    const Block block = {0x80, 0x80, 0x80, 0x02, 0x12, 0x34, 0x56, 0x78};
    const auto whole = Decode(&DecompressETC2RGB, Bytes(block), 4, 4, 4, 4);
    std::vector<uint8_t> small(2 * 2 * 4 + 4, 0xCD);
    DecompressETC2RGB(small.data(), block.data(), block.size(), 4, 4, 2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(PixelAt(small, 2, x, y), PixelAt(whole, 4, x, y));
    // Nothing written past the 2 x 2 output.
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(small[i], 0xCD);
}

TEST(ETC2DecoderTests, SixBySixImageTakesItsLastRowsFromTheSecondBlockRow)
{
    // Four blocks: grey 138, and three single-colour differential blocks.
    const Block blocks[4] = {
        kIndividualGrey,
        {0x80, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, // (134, 2, 2)
        {0x00, 0x80, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}, // (2, 134, 2)
        {0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0x00}, // (2, 2, 134)
    };
    std::vector<uint8_t> input;
    for (const Block& block : blocks)
        input.insert(input.end(), block.begin(), block.end());
    const auto image = Decode(&DecompressETC2RGB, input, 6, 6, 6, 6);
    EXPECT_EQ(PixelAt(image, 6, 3, 3), (Pixel{138, 138, 138, 255}));
    EXPECT_EQ(PixelAt(image, 6, 4, 0), (Pixel{134, 2, 2, 255}));
    EXPECT_EQ(PixelAt(image, 6, 5, 3), (Pixel{134, 2, 2, 255}));
    EXPECT_EQ(PixelAt(image, 6, 0, 4), (Pixel{2, 134, 2, 255}));
    EXPECT_EQ(PixelAt(image, 6, 3, 5), (Pixel{2, 134, 2, 255}));
    EXPECT_EQ(PixelAt(image, 6, 4, 4), (Pixel{2, 2, 134, 255}));
    EXPECT_EQ(PixelAt(image, 6, 5, 5), (Pixel{2, 2, 134, 255}));
}

TEST(ETC2DecoderTests, DecodingStopsAtTheGivenInputLength)
{
    // An 8 x 8 image needs four blocks; only one is given.
    const auto rgb = Decode(&DecompressETC2RGB, Bytes(kIndividualGrey), 8, 8, 8, 8);
    EXPECT_EQ(PixelAt(rgb, 8, 3, 3), (Pixel{138, 138, 138, 255}));
    EXPECT_EQ(PixelAt(rgb, 8, 4, 0), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));
    EXPECT_EQ(PixelAt(rgb, 8, 0, 4), (Pixel{0xCD, 0xCD, 0xCD, 0xCD}));

    // RGBA blocks are 16 bytes: 15 bytes decode nothing.
    std::vector<uint8_t> partial(15, 0);
    const auto rgba = Decode(&DecompressETC2RGBA8, partial, 4, 4, 4, 4);
    ExpectAll(rgba, 4, 4, {0xCD, 0xCD, 0xCD, 0xCD});
}

TEST(ETC2DecoderTests, NativeDecompressionRoutesTheThreeETC2Formats)
{
    std::vector<uint8_t> rgba8(16, 0);
    rgba8[0] = 0xFF;
    std::copy(kIndividualGrey.begin(), kIndividualGrey.end(), rgba8.begin() + 8);
    struct Route
    {
        TextureFormat format;
        std::vector<uint8_t> input;
        Pixel expected;
    } routes[] = {
        {ETC2_RGB, Bytes(kIndividualGrey), {138, 138, 138, 255}},
        {ETC2_RGBA1, {0x80, 0x80, 0x80, 0x00, 0xFF, 0xFF, 0x00, 0x00}, {0, 0, 0, 0}},
        {ETC2_RGBA8, rgba8, {138, 138, 138, 255}},
    };
    for (const Route& route : routes)
    {
        std::vector<uint8_t> output(64, 0xCD);
        ASSERT_TRUE(DecompressNativeTextureFormat(route.format, 4, 4, route.input.data(), 4, 4, output.data()));
        ExpectAll(output, 4, 4, route.expected);
    }
    // EAC has no decoder here: nothing is written.
    std::vector<uint8_t> output(64, 0xCD);
    EXPECT_FALSE(DecompressNativeTextureFormat(EAC_R, 4, 4, kIndividualGrey.data(), 4, 4, output.data()));
    EXPECT_EQ(output, std::vector<uint8_t>(64, 0xCD));
}
