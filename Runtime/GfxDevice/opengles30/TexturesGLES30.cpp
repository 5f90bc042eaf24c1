/*
 * Uploads 2D, cube and 3D textures to OpenGL ES 3.0, for formats that GL takes as they are and for
 * those the CPU has to rework first. An upload looks up the format's row, lets ChoosePath turn the
 * row and the device caps into a path, then creates and binds the GL texture before it looks at
 * the data. Once the data size has been checked, 2D images and cube faces go through UploadLevels,
 * while 3D textures have a loop of their own and refuse compressed formats. Full uploads end by
 * setting the highest mip level and replacing the texture's memory record; rectangle updates do
 * neither, since they write into storage that already exists.
 */
#include "Runtime/GfxDevice/opengles30/TexturesGLES30.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/TextureUploadDataSize.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles30/GfxDeviceGLES30.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

namespace
{
typedef UploadFormatRowGLES30 Row;

// An srgb of 0 says there is no sRGB variant; UploadLevels then uses internalFormat even for an
// sRGB texture.
Row Uncompressed(unsigned internalFormat, unsigned srgb, unsigned format, unsigned type)
{
    Row row;
    row.kind = Row::kUncompressed;
    row.internalFormat = internalFormat;
    row.internalFormatSRGB = srgb;
    row.format = format;
    row.type = type;
    return row;
}

// The GL fields stay 0 here: an upload takes them from the target's row, through TargetRow.
Row Converted(TextureFormat target)
{
    Row row;
    row.kind = Row::kConverted;
    row.convertTo = target;
    return row;
}

// format and type stay 0, because the compressed GL calls describe their data by the internal
// format alone.
Row Compressed(unsigned internalFormat, unsigned srgb = 0)
{
    Row row;
    row.kind = Row::kCompressed;
    row.internalFormat = internalFormat;
    row.internalFormatSRGB = srgb;
    return row;
}

// The rows a conversion can land on (RGBAHalf has no row of its own).
Row TargetRow(TextureFormat target)
{
    if (target == RGBAHalf)
        return Uncompressed(GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT);
    // One lookup is enough: the table converts to RGBA32, RGB24 or RGBAHalf, and the first two
    // have uncompressed rows, so a conversion never leads to another one. A new conversion target
    // has to keep to this.
    return GetUploadFormatRowGLES30(target);
}

bool IsSRGB(int colorSpace)
{
    return colorSpace == 1 || colorSpace == 2;
}

const char* const kDeviceName = "OpenGL ES 3.0";

int RoundUp4(int value)
{
    // Adding 3 and clearing the low two bits gives the next multiple of 4: 1 becomes 4, 4 stays 4
    // and 6 becomes 8.
    return (value + 3) & ~3;
}

// The software decoder of this device: the PVRTC and ETC2 families only.
bool DecodeLevel(TextureFormat format, int width, int height, const uint8_t* source, int destWidth, int destHeight,
                 uint8_t* destination)
{
    // The range tests depend on the enumerators of each family standing next to each other. For
    // other formats the function returns false and leaves destination untouched.
    const bool decodable = (format >= PVRTC_RGB2 && format <= PVRTC_RGBA4) || (format >= ETC2_RGB && format <= ETC2_RGBA8);
    if (!decodable)
        return false;
    return DecompressNativeTextureFormat(format, width, height, source, destWidth, destHeight, destination);
}

enum UploadPath { kPathUncompressed, kPathCompressed, kPathConverted, kPathDecoded, kPathNone };

// Picks the path from the row's kind and, for compressed rows, from what the device supports. With
// allowDecode false an unsupported compressed format stays on the compressed path, and the caller
// has to deal with it. The warnings are printed on every call, so once per upload and not once per
// format.
UploadPath ChoosePath(TextureFormat format, const Row& row, bool allowDecode)
{
    switch (row.kind)
    {
    case Row::kCompressed:
        // The bounds test comes first because format indexes the caps array; a value outside the
        // array counts as supported.
        if (format >= 0 && static_cast<int>(format) < static_cast<int>(GraphicsCapabilities::kTextureFormatCount) && !GetGraphicsCaps().supportsTextureFormat[format])
        {
            ConsolePrint("WARNING: %s compressed texture format not supported, decompressing!\n",
                         CompressedFormatFamilyName(format));
            return allowDecode ? kPathDecoded : kPathCompressed;
        }
        return kPathCompressed;
    case Row::kConverted:
        ConsolePrint("WARNING: no native support for texture format %d, converting to %d!\n", static_cast<int>(format),
                     static_cast<int>(row.convertTo));
        return kPathConverted;
    case Row::kUncompressed: return kPathUncompressed;
    default: return kPathNone;
    }
}

void RecordTextureMemory(TextureID texture, int64_t bytes)
{
    // The old record goes first, so uploading a texture again replaces its size instead of adding
    // to it. A negative size is raised to 0, as the cast to size_t would turn it into a huge one.
    UntrackGpuAllocation(TextureMemoryKey(texture));
    TrackGpuAllocation(TextureMemoryKey(texture), static_cast<size_t>(std::max<int64_t>(bytes, 0)), nullptr, __FILE__,
                       __LINE__);
}

// Name, binding on unit 0 and tight unpacking: the common start of every upload.
void PrepareTexture(GfxDeviceGLES30& device, TextureID texture, int dimension)
{
    // A lookup of 0 means the texture has no GL name yet. The new name is registered before
    // SetTexture is given the id, and later uploads reuse it.
    if (TextureIdMap::Lookup(texture) == 0)
    {
        GLuint name = 0;
        GetGL().GenTextures(1, &name);
        TextureIdMap::Register(texture, name);
    }
    device.SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    // Rows come without padding. An RGB24 row of 3 pixels has 9 bytes, and with GL's default
    // alignment of 4 the next row would be read from byte 12.
    GetGLESStateShadow().PixelStore(GL_UNPACK_ALIGNMENT, 1);
}

// Uploads the levels of one 2D image (or cube face) by the chosen path;
// returns the bytes stored.
int64_t UploadLevels(GLenum target, UploadPath path, TextureFormat format, const Row& row, bool sRGB, int width,
                     int height, int levels, const uint8_t* data)
{
    GLESFunctions& gl = GetGL();
    int64_t stored = 0;
    switch (path)
    {
    case kPathUncompressed:
    {
        // A format without an sRGB variant falls back to its linear one without a message.
        const unsigned internalFormat = sRGB && row.internalFormatSRGB != 0 ? row.internalFormatSRGB : row.internalFormat;
        for (int level = 0; level < levels; ++level)
        {
            const int w = MipLevelEdge(width, level), h = MipLevelEdge(height, level);
            // Levels lie back to back in the data, so the size of this level is also the step to
            // the next.
            const int bytes = ComputeImageSize(w, h, format);
            gl.TexImage2D(target, level, static_cast<GLint>(internalFormat), w, h, 0, row.format, row.type, data);
            data += bytes;
            stored += bytes;
        }
        break;
    }
    case kPathCompressed:
    {
        const unsigned internalFormat = sRGB && row.internalFormatSRGB != 0 ? row.internalFormatSRGB : row.internalFormat;
        for (int level = 0; level < levels; ++level)
        {
            const int w = MipLevelEdge(width, level), h = MipLevelEdge(height, level);
            const int bytes = ComputeImageSize(w, h, format);
            gl.CompressedTexImage2D(target, level, internalFormat, w, h, 0, bytes, data);
            data += bytes;
            stored += bytes;
        }
        break;
    }
    case kPathConverted:
    {
        const TextureFormat targetFormat = row.convertTo;
        const Row converted = TargetRow(targetFormat);
        // The buffer is sized for the first level, the largest, and reused for the smaller ones.
        std::vector<uint8_t> buffer(static_cast<size_t>(ComputeImageSize(width, height, targetFormat)), 0);
        for (int level = 0; level < levels; ++level)
        {
            const int w = MipLevelEdge(width, level), h = MipLevelEdge(height, level);
            // The cast only satisfies PixelImage's pointer type: this image serves as the source
            // of the blit, and the texels are written to buffer.
            PixelImage source(w, h, ComputeRowBytes(w, format), format, const_cast<uint8_t*>(data));
            PixelImage destination(w, h, ComputeRowBytes(w, targetFormat), targetFormat, buffer.data());
            destination.BlitFrom(source, 0);
            gl.TexImage2D(target, level, static_cast<GLint>(converted.internalFormat), w, h, 0, converted.format,
                          converted.type, buffer.data());
            // The data advances by the source format's size while the count grows by the target's.
            // A 4x4 level of ARGBFloat takes 256 bytes from data and adds 128 as RGBAHalf.
            data += ComputeImageSize(w, h, format);
            stored += ComputeImageSize(w, h, targetFormat);
        }
        break;
    }
    case kPathDecoded:
    {
        // The decoder delivers RGBA bytes, so the internal format is chosen here and not from the
        // row, which describes the compressed form.
        const GLint internalFormat = sRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8;
        // Blocks are decoded whole, so the buffer needs edges that are multiples of 4: a 6x6 image
        // gets room for 8x8 pixels.
        const int raisedWidth = RoundUp4(width), raisedHeight = RoundUp4(height);
        std::vector<uint8_t> buffer(static_cast<size_t>(raisedWidth) * raisedHeight * 4, 0);
        for (int level = 0; level < levels; ++level)
        {
            const int w = MipLevelEdge(width, level), h = MipLevelEdge(height, level);
            const int rw = RoundUp4(w), rh = RoundUp4(h);
            // A failed level is reported and the loop goes on, so the level still gets its storage
            // and data still moves on to the next one.
            if (!DecodeLevel(format, w, h, data, rw, rh, buffer.data()))
                ErrorString("Decompressing level " + std::to_string(level) + " failed!");
            // The buffer holds rows of the raised width: unpack with that length.
            GetGLESStateShadow().PixelStore(GL_UNPACK_ROW_LENGTH, rw);
            gl.TexImage2D(target, level, internalFormat, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
            // The row length is GL state that outlives this call; left set, it would skew the next
            // upload that expects tight rows.
            GetGLESStateShadow().PixelStore(GL_UNPACK_ROW_LENGTH, 0);
            data += ComputeImageSize(w, h, format);
            // The count uses the raised size: a 2x2 level adds 4 * 4 * 4 = 64 bytes.
            stored += static_cast<int64_t>(rw) * rh * 4;
        }
        break;
    }
    default: break;
    }
    return stored;
}
} // namespace

// Maps a format to the way it is stored. A format that matches no case and neither ASTC range gets
// a default row of kind kNoRow, which ChoosePath turns into kPathNone; the uploads then stop after
// binding the texture.
UploadFormatRowGLES30 GetUploadFormatRowGLES30(TextureFormat format)
{
    switch (format)
    {
    case Alpha8: return Uncompressed(GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE);
    // Stored with alpha first: the GL layout has it last.
    case ARGB4444: return Converted(RGBA32);
    case RGB24: return Uncompressed(GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
    case RGBA32: return Uncompressed(GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case ARGB32: return Converted(RGBA32);
    // Four floats alpha first: reordered into the half floats GL_RGBA16F takes.
    case ARGBFloat: return Converted(RGBAHalf);
    case RGB565: return Uncompressed(GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case BGR24: return Converted(RGB24);
    // Two bytes per pixel go up as a luminance and alpha pair.
    case Alpha16: return Uncompressed(GL_LUMINANCE_ALPHA, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE);
    // Among the compressed rows only the three DXT ones carry an sRGB format.
    case DXT1: return Compressed(0x83F0, 0x8C4C);
    case DXT3: return Compressed(0x83F2, 0x8C4E);
    case DXT5: return Compressed(0x83F3, 0x8C4F);
    case RGBA4444: return Uncompressed(GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    // The BGRA extension wants the same enum as internal format and as format.
    case BGRA32: return Uncompressed(GL_BGRA_EXT, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE);
    case PVRTC_RGB2: return Compressed(0x8C01);
    case PVRTC_RGBA2: return Compressed(0x8C03);
    case PVRTC_RGB4: return Compressed(0x8C00);
    case PVRTC_RGBA4: return Compressed(0x8C02);
    // This is the internal format of ETC2_RGB as well, since ETC2 decoders also read ETC1 data.
    case ETC_RGB4: return Compressed(0x9274);
    case ATC_RGB4: return Compressed(0x8C92);
    case ATC_RGBA8: return Compressed(0x87EE);
    case EAC_R: return Compressed(0x9270);
    case EAC_R_SIGNED: return Compressed(0x9271);
    case EAC_RG: return Compressed(0x9272);
    case EAC_RG_SIGNED: return Compressed(0x9273);
    case ETC2_RGB: return Compressed(0x9274);
    case ETC2_RGBA1: return Compressed(0x9276);
    case ETC2_RGBA8: return Compressed(0x9278);
    default: break;
    }
    // Both ASTC sets share these six entries, indexed by the distance from the set's first
    // enumerator: ASTC_SET1_4x4 and ASTC_SET2_4x4 both give index 0 and 0x93B0. The enumerators of
    // each set must stay contiguous and in the order of this array.
    static const unsigned kAstc[6] = {0x93B0, 0x93B2, 0x93B4, 0x93B7, 0x93BB, 0x93BD};
    if (format >= ASTC_SET1_4x4 && format <= ASTC_SET1_12x12)
        return Compressed(kAstc[format - ASTC_SET1_4x4]);
    if (format >= ASTC_SET2_4x4 && format <= ASTC_SET2_12x12)
        return Compressed(kAstc[format - ASTC_SET2_4x4]);
    return Row();
}

// Names the family for ChoosePath's warning. ASTC has no test here and ends up as "UNKNOWN".
const char* CompressedFormatFamilyName(TextureFormat format)
{
    if (format >= PVRTC_RGB2 && format <= PVRTC_RGBA4)
        return "PVRTC";
    if (format >= DXT1 && format <= DXT5)
        return "DXT";
    if (format == ETC_RGB4)
        return "ETC1";
    if (format == ATC_RGB4 || format == ATC_RGBA8)
        return "ATC";
    if (format >= EAC_R && format <= EAC_RG_SIGNED)
        return "EAC";
    if (format >= ETC2_RGB && format <= ETC2_RGBA8)
        return "ETC2";
    return "UNKNOWN";
}

// Uploads the chain from the first level that is not skipped, which becomes GL's level 0. With
// 256x256, 9 mips and 2 skipped, data steps over the 256 and 128 levels, the base is 64x64, and 7
// levels go up with a highest level of 6.
void GfxDeviceGLES30::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, TextureFormat format, int mipCount, uint32_t, int skippedMipLevels,
                                      int, int colorSpace)
{
    const Row row = GetUploadFormatRowGLES30(format);
    const UploadPath path = ChoosePath(format, row, true);
    PrepareTexture(*this, texture, dimension);
    // The texture already has its name and binding at this point, even when there is nothing to
    // upload.
    if (data == nullptr || path == kPathNone)
        return;
    // The skipped levels are stepped over, so the whole chain must be there.
    if (!UploadDataCovers(kDeviceName, dataSize,
                          MipChainDataBytes(width, height, 1, false, format, std::max(mipCount, 1)), "2D", width,
                          height, 1, mipCount))
        return;
    // At least the last level is kept: with 5 mips a request to skip 7 becomes 4. A mipCount of 0
    // gives 0 skipped and, below, one level.
    const int skipped = std::clamp(skippedMipLevels, 0, std::max(mipCount - 1, 0));
    for (int level = 0; level < skipped; ++level)
        data += ComputeImageSize(MipLevelEdge(width, level), MipLevelEdge(height, level), format);
    const int baseWidth = MipLevelEdge(width, skipped), baseHeight = MipLevelEdge(height, skipped);
    const int levels = std::max(mipCount - skipped, 1);
    const int64_t stored =
        UploadLevels(GL_TEXTURE_2D, path, format, row, IsSRGB(colorSpace), baseWidth, baseHeight, levels, data);
    // GL's default highest level is 1000, so a chain that ends before 1x1 would leave the texture
    // incomplete for mipmapped sampling.
    GetGL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    RecordTextureMemory(texture, stored);
}

void GfxDeviceGLES30::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, TextureFormat format, int)
{
    const Row row = GetUploadFormatRowGLES30(format);
    // The format leads to the same path as in the full upload, so the rectangle reaches GL in the
    // form the texture was stored in. The level must already have storage, as the calls below only
    // replace texels.
    const UploadPath path = ChoosePath(format, row, true);
    PrepareTexture(*this, texture, kTexDim2D);
    if (data == nullptr || width <= 0 || height <= 0 || path == kPathNone)
        return;
    if (!UploadDataCovers(kDeviceName, dataSize, MipChainDataBytes(width, height, 1, false, format, 1), "rectangle",
                          width, height, 1, 1))
        return;
    GLESFunctions& gl = GetGL();
    switch (path)
    {
    case kPathCompressed:
        // GL expects block formats such as ETC2 to be updated in whole blocks: x and y on block
        // borders, and sizes that are whole blocks or reach the level's edge.
        gl.CompressedTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.internalFormat,
                                   ComputeImageSize(width, height, format), data);
        break;
    case kPathDecoded:
    {
        const int rw = RoundUp4(width), rh = RoundUp4(height);
        std::vector<uint8_t> buffer(static_cast<size_t>(rw) * rh * 4, 0);
        if (!DecodeLevel(format, width, height, data, rw, rh, buffer.data()))
            ErrorString("Decompressing texture data failed!");
        // The decoded rows are rw pixels long: for a rectangle 6 wide, GL reads 6 pixels and steps
        // 8.
        GetGLESStateShadow().PixelStore(GL_UNPACK_ROW_LENGTH, rw);
        gl.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        GetGLESStateShadow().PixelStore(GL_UNPACK_ROW_LENGTH, 0);
        break;
    }
    case kPathConverted:
    {
        const Row converted = TargetRow(row.convertTo);
        std::vector<uint8_t> buffer(static_cast<size_t>(ComputeImageSize(width, height, row.convertTo)), 0);
        PixelImage source(width, height, ComputeRowBytes(width, format), format, const_cast<uint8_t*>(data));
        PixelImage destination(width, height, ComputeRowBytes(width, row.convertTo), row.convertTo, buffer.data());
        destination.BlitFrom(source, 0);
        gl.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, converted.format, converted.type, buffer.data());
        break;
    }
    case kPathUncompressed:
        gl.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, row.format, row.type, data);
        break;
    default: break;
    }
}

void GfxDeviceGLES30::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                        TextureFormat format, int mipCount, int colorSpace)
{
    const Row row = GetUploadFormatRowGLES30(format);
    const UploadPath path = ChoosePath(format, row, true);
    PrepareTexture(*this, texture, kTexDimCube);
    if (data == nullptr || path == kPathNone)
        return;
    const int levels = std::max(mipCount, 1);
    // Each face's levels lie within its own stride, the last one within the data.
    const int64_t faceBytes = MipChainDataBytes(size, size, 1, false, format, levels);
    // The need is five full strides plus the levels of the last face, so padding after that face
    // may be absent: a stride of 100 with 84 bytes of levels needs 584, not 600. When a face's
    // levels exceed its stride, -1 is passed instead. The product is formed in 64 bits to keep
    // large strides from overflowing.
    const bool facesFit = faceBytes >= 0 && faceBytes <= faceDataSize;
    if (!UploadDataCovers(kDeviceName, dataSize, facesFit ? 5 * static_cast<int64_t>(faceDataSize) + faceBytes : -1,
                          "cube map", size, size, 6, mipCount))
        return;
    int64_t stored = 0;
    for (int face = 0; face < 6; ++face)
    {
        // GL's six face targets are consecutive values, so the faces must lie in data in the order
        // +X, -X, +Y, -Y, +Z, -Z.
        stored += UploadLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, path, format, row, IsSRGB(colorSpace), size, size,
                               levels, data + static_cast<size_t>(face) * faceDataSize);
    }
    GetGL().TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, levels - 1);
    RecordTextureMemory(texture, stored);
}

void GfxDeviceGLES30::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                      int depth, TextureFormat format, int mipCount)
{
    const Row row = GetUploadFormatRowGLES30(format);
    const UploadPath path = ChoosePath(format, row, false);
    PrepareTexture(*this, texture, kTexDim3D);
    GLESFunctions& gl = GetGL();
    const int levels = std::max(mipCount, 1);
    int64_t stored = 0;
    // This test follows ChoosePath and PrepareTexture, so the texture is named and bound even when
    // refused, and any earlier memory record is replaced by one of 0 bytes.
    if (row.kind == Row::kCompressed)
    {
        ErrorString("Compressed 3D textures are not supported!");
        RecordTextureMemory(texture, 0);
        return;
    }
    if (data == nullptr || path == kPathNone)
        return;
    if (!UploadDataCovers(kDeviceName, dataSize, MipChainDataBytes(width, height, depth, true, format, levels), "3D",
                          width, height, depth, mipCount))
        return;
    if (path == kPathConverted)
    {
        const TextureFormat targetFormat = row.convertTo;
        const Row converted = TargetRow(targetFormat);
        // Room for all slices of the first level, since a whole level goes to GL in one call.
        std::vector<uint8_t> buffer(
            static_cast<size_t>(ComputeImageSize(width, height, targetFormat)) * static_cast<size_t>(std::max(depth, 1)), 0);
        for (int level = 0; level < levels; ++level)
        {
            const int w = MipLevelEdge(width, level), h = MipLevelEdge(height, level), d = MipLevelEdge(depth, level);
            const int sourceSlice = ComputeImageSize(w, h, format);
            const int targetSlice = ComputeImageSize(w, h, targetFormat);
            // PixelImage describes a 2D image, so each slice is converted by itself and placed
            // right behind the previous one in the buffer.
            for (int slice = 0; slice < d; ++slice)
            {
                PixelImage source(w, h, ComputeRowBytes(w, format), format,
                                  const_cast<uint8_t*>(data) + static_cast<size_t>(slice) * sourceSlice);
                PixelImage destination(w, h, ComputeRowBytes(w, targetFormat), targetFormat,
                                       buffer.data() + static_cast<size_t>(slice) * targetSlice);
                destination.BlitFrom(source, 0);
            }
            gl.TexImage3D(GL_TEXTURE_3D, level, static_cast<GLint>(converted.internalFormat), w, h, d, 0,
                          converted.format, converted.type, buffer.data());
            data += static_cast<size_t>(sourceSlice) * d;
            stored += static_cast<int64_t>(targetSlice) * d;
        }
    }
    else
    {
        for (int level = 0; level < levels; ++level)
        {
            const int w = MipLevelEdge(width, level), h = MipLevelEdge(height, level), d = MipLevelEdge(depth, level);
            gl.TexImage3D(GL_TEXTURE_3D, level, static_cast<GLint>(row.internalFormat), w, h, d, 0, row.format, row.type,
                          data);
            // Depth shrinks with the level too. With tight rows, an 8x8x4 RGBA32 texture takes 8 *
            // 32 * 4 = 1024 bytes, and its next level 4 * 16 * 2 = 128.
            const int64_t bytes = static_cast<int64_t>(h) * ComputeRowBytes(w, format) * d;
            data += bytes;
            stored += bytes;
        }
    }
    gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, levels - 1);
    RecordTextureMemory(texture, stored);
}
