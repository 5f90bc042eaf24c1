#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"

// Bytes of one 4 x 4 block: 8 for DXT1, 16 for DXT3 and DXT5.
int DXTBlockBytes(TextureFormat format);

// Decodes one DXT1, DXT3 or DXT5 block into 16 RGBA32 texels, row by row
// (texel (x, y) at bytes 4 x (y x 4 + x)). False, writing nothing, for any
// other format.
bool DecodeDXTBlock(TextureFormat format, const uint8_t* block, uint8_t* rgba);
