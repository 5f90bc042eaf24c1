#pragma once
// The Metal device's format tables: texture formats to the format the data
// is converted to and the pixel format it is uploaded as, render-target
// formats to pixel formats, and the format a pixel format reads back as.
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"

struct MetalUploadFormat
{
    TextureFormat uploadFormat;
    uint32_t pixelFormat;     // 0: no Metal pixel format
    uint32_t srgbPixelFormat; // for colour space 1 (the same where no sRGB form exists)
};
MetalUploadFormat MetalUploadFormatFor(TextureFormat format);
// Formats without a colour texture (1, 3 and 10) and unknown ones give 0.
uint32_t MetalRenderTargetPixelFormat(int renderTargetFormat, bool srgb);
TextureFormat MetalReadbackFormat(uint32_t pixelFormat);
