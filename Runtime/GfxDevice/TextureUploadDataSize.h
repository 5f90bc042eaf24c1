#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/TextureFormat.h"

// How much of the caller's data a texture upload reads. The threaded device
// hands the render thread a copy of exactly the bytes it was given, so an
// upload works this out first and refuses data that does not cover it.

// Edge of mip level `level`: halved per level, never below 1.
int MipLevelEdge(int edge, int level);

// Bytes of `levels` levels from a width x height base laid out back to back,
// each level `depth` slices deep (halved per level when `halveDepth`).
// -1 when a level of a format that has storage is too large to size.
int64_t MipChainDataBytes(int width, int height, int depth, bool halveDepth, TextureFormat format, int levels);

// True when `needed` is known (not negative) and within `dataSize`. Otherwise
// logs "<device>: <what> texture data of N bytes is too short for WxHxD with
// L levels" and gives false.
bool UploadDataCovers(const char* device, int dataSize, int64_t needed, const char* what, int width, int height,
                      int depth, int levels);
