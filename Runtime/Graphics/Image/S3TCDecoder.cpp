/*
 * Decodes single S3TC blocks to RGBA bytes. The colour half builds a four-entry palette from two
 * 565 endpoints and looks up 2-bit indices. DXT3 and DXT5 keep alpha in the first 8 bytes and
 * colour in the last 8, so their alpha is written over the colour decoder's result.
 */
#include "Runtime/Graphics/Image/S3TCDecoder.h"
#include <cstring>

namespace
{
struct Texel
{
    uint8_t r, g, b, a;
};

Texel Expand565(uint32_t c)
{
    const uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
    // Repeating the top bits in the low ones spreads the values over the full range: 31 becomes
    // 248 | 7 = 255, and 16 becomes 132.
    return Texel{uint8_t((r << 3) | (r >> 2)), uint8_t((g << 2) | (g >> 4)), uint8_t((b << 3) | (b >> 2)), 255};
}

Texel Mix(const Texel& a, const Texel& b, int wa, int wb, int divisor)
{
    return Texel{uint8_t((a.r * wa + b.r * wb) / divisor), uint8_t((a.g * wa + b.g * wb) / divisor),
                 uint8_t((a.b * wa + b.b * wb) / divisor), 255};
}

// The colour half of a block; DXT1 blocks with c0 <= c1 have three colours
// and transparent black.
void DecodeColourBlock(const uint8_t* block, bool allowPunchThrough, uint8_t* rgba)
{
    const uint32_t c0 = uint32_t(block[0]) | (uint32_t(block[1]) << 8);
    const uint32_t c1 = uint32_t(block[2]) | (uint32_t(block[3]) << 8);
    Texel palette[4];
    palette[0] = Expand565(c0);
    palette[1] = Expand565(c1);
    if (c0 > c1 || !allowPunchThrough)
    {
        palette[2] = Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = Mix(palette[0], palette[1], 1, 2, 3);
    }
    else
    {
        palette[2] = Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = Texel{0, 0, 0, 0};
    }
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    // Texel 0 uses the lowest two bits.
    for (int i = 0; i < 16; ++i, indices >>= 2)
        std::memcpy(rgba + i * 4, &palette[indices & 3], 4);
}

uint64_t ReadLE64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}
} // namespace

int DXTBlockBytes(TextureFormat format)
{
    return format == DXT1 ? 8 : 16;
}

bool DecodeDXTBlock(TextureFormat format, const uint8_t* block, uint8_t* rgba)
{
    switch (format)
    {
    case DXT1: DecodeColourBlock(block, true, rgba); return true;
    case DXT3:
    {
        // Colour goes first because it also writes alpha bytes, which the loop below replaces.
        DecodeColourBlock(block + 8, false, rgba);
        uint64_t alphas = ReadLE64(block);
        // Multiplying by 17 maps 15 to 255 and 8 to 136.
        for (int i = 0; i < 16; ++i, alphas >>= 4)
            rgba[i * 4 + 3] = uint8_t((alphas & 0xF) * 17);
        return true;
    }
    case DXT5:
    {
        DecodeColourBlock(block + 8, false, rgba);
        const int a0 = block[0], a1 = block[1];
        uint8_t palette[8];
        palette[0] = uint8_t(a0);
        palette[1] = uint8_t(a1);
        if (a0 > a1)
        {
            // With endpoints 255 and 0, entry 2 is 6 x 255 / 7 = 218.
            for (int i = 1; i <= 6; ++i)
                palette[i + 1] = uint8_t(((7 - i) * a0 + i * a1) / 7);
        }
        else
        {
            for (int i = 1; i <= 4; ++i)
                palette[i + 1] = uint8_t(((5 - i) * a0 + i * a1) / 5);
            palette[6] = 0;
            palette[7] = 255;
        }
        // Dropping the two endpoint bytes leaves 48 bits, three per texel.
        uint64_t indices = ReadLE64(block) >> 16;
        for (int i = 0; i < 16; ++i, indices >>= 3)
            rgba[i * 4 + 3] = palette[indices & 7];
        return true;
    }
    default: return false;
    }
}
