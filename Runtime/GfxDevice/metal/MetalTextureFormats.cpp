/*
 * Three switch tables translate the engine's format values into Metal pixel formats and back. The
 * upload table also names the engine format the data must be in first, so a caller compares that
 * with its own format to decide whether to convert. Unknown values end at MTLPixelFormatInvalid in
 * the first two tables, which callers test before making a texture; the readback table has no such
 * answer and falls back to BGRA32.
 */
#include "Runtime/GfxDevice/metal/MetalTextureFormats.h"
#include "Platform/Metal/Metal.h"

MetalUploadFormat MetalUploadFormatFor(TextureFormat format)
{
    switch (format)
    {
    case Alpha8:
        return {Alpha8, MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm};
    case ARGB4444:
    // Both 4-bit orders share one pixel format, so ARGB4444 data is converted to RGBA4444 before
    // the upload, while RGBA4444 goes up as it is.
    case RGBA4444:
        return {RGBA4444, MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm};
    // Metal has no 24-bit pixel format, so RGB24 and BGR24 grow from 3 to 4 bytes a pixel: a 4x4
    // image goes from 48 to 64 bytes.
    case RGB24:
    case ARGB32:
    case BGR24:
    case RGBA32:
        return {RGBA32, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB};
    case ARGBFloat:
        return {ARGBFloat, MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float};
    case RGB565:
        return {RGB565, MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm};
    case Alpha16:
        return {Alpha16, MTLPixelFormatR16Unorm, MTLPixelFormatR16Unorm};
    case BGRA32:
        return {BGRA32, MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB};
    case RGBAHalf:
        return {RGBAHalf, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float};
    // From here on uploadFormat equals the format passed in, so compressed blocks are uploaded
    // unconverted.
    case PVRTC_RGB2:
        return {format, MTLPixelFormatPVRTC_RGB_2BPP, MTLPixelFormatPVRTC_RGB_2BPP_sRGB};
    case PVRTC_RGBA2:
        return {format, MTLPixelFormatPVRTC_RGBA_2BPP, MTLPixelFormatPVRTC_RGBA_2BPP_sRGB};
    case PVRTC_RGB4:
        return {format, MTLPixelFormatPVRTC_RGB_4BPP, MTLPixelFormatPVRTC_RGB_4BPP_sRGB};
    case PVRTC_RGBA4:
        return {format, MTLPixelFormatPVRTC_RGBA_4BPP, MTLPixelFormatPVRTC_RGBA_4BPP_sRGB};
    case EAC_R:
        return {format, MTLPixelFormatEAC_R11Unorm, MTLPixelFormatEAC_R11Unorm};
    case EAC_R_SIGNED:
        return {format, MTLPixelFormatEAC_R11Snorm, MTLPixelFormatEAC_R11Snorm};
    case EAC_RG:
        return {format, MTLPixelFormatEAC_RG11Unorm, MTLPixelFormatEAC_RG11Unorm};
    case EAC_RG_SIGNED:
        return {format, MTLPixelFormatEAC_RG11Snorm, MTLPixelFormatEAC_RG11Snorm};
    case ETC2_RGB:
        return {format, MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB};
    case ETC2_RGBA1:
        return {format, MTLPixelFormatETC2_RGB8A1, MTLPixelFormatETC2_RGB8A1_sRGB};
    case ETC2_RGBA8:
        return {format, MTLPixelFormatEAC_RGBA8, MTLPixelFormatEAC_RGBA8_sRGB};
    default:
        return {format, MTLPixelFormatInvalid, MTLPixelFormatInvalid};
    }
}

uint32_t MetalRenderTargetPixelFormat(int format, bool srgb)
{
    // The srgb argument changes the answer only for 0, 20, 7 and 16; the other formats return the
    // same value either way.
    switch (format)
    {
    case 0:
    case 20:
        return srgb ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
    case 2:
        return MTLPixelFormatRGBA16Float;
    case 4:
        return MTLPixelFormatB5G6R5Unorm;
    case 5:
        return MTLPixelFormatABGR4Unorm;
    case 6:
        return MTLPixelFormatA1BGR5Unorm;
    case 7:
        return srgb ? MTLPixelFormatRGBA8Unorm_sRGB : MTLPixelFormatRGBA8Unorm;
    case 8:
        return MTLPixelFormatRGB10A2Unorm;
    case 9:
        return MTLPixelFormatRG11B10Float;
    case 11:
        return MTLPixelFormatRGBA32Float;
    case 12:
        return MTLPixelFormatRG32Float;
    case 13:
        return MTLPixelFormatRG16Float;
    case 14:
        return MTLPixelFormatR32Float;
    case 15:
        return MTLPixelFormatR16Float;
    case 16:
        return srgb ? MTLPixelFormatR8Unorm_sRGB : MTLPixelFormatR8Unorm;
    case 17:
        return MTLPixelFormatRGBA32Uint;
    case 18:
        return MTLPixelFormatRG32Uint;
    case 19:
        return MTLPixelFormatR32Uint;
    default:
        return MTLPixelFormatInvalid;
    }
}

TextureFormat MetalReadbackFormat(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatRGBA16Float:
        return RGBAHalf;
    case MTLPixelFormatRGBA8Unorm:
    // Both variants store the same bytes, so sRGB data is read back still encoded.
    case MTLPixelFormatRGBA8Unorm_sRGB:
        return RGBA32;
    default:
        return BGRA32;
    }
}
