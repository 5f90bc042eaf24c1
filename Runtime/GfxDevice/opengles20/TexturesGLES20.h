#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

// How OpenGL ES 2.0 takes each TextureFormat, and the texture uploads of the
// ES 2.0 device. Formats the context cannot take go up in another one:
// compressed ones decoded to RGBA32 on the processor, uncompressed ones
// converted to the format's target.

struct GLES20UploadFormat
{
    TextureFormat format;
    bool compressed; // stored with glCompressedTexImage2D
    bool decode;     // decoded in software before the upload
};

struct GLES20FormatRow
{
    int glFormat;     // 0 or below: none
    int glFormatSRGB; // used for colour space 1 and 2
    int glType;
    TextureFormat conversionTarget; // 0 means RGBA32
};

const GLES20FormatRow& GetGLES20FormatRow(TextureFormat format);
// Prints the console warning of a compressed family that must be decoded.
GLES20UploadFormat ChooseUploadFormatGLES20(TextureFormat format);
// Internal format and byte size of one compressed level.
void GetCompressedLevelInfoGLES20(TextureFormat format, bool sRGB, int width, int height, int& internalFormat,
                                  int& size);

void UploadTexture2DGLES20(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                           TextureFormat format, int mipCount, uint32_t uploadFlags, int skippedMipLevels,
                           int colorSpace);
void UploadTextureSubData2DGLES20(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                  int height, TextureFormat format, int colorSpace);
// Six faces, each a full mip chain, face i at i x faceDataSize.
void UploadTextureCubeGLES20(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                             int mipCount, int colorSpace);
