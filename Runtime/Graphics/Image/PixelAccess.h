#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Image/PixelImage.h"

// Single-pixel reads, writes and samples of texture images. clamp is the
// texture's wrap mode: non-zero clamps coordinates to the image, zero repeats
// it. Errors are logged and give a neutral value (white).

void SetImagePixel(const PixelImage& image, int x, int y, int clamp, const ColorRGBA& colour);
PackedColorRGBA ReadPixel32(const uint8_t* pixels, int width, int height, TextureFormat format, int clamp, int x, int y);
ColorRGBA SampleImageBilinear(const uint8_t* pixels, int width, int height, TextureFormat format, int clamp, float u,
                              float v);
bool ReadPixelRect(const uint8_t* pixels, int width, int height, TextureFormat format, int x, int y, int rectWidth,
                   int rectHeight, ColorRGBA* output);

// The coordinate rule of the reads and writes above for one axis.
int WrapPixelCoordinate(int64_t coordinate, int size, int clamp);
