#pragma once
#include "Runtime/Graphics/Image/BitmapImage.h"

// Channel selection bits of ClearImage.
enum ClearImageChannels : uint32_t
{
    kClearColorChannels = 1, // red, green and blue, or luminance
    kClearAlphaChannel = 2,
};

// Paints colour (0xAARRGGBB) over the selected channels of every pixel of a
// packed image, keeping every other bit.
void ClearImage(const BitmapImage& image, uint32_t colour, uint32_t channels);
