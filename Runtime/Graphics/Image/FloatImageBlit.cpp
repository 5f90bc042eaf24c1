/*
 * Blits between images of which at least one holds half or float elements. BlitFloatImage chooses
 * the route: without scaling, pixels are converted over the common area; with scaling, the
 * bilinear step runs between images of one format, so a packed side is converted before or after
 * it through a temporary image. Packed layouts that are not byte-aligned colour take a detour
 * through a 32-bit intermediate and BlitImage. The caller of BlitFloatImage gets no result:
 * unsupported combinations are logged, and an empty temporary image ends the work without a
 * message.
 */
#include "Runtime/Graphics/Image/FloatImageBlit.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/HalfConversion.h"

namespace
{
const char* const kDifferentFormatsMessage = "Bilinear floating-point blitter is not supported for different pixel formats";
const char* const kOnlyRGBAFloatMessage = "Bilinear floating-point blitter is only supported for RGBA float formats";
const int kDifferentFormatsLine = 488;
const int kOnlyRGBAFloatLine = 493;

void ReportDifferentFormats()
{
    LogMessage(kDifferentFormatsMessage, 0, "", kDifferentFormatsLine, kLogModeError, 0, 0);
}

void ReportOnlyRGBAFloat()
{
    LogMessage(kOnlyRGBAFloatMessage, 0, "", kOnlyRGBAFloatLine, kLogModeError, 0, 0);
}

// 1/255 in single precision (bits 0x3B808081).
const float kByteToUnit = 0.003921568859F;

// Channel masks in the order red, green, blue (luminance in a luminance/alpha
// layout), alpha.
struct ChannelMasks
{
    uint32_t mask[4];
};

ChannelMasks MasksOf(const PixelFormatDesc& desc)
{
    return ChannelMasks{{desc.redMask, desc.greenMask, desc.blueMask, desc.alphaMask}};
}

// One floating-point element of a pixel: the channel at its mask's top bit.
float ReadElement(const uint8_t* pixel, bool half, uint32_t mask)
{
    // In floating formats the top bit of a mask is an element number, not a bit position within
    // the pixel: mask 4 means element 2, at byte 4 for half and byte 8 for float. The mask must
    // not be 0, so callers test for a missing channel first. The memcpy avoids any need for
    // aligned pixels.
    const uint32_t index = TopBit(mask);
    if (half)
    {
        uint16_t h;
        std::memcpy(&h, pixel + index * 2, 2);
        return HalfToFloat(h);
    }
    float f;
    std::memcpy(&f, pixel + index * 4, 4);
    return f;
}

// Mirror of ReadElement with the same demand for a mask other than 0. It touches just the bytes of
// its own element, so elements without a mask keep their contents.
void WriteElement(uint8_t* pixel, bool half, uint32_t mask, float value)
{
    const uint32_t index = TopBit(mask);
    if (half)
    {
        const uint16_t h = FloatToHalf(value);
        std::memcpy(pixel + index * 2, &h, 2);
        return;
    }
    std::memcpy(pixel + index * 4, &value, 4);
}

uint8_t UnitToByte(float v)
{
    // Written as a negated comparison because a comparison with NaN is false; v < 0 would let NaN
    // through to the cast.
    if (!(v >= 0.0F))
        return 0; // below zero, and NaN
    if (v > 1.0F)
        return 255;
    // Adding 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128, and 1.0 stays at 255.
    return uint8_t(v * 255.0F + 0.5F);
}

// Tells whether each channel fills one whole byte in one of the orders listed, so that the
// converters may address channels as bytes. A 24-bit layout must also have no alpha mask.
bool IsByteAlignedColorLayout(const PixelFormatDesc& desc)
{
    const uint32_t bits = desc.BitsPerPixel();
    if (!desc.IsPacked() || desc.IsLuminanceLayout())
        return false;
    if (bits == 32)
        return (desc.redMask == 0xFF0000 && desc.greenMask == 0xFF00 && desc.blueMask == 0xFF &&
                desc.alphaMask == 0xFF000000u) ||
               (desc.redMask == 0xFF00 && desc.greenMask == 0xFF0000 && desc.blueMask == 0xFF000000u &&
                desc.alphaMask == 0xFF);
    if (bits == 24)
        return desc.alphaMask == 0 && ((desc.redMask == 0xFF0000 && desc.greenMask == 0xFF00 && desc.blueMask == 0xFF) ||
                                       (desc.redMask == 0xFF && desc.greenMask == 0xFF00 && desc.blueMask == 0xFF0000));
    return false;
}

// The go-between layout for packed formats that fail IsByteAlignedColorLayout; it passes that test
// itself, so both byte converters accept it.
PixelFormatDesc IntermediateBGRA32()
{
    return PixelFormatDesc::FromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kPixelFormatPacked);
}

// Walks the common area of two images pixel by pixel.
template<class Fn>
void ForEachCommonPixel(const BitmapImage& destination, const BitmapImage& source, Fn fn)
{
    // The smaller size on each axis bounds the walk, so neither image is read or written outside
    // its area, and destination pixels beyond it are left alone.
    const int width = std::min(destination.width, source.width), height = std::min(destination.height, source.height);
    const int dstBytes = destination.format.BytesPerPixel(), srcBytes = source.format.BytesPerPixel();
    for (int y = 0; y < height; ++y)
    {
        uint8_t* out = destination.Row(y);
        const uint8_t* in = source.Row(y);
        for (int x = 0; x < width; ++x, out += dstBytes, in += srcBytes)
            fn(out, in);
    }
}

// Bytes of a byte-aligned colour layout to half or float elements.
void ConvertBytesToFloating(const BitmapImage& destination, const BitmapImage& source)
{
    const ChannelMasks in = MasksOf(source.format), out = MasksOf(destination.format);
    const bool half = destination.format.IsHalf();
    const bool luminance = destination.format.IsLuminanceLayout();
    ForEachCommonPixel(destination, source, [&](uint8_t* dst, const uint8_t* src) {
        uint32_t bytes[4];
        // Gives the byte holding the channel: mask 0xFF0000 has top bit 23, and 23 / 8 = 2. A
        // channel the source lacks counts as 255, so a missing alpha turns into full opacity.
        for (int c = 0; c < 4; ++c)
            bytes[c] = in.mask[c] != 0 ? src[TopBit(in.mask[c]) / 8] : 255u;
        if (luminance)
        {
            // The weights add up to 1, so white stays at about 1.0 and a pure green of 255 gives
            // 0.587.
            const float l = (float(bytes[0]) / 255.0F) * 0.299F +
                            ((float(bytes[1]) / 255.0F) * 0.587F + (float(bytes[2]) / 255.0F) * 0.114F);
            if (out.mask[2] != 0)
                WriteElement(dst, half, out.mask[2], l);
            if (out.mask[3] != 0)
                WriteElement(dst, half, out.mask[3], float(bytes[3]) / 255.0F);
            return;
        }
        for (int c = 0; c < 4; ++c)
            if (out.mask[c] != 0)
                WriteElement(dst, half, out.mask[c], float(bytes[c]) * kByteToUnit);
    });
}

// Half or float elements to the bytes of a byte-aligned colour layout.
void ConvertFloatingToBytes(const BitmapImage& destination, const BitmapImage& source)
{
    const ChannelMasks in = MasksOf(source.format), out = MasksOf(destination.format);
    const bool half = source.format.IsHalf();
    const bool luminance = source.format.IsLuminanceLayout();
    ForEachCommonPixel(destination, source, [&](uint8_t* dst, const uint8_t* src) {
        uint8_t bytes[4];
        if (luminance)
        {
            // Luminance sits in the blue slot and is spread over red, green and blue; a missing
            // luminance or alpha becomes 255.
            const uint8_t l = in.mask[2] != 0 ? UnitToByte(ReadElement(src, half, in.mask[2])) : uint8_t(255);
            bytes[0] = bytes[1] = bytes[2] = l;
            bytes[3] = in.mask[3] != 0 ? UnitToByte(ReadElement(src, half, in.mask[3])) : uint8_t(255);
        }
        else
        {
            for (int c = 0; c < 4; ++c)
                bytes[c] = in.mask[c] != 0 ? UnitToByte(ReadElement(src, half, in.mask[c])) : uint8_t(255);
        }
        // Channels without a destination mask are dropped, such as alpha in a 24-bit layout.
        for (int c = 0; c < 4; ++c)
            if (out.mask[c] != 0)
                dst[TopBit(out.mask[c]) / 8] = bytes[c];
    });
}

// Looks at the destination format alone, so the source must already have that same format;
// otherwise the chosen blitter reports a mismatch and returns false.
bool ScaleFloating(const BitmapImage& destination, const BitmapImage& source)
{
    return destination.format.IsFloat() ? BlitBilinearFloat(destination, source) : BlitBilinearHalf(destination, source);
}

// One four-channel float pixel, copied out of the row so that the pixel memory needs no particular
// alignment.
struct Float4
{
    float v[4];
};

Float4 LoadFloat4(const uint8_t* p)
{
    Float4 f;
    std::memcpy(f.v, p, sizeof(f.v));
    return f;
}
} // namespace

// Converts a packed source to half or float elements over the common area, in one step if its
// channels are whole bytes and in two steps otherwise.
void ConvertToFloatImage(const BitmapImage& destination, const BitmapImage& source)
{
    if (IsByteAlignedColorLayout(source.format))
    {
        ConvertBytesToFloating(destination, source);
        return;
    }
    // Has the size of the source, so the first blit is a plain layout conversion. If the image
    // turns out empty, the destination stays untouched.
    OwnedBitmapImage intermediate(source.width, source.height, IntermediateBGRA32());
    if (intermediate.IsEmpty())
        return;
    BlitImage(intermediate, source, kBlitNoScale);
    ConvertBytesToFloating(destination, intermediate);
}

// The reverse of ConvertToFloatImage, with the intermediate on the destination side. Values pass
// through bytes, so anything outside 0 to 1 is clamped, even for destinations with wider channels.
void ConvertFromFloatImage(const BitmapImage& destination, const BitmapImage& source)
{
    if (IsByteAlignedColorLayout(destination.format))
    {
        ConvertFloatingToBytes(destination, source);
        return;
    }
    OwnedBitmapImage intermediate(destination.width, destination.height, IntermediateBGRA32());
    if (intermediate.IsEmpty())
        return;
    ConvertFloatingToBytes(intermediate, source);
    BlitImage(destination, intermediate, kBlitNoScale);
}

// Converts between half and float elements and between colour and luminance layouts without going
// through bytes, so values above 1 or below 0 are not clamped to the unit range.
void ConvertFloatLayouts(const BitmapImage& destination, const BitmapImage& source)
{
    const ChannelMasks in = MasksOf(source.format), out = MasksOf(destination.format);
    const bool inHalf = source.format.IsHalf(), outHalf = destination.format.IsHalf();
    const bool inLuminance = source.format.IsLuminanceLayout(), outLuminance = destination.format.IsLuminanceLayout();
    // Serves just the raw copy below, where both sides have the same element type, so the source's
    // size holds for the destination too.
    const int elementBytes = inHalf ? 2 : 4;
    // Which source slot feeds each destination slot, -1 for a computed luminance.
    int from[4] = {0, 1, 2, 3};
    // Slot 2 holds the luminance, so all three colour slots read it. In the other direction slot 2
    // is marked -1 to be computed from red, green and blue; alpha keeps its own slot in both
    // cases.
    if (inLuminance && !outLuminance)
        from[0] = from[1] = from[2] = 2;
    else if (!inLuminance && outLuminance)
        from[2] = -1;
    // A channel the source lacks reads as 1.0. Where the element types match and the channel
    // exists, the bits are copied as they are, which spares a round trip through float.
    ForEachCommonPixel(destination, source, [&](uint8_t* dst, const uint8_t* src) {
        auto channel = [&](int slot) { return in.mask[slot] != 0 ? ReadElement(src, inHalf, in.mask[slot]) : 1.0F; };
        for (int c = 0; c < 4; ++c)
        {
            if (out.mask[c] == 0)
                continue;
            const int slot = from[c];
            if (slot < 0)
            {
                const float l = channel(0) * 0.299F + (channel(1) * 0.587F + channel(2) * 0.114F);
                WriteElement(dst, outHalf, out.mask[c], l);
            }
            else if (inHalf == outHalf && in.mask[slot] != 0)
                std::memcpy(dst + TopBit(out.mask[c]) * elementBytes, src + TopBit(in.mask[slot]) * elementBytes,
                            size_t(elementBytes));
            else
                WriteElement(dst, outHalf, out.mask[c], channel(slot));
        }
    });
}

// Scales four-channel float images with 16.16 fixed-point positions, the whole part choosing the
// pixel and the fraction the blend weight. Returns false, with the destination unwritten, if the
// formats differ, a pixel is not 128 bits or the sizes are refused.
bool BlitBilinearFloat(const BitmapImage& destination, const BitmapImage& source)
{
    if (destination.format != source.format)
    {
        ReportDifferentFormats();
        return false;
    }
    // The loops below step by 16 bytes and load four floats per pixel, so any other pixel size
    // would read wrong data.
    if (source.format.BitsPerPixel() != 128)
    {
        ReportOnlyRGBAFloat();
        return false;
    }
    if (!CheckScalableSizes(destination, source))
        return false;
    const AxisSteps xs = BilinearAxisSteps(source.width, destination.width);
    const AxisSteps ys = BilinearAxisSteps(source.height, destination.height);
    uint32_t y = ys.start;
    for (int i = 0; i < destination.height; ++i, y += ys.step)
    {
        const int row = int(y >> 16);
        const uint8_t* top = source.Row(row);
        // The last row has none below it and is blended with itself.
        const uint8_t* bottom = row + 1 < source.height ? source.Row(row + 1) : top;
        // Scales the 16-bit fraction to 0 up to just below 1: y = 0x18000 means row 1 with fy =
        // 0.5.
        const float fy = float(y & 0xFFFFu) * (1.0F / 65536.0F);
        uint8_t* out = destination.Row(i);
        uint32_t x = xs.start;
        for (int j = 0; j < destination.width; ++j, x += xs.step, out += 16)
        {
            const uint32_t offset = (x >> 16) * 16;
            // No neighbour read when the sample sits on a column (weight 0).
            const uint32_t next = (x & 0xFFFFu) != 0 ? 16 : 0;
            const float fx = float(x & 0xFFFFu) * (1.0F / 65536.0F);
            const Float4 p00 = LoadFloat4(top + offset), p01 = LoadFloat4(top + offset + next);
            const Float4 p10 = LoadFloat4(bottom + offset), p11 = LoadFloat4(bottom + offset + next);
            Float4 result;
            // Blends along the row first, then between the rows. With p00 = 0, p01 = 4, p10 = 8,
            // p11 = 12, fx = 0.25 and fy = 0.5 the rows give 1 and 9, and the result is 5. The
            // channels are treated alike, so their order does not matter.
            for (int c = 0; c < 4; ++c)
                result.v[c] = (1.0F - fy) * (p00.v[c] * (1.0F - fx) + p01.v[c] * fx) +
                              fy * (p10.v[c] * (1.0F - fx) + p11.v[c] * fx);
            std::memcpy(out, result.v, sizeof(result.v));
        }
    }
    return true;
}

// Writes no pixels: it logs the message that fits the formats and returns false, which keeps
// BlitFloatImage from converting a scaled image that was never filled.
bool BlitBilinearHalf(const BitmapImage& destination, const BitmapImage& source)
{
    if (destination.format == source.format)
        ReportOnlyRGBAFloat();
    else
        ReportDifferentFormats();
    return false;
}

// Expects at least one image that is not packed. A packed source is tested first, and its
// destination is then taken to be half or float without a further check.
void BlitFloatImage(const BitmapImage& destination, const BitmapImage& source, int mode)
{
    // Scaling needs both a size difference and a scaling mode. With mode 0, images of different
    // sizes are converted over their common area; nearest goes the same bilinear way as bilinear
    // here.
    const bool resized = (destination.width != source.width || destination.height != source.height) &&
                         (mode == kBlitNearest || mode == kBlitBilinear);
    if (source.format.IsPacked())
    {
        if (!resized)
        {
            ConvertToFloatImage(destination, source);
            return;
        }
        // Keeps the source size but takes the destination format, so the scaling that follows sees
        // equal formats.
        OwnedBitmapImage converted(source.width, source.height, destination.format);
        if (converted.IsEmpty())
            return;
        ConvertToFloatImage(converted, source);
        ScaleFloating(destination, converted);
        return;
    }
    if (destination.format.IsPacked())
    {
        if (!resized)
        {
            ConvertFromFloatImage(destination, source);
            return;
        }
        // Here scaling comes first, in the source's own format, and the conversion to packed
        // pixels last, so blending works on the unclamped floating values.
        OwnedBitmapImage scaled(destination.width, destination.height, source.format);
        if (scaled.IsEmpty())
            return;
        // A failed scale leaves the temporary image unfilled, so it is not converted and the
        // destination keeps its pixels.
        if (source.format.IsFloat() ? BlitBilinearFloat(scaled, source) : BlitBilinearHalf(scaled, source))
            ConvertFromFloatImage(destination, scaled);
        return;
    }
    if (!resized)
    {
        ConvertFloatLayouts(destination, source);
        return;
    }
    // Both sides are floating and differ in size. A mix of half and float has no common blitter
    // and is reported; two images of the same element type are left to their blitter, which makes
    // the full format comparison.
    if (destination.format.IsFloat() && source.format.IsFloat())
        BlitBilinearFloat(destination, source);
    else if (destination.format.IsHalf() && source.format.IsHalf())
        BlitBilinearHalf(destination, source);
    else
        ReportDifferentFormats();
}
