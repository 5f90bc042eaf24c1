#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/Core/Containers.h"

class PixelImage;
class Texture2D;

// PNG and JPEG files held in memory turned into texture pixels, and CPU
// images written as PNG files. Files keep their top row first, textures their
// bottom row first: every decoder and the encoder reverse the row order.

// Decodes JPEG or PNG bytes into the texture and uploads it. Bytes that
// neither decoder takes leave an 8 x 8 RGB24 error image (a red question mark
// on white) in the texture; the result is true either way, false only when a
// log handler destroyed the texture meanwhile. With makeNonReadable the
// texture drops its pixels after the upload.
bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool makeNonReadable);

// Decode into mip 0 of image 0 (RGB24 for JPEG, ARGB32 for PNG),
// re-initialising the texture with its current mip setting when its size or
// format differs. They do not upload. Files above 10000 pixels a side, or
// whose size the input bytes could not encode, are refused with a logged error.
bool DecodeJPEGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);
bool DecodePNGIntoTexture(Texture2D& texture, const uint8_t* data, size_t size);

// Appends a PNG file (RGB for RGB24, RGB565 and BGR24 images, else RGBA) of
// the image to output; true when output holds any bytes afterwards.
bool EncodeImageToPNG(const PixelImage& image, DynamicArray<uint8_t>& output);
// Encodes and writes a new file; false when encoding or writing fails.
bool SaveImageAsPNGFile(const PixelImage& image, const std::string& path);

// The error image's 192 bytes, bottom row first.
const uint8_t* GetImageDecodeErrorPixels();
