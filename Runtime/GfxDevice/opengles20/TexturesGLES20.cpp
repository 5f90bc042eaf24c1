/*
 * Turns CPU image data into GL textures: 2D images, rectangles within them and cube maps. A device
 * upload first checks that the data is long enough for the reads to come, may wait for the GPU
 * once, then hands over to a free function that picks an upload format, binds the texture and
 * stores its levels. The format table and the capabilities of the context decide whether bytes go
 * up as they are, are converted, or are decoded to RGBA32. Size checks and stores share one level
 * walk, so both agree on which levels are read. A successful full upload ends with a new GPU
 * memory record in place of the old one.
 */
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/GfxDevice/opengles/GLESStateShadow.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/TextureUploadDataSize.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"

namespace
{
// Its zero glFormat means the format cannot go up directly, and its zero conversion target makes
// PickUploadFormat fall back to RGBA32.
const GLES20FormatRow kNoRow = {0, 0, 0, static_cast<TextureFormat>(0)};

// The columns are the linear GL format, the sRGB GL format, the GL data type and the conversion
// target. A row has either GL formats or a conversion target. Compressed rows have type 0, because
// compressed stores take no data type.
GLES20FormatRow RowFor(int format)
{
    const TextureFormat none = static_cast<TextureFormat>(0);
    switch (format)
    {
    // Equal values in both format columns mean that an sRGB colour space is accepted but changes
    // nothing about the store.
    case Alpha8: return {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, none};
    case ARGB4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, none};
    case RGB24: return {GL_RGB, 0x8C40, GL_UNSIGNED_BYTE, none};
    case RGBA32: return {GL_RGBA, 0x8C42, GL_UNSIGNED_BYTE, none};
    // With no GL format of its own, ARGB32 is always blitted into RGBA32 order before it is
    // stored.
    case ARGB32: return {0, 0, 0, RGBA32};
    // Float ARGB has no half-float layout to go up as: it converts to RGBA32.
    case ARGBFloat: return {0, 0, 0, RGBA32};
    case RGB565: return {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, none};
    case BGR24: return {0, 0, 0, RGB24};
    case Alpha16: return {0, 0, 0, Alpha8};
    case DXT1: return {0x83F0, 0x8C4C, 0, none};
    case DXT3: return {0x83F2, 0x8C4E, 0, none};
    case DXT5: return {0x83F3, 0x8C4F, 0, none};
    case RGBA4444: return {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, none};
    case BGRA32: return {GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE, none};
    // A zero sRGB column, here and in the PVRTC, ETC and ATC rows below, makes a direct upload in
    // an sRGB colour space fail. If the device lacks the format, the data is decoded to RGBA32 and
    // that row's sRGB value applies instead.
    case PVRTC_RGB2: return {0x8C01, 0, 0, none};
    case PVRTC_RGBA2: return {0x8C03, 0, 0, none};
    case PVRTC_RGB4: return {0x8C00, 0, 0, none};
    case PVRTC_RGBA4: return {0x8C02, 0, 0, none};
    case ETC_RGB4: return {0x8D64, 0, 0, none};
    case ATC_RGB4: return {0x8C92, 0, 0, none};
    case ATC_RGBA8: return {0x87EE, 0, 0, none};
    default: return kNoRow;
    }
}

struct FormatTable
{
    // Indexed by the TextureFormat value, so an index must be range-checked first, as
    // GetGLES20FormatRow does.
    GLES20FormatRow rows[GraphicsCapabilities::kTextureFormatCount];
    FormatTable()
    {
        for (int i = 0; i < GraphicsCapabilities::kTextureFormatCount; ++i)
            rows[i] = RowFor(i);
    }
};

bool UsesSRGBColumn(int colorSpace)
{
    return colorSpace == 1 || colorSpace == 2;
}

// The sRGB column where the colour space asks for it. A context without sRGB
// textures stores the linear format instead; a format with no sRGB form at
// all stays refused (0).
int ChosenGLFormatForSRGB(const GLES20FormatRow& row, bool sRGB)
{
    if (!sRGB)
        return row.glFormat;
    // For example, without sRGB textures RGBA32 falls back to GL_RGBA, while ETC_RGB4, whose sRGB
    // column is 0, goes on to return 0 and is refused by the caller.
    if (row.glFormatSRGB != 0 && !GetGraphicsCaps().hasSRGBTextures)
        return row.glFormat;
    return row.glFormatSRGB;
}

int ChosenGLFormat(const GLES20FormatRow& row, int colorSpace)
{
    return ChosenGLFormatForSRGB(row, UsesSRGBColumn(colorSpace));
}

// The texture ID is cast to a pointer only to serve as a key. Tracking and untracking must both
// use this form, or a re-upload would not find the earlier record.
const void* GpuRecordKey(TextureID texture)
{
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(texture.m_ID));
}

void LogUploadError(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError, 0, 0);
}

// The GL name of the texture, made and entered into the map when it has none,
// bound on unit 0.
void FetchAndBindTexture(TextureID texture, int dimension)
{
    GLESFunctions& gl = GetGL();
    // A texture that already has a name keeps it, so uploading again replaces its levels in place.
    if (TextureIdMap::Lookup(texture) == 0)
    {
        GLuint name = 0;
        gl.GenTextures(1, &name);
        TextureIdMap::Register(texture, name);
    }
    // GL parameter and image calls act on the bound texture, so this must come before any of them.
    GetBackendGfxDevice()->SetTexture(kShaderFragment, 0, 0, texture, dimension, INFINITY);
    // Source rows are packed without padding. A 5 pixel RGB24 row takes 15 bytes, and GL's default
    // alignment of 4 would step 16 and shear the image.
    GetGLESStateShadow().PixelStore(GL_UNPACK_ALIGNMENT, 1);
}

// Stores the levels of one image (a 2D texture or one cube face), reusing one
// scratch buffer for decoding and conversion across the levels.
class LevelUploader
{
public:
    LevelUploader(TextureFormat sourceFormat, const GLES20UploadFormat& upload, int colorSpace)
        : m_Source(sourceFormat), m_Upload(upload), m_ColorSpace(colorSpace)
    {
    }

    // False when the format has no GL value: the upload stops there.
    bool Store(GLenum target, int glLevel, int width, int height, const uint8_t* level)
    {
        GLESFunctions& gl = GetGL();
        // A level takes one of three ways: decoded to RGBA32, handed over as compressed blocks, or
        // stored as plain pixels with a conversion where the formats differ.
        if (m_Upload.decode)
        {
            // Block formats decode in 4 by 4 blocks, so a smaller level still needs room for a
            // whole block. A 2 by 1 level gets a 4 by 4 scratch image.
            const int scratchWidth = std::max(width, 4);
            const int scratchHeight = std::max(height, 4);
            EnsureScratch(static_cast<size_t>(ComputeImageSize(scratchWidth, scratchHeight, RGBA32)));
            // Data the decoder cannot read leaves zeros, never old memory.
            std::fill(m_Scratch.begin(), m_Scratch.end(), 0);
            // For a 2 by 2 level the decoded rows are 16 bytes apart, and the packing below moves
            // row 1 from byte 16 to byte 8. Going from the top row down, no row is overwritten
            // before it has moved. With a width of 3 the two ranges of a row overlap, which is why
            // memmove is used.
            DecompressNativeTextureFormat(m_Source, width, height, level, scratchWidth, scratchHeight, m_Scratch.data());
            // The decoder already writes red first, so the channels stay in
            // place; the line still tells that the alpha formats were decoded.
            if (m_Source == DXT3 || m_Source == DXT5)
                ConsolePrint("swapping DXT channels\n");
            // The decoded rows are scratchWidth wide; GL reads width-wide rows.
            if (scratchWidth != width)
                for (int row = 1; row < height; ++row)
                    std::memmove(&m_Scratch[static_cast<size_t>(row) * width * 4],
                                 &m_Scratch[static_cast<size_t>(row) * scratchWidth * 4], static_cast<size_t>(width) * 4);
            // ES 2.0 expects the internal format and the data format to match, so one value serves
            // for both. RGBA32 has a value in both columns, so no refusal check is needed here.
            const int glFormat = ChosenGLFormat(GetGLES20FormatRow(RGBA32), m_ColorSpace);
            gl.TexImage2D(target, glLevel, glFormat, width, height, 0, glFormat, GL_UNSIGNED_BYTE, m_Scratch.data());
            return true;
        }
        if (m_Upload.compressed)
        {
            int internalFormat = 0;
            int size = 0;
            GetCompressedLevelInfoGLES20(m_Upload.format, UsesSRGBColumn(m_ColorSpace), width, height, internalFormat,
                                         size);
            // Zero comes back when the sRGB column was asked for and is empty, or when the format
            // has no block size.
            if (internalFormat <= 0)
                return Refuse();
            gl.CompressedTexImage2D(target, glLevel, internalFormat, width, height, 0, size, level);
            return true;
        }
        const GLES20FormatRow& row = GetGLES20FormatRow(m_Upload.format);
        const int glFormat = ChosenGLFormat(row, m_ColorSpace);
        if (glFormat <= 0)
            return Refuse();
        const uint8_t* pixels = level;
        // Only uncompressed formats reach this point, so a pixel blit is enough to convert them.
        if (m_Upload.format != m_Source)
        {
            EnsureScratch(static_cast<size_t>(ComputeImageSize(width, height, m_Upload.format)));
            // The cast is needed because PixelImage takes a writable pointer; the image serves
            // only as the source of the blit.
            PixelImage source(width, height, ComputeRowBytes(width, m_Source), m_Source, const_cast<uint8_t*>(level));
            PixelImage destination(width, height, ComputeRowBytes(width, m_Upload.format), m_Upload.format,
                                   m_Scratch.data());
            destination.BlitFrom(source, 0);
            pixels = m_Scratch.data();
        }
        // BGRA32 is the one format whose two values differ: GL keeps it as GL_RGBA while the data
        // is described as GL_BGRA_EXT.
        const int internalFormat = m_Upload.format == BGRA32 ? GL_RGBA : glFormat;
        gl.TexImage2D(target, glLevel, internalFormat, width, height, 0, glFormat, row.glType, pixels);
        return true;
    }

private:
    bool Refuse()
    {
        // The number logged is the upload format, which can differ from the format the caller
        // passed.
        LogUploadError(FormatString("Format not supported: %u!", static_cast<unsigned>(m_Upload.format)));
        return false;
    }
    void EnsureScratch(size_t size)
    {
        // The buffer only grows. Levels come largest first, so usually the first one allocates and
        // the rest reuse it. It can be larger than the current level, and growing discards its
        // contents.
        if (m_Scratch.size() < size)
            m_Scratch.assign(size, 0);
    }

    // The format of the caller's bytes; m_Upload holds the format that GL receives.
    TextureFormat m_Source;
    GLES20UploadFormat m_Upload;
    int m_ColorSpace;
    // Lives as long as the uploader, so the six faces of a cube map share it too.
    std::vector<uint8_t> m_Scratch;
};

int SkippedLevels(int skippedMipLevels, int mipCount)
{
    // At least one level is kept: skipping 9 of 4 levels gives 3, so the smallest is still stored.
    // With a mipCount of 0 the inner value is -1 and the result is 0.
    return std::max(0, std::min(skippedMipLevels, mipCount - 1));
}

// Walks the source levels, which lie back to back from the largest, calling
// store(GL level, width, height, byte offset) for each one that is stored:
// the skipped ones and those larger than the device takes are passed over.
// Returns false when a store refused its level.
template<class StoreLevel>
bool ForEachStoredLevel(int width, int height, TextureFormat format, int mipCount, int skipped, StoreLevel store)
{
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    int oversized = 0;
    int64_t offset = 0;
    for (int i = 0; i < mipCount; ++i)
    {
        const int w = MipLevelEdge(width, i);
        const int h = MipLevelEdge(height, i);
        const int64_t at = offset;
        // Advances before the tests below, because levels that are passed over still take up room
        // in the data.
        offset += ComputeImageSize(w, h, format);
        if (i < skipped)
            continue;
        if (w > maxSize || h > maxSize)
        {
            // Skipped levels have already left the loop, so a level that is both skipped and too
            // large is subtracted only once below.
            ++oversized;
            continue;
        }
        // GL levels must start at 0 for the first one stored. With a width of 8192, a limit of
        // 2048 and 1 skipped level, source level 1 (4096) is oversized and source level 2 (2048)
        // becomes 2 - 1 - 1 = 0.
        if (!store(i - skipped - oversized, w, h, at))
            return false;
    }
    return true;
}

// Returns false when a level was refused. Null data stores no level.
bool UploadLevels(GLenum target, const uint8_t* data, int width, int height, TextureFormat format, int mipCount,
                  int skipped, LevelUploader& uploader)
{
    // This counts as success, so the caller still writes its memory record.
    if (data == nullptr)
        return true;
    return ForEachStoredLevel(width, height, format, mipCount, skipped, [&](int glLevel, int w, int h, int64_t at) {
        return uploader.Store(target, glLevel, w, h, data + at);
    });
}

// Must apply the same tests as ForEachStoredLevel, since the texture's maximum level is set from
// this count. For a 4096 square texture with 13 levels and a limit of 2048, 12 levels are stored
// and the maximum level is 11.
int StoredLevelCount(int width, int height, int mipCount, int skipped)
{
    const int maxSize = GetGraphicsCaps().maxTextureSize;
    int stored = 0;
    for (int i = skipped; i < mipCount; ++i)
        if (MipLevelEdge(width, i) <= maxSize && MipLevelEdge(height, i) <= maxSize)
            ++stored;
    return stored;
}
} // namespace

const GLES20FormatRow& GetGLES20FormatRow(TextureFormat format)
{
    // Built on the first call and never changed, so the returned reference stays valid.
    static const FormatTable table;
    if (format < 0 || static_cast<int>(format) >= static_cast<int>(GraphicsCapabilities::kTextureFormatCount))
        return kNoRow;
    return table.rows[format];
}

namespace
{
// The upload format, without the console warning of a decoded family.
GLES20UploadFormat PickUploadFormat(TextureFormat format)
{
    GLES20UploadFormat result = {format, IsCompressedTextureFormat(format), false};
    const GLES20FormatRow& row = GetGLES20FormatRow(format);
    // The range test must come first, since the format indexes the capability array.
    const bool supported = format >= 0 && static_cast<int>(format) < static_cast<int>(GraphicsCapabilities::kTextureFormatCount) &&
                           GetGraphicsCaps().supportsTextureFormat[format];
    // Direct upload needs both a GL value in the table and support from the device.
    if (row.glFormat > 0 && supported)
        return result;
    if (result.compressed)
    {
        // A blit cannot read compressed blocks, so the level is decoded and what goes up is plain
        // pixels.
        result.compressed = false;
        result.decode = true;
    }
    // BGR24 becomes RGB24 and Alpha16 becomes Alpha8 through their rows. An RGB565 the device
    // lacks has no target and becomes RGBA32, as does every decoded format.
    result.format = row.conversionTarget != 0 ? row.conversionTarget : RGBA32;
    return result;
}
} // namespace

GLES20UploadFormat ChooseUploadFormatGLES20(TextureFormat format)
{
    // The choice is made apart from the warnings, so ChainBytesRead can ask for it without
    // printing them twice. Uploads call this once for a whole texture, not once per level.
    const GLES20UploadFormat result = PickUploadFormat(format);
    if (result.decode)
    {
        if (format >= PVRTC_RGB2 && format <= PVRTC_RGBA4)
            ConsolePrint("WARNING: PVRTC texture format is not supported, decompressing texture\n");
        else if (format >= DXT1 && format <= DXT5)
            ConsolePrint("WARNING: DXT texture format is not supported, decompressing texture\n");
        else if (format == ETC_RGB4)
            ConsolePrint("WARNING: ETC texture format is not supported, decompressing texture\n");
        else if (format == ATC_RGB4 || format == ATC_RGBA8)
            ConsolePrint("WARNING: ATC texture format is not supported, decompressing texture\n");
    }
    return result;
}

void GetCompressedLevelInfoGLES20(TextureFormat format, bool sRGB, int width, int height, int& internalFormat,
                                  int& size)
{
    const GLES20FormatRow& row = GetGLES20FormatRow(format);
    internalFormat = ChosenGLFormatForSRGB(row, sRGB);
    // Partial blocks count as whole ones: 5 by 5 pixels need 2 * 2 = 4 blocks, which is 32 bytes
    // for DXT1 and 64 for DXT5.
    const int blocks = ((width + 3) / 4) * ((height + 3) / 4);
    switch (format)
    {
    case DXT1:
    case ATC_RGB4:
    case ETC_RGB4: size = blocks * 8; break;
    case DXT3:
    case DXT5:
    case ATC_RGBA8: size = blocks * 16; break;
    case PVRTC_RGB2:
    // PVRTC has a smallest stored size, 16 by 8 pixels at 2 bits each. A 4 by 4 level is therefore
    // sized as 16 * 2 * 8 = 256 bits, or 32 bytes.
    case PVRTC_RGBA2: size = (std::max(width, 16) * 2 * std::max(height, 8) + 7) / 8; break;
    case PVRTC_RGB4:
    // At 4 bits per pixel the smallest size is 8 by 8, which is again 32 bytes.
    case PVRTC_RGBA4: size = (std::max(width, 8) * 4 * std::max(height, 8) + 7) / 8; break;
    // Clearing the GL format as well makes callers refuse a format that has no block size here.
    default: size = 0; internalFormat = 0; break;
    }
}

void UploadTexture2DGLES20(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                           TextureFormat format, int mipCount, uint32_t, int skippedMipLevels, int colorSpace)
{
    // Tested before anything is touched, so a wrong dimension leaves the texture and its record
    // alone.
    if (dimension != kTexDim2D)
    {
        LogUploadError(FormatString("Incorrect texture dimension! (dimension = %d)", dimension));
        return;
    }
    const GLES20UploadFormat upload = ChooseUploadFormatGLES20(format);
    // The old record goes first. If a level is refused further down, the texture is left with no
    // record.
    UntrackGpuAllocation(GpuRecordKey(texture));
    FetchAndBindTexture(texture, kTexDim2D);
    const int skipped = SkippedLevels(skippedMipLevels, mipCount);
    // Without this limit GL expects a full chain down to 1 by 1, and a mipmapped texture with
    // fewer levels would be incomplete. The outer max keeps the value at 0 when no level is
    // stored.
    if (GetGraphicsCaps().hasMipMaxLevel)
        GetGL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL_APPLE,
                              std::max(0, StoredLevelCount(width, height, mipCount, skipped) - 1));
    // The texture has its GL name by now but no image, so a record of size 0 is kept for it.
    if (mipCount < 1)
    {
        TrackGpuAllocation(GpuRecordKey(texture), 0, nullptr, "", __LINE__);
        return;
    }
    LevelUploader uploader(format, upload, colorSpace);
    if (!UploadLevels(GL_TEXTURE_2D, data, width, height, format, mipCount, skipped, uploader))
        return;
    // The size is that of the whole source chain in the source format, whatever was skipped,
    // converted or decoded.
    TrackGpuAllocation(GpuRecordKey(texture), static_cast<size_t>(ComputeMipChainSizeForCount(width, height, format, mipCount)),
                       nullptr, "", __LINE__);
}

void UploadTextureSubData2DGLES20(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                  int height, TextureFormat format, int colorSpace)
{
    const GLES20UploadFormat upload = ChooseUploadFormatGLES20(format);
    // A rectangle can only go into an existing texture, so unlike the full uploads this makes no
    // GL name.
    if (TextureIdMap::Lookup(texture) == 0)
        return;
    GLESFunctions& gl = GetGL();
    GetBackendGfxDevice()->SetTexture(kShaderFragment, 0, 0, texture, kTexDim2D, INFINITY);
    GetGLESStateShadow().ActiveTexture(0);
    GetGLESStateShadow().PixelStore(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> buffer;
    const uint8_t* pixels = data;
    // Decoded formats are left out because they are refused below.
    if (upload.format != format && !upload.decode)
    {
        buffer.assign(static_cast<size_t>(ComputeImageSize(width, height, upload.format)), 0);
        PixelImage source(width, height, ComputeRowBytes(width, format), format, const_cast<uint8_t*>(data));
        PixelImage destination(width, height, ComputeRowBytes(width, upload.format), upload.format, buffer.data());
        destination.BlitFrom(source, 0);
        pixels = buffer.data();
    }
    const GLES20FormatRow& row = GetGLES20FormatRow(upload.format);
    const int glFormat = ChosenGLFormat(row, colorSpace);
    // TexSubImage2D takes plain pixels only, so compressed and decoded formats end here with an
    // error.
    if (glFormat <= 0 || upload.compressed || upload.decode)
    {
        LogUploadError(FormatString("Format not supported: %u!", static_cast<unsigned>(upload.format)));
        return;
    }
    // The format must match the one the level was stored with, so the colour space has to be the
    // one used for the full upload. mipLevel goes to GL unchanged and so counts stored levels, not
    // source levels.
    gl.TexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat, row.glType, pixels);
}

void UploadTextureCubeGLES20(TextureID texture, const uint8_t* data, int faceDataSize, int size, TextureFormat format,
                             int mipCount, int colorSpace)
{
    const GLES20UploadFormat upload = ChooseUploadFormatGLES20(format);
    UntrackGpuAllocation(GpuRecordKey(texture));
    FetchAndBindTexture(texture, kTexDimCube);
    // Cube faces are square and skip no levels, so one count holds for all six.
    if (GetGraphicsCaps().hasMipMaxLevel)
        GetGL().TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL_APPLE,
                              std::max(0, StoredLevelCount(size, size, mipCount, 0) - 1));
    LevelUploader uploader(format, upload, colorSpace);
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie faceDataSize bytes apart, which may be more than their levels take up. The
        // product is formed in size_t so that it does not overflow an int.
        const uint8_t* faceData = data != nullptr ? data + static_cast<size_t>(face) * faceDataSize : nullptr;
        // The six face targets are consecutive GL values, so adding the index selects the face. A
        // refusal stops the remaining faces too and leaves no memory record.
        if (!UploadLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, faceData, size, size, format, mipCount, 0, uploader))
            return;
    }
    TrackGpuAllocation(GpuRecordKey(texture),
                       static_cast<size_t>(ComputeMipChainSizeForCount(size, size, format, mipCount)) * 6, nullptr, "",
                       __LINE__);
}

// The device's texture slots.
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

namespace
{
const char* const kDeviceName = "OpenGL ES 2.0";

// How far into the data the stores of a level chain read (-1 when a level
// cannot be sized). The levels lie back to back at their image sizes, but a
// compressed store hands GL the level's whole blocks: for an ETC1 level with
// an edge above 4 that is not a multiple of 4, more than its share of the data.
int64_t ChainBytesRead(TextureFormat format, int width, int height, int mipCount, int skipped, int colorSpace)
{
    const int64_t chain = MipChainDataBytes(width, height, 1, false, format, mipCount);
    const GLES20UploadFormat upload = PickUploadFormat(format);
    // Plain and decoded uploads read no further than the image sizes. A chain above INT32_MAX is
    // returned as it is, since an int data size cannot cover it.
    if (chain < 0 || chain > INT32_MAX || !upload.compressed)
        return chain;
    int64_t end = chain;
    ForEachStoredLevel(width, height, format, mipCount, skipped, [&](int, int w, int h, int64_t at) {
        int internalFormat = 0;
        int size = 0;
        GetCompressedLevelInfoGLES20(upload.format, UsesSRGBColumn(colorSpace), w, h, internalFormat, size);
        // A single 6 by 6 ETC_RGB4 level is 2 * 2 blocks of 8 bytes, so the end is at least 32.
        // The maximum is taken over all levels because a small level near the end of the chain can
        // reach past it.
        end = std::max(end, at + size);
        // A level without a GL format ends the upload there.
        return internalFormat > 0;
    });
    return end;
}
} // namespace

void GfxDeviceGLES20::SyncBeforeReupload(TextureID texture)
{
    // A texture without a GL name has never been uploaded, so nothing can still be using it and no
    // wait is needed.
    if (!GetGraphicsCaps().reuploadSyncWorkaround || m_ReuploadSynced || TextureIdMap::Lookup(texture) == 0)
        return;
    // Blocks until the GPU has completed all earlier commands. The flag then spares later uploads
    // the same wait while it stays set.
    GetGL().Finish();
    m_ReuploadSynced = true;
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                      int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                                      int skippedMipLevels, int, int colorSpace)
{
    // Checked before any GL call, so refused data leaves the texture and its memory record as they were.
    const bool readsData = dimension == kTexDim2D && data != nullptr && mipCount > 0;
    // The skip count is clamped just as the upload clamps it, so the check covers the levels that
    // will really be stored. Calls that read no data go straight on, and the upload handles the
    // null, empty or wrong-dimension case itself.
    if (readsData &&
        !UploadDataCovers(kDeviceName, dataSize,
                          ChainBytesRead(format, width, height, mipCount, SkippedLevels(skippedMipLevels, mipCount),
                                         colorSpace),
                          "2D", width, height, 1, mipCount))
        return;
    // Comes after the size check, so refused data does not cost a wait for the GPU.
    SyncBeforeReupload(texture);
    UploadTexture2DGLES20(texture, dimension, data, width, height, format, mipCount, uploadFlags, skippedMipLevels,
                          colorSpace);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                             int y, int width, int height, TextureFormat format, int colorSpace)
{
    // An empty rectangle reads nothing.
    const bool readsData = data != nullptr && width > 0 && height > 0;
    // The data is one packed image of the rectangle's own size, so it is measured as a chain with
    // a single level.
    if (readsData && !UploadDataCovers(kDeviceName, dataSize, MipChainDataBytes(width, height, 1, false, format, 1),
                                       "rectangle", width, height, 1, 1))
        return;
    SyncBeforeReupload(texture);
    UploadTextureSubData2DGLES20(texture, data, mipLevel, x, y, width, height, format, colorSpace);
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                        int size, TextureFormat format, int mipCount, int colorSpace)
{
    // Each face's reads lie within its own stride, the last face's within the data.
    if (data != nullptr && mipCount > 0)
    {
        const int64_t faceBytes = ChainBytesRead(format, size, size, mipCount, 0, colorSpace);
        // A face that reads past its stride would run into the next face, so this is tested apart
        // from the total size.
        const bool facesFit = faceBytes >= 0 && faceBytes <= faceDataSize;
        // Five full strides plus the reads of the last face are enough. With a stride of 100 and
        // 90 bytes read per face, 590 bytes are needed, not 600. When the faces do not fit, -1 is
        // passed, the value ChainBytesRead also gives for a chain that cannot be sized.
        if (!UploadDataCovers(kDeviceName, dataSize, facesFit ? 5 * static_cast<int64_t>(faceDataSize) + faceBytes : -1,
                              "cube map", size, size, 6, mipCount))
            return;
    }
    SyncBeforeReupload(texture);
    UploadTextureCubeGLES20(texture, data, faceDataSize, size, format, mipCount, colorSpace);
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const uint8_t*, int, int, int, int, TextureFormat, int)
{
    // Only reports the error: no GL name is made and no memory is recorded.
    ErrorString("3D textures are not supported by OpenGLES!");
}
