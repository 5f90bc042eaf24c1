/*
 * Builds pixel layout descriptions from channel masks and keeps a lookup table for weighted
 * luminance. A texture format is mapped to a set of masks, and FromMasks derives the width and top
 * bit of each channel from them, so those arrays follow from the masks. The luminance table is
 * separate: it is filled on first use and then shared by later callers.
 */
#include "Runtime/Graphics/Image/PixelFormatDesc.h"
#include <cstring>
#include <mutex>

// For 0x07E0 the highest set bit is 10 and the lowest is 5, so the result is width 6 and top bit
// 10.
ChannelMaskInfo AnalyseChannelMask(uint32_t mask)
{
    // The clz and ctz builtins are undefined for zero, so an absent channel has to leave here.
    if (mask == 0)
        return ChannelMaskInfo{0, 0xFF};
    const int top = 31 - __builtin_clz(mask);
    const int lowest = __builtin_ctz(mask);
    return ChannelMaskInfo{uint8_t(top - lowest + 1), uint8_t(top)};
}

namespace
{
void FillChannel(PixelFormatDesc& desc, int slot, uint32_t mask)
{
    const ChannelMaskInfo info = AnalyseChannelMask(mask);
    desc.bitWidths[slot] = info.width;
    desc.topBits[slot] = info.topBit;
}
} // namespace

PixelFormatDesc PixelFormatDesc::FromMasks(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue,
                                           uint32_t alpha, uint32_t kindBit)
{
    PixelFormatDesc desc;
    // A packed 16-bit format gives 0x90000010: the kind bit, the colour layout bit and the depth
    // in the low bits.
    desc.flags = bitsPerPixel | kindBit | kPixelFormatColorLayout;
    desc.redMask = red;
    desc.greenMask = green;
    desc.blueMask = blue;
    desc.alphaMask = alpha;
    FillChannel(desc, kSlotBlueOrLuminance, blue);
    FillChannel(desc, kSlotGreen, green);
    FillChannel(desc, kSlotRed, red);
    FillChannel(desc, kSlotAlpha, alpha);
    return desc;
}

// Widths and top bits are left out because the builders here derive them from the masks that are
// compared.
bool operator==(const PixelFormatDesc& a, const PixelFormatDesc& b)
{
    return a.flags == b.flags && a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask &&
           a.alphaMask == b.alphaMask;
}

PixelFormatDesc PixelFormatDescForTextureFormat(TextureFormat format)
{
    switch (format)
    {
    case Alpha8:
    {
        PixelFormatDesc desc;
        // Packed kind, luminance layout and 8 bits per pixel. FromMasks cannot build this because
        // it sets the colour layout bit.
        desc.flags = 0x88000008u;
        desc.redMask = 0;
        desc.greenMask = 0;
        desc.blueMask = 0;
        desc.alphaMask = 0xFF;
        FillChannel(desc, kSlotBlueOrLuminance, 0);
        FillChannel(desc, kSlotGreen, 0);
        FillChannel(desc, kSlotRed, 0);
        FillChannel(desc, kSlotAlpha, 0xFF);
        return desc;
    }
    case ARGB4444: return PixelFormatDesc::FromMasks(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelFormatPacked);
    case RGB24: return PixelFormatDesc::FromMasks(24, 0xFF, 0xFF00, 0xFF0000, 0, kPixelFormatPacked);
    case RGBA32: return PixelFormatDesc::FromMasks(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u, kPixelFormatPacked);
    // Masks apply to the little-endian word, so alpha at 0xFF is the first byte in memory,
    // followed by red, green and blue.
    case ARGB32: return PixelFormatDesc::FromMasks(32, 0xFF00, 0xFF0000, 0xFF000000u, 0xFF, kPixelFormatPacked);
    // Here a mask names an element: red 0x2 has top bit 1 and is therefore element 1, while alpha
    // 0x1 is element 0.
    case ARGBFloat: return PixelFormatDesc::FromMasks(128, 0x2, 0x4, 0x8, 0x1, kPixelFormatFloat);
    case RGB565: return PixelFormatDesc::FromMasks(16, 0xF800, 0x07E0, 0x001F, 0, kPixelFormatPacked);
    case BGR24: return PixelFormatDesc::FromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, kPixelFormatPacked);
    case RGBA4444: return PixelFormatDesc::FromMasks(16, 0xF000, 0x0F00, 0x00F0, 0x000F, kPixelFormatPacked);
    case BGRA32: return PixelFormatDesc::FromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kPixelFormatPacked);
    case RGBAHalf: return PixelFormatDesc::FromMasks(64, 0x1, 0x2, 0x4, 0x8, kPixelFormatHalf);
    default:
    {
        PixelFormatDesc desc;
        std::memset(&desc, 0, sizeof(desc));
        return desc;
    }
    }
}

const LuminanceWeightEntry* LuminanceWeights()
{
    static LuminanceWeightEntry table[256];
    static std::once_flag ready;
    // Threads that arrive during the first fill wait for it, so no caller gets a half-written
    // table.
    std::call_once(ready, [] {
        for (int v = 0; v < 256; ++v)
        {
            // Single-precision products truncated toward zero.
            table[v].blue = uint8_t(float(v) * 0.114F);
            // For 255 the three products truncate to 29, 149 and 76.
            table[v].green = uint8_t(float(v) * 0.587F);
            table[v].red = uint8_t(float(v) * 0.299F);
            table[v].zero = 0;
        }
    });
    return table;
}
