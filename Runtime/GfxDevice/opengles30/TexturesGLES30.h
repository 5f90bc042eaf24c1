#pragma once
// How OpenGL ES 3.0 stores each TextureFormat: natively, natively
// compressed, or after a conversion on the CPU.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

// The key a texture's memory is tracked under in the GPU allocation records.
inline const void* TextureMemoryKey(TextureID texture)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID));
}

struct UploadFormatRowGLES30
{
    enum Kind { kNoRow = 0, kUncompressed = 1, kConverted = 2, kCompressed = 3 };
    int kind = kNoRow;
    unsigned internalFormat = 0;
    unsigned internalFormatSRGB = 0; // 0: none
    unsigned format = 0;
    unsigned type = 0;
    TextureFormat convertTo = static_cast<TextureFormat>(0);
};

UploadFormatRowGLES30 GetUploadFormatRowGLES30(TextureFormat format);
// "PVRTC", "DXT", "ETC1", "ATC", "EAC", "ETC2" or "UNKNOWN".
const char* CompressedFormatFamilyName(TextureFormat format);
