// Fuzz entry point of the PVRTC decoder: the first bytes pick the format and
// the image and output sizes (any size, powers of two or not), the rest is
// the block data, read no further than its length.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Image/PVRTCDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    const TextureFormat format = static_cast<TextureFormat>(PVRTC_RGB2 + data[0] % 4);
    const int width = 1 + data[1] % 128;
    const int height = 1 + data[2] % 128;
    const int outputWidth = 1 + data[3] % 128;
    const int outputHeight = 1 + data[4] % 128;
    std::vector<uint8_t> output(static_cast<size_t>(outputWidth) * outputHeight * 4);
    // The block data in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> blocks(data + 5, data + size);
    DecompressPVRTC(format, width, height, blocks.empty() ? nullptr : blocks.data(), blocks.size(), outputWidth,
                    outputHeight, output.data());
    return 0;
}
