// PNG decoding into a texture against libpng's own simplified API on the same
// 1024 x 1024 RGBA file. Target: <= 1.3x.
#include <benchmark/benchmark.h>
#include <png.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/Benchmarks/GraphicsBenchmarkEngine.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Times two ways of turning one in-memory PNG into pixels. RGBAFile builds a picture, encodes it
// with EncodeImageToPNG and caches the bytes, so both benchmarks read identical input. Each
// fetches the file before its timed loop, which leaves the loop with decoding alone.
const int kEdge = 1024;

// A picture with smooth areas and noise, as photos and sprites have.
const std::vector<uint8_t>& RGBAFile()
{
    // The empty check doubles as the built-once flag, and the static lifetime keeps the returned
    // reference valid. The fixed seed yields the same noise on each run.
    static std::vector<uint8_t> file;
    if (!file.empty())
        return file;
    std::mt19937 random(7);
    std::vector<uint8_t> pixels(static_cast<size_t>(kEdge) * kEdge * 4);
    for (int y = 0; y < kEdge; ++y)
        for (int x = 0; x < kEdge; ++x)
        {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * kEdge + x) * 4;
            // The divisors keep every ramp within a byte: at x = y = 1023, red and green are 1023
            // / 4 = 255 and alpha is 255 - 2046 / 8 = 0.
            p[0] = static_cast<uint8_t>(x / 4);
            p[1] = static_cast<uint8_t>(y / 4);
            p[2] = static_cast<uint8_t>(random() & 0x3F);
            p[3] = static_cast<uint8_t>(255 - (x + y) / 8);
        }
    const PixelImage image(kEdge, kEdge, kEdge * 4, RGBA32, pixels.data());
    DynamicArray<uint8_t> encoded(kMemDynamicArray);
    EncodeImageToPNG(image, encoded);
    file.assign(encoded.begin(), encoded.end());
    return file;
}

void BM_DecodePNGIntoTexture(benchmark::State& state)
{
    StartGraphicsBenchmarkEngine();
    const std::vector<uint8_t>& file = RGBAFile();
    auto* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        const bool decoded = DecodePNGIntoTexture(*texture, file.data(), file.size());
        benchmark::DoNotOptimize(decoded);
        benchmark::DoNotOptimize(texture->GetRawImageData());
    }
    DeleteObject(texture);
}
BENCHMARK(BM_DecodePNGIntoTexture)->Unit(benchmark::kMillisecond);

void BM_LibpngSimplifiedDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = RGBAFile();
    std::vector<uint8_t> pixels(static_cast<size_t>(kEdge) * kEdge * 4);
    for (auto _ : state)
    {
        png_image image;
        // libpng needs a zeroed struct with its version set before reading begins.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        // Beginning the read stores the file's own format here, so the wanted one is set
        // afterwards.
        image.format = PNG_FORMAT_ARGB;
        // A negative stride stores rows bottom-up, though the pointer still names the buffer's
        // start.
        png_image_finish_read(&image, nullptr, pixels.data(), -kEdge * 4, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_LibpngSimplifiedDecode)->Unit(benchmark::kMillisecond);
} // namespace
