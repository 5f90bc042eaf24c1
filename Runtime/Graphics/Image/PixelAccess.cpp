/*
 * Reads, writes and bilinearly samples pixels of images held in memory, and converts rectangles of
 * them to float colours. Single-pixel and sampling calls bring coordinates into the image by
 * wrapping or clamping, while the rectangle read refuses anything outside it. Uncompressed formats
 * are addressed by row and pixel size; DXT formats can only be read, by decoding whole 4 x 4
 * blocks. Unsupported formats and missing pixels are reported in the reads, which then give white
 * or false.
 */
#include "Runtime/Graphics/Image/PixelAccess.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/S3TCDecoder.h"

namespace
{
const char* const kUnsupportedWriteFormat = "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8";
const char* const kUnsupportedReadFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or DXT";
const PackedColorRGBA kWhite32(255, 255, 255, 255);
const ColorRGBA kWhite(1.0F, 1.0F, 1.0F, 1.0F);
// Scratch of this many bytes or more comes from the heap. Up to 31 decoded blocks stay on the
// stack: 31 * 64 + 15 = 1999.
const int kStackScratchLimit = 2000;

bool IsDXT(TextureFormat format)
{
    return format == DXT1 || format == DXT3 || format == DXT5;
}

// A channel to an n-bit field: 0 below 0 (and for NaN), the full field above 1.
uint32_t UnitToField(float c, float maximum)
{
    // Written as a negated comparison so that NaN, which fails every ordered comparison, also ends
    // here and never reaches the integer conversion.
    if (!(c >= 0.0F))
        return 0;
    if (c > 1.0F)
        return uint32_t(maximum);
    // Adding a half rounds to nearest: 0.5 in a 5-bit field is 15.5 + 0.5 = 16.
    return uint32_t(c * maximum + 0.5F);
}

// Repeats the top bits in the low ones so that the full field reaches 255: 31 gives 248 | 7, and
// 16 gives 128 | 4 = 132. Widths other than 5 are treated as 6.
uint32_t ExpandBits(uint32_t v, int bits)
{
    return bits == 5 ? ((v << 3) | (v >> 2)) : ((v << 2) | (v >> 4));
}

PackedColorRGBA Unpack565(uint16_t w)
{
    return PackedColorRGBA(uint8_t(ExpandBits((w >> 11) & 0x1F, 5)), uint8_t(ExpandBits((w >> 5) & 0x3F, 6)),
                           uint8_t(ExpandBits(w & 0x1F, 5)), 255);
}

ColorRGBA ToUnit(const PackedColorRGBA& c)
{
    return ColorRGBA(c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, c.a / 255.0F);
}

// The 4 x 4 block holding pixel (x, y) decoded, and that pixel's texel.
PackedColorRGBA ReadDXTPixel(const uint8_t* pixels, int width, TextureFormat format, int x, int y)
{
    // Partial blocks at the right edge are stored whole, hence the rounding up. With width 10
    // there are 3 blocks per row, so pixel (5, 6) is in block 1 + 1 * 3 = 4, at texel 2 * 4 + 1 =
    // 9. Coordinates must already be inside the image.
    const int blocksPerRow = std::max(1, (width + 3) / 4);
    const uint8_t* block = pixels + (size_t(x / 4) + size_t(y / 4) * blocksPerRow) * DXTBlockBytes(format);
    uint8_t texels[64];
    DecodeDXTBlock(format, block, texels);
    const uint8_t* t = texels + ((y % 4) * 4 + (x % 4)) * 4;
    return PackedColorRGBA(t[0], t[1], t[2], t[3]);
}

// Uncompressed pixel as bytes R, G, B, A; false for formats the bilinear
// sampler and rectangle read do not take.
bool ReadSampledPixel(const uint8_t* p, TextureFormat format, PackedColorRGBA& c)
{
    // Leaves the colour untouched when it answers false. Callers also run it on four zero bytes
    // just to learn whether a format is supported, so no case may read past p[3].
    switch (format)
    {
    case Alpha8: c = PackedColorRGBA(255, 255, 255, p[0]); return true;
    case RGB24: c = PackedColorRGBA(p[0], p[1], p[2], 255); return true;
    case RGBA32: c = PackedColorRGBA(p[0], p[1], p[2], p[3]); return true;
    case ARGB32: c = PackedColorRGBA(p[1], p[2], p[3], p[0]); return true;
    case BGRA32: c = PackedColorRGBA(p[2], p[1], p[0], p[3]); return true;
    default: return false;
    }
}

// Keeps huge or NaN float coordinates from the integer conversion; the
// result samples the same texels.
float ReduceCoordinate(float c, int size, int clamp)
{
    // From 2^24 up a float has no fraction left, so only smaller values need their exact position
    // kept. NaN fails this test too and is caught next.
    if (std::fabs(c) < 16777216.0F)
        return c;
    if (std::isnan(c) || size <= 0)
        return 0.0F;
    // Either value puts both neighbouring texels on the same edge after clamping, as the huge
    // coordinate would.
    if (clamp)
        return c < 0.0F ? -1.0F : float(size);
    // The remainder of an infinity is NaN, so it must not reach fmod.
    if (std::isinf(c))
        return 0.0F;
    return std::fmod(c, float(size)); // whole numbers at this magnitude
}

int FloorToInt(float c)
{
    // The cast drops the fraction toward zero, so negative values are first moved down by almost
    // one: -0.25 becomes about -1.25 and gives -1.
    return int(c < 0.0F ? c - 0.99999994F : c);
}
} // namespace

int WrapPixelCoordinate(int64_t coordinate, int size, int clamp)
{
    // Keeps the remainder below from dividing by zero.
    if (size <= 0)
        return 0;
    if (clamp)
        return int(std::min<int64_t>(std::max<int64_t>(coordinate, 0), size - 1));
    // The remainder takes the sign of the coordinate, so negative results need one more size
    // added: with size 8, -1 stays -1 and becomes 7.
    const int64_t r = coordinate % size;
    return int(r < 0 ? r + size : r);
}

// Checks the format before the pixels, wraps or clamps the position, then stores the colour in the
// byte order of the format. Channels outside 0 to 1 are limited, not wrapped.
void SetImagePixel(const PixelImage& image, int x, int y, int clamp, const ColorRGBA& colour)
{
    const TextureFormat format = image.GetFormat();
    // A format without a writer is refused also where the view has no
    // pixels (Alpha16 has no layout): the write must not vanish silently.
    const bool writable =
        format == Alpha8 || format == RGB24 || format == RGBA32 || format == ARGB32 || format == RGB565;
    if (!writable)
    {
        ErrorString(kUnsupportedWriteFormat);
        return;
    }
    if (!image.HasPixels())
        return;
    x = WrapPixelCoordinate(x, image.GetWidth(), clamp);
    y = WrapPixelCoordinate(y, image.GetHeight(), clamp);
    // The row stride comes from the image itself, whereas the read functions derive theirs from
    // the width. The pointer-sized products keep large images from overflowing int.
    uint8_t* p = image.GetPixels() + intptr_t(y) * image.GetRowBytes() + intptr_t(x) * GetBytesPerPixel(format);
    const uint8_t r = uint8_t(UnitToField(colour.r, 255)), g = uint8_t(UnitToField(colour.g, 255));
    const uint8_t b = uint8_t(UnitToField(colour.b, 255)), a = uint8_t(UnitToField(colour.a, 255));
    switch (format)
    {
    case Alpha8: p[0] = a; break;
    case RGB24: p[0] = r; p[1] = g; p[2] = b; break;
    case RGBA32: p[0] = r; p[1] = g; p[2] = b; p[3] = a; break;
    case ARGB32: p[0] = a; p[1] = r; p[2] = g; p[3] = b; break;
    case RGB565:
    {
        // Built from the float channels rather than the 8-bit values above, so each field is
        // rounded only once. Red takes the top five bits, matching Unpack565.
        const uint16_t word = uint16_t((UnitToField(colour.r, 31) << 11) | (UnitToField(colour.g, 63) << 5) |
                                       UnitToField(colour.b, 31));
        // A copy needs no alignment of the pixel address; the word is in native byte order, as the
        // readers expect.
        std::memcpy(p, &word, 2);
        break;
    }
    default: break;
    }
}

PackedColorRGBA ReadPixel32(const uint8_t* pixels, int width, int height, TextureFormat format, int clamp, int x, int y)
{
    ORVEL_GUARD(!(pixels == nullptr || width <= 0 || height <= 0), "Reading a pixel of an image without pixel data",
                kWhite32);
    x = WrapPixelCoordinate(x, width, clamp);
    y = WrapPixelCoordinate(y, height, clamp);
    // Must come before the guard on compressed formats and the per-pixel addressing, since a DXT
    // pixel has no byte address of its own.
    if (IsDXT(format))
        return ReadDXTPixel(pixels, width, format, x, y);
    ORVEL_GUARD(!IsCompressedTextureFormat(format), kUnsupportedReadFormat, kWhite32);
    const uint8_t* p = pixels + intptr_t(y) * ComputeRowBytes(width, format) + intptr_t(x) * GetBytesPerPixel(format);
    PackedColorRGBA c;
    if (ReadSampledPixel(p, format, c))
        return c;
    uint16_t word;
    switch (format)
    {
    case ARGB4444:
        std::memcpy(&word, p, 2);
        // Multiplying by 17 repeats the four bits: 0xA becomes 0xAA and 0xF becomes 255.
        return PackedColorRGBA(uint8_t(((word >> 8) & 0xF) * 17), uint8_t(((word >> 4) & 0xF) * 17),
                               uint8_t((word & 0xF) * 17), uint8_t(((word >> 12) & 0xF) * 17));
    case RGBA4444:
        std::memcpy(&word, p, 2);
        return PackedColorRGBA(uint8_t(((word >> 12) & 0xF) * 17), uint8_t(((word >> 8) & 0xF) * 17),
                               uint8_t(((word >> 4) & 0xF) * 17), uint8_t((word & 0xF) * 17));
    case RGB565: std::memcpy(&word, p, 2); return Unpack565(word);
    default: ErrorString(kUnsupportedReadFormat); return kWhite32;
    }
}

ColorRGBA SampleImageBilinear(const uint8_t* pixels, int width, int height, TextureFormat format, int clamp, float u,
                              float v)
{
    ORVEL_GUARD(!(pixels == nullptr || width <= 0 || height <= 0), "Sampling an image without pixel data", kWhite);
    // There is no half-texel shift: u = 0 falls exactly on texel 0. With width 4, u = 0.375 gives
    // x = 1.5, an even mix of texels 1 and 2.
    const float x = ReduceCoordinate(float(width) * u, width, clamp);
    const float y = ReduceCoordinate(float(height) * v, height, clamp);
    const int xi = FloorToInt(x), yi = FloorToInt(y);
    const float fx = x - float(xi), fy = y - float(yi);
    // The second neighbour is formed in 64 bits so that adding one cannot overflow.
    const int64_t xs[2] = {xi, int64_t(xi) + 1}, ys[2] = {yi, int64_t(yi) + 1};
    ColorRGBA s[2][2]; // [row][column]
    if (IsDXT(format))
    {
        // With all four texels inside the image, the rectangle read decodes each block they touch
        // once. The other branch decodes a block for every texel, but lets neighbours wrap to the
        // opposite side.
        if (xi >= 0 && yi >= 0 && xi + 1 < width && yi + 1 < height)
        {
            ColorRGBA rect[4];
            ReadPixelRect(pixels, width, height, format, xi, yi, 2, 2, rect);
            s[0][0] = rect[0];
            s[0][1] = rect[1];
            s[1][0] = rect[2];
            s[1][1] = rect[3];
        }
        else
        {
            for (int row = 0; row < 2; ++row)
                for (int col = 0; col < 2; ++col)
                    s[row][col] = ToUnit(ReadDXTPixel(pixels, width, format, WrapPixelCoordinate(xs[col], width, clamp),
                                                      WrapPixelCoordinate(ys[row], height, clamp)));
        }
    }
    else
    {
        PackedColorRGBA probe;
        uint8_t zero[4] = {0, 0, 0, 0};
        // Settles the format question once, which is why the loop below can ignore the result of
        // ReadSampledPixel.
        ORVEL_GUARD(!(IsCompressedTextureFormat(format) || !ReadSampledPixel(zero, format, probe)),
                    kUnsupportedReadFormat, kWhite);
        const int rowBytes = ComputeRowBytes(width, format), bytes = GetBytesPerPixel(format);
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
            {
                const int px = WrapPixelCoordinate(xs[col], width, clamp), py = WrapPixelCoordinate(ys[row], height, clamp);
                PackedColorRGBA c;
                ReadSampledPixel(pixels + intptr_t(py) * rowBytes + intptr_t(px) * bytes, format, c);
                s[row][col] = ToUnit(c);
            }
    }
    // Mixes the two columns of each row by fx, then the two rows by fy; the four weights add up to
    // 1.
    return (s[0][0] * (1.0F - fx) + s[0][1] * fx) * (1.0F - fy) + (s[1][0] * (1.0F - fx) + s[1][1] * fx) * fy;
}

// Fills output with rectWidth * rectHeight colours, row after row without gaps, starting at row y.
// Every refusal happens before the first write, so output is unchanged when the answer is false.
bool ReadPixelRect(const uint8_t* pixels, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                   int rectHeight, ColorRGBA* output)
{
    ORVEL_GUARD(!(rectWidth <= 0 || rectHeight <= 0), "Width and height must be positive", false);
    // Each failing test replaces the message of the one before, so only the last problem found is
    // reported.
    std::string failure;
    if (x < 0)
        failure = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        failure = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
    // Summed in 64 bits: an int overflow here could let a bad rectangle through.
    if (int64_t(x) + rectWidth > width)
        failure = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, rectWidth, width);
    if (int64_t(y) + rectHeight > height)
        failure = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, rectHeight, height);
    ORVEL_GUARD(failure.empty(), failure, false);
    ORVEL_GUARD(pixels != nullptr, "Reading pixels of an image without pixel data", false);
    if (!IsDXT(format))
    {
        PackedColorRGBA probe;
        uint8_t zero[4] = {0, 0, 0, 0};
        // RGB565 is named separately because ReadSampledPixel refuses it; the loop below unpacks
        // it itself.
        const bool supported =
            !IsCompressedTextureFormat(format) && (format == RGB565 || ReadSampledPixel(zero, format, probe));
        ORVEL_GUARD(supported, kUnsupportedReadFormat, false);
        const int rowBytes = ComputeRowBytes(width, format), bytes = GetBytesPerPixel(format);
        for (int r = 0; r < rectHeight; ++r)
        {
            const uint8_t* p = pixels + intptr_t(y + r) * rowBytes + intptr_t(x) * bytes;
            for (int c = 0; c < rectWidth; ++c, p += bytes)
            {
                PackedColorRGBA texel;
                if (format == RGB565)
                {
                    uint16_t word;
                    std::memcpy(&word, p, 2);
                    texel = Unpack565(word);
                }
                else
                    ReadSampledPixel(p, format, texel);
                *output++ = ToUnit(texel);
            }
        }
        return true;
    }
    // Whole blocks around the rectangle, decoded into scratch.
    const int areaX = x - x % 4, areaY = y - y % 4;
    // The start is rounded down and the end up to multiples of 4. For x = 3 and width 2 the area
    // starts at 0 and is (5 + 3) & ~3 = 8 pixels wide, two blocks.
    const int areaWidth = ((x + rectWidth - areaX) + 3) & ~3, areaHeight = ((y + rectHeight - areaY) + 3) & ~3;
    const size_t scratchBytes = size_t(areaWidth) * areaHeight * 4 + 15;
    alignas(16) uint8_t stackScratch[kStackScratchLimit];
    uint8_t* heapScratch = nullptr;
    uint8_t* scratch = stackScratch;
    if (scratchBytes >= size_t(kStackScratchLimit))
        scratch = heapScratch = static_cast<uint8_t*>(ORVEL_MALLOC(kMemTempAlloc, scratchBytes));
    const int blocksPerRow = std::max(1, (width + 3) / 4);
    const int blockBytes = DXTBlockBytes(format);
    const size_t areaRowBytes = size_t(areaWidth) * 4;
    for (int by = 0; by < areaHeight / 4; ++by)
    {
        // Blocks are addressed by the full image's blocks per row, while the scratch rows are only
        // as wide as the area.
        const uint8_t* block = pixels + (size_t((areaY / 4) + by) * blocksPerRow + size_t(areaX / 4)) * blockBytes;
        for (int bx = 0; bx < areaWidth / 4; ++bx, block += blockBytes)
        {
            uint8_t texels[64];
            DecodeDXTBlock(format, block, texels);
            // The decoder gives 16 texels in a run; each row of four, 16 bytes, goes to its own
            // scratch row so that the area reads as a plain image.
            for (int row = 0; row < 4; ++row)
                std::memcpy(scratch + (size_t(by) * 4 + row) * areaRowBytes + size_t(bx) * 16, texels + row * 16, 16);
        }
    }
    for (int r = 0; r < rectHeight; ++r)
    {
        // Skips the texels that were decoded only because they share a block with the rectangle.
        const uint8_t* p = scratch + size_t(y - areaY + r) * areaRowBytes + size_t(x - areaX) * 4;
        for (int c = 0; c < rectWidth; ++c, p += 4)
            *output++ = ToUnit(PackedColorRGBA(p[0], p[1], p[2], p[3]));
    }
    // Only heap scratch is freed. An early return added after the allocation would have to free it
    // as well.
    if (heapScratch != nullptr)
        ORVEL_FREE(kMemTempAlloc, heapScratch);
    return true;
}
