/*
 * Copies, converts and scales images, and flips them in place. BlitImage compares formats and
 * sizes and chooses between a plain copy, a row function from the pixel converter and the float
 * path. The row runners walk the destination and hand the row function one row at a time, with
 * source positions in 16.16 fixed point. BlitImageAt clips first and then goes through BlitImage
 * with views of equal size.
 */
#include "Runtime/Graphics/Image/BlitImage.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/FloatImageBlit.h"
#include "Runtime/Graphics/Image/PixelConverter.h"

namespace
{
// 32767 << 16 still fits a signed 32-bit integer, 32768 << 16 does not.
const int kMaxScaledSize = 32767;

// Needs equal formats, since the source's pixel size serves both. Only the top-left area common to
// both images is written; row padding and the rest of the destination keep their bytes.
void CopyCommonArea(const BitmapImage& destination, const BitmapImage& source)
{
    const size_t rowBytes = size_t(std::min(destination.width, source.width)) * size_t(source.format.BytesPerPixel());
    const int rows = std::min(destination.height, source.height);
    if (rows > 0 && destination.rowBytes == source.rowBytes && size_t(source.rowBytes) == rowBytes)
    {
        // Both images are gap-free over the copied rows: one block.
        std::memmove(destination.pixels, source.pixels, rowBytes * size_t(rows));
        return;
    }
    for (int y = 0; y < rows; ++y)
        std::memmove(destination.Row(y), source.Row(y), rowBytes);
}

void RunScaledRows(const PixelConverter& converter, const BitmapImage& destination, const BitmapImage& source)
{
    const bool bilinear = converter.kind == kPixelConverterScaleBilinear;
    const AxisSteps xs = bilinear ? BilinearAxisSteps(source.width, destination.width)
                                  : NearestAxisSteps(source.width, destination.width);
    const AxisSteps ys = bilinear ? BilinearAxisSteps(source.height, destination.height)
                                  : NearestAxisSteps(source.height, destination.height);
    BlitRowArgs args;
    args.count = destination.width;
    args.xStart = xs.start;
    args.xStep = xs.step;
    uint32_t y = ys.start;
    for (int i = 0; i < destination.height; ++i, y += ys.step)
    {
        // The upper 16 bits select the source row, the lower 16 are the blend fraction towards the
        // next one.
        const int row = int(y >> 16);
        args.destination = destination.Row(i);
        args.source = source.Row(row);
        // The last row is its own neighbour, so nothing below the image is read.
        args.nextSource = row + 1 < source.height ? source.Row(row + 1) : args.source;
        args.yFraction = y & 0xFFFFu;
        converter.rowFunction(converter, args);
    }
}

void RunUnscaledRows(const PixelConverter& converter, const BitmapImage& destination, const BitmapImage& source)
{
    BlitRowArgs args;
    args.count = std::min(destination.width, source.width);
    args.xStart = 0;
    // One whole source pixel per destination pixel.
    args.xStep = 0x10000;
    args.yFraction = 0;
    const int rows = std::min(destination.height, source.height);
    for (int y = 0; y < rows; ++y)
    {
        args.destination = destination.Row(y);
        args.source = source.Row(y);
        args.nextSource = args.source;
        converter.rowFunction(converter, args);
    }
}
} // namespace

// Starts half a step in, so samples sit at the centre of the area they stand for. From 4 to 2 the
// step is 2.0 and the start 1.0, which picks pixels 1 and 3. The destination size must not be 0.
AxisSteps NearestAxisSteps(int sourceSize, int destinationSize)
{
    const int32_t step = int32_t(sourceSize << 16) / destinationSize;
    return AxisSteps{uint32_t(step >> 1), uint32_t(step)};
}

AxisSteps BilinearAxisSteps(int sourceSize, int destinationSize)
{
    if (destinationSize < sourceSize)
    {
        // Shrinking moves the centre back by half a pixel, because blending runs between pixel
        // centres: from 4 to 2 the positions are 0.5 and 2.5, mixing pixels 0 with 1 and 2 with 3.
        const int32_t step = int32_t(sourceSize << 16) / destinationSize;
        return AxisSteps{uint32_t((step >> 1) - 0x8000), uint32_t(step)};
    }
    // Otherwise the first and last pixels of both sizes are lined up. From 2 to 4 the step is
    // 65536 / 3 = 21845, so the last position is 65535, just short of pixel 1. The divisor is kept
    // at 1 for a single destination pixel.
    const int32_t divisor = destinationSize > 1 ? destinationSize - 1 : 1;
    return AxisSteps{0, uint32_t(int32_t((sourceSize << 16) - 0x10000) / divisor)};
}

bool CheckScalableSizes(const BitmapImage& destination, const BitmapImage& source)
{
    if (std::max({destination.width, destination.height, source.width, source.height}) <= kMaxScaledSize)
        return true;
    ErrorString(FormatString("Image scaling from %d x %d to %d x %d refused: sizes must stay below 32768",
                             source.width, source.height, destination.width, destination.height));
    return false;
}

void BlitImage(const BitmapImage& destination, const BitmapImage& source, int mode)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    ORVEL_GUARD(!((destination.format.flags & kPixelFormatKindMask) == 0 || (source.format.flags & kPixelFormatKindMask) == 0),
                "Image blit refused: pixel format without a channel kind");
    const bool same = destination.format == source.format;
    const bool resized = destination.width != source.width || destination.height != source.height;
    // Adds up the work: 2 for a format change, 1 for nearest and 5 for bilinear resizing. With
    // kBlitNoScale a size difference adds nothing, so only the common area is handled.
    int work = same ? 0 : 2;
    if (mode == kBlitBilinear)
        work += resized ? 5 : 0;
    else if (mode == kBlitNearest)
        work += resized ? 1 : 0;

    if (work == 0)
    {
        CopyCommonArea(destination, source);
        return;
    }
    if (destination.format.IsPacked() && source.format.IsPacked())
    {
        // Format change plus bilinear is 7, and clearing the 4 gives 3, the same kind as with
        // nearest. Packed images that change both format and size are therefore not filtered.
        const PixelConverterKind kind = PixelConverterKind(same ? work : (work & ~4));
        PixelConverter converter;
        SetupPixelConverter(converter, destination.format, source.format, kind);
        if (converter.rowFunction == nullptr)
            return; // a packed layout wider than 32 bits: nothing converts it
        // Unscaled conversion computes no steps from the sizes, so the size limit applies only to
        // the other branch.
        if (kind == kPixelConverterConvert)
            RunUnscaledRows(converter, destination, source);
        else if (CheckScalableSizes(destination, source))
            RunScaledRows(converter, destination, source);
        return;
    }
    BlitFloatImage(destination, source, mode);
}

void BlitImageAt(const BitmapImage& destination, int x, int y, const BitmapImage& source)
{
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    ImageRect r;
    if (!IntersectImageRects(ImageRect{0, 0, destination.width, destination.height},
                             ImageRect{x, y, source.width, source.height}, r))
        return;
    const int dstBytes = destination.format.BytesPerPixel(), srcBytes = source.format.BytesPerPixel();
    // Both views keep their parent's row bytes, so stepping down a row still lands in the right
    // column.
    const BitmapImage destinationView(r.width, r.height, destination.rowBytes, destination.format,
                                      destination.Row(r.y) + intptr_t(r.x) * dstBytes);
    // Undoes the placement offset: with x = -3 an 8 pixel wide source is read from column 3, and
    // at most 5 columns are copied.
    const BitmapImage sourceView(r.width, r.height, source.rowBytes, source.format,
                                 source.Row(r.y - y) + intptr_t(r.x - x) * srcBytes);
    BlitImage(destinationView, sourceView, kBlitNoScale);
}

namespace
{
// The fixed size B lets the compiler turn the copies into plain moves, and memcpy needs no
// alignment.
template<int B>
void SwapUnits(uint8_t* a, uint8_t* b, int count)
{
    uint8_t temp[B];
    for (int i = 0; i < count; ++i, a += B, b += B)
    {
        std::memcpy(temp, a, B);
        std::memcpy(a, b, B);
        std::memcpy(b, temp, B);
    }
}
} // namespace

void FlipImageVertically(const BitmapImage& image)
{
    if (image.width == 0 || image.height == 0 || image.pixels == nullptr)
        return;
    // A single row has nothing to swap, and rows that do not advance upwards in memory are left
    // alone.
    if (int64_t(image.rowBytes) * (image.height - 1) <= 0)
        return;
    const int bytes = image.format.BytesPerPixel();
    void (*swap)(uint8_t*, uint8_t*, int) = nullptr;
    int count = 0;
    if (image.format.IsHalf())
    {
        swap = &SwapUnits<2>;
        // Counts channels, not pixels: 3 pixels of 8 bytes are 12 units of 2 bytes.
        count = image.width * bytes / 2;
    }
    else if (image.format.IsFloat())
    {
        swap = &SwapUnits<4>;
        count = image.width * bytes / 4;
    }
    else if (image.format.IsPacked() && bytes >= 1 && bytes <= 4)
    {
        static void (*const kPixelSwaps[4])(uint8_t*, uint8_t*, int) = {&SwapUnits<1>, &SwapUnits<2>, &SwapUnits<3>,
                                                                       &SwapUnits<4>};
        swap = kPixelSwaps[bytes - 1];
        count = image.width;
    }
    // Packed pixels wider than 4 bytes have no swap function, and the image stays as it is.
    if (swap == nullptr)
        return;
    // The pointers close in from both ends and stop when they meet, so the middle row of an odd
    // height stays put. Padding after the pixels is not swapped.
    uint8_t* top = image.pixels;
    uint8_t* bottom = image.Row(image.height - 1);
    for (; top < bottom; top += image.rowBytes, bottom -= image.rowBytes)
        swap(top, bottom, count);
}
