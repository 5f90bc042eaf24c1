// The Metal device's textures: entries by TextureID with their sampler
// settings, uploads with the format mapping, the sampler cache, binding,
// render surfaces, and the readbacks (screenshot, image, grab).
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalTextureFormats.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/TextureFormat.h"

namespace
{
// Largest width or height UploadTexture2D sends to the GPU. Bigger images lose top levels until
// they fit, or become a 1x1 placeholder when no level does.
const int kMaxTextureSize = 4096;

// Bytes of one level or slice. The uploads advance their data pointer by this amount, so the
// source levels must be packed one after another without gaps.
int SizeOfImage(int width, int height, TextureFormat format)
{
    return ComputeImageSize(width, height, format);
}

// A range test on the enum: it holds only while the PVRTC formats are neighbours, with PVRTC_RGB2
// first and PVRTC_RGBA4 last.
bool IsPVRTC(TextureFormat format)
{
    return format >= PVRTC_RGB2 && format <= PVRTC_RGBA4;
}

// One level (or cube face level, or 3D slice) into the texture, converted
// to the upload format first when the two differ.
void UploadLevel(MTLTexture* texture, const uint8_t* data, int width, int height, TextureFormat format,
                 TextureFormat uploadFormat, int level, int slice, int z)
{
    // The stride of the source data, used as it is when no conversion takes place.
    int rowBytes = ComputeImageSize(width, 1, format);
    const uint8_t* bytes = data;
    // Declared outside the if block because bytes may point into it until ReplaceRegion has run.
    std::vector<uint8_t> converted;
    if (uploadFormat != format)
    {
        // The stride must describe the bytes actually handed to Metal, so it is computed again for
        // the upload format: a 4-pixel RGB24 row of 12 bytes becomes 16 bytes as RGBA32.
        rowBytes = ComputeImageSize(width, 1, uploadFormat);
        converted.assign(static_cast<size_t>(ComputeImageSize(width, height, uploadFormat)), 0);
        PixelImage destination(width, height, rowBytes, uploadFormat, converted.data());
        destination.BlitFrom(PixelImage(width, height, ComputeImageSize(width, 1, format), format,
                                        const_cast<uint8_t*>(data)),
                             0);
        bytes = converted.data();
    }
    MTLRegion region;
    region.z = static_cast<uint32_t>(z);
    region.width = static_cast<uint32_t>(width);
    region.height = static_cast<uint32_t>(height);
    // Metal expects a row stride of 0 for PVRTC, whose blocks are not stored as rows.
    texture->ReplaceRegion(region, static_cast<uint32_t>(level), static_cast<uint32_t>(slice), bytes,
                           IsPVRTC(uploadFormat) ? 0u : static_cast<uint32_t>(rowBytes));
}

// Whether the device can make a texture of this description; a refusal is
// logged. A level count past the image's own would ask the GPU for levels
// of no pixels, and a format without a Metal pixel format for a texture no
// device makes.
bool MetalUploadAcceptable(const char* what, int width, int height, int depth, TextureFormat format, int mipCount)
{
    ORVEL_GUARD(width > 0 && height > 0 && depth > 0,
                FormatString("Metal: cannot make a %s texture of %ix%ix%i pixels", what, width, height, depth), false);
    // An 8x8 image has four levels (8, 4, 2, 1), so a count of 5 is refused, and so is 0.
    ORVEL_GUARD(mipCount > 0 && mipCount <= CountMipLevels(width, height, depth),
                FormatString("Metal: %i mip levels do not fit a %s texture of %ix%ix%i", mipCount, what, width, height,
                             depth),
                false);
    ORVEL_GUARD(MetalUploadFormatFor(format).pixelFormat != MTLPixelFormatInvalid,
                FormatString("Metal: texture format %i has no Metal pixel format", int(format)), false);
    return true;
}

// Bytes of the levels first..last-1 of an image.
int64_t LevelBytes(int width, int height, TextureFormat format, int levels)
{
    // The sum starts at the full-size level and halves each side down to 1. An 8x2 RGBA32 image
    // with four levels gives 64 + 16 + 8 + 4 = 92 bytes. The total is 64-bit so that adding many
    // large levels does not overflow.
    int64_t total = 0;
    for (int level = 0; level < levels; ++level)
    {
        total += SizeOfImage(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return total;
}
} // namespace

// ---- The entry pool ------------------------------------------------------------------------
namespace
{
// Shared by the whole process: both the ID entries of a device and the entries made by
// WrapNativeTexture come from this pool.
MetalTextureEntryPool* s_EntryPool = nullptr;

// Reached from the startup registration and from Instance(), whichever comes first; the null test
// makes the later call do nothing.
void CreateTextureEntryPool()
{
    if (s_EntryPool == nullptr)
        s_EntryPool = new MetalTextureEntryPool();
}

// The entries must be released while s_EntryPool is still set, because ReleaseTextures frees its
// slots through Instance(), which would otherwise build a new pool.
void DestroyTextureEntryPool()
{
    // A device still alive at shutdown gives its entries back first: the
    // pages go with the pool, and the device would read them afterwards.
    if (s_EntryPool != nullptr)
        if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
            metal->ReleaseTextures();
    delete s_EntryPool;
    // Cleared so that a later Instance() creates a new pool instead of returning the deleted one.
    s_EntryPool = nullptr;
}

RegisterStartupShutdown s_RegisterTextureEntryPool(&CreateTextureEntryPool, &DestroyTextureEntryPool, 0);
} // namespace

// Creates the pool on demand, so a texture can be registered before the startup function has run.
MetalTextureEntryPool& MetalTextureEntryPool::Instance()
{
    CreateTextureEntryPool();
    return *s_EntryPool;
}

// Pops the head of the page's free list. The first byte of a free slot holds the index of the next
// free one, so it must be read before the caller writes an entry there. The caller checks
// freeCount first: on a full page firstFree names no usable slot.
void* MetalTextureEntryPool::TakeFrom(Page& page)
{
    uint8_t* slot = page.slots[page.firstFree];
    page.firstFree = slot[0];
    --page.freeCount;
    return slot;
}

// Returns raw memory for one entry, or null when a new page cannot be allocated; callers construct
// the entry in place. The two remembered pages are tried first, then the whole page list, and only
// when every page is full is another one allocated.
void* MetalTextureEntryPool::Allocate()
{
    for (Page* page : {m_LastAllocated, m_LastFreed})
        if (page != nullptr && page->freeCount > 0)
        {
            m_LastAllocated = page;
            return TakeFrom(*page);
        }
    for (Page* page = m_Pages; page != nullptr; page = page->next)
        if (page->freeCount > 0)
        {
            m_LastAllocated = page;
            return TakeFrom(*page);
        }
    Page* page = static_cast<Page*>(ORVEL_MALLOC(kMemGfxDevice, kPageBytes));
    if (page == nullptr)
        return nullptr;
    // Chains the slots in order: slot 0 names 1, slot 1 names 2, and so on. The last slot names
    // kSlotsPerPage, which is no slot, but freeCount reaches 0 before that index is used. Links
    // are single bytes, so the slot count must fit in one.
    for (int n = 0; n < kSlotsPerPage; ++n)
        page->slots[n][0] = static_cast<uint8_t>(n + 1);
    page->firstFree = 0;
    page->freeCount = kSlotsPerPage;
    page->next = m_Pages;
    m_Pages = page;
    m_LastAllocated = page;
    // On a new page this hands out slot 0 and leaves firstFree at 1.
    return TakeFrom(*page);
}

// Gives a slot back to the page that contains it. No destructor runs here, so callers release the
// entry's texture beforehand. Afterwards the slot's first byte is a list link and the entry must
// not be read again.
void MetalTextureEntryPool::Free(void* slot)
{
    if (slot == nullptr)
        return;
    // The slots as one run of bytes: a slot's place is measured from the
    // start of the whole array, not from inside its first row.
    auto slotBytes = [](const Page* page) { return reinterpret_cast<const uint8_t*>(&page->slots); };
    // Whether the slot's address lies inside this page's slot array; a null page holds nothing, so
    // the remembered pages can be passed unchecked.
    auto holds = [slot, slotBytes](const Page* page) {
        const uint8_t* bytes = static_cast<const uint8_t*>(slot);
        return page != nullptr && bytes >= slotBytes(page) && bytes < slotBytes(page) + sizeof(page->slots);
    };
    // The remembered pages are tried before the list because runs of frees often hit the same
    // page; the loop below starts only if neither holds the slot.
    Page* page = holds(m_LastFreed) ? m_LastFreed : holds(m_LastAllocated) ? m_LastAllocated : nullptr;
    for (Page* p = m_Pages; page == nullptr && p != nullptr; p = p->next)
        if (holds(p))
            page = p;
    ORVEL_GUARD(page != nullptr, "Metal: a texture entry freed into a pool that did not make it");
    const uint8_t index = static_cast<uint8_t>((static_cast<const uint8_t*>(slot) - slotBytes(page)) / kSlotBytes);
    // Pushes the slot at the head of the free list. With firstFree at 3, freeing slot 5 stores 3
    // in slot 5 and sets firstFree to 5, so the next take from this page returns slot 5.
    page->slots[index][0] = page->firstFree;
    page->firstFree = index;
    ++page->freeCount;
    m_LastFreed = page;
}

// Frees the memory only. Textures held by entries still in the pages are not released, so the
// owners must have given their entries back first.
void MetalTextureEntryPool::FreeAllPages()
{
    while (m_Pages != nullptr)
    {
        // The link is read before its page is freed.
        Page* next = m_Pages->next;
        ORVEL_FREE(kMemGfxDevice, m_Pages);
        m_Pages = next;
    }
    // Both shortcuts point into freed pages now; left set, the next Allocate or Free would read
    // them.
    m_LastAllocated = nullptr;
    m_LastFreed = nullptr;
}

size_t MetalTextureEntryPool::PageCount() const
{
    size_t count = 0;
    for (const Page* page = m_Pages; page != nullptr; page = page->next)
        ++count;
    return count;
}

// Sums the free counters kept by TakeFrom and Free instead of walking the free lists.
size_t MetalTextureEntryPool::FreeSlotCount() const
{
    size_t count = 0;
    for (const Page* page = m_Pages; page != nullptr; page = page->next)
        count += page->freeCount;
    return count;
}

// ---- Entries ----------------------------------------------------------------------------
GfxDeviceMetal::TextureEntry* GfxDeviceMetal::FindTexture(TextureID texture)
{
    if (!texture.IsValid())
        return nullptr;
    auto found = m_Textures.find(texture.m_ID);
    // The pointer is to a pool slot, so it survives changes to the map but not ForgetTexture or
    // ReleaseTextures for this ID.
    return found != m_Textures.end() ? found->second : nullptr;
}

// Null means either an unknown ID or an entry registered without a texture. The pointer is
// borrowed: the entry keeps the reference.
MTLTexture* GfxDeviceMetal::TextureFor(TextureID texture) const
{
    if (!texture.IsValid())
        return nullptr;
    auto found = m_Textures.find(texture.m_ID);
    return found != m_Textures.end() ? found->second->texture : nullptr;
}

// Packs the entry's sampler settings into one number, so textures with equal settings share a
// sampler. An unknown texture gives key 0, which SamplerFor reads as filter 0, wrap 0 and no
// anisotropy.
uint64_t GfxDeviceMetal::SamplerKeyFor(TextureID texture) const
{
    if (!texture.IsValid())
        return 0;
    auto found = m_Textures.find(texture.m_ID);
    if (found == m_Textures.end())
        return 0;
    const TextureEntry& entry = *found->second;
    // Each setting is widened to 64 bits before its shift, since a shift of 32 or more would not
    // fit an int. Filter 1, wrap 1, anisotropy 1 and flags 0 give 0x0001010100000000.
    return uint64_t(entry.filter) << 32 | uint64_t(entry.wrap) << 40 | uint64_t(entry.anisotropy) << 48 |
           uint64_t(entry.flags) << 56;
}

// Finds the sampler for a key or makes it from the settings unpacked from that key. Anything that
// must change the sampler therefore has to be part of the key, or two different settings would
// share one cached object.
MTLSamplerState* GfxDeviceMetal::SamplerFor(uint64_t samplerKey)
{
    auto found = m_Samplers.find(samplerKey);
    if (found != m_Samplers.end())
        return found->second;
    const int filter = static_cast<int>((samplerKey >> 32) & 0xFF);
    const int wrap = static_cast<int>((samplerKey >> 40) & 0xFF);
    const int anisotropy = static_cast<int>((samplerKey >> 48) & 0xFF);
    MTLSamplerDescriptor descriptor;
    // Filter 0 is nearest throughout, 1 is linear within a level but takes the nearest level, and
    // 2 also blends between levels.
    descriptor.minFilter = descriptor.magFilter = filter == 0 ? 0 : 1;
    descriptor.mipFilter = filter == 2 ? 2 : 1;
    // Metal takes 1 to 16, so a stored 255 becomes 16, while 0 leaves the descriptor's default in
    // place.
    if (anisotropy != 0)
        descriptor.maxAnisotropy = static_cast<uint32_t>(std::min(anisotropy, 16));
    const uint32_t address = wrap == 0 ? 2 : 0; // repeat, clamp to edge
    descriptor.sAddressMode = descriptor.tAddressMode = descriptor.rAddressMode = address;
    descriptor.label = FormatString("Sampler_flt%i_wrap%i", filter, wrap);
    MTLSamplerState* sampler = MetalNewSamplerState(GetMetalFrameState().device, descriptor);
    m_Samplers.emplace(samplerKey, sampler);
    return sampler;
}

// Points an ID at a texture, creating its entry on first use and keeping the sampler settings of
// an existing one. The entry takes its own reference, so the caller still owns the one it came
// with. A null texture is accepted and leaves an entry that TextureFor answers with null.
void GfxDeviceMetal::RegisterTexture(TextureID texture, MTLTexture* native)
{
    if (!texture.IsValid())
        return;
    // The lookup inserts a null pointer for a new ID, which is how a first registration is told
    // from a repeated one.
    TextureEntry*& slot = m_Textures[texture.m_ID];
    if (slot == nullptr)
    {
        void* memory = MetalTextureEntryPool::Instance().Allocate();
        if (memory == nullptr)
        {
            // Removes the null pointer just inserted: the other methods follow the map's pointers
            // without testing them.
            m_Textures.erase(texture.m_ID);
            ErrorString("Metal: no memory for a texture entry");
            return;
        }
        slot = new (memory) TextureEntry();
    }
    // The new texture is retained before the old one is released. If both are the same object and
    // the entry holds its last reference, the other order would destroy it.
    MetalRetain(native);
    TextureEntry& entry = *slot;
    if (entry.texture != nullptr && entry.texture != native)
        UntrackGpuAllocation(entry.texture);
    MetalRelease(entry.texture);
    entry.texture = native;
    // Keeps the shared ID map in step with the entry, so lookups by ID see the replacement.
    TextureIdMap::Register(texture, reinterpret_cast<uintptr_t>(native));
}

// Drops the entry's reference, its pool slot and both map records. It does not touch the GPU
// memory tracking; DeleteTexture does that before calling here.
void GfxDeviceMetal::ForgetTexture(TextureID texture)
{
    if (!texture.IsValid())
        return;
    auto found = m_Textures.find(texture.m_ID);
    if (found == m_Textures.end())
        return;
    MetalRelease(found->second->texture);
    // The slot is freed while the iterator still gives its address, and only then is the map
    // record erased.
    MetalTextureEntryPool::Instance().Free(found->second);
    m_Textures.erase(found);
    TextureIdMap::Erase(texture);
}

void GfxDeviceMetal::RegisterPlaceholderTexture(TextureID texture)
{
    if (!texture.IsValid())
        return;
    if (m_PlaceholderTexture == nullptr)
    {
        MTLDevice* device = GetMetalFrameState().device;
        if (device == nullptr)
            return;
        m_PlaceholderTexture = device->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 4, 4, false));
        if (m_PlaceholderTexture == nullptr)
            return;
    }
    RegisterTexture(texture, m_PlaceholderTexture);
    // Looked up again because RegisterTexture can fail for lack of memory without reporting it to
    // its caller.
    TextureEntry* entry = FindTexture(texture);
    if (entry == nullptr)
        return;
    entry->filter = 1;
    entry->wrap = 1;
    entry->anisotropy = 1;
    entry->flags = 0;
}

void RegisterPlaceholderMetalTexture(TextureID texture)
{
    if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
        metal->RegisterPlaceholderTexture(texture);
}

// With a Metal device the texture gets a full entry and a reference. Without one only the ID map
// is written and nothing retains the texture here, so its owner must keep it alive.
void RegisterMetalTexture(TextureID texture, MTLTexture* native)
{
    if (!texture.IsValid())
        return;
    if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
        metal->RegisterTexture(texture, native);
    else
        TextureIdMap::Register(texture, reinterpret_cast<uintptr_t>(native));
}

// Mirrors RegisterMetalTexture: the entry and the map record go when there is a Metal device,
// otherwise the map record alone.
void UnregisterMetalTexture(TextureID texture)
{
    if (!texture.IsValid())
        return;
    if (GfxDeviceMetal* metal = GfxDeviceMetal::FromDevice(GetBackendGfxDevice()))
        metal->ForgetTexture(texture);
    else
        TextureIdMap::Erase(texture);
}

// Gives a drawable's texture an ID and remembers it in the surface, so later calls with the same
// surface register the new texture under the old ID. A new ID is made only when there is a texture
// and an active device; otherwise the invalid ID is returned and nothing is registered.
TextureID WrapMetalDrawableTexture(MetalRenderSurface* surface, MTLTexture* texture)
{
    TextureID id = surface != nullptr ? surface->texture : TextureID();
    GfxDevice* device = GetActiveGfxDevice();
    if (!id.IsValid() && texture != nullptr && device != nullptr)
        id = device->CreateTextureID();
    if (!id.IsValid())
        return id;
    if (surface != nullptr)
        surface->texture = id;
    RegisterMetalTexture(id, texture);
    return id;
}

// Empties the device's texture table. The pool's shutdown calls this while the slots can still be
// freed; afterwards no ID has an entry.
void GfxDeviceMetal::ReleaseTextures()
{
    // This gives up only the device's own reference; entries that use the placeholder hold theirs
    // until the loop reaches them.
    MetalRelease(m_PlaceholderTexture);
    m_PlaceholderTexture = nullptr;
    for (auto& entry : m_Textures)
    {
        TextureIdMap::Erase(TextureID(entry.first));
        // The tracking record is keyed by the texture pointer, so it is removed before the release
        // that may destroy the object.
        if (entry.second->texture != nullptr)
            UntrackGpuAllocation(entry.second->texture);
        MetalRelease(entry.second->texture);
        MetalTextureEntryPool::Instance().Free(entry.second);
    }
    // Until this line the map holds pointers to freed slots, so nothing in the loop may look a
    // texture up.
    m_Textures.clear();
}

void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, uint64_t nativeTexture)
{
    AttachNativeTexture(texture, reinterpret_cast<void*>(static_cast<uintptr_t>(nativeTexture)));
}

// Makes an entry that belongs to no ID and is not in m_Textures. The caller owns the returned
// pointer and must hand it to ReleaseWrappedNativeTexture, since ReleaseTextures will not find it.
void* GfxDeviceMetal::WrapNativeTexture(void* nativeTexture)
{
    void* memory = MetalTextureEntryPool::Instance().Allocate();
    ORVEL_GUARD(memory != nullptr, "Metal: no memory for a texture entry", nullptr);
    TextureEntry* entry = new (memory) TextureEntry();
    entry->texture = static_cast<MTLTexture*>(nativeTexture);
    MetalRetain(entry->texture);
    return entry;
}

// Only for pointers made by WrapNativeTexture. An entry that belongs to an ID must go through
// ForgetTexture instead, or m_Textures would keep a pointer to a freed slot.
void GfxDeviceMetal::ReleaseWrappedNativeTexture(void* wrapped)
{
    if (wrapped == nullptr)
        return;
    TextureEntry* entry = static_cast<TextureEntry*>(wrapped);
    MetalRelease(entry->texture);
    entry->texture = nullptr;
    MetalTextureEntryPool::Instance().Free(entry);
}

// Reads the texture without adding a reference, so it lasts as long as the wrapper does unless the
// caller retains it.
MTLTexture* GfxDeviceMetal::WrappedTexture(const void* wrapped)
{
    return wrapped != nullptr ? static_cast<const TextureEntry*>(wrapped)->texture : nullptr;
}

// Returns 1 when a texture was passed for a valid ID and 0 otherwise. Null still registers: it
// detaches the old texture but keeps the entry and its sampler settings.
int GfxDeviceMetal::AttachNativeTexture(TextureID texture, void* nativeObject)
{
    if (!texture.IsValid())
        return 0;
    MTLTexture* native = static_cast<MTLTexture*>(nativeObject);
    RegisterTexture(texture, native);
    return native != nullptr ? 1 : 0;
}

void GfxDeviceMetal::UnregisterNativeTexture(TextureID texture)
{
    ForgetTexture(texture);
}

// Removes the tracking record as well as the entry. The order matters, because ForgetTexture may
// drop the last reference and erases the entry that holds the pointer.
void GfxDeviceMetal::DeleteTexture(TextureID texture)
{
    if (TextureEntry* entry = FindTexture(texture))
        if (entry->texture != nullptr)
            UntrackGpuAllocation(entry->texture);
    ForgetTexture(texture);
}

void* GfxDeviceMetal::GetNativeTexture(TextureID texture)
{
    return TextureFor(texture);
}

// The entry's texture when it matches the description; otherwise a new one
// (an upload of another size, format, type or level count replaces the old
// texture instead of writing into it).
MTLTexture* GfxDeviceMetal::TextureForUpload(TextureID texture, const MTLTextureDescriptor& descriptor,
                                             int64_t trackedBytes)
{
    if (TextureEntry* entry = FindTexture(texture))
    {
        // Everything that fixes the storage is compared, so a match can be overwritten in place.
        // The sRGB choice is part of the pixel format: switching colour space makes a new texture
        // for formats with an sRGB form.
        const MTLTexture* existing = entry->texture;
        if (existing != nullptr && existing->TextureType() == descriptor.textureType &&
            existing->Width() == descriptor.width && existing->Height() == descriptor.height &&
            existing->Descriptor().depth == descriptor.depth && existing->PixelFormat() == descriptor.pixelFormat &&
            existing->MipmapLevelCount() == descriptor.mipmapLevelCount)
            return entry->texture;
        if (existing != nullptr)
            UntrackGpuAllocation(existing);
    }
    MTLDevice* device = GetMetalFrameState().device;
    MTLTexture* native = device != nullptr ? device->NewTexture(descriptor) : nullptr;
    ORVEL_GUARD(native != nullptr,
                FormatString("Metal: cannot make a %ux%u texture of pixel format %u", descriptor.width,
                             descriptor.height, descriptor.pixelFormat),
                nullptr);
    RegisterTexture(texture, native);
    // The entry holds its own reference once registered, so the one from creation is given up. The
    // pointer returned is borrowed from the entry.
    MetalRelease(native);
    // Negative sizes are raised to 0 before the cast, which would otherwise turn them into huge
    // unsigned values.
    TrackGpuAllocation(native, static_cast<size_t>(std::max<int64_t>(trackedBytes, 0)), nullptr, "", __LINE__);
    return native;
}

// ---- Uploads ------------------------------------------------------------------------------
void GfxDeviceMetal::UploadTexture2D(TextureID texture, int, const uint8_t* data, int dataSize, int width, int height,
                                     TextureFormat format, int mipCount, uint32_t, int skippedMipLevels, int,
                                     int colorSpace)
{
    if (!texture.IsValid() || !MetalUploadAcceptable("2D", width, height, 1, format, mipCount))
        return;
    // Checked against the full level chain before any level is dropped, so that stepping data past
    // skipped levels stays inside the buffer.
    ORVEL_GUARD(!(data == nullptr || dataSize < 0 || LevelBytes(width, height, format, mipCount) > dataSize),
                FormatString("Metal: texture data of %i bytes is too short for %ix%i with %i levels", dataSize, width,
                             height, mipCount));
    // Skipped levels, never below 8 pixels.
    int skip = std::min(std::max(skippedMipLevels, 0), mipCount - 1);
    // Both sides must stay at 8 or more. For 64x32 with three levels to skip, 32 >> 3 is 4, so the
    // skip falls to 2 and the upload starts at 16x8. The earlier clamp to mipCount - 1 keeps at
    // least one level.
    while (skip > 0 && ((width >> skip) < 8 || (height >> skip) < 8))
        --skip;
    int levels = mipCount;
    // Makes the next smaller level the top one. The pointer moves by the size of the current
    // level, so it must be advanced before width and height are halved.
    auto dropLevel = [&] {
        data += SizeOfImage(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        --levels;
    };
    for (int n = 0; n < skip; ++n)
        dropLevel();
    // An 8192x1024 image with 14 levels drops one and starts at 4096x512 with 13. The last level
    // is kept even when it is still too large.
    while (levels > 1 && (width > kMaxTextureSize || height > kMaxTextureSize))
        dropLevel();
    static const uint8_t kPlaceholder[4] = {0xFF, 0x80, 0x80, 0xFF};
    // Reached when the smallest level supplied is still over the limit, for example a single-level
    // 8192x8192 image. The format changes with the data, so the mapping has to be looked up after
    // this block.
    if (width > kMaxTextureSize || height > kMaxTextureSize)
    {
        data = kPlaceholder;
        width = height = 1;
        levels = 1;
        format = ARGB32;
    }
    const MetalUploadFormat mapping = MetalUploadFormatFor(format);
    MTLTextureDescriptor descriptor;
    descriptor.textureType = MTLTextureType2D;
    // Only the pixel format depends on the colour space. The bytes are the same either way and the
    // GPU decodes them when sampling.
    descriptor.pixelFormat = colorSpace == 1 ? mapping.srgbPixelFormat : mapping.pixelFormat;
    descriptor.width = static_cast<uint32_t>(width);
    descriptor.height = static_cast<uint32_t>(height);
    descriptor.mipmapLevelCount = static_cast<uint32_t>(levels);
    // A mip chain adds about a third to the top level (1/4 + 1/16 + ...), so the tracked size is
    // an estimate and not a sum over the levels.
    const double factor = levels >= 2 ? 1.33 : 1.0;
    MTLTexture* native =
        TextureForUpload(texture, descriptor, int64_t(ComputeUploadedImageSize(width, height, format) * factor));
    if (native == nullptr)
        return;
    // Level 0 of the texture is the first level kept, not necessarily level 0 of the source data.
    for (int level = 0; level < levels; ++level)
    {
        UploadLevel(native, data, width, height, format, mapping.uploadFormat, level, 0, 0);
        data += SizeOfImage(width, height, format);
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                            int y, int width, int height, TextureFormat format, int)
{
    // Writes into an existing texture and never creates one: an ID without a texture, or an empty
    // rectangle, is ignored without a message.
    MTLTexture* native = TextureFor(texture);
    if (native == nullptr || width <= 0 || height <= 0)
        return;
    const int rowBytes = ComputeRowBytes(width, format);
    // The product is formed in 64 bits, so a large rectangle cannot overflow and pass as a small
    // one.
    ORVEL_GUARD(
        !(data == nullptr || dataSize < 0 || int64_t(rowBytes) * height > dataSize),
        FormatString("Metal: %i bytes of texture data are too few for a %ix%i rectangle", dataSize, width, height));
    ORVEL_GUARD(x >= 0 && y >= 0,
                FormatString("Metal: texture rectangle at (%i, %i) starts outside the texture", x, y));
    // The sign is tested first, because a negative level cast to unsigned would become a huge
    // number and hide the real value.
    ORVEL_GUARD(mipLevel >= 0 && uint32_t(mipLevel) < native->MipmapLevelCount(),
                FormatString("Metal: mip level %i is not one of the texture's %u", mipLevel,
                             native->MipmapLevelCount()));
    MTLRegion region;
    region.x = static_cast<uint32_t>(x);
    region.y = static_cast<uint32_t>(y);
    region.width = static_cast<uint32_t>(width);
    region.height = static_cast<uint32_t>(height);
    native->ReplaceRegion(region, static_cast<uint32_t>(mipLevel), 0, data, static_cast<uint32_t>(rowBytes));
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize,
                                       int size, TextureFormat format, int mipCount, int colorSpace)
{
    if (!texture.IsValid() || !MetalUploadAcceptable("cube", size, size, 1, format, mipCount))
        return;
    // faceDataSize is the distance from one face to the next and may exceed the bytes used, so
    // each face must hold its whole chain and six such strides must fit in the data.
    ORVEL_GUARD(!(data == nullptr || faceDataSize < LevelBytes(size, size, format, mipCount) ||
                  int64_t(faceDataSize) * 6 > dataSize),
                FormatString("Metal: cube map data of %i bytes is too short for six faces of %i", dataSize, size));
    // The smallest face edge kept.
    const int minEdge = format == PVRTC_RGB4 || format == PVRTC_RGBA4 ? 16 : GetMinTextureBlockSize(format);
    // Counts the levels from the smallest edge kept down to 1 pixel: an edge of 4 gives 3 (4, 2,
    // 1) and 16 gives 5.
    const int smallest = CountMipLevels(minEdge, minEdge, 1);
    // The levels below the smallest edge are left out. A 64-pixel cube with 7 levels and a
    // smallest edge of 4 keeps 7 - 3 + 1 = 5 levels: 64, 32, 16, 8 and 4. A chain shorter than
    // that tail keeps only its top level.
    const int levels = mipCount < smallest ? 1 : mipCount - smallest + 1;
    const MetalUploadFormat mapping = MetalUploadFormatFor(format);
    MTLTextureDescriptor descriptor;
    descriptor.textureType = MTLTextureTypeCube;
    descriptor.pixelFormat = colorSpace == 1 ? mapping.srgbPixelFormat : mapping.pixelFormat;
    descriptor.width = descriptor.height = static_cast<uint32_t>(size);
    descriptor.mipmapLevelCount = static_cast<uint32_t>(levels);
    const double factor = levels >= 2 ? 1.33 : 1.0;
    MTLTexture* native =
        TextureForUpload(texture, descriptor, int64_t(6.0 * ComputeUploadedImageSize(size, size, format) * factor));
    if (native == nullptr)
        return;
    for (int face = 0; face < 6; ++face)
    {
        // Each face starts from its own offset instead of where the previous one ended, because
        // the levels left out still occupy space in the data.
        const uint8_t* faceData = data + int64_t(face) * faceDataSize;
        int edge = size;
        for (int level = 0; level < levels; ++level)
        {
            // The face index is passed as the slice, which is how Metal addresses the faces of a
            // cube texture.
            UploadLevel(native, faceData, edge, edge, format, mapping.uploadFormat, level, face, 0);
            faceData += SizeOfImage(edge, edge, format);
            edge = std::max(1, edge / 2);
        }
    }
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, TextureFormat format, int mipCount)
{
    if (!texture.IsValid() || !MetalUploadAcceptable("3D", width, height, depth, format, mipCount))
        return;
    int64_t needed = 0;
    for (int level = 0, w = width, h = height, d = depth; level < mipCount; ++level)
    {
        // Depth halves along with the other sides, so a level holds d slices of its own size. For
        // 4x4x4 in RGBA32 the levels need 256 + 32 + 4 = 292 bytes.
        needed += int64_t(SizeOfImage(w, h, format)) * d;
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
        d = std::max(1, d / 2);
    }
    ORVEL_GUARD(
        !(data == nullptr || needed > dataSize),
        FormatString("Metal: 3D texture data of %i bytes is too short for %ix%ix%i", dataSize, width, height, depth));
    const MetalUploadFormat mapping = MetalUploadFormatFor(format);
    MTLTextureDescriptor descriptor;
    descriptor.textureType = MTLTextureType3D;
    // There is no colour space argument here, so volume textures use the plain pixel format.
    descriptor.pixelFormat = mapping.pixelFormat;
    descriptor.width = static_cast<uint32_t>(width);
    descriptor.height = static_cast<uint32_t>(height);
    descriptor.depth = static_cast<uint32_t>(depth);
    descriptor.mipmapLevelCount = static_cast<uint32_t>(mipCount);
    MTLTexture* native = TextureForUpload(texture, descriptor, int64_t(depth) * SizeOfImage(width, height, format));
    if (native == nullptr)
        return;
    for (int level = 0; level < mipCount; ++level)
    {
        // Slices of one level lie one after another, followed by those of the next level. The z
        // position goes into the region, while the slice argument stays 0 for a 3D texture.
        for (int z = 0; z < depth; ++z)
        {
            UploadLevel(native, data, width, height, format, mapping.uploadFormat, level, 0, z);
            data += SizeOfImage(width, height, format);
        }
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        depth = std::max(1, depth / 2);
    }
}

// ---- Binding and samplers -------------------------------------------------------------------
void GfxDeviceMetal::SetTextureParams(TextureID texture, int, int filter, int wrap, int anisotropy, bool hasMipMaps,
                                      bool)
{
    // Settings live in the entry, so the ID must be registered first; for an unknown ID the call
    // does nothing.
    TextureEntry* entry = FindTexture(texture);
    if (entry == nullptr)
        return;
    // The clamps come before the narrowing casts: each value must fit the single byte
    // SamplerKeyFor gives it, and an unclamped 256 would wrap to 0.
    entry->filter = static_cast<uint8_t>(std::clamp(filter, 0, 2));
    entry->wrap = static_cast<uint8_t>(std::clamp(wrap, 0, 1));
    entry->anisotropy = static_cast<uint8_t>(std::clamp(anisotropy, 0, 255));
    entry->flags = hasMipMaps ? 1 : 0;
}

// Puts a texture and its sampler on the current encoder. It returns false when the ID has no entry
// or no encoder is open, which tells SetTexture not to remember the binding.
bool GfxDeviceMetal::BindTexture(int stage, int unit, int samplerUnit, TextureID texture)
{
    const TextureEntry* entry = FindTexture(texture);
    if (entry == nullptr)
        return false;
    MTLRenderCommandEncoder* encoder = GetMetalFrameState().encoder;
    if (encoder == nullptr)
        return false;
    MTLSamplerState* sampler = SamplerFor(SamplerKeyFor(texture));
    // A negative sampler unit means that the sampler shares the texture's unit number.
    const uint32_t samplerIndex = static_cast<uint32_t>(samplerUnit < 0 ? unit : samplerUnit);
    if (stage == kShaderFragment)
    {
        encoder->SetFragmentTexture(entry->texture, static_cast<uint32_t>(unit));
        encoder->SetFragmentSamplerState(sampler, samplerIndex);
    }
    else if (stage == kShaderVertex)
    {
        encoder->SetVertexTexture(entry->texture, static_cast<uint32_t>(unit));
        encoder->SetVertexSamplerState(sampler, samplerIndex);
    }
    return true;
}

void GfxDeviceMetal::SetTexture(int shaderType, int unit, int samplerUnit, TextureID texture, int, float)
{
    // The cache has six stages of 32 units: anything else binds nothing.
    if (shaderType < 0 || shaderType >= kShaderTypeCount || unit < 0 || unit >= kTextureUnitsPerStage)
        return;
    uint32_t& cached = m_BoundTextures[shaderType][unit];
    // The same ID on the same unit is taken as already bound, which saves the sampler lookup and
    // the encoder calls.
    if (cached == texture.m_ID)
        return;
    // Remembered only after success, so a call made before an encoder exists is tried again next
    // time instead of being skipped.
    if (BindTexture(shaderType, unit, samplerUnit, texture))
        cached = texture.m_ID;
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    if (MTLTexture* native = TextureFor(texture))
        native->SetLabel(name != nullptr ? name : "");
}

// ---- Render surfaces ------------------------------------------------------------------------
RenderSurfaceHandle GfxDeviceMetal::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                             int, int dimension, int format, uint32_t flags)
{
    MTLDevice* device = GetMetalFrameState().device;
    if (device == nullptr)
        return nullptr;
    ORVEL_GUARD(width > 0 && height > 0,
                FormatString("Metal: cannot make a colour surface of %ix%i pixels", width, height), nullptr);
    // A format without a colour texture makes no surface, not one that
    // nothing can draw into.
    ORVEL_GUARD((flags & kMetalSurfaceWithoutTexture) != 0 ||
                    MetalRenderTargetPixelFormat(format, (flags & 4u) != 0) != MTLPixelFormatInvalid,
                FormatString("Metal: render texture format %i has no Metal pixel format", format), nullptr);
    // The record is built first and its textures are added below. The sample count is then read
    // from the record, not from the argument.
    DisplaySurfaceDescription description;
    description.width = width;
    description.height = height;
    description.samples = samples;
    MetalRenderSurface* surface = MakeMetalRenderSurface(nullptr, true, texture, description, flags);
    surface->format = format;
    surface->dimension = dimension;
    if (IsMetalSurfaceWithoutTexture(surface))
        return surface;
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = MetalRenderTargetPixelFormat(format, (flags & 4u) != 0);
    // A cube is chosen before the sample count is looked at, so a cube target is always
    // single-sampled; the sample count below follows the same rule.
    descriptor.textureType = dimension == kTexDimCube  ? MTLTextureTypeCube
                             : surface->samples > 1    ? MTLTextureType2DMultisample
                                                       : MTLTextureType2D;
    descriptor.width = static_cast<uint32_t>(width);
    descriptor.height = static_cast<uint32_t>(height);
    descriptor.mipmapLevelCount =
        (flags & kMetalSurfaceHasMipMaps) != 0 ? static_cast<uint32_t>(CountMipLevels(width, height, 1)) : 1;
    descriptor.sampleCount = static_cast<uint32_t>(surface->samples);
    if (dimension == kTexDimCube)
        descriptor.sampleCount = 1;
    surface->metalTexture = device->NewTexture(descriptor);
    // A multisampled surface gets a second, single-sampled texture of the same size and format.
    // Readbacks use it in place of metalTexture, and ResolveColorSurface passes it on to the
    // destination.
    if (surface->samples > 1 && dimension != kTexDimCube)
    {
        MTLTextureDescriptor resolve = descriptor;
        resolve.sampleCount = 1;
        resolve.textureType = MTLTextureType2D;
        surface->resolveTexture = device->NewTexture(resolve);
    }
    if (surface->metalTexture == nullptr)
        ErrorString(FormatString("Metal: cannot make a %ix%i colour surface of format %i", width, height, format));
    // The ID's entry takes a reference besides the surface's own, so destroying the surface has to
    // undo both.
    if (texture.IsValid() && surface->metalTexture != nullptr)
        RegisterTexture(texture, surface->metalTexture);
    return surface;
}

RenderSurfaceHandle GfxDeviceMetal::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                             int dimension, int depthFormat, uint32_t flags)
{
    MTLDevice* device = GetMetalFrameState().device;
    if (device == nullptr)
        return nullptr;
    ORVEL_GUARD(width > 0 && height > 0,
                FormatString("Metal: cannot make a depth surface of %ix%i pixels", width, height), nullptr);
    DisplaySurfaceDescription description;
    description.width = width;
    description.height = height;
    description.samples = samples;
    MetalRenderSurface* surface = MakeMetalRenderSurface(nullptr, false, texture, description, flags);
    surface->format = depthFormat;
    surface->dimension = dimension;
    if (IsMetalSurfaceWithoutTexture(surface))
        return surface;
    // Depth format 0 asks for no depth buffer: the record is returned without textures and its ID
    // stays unregistered.
    if (depthFormat == 0)
        return surface;
    // Laid out as a colour surface of the same dimension: a cube target's
    // faces are slices of its depth and stencil textures too.
    MTLTextureDescriptor descriptor;
    // All other depth formats share 32-bit float depth; depthFormat only decides whether there is
    // a stencil texture as well.
    descriptor.pixelFormat = MTLPixelFormatDepth32Float;
    descriptor.textureType = dimension == kTexDimCube  ? MTLTextureTypeCube
                             : surface->samples > 1    ? MTLTextureType2DMultisample
                                                       : MTLTextureType2D;
    descriptor.width = static_cast<uint32_t>(width);
    descriptor.height = static_cast<uint32_t>(height);
    descriptor.mipmapLevelCount =
        (flags & kMetalSurfaceHasMipMaps) != 0 ? static_cast<uint32_t>(CountMipLevels(width, height, 1)) : 1;
    descriptor.sampleCount = dimension == kTexDimCube ? 1u : static_cast<uint32_t>(surface->samples);
    surface->metalTexture = device->NewTexture(descriptor);
    if (depthFormat == 2)
    {
        // Copying the descriptor keeps size, type, levels and samples equal to the depth
        // texture's, which a render pass needs when both are attached.
        MTLTextureDescriptor stencil = descriptor;
        stencil.pixelFormat = MTLPixelFormatStencil8;
        surface->stencilTexture = device->NewTexture(stencil);
    }
    // Only the depth texture is reachable through the ID; the stencil is held by the surface
    // alone.
    if (texture.IsValid() && surface->metalTexture != nullptr)
        RegisterTexture(texture, surface->metalTexture);
    return surface;
}

void GfxDeviceMetal::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    MetalRenderSurface* record = AsMetalSurface(surface);
    // The shell's back-buffer records are the shell's.
    if (record == nullptr || record->backBuffer)
        return;
    // The ID is read from the record, so the entry must go before the record is freed.
    if (record->RenderSurfaceBase::texture.IsValid())
        ForgetTexture(record->RenderSurfaceBase::texture);
    FreeMetalRenderSurface(surface);
    // The handle is passed by reference and cleared, so a second call with it finds no record. For
    // back buffers the early return leaves the handle as it was.
    surface = nullptr;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    MetalRenderSurface* from = AsMetalSurface(source);
    MetalRenderSurface* to = AsMetalSurface(destination);
    // A source without a resolve texture, such as a single-sampled surface, leaves the destination
    // unchanged.
    if (from == nullptr || to == nullptr || from->resolveTexture == nullptr)
        return;
    SetMetalSurfaceTexture(to->metalTexture, from->resolveTexture);
    // The destination's ID has to follow the swap, or sampling by ID would still reach the texture
    // it held before. No pixels are copied here.
    if (to->RenderSurfaceBase::texture.IsValid())
        RegisterTexture(to->RenderSurfaceBase::texture, from->resolveTexture);
}

// ---- Readbacks ------------------------------------------------------------------------------
namespace
{
// The texture a rectangle (origin bottom left) of a colour surface is read
// from, or null with a logged error when there is none or the rectangle
// leaves it.
MTLTexture* MetalReadableTexture(const MetalRenderSurface* surface, const char* what, int left, int bottom, int width,
                                 int height)
{
    MTLTexture* texture = nullptr;
    // The resolve texture is preferred because the pixels of a multisampled texture cannot be
    // copied out directly.
    if (surface != nullptr)
        texture = surface->resolveTexture != nullptr ? surface->resolveTexture : surface->metalTexture;
    // The sums are made in 64 bits, so a huge left or width cannot wrap around and pass the bounds
    // test. After this check the unsigned casts made by the callers cannot turn a negative number
    // into a large one.
    ORVEL_GUARD(
        !(texture == nullptr || width <= 0 || height <= 0 || left < 0 || bottom < 0 ||
          int64_t(left) + width > int64_t(texture->Width()) || int64_t(bottom) + height > int64_t(texture->Height())),
        FormatString("Metal: cannot read %ix%i at (%i, %i) of the %s", width, height, left, bottom, what), nullptr);
    return texture;
}

// Reads the rectangle after the frame so far completed: rows of the readback
// format, top row first. The frame goes on in a new command buffer.
bool ReadMetalTextureRect(MTLTexture* texture, int left, int bottom, int width, int height, std::vector<uint8_t>& rows,
                          TextureFormat& format)
{
    // The GPU must have finished drawing before the CPU copies the pixels; reading earlier could
    // return old contents.
    FlushMetalFrameForReadback();
    // The format is an output: callers must size strides and convert by it, not by the value they
    // passed in.
    format = MetalReadbackFormat(texture->PixelFormat());
    const int rowBytes = ComputeRowBytes(width, format);
    rows.assign(size_t(rowBytes) * size_t(height), 0);
    MTLRegion region;
    region.x = uint32_t(left);
    // Turns the bottom-left origin into Metal's top-left one. In a texture 100 rows high, 20 rows
    // from bottom 10 start at row 100 - 10 - 20 = 70.
    region.y = texture->Height() - uint32_t(bottom) - uint32_t(height);
    region.width = uint32_t(width);
    region.height = uint32_t(height);
    const bool read = texture->GetBytes(rows.data(), uint32_t(rowBytes), region, 0);
    if (!read)
        ErrorString("Metal: the pixels of this texture cannot be read");
    // Runs after a failed read too, since the flush has already ended the frame's work and drawing
    // has to be able to go on.
    RestartMetalFrameAfterReadback();
    return read;
}

// Readbacks arrive top row first while the engine's images start at the bottom, so callers that
// hand pixels out turn them over in place.
void FlipRows(std::vector<uint8_t>& rows, int width, int height, TextureFormat format)
{
    FlipImageVertically(BitmapImage(width, height, ComputeRowBytes(width, format),
                                    PixelFormatDescForTextureFormat(format), rows.data()));
}
} // namespace

// Copies part of the back buffer into rgba, which must have room for width * height * 4 bytes. On
// failure the buffer is not written.
bool GfxDeviceMetal::CaptureScreenshot(int left, int bottom, int width, int height, uint8_t* rgba)
{
    MTLTexture* texture =
        MetalReadableTexture(&GetMetalFrameState().backBufferColor, "back buffer", left, bottom, width, height);
    if (texture == nullptr || rgba == nullptr)
        return false;
    std::vector<uint8_t> rows;
    TextureFormat format = BGRA32;
    const bool read = ReadMetalTextureRect(texture, left, bottom, width, height, rows, format);
    if (read)
    {
        FlipRows(rows, width, height, format);
        // Converts from the readback format to RGBA32. The destination rows are packed at four
        // bytes a pixel, without padding.
        BlitImage(BitmapImage(width, height, width * 4, PixelFormatDescForTextureFormat(RGBA32), rgba),
                  BitmapImage(width, height, ComputeRowBytes(width, format), PixelFormatDescForTextureFormat(format),
                              rows.data()),
                  kBlitNoScale);
    }
    // The readback moved the frame to a new command buffer, so state recorded before it cannot be
    // relied on, whether or not the read succeeded.
    InvalidateState();
    return read;
}

bool GfxDeviceMetal::ReadbackImage(void* image, int left, int bottom, int width, int height, int destX, int destY)
{
    auto* target = static_cast<PixelImage*>(image);
    if (target == nullptr || !target->HasPixels() || destX < 0 || destY < 0)
        return false;
    // Reads past the image are cut to what fits.
    width = std::min(width, target->GetWidth() - destX);
    // With an image 100 pixels high and destY at 80, a height of 50 becomes 20; the rows lost are
    // the top ones, since the rectangle grows from its bottom edge. A destination wholly outside
    // the image gives 0 or less, which MetalReadableTexture refuses.
    height = std::min(height, target->GetHeight() - destY);
    // Reads the first colour target currently set, not the back buffer.
    MTLTexture* texture =
        MetalReadableTexture(GetMetalFrameState().targets.colors[0], "render target", left, bottom, width, height);
    if (texture == nullptr)
        return false;
    std::vector<uint8_t> rows;
    TextureFormat format = BGRA32;
    const bool read = ReadMetalTextureRect(texture, left, bottom, width, height, rows, format);
    if (read)
    {
        FlipRows(rows, width, height, format);
        // BlitAt takes the image's own format into account, so the target need not match the
        // readback format.
        target->BlitAt(destX, destY, PixelImage(width, height, ComputeRowBytes(width, format), format, rows.data()));
    }
    InvalidateState();
    return read;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle surface, RenderSurfaceHandle, int x, int y, int width,
                                           int height)
{
    MetalFrameState& state = GetMetalFrameState();
    MetalRenderSurface* destinationSurface = AsMetalSurface(surface);
    // A grab needs an open pass, because it copies what that pass has drawn so far into the
    // current target.
    if (state.passState != kMetalPassOpen || destinationSurface == nullptr)
        return;
    MetalRenderSurface* sourceSurface = state.targets.colors[0];
    MTLTexture* source = MetalReadableTexture(sourceSurface, "render target", x, y, width, height);
    MTLTexture* destination = destinationSurface->metalTexture;
    if (source == nullptr || destination == nullptr)
        return;
    // The copy does not scale, so the destination must be at least as large as the rectangle in
    // both directions.
    ORVEL_GUARD(!(uint32_t(width) > destination->Width() || uint32_t(height) > destination->Height()),
                FormatString("Metal: a grab of %ix%i does not fit its %ux%u texture", width, height,
                             destination->Width(), destination->Height()));
    // Equal formats allow a copy on the GPU; otherwise the pixels go through the CPU, which makes
    // the frame wait.
    if (source->PixelFormat() == destination->PixelFormat())
    {
        // Set before the pass ends: its contents must be stored for the copy to read, and loaded
        // again when drawing to the same targets resumes.
        for (MetalRenderSurface* marked : {state.targets.colors[0], state.targets.depth})
            if (marked != nullptr)
                marked->doNotLoad = marked->doNotStore = false;
        // A command buffer takes one open encoder at a time, so the render pass has to end before
        // the blit encoder is created.
        EndMetalRenderPass();
        if (state.commandBuffer != nullptr)
            if (MTLBlitCommandEncoder* blit = state.commandBuffer->BlitCommandEncoder())
            {
                // The rectangle's origin is at the bottom left; the texture's rows start at the top.
                const uint32_t top = source->Height() - uint32_t(y) - uint32_t(height);
                blit->CopyFromTexture(source, 0, 0, uint32_t(x), top, uint32_t(width), uint32_t(height), destination,
                                      0, 0, 0, 0);
                // The encoder must be closed before it is released and before another pass can
                // start on this command buffer.
                blit->EndEncoding();
                MetalRelease(blit);
            }
    }
    else
    {
        std::vector<uint8_t> rows;
        TextureFormat format = BGRA32;
        if (ReadMetalTextureRect(source, x, y, width, height, rows, format))
        {
            const int rowBytes = ComputeRowBytes(width, RGBAHalf);
            std::vector<uint8_t> converted(size_t(rowBytes) * size_t(height), 0);
            // No flip is needed on this path: the rows come from one Metal texture and go to
            // another, and both start at the top.
            PixelImage(width, height, rowBytes, RGBAHalf, converted.data())
                .BlitFrom(PixelImage(width, height, ComputeRowBytes(width, format), format, rows.data()), 0);
            MTLRegion region;
            region.width = uint32_t(width);
            region.height = uint32_t(height);
            destination->ReplaceRegion(region, 0, 0, converted.data(), uint32_t(rowBytes));
        }
    }
    // The old pass is over on either path, so it is marked as not begun and no later draw takes it
    // for an open one.
    state.passState = kMetalPassNotBegun;
    InvalidateState();
}
