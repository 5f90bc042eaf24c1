#pragma once
#include <cstdint>

// The pixel-format id every texture, CPU image and upload carries; stored as a
// plain 32-bit integer in serialized textures.
enum TextureFormat : int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    ARGBFloat = 6,
    RGB565 = 7,
    BGR24 = 8,
    Alpha16 = 9,
    DXT1 = 10,
    DXT3 = 11,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RGBAHalf = 17,
    PVRTC_RGB2 = 30,
    PVRTC_RGBA2 = 31,
    PVRTC_RGB4 = 32,
    PVRTC_RGBA4 = 33,
    ETC_RGB4 = 34,
    ATC_RGB4 = 35,
    ATC_RGBA8 = 36,
    EAC_R = 41,
    EAC_R_SIGNED = 42,
    EAC_RG = 43,
    EAC_RG_SIGNED = 44,
    ETC2_RGB = 45,
    ETC2_RGBA1 = 46,
    ETC2_RGBA8 = 47,
    ASTC_SET1_4x4 = 48,
    ASTC_SET1_5x5 = 49,
    ASTC_SET1_6x6 = 50,
    ASTC_SET1_8x8 = 51,
    ASTC_SET1_10x10 = 52,
    ASTC_SET1_12x12 = 53,
    ASTC_SET2_4x4 = 54,
    ASTC_SET2_5x5 = 55,
    ASTC_SET2_6x6 = 56,
    ASTC_SET2_8x8 = 57,
    ASTC_SET2_10x10 = 58,
    ASTC_SET2_12x12 = 59,
};

// Bytes per pixel of an uncompressed format; 0 for compressed ids and non-formats.
int GetBytesPerPixel(TextureFormat format);
// width x bytes per pixel.
int ComputeRowBytes(int width, TextureFormat format);
bool IsValidTextureFormat(TextureFormat format);
bool IsCompressedTextureFormat(TextureFormat format);
// Edge that texture sizes are rounded up to before they reach the GPU: 4 for
// the 4 x 4 block formats (DXT, ETC1, ATC, EAC and ETC2), 1 for the others
// (PVRTC and ASTC included).
int GetTextureFormatBlockSize(TextureFormat format);
// Smallest edge a software decoder works on (PVRTC 16 or 8, 4 x 4 blocks 4).
int GetMinTextureBlockSize(TextureFormat format);
// Spare bytes the CPU image buffers keep behind their pixels.
inline int ImageBufferPadding()
{
    return 16;
}
// The compression family named in device messages ("DXT", "PVRTC", "ETC1",
// "ATC", "EAC", "ETC2"); null for other formats.
const char* GetTextureFormatFamilyName(TextureFormat format);
