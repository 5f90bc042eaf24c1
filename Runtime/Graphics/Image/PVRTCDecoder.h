#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"

// Software decoder of PVRTC (version 1) images into RGBA32 pixels, for devices
// that cannot sample the format and for reading texture pixels back.
//
// The source is a grid of 64-bit blocks (a 32-bit modulation word, then a
// 32-bit colour word, both little-endian) in Morton order; a block covers 8 x 4
// pixels at 2 bits per pixel and 4 x 4 at 4 bits per pixel, and the grid has
// at least 2 blocks each way. Every pixel blends the two colours of the four
// blocks around it, weighted by its own modulation value; positions wrap
// around the image.
//
// The destination holds rows of destWidth pixels; the top-left
// min(width, destWidth) x min(height, destHeight) pixels are written, the rest
// is left as it was. False, writing nothing, for another format, a side that
// is not a power of two (or above 32768), a source shorter than the whole
// block grid (a null source has no bytes) or a missing destination.
bool DecompressPVRTCImage(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceLength,
                          int destWidth, int destHeight, uint8_t* destination);

// The compressed-texture decoder of the texture code: the four PVRTC formats
// decode here, the three ETC2 formats go to the ETC2 decoders with the same
// arguments; every other format answers false and writes nothing.
bool DecompressPVRTC(TextureFormat format, int width, int height, const uint8_t* source, size_t sourceLength,
                     int destWidth, int destHeight, uint8_t* destination);
