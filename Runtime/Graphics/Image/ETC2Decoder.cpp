/*
 * Expands ETC2 blocks of 4 x 4 pixels into RGBA32 rows. The public Decompress functions differ in
 * the variant they pass to DecompressImage, which walks the blocks in order, decodes each into a
 * small rgb and alpha scratch, and copies the part that lies within the output. DecodeETC2Block
 * picks the colour mode from the block's bits and hands over to one of the mode decoders. Pixel
 * indices are stored column by column while the scratch is row by row, so ScratchPosition
 * translates between the two. No state is kept from block to block.
 */
#include "Runtime/Graphics/Image/ETC2Decoder.h"
#include <algorithm>

namespace
{
// Intensity modifiers of the individual and differential modes, by table and
// pixel index (msb << 1 | lsb).
constexpr int kModifierTable[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},    {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

// Distances of the T and H modes.
constexpr int kDistanceTable[8] = {3, 6, 11, 16, 23, 32, 41, 64};

// EAC modifiers, by table and 3-bit index.
constexpr int kAlphaModifierTable[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

uint8_t ClampByte(int value)
{
    return static_cast<uint8_t>(std::clamp(value, 0, 255));
}

// Takes count bits starting at lowBit, where bit 0 is the lowest of the word. The result is an
// unsigned, so fields must not be wider than that.
unsigned Bits(uint64_t word, int lowBit, int count)
{
    return static_cast<unsigned>((word >> lowBit) & ((uint64_t(1) << count) - 1));
}

// Reads three bits as two's complement: 0 to 3 stay, 4 to 7 become -4 to -1, so 6 gives -2.
int SignExtend3(unsigned value)
{
    return (value & 4) != 0 ? static_cast<int>(value) - 8 : static_cast<int>(value);
}

// Repeats the nibble, since 17 is 0x11: 0xA becomes 0xAA, and 15 reaches the full 255.
int Expand4(unsigned value)
{
    return static_cast<int>(value * 17);
}

// Refills the low three bits from the top ones so that the range ends at 255: 31 gives 248 | 7 =
// 255, and 16 gives 128 | 4 = 132.
int Expand5(unsigned value)
{
    return static_cast<int>((value << 3) | (value >> 2));
}

// Reads exactly eight bytes one at a time, so neither the alignment of the input nor the byte
// order of the processor matters.
uint64_t ReadBigEndian64(const uint8_t* bytes)
{
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | bytes[i];
    return word;
}

// The pixel index of pixel i in the block's column-by-column numbering.
int PixelIndex(uint64_t block, int i)
{
    // The high bits of the 16 indices lie in bits 16-31 and the low bits in bits 0-15, each plane
    // with pixel i at its bit i.
    return static_cast<int>((Bits(block, 16 + i, 1) << 1) | Bits(block, i, 1));
}

// Scratch position of the block's column-major pixel i.
int ScratchPosition(int i)
{
    // Pixel 4 is the top of the second column (x = 1, y = 0) and lands at 1; pixel 1 is the second
    // in the first column and lands at 4.
    return 4 * (i % 4) + i / 4;
}

// Clamps each channel, so callers may pass sums that left the range 0 to 255.
void SetPixel(uint8_t rgb[48], int position, int r, int g, int b)
{
    rgb[position * 3 + 0] = ClampByte(r);
    rgb[position * 3 + 1] = ClampByte(g);
    rgb[position * 3 + 2] = ClampByte(b);
}

// Decodes the individual and differential modes: each half of the block has its own base colour
// and modifier table, and a pixel's index picks one modifier that is added to all three channels.
void DecodeHalfBlocks(uint64_t block, const int base[2][3], uint8_t rgb[48], uint8_t alpha[16], bool punchThrough,
                      bool opaque)
{
    const bool flip = Bits(block, 32, 1) != 0;
    const int tables[2] = {static_cast<int>(Bits(block, 37, 3)), static_cast<int>(Bits(block, 34, 3))};
    for (int i = 0; i < 16; ++i)
    {
        const int x = i / 4;
        const int y = i % 4;
        // With flip set the halves are the top and bottom two rows, otherwise the left and right
        // two columns. Pixel 6 (x = 1, y = 2) is in half 1 with flip and in half 0 without.
        const int half = flip ? (y >= 2 ? 1 : 0) : (x >= 2 ? 1 : 0);
        const int index = PixelIndex(block, i);
        const int position = ScratchPosition(i);
        if (punchThrough && !opaque)
        {
            // In a block that is not opaque, index 2 stands for a transparent pixel, stored as
            // black with alpha 0.
            if (index == 2)
            {
                SetPixel(rgb, position, 0, 0, 0);
                alpha[position] = 0;
                continue;
            }
            // Index 0 keeps the bare base colour here; indices 1 and 3 still use the larger
            // modifier of the table, such as 8 and -8 in table 0.
            const int modifier = (index & 1) == 0 ? 0 : kModifierTable[tables[half]][index];
            SetPixel(rgb, position, base[half][0] + modifier, base[half][1] + modifier, base[half][2] + modifier);
            alpha[position] = 255;
            continue;
        }
        const int modifier = kModifierTable[tables[half]][index];
        SetPixel(rgb, position, base[half][0] + modifier, base[half][1] + modifier, base[half][2] + modifier);
        alpha[position] = 255;
    }
}

// Shared by the T and H modes, where the index picks one of four finished colours for the whole
// block and there are no halves.
void DecodePaintBlock(uint64_t block, const int paint[4][3], uint8_t rgb[48], uint8_t alpha[16], bool punchThrough,
                      bool opaque)
{
    for (int i = 0; i < 16; ++i)
    {
        const int index = PixelIndex(block, i);
        const int position = ScratchPosition(i);
        if (punchThrough && !opaque && index == 2)
        {
            SetPixel(rgb, position, 0, 0, 0);
            alpha[position] = 0;
            continue;
        }
        SetPixel(rgb, position, paint[index][0], paint[index][1], paint[index][2]);
        alpha[position] = 255;
    }
}

// Builds the four paints from one colour used as it is and a second one used plain, lightened and
// darkened by the distance.
void DecodeTMode(uint64_t block, uint8_t rgb[48], uint8_t alpha[16], bool punchThrough, bool opaque)
{
    // The first red is stored in two pieces around bit 58, because the bits between and above them
    // are taken up by making the red sum overflow. Pieces 2 and 1 join to 9, which expands to 153.
    const int base1[3] = {Expand4((Bits(block, 59, 2) << 2) | Bits(block, 56, 2)), Expand4(Bits(block, 52, 4)),
                          Expand4(Bits(block, 48, 4))};
    const int base2[3] = {Expand4(Bits(block, 44, 4)), Expand4(Bits(block, 40, 4)), Expand4(Bits(block, 36, 4))};
    // Bit 33 sits between the index bits and is skipped, as it is the differential or opaque bit.
    // Bits 34-35 holding 2 and bit 32 set give index 5, a distance of 32.
    const int distance = kDistanceTable[(Bits(block, 34, 2) << 1) | Bits(block, 32, 1)];
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = base1[c];
        paint[1][c] = std::clamp(base2[c] + distance, 0, 255);
        paint[2][c] = base2[c];
        paint[3][c] = std::clamp(base2[c] - distance, 0, 255);
    }
    DecodePaintBlock(block, paint, rgb, alpha, punchThrough, opaque);
}

// Builds the four paints as two base colours, each lightened and darkened by the same distance.
void DecodeHMode(uint64_t block, uint8_t rgb[48], uint8_t alpha[16], bool punchThrough, bool opaque)
{
    const unsigned r1 = Bits(block, 59, 4);
    const unsigned g1 = (Bits(block, 56, 3) << 1) | Bits(block, 52, 1);
    const unsigned b1 = (Bits(block, 51, 1) << 3) | Bits(block, 47, 3);
    const unsigned r2 = Bits(block, 43, 4);
    const unsigned g2 = Bits(block, 39, 4);
    const unsigned b2 = Bits(block, 35, 4);
    // The lowest distance bit is implied by the order of the two base colours.
    const unsigned order1 = (r1 << 8) | (g1 << 4) | b1;
    const unsigned order2 = (r2 << 8) | (g2 << 4) | b2;
    // Equal colours count as ordered and set the low bit. With bit 34 set, bit 32 clear and order1
    // >= order2 the index is 4 + 0 + 1 = 5.
    const unsigned distanceIndex =
        (Bits(block, 34, 1) << 2) | (Bits(block, 32, 1) << 1) | (order1 >= order2 ? 1U : 0U);
    const int distance = kDistanceTable[distanceIndex];
    const int base1[3] = {Expand4(r1), Expand4(g1), Expand4(b1)};
    const int base2[3] = {Expand4(r2), Expand4(g2), Expand4(b2)};
    int paint[4][3];
    for (int c = 0; c < 3; ++c)
    {
        paint[0][c] = std::clamp(base1[c] + distance, 0, 255);
        paint[1][c] = std::clamp(base1[c] - distance, 0, 255);
        paint[2][c] = std::clamp(base2[c] + distance, 0, 255);
        paint[3][c] = std::clamp(base2[c] - distance, 0, 255);
    }
    DecodePaintBlock(block, paint, rgb, alpha, punchThrough, opaque);
}

// Decodes a colour gradient given by three colours: at the first pixel, four columns to the right
// and four rows down. It has no per-pixel indices, so every alpha is 255, whatever the opaque bit
// says.
void DecodePlanarMode(uint64_t block, uint8_t rgb[48], uint8_t alpha[16])
{
    // Both lambdas copy the top bits into the freed low bits, so 63 and 127 each become 255.
    const auto expand6 = [](unsigned v) { return static_cast<int>((v << 2) | (v >> 4)); };
    const auto expand7 = [](unsigned v) { return static_cast<int>((v << 1) | (v >> 6)); };
    const int origin[3] = {
        expand6(Bits(block, 57, 6)),
        expand7((Bits(block, 56, 1) << 6) | Bits(block, 49, 6)),
        expand6((Bits(block, 48, 1) << 5) | (Bits(block, 43, 2) << 3) | Bits(block, 39, 3)),
    };
    const int horizontal[3] = {
        expand6((Bits(block, 34, 5) << 1) | Bits(block, 32, 1)),
        expand7(Bits(block, 25, 7)),
        expand6(Bits(block, 19, 6)),
    };
    const int vertical[3] = {expand6(Bits(block, 13, 6)), expand7(Bits(block, 6, 7)), expand6(Bits(block, 0, 6))};
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            int channel[3];
            // The + 2 rounds the division by 4. With origin 100, horizontal 120 and vertical 100,
            // pixel (1, 0) gives (20 + 400 + 2) >> 2 = 105. Steep gradients can leave the byte
            // range, which SetPixel clamps.
            for (int c = 0; c < 3; ++c)
                channel[c] = (x * (horizontal[c] - origin[c]) + y * (vertical[c] - origin[c]) + 4 * origin[c] + 2) >> 2;
            SetPixel(rgb, y * 4 + x, channel[0], channel[1], channel[2]);
            alpha[y * 4 + x] = 255;
        }
    }
}

// Selects the block size, the meaning of bit 33 and the source of the output alpha in
// DecompressImage.
enum class ETC2Variant
{
    kRGB,
    kRGBA1,
    kRGBA8,
};

void DecompressImage(ETC2Variant variant, uint8_t* output, const uint8_t* input, size_t inputLength, int width,
                     int height, int outputWidth, int outputHeight)
{
    if (output == nullptr || input == nullptr || width <= 0 || height <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return;
    const size_t blockBytes = variant == ETC2Variant::kRGBA8 ? 16 : 8;
    // Rounds up, so a width of 5 takes two blocks; the input holds whole blocks even at the edges.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    size_t offset = 0;
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // Comparing the remaining length avoids an addition that could overflow.
            if (offset > inputLength || inputLength - offset < blockBytes)
                return;
            const uint8_t* block = input + offset;
            // Advances before the clipping test, so that a block outside the output is still
            // consumed and the next one is read from its right place.
            offset += blockBytes;
            const int rows = std::min(4, outputHeight - by * 4);
            // With outputWidth 6 the second block has min(4, 6 - 4) = 2 columns left to write.
            const int columns = std::min(4, outputWidth - bx * 4);
            if (rows <= 0 || columns <= 0)
                continue;
            uint8_t rgb[16 * 3];
            uint8_t alpha[16];
            if (variant == ETC2Variant::kRGBA8)
            {
                // The colour decoder fills alpha with 255, so the EAC decoder must run after it to
                // put in the real values.
                DecodeETC2Block(ReadBigEndian64(block + 8), rgb, alpha, false);
                DecodeEACAlphaBlock(ReadBigEndian64(block), alpha);
            }
            else
            {
                DecodeETC2Block(ReadBigEndian64(block), rgb, alpha, variant == ETC2Variant::kRGBA1);
            }
            for (int row = 0; row < rows; ++row)
            {
                // The cast widens the product before it can overflow an int. For by = 1, row = 2,
                // bx = 1 and outputWidth 8 the byte offset is (6 * 8 + 4) * 4 = 208.
                uint8_t* out = output + (static_cast<size_t>(by * 4 + row) * outputWidth + bx * 4) * 4;
                for (int column = 0; column < columns; ++column)
                {
                    const int position = row * 4 + column;
                    out[column * 4 + 0] = rgb[position * 3 + 0];
                    out[column * 4 + 1] = rgb[position * 3 + 1];
                    out[column * 4 + 2] = rgb[position * 3 + 2];
                    out[column * 4 + 3] = variant == ETC2Variant::kRGB ? 255 : alpha[position];
                }
            }
        }
    }
}
} // namespace

void DecodeETC2Block(uint64_t block, uint8_t rgb[16 * 3], uint8_t alpha[16], bool punchThrough)
{
    const bool differentialBit = Bits(block, 33, 1) != 0;
    const bool opaque = punchThrough ? differentialBit : true;
    // Individual mode: two independent 4-bit colours. It does not exist with punchThrough, where a
    // clear bit 33 means transparency instead.
    if (!punchThrough && !differentialBit)
    {
        const int base[2][3] = {
            {Expand4(Bits(block, 60, 4)), Expand4(Bits(block, 52, 4)), Expand4(Bits(block, 44, 4))},
            {Expand4(Bits(block, 56, 4)), Expand4(Bits(block, 48, 4)), Expand4(Bits(block, 40, 4))},
        };
        DecodeHalfBlocks(block, base, rgb, alpha, false, true);
        return;
    }
    const int red = static_cast<int>(Bits(block, 59, 5));
    const int green = static_cast<int>(Bits(block, 51, 5));
    const int blue = static_cast<int>(Bits(block, 43, 5));
    const int red2 = red + SignExtend3(Bits(block, 56, 3));
    const int green2 = green + SignExtend3(Bits(block, 48, 3));
    const int blue2 = blue + SignExtend3(Bits(block, 40, 3));
    // A second colour outside 0 to 31 is not an error but the signal for another mode: red 30 with
    // delta 3 gives 33 and selects T. The tests must stay in the order red, green, blue, since a
    // later sum may also overflow in a block of an earlier mode.
    if (red2 < 0 || red2 > 31)
    {
        DecodeTMode(block, rgb, alpha, punchThrough, opaque);
        return;
    }
    if (green2 < 0 || green2 > 31)
    {
        DecodeHMode(block, rgb, alpha, punchThrough, opaque);
        return;
    }
    if (blue2 < 0 || blue2 > 31)
    {
        DecodePlanarMode(block, rgb, alpha);
        return;
    }
    // All three sums are within five bits here, which Expand5 needs.
    const int base[2][3] = {
        {Expand5(static_cast<unsigned>(red)), Expand5(static_cast<unsigned>(green)), Expand5(static_cast<unsigned>(blue))},
        {Expand5(static_cast<unsigned>(red2)), Expand5(static_cast<unsigned>(green2)),
         Expand5(static_cast<unsigned>(blue2))},
    };
    DecodeHalfBlocks(block, base, rgb, alpha, punchThrough, opaque);
}

// Each alpha is the base plus a table modifier times the multiplier; a multiplier of 0 gives all
// pixels the base value.
void DecodeEACAlphaBlock(uint64_t block, uint8_t alpha[16])
{
    const int base = static_cast<int>(Bits(block, 56, 8));
    const int multiplier = static_cast<int>(Bits(block, 52, 4));
    const int table = static_cast<int>(Bits(block, 48, 4));
    for (int i = 0; i < 16; ++i)
    {
        // Pixel 0 has its index in bits 45-47 and pixel 15 in bits 0-2. With base 128, multiplier
        // 2 and table 0, index 7 gives 128 + 14 * 2 = 156 and index 3 gives 98.
        const int index = static_cast<int>(Bits(block, 45 - 3 * i, 3));
        alpha[ScratchPosition(i)] = ClampByte(base + kAlphaModifierTable[table][index] * multiplier);
    }
}

void DecompressETC2RGB(uint8_t* output, const uint8_t* input, size_t inputLength, int width, int height,
                       int outputWidth, int outputHeight)
{
    DecompressImage(ETC2Variant::kRGB, output, input, inputLength, width, height, outputWidth, outputHeight);
}

void DecompressETC2RGBA1(uint8_t* output, const uint8_t* input, size_t inputLength, int width, int height,
                         int outputWidth, int outputHeight)
{
    DecompressImage(ETC2Variant::kRGBA1, output, input, inputLength, width, height, outputWidth, outputHeight);
}

void DecompressETC2RGBA8(uint8_t* output, const uint8_t* input, size_t inputLength, int width, int height,
                         int outputWidth, int outputHeight)
{
    DecompressImage(ETC2Variant::kRGBA8, output, input, inputLength, width, height, outputWidth, outputHeight);
}
