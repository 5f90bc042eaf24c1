/*
 * Keeps reference-counted textures, queues, command buffers and drawables in CPU memory, and
 * completes committed buffers on one thread per queue. Textures and queues retain the device that
 * made them, so it outlives them. Commit hands a buffer to Enqueue, CompletionLoop takes it off
 * m_Pending, and RunCompletion runs its handlers and then wakes waiters. The queue's m_Lock guards
 * its pending list and flags, while each buffer's m_StateLock guards m_Done. Handlers run on the
 * completion thread, so one that waits there for its own buffer or for the queue to go idle never
 * returns.
 */
#include "Platform/Metal/Metal.h"
#include <algorithm>
#include <cstring>
#include <system_error>

void MetalObject::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call gave up the last
    // reference. The acquire-release order lets the deleting thread see what other threads wrote
    // before they released theirs.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void MetalRetain(MetalObject* object)
{
    if (object != nullptr)
        object->Retain();
}

void MetalRelease(MetalObject* object)
{
    if (object != nullptr)
        object->Release();
}

MTLTextureDescriptor MTLTextureDescriptor::Texture2D(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = pixelFormat;
    descriptor.width = width;
    descriptor.height = height;
    // Counts the halvings of the larger side down to 1: 300x200 goes 300, 150, 75, 37, 18, 9, 4,
    // 2, 1 and gives 9 levels. A zero size gives 1 level here and is refused later by NewTexture.
    uint32_t levels = 1;
    if (mipmapped)
        for (uint32_t size = width > height ? width : height; size > 1; size /= 2)
            ++levels;
    descriptor.mipmapLevelCount = levels;
    return descriptor;
}

// ---- Textures -------------------------------------------------------------------
MTLTexture::MTLTexture(MTLDevice* device, const MTLTextureDescriptor& descriptor)
    : m_Device(device), m_Descriptor(descriptor)
{
    m_Device->Retain();
    m_Device->m_LiveTextures.fetch_add(1);
    m_Serial = m_Device->m_TexturesMade.fetch_add(1) + 1;
}

MTLTexture::~MTLTexture()
{
    // The counter lives in the device, so it is lowered before Release, which may delete the
    // device.
    m_Device->m_LiveTextures.fetch_sub(1);
    m_Device->Release();
}

uint32_t MetalPixelFormatBytes(uint32_t pixelFormat)
{
    switch (pixelFormat)
    {
    case MTLPixelFormatA8Unorm:
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Unorm_sRGB:
    case MTLPixelFormatStencil8:
        return 1;
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatR16Float:
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm:
        return 2;
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
    case MTLPixelFormatDepth32Float:
    case MTLPixelFormatR32Uint:
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRG11B10Float:
        return 4;
    case MTLPixelFormatRGBA16Float:
    case MTLPixelFormatRG32Uint:
    case MTLPixelFormatRG32Float:
        return 8;
    case MTLPixelFormatRGBA32Uint:
    case MTLPixelFormatRGBA32Float:
        return 16;
    default:
        // CpuReachable takes 0 as a refusal, so a format without a case here can be neither read
        // nor written by the CPU.
        return 0;
    }
}

uint32_t MTLTexture::LevelWidth(uint32_t level) const
{
    // Sides stop at 1 texel: a 64x4 texture is 4x1 at level 4. The level must be below
    // mipmapLevelCount, since a shift by 32 or more is undefined.
    return std::max<uint32_t>(1, m_Descriptor.width >> level);
}

uint32_t MTLTexture::LevelHeight(uint32_t level) const
{
    return std::max<uint32_t>(1, m_Descriptor.height >> level);
}

uint64_t MTLTexture::ImageKey(uint32_t level, uint32_t slice, uint32_t z) const
{
    // Packs the three numbers into separate bit fields, which stay distinct while slice and z are
    // below 2^20.
    return (uint64_t(level) << 40) | (uint64_t(slice) << 20) | z;
}

bool MTLTexture::CpuReachable(const MTLRegion& region, uint32_t level, uint32_t slice, uint32_t bytesPerRow) const
{
    const uint64_t pixelBytes = MetalPixelFormatBytes(m_Descriptor.pixelFormat);
    // The level is checked first because the shifts below rely on it.
    if (pixelBytes == 0 || level >= m_Descriptor.mipmapLevelCount || m_Descriptor.sampleCount > 1)
        return false;
    const uint32_t slices = m_Descriptor.textureType == MTLTextureTypeCube ? 6 : m_Descriptor.arrayLength;
    // The depth of a 3D texture halves per level like its sides: 16 deep is 4 deep at level 2, so
    // z may be 0 to 3 there.
    const uint32_t depth = m_Descriptor.textureType == MTLTextureType3D
                               ? std::max<uint32_t>(1, m_Descriptor.depth >> level)
                               : 1;
    if (slice >= slices || region.depth != 1 || region.z >= depth || region.width == 0 || region.height == 0)
        return false;
    // Added in 64 bits, since x = 4294967295 with width 2 would wrap to 1 in 32 bits and pass.
    if (uint64_t(region.x) + region.width > LevelWidth(level) ||
        uint64_t(region.y) + region.height > LevelHeight(level))
        return false;
    return uint64_t(bytesPerRow) >= pixelBytes * region.width;
}

bool MTLTexture::GetBytes(void* bytes, uint32_t bytesPerRow, const MTLRegion& region, uint32_t level) const
{
    return GetBytes(bytes, bytesPerRow, region, level, 0);
}

bool MTLTexture::GetBytes(void* bytes, uint32_t bytesPerRow, const MTLRegion& region, uint32_t level,
                          uint32_t slice) const
{
    if (bytes == nullptr || !CpuReachable(region, level, slice, bytesPerRow))
        return false;
    const size_t pixelBytes = MetalPixelFormatBytes(m_Descriptor.pixelFormat);
    const size_t textureRow = pixelBytes * LevelWidth(level);
    const size_t rowBytes = pixelBytes * region.width;
    // Looked up with find, so reading an unwritten image yields zeros without creating an entry.
    auto image = m_Images.find(ImageKey(level, slice, region.z));
    uint8_t* out = static_cast<uint8_t*>(bytes);
    for (uint32_t y = 0; y < region.height; ++y)
    {
        uint8_t* row = out + size_t(y) * bytesPerRow;
        if (image == m_Images.end())
            std::memset(row, 0, rowBytes);
        else
            std::memcpy(row, image->second.data() + (region.y + y) * textureRow + region.x * pixelBytes, rowBytes);
    }
    return true;
}

int MTLTexture::ReplaceCallsOfLevel(uint32_t level) const
{
    // The vector grows only as far as the highest level asked for, so a level past its end has had
    // no calls.
    return level < m_ReplacesOfLevel.size() ? m_ReplacesOfLevel[level] : 0;
}

bool MTLTexture::ReplaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes,
                               uint32_t bytesPerRow)
{
    ++m_ReplaceCalls;
    // Counted per level the texture has; a call for any other is refused below.
    if (level < m_Descriptor.mipmapLevelCount)
    {
        if (level >= m_ReplacesOfLevel.size())
            m_ReplacesOfLevel.resize(level + 1, 0);
        ++m_ReplacesOfLevel[level];
    }
    if (bytes == nullptr || !CpuReachable(region, level, slice, bytesPerRow))
        return false;
    const size_t pixelBytes = MetalPixelFormatBytes(m_Descriptor.pixelFormat);
    const size_t textureRow = pixelBytes * LevelWidth(level);
    std::vector<uint8_t>& image = m_Images[ImageKey(level, slice, region.z)];
    // The first write allocates the whole level zeroed, so texels outside the region read the same
    // as in an unwritten image. In a 4-byte format, a level 64 wide has 256-byte rows, and a
    // region at x 8, y 2 starts at byte 2 * 256 + 8 * 4 = 544.
    if (image.empty())
        image.assign(textureRow * LevelHeight(level), 0);
    const size_t rowBytes = pixelBytes * region.width;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    for (uint32_t y = 0; y < region.height; ++y)
        std::memcpy(image.data() + (region.y + y) * textureRow + region.x * pixelBytes, in + size_t(y) * bytesPerRow,
                    rowBytes);
    return true;
}

MTLTexture* MTLDevice::NewTexture(const MTLTextureDescriptor& descriptor)
{
    if (descriptor.width == 0 || descriptor.height == 0 || descriptor.depth == 0 || descriptor.arrayLength == 0 ||
        descriptor.mipmapLevelCount == 0 || !SupportsTextureSampleCount(descriptor.sampleCount))
        return nullptr;
    if (descriptor.sampleCount > 1 && descriptor.textureType != MTLTextureType2DMultisample)
        return nullptr;
    // No more levels than halving the largest side down to one texel gives.
    uint32_t largest = std::max(descriptor.width, descriptor.height);
    // Depth adds levels only for 3D textures: 4x4x16 may have 5 levels, from 16 down to 1.
    if (descriptor.textureType == MTLTextureType3D)
        largest = std::max(largest, descriptor.depth);
    uint32_t levels = 1;
    while (largest > 1)
    {
        largest >>= 1;
        ++levels;
    }
    if (descriptor.mipmapLevelCount > levels)
        return nullptr;
    return new MTLTexture(this, descriptor);
}

// ---- Command queues and buffers -------------------------------------------------------
MTLCommandQueue* MTLDevice::NewCommandQueue()
{
    MTLCommandQueue* queue = new MTLCommandQueue(this);
    try
    {
        // Started once the queue is fully constructed, as the loop uses its members at once. The
        // thread holds a bare pointer and no reference; the destructor's join keeps that pointer
        // valid.
        queue->m_Thread = std::thread([queue] { queue->CompletionLoop(); });
    }
    catch (const std::system_error&)
    {
        // A queue whose buffers would never complete is no queue: waiting
        // callers would hang and handlers never run.
        queue->Release();
        return nullptr;
    }
    return queue;
}

MTLCommandQueue::MTLCommandQueue(MTLDevice* device) : m_Device(device)
{
    m_Device->Retain();
}

MTLCommandQueue::~MTLCommandQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Whatever was committed still completes, held or not.
        m_Held = false;
        // Set under the lock so the loop cannot miss the change between testing its condition and
        // going to sleep.
        m_Stopping = true;
    }
    m_Wake.notify_all();
    // Not joinable when the thread failed to start. Otherwise the join returns once the loop has
    // drained m_Pending, before the members it uses are destroyed.
    if (m_Thread.joinable())
        m_Thread.join();
    m_Device->Release();
}

MTLCommandBuffer* MTLCommandQueue::CommandBuffer()
{
    ++m_Made;
    return new MTLCommandBuffer(this);
}

void MTLCommandQueue::SetCompletionsHeld(bool held)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Held = held;
    }
    m_Wake.notify_all();
}

bool MTLCommandQueue::CompleteOneHeld()
{
    MTLCommandBuffer* oldest = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // m_Releases counts completions granted but not yet taken by the loop, so that many
        // buffers at the front are already spoken for. With 3 pending and 1 granted, this call
        // picks index 1 and raises the grants to 2.
        if (m_Pending.size() <= static_cast<size_t>(m_Releases))
            return false;
        oldest = m_Pending[static_cast<size_t>(m_Releases)];
        // The loop drops the queue's reference after completion, so this one keeps the buffer
        // alive through the wait.
        oldest->Retain();
        ++m_Releases;
    }
    m_Wake.notify_all();
    // Waits without m_Lock, which the loop needs in order to take the buffer.
    oldest->WaitUntilCompleted();
    oldest->Release();
    return true;
}

void MTLCommandQueue::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The hold stays off afterwards; a caller that wants it back must call SetCompletionsHeld
    // again.
    m_Held = false;
    m_Wake.notify_all();
    // A buffer being completed has already left m_Pending, so m_Busy must be tested as well.
    m_Done.wait(lock, [this] { return m_Pending.empty() && !m_Busy; });
}

void MTLCommandQueue::Enqueue(MTLCommandBuffer* buffer)
{
    // This is the queue's own reference, given up in CompletionLoop, so the committer may release
    // its own right after Commit.
    buffer->Retain();
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Pending.push_back(buffer);
    }
    m_Wake.notify_all();
}

void MTLCommandQueue::CompletionLoop()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    for (;;)
    {
        m_Wake.wait(lock, [this] { return m_Stopping || (!m_Pending.empty() && (!m_Held || m_Releases > 0)); });
        if (m_Pending.empty())
        {
            // Tested only with nothing pending, so a stopping queue first completes what was
            // committed.
            if (m_Stopping)
                return;
            continue;
        }
        MTLCommandBuffer* buffer = m_Pending.front();
        m_Pending.pop_front();
        if (m_Releases > 0)
            --m_Releases;
        m_Busy = true;
        // Unlocked so that handlers can commit further buffers, which takes m_Lock in Enqueue.
        lock.unlock();
        buffer->RunCompletion();
        // Released before m_Busy clears, so WaitUntilIdle returns after the queue's reference is
        // gone.
        buffer->Release();
        lock.lock();
        m_Busy = false;
        m_Done.notify_all();
    }
}

// A buffer does not hold its queue (the queue's thread may hold the last
// reference of a buffer): a queue must outlive the buffers made from it.
MTLCommandBuffer::MTLCommandBuffer(MTLCommandQueue* queue) : m_Queue(queue) {}

MTLCommandBuffer::~MTLCommandBuffer()
{
    for (CAMetalDrawable* drawable : m_Presented)
        MetalRelease(drawable);
    ReleaseRecording();
}

void MTLCommandBuffer::PresentDrawable(CAMetalDrawable* drawable)
{
    // Ignored after commit, since Commit has already presented the list.
    if (drawable == nullptr || m_Committed)
        return;
    drawable->Retain();
    m_Presented.push_back(drawable);
}

void MTLCommandBuffer::AddCompletedHandler(CompletedHandler handler)
{
    // The completion thread walks m_Handlers without a lock, so the list must not change after
    // commit. An empty function is dropped because calling it would throw.
    if (!m_Committed && handler)
        m_Handlers.push_back(std::move(handler));
}

void MTLCommandBuffer::Commit()
{
    if (m_Committed)
        return;
    m_Committed = true;
    // Merging comes first because the hashes cover the merged ranges. Both come before Enqueue, as
    // the completion thread may compare them immediately.
    MergeDrawReads();
    HashDrawReads(m_CommitHashes);
    for (CAMetalDrawable* drawable : m_Presented)
        drawable->Present();
    m_Queue->Enqueue(this);
}

bool MTLCommandBuffer::IsCompleted() const
{
    std::lock_guard<std::mutex> lock(m_StateLock);
    return m_Done;
}

void MTLCommandBuffer::WaitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_StateLock);
    m_Completed.wait(lock, [this] { return m_Done; });
}

void MTLCommandBuffer::RunCompletion()
{
    // Set before the handlers run, so they can already read it through CompletionThread.
    m_CompletionThread = std::this_thread::get_id();
    // The GPU is done with what it read: was any of it rewritten meanwhile?
    ReportRewrittenReads();
    for (CompletedHandler& handler : m_Handlers)
        handler(this);
    {
        // m_Done is set after the last handler returns, so IsCompleted is still false inside a
        // handler and a woken waiter knows they have all run.
        std::lock_guard<std::mutex> lock(m_StateLock);
        m_Done = true;
    }
    m_Completed.notify_all();
}

// ---- Layer ---------------------------------------------------------------------
CAMetalDrawable* CAMetalLayer::NextDrawable()
{
    // Sizes below 1 are refused because the casts below drop the fraction: 0.5 would become 0,
    // while 1170.9 becomes 1170.
    if (m_Withhold || device == nullptr || drawableWidth < 1 || drawableHeight < 1)
        return nullptr;
    MTLTextureDescriptor descriptor =
        MTLTextureDescriptor::Texture2D(pixelFormat, static_cast<uint32_t>(drawableWidth),
                                        static_cast<uint32_t>(drawableHeight), false);
    MTLTexture* texture = device->NewTexture(descriptor);
    if (texture == nullptr)
        return nullptr;
    texture->SetLabel("CAMetalLayer Drawable");
    ++m_HandedOut;
    // The drawable takes over the creator's reference to the texture and releases it in its
    // destructor; the caller owns the drawable.
    return new CAMetalDrawable(texture);
}
