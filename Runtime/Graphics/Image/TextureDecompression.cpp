/*
 * Turns one compressed image in memory into RGBA32 pixels, choosing the decoder by format id. DXT
 * blocks are walked here, each decoded into a small texel buffer and copied row by row; the PVRTC
 * and ETC formats go to their own decoders with the byte length computed for width x height. No
 * state is kept between calls. Null pointers, sizes of zero or less and unsupported formats return
 * false before anything is written.
 */
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/Image/ETC2Decoder.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PVRTCDecoder.h"
#include "Runtime/Graphics/Image/S3TCDecoder.h"

namespace
{
bool DecompressDXT(TextureFormat format, int width, int height, const uint8_t* source, int destWidth, int destHeight,
                   uint8_t* destination)
{
    const int blockBytes = DXTBlockBytes(format);
    // Rounds up, so a width of 5 takes two blocks. The source must hold all of these blocks in
    // full, as no length is passed in.
    const int blocksX = (width + 3) / 4;
    const int blocksY = (height + 3) / 4;
    uint8_t texels[16 * 4];
    for (int by = 0; by < blocksY; ++by)
    {
        for (int bx = 0; bx < blocksX; ++bx)
        {
            DecodeDXTBlock(format, source, texels);
            // Advances even for a block that lies wholly outside the destination, so the next
            // block is still read from its own place.
            source += blockBytes;
            // Texels past the destination's edges are dropped.
            const int columns = std::min(4, destWidth - bx * 4);
            // For a destination 6 wide, the second block copies 2 columns and a third has -2,
            // which skips it.
            for (int row = 0; row < 4 && by * 4 + row < destHeight && columns > 0; ++row)
            {
                uint8_t* out = destination + (static_cast<size_t>(by * 4 + row) * destWidth + bx * 4) * 4;
                std::memcpy(out, texels + row * 16, static_cast<size_t>(columns) * 4);
            }
        }
    }
    return true;
}
} // namespace

bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source, int destWidth,
                                   int destHeight, uint8_t* destination)
{
    if (source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0)
        return false;
    switch (format)
    {
    case DXT1:
    case DXT3:
    case DXT5: return DecompressDXT(format, width, height, source, destWidth, destHeight, destination);
    case PVRTC_RGB2:
    case PVRTC_RGBA2:
    case PVRTC_RGB4:
    case PVRTC_RGBA4:
    case ETC2_RGB:
    case ETC2_RGBA1:
    case ETC2_RGBA8:
    {
        // The decoders read no further than the image's own size.
        const int length = ComputeImageSize(width, height, format);
        // Tested before the cast, which would turn a negative length into a huge one.
        if (length <= 0)
            return false;
        return DecompressPVRTC(format, width, height, source, static_cast<size_t>(length), destWidth, destHeight,
                               destination);
    }
    case ETC_RGB4:
    {
        // ETC1 blocks are the ETC2 RGB blocks without the modes that ETC1
        // leaves undefined, so the ETC2 decoder reads them as they are.
        const int length = ComputeImageSize(width, height, format);
        if (length <= 0)
            return false;
        DecompressETC2RGB(destination, source, static_cast<size_t>(length), width, height, destWidth, destHeight);
        return true;
    }
    default: return false;
    }
}
