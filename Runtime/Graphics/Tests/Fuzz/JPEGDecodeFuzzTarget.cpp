// Fuzz entry point of JPEG files loaded into a texture the way scripts load
// them: the first byte picks whether the texture starts with mip maps and
// whether it is made non-readable, the rest is the file. Hostile bytes must
// give logged errors and the error image only.
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Tests/Fuzz/ImageFuzzEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = ImageFuzz::StartEngine();
    (void)started;
    if (size < 1 || size > (1u << 20))
        return 0;
    Texture2D* texture = ImageFuzz::CreateTexture();
    if (texture == nullptr)
        return 0;
    texture->InitTexture(2, 2, ARGB32, (data[0] & 1) != 0 ? kTexCreateMipMaps : 0, 1);
    if (!LoadImageIntoTexture(*texture, data + 1, size - 1, (data[0] & 2) != 0))
        __builtin_trap(); // the load always succeeds, with the error image at worst
    ImageFuzz::DestroyTexture(texture);
    return 0;
}
