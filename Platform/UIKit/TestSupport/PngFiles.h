#pragma once
// Writes small PNG files for tests of what reads pictures from a bundle.
#include <png.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace uikit_test
{
// A `width` x `height` RGBA picture filled with one colour; false when the
// file could not be written.
inline bool WriteSolidPng(const std::string& path, uint32_t width, uint32_t height, uint32_t rgba = 0xFF336699u)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = static_cast<uint8_t>(rgba >> 24);
        pixels[i + 1] = static_cast<uint8_t>(rgba >> 16);
        pixels[i + 2] = static_cast<uint8_t>(rgba >> 8);
        pixels[i + 3] = static_cast<uint8_t>(rgba);
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}
} // namespace uikit_test
