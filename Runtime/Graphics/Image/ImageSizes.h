#pragma once
#include "Runtime/Graphics/Image/TextureFormat.h"

// 1 + floor(log2(max(width, height, depth))); 0 when all three are 0.
int CountMipLevels(int width, int height, int depth);
// Byte size of one image. Sizes whose byte count does not fit 32 bits are
// logged and give 0.
int ComputeImageSize(int width, int height, TextureFormat format);
// As ComputeImageSize, with the 24-bit formats stored as four bytes per pixel.
int ComputeUploadedImageSize(int width, int height, TextureFormat format);
int ComputeMipChainSizeForCount(int width, int height, TextureFormat format, int levelCount);
int ComputeMipChainSize(int width, int height, TextureFormat format);
// Byte position of mip level `level` in a chain laid out from the largest level.
int ComputeMipOffset(int width, int height, TextureFormat format, int level);
