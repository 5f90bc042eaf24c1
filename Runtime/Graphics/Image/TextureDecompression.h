#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"

// Decodes one compressed image of width x height into RGBA32 pixels of a
// destination destWidth x destHeight (rows of destWidth x 4 bytes, both
// edges at least the format's block edge). The DXT family, the four PVRTC
// formats, ETC1 and ETC2 RGB, RGB with 1-bit alpha and RGBA decode (PVRTC and
// ETC read no more than the image size of width x height); the other
// compressed families (ATC, EAC, ASTC) have no software decoder and return
// false without writing, as does any uncompressed format.
bool DecompressNativeTextureFormat(TextureFormat format, int width, int height, const uint8_t* source, int destWidth,
                                   int destHeight, uint8_t* destination);
