/*
 * Works out the bytes an image or mip chain takes in each format. ImageSize64 does the arithmetic
 * in 64 bits and CheckedSize narrows the result, so a total past INT32_MAX is logged and becomes
 * 0. Chain sizes add up the levels from the largest down, and a mip offset is the size of the
 * levels before it.
 */
#include "Runtime/Graphics/Image/ImageSizes.h"
#include <algorithm>
#include <cstdint>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
const int8_t kNibbleTopBit[16] = {-1, 0, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3};

// Finds the highest nonzero group of four bits, then looks up the top bit inside it: 256 is 0x100,
// stops at shift 8 and gives 8. Zero gives -1, which CountMipLevels turns into 0 levels.
int TopBitPosition(uint32_t v)
{
    for (int shift = 28; shift > 0; shift -= 4)
        if ((v >> shift) != 0)
            return shift + kNibbleTopBit[(v >> shift) & 0xF];
    return kNibbleTopBit[v & 0xF];
}

int64_t Blocks(int64_t w, int64_t h, int64_t edge)
{
    return ((w + edge - 1) / edge) * ((h + edge - 1) / edge);
}

int64_t ImageSize64(int64_t w, int64_t h, TextureFormat format)
{
    if (format >= 38 && format <= 40)
        return 0; // compressed ids without storage
    switch (format)
    {
    case DXT1:
    case ATC_RGB4: return Blocks(w, h, 4) * 8;
    case DXT3:
    case DXT5:
    case ATC_RGBA8: return Blocks(w, h, 4) * 16;
    case PVRTC_RGB2:
    // At least two 8 x 4 blocks each way, the smallest grid the PVRTC decoder reads: a 1 x 1 image
    // still takes 32 bytes.
    case PVRTC_RGBA2: return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) * 2 + 7) / 8;
    case PVRTC_RGB4:
    case PVRTC_RGBA4: return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) * 4 + 7) / 8;
    case ETC_RGB4:
    case EAC_R:
    case EAC_R_SIGNED:
    case ETC2_RGB:
    case ETC2_RGBA1: return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 4 + 7) / 8;
    case EAC_RG:
    case EAC_RG_SIGNED:
    case ETC2_RGBA8: return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) * 8 + 7) / 8;
    default: break;
    }
    if (format >= ASTC_SET1_4x4 && format <= ASTC_SET2_12x12)
    {
        static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
        return Blocks(w, h, kEdges[(format - ASTC_SET1_4x4) % 6]) * 16;
    }
    return h * w * GetBytesPerPixel(format);
}

int CheckedSize(int64_t size, int width, int height)
{
    ORVEL_GUARD(size <= INT32_MAX, FormatString("Image of %d x %d pixels is too large", width, height), 0);
    return int(size);
}
} // namespace

int CountMipLevels(int width, int height, int depth)
{
    // The 0 in the list keeps negative sides from turning into huge unsigned values.
    const uint32_t largest = uint32_t(std::max({width, height, depth, 0}));
    return 1 + TopBitPosition(largest);
}

int ComputeImageSize(int width, int height, TextureFormat format)
{
    // Two negative sides would otherwise multiply to a positive size.
    if (width < 0 || height < 0)
        return 0;
    return CheckedSize(ImageSize64(width, height, format), width, height);
}

int ComputeUploadedImageSize(int width, int height, TextureFormat format)
{
    return ComputeImageSize(width, height, (format == RGB24 || format == BGR24) ? ARGB32 : format);
}

int ComputeMipChainSizeForCount(int width, int height, TextureFormat format, int levelCount)
{
    if (width <= 0 || height <= 0 || levelCount <= 0)
        return 0;
    int64_t total = 0;
    // Stopping at 32 keeps the shifts defined. Three levels of a 4 x 2 RGBA32 image add up to 32 +
    // 8 + 4 = 44 bytes.
    for (int i = 0; i < levelCount && i < 32; ++i)
        total += ImageSize64(std::max(1, width >> i), std::max(1, height >> i), format);
    return CheckedSize(total, width, height);
}

int ComputeMipChainSize(int width, int height, TextureFormat format)
{
    return ComputeMipChainSizeForCount(width, height, format, CountMipLevels(width, height, 1));
}

int ComputeMipOffset(int width, int height, TextureFormat format, int level)
{
    return level <= 0 ? 0 : ComputeMipChainSizeForCount(width, height, format, level);
}
