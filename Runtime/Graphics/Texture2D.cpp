/*
 * Holds the pixels of a 2D texture in one block, image after image with their mip chains, and
 * moves them to the device. Pixels arrive through InitTexture or Transfer; textures read on the
 * loading thread wait in a locked queue that the main thread empties. UploadTexture sends the
 * stored block itself when the device accepts its size, otherwise a rescaled copy under m_TexID
 * and usually an edge-padded one under m_UnscaledTexID. A texture that is not readable gives up
 * its pixels after uploading. Calls that may log can end in the texture's destruction, hence the
 * life checks before members are touched again.
 */
#include "Runtime/Graphics/Texture2D.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelAccess.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/TextureDecompression.h"
#include "Runtime/Graphics/PowerOfTwo.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Finds the smallest power of two that is not below value and returns its exponent: 5 gives 3, 8
// gives 3, and 1 or less gives 0. Stopping at 30 keeps the shift within a signed int.
int Log2Ceil(int value)
{
    int log = 0;
    while ((1 << log) < value && log < 30)
        ++log;
    return log;
}

// Picks the source level nearest to the wanted size by comparing rounded-up exponents. 256 x 256
// for a 64 x 64 target gives 8 - 6 = 2. The axis that shrinks more decides, and a target larger
// than the source gives level 0.
int MipLevelForSize(int width, int height, int destWidth, int destHeight)
{
    return std::max({Log2Ceil(width) - Log2Ceil(destWidth), Log2Ceil(height) - Log2Ceil(destHeight), 0});
}

// Returns source when it holds needed bytes; otherwise a zero-padded copy of
// its stored bytes in scratch. Level sizes of the bits-per-pixel formats do not
// round up to whole blocks, so a level can hold fewer bytes than its blocks.
const uint8_t* PadToLength(const uint8_t* source, size_t stored, size_t needed, std::vector<uint8_t>& scratch)
{
    // The result may point into scratch, so scratch must live as long as the returned pointer is
    // used.
    if (needed <= stored)
        return source;
    scratch.assign(needed, 0);
    std::memcpy(scratch.data(), source, stored);
    return scratch.data();
}

// Blocks the decoder has no bytes for leave their pixels untouched: the
// target starts cleared so that those read back as zeros.
void ClearPixels(PixelImage& image)
{
    if (image.GetPixels() != nullptr)
        std::memset(image.GetPixels(), 0, static_cast<size_t>(image.GetRowBytes()) * image.GetHeight());
}

// Levels held in the pixel buffer; the GPU copy of a padded texture can count one more.
bool IsStoredMipLevel(int level, int width, int height, bool mipMap)
{
    return level >= 0 && level < (mipMap ? CountMipLevels(width, height, 1) : 1);
}

// The queue of textures the loading thread read, uploaded by the main thread.
struct UploadQueue
{
    // Guards textures. The flag below is atomic instead, so that it can be read while a batch
    // holds the lock.
    Mutex lock;
    std::vector<Texture2D*> textures;
    std::atomic<bool> heldByBatch{false};
};

UploadQueue& Queue()
{
    // Created on first use and never deleted, so a texture destroyed late during shutdown can
    // still take itself off the queue.
    static UploadQueue* queue = new UploadQueue();
    return *queue;
}

void UploadQueuedTextures()
{
    Texture2D::UploadPendingTextures();
}
} // namespace

// One image set on its way to the device. It either borrows the texture's own pixel block or owns
// a temporary buffer, which the destructor frees under the label it was allocated with. Two
// instances must never own the same buffer, so whoever passes it on has to clear owned on one
// side.
struct Texture2D::UploadImage
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    TextureFormat format = RGBA32;
    int imageSize = 0;
    bool owned = false;
    MemoryLabel label = kMemTexture;

    ~UploadImage()
    {
        if (owned && data != nullptr)
            ORVEL_FREE(label, data);
    }
};

// Capability level 2 accepts any size, level 1 only textures without mip levels, and level 0 none.
bool IsNonPowerOfTwoAllowed(bool mipMap)
{
    const int level = GetGraphicsCaps().npotTextures;
    return level == 2 || (level == 1 && !mipMap);
}

int GetGLTextureSize(int edge, bool mipMap, TextureFormat format)
{
    const int block = GetTextureFormatBlockSize(format);
    // Whole blocks come first: an edge of 10 with blocks of 4 becomes 12. If the device then
    // insists on powers of two, 12 becomes 16.
    edge = (edge + block - 1) / block * block;
    // Under this restriction a compressed texture needs a power-of-two edge even without mip
    // levels, a case the general test below would let through.
    if (IsCompressedTextureFormat(format) && GetGraphicsCaps().npotTextures < 2 &&
        GetGraphicsCaps().npotCompressedRestricted)
        edge = NextPowerOfTwo(edge);
    if (!IsNonPowerOfTwoAllowed(mipMap))
        edge = NextPowerOfTwo(edge);
    return edge;
}

void Texture2D::RegisterClass()
{
    RegisterObjectClass<Texture2D>(&ProduceObject<Texture2D>, false);
    // Gives other code a way to empty the upload queue without knowing this class.
    SetPendingTextureUploader(&UploadQueuedTextures);
}

void Texture2D::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

Texture2D::Texture2D(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode)
{
    // A second id beside m_TexID, for the padded copy that keeps the pixels at their original
    // scale.
    if (GfxDevice* device = GetBackendGfxDevice())
        m_UnscaledTexID = device->CreateTextureID();
}

Texture2D::~Texture2D()
{
    Texture2D::ReleaseResourcesBeforeDelete();
}

bool Texture2D::ReleaseResourcesBeforeDelete()
{
    // Leaves the queue first, so that a later batch cannot pick up a pointer to a dying texture.
    // The device copies go before the ids, because deleting them needs both ids. The base class
    // frees m_TexID last. A second call from the destructor finds null pointers and cleared flags.
    RemoveFromUploadQueue();
    FreeImageData();
    DeleteGPUCopies();
    if (m_UnscaledTexID.m_ID != 0)
    {
        if (GfxDevice* device = GetBackendGfxDevice())
            device->FreeTextureID(m_UnscaledTexID);
        m_UnscaledTexID = TextureID();
    }
    return Texture::ReleaseResourcesBeforeDelete();
}

MemoryLabel Texture2D::PixelLabel() const
{
    // Allocation and release both ask here, so that a block is freed under the label it was taken
    // with. Labels other than the cache label are folded into kMemTexture.
    return GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

uint8_t* Texture2D::AllocateImageData(size_t bytes)
{
    // Returns null when memory runs out instead of treating it as fatal, so each caller has to
    // test the result.
    return static_cast<uint8_t*>(AllocateWithLabel(bytes, 32, PixelLabel(), kAllocateOptionReturnNullIfOutOfMemory, "",
                                                   __LINE__));
}

void Texture2D::FreeImageData()
{
    if (m_TexData != nullptr)
        ORVEL_FREE(PixelLabel(), m_TexData);
    m_TexData = nullptr;
}

void Texture2D::ReleasePixelData()
{
    FreeImageData();
}

void Texture2D::DeleteGPUCopies()
{
    // A texture with nothing on the device leaves it alone: one read on the
    // loading thread must not reach the device, which belongs to the main
    // thread (its texture table is not locked).
    GfxDevice* device = GetActiveGfxDevice();
    // An adopted native texture counts as a device copy although it was never uploaded from here.
    // The id itself stays reserved and can be filled again by a later upload.
    if (device != nullptr && m_TexID.m_ID != 0 && (m_TextureUploaded || m_AdoptedNativeTexture))
        device->DeleteTexture(m_TexID);
    if (device != nullptr && m_UnscaledTextureUploaded)
        device->DeleteTexture(m_UnscaledTexID);
    m_TextureUploaded = false;
    m_UnscaledTextureUploaded = false;
    m_AdoptedNativeTexture = false;
}

void Texture2D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_TextureSettings = GLTextureSettings();
}

bool Texture2D::AllowsNonPowerOfTwoUpload() const
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (caps.npotTextures == 0)
        return false;
    if (caps.npotTextures == 1 && IsCompressedTextureFormat(m_TextureFormat) && caps.npotCompressedRestricted)
        return false;
    return IsNonPowerOfTwoAllowed(m_MipMap);
}

int Texture2D::CountMipmaps() const
{
    // Counts from the device size, not the stored size, so the result can exceed the levels held
    // in m_TexData. Code that reads stored levels must count from m_Width and m_Height.
    return m_MipMap ? CountMipLevels(m_GLWidth, m_GLHeight, 1) : 1;
}

void Texture2D::UpdatePowerOfTwoFlag()
{
    m_PowerOfTwo = ::IsPowerOfTwo(m_Width) && ::IsPowerOfTwo(m_Height);
    // Devices at capability level 1 cannot repeat such a texture, so the wrap mode is overwritten,
    // whatever was set before.
    if (!m_PowerOfTwo && !m_MipMap && GetGraphicsCaps().npotTextures == 1)
        m_TextureSettings.m_WrapMode = kTexWrapClamp;
}

void Texture2D::UpdateGLSize()
{
    // Must run after size, format and mip flag are set, as all of them decide the device size. A
    // width of 100 on a device that needs powers of two gives 128 and a texel size of 1/128. Empty
    // edges use 1.0 to avoid dividing by zero.
    m_GLWidth = GetGLTextureSize(m_Width, m_MipMap, m_TextureFormat);
    m_GLHeight = GetGLTextureSize(m_Height, m_MipMap, m_TextureFormat);
    SetTexelSize(m_GLWidth > 0 ? 1.0F / m_GLWidth : 1.0F, m_GLHeight > 0 ? 1.0F / m_GLHeight : 1.0F);
}

// Gives the texture a new size and format with either a fresh pixel block or an adopted native
// texture. The checks and the allocation come before any member changes, so each false return
// leaves the former texture intact.
bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount,
                            uint64_t nativeTexture)
{
    ORVEL_GUARD_OBJECT(!(width < 0 || height < 0 || width > kMaxEdge || height > kMaxEdge),
                       "Texture has out of range width / height", GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(IsValidTextureFormat(format), "TextureFormat is invalid!", GetInstanceID(), false);
    // Every upload reads one whole image from the pixel block: a block of
    // no images would be read past its end.
    ORVEL_GUARD_OBJECT(imageCount >= 1, FormatString("Texture image count %d is out of range", imageCount),
                       GetInstanceID(), false);
    const bool mipMap = (flags & kTexCreateMipMaps) != 0;
    const int imageSize =
        mipMap ? ComputeMipChainSize(width, height, format) : ComputeImageSize(width, height, format);
    // Computed in 64 bits, because many images could overflow an int before the check. One spare
    // pixel follows the images: a single 4 x 4 RGBA32 image takes 64 + 4 = 68 bytes.
    const int64_t total = static_cast<int64_t>(std::max(imageCount, 0)) * imageSize + GetBytesPerPixel(format);
    if (total > INT32_MAX)
        return false;

    uint8_t* buffer = nullptr;
    if (nativeTexture == 0)
    {
        // Allocated under this object's pixel label before the old block goes.
        buffer = AllocateImageData(static_cast<size_t>(total));
        if (buffer == nullptr)
            return false;
        // New pixels are therefore not zero; a caller has to write them before they mean anything.
        std::memset(buffer, 0xCD, static_cast<size_t>(total));
    }
    // With kTexCreateKeepPrevious the device copies and their uploaded flags stay, so the next
    // unforced upload leaves the lowest flag bit clear.
    if ((flags & kTexCreateKeepPrevious) == 0)
    {
        FreeImageData();
        DeleteGPUCopies();
    }
    else if (m_TexData != nullptr && buffer != nullptr)
    {
        FreeImageData();
    }
    // Adopted once the old copies are gone, so that it is not the one deleted.
    if (nativeTexture != 0)
    {
        if (GfxDevice* device = GetActiveGfxDevice())
        {
            // The native texture is filed under the existing m_TexID, so bound materials need no
            // new id. The flag is what lets DeleteGPUCopies remove it later.
            device->RegisterNativeTexture(m_TexID, device->TranslateNativeTexture(nativeTexture));
            m_AdoptedNativeTexture = true;
        }
    }
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_CompleteImageSize = imageSize;
    m_TexData = buffer;
    m_MipMap = mipMap;
    m_CreationFlags = flags;
    m_ImageCount = imageCount;
    // Both updates read the members assigned above and must come after them.
    UpdatePowerOfTwoFlag();
    UpdateGLSize();
    return true;
}

// Sets up a zeroed buffer of the device size with room for all images. On failure image.data stays
// null, which is the sign for callers to give up.
void Texture2D::BuildUploadImage(UploadImage& image, TextureFormat format) const
{
    image.format = format;
    image.width = m_GLWidth;
    image.height = m_GLHeight;
    // A size past 32 bits is logged, and a script log handler may destroy
    // this texture there: its name is not read for the message below then.
    const ObjectLifeCheck life(*this);
    image.imageSize = m_MipMap ? ComputeMipChainSize(image.width, image.height, format)
                               : ComputeImageSize(image.width, image.height, format);
    if (!life.IsAlive())
        return;
    // A device size past 2 GB comes back as 0 bytes; a buffer of that size
    // would be overrun by every level filled into it.
    if (image.imageSize == 0 && image.width > 0 && image.height > 0 && GetBytesPerPixel(format) > 0)
    {
        ErrorStringObject(FormatString("Texture '%s' is not uploaded: its %d x %d device copy does not fit 2 GB",
                                       GetName(), image.width, image.height),
                          GetInstanceID());
        return;
    }
    // Images lie one after another, imageSize bytes apart. At least one image is allowed for, plus
    // 16 spare bytes.
    const size_t bytes = static_cast<size_t>(image.imageSize) * std::max(m_ImageCount, 1) + 16;
    image.label = PixelLabel();
    image.data = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(image.label, bytes, 32));
    // Levels that cannot be filled go up as zeros, never as stale memory.
    if (image.data != nullptr)
        std::memset(image.data, 0, bytes);
    image.owned = image.data != nullptr;
}

// Fills one level of one image in a device-sized buffer. Compressed data in the padded copy is
// moved as whole blocks without decoding; everything else goes through CopyImageInto, which scales
// or pads pixels.
void Texture2D::FillUploadImage(UploadImage& image, int imageIndex, int level, bool padded, bool scale) const
{
    const int width = std::max(1, image.width >> level);
    const int height = std::max(1, image.height >> level);
    // Skips whole images first by imageSize, then the larger levels of the same image.
    uint8_t* start = image.data + ComputeMipOffset(image.width, image.height, image.format, level) +
                     static_cast<size_t>(imageIndex) * image.imageSize;
    if (padded && IsCompressedTextureFormat(image.format))
    {
        ORVEL_GUARD_OBJECT(m_TexData != nullptr, "Texture data can not be accessed", GetInstanceID());
        // A 100 x 100 texture padded to 128 x 128 fills device level 1, 64 x 64, from its own
        // level 1, 50 x 50, since both round up to the same exponents. The cap matters for the
        // smallest device levels, which may have no stored counterpart.
        const int sourceLevel = std::min(MipLevelForSize(m_Width, m_Height, width, height),
                                         m_MipMap ? CountMipLevels(m_Width, m_Height, 1) - 1 : 0);
        const int sourceWidth = std::max(1, m_Width >> sourceLevel);
        const int sourceHeight = std::max(1, m_Height >> sourceLevel);
        // From here on, level names the source bytes and hides the parameter of the same name.
        const uint8_t* level = m_TexData + ComputeMipOffset(m_Width, m_Height, m_TextureFormat, sourceLevel) +
                               static_cast<size_t>(imageIndex) * m_CompleteImageSize;
        // The copy reads whole block rows; it must not run into the next level or past the buffer.
        const size_t copied = CompressedBlocksSourceBytes(m_TextureFormat, sourceWidth, sourceHeight);
        std::vector<uint8_t> scratch;
        const uint8_t* source =
            PadToLength(level, ComputeImageSize(sourceWidth, sourceHeight, m_TextureFormat), copied, scratch);
        // The copy writes whole rows of 4 x 4 blocks of 8 or 16 bytes. A level
        // of PVRTC, of ASTC above 4 x 4, of an id without storage, or a level
        // not a multiple of 4 holds fewer bytes: such a level is copied through
        // a block-sized buffer and keeps only its own bytes.
        const size_t levelBytes = static_cast<size_t>(ComputeImageSize(width, height, image.format));
        const size_t blockBytes = CompressedBlocksSourceBytes(image.format, width, height);
        // The target level has room for every block the copy writes, so no detour is needed.
        if (blockBytes <= levelBytes)
        {
            CopyCompressedBlocks(m_TextureFormat, source, sourceWidth, sourceHeight, start, width, height, true);
            return;
        }
        std::vector<uint8_t> blocks(blockBytes);
        CopyCompressedBlocks(m_TextureFormat, source, sourceWidth, sourceHeight, blocks.data(), width, height, true);
        std::memcpy(start, blocks.data(), levelBytes);
        return;
    }
    // Only wraps the memory at start, so what is blitted into it lands directly in the upload
    // buffer.
    PixelImage destination(width, height, ComputeRowBytes(width, image.format), image.format, start);
    CopyImageInto(destination, scale, imageIndex);
}

// Copies the best matching stored level into destination, either stretched over it or placed
// unscaled with the rest padded. Compressed sources are decoded to RGBA32 first. Returns false
// when there are no pixels, the texture is empty or decoding fails, and the destination then keeps
// what it had.
bool Texture2D::CopyImageInto(PixelImage& destination, bool scale, int imageIndex) const
{
    ORVEL_GUARD_OBJECT(m_TexData != nullptr, "Texture is not accessible.", GetInstanceID(), false);
    // Nothing to copy from an empty texture; its one-texel levels are not stored.
    if (m_Width <= 0 || m_Height <= 0)
        return false;
    const int maxLevel = m_MipMap ? CountMipLevels(m_Width, m_Height, 1) - 1 : 0;
    // The stored chain may end before the wanted size is reached; its last level is used then.
    const int level =
        std::min(MipLevelForSize(m_Width, m_Height, destination.GetWidth(), destination.GetHeight()), maxLevel);
    const int sourceWidth = std::max(1, m_Width >> level);
    const int sourceHeight = std::max(1, m_Height >> level);
    const uint8_t* levelData = m_TexData + ComputeMipOffset(m_Width, m_Height, m_TextureFormat, level) +
                               static_cast<size_t>(imageIndex) * m_CompleteImageSize;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        // Decoding works on whole 4 x 4 blocks: a 50-pixel edge is decoded as 52, and a 1-pixel
        // edge as 4. The sub-image below cuts the surplus off again, so it is never scaled into
        // the result.
        const int decodedWidth = std::max(4, (sourceWidth + 3) / 4 * 4);
        const int decodedHeight = std::max(4, (sourceHeight + 3) / 4 * 4);
        OwnedPixelImage decoded(decodedWidth, decodedHeight, RGBA32);
        ClearPixels(decoded);
        if (!decoded.HasPixels() ||
            !DecompressNativeTextureFormat(m_TextureFormat, sourceWidth, sourceHeight, levelData, decodedWidth,
                                           decodedHeight, decoded.GetPixels()))
            return false;
        const PixelImage source = decoded.SubImage(0, 0, sourceWidth, sourceHeight);
        if (scale)
            destination.BlitFrom(source, kBlitBilinear);
        else
        {
            destination.BlitFrom(source, kBlitNoScale);
            // The sizes passed are the part really covered by the copy: 100 x 100 placed in 128 x
            // 128 leaves 28 columns and 28 rows to pad.
            PadImageEdges(destination, std::min(sourceWidth, destination.GetWidth()),
                          std::min(sourceHeight, destination.GetHeight()));
        }
        return true;
    }
    // The cast is needed because PixelImage takes a writable pointer; here the view serves only as
    // the source of a blit.
    PixelImage source(sourceWidth, sourceHeight, ComputeRowBytes(sourceWidth, m_TextureFormat), m_TextureFormat,
                      const_cast<uint8_t*>(levelData));
    if (scale)
        destination.BlitFrom(source, kBlitBilinear);
    else
    {
        destination.BlitFrom(source, kBlitNoScale);
        PadImageEdges(destination, std::min(sourceWidth, destination.GetWidth()),
                      std::min(sourceHeight, destination.GetHeight()));
    }
    return true;
}

// Chooses what goes to the device. If the size suits it, both images borrow the stored block.
// Otherwise main becomes a copy stretched to the device size and padded an unscaled one with
// filled edges, except that lightmap format 6 uses the padded copy as main.
void Texture2D::PrepareUploadImages(UploadImage& main, UploadImage& padded)
{
    if (m_TextureDimension == kTexDim1D)
        m_TextureDimension = kTexDim2D;
    const int block = GetTextureFormatBlockSize(m_TextureFormat);
    // A compressed size that ends inside a block cannot be sent as stored, even where odd sizes
    // are allowed.
    const bool whole = m_Width % block == 0 && m_Height % block == 0;
    if (whole && (m_PowerOfTwo || AllowsNonPowerOfTwoUpload()))
    {
        // Nothing is copied: both images point at m_TexData, and owned stays false so that their
        // destructors leave it alone.
        for (UploadImage* image : {&main, &padded})
        {
            image->data = m_TexData;
            image->width = m_Width;
            image->height = m_Height;
            image->format = m_TextureFormat;
            image->imageSize = m_CompleteImageSize;
            image->owned = false;
        }
        SetTexelSize(1.0F / m_Width, 1.0F / m_Height);
        return;
    }
    const bool lightmapPadded = m_LightmapFormat == 6;
    if (!lightmapPadded)
    {
        // Stretching needs single pixels, so a compressed texture becomes RGBA32 in main. The
        // padded copy keeps its format, as its blocks can be moved whole.
        BuildUploadImage(main, IsCompressedTextureFormat(m_TextureFormat) ? RGBA32 : m_TextureFormat);
        if (main.data == nullptr)
            return;
    }
    BuildUploadImage(padded, m_TextureFormat);
    if (padded.data == nullptr)
        return;
    // Counted from the device size, which is also the size both buffers were built with, so each
    // level they have room for is visited.
    const int levels = CountMipmaps();
    // A level the blitter cannot scale (half floats) is logged, and a script
    // log handler may destroy the texture there: nothing of it is read after.
    const ObjectLifeCheck life(*this);
    for (int i = 0; life.IsAlive() && i < m_ImageCount; ++i)
    {
        for (int j = 0; j < levels; ++j)
        {
            if (!lightmapPadded)
                FillUploadImage(main, i, j, false, true);
            if (!life.IsAlive())
                return;
            FillUploadImage(padded, i, j, true, false);
            if (!life.IsAlive())
                return;
        }
    }
    if (!life.IsAlive())
        return;
    if (lightmapPadded)
    {
        // Ownership of the padded buffer moves to main field by field, and padded turns into a
        // borrower of the stored block. Leaving padded.owned set would free m_TexData when padded
        // goes out of scope.
        main.data = padded.data;
        main.width = padded.width;
        main.height = padded.height;
        main.format = padded.format;
        main.imageSize = padded.imageSize;
        main.owned = padded.owned;
        main.label = padded.label;
        padded.data = m_TexData;
        padded.width = m_Width;
        padded.height = m_Height;
        padded.format = m_TextureFormat;
        padded.imageSize = m_CompleteImageSize;
        padded.owned = false;
    }
}

// Sends the stored pixels to the device, then the sampler settings, and drops the pixels if the
// texture is not readable. With force the upload is flagged like a first one even if a copy exists
// already.
void Texture2D::UploadTexture(bool force)
{
    ORVEL_GUARD_OBJECT(m_TexData != nullptr, "No Texture memory available to upload", GetInstanceID());
    if (m_Width == 0 || m_Height == 0)
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // A device that refuses the data logs, and a script log handler may
    // destroy the texture then: nothing of it is touched after that.
    const ObjectLifeCheck life(*this);
    UploadImage main;
    UploadImage padded;
    PrepareUploadImages(main, padded);
    // The copies could not be made; the uploaded flags stay as they were.
    if (main.data == nullptr || !life.IsAlive())
        return;
    if (m_LightmapFormat == 6)
    {
        // For this format main may hold the padded copy, so device size and texel size are taken
        // from what is really sent.
        m_GLWidth = main.width;
        m_GLHeight = main.height;
        SetTexelSize(1.0F / m_GLWidth, 1.0F / m_GLHeight);
    }
    const int mipCount = CountMipmaps();
    // At least one level has to remain: a limit of 3 on a texture with 2 levels skips 1, and a
    // texture without mip levels skips none.
    const int skipped = std::min(GetMasterTextureLimit(), mipCount - 1);
    const int colorSpace = GetColorSpaceForDevice();
    // The lowest bit marks a forced or first upload.
    uint32_t flags = (force || !m_TextureUploaded) ? 1 : 0;
    if ((m_CreationFlags & kTexCreateDeviceFlag) != 0)
        flags |= 2;
    device->UploadTexture2D(m_TexID, GetDimension(), main.data, main.imageSize, main.width, main.height, main.format,
                            mipCount, flags, skipped, m_LightmapFormat, colorSpace);
    if (!life.IsAlive())
        return;
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    m_TextureUploaded = true;

    // Differing sizes mean that main was stretched, so the unscaled, padded version goes up as
    // well under its own id. A 100 x 100 texture on a device that needs 128 x 128 ends up with
    // both.
    if ((m_Width != m_GLWidth || m_Height != m_GLHeight) && m_LightmapFormat != 6 && padded.data != nullptr)
    {
        // Worked out before the flag is set on the next line, otherwise a first upload would not
        // be marked as one.
        const uint32_t paddedFlags = (force || !m_UnscaledTextureUploaded) ? 1 : 0;
        m_UnscaledTextureUploaded = true;
        device->UploadTexture2D(m_UnscaledTexID, GetDimension(), padded.data, padded.imageSize, padded.width,
                                padded.height, padded.format, mipCount, paddedFlags, skipped, m_LightmapFormat,
                                colorSpace);
        if (!life.IsAlive())
            return;
        m_TextureSettings.Apply(m_UnscaledTexID, GetDimension(), m_MipMap, colorSpace);
    }
    if (!m_IsReadable)
    {
        // A borrowed block is about to be freed here, so neither image may free it again when it
        // leaves scope.
        if (main.data == m_TexData)
            main.owned = false;
        if (padded.data == m_TexData)
            padded.owned = false;
        FreeImageData();
        // With no pixels left the image size is zero too, so the texture adds nothing to the byte
        // count of a queued batch.
        m_CompleteImageSize = 0;
    }
}

void Texture2D::ApplySettings()
{
    const int colorSpace = GetColorSpaceForDevice();
    m_TextureSettings.Apply(m_TexID, GetDimension(), m_MipMap, colorSpace);
    // The padded copy has sampler state of its own and would keep the old settings if it were left
    // out.
    if (m_UnscaledTextureUploaded)
        m_TextureSettings.Apply(GetUnscaledTextureID(), GetDimension(), m_MipMap, colorSpace);
    NotifyMipBiasChanged();
}

void Texture2D::UnloadFromGfxDevice(bool force)
{
    // After Apply has given up the pixels, the device holds the only copy; it is dropped only when
    // the caller forces it.
    if (m_GPUCopyOnly && !force)
        return;
    DeleteGPUCopies();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_GPUCopyOnly)
        return;
    // A readable texture without pixels also goes this way, and UploadTexture then reports the
    // missing data.
    if (m_TexData != nullptr || m_IsReadable)
    {
        UploadTexture(true);
        return;
    }
    PersistentManager* manager = PersistentManagerInstance();
    // Rereading replaces the settings with those in the file. They are saved here and put back
    // afterwards, so changes made at run time survive a device reload.
    const GLTextureSettings settings = m_TextureSettings;
    // A script handler of what the read logs runs once the read is done and
    // may destroy this texture there.
    const ObjectLifeCheck life(*this);
    if (manager != nullptr)
        manager->RereadFromFile(this);
    if (!life.IsAlive())
        return;
    m_TextureSettings = settings;
    ApplySettings();
}

void Texture2D::AwakeAfterLoad(AwakeMode mode)
{
    // When no mode bit other than 4 is set and there are no pixels, there is nothing to upload.
    if ((mode & ~4) == 0 && m_TexData == nullptr)
        return;
    // The queue has already uploaded this texture, so a second upload would repeat the work.
    if ((mode & kAwakeLoadedThreaded) != 0 && m_TextureUploaded)
        return;
    if (m_TexData != nullptr)
        UploadTexture(false);
}

void Texture2D::AfterRead()
{
    UploadQueue& queue = Queue();
    queue.lock.Lock();
    // The queue stores a plain pointer; RemoveFromUploadQueue must run before the texture dies.
    queue.textures.push_back(this);
    queue.lock.Unlock();
    // Sleeps after unlocking, which gives a thread waiting for the queue the chance to take the
    // lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Texture2D::RemoveFromUploadQueue()
{
    UploadQueue& queue = Queue();
    queue.lock.Lock();
    // Removes every entry for this texture, as it may have been queued more than once.
    queue.textures.erase(std::remove(queue.textures.begin(), queue.textures.end(), this), queue.textures.end());
    queue.lock.Unlock();
}

// Uploads what the loading thread has queued. The list is swapped out under the lock, so textures
// read from now on wait for the next batch.
void Texture2D::UploadPendingTextures()
{
    UploadQueue& queue = Queue();
    queue.lock.Lock();
    std::vector<Texture2D*> batch;
    batch.swap(queue.textures);
    int64_t bytes = 0;
    for (Texture2D* texture : batch)
        bytes += texture->m_CompleteImageSize;
    // An upload may log, and a script log handler may destroy any texture
    // of the batch meanwhile: those left are visited, the others passed over.
    ObjectSnapshot<Texture2D> live;
    // Must be finished before the lock is released: the batch is no longer in the queue, so a
    // texture destroyed after that could not take its pointer out of it.
    for (Texture2D* texture : batch)
        live.Add(*texture);
    // A batch above this size keeps the lock through its uploads, which makes AfterRead wait until
    // they are done. Smaller batches let the loading thread go on queuing meanwhile.
    const bool holdLock = bytes > kUnlockedBatchBytes;
    if (!holdLock)
        queue.lock.Unlock();
    queue.heldByBatch = holdLock;
    for (size_t i = 0; i < live.Size(); ++i)
    {
        Texture2D* texture = live.LiveAt(i);
        // A texture may have no pixels by now, for instance after a damaged read or an earlier
        // upload that dropped them. Skipping it avoids the error UploadTexture would report.
        if (texture != nullptr && texture->m_TexData != nullptr)
            texture->UploadTexture(false);
    }
    // Cleared while the lock is still held, so the flag cannot be wiped after another batch has
    // set it.
    queue.heldByBatch = false;
    if (holdLock)
        queue.lock.Unlock();
}

bool Texture2D::IsUploadQueueLocked()
{
    return Queue().heldByBatch;
}

// Points destination at one stored level without copying. Writing through the view changes the
// texture in memory although the method is const, and the view is valid only until the pixel block
// is freed. Compressed formats are refused, since their pixels cannot be addressed singly.
bool Texture2D::ViewMipImage(PixelImage& destination, int image, int level) const
{
    // An empty texture (zero width or height) stores no texel: its block
    // holds only the spare pixel, so no level can be viewed.
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || m_Width <= 0 || m_Height <= 0)
        return false;
    if (image < 0 || image >= m_ImageCount || !IsStoredMipLevel(level, m_Width, m_Height, m_MipMap))
        return false;
    const int width = std::max(1, m_Width >> level);
    const int height = std::max(1, m_Height >> level);
    uint8_t* start = m_TexData + ComputeMipOffset(m_Width, m_Height, m_TextureFormat, level) +
                     static_cast<size_t>(image) * m_CompleteImageSize;
    destination = PixelImage(width, height, ComputeRowBytes(width, m_TextureFormat), m_TextureFormat, start);
    return true;
}

bool Texture2D::ExtractImage(PixelImage& destination, int imageIndex) const
{
    // Always scaled, so the image fills the destination whatever its size.
    return CopyImageInto(destination, true, imageIndex);
}

// Writes one level of the first image as RGBA32. The caller provides four bytes per pixel, and for
// compressed formats must allow for levels raised to the format's minimum edge: with a minimum of
// 4, a 2 x 2 level writes 4 x 4 pixels, 64 bytes.
bool Texture2D::GetPixels32(int mipLevel, uint8_t* destination) const
{
    PixelImage level;
    if (ViewMipImage(level, 0, mipLevel))
    {
        // A format the image library cannot read (Alpha16) gives a view without pixels.
        if (!level.HasPixels())
            return false;
        PixelImage target(level.GetWidth(), level.GetHeight(), level.GetWidth() * 4, RGBA32, destination);
        target.BlitFrom(level, kBlitNoScale);
        return true;
    }
    if (m_TexData == nullptr || !IsCompressedTextureFormat(m_TextureFormat) || m_Width <= 0 || m_Height <= 0 ||
        !IsStoredMipLevel(mipLevel, m_Width, m_Height, m_MipMap))
        return false;
    const int minEdge = GetMinTextureBlockSize(m_TextureFormat);
    const int width = std::max(minEdge, m_Width >> mipLevel);
    const int height = std::max(minEdge, m_Height >> mipLevel);
    // A level below the minimum edge is decoded at that edge, which can take
    // more bytes than the level stores (2-bit PVRTC stores 16 x 8 and decodes 16 x 16).
    std::vector<uint8_t> scratch;
    const uint8_t* source = PadToLength(
        m_TexData + ComputeMipOffset(m_Width, m_Height, m_TextureFormat, mipLevel),
        ComputeImageSize(std::max(1, m_Width >> mipLevel), std::max(1, m_Height >> mipLevel), m_TextureFormat),
        ComputeImageSize(width, height, m_TextureFormat), scratch);
    // The level consists of whole blocks, so it can be decoded straight into the caller's buffer.
    if (width % minEdge == 0 && height % minEdge == 0)
        return DecompressNativeTextureFormat(m_TextureFormat, width, height, source, width, height, destination);
    // A 40-pixel edge at level 2 is 10 wide; with a minimum edge of 4 it is decoded as 12, and the
    // blit below copies back just the 10.
    const int decodedWidth = (width + minEdge - 1) / minEdge * minEdge;
    const int decodedHeight = (height + minEdge - 1) / minEdge * minEdge;
    OwnedPixelImage decoded(decodedWidth, decodedHeight, RGBA32);
    ClearPixels(decoded);
    if (!DecompressNativeTextureFormat(m_TextureFormat, width, height, source, decodedWidth, decodedHeight,
                                       decoded.GetPixels()))
        return false;
    PixelImage target(width, height, width * 4, RGBA32, destination);
    target.BlitFrom(decoded.SubImage(0, 0, width, height), kBlitNoScale);
    return true;
}

bool Texture2D::CheckReadable() const
{
    // The pixels themselves decide; m_IsReadable only selects which message explains their
    // absence.
    if (m_TexData != nullptr)
        return true;
    if (m_IsReadable)
        ErrorStringObject(FormatString("Texture '%s' has no data", GetName()), GetInstanceID());
    else
        ErrorStringObject(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from "
                                       "scripts. You can make the texture readable in the Texture Import Settings.",
                                       GetName()),
                          GetInstanceID());
    return false;
}

// Changes the largest level in memory only. The smaller levels and the device copy follow when
// Apply is called.
void Texture2D::SetPixel(int image, int x, int y, const ColorRGBA& colour)
{
    if (!CheckReadable())
        return;
    ORVEL_GUARD_OBJECT(!(image < 0 || image >= m_ImageCount),
                       FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
                       GetInstanceID());
    PixelImage level;
    if (!ViewMipImage(level, image, 0))
    {
        if (IsCompressedTextureFormat(m_TextureFormat))
            ErrorStringObject("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8", GetInstanceID());
        else
            ErrorStringObject("Unable to retrieve image reference", GetInstanceID());
        return;
    }
    SetImagePixel(level, x, y, m_TextureSettings.m_WrapMode, colour);
}

ColorRGBA Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    // Returned for each refused call, so white alone does not tell a caller whether sampling
    // worked.
    const ColorRGBA white(1.0F, 1.0F, 1.0F, 1.0F);
    if (!CheckReadable())
        return white;
    ORVEL_GUARD_OBJECT(!(image < 0 || image >= m_ImageCount),
                       FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
                       GetInstanceID(), white);
    // The pointer is moved to the start of the image, so sampling uses its largest level.
    return SampleImageBilinear(m_TexData + static_cast<size_t>(image) * m_CompleteImageSize, m_Width, m_Height,
                               m_TextureFormat, m_TextureSettings.m_WrapMode, u, v);
}

bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    ORVEL_GUARD_OBJECT(m_IsReadable, "Texture is not readable.", GetInstanceID(), false);
    ORVEL_GUARD_OBJECT(!IsCompressedTextureFormat(format), "Can't resize to a compressed texture format",
                       GetInstanceID(), false);
    // Old pixels are not carried over. The new flags replace the creation flags as a whole, and
    // the texture ends up with a single image.
    return InitTexture(width, height, format, mipMap ? kTexCreateMipMaps : 0, 1);
}

void Texture2D::Apply(bool updateMipMaps, bool makeNoLongerReadable)
{
    if (makeNoLongerReadable)
    {
        // Both flags must be set before the upload below: UploadTexture frees the pixels only if
        // it finds m_IsReadable false, and m_GPUCopyOnly keeps unforced unloads from dropping the
        // last copy.
        m_IsReadable = false;
        m_GPUCopyOnly = true;
    }
    // Compressed levels cannot be rebuilt, so such a texture is uploaded with the levels it has.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipMaps)
        UpdateImageData();
    else
        UpdateImageDataDontTouchMipmap();
}

void Texture2D::UpdateImageData()
{
    // A level the blitter cannot scale (half floats) is logged, and a script
    // log handler may destroy the texture there.
    const ObjectLifeCheck life(*this);
    RebuildMipMap();
    if (!life.IsAlive())
        return;
    UploadTexture(false);
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    // Unforced: the smaller levels go up as stored, even if the largest one has changed since they
    // were built.
    UploadTexture(false);
}

void Texture2D::RebuildMipMap()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    ORVEL_GUARD_OBJECT(!IsCompressedTextureFormat(m_TextureFormat),
                       "Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
    // Each level the blitter cannot scale is logged: a script log handler
    // may destroy the texture there, and its images are not walked on.
    const ObjectLifeCheck life(*this);
    for (int i = 0; life.IsAlive() && i < m_ImageCount; ++i)
        BuildMipChain(m_TexData + static_cast<size_t>(i) * m_CompleteImageSize, m_Width, m_Height, 1, m_TextureFormat);
}

// Checks freshly read fields against each other before memory is allocated for them. Returns null
// if they agree, otherwise the text for the error message. Size and format come first, because the
// size calculations further down depend on them.
const char* Texture2D::FindReadProblem(int64_t dataSize) const
{
    if (m_Width < 0 || m_Height < 0 || m_Width > kMaxEdge || m_Height > kMaxEdge)
        return "its width or height is outside 0 to 10000";
    if (!IsValidTextureFormat(m_TextureFormat))
        return "its texture format is invalid";
    // Class id 89 is the cube texture, which shares this reading code; Transfer gives it the cube
    // dimension.
    const bool cube = GetClassID() == 89;
    // Faces are rebuilt and uploaded as width x width squares.
    if (cube && (m_Width != m_Height || !IsPowerOfTwoOrZero(m_Width)))
        return "its cube faces are not square with a power-of-two edge";
    const int expectedCount = cube ? 6 : 1;
    // A texture never given pixels is stored without images.
    const bool empty = m_ImageCount == 0 && dataSize == 0;
    if (m_ImageCount != expectedCount && !empty)
        return "its image count does not fit its kind";
    const int64_t expected = m_MipMap ? ComputeMipChainSize(m_Width, m_Height, m_TextureFormat)
                                      : ComputeImageSize(m_Width, m_Height, m_TextureFormat);
    // The stored image size later serves as the step between images, so a wrong value would place
    // every image after the first wrongly. A 4 x 4 RGBA32 image without mip levels must say 64.
    if (m_CompleteImageSize != expected)
        return "its image size does not match its size and format";
    // Multiplied in 64 bits so that the product cannot wrap to a matching value. Six such 64-byte
    // faces need exactly 384 bytes.
    if (dataSize != static_cast<int64_t>(m_ImageCount) * m_CompleteImageSize)
        return "its image data does not cover its images";
    return nullptr;
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the order of the stored fields, for reading and writing alike, so
    // it cannot change without changing the format.
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
    TransferAs<int32_t>(transfer, m_TextureFormat, "m_TextureFormat");
    transfer.Transfer(m_MipMap, "m_MipMap");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed");
    // Brings the stream back to a 4-byte boundary after the flags.
    transfer.AlignTo4();
    transfer.Transfer(m_ImageCount, "m_ImageCount");
    transfer.Transfer(m_TextureDimension, "m_TextureDimension");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    if constexpr (TransferFunction::kIsBuildingTypeTree)
    {
        transfer.DescribeTypelessBlock("image data", 0);
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        const int64_t bytes = static_cast<int64_t>(m_ImageCount) * m_CompleteImageSize;
        // A texture without pixels in memory, or with more than a 32-bit size can state, is
        // written with an empty block.
        const int32_t size = m_TexData != nullptr && bytes <= INT32_MAX ? static_cast<int32_t>(bytes) : 0;
        transfer.WriteTypelessSize(size);
        transfer.WriteTypelessBytes(size, m_TexData);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        int32_t size = 0;
        transfer.ReadTypelessSize(size);
        // Pixels and device copies of an earlier read go first, since the fields describing them
        // have already been overwritten. Freeing uses only the pointer and the label, not the new
        // sizes.
        FreeImageData();
        DeleteGPUCopies();
        const char* problem = FindReadProblem(size);
        if (problem != nullptr)
        {
            ErrorStringObject(FormatString("Texture '%s' is damaged and keeps no pixels: %s", GetName(), problem),
                              GetInstanceID());
            transfer.ReadTypelessBytes(size, nullptr);
            // The fields are reset together, so that the texture is a consistent empty one and no
            // later code walks pixels by the rejected sizes.
            m_Width = 0;
            m_Height = 0;
            m_CompleteImageSize = 0;
            m_ImageCount = 0;
            m_TextureFormat = RGBA32;
        }
        else if (size > 0)
        {
            // Includes the same spare pixel as InitTexture. If memory runs out, the texture stays
            // without pixels.
            m_TexData = AllocateImageData(static_cast<size_t>(size) + GetBytesPerPixel(m_TextureFormat));
            if (m_TexData != nullptr)
                transfer.ReadTypelessBytes(size, m_TexData);
            else
                transfer.ReadTypelessBytes(size, nullptr);
        }
        // The stored dimension is the class's own; a file cannot make a 2D texture a cube.
        m_TextureDimension = GetClassID() == 89 ? kTexDimCube : kTexDim2D;
        // Device size, texel size and the power-of-two flag are not stored but derived for the
        // current device, so they are worked out after every read, damaged ones included.
        UpdateGLSize();
        UpdatePowerOfTwoFlag();
    }
}
ORVEL_INSTANTIATE_TRANSFER(Texture2D);
