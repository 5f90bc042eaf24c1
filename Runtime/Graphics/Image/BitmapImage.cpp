/*
 * Builds image views and owned pixel buffers, and intersects rectangles for clipping. An owned
 * image fills in the fields of its base view, so blits take either kind.
 */
#include "Runtime/Graphics/Image/BitmapImage.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

BitmapImage::BitmapImage() : width(0), height(0), rowBytes(0), pixels(nullptr)
{
    std::memset(&format, 0, sizeof(format));
}

BitmapImage::BitmapImage(int32_t inWidth, int32_t inHeight, int32_t inRowBytes, const PixelFormatDesc& inFormat,
                         void* inPixels)
    : width(inWidth), height(inHeight), rowBytes(inRowBytes), format(inFormat), pixels(static_cast<uint8_t*>(inPixels))
{
}

OwnedBitmapImage::OwnedBitmapImage(int32_t inWidth, int32_t inHeight, const PixelFormatDesc& inFormat)
{
    // Set before the early exits, so even an empty image knows its format.
    format = inFormat;
    if (inWidth <= 0 || inHeight <= 0)
        return;
    const int64_t bytesPerPixel = inFormat.BytesPerPixel();
    const int64_t rowBytes64 = int64_t(inWidth) * bytesPerPixel;
    // The spare pixel counts towards the limit too.
    const int64_t total = rowBytes64 * inHeight + bytesPerPixel;
    ORVEL_GUARD(total <= INT32_MAX, FormatString("Image of %d x %d pixels is too large", inWidth, inHeight));
    // Sizes are stored only after the check, so a refused image stays empty with null pixels,
    // which the destructor may delete. The new pixels are uninitialised.
    width = inWidth;
    height = inHeight;
    rowBytes = int32_t(rowBytes64);
    pixels = new uint8_t[size_t(total)];
}

OwnedBitmapImage::~OwnedBitmapImage()
{
    delete[] pixels;
}

bool IntersectImageRects(const ImageRect& a, const ImageRect& b, ImageRect& result)
{
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return false;
    // 64-bit edges keep x + width from overflowing for rectangles near the integer limit.
    const int64_t aRight = int64_t(a.x) + a.width, aBottom = int64_t(a.y) + a.height;
    const int64_t bRight = int64_t(b.x) + b.width, bBottom = int64_t(b.y) + b.height;
    // Strict comparisons: a rectangle ending at 4 and one starting at 4 share nothing, and result
    // is left untouched.
    if (!(a.x < bRight && a.y < bBottom && b.x < aRight && b.y < aBottom))
        return false;
    result.x = std::max(a.x, b.x);
    result.y = std::max(a.y, b.y);
    result.width = int32_t(std::min(aRight, bRight) - result.x);
    result.height = int32_t(std::min(aBottom, bBottom) - result.y);
    return true;
}
