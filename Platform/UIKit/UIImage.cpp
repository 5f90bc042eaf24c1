/*
 * Loads PNG files into RGBA pixel buffers. The path is checked first, then the header is read and
 * its size tested before the buffer is allocated and the pixels decoded; a failure at any stage
 * gives null.
 */
#include "Platform/UIKit/UIImage.h"
#include <png.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
// Decoded pixels are held whole in memory: a header claiming more than this
// is a damaged or hostile file, not a picture to allocate gigabytes for.
constexpr uint64_t kMaxImagePixels = 8192ULL * 8192ULL;
} // namespace

// A zero, negative or NaN scale becomes 1, so the point sizes never divide by zero.
UIImage::UIImage(uint32_t pixelWidth, uint32_t pixelHeight, float scale, std::vector<uint8_t> rgba)
    : m_PixelWidth(pixelWidth), m_PixelHeight(pixelHeight), m_Scale(scale > 0.0F ? scale : 1.0F), m_Pixels(std::move(rgba))
{
}

float ImageScaleFromFileName(const std::string& path)
{
    // Only the last path component counts: "art@2x/icon.png" has scale 1.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.find("@3x") != std::string::npos)
        return 3.0F;
    if (name.find("@2x") != std::string::npos)
        return 2.0F;
    return 1.0F;
}

std::shared_ptr<UIImage> UIImage::ImageWithContentsOfFile(const std::string& path)
{
    struct stat info{};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return nullptr;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        std::fprintf(stderr, "Could not read image \"%s\": %s\n", path.c_str(), image.message);
        return nullptr;
    }
    // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits and pass. Exactly
    // 8192 x 8192 is accepted.
    if (static_cast<uint64_t>(image.width) * image.height > kMaxImagePixels)
    {
        std::fprintf(stderr, "Could not read image \"%s\": it is too large (%ux%u pixels)\n", path.c_str(),
                     static_cast<unsigned>(image.width), static_cast<unsigned>(image.height));
        png_image_free(&image);
        return nullptr;
    }
    // Must be set before PNG_IMAGE_SIZE, which derives the byte count from it: 640 x 1136 at 4
    // bytes a pixel needs 2,908,160 bytes.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        std::fprintf(stderr, "Could not read image \"%s\": %s\n", path.c_str(), image.message);
        png_image_free(&image);
        return nullptr;
    }
    return std::make_shared<UIImage>(image.width, image.height, ImageScaleFromFileName(path), std::move(pixels));
}
