#pragma once
// A player's photo as the social kit hands it over: a 2 x 1 PNG file (a red
// pixel, then a green one) written by the engine's encoder.
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Containers.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"

namespace SocialTest
{
inline std::vector<uint8_t> RedGreenPhotoFile()
{
    uint8_t pixels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    const PixelImage image(2, 1, 8, RGBA32, pixels);
    DynamicArray<uint8_t> png(kMemDynamicArray);
    EXPECT_TRUE(EncodeImageToPNG(image, png));
    return std::vector<uint8_t>(png.begin(), png.end());
}
} // namespace SocialTest
