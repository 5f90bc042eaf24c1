#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/PixelFormatDesc.h"

// A view of pixel rows in memory; row 0 is the first row in memory. Never owns
// its pixels; a sub-rectangle view keeps its parent's row bytes.
struct BitmapImage
{
    int32_t width;
    int32_t height;
    int32_t rowBytes;
    PixelFormatDesc format;
    uint8_t* pixels;

    BitmapImage();
    BitmapImage(int32_t inWidth, int32_t inHeight, int32_t inRowBytes, const PixelFormatDesc& inFormat, void* inPixels);

    bool IsEmpty() const { return width <= 0 || height <= 0 || pixels == nullptr; }
    uint8_t* Row(int32_t y) const { return pixels + intptr_t(y) * rowBytes; }
};

// A BitmapImage owning width x height pixels plus one spare pixel, so that
// row functions may read one pixel past the last. Sizes whose byte count does
// not fit 32 bits are refused with a logged error and give an empty image.
class OwnedBitmapImage : public BitmapImage
{
public:
    OwnedBitmapImage(int32_t inWidth, int32_t inHeight, const PixelFormatDesc& inFormat);
    ~OwnedBitmapImage();
    OwnedBitmapImage(const OwnedBitmapImage&) = delete;
    OwnedBitmapImage& operator=(const OwnedBitmapImage&) = delete;
};

struct ImageRect
{
    int32_t x, y, width, height;
};

// True with the common rectangle when the two overlap; touching is no overlap.
bool IntersectImageRects(const ImageRect& a, const ImageRect& b, ImageRect& result);
