#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"

// Kind and layout bits of PixelFormatDesc::flags; bits 0-15 hold the bits per pixel.
enum PixelFormatFlags : uint32_t
{
    kPixelFormatPacked = 0x80000000u,
    kPixelFormatHalf = 0x40000000u,
    kPixelFormatFloat = 0x20000000u,
    kPixelFormatColorLayout = 0x10000000u,
    kPixelFormatLuminanceLayout = 0x08000000u,
    kPixelFormatKindMask = kPixelFormatPacked | kPixelFormatHalf | kPixelFormatFloat,
};

// Channel slots of the width and top-bit arrays.
enum PixelChannelSlot
{
    kSlotBlueOrLuminance = 0,
    kSlotGreen = 1,
    kSlotRed = 2,
    kSlotAlpha = 3,
};

// How the bits of one pixel are laid out. Packed layouts select bits of one
// little-endian word per channel; half and float layouts select the element
// index of each channel with a single-bit mask. In a luminance/alpha layout the
// blue slot holds luminance.
struct PixelFormatDesc
{
    uint32_t flags;
    uint32_t redMask;
    uint32_t greenMask;
    uint32_t blueMask;
    uint32_t alphaMask;
    uint8_t bitWidths[4];
    uint8_t topBits[4];

    static PixelFormatDesc FromMasks(uint32_t bitsPerPixel, uint32_t red, uint32_t green, uint32_t blue,
                                     uint32_t alpha, uint32_t kindBit);

    int BytesPerPixel() const { return int((flags >> 3) & 0x1FFF); }
    int BitsPerPixel() const { return int(flags & 0xFFF8); }
    bool IsPacked() const { return (flags & kPixelFormatPacked) != 0; }
    bool IsHalf() const { return (flags & kPixelFormatHalf) != 0; }
    bool IsFloat() const { return (flags & kPixelFormatFloat) != 0; }
    bool IsLuminanceLayout() const { return (flags & kPixelFormatLuminanceLayout) != 0; }
};

bool operator==(const PixelFormatDesc& a, const PixelFormatDesc& b);
inline bool operator!=(const PixelFormatDesc& a, const PixelFormatDesc& b) { return !(a == b); }

struct ChannelMaskInfo
{
    uint8_t width;
    uint8_t topBit; // 0xFF for an empty mask
};

// Width spans from the lowest to the highest set bit, gaps included.
ChannelMaskInfo AnalyseChannelMask(uint32_t mask);

// Top-bit position of a mask, 0xFF when empty.
inline uint32_t TopBit(uint32_t mask) { return mask == 0 ? 0xFFu : uint32_t(31 - __builtin_clz(mask)); }

// The description of a texture format; all zero for ids without one.
PixelFormatDesc PixelFormatDescForTextureFormat(TextureFormat format);

// Per-value weighted contributions of red, green and blue to an 8-bit
// luminance (truncated products); white sums to 254.
struct LuminanceWeightEntry
{
    uint8_t blue, green, red, zero;
};
const LuminanceWeightEntry* LuminanceWeights();

inline uint32_t LuminanceOf(const LuminanceWeightEntry* weights, uint32_t r, uint32_t g, uint32_t b)
{
    return uint32_t(weights[r].red) + weights[g].green + weights[b].blue;
}
