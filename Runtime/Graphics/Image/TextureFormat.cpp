#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
const int kTextureFormatCount = 60;
const uint8_t kBytesPerPixel[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 4, 0, 0, 8, 0, 0,  // 10-19
};
} // namespace

int GetBytesPerPixel(TextureFormat format)
{
    if (format < 0 || format >= kTextureFormatCount)
        return 0;
    return kBytesPerPixel[format];
}

int ComputeRowBytes(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 14) || format == RGBAHalf || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= DXT1 && format <= DXT5) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}
