/*
 * Pairs a pixel buffer with a BitmapImage over it for image tests, and builds a few pixel formats
 * from channel masks. The typed accessors go straight to the bytes, bypassing the image and its
 * format.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Graphics/Image/BitmapImage.h"
#include "Runtime/Graphics/Image/PixelFormatDesc.h"

namespace ImageTests
{
// A byte buffer with room for one spare pixel, viewed as a width x height image.
struct TestImage
{
    // Must stay declared before image: members initialise in declaration order, and image is built
    // from bytes.data().
    std::vector<uint8_t> bytes;
    BitmapImage image;

    // Rows are tightly packed: 3 x 2 at 4 bytes per pixel gives a stride of 12 and 24 + 4 bytes.
    TestImage(int width, int height, const PixelFormatDesc& format, uint8_t fill = 0xCD)
        : bytes(size_t(width) * height * format.BytesPerPixel() + format.BytesPerPixel(), fill),
          image(width, height, width * format.BytesPerPixel(), format, bytes.data())
    {
    }
    TestImage(int width, int height, TextureFormat format, uint8_t fill = 0xCD)
        : TestImage(width, height, PixelFormatDescForTextureFormat(format), fill)
    {
    }

    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    // The index counts elements of T, not pixels: Get<uint16_t>(3) copies bytes 6 and 7. Callers
    // keep it within the buffer.
    template<class T>
    T Get(int index) const
    {
        T value;
        std::memcpy(&value, bytes.data() + size_t(index) * sizeof(T), sizeof(T));
        return value;
    }
    template<class T>
    void Set(int index, T value)
    {
        std::memcpy(bytes.data() + size_t(index) * sizeof(T), &value, sizeof(T));
    }
    template<class T>
    void SetAll(std::initializer_list<T> values)
    {
        int i = 0;
        for (T v : values)
            Set<T>(i++, v);
    }
};

inline PixelFormatDesc Luminance8()
{
    // Starts from Alpha8 and moves its mask from alpha to blue.
    PixelFormatDesc desc = PixelFormatDescForTextureFormat(Alpha8);
    desc.blueMask = 0xFF;
    desc.alphaMask = 0;
    return desc;
}

inline PixelFormatDesc ARGB1555() { return PixelFormatDesc::FromMasks(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kPixelFormatPacked); }
inline PixelFormatDesc RGB332() { return PixelFormatDesc::FromMasks(8, 0xE0, 0x1C, 0x03, 0, kPixelFormatPacked); }
} // namespace ImageTests
