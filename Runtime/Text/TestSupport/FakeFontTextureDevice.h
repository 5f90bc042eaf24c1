#pragma once
// A device that keeps the single-channel textures fonts upload in memory:
// every sub-rectangle upload is recorded and written into a canvas per
// texture, so tests read glyph pixels back without a GPU.
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>
#include "Runtime/GfxDevice/NullGfxDevice.h"

class FakeFontTextureDevice : public NullGfxDevice
{
public:
    struct Upload
    {
        TextureID texture;
        int x, y, width, height;
        TextureFormat format;
        int colorSpace;
    };
    struct Canvas
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
        uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    };

    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x, int y,
                                int width, int height, TextureFormat format, int colorSpace) override
    {
        uploads.push_back({texture, x, y, width, height, format, colorSpace});
        // A rectangle starting outside the texture is only recorded, as a device refuses it.
        if (mipLevel != 0 || width <= 0 || height <= 0 || x < 0 || y < 0 || dataSize < width * height)
            return;
        Canvas& canvas = canvases[texture.m_ID];
        Grow(canvas, x + width, y + height);
        for (int row = 0; row < height; ++row)
            std::copy(data + static_cast<size_t>(row) * width, data + static_cast<size_t>(row + 1) * width,
                      canvas.pixels.begin() + static_cast<size_t>(y + row) * canvas.width + x);
    }

    const Canvas& CanvasOf(TextureID texture) { return canvases[texture.m_ID]; }

    std::vector<Upload> uploads;
    std::map<uint32_t, Canvas> canvases;

private:
    static void Grow(Canvas& canvas, int width, int height)
    {
        if (width <= canvas.width && height <= canvas.height)
            return;
        const int newWidth = std::max(width, canvas.width);
        const int newHeight = std::max(height, canvas.height);
        std::vector<uint8_t> pixels(static_cast<size_t>(newWidth) * newHeight, 0);
        for (int row = 0; row < canvas.height; ++row)
            std::copy(canvas.pixels.begin() + static_cast<size_t>(row) * canvas.width,
                      canvas.pixels.begin() + static_cast<size_t>(row + 1) * canvas.width,
                      pixels.begin() + static_cast<size_t>(row) * newWidth);
        canvas = {newWidth, newHeight, std::move(pixels)};
    }
};
