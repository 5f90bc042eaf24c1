#pragma once

// Pixel-format ids of textures, CPU images and uploads (stored as is in
// serialized textures). Ids 0, 15, 16, 18-29 and 37 are not formats.
typedef int TextureFormat;

enum
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatAlpha16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRGBAHalf = 17,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_SET1_4x4 = 48,
    kTexFormatASTC_SET1_12x12 = 53,
    kTexFormatASTC_SET2_4x4 = 54,
    kTexFormatASTC_SET2_12x12 = 59,
    kTexFormatCount = 60,
};

// Bytes per pixel of an uncompressed format; 0 for compressed formats,
// non-formats and ids outside 0-59.
int GetBytesPerPixel(TextureFormat format);
int ComputeRowBytes(int width, TextureFormat format);
bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// Edge that texture sizes are rounded up to before they reach the GPU.
int GetTextureFormatBlockSize(TextureFormat format);
// Smallest edge a software decoder works on (PVRTC 16 or 8, 4x4 blocks 4).
int GetMinTextureBlockSize(TextureFormat format);
// Spare bytes the CPU image buffers keep behind their pixels.
inline int ImageBufferPadding() { return 16; }

// The compression family named in device messages ("DXT", "PVRTC", "ETC1",
// "ATC", "EAC", "ETC2"); null for other formats.
const char* GetTextureFormatFamilyName(TextureFormat format);

// Storage of one w x h image, and of its whole mip chain.
int ComputeImageSize(int width, int height, TextureFormat format);
int ComputeMipChainSize(int width, int height, TextureFormat format);
// 1 + floor(log2(max(w, h, d))).
int CountMipLevels(int width, int height, int depth);
