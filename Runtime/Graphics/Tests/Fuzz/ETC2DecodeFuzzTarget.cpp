// Fuzz entry point of the ETC2 decoders: the first bytes pick the format and
// the image and output sizes, the rest is the block data, read no further
// than its length.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Graphics/Image/ETC2Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5 || size > (1u << 20))
        return 0;
    const int format = data[0] % 3;
    const int width = 1 + data[1] % 64;
    const int height = 1 + data[2] % 64;
    const int outputWidth = 1 + data[3] % 64;
    const int outputHeight = 1 + data[4] % 64;
    std::vector<uint8_t> output(static_cast<size_t>(outputWidth) * outputHeight * 4);
    // The block data in a buffer of its own size, so a read past it is caught.
    const std::vector<uint8_t> blocks(data + 5, data + size);
    const uint8_t* input = blocks.empty() ? data : blocks.data();
    if (format == 0)
        DecompressETC2RGB(output.data(), input, blocks.size(), width, height, outputWidth, outputHeight);
    else if (format == 1)
        DecompressETC2RGBA1(output.data(), input, blocks.size(), width, height, outputWidth, outputHeight);
    else
        DecompressETC2RGBA8(output.data(), input, blocks.size(), width, height, outputWidth, outputHeight);
    return 0;
}
