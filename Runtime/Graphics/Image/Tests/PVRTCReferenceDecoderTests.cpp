// The PVRTC decoder against a plain decoder written here straight from the
// format's steps, with no caching and nothing shared with the product: every
// pixel looks up its four surrounding blocks and its own modulation afresh.
// Random images cover both bit rates, opaque and translucent colours and
// every modulation mode; a few hand-made fixtures pin the modes down.
#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <vector>
#include "Runtime/Graphics/Image/PVRTCDecoder.h"

namespace
{
struct PlainImage
{
    int width, height;
    bool twoBit;
    const std::vector<uint8_t>* bytes;

    int BlockWidth() const { return twoBit ? 8 : 4; }
    int GridX() const { return width / BlockWidth() < 2 ? 2 : width / BlockWidth(); }
    int GridY() const { return height / 4 < 2 ? 2 : height / 4; }

    // Interleaves y into the even bits and x into the odd ones while both
    // have bits, then puts the rest of the longer side on top.
    size_t BlockOffset(int bx, int by) const
    {
        const int smaller = GridX() < GridY() ? GridX() : GridY();
        size_t index = 0;
        int bit = 0;
        for (; (1 << bit) < smaller; ++bit)
            index |= (static_cast<size_t>((by >> bit) & 1) << (2 * bit)) | (static_cast<size_t>((bx >> bit) & 1) << (2 * bit + 1));
        const int rest = GridX() > GridY() ? bx : by;
        index |= static_cast<size_t>(rest >> bit) << (2 * bit);
        return index * 8;
    }
    uint32_t Word(int bx, int by, int which) const
    {
        bx = ((bx % GridX()) + GridX()) % GridX();
        by = ((by % GridY()) + GridY()) % GridY();
        const uint8_t* p = bytes->data() + BlockOffset(bx, by) + 4 * which;
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
};

// Colour in 5-bit red, green, blue and 4-bit alpha.
struct Rgba
{
    int c[4];
};

// Widens a 4- or 3-bit channel to 5 bits by repeating its top bits.
int Widen(int value, int bits)
{
    return bits == 4 ? (value << 1) | (value >> 3) : (value << 2) | (value >> 1);
}

Rgba Unpack(uint32_t half, bool isA)
{
    if (half & 0x8000)
    {
        const int blue = isA ? Widen((half >> 1) & 15, 4) : static_cast<int>(half & 31);
        return {{static_cast<int>((half >> 10) & 31), static_cast<int>((half >> 5) & 31), blue, 15}};
    }
    const int blue = isA ? Widen((half >> 1) & 7, 3) : Widen(half & 15, 4);
    return {{Widen((half >> 8) & 15, 4), Widen((half >> 4) & 15, 4), blue, static_cast<int>((half >> 12) & 7) * 2}};
}

// The 2-bit code a 2-bpp block stores for its local pixel (lx, ly); -1 for
// a pixel that averages its neighbours.
int StoredCode(uint32_t modulation, uint32_t colour, int lx, int ly)
{
    if ((colour & 1) == 0)
        return ((modulation >> (ly * 8 + lx)) & 1) ? 3 : 0;
    if ((lx + ly) % 2 == 1)
        return -1;
    const int index = (ly * 8 + lx) / 2;
    int code = (modulation >> (2 * index)) & 3;
    const bool twoWay = (modulation & 1) != 0;
    if (index == 0 || (index == 10 && twoWay))
        code = (code >> 1) * 3;
    return code;
}

void DecodePlain(const PlainImage& image, std::vector<uint8_t>& out)
{
    const int weightTable[4] = {0, 3, 5, 8};
    const int punchTable[4] = {0, 4, 4, 8};
    const int bw = image.BlockWidth();
    const int virtualW = image.GridX() * bw;
    const int virtualH = image.GridY() * 4;
    out.assign(static_cast<size_t>(image.width) * image.height * 4, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
        {
            // Colours: bilinear between the centres of the four blocks around.
            const int sx = ((x - bw / 2) % virtualW + virtualW) % virtualW;
            const int sy = ((y - 2) % virtualH + virtualH) % virtualH;
            const int bx = sx / bw, fx = sx % bw;
            const int by = sy / 4, fy = sy % 4;
            const int area = bw * 4;
            int colours[2][4] = {};
            for (int corner = 0; corner < 4; ++corner)
            {
                const int dx = corner % 2, dy = corner / 2;
                const int weight = (dx ? fx : bw - fx) * (dy ? fy : 4 - fy);
                const uint32_t word = image.Word(bx + dx, by + dy, 1);
                const Rgba a = Unpack(word & 0xFFFF, true);
                const Rgba b = Unpack(word >> 16, false);
                for (int ch = 0; ch < 4; ++ch)
                {
                    colours[0][ch] += a.c[ch] * weight;
                    colours[1][ch] += b.c[ch] * weight;
                }
            }
            int eight[2][4];
            for (int which = 0; which < 2; ++which)
            {
                for (int ch = 0; ch < 3; ++ch)
                {
                    const int scaled = colours[which][ch] * 8 / area;
                    eight[which][ch] = scaled + scaled / 32;
                }
                const int scaledAlpha = colours[which][3] * 16 / area;
                eight[which][3] = scaledAlpha + scaledAlpha / 16;
            }

            // Modulation from the pixel's own block.
            const int ownX = x / bw, ownY = y / 4;
            const uint32_t modulation = image.Word(ownX, ownY, 0);
            const uint32_t colour = image.Word(ownX, ownY, 1);
            const int lx = x % bw, ly = y % 4;
            int weight;
            bool transparent = false;
            if (!image.twoBit)
            {
                const int code = (modulation >> (2 * (ly * 4 + lx))) & 3;
                if (colour & 1)
                {
                    weight = punchTable[code];
                    transparent = code == 2;
                }
                else
                    weight = weightTable[code];
            }
            else
            {
                const int code = StoredCode(modulation, colour, lx, ly);
                if (code >= 0)
                    weight = weightTable[code];
                else
                {
                    auto at = [&](int px, int py) {
                        px = (px + virtualW) % virtualW;
                        py = (py + virtualH) % virtualH;
                        const int c = StoredCode(image.Word(px / bw, py / 4, 0), image.Word(px / bw, py / 4, 1), px % bw,
                                                 py % 4);
                        return weightTable[c];
                    };
                    const int h = at(x - 1, y) + at(x + 1, y);
                    const int v = at(x, y - 1) + at(x, y + 1);
                    if ((modulation & 1) == 0)
                        weight = (h + v + 2) / 4;
                    else if (modulation & (1u << 20))
                        weight = (v + 1) / 2;
                    else
                        weight = (h + 1) / 2;
                }
            }
            uint8_t* pixel = out.data() + (static_cast<size_t>(y) * image.width + x) * 4;
            for (int ch = 0; ch < 4; ++ch)
                pixel[ch] = static_cast<uint8_t>(eight[0][ch] + (eight[1][ch] - eight[0][ch]) * weight / 8);
            if (transparent)
                pixel[3] = 0;
        }
}

std::vector<uint8_t> RandomBlocks(int width, int height, bool twoBit, uint32_t seed)
{
    const int bw = twoBit ? 8 : 4;
    const size_t blocks = static_cast<size_t>(width / bw < 2 ? 2 : width / bw) * (height / 4 < 2 ? 2 : height / 4);
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(blocks * 8);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

std::vector<uint8_t> DecodeProduct(TextureFormat format, int width, int height, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xCD);
    EXPECT_TRUE(DecompressPVRTC(format, width, height, bytes.data(), bytes.size(), width, height, out.data()));
    return out;
}

void ExpectSameAsPlain(TextureFormat format, int width, int height, const std::vector<uint8_t>& bytes, const char* what)
{
    const bool twoBit = format == PVRTC_RGB2 || format == PVRTC_RGBA2;
    std::vector<uint8_t> expected;
    DecodePlain({width, height, twoBit, &bytes}, expected);
    const std::vector<uint8_t> actual = DecodeProduct(format, width, height, bytes);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << what << " " << width << "x" << height << " pixel " << (i / 4) % width
                                          << ", " << (i / 4) / width << " channel " << i % 4;
}

void PutBlock(std::vector<uint8_t>& bytes, size_t index, uint32_t modulation, uint32_t colour)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[index * 8 + i] = static_cast<uint8_t>(modulation >> (8 * i));
        bytes[index * 8 + 4 + i] = static_cast<uint8_t>(colour >> (8 * i));
    }
}
} // namespace

TEST(PVRTCReferenceDecoderTests, RandomImagesOfBothBitRatesMatchThePlainDecoder)
{
    const struct
    {
        TextureFormat format;
        int width, height;
    } images[] = {
        {PVRTC_RGBA4, 4, 4},   {PVRTC_RGBA4, 8, 8},   {PVRTC_RGB4, 32, 16}, {PVRTC_RGBA4, 16, 64},
        {PVRTC_RGBA4, 64, 64}, {PVRTC_RGBA2, 8, 4},   {PVRTC_RGBA2, 16, 8}, {PVRTC_RGB2, 64, 16},
        {PVRTC_RGBA2, 16, 64}, {PVRTC_RGBA2, 64, 64}, {PVRTC_RGBA4, 1, 1},  {PVRTC_RGBA2, 2, 128},
    };
    uint32_t seed = 1;
    for (const auto& image : images)
    {
        const bool twoBit = image.format == PVRTC_RGB2 || image.format == PVRTC_RGBA2;
        ExpectSameAsPlain(image.format, image.width, image.height,
                          RandomBlocks(image.width, image.height, twoBit, seed++), "random");
    }
}

TEST(PVRTCReferenceDecoderTests, EachModeOfEachBitRateMatchesThePlainDecoder)
{
    // 16 x 16 pixels; every block takes the mode under test, with random
    // colours (both opaque and translucent) and random modulation bits.
    struct Mode
    {
        const char* name;
        TextureFormat format;
        bool modeBit;
        uint32_t flagsSet, flagsClear; // modulation bits forced on and off
    };
    const Mode modes[] = {
        {"4 bpp standard", PVRTC_RGBA4, false, 0, 0},
        {"4 bpp punch-through", PVRTC_RGBA4, true, 0, 0},
        {"2 bpp direct", PVRTC_RGBA2, false, 0, 0},
        {"2 bpp four neighbours", PVRTC_RGBA2, true, 0, 1},
        {"2 bpp horizontal", PVRTC_RGBA2, true, 1, 1u << 20},
        {"2 bpp vertical", PVRTC_RGBA2, true, 1 | (1u << 20), 0},
    };
    std::mt19937 random(119);
    for (const Mode& mode : modes)
    {
        const bool twoBit = mode.format == PVRTC_RGBA2;
        const int width = 32, height = 16;
        const size_t blocks = static_cast<size_t>(width / (twoBit ? 8 : 4)) * (height / 4);
        std::vector<uint8_t> bytes(blocks * 8);
        for (size_t i = 0; i < blocks; ++i)
        {
            const uint32_t modulation = (static_cast<uint32_t>(random()) | mode.flagsSet) & ~mode.flagsClear;
            const uint32_t colour = (static_cast<uint32_t>(random()) & ~1u) | (mode.modeBit ? 1u : 0u);
            PutBlock(bytes, i, modulation, colour);
        }
        ExpectSameAsPlain(mode.format, width, height, bytes, mode.name);
    }
}

TEST(PVRTCReferenceDecoderTests, HandMadeFixturesOfTheMustHoldCases)
{
    // A 4 x 4 image at 4 bpp has a 2 x 2 grid: all four blocks the same here,
    // so every pixel shows exactly the block's colours.
    std::vector<uint8_t> bytes(32);
    // Colour A opaque (31, 0, 0) with the mode bit, colour B opaque (0, 31, 10).
    const uint32_t punchColour = ((0x8000u | (31u << 5) | 10u) << 16) | (0x8000u | (31u << 10) | 1u);
    for (size_t i = 0; i < 4; ++i)
        PutBlock(bytes, i, 0xAAAAAAAAu, punchColour); // every pixel value 2
    const std::vector<uint8_t> punch = DecodeProduct(PVRTC_RGBA4, 4, 4, bytes);
    for (size_t p = 0; p < 16; ++p)
    {
        // The mean of A (255, 0, 0) and B (0, 255, 82), fully transparent.
        EXPECT_EQ(std::vector<uint8_t>(punch.begin() + 4 * p, punch.begin() + 4 * p + 4),
                  (std::vector<uint8_t>{128, 127, 41, 0}))
            << p;
    }
    ExpectSameAsPlain(PVRTC_RGBA4, 4, 4, bytes, "punch-through fixture");

    // Standard mode, value 1: A + 3/8 of (B - A), truncated toward A.
    for (size_t i = 0; i < 4; ++i)
        PutBlock(bytes, i, 0x55555555u, punchColour & ~1u);
    const std::vector<uint8_t> standard = DecodeProduct(PVRTC_RGBA4, 4, 4, bytes);
    EXPECT_EQ(std::vector<uint8_t>(standard.begin(), standard.begin() + 4), (std::vector<uint8_t>{160, 95, 30, 255}));
    ExpectSameAsPlain(PVRTC_RGBA4, 4, 4, bytes, "standard fixture");

    // With four different blocks the 4 x 4 image still wraps onto its own grid.
    for (size_t i = 0; i < 4; ++i)
        PutBlock(bytes, i, 0, 0x80008000u | static_cast<uint32_t>(i) << 12);
    ExpectSameAsPlain(PVRTC_RGBA4, 4, 4, bytes, "wrapping fixture");
}
