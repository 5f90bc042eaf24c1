/*
 * Answers questions about a texture format id from one table and a set of id ranges, without any
 * state. The range tests depend on the enum's numbering, so a new or renumbered id means checking
 * each of them as well as the table.
 */
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
const int kTextureFormatCount = 60;
// Ids 20 to 59 have no initialiser and are therefore zero, which is the answer for compressed
// formats.
const uint8_t kBytesPerPixel[kTextureFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, // 0-9
    0, 0, 0, 2, 4, 0, 0, 8, 0, 0,  // 10-19
};
} // namespace

int GetBytesPerPixel(TextureFormat format)
{
    // An enum variable can hold any 32-bit number, so the index is checked before the table is
    // read.
    if (format < 0 || format >= kTextureFormatCount)
        return 0;
    return kBytesPerPixel[format];
}

int ComputeRowBytes(int width, TextureFormat format)
{
    return width * GetBytesPerPixel(format);
}

bool IsValidTextureFormat(TextureFormat format)
{
    // Leaves out 15, 16, 18 to 29 and 37.
    return (format >= 1 && format <= 14) || format == RGBAHalf || (format >= 30 && format <= 36) ||
           (format >= 38 && format <= 59);
}

bool IsCompressedTextureFormat(TextureFormat format)
{
    return (format >= DXT1 && format <= DXT5) || (format >= 30 && format <= 36) || (format >= 38 && format <= 59);
}

int GetTextureFormatBlockSize(TextureFormat format)
{
    switch (format)
    {
    case DXT1:
    case DXT3:
    case DXT5:
    case ETC_RGB4:
    case ATC_RGB4:
    case ATC_RGBA8:
        return 4;
    default:
        return (format >= EAC_R && format <= ETC2_RGBA8) ? 4 : 1;
    }
}

int GetMinTextureBlockSize(TextureFormat format)
{
    // PVRTC has to be handled first, since the fallback below would give 1 for it.
    if (format == PVRTC_RGB2 || format == PVRTC_RGBA2)
        return 16;
    if (format == PVRTC_RGB4 || format == PVRTC_RGBA4)
        return 8;
    return GetTextureFormatBlockSize(format);
}

const char* GetTextureFormatFamilyName(TextureFormat format)
{
    if (format >= DXT1 && format <= DXT5)
        return "DXT";
    if (format >= PVRTC_RGB2 && format <= PVRTC_RGBA4)
        return "PVRTC";
    if (format == ETC_RGB4)
        return "ETC1";
    if (format == ATC_RGB4 || format == ATC_RGBA8)
        return "ATC";
    if (format >= EAC_R && format <= EAC_RG_SIGNED)
        return "EAC";
    if (format >= ETC2_RGB && format <= ETC2_RGBA8)
        return "ETC2";
    return nullptr;
}
