#include "Runtime/GfxDevice/TextureUploadDataSize.h"
#include <algorithm>
#include <cstdint>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

int MipLevelEdge(int edge, int level)
{
    // Past 31 halvings every edge is 1 (and the shift would be undefined).
    return level >= 31 ? 1 : std::max(edge >> level, 1);
}

int64_t MipChainDataBytes(int width, int height, int depth, bool halveDepth, TextureFormat format, int levels)
{
    // Formats without storage (compressed ids with no layout) read nothing;
    // for the others a level of 0 bytes is one too large to size.
    const bool hasStorage = ComputeImageSize(1, 1, format) > 0;
    int64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        const int bytes = ComputeImageSize(MipLevelEdge(width, level), MipLevelEdge(height, level), format);
        if (bytes <= 0 && hasStorage)
            return -1;
        total += static_cast<int64_t>(bytes) * (halveDepth ? MipLevelEdge(depth, level) : depth);
        // No int data size holds more: counting further would change nothing.
        if (total > INT32_MAX)
            return total;
    }
    return total;
}

bool UploadDataCovers(const char* device, int dataSize, int64_t needed, const char* what, int width, int height,
                      int depth, int levels)
{
    if (needed >= 0 && needed <= dataSize)
        return true;
    ErrorString(FormatString("%s: %s texture data of %d bytes is too short for %dx%dx%d with %d levels", device, what,
                             dataSize, width, height, depth, levels));
    return false;
}
