/*
 * Answers size and classification questions about pixel-format ids with id arithmetic and one
 * table, keeping no state. Formats stored pixel by pixel are sized through GetBytesPerPixel;
 * ComputeImageSize sizes block formats from a block count, or from bits per pixel over edges
 * raised to a minimum. ComputeMipChainSize adds up ComputeImageSize over the levels CountMipLevels
 * reports. Many tests are numeric ranges, so the results depend on the order of the ids.
 */
#include "Runtime/GfxDevice/TextureFormat.h"
#include <algorithm>

namespace
{
// The index is the format id, so an entry must keep its position. A 0 also makes ComputeImageSize
// give 0 for ids that reach its last return.
const int kBytesPerPixel[kTexFormatCount] = {
    0,                          // 0
    1, 2, 3, 4, 4, 16, 2, 3, 2, // 1-9
    0, 0, 0,                    // 10-12 DXT
    2, 4,                       // 13-14
    0, 0,                       // 15-16
    8,                          // 17
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 18-29
    0, 0, 0, 0, 0, 0, 0,        // 30-36
    0,                          // 37
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 38-59
};

int CeilDiv(int value, int divisor)
{
    // Rounds up for positive values: 5 texels in blocks of 4 give (5 + 3) / 4 = 2.
    return (value + divisor - 1) / divisor;
}

int AstcBlockEdge(TextureFormat format)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    // Both ASTC sets list the same six edges in the same order: id 56 gives 56 - 54 = 2, a 6x6
    // block. The caller must have checked that the id lies in 48-59.
    int index = format >= kTexFormatASTC_SET2_4x4 ? format - kTexFormatASTC_SET2_4x4 : format - kTexFormatASTC_SET1_4x4;
    return kEdges[index];
}
} // namespace

int GetBytesPerPixel(TextureFormat format)
{
    if (format < 0 || format >= kTexFormatCount)
        return 0;
    return kBytesPerPixel[format];
}

int ComputeRowBytes(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat format)
{
    return (format >= 1 && format <= 14) || format == kTexFormatRGBAHalf || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    // Ids 38-40 count as compressed here although ComputeImageSize has no layout for them and
    // returns 0.
    return (format >= kTexFormatDXT1 && format <= kTexFormatDXT5) || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatDXT3: case kTexFormatDXT5:
    case kTexFormatETC_RGB4: case kTexFormatATC_RGB4: case kTexFormatATC_RGBA8:
        return 4;
    default:
        return (format >= kTexFormatEAC_R && format <= kTexFormatETC2_RGBA8) ? 4 : 1;
    }
}

int GetMinTextureBlockSize(TextureFormat format)
{
    if (format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2)
        return 16;
    if (format == kTexFormatPVRTC_RGB4 || format == kTexFormatPVRTC_RGBA4)
        return 8;
    return GetTextureFormatBlockSize(format);
}

int ComputeImageSize(int width, int height, TextureFormat format)
{
    const int w = width, h = height;
    switch (format)
    {
    case kTexFormatDXT1: case kTexFormatATC_RGB4:
        // Partial blocks are paid in full: 5x5 DXT1 takes 2 * 2 * 8 = 32 bytes.
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 8;
    case kTexFormatDXT3: case kTexFormatDXT5: case kTexFormatATC_RGBA8:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 16;
    case kTexFormatPVRTC_RGB2: case kTexFormatPVRTC_RGBA2:
        // Small images are charged at the minimum of 16x8 texels: (8 * 16 * 2 + 7) / 8 = 32 bytes.
        return (std::max(h, 8) * std::max(w, 16) * 2 + 7) / 8;
    case kTexFormatPVRTC_RGB4: case kTexFormatPVRTC_RGBA4:
        return (std::max(h, 8) * std::max(w, 8) * 4 + 7) / 8;
    case kTexFormatETC_RGB4: case kTexFormatEAC_R: case kTexFormatEAC_R_SIGNED:
    case kTexFormatETC2_RGB: case kTexFormatETC2_RGBA1:
        return (std::max(h, 4) * std::max(w, 4) * 4 + 7) / 8;
    case kTexFormatEAC_RG: case kTexFormatEAC_RG_SIGNED: case kTexFormatETC2_RGBA8:
        return (std::max(h, 4) * std::max(w, 4) * 8 + 7) / 8;
    default:
        break;
    }
    if (format >= kTexFormatASTC_SET1_4x4 && format <= kTexFormatASTC_SET2_12x12)
    {
        const int n = AstcBlockEdge(format);
        // A block takes 16 bytes whatever its edge, so 10x10 texels in 6x6 blocks take 2 * 2 * 16
        // = 64 bytes.
        return CeilDiv(w, n) * CeilDiv(h, n) * 16;
    }
    return w * h * GetBytesPerPixel(format);
}

int CountMipLevels(int width, int height, int depth)
{
    int largest = std::max(width, std::max(height, depth));
    int levels = 1;
    while (largest > 1)
    {
        // Odd edges round down: 5, 2, 1 makes three levels. Sizes of 1 or less give one level.
        largest >>= 1;
        ++levels;
    }
    return levels;
}

int ComputeMipChainSize(int width, int height, TextureFormat format)
{
    const int levels = CountMipLevels(width, height, 1);
    int total = 0;
    // The shorter edge stays at 1 while the longer one still shrinks. A 4x4 RGBA32 chain is 64 +
    // 16 + 4 = 84 bytes.
    for (int i = 0; i < levels; ++i)
        total += ComputeImageSize(std::max(1, width >> i), std::max(1, height >> i), format);
    return total;
}

const char* GetTextureFormatFamilyName(TextureFormat format)
{
    if (format >= kTexFormatDXT1 && format <= kTexFormatDXT5)
        return "DXT";
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
        return "PVRTC";
    if (format == kTexFormatETC_RGB4)
        return "ETC1";
    if (format == kTexFormatATC_RGB4 || format == kTexFormatATC_RGBA8)
        return "ATC";
    if (format >= kTexFormatEAC_R && format <= kTexFormatEAC_RG_SIGNED)
        return "EAC";
    if (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8)
        return "ETC2";
    return nullptr;
}
