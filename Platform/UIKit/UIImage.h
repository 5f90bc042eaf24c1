#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A decoded picture: RGBA8 pixels, top row first, and the scale its file
// name gives ("@2x", "@3x"; 1 otherwise). Its size in points is its pixel
// size divided by the scale.
class UIImage
{
public:
    UIImage(uint32_t pixelWidth, uint32_t pixelHeight, float scale, std::vector<uint8_t> rgba);

    // The PNG file at `path`; null when there is none, and null with an
    // error on stderr when the file is not a PNG the decoder can read.
    static std::shared_ptr<UIImage> ImageWithContentsOfFile(const std::string& path);

    uint32_t PixelWidth() const { return m_PixelWidth; }
    uint32_t PixelHeight() const { return m_PixelHeight; }
    float Scale() const { return m_Scale; }
    float PointWidth() const { return static_cast<float>(m_PixelWidth) / m_Scale; }
    float PointHeight() const { return static_cast<float>(m_PixelHeight) / m_Scale; }
    const std::vector<uint8_t>& Pixels() const { return m_Pixels; }

private:
    uint32_t m_PixelWidth;
    uint32_t m_PixelHeight;
    float m_Scale;
    std::vector<uint8_t> m_Pixels;
};

// The scale a resource's file name carries: 2 for "name@2x.png" (also
// "name@2x~ipad.png"), 3 for "@3x", else 1.
float ImageScaleFromFileName(const std::string& path);
