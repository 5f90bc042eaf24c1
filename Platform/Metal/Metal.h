#pragma once
// A recording Metal device for a system without a GPU driver of that kind:
// devices, command queues whose committed buffers complete on a thread of
// their own, textures made from descriptors, and the layer that hands out
// a drawable per frame. Nothing is drawn; every object keeps what it was
// told so that tests can inspect it. Objects are reference counted like the
// platform's: a creator holds one reference and gives it up with
// MetalRelease.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class MetalObject
{
public:
    virtual ~MetalObject() = default;
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the object when the last reference goes.
    void Release();

protected:
    MetalObject() = default;

private:
    std::atomic<int> m_References{1};
};
// Each accepts null.
void MetalRetain(MetalObject* object);
void MetalRelease(MetalObject* object);

enum MTLTextureType : uint32_t
{
    MTLTextureType2D = 2,
    MTLTextureType2DMultisample = 4,
    MTLTextureTypeCube = 5,
    MTLTextureType3D = 7,
};
enum MTLPixelFormat : uint32_t
{
    MTLPixelFormatInvalid = 0,
    MTLPixelFormatA8Unorm = 1,
    MTLPixelFormatR8Unorm = 10,
    MTLPixelFormatR8Unorm_sRGB = 11,
    MTLPixelFormatR16Unorm = 20,
    MTLPixelFormatR16Float = 25,
    MTLPixelFormatB5G6R5Unorm = 40,
    MTLPixelFormatA1BGR5Unorm = 41,
    MTLPixelFormatABGR4Unorm = 42,
    MTLPixelFormatR32Uint = 53,
    MTLPixelFormatR32Float = 55,
    MTLPixelFormatRG16Float = 65,
    MTLPixelFormatRGBA8Unorm = 70,
    MTLPixelFormatRGBA8Unorm_sRGB = 71,
    MTLPixelFormatBGRA8Unorm = 80,
    MTLPixelFormatBGRA8Unorm_sRGB = 81,
    MTLPixelFormatRGB10A2Unorm = 90,
    MTLPixelFormatRG11B10Float = 92,
    MTLPixelFormatRG32Uint = 103,
    MTLPixelFormatRG32Float = 105,
    MTLPixelFormatRGBA16Float = 115,
    MTLPixelFormatRGBA32Uint = 123,
    MTLPixelFormatRGBA32Float = 125,
    MTLPixelFormatPVRTC_RGB_2BPP = 160,
    MTLPixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    MTLPixelFormatPVRTC_RGB_4BPP = 162,
    MTLPixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    MTLPixelFormatPVRTC_RGBA_2BPP = 164,
    MTLPixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    MTLPixelFormatPVRTC_RGBA_4BPP = 166,
    MTLPixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    MTLPixelFormatEAC_R11Unorm = 170,
    MTLPixelFormatEAC_R11Snorm = 172,
    MTLPixelFormatEAC_RG11Unorm = 174,
    MTLPixelFormatEAC_RG11Snorm = 176,
    MTLPixelFormatEAC_RGBA8 = 178,
    MTLPixelFormatEAC_RGBA8_sRGB = 179,
    MTLPixelFormatETC2_RGB8 = 180,
    MTLPixelFormatETC2_RGB8_sRGB = 181,
    MTLPixelFormatETC2_RGB8A1 = 182,
    MTLPixelFormatETC2_RGB8A1_sRGB = 183,
    MTLPixelFormatDepth32Float = 252,
    MTLPixelFormatStencil8 = 253,
};

struct MTLTextureDescriptor
{
    uint32_t textureType = MTLTextureType2D;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;

    // The class's constructor of a plain 2D descriptor.
    static MTLTextureDescriptor Texture2D(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped);
};

// Bytes of one pixel of the formats whose pixels the CPU reaches; 0 for the
// others (compressed, packed and unknown formats).
uint32_t MetalPixelFormatBytes(uint32_t pixelFormat);

// A box of texels: origin and size.
struct MTLRegion
{
    uint32_t x = 0, y = 0, z = 0;
    uint32_t width = 0, height = 0, depth = 1;
};

class MTLDevice;
class MTLLibrary;
class MetalError;

class MTLTexture : public MetalObject
{
public:
    const MTLTextureDescriptor& Descriptor() const { return m_Descriptor; }
    uint32_t Width() const { return m_Descriptor.width; }
    uint32_t Height() const { return m_Descriptor.height; }
    uint32_t PixelFormat() const { return m_Descriptor.pixelFormat; }
    uint32_t SampleCount() const { return m_Descriptor.sampleCount; }
    uint32_t TextureType() const { return m_Descriptor.textureType; }
    const std::string& Label() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }
    MTLDevice* Device() const { return m_Device; }
    // Counts the device's textures from 1: tells textures apart even where
    // one takes the memory of another.
    int SerialNumber() const { return m_Serial; }

    uint32_t MipmapLevelCount() const { return m_Descriptor.mipmapLevelCount; }

    // The CPU's access to the texels of a level and slice (a cube face, or
    // the region's z of a 3D texture; nothing draws them: they hold what
    // was written, zeros before). Rows of the region are bytesPerRow apart
    // in the caller's memory. False, with nothing copied, for a level or
    // slice the texture lacks, a region outside the level, a row shorter
    // than the region's width, a multisampled texture or a format without
    // CPU access (compressed ones: their writes are only counted).
    bool GetBytes(void* bytes, uint32_t bytesPerRow, const MTLRegion& region, uint32_t level) const;
    bool GetBytes(void* bytes, uint32_t bytesPerRow, const MTLRegion& region, uint32_t level, uint32_t slice) const;
    bool ReplaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes,
                       uint32_t bytesPerRow);
    // Every ReplaceRegion asked for (also those refused), and those of a level.
    int ReplaceCalls() const { return m_ReplaceCalls; }
    int ReplaceCallsOfLevel(uint32_t level) const;

private:
    friend class MTLDevice;
    MTLTexture(MTLDevice* device, const MTLTextureDescriptor& descriptor);
    ~MTLTexture() override;
    bool CpuReachable(const MTLRegion& region, uint32_t level, uint32_t slice, uint32_t bytesPerRow) const;
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint64_t ImageKey(uint32_t level, uint32_t slice, uint32_t z) const;
    MTLDevice* m_Device;
    MTLTextureDescriptor m_Descriptor;
    std::string m_Label;
    int m_Serial = 0;
    // One image per level and slice, made on its first write.
    std::map<uint64_t, std::vector<uint8_t>> m_Images;
    int m_ReplaceCalls = 0;
    std::vector<int> m_ReplacesOfLevel;
};

class MTLCommandBuffer;
class CAMetalDrawable;
class MTLBuffer;
class MTLRenderCommandEncoder;
class MTLBlitCommandEncoder;
struct MTLRenderPassDescriptor;
struct MetalRecordedPass;
struct MetalDrawRead;

// Committed buffers complete in commit order on the queue's completion
// thread, where their completion handlers run. A test may hold completions
// back and release them one at a time, as a GPU that is behind would. A
// queue must outlive the buffers made from it.
class MTLCommandQueue : public MetalObject
{
public:
    // A new buffer (the caller holds its reference).
    MTLCommandBuffer* CommandBuffer();
    MTLDevice* Device() const { return m_Device; }

    void SetCompletionsHeld(bool held);
    // Completes the oldest held buffer and waits until its handlers ran;
    // false when none was waiting.
    bool CompleteOneHeld();
    // Waits until every committed buffer (held ones are released) completed.
    void WaitUntilIdle();
    // Any thread.
    uint32_t CommandBuffersMade() const { return m_Made.load(); }

private:
    friend class MTLDevice;
    friend class MTLCommandBuffer;
    explicit MTLCommandQueue(MTLDevice* device);
    ~MTLCommandQueue() override;
    void Enqueue(MTLCommandBuffer* buffer);
    void CompletionLoop();

    MTLDevice* m_Device;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Done;
    std::deque<MTLCommandBuffer*> m_Pending;
    bool m_Held = false;
    int m_Releases = 0;
    bool m_Stopping = false;
    bool m_Busy = false;
    std::atomic<uint32_t> m_Made{0};
    std::thread m_Thread;
};

class MTLCommandBuffer : public MetalObject
{
public:
    typedef std::function<void(MTLCommandBuffer*)> CompletedHandler;

    // Presented when the buffer is committed.
    void PresentDrawable(CAMetalDrawable* drawable);
    void AddCompletedHandler(CompletedHandler handler);
    void Commit();
    bool IsCommitted() const { return m_Committed; }
    bool IsCompleted() const;
    void WaitUntilCompleted();
    // The thread the completion handlers ran on.
    std::thread::id CompletionThread() const { return m_CompletionThread; }
    const std::vector<CAMetalDrawable*>& PresentedDrawables() const { return m_Presented; }

    // A new encoder recording into this buffer (the caller holds its
    // reference); null once committed or while another encoder is open.
    MTLRenderCommandEncoder* RenderCommandEncoder(const MTLRenderPassDescriptor& descriptor);
    MTLBlitCommandEncoder* BlitCommandEncoder();
    // Every encoder's calls in order, one record per encoder.
    const std::vector<MetalRecordedPass*>& Passes() const { return m_Passes; }
    // The buffer ranges the recorded draws read (what the ring-reuse check
    // hashes at commit and again at completion).
    const std::vector<MetalDrawRead>& DrawReads() const { return m_DrawReads; }
    MTLCommandQueue* Queue() const { return m_Queue; }

private:
    friend class MTLCommandQueue;
    friend class MTLRenderCommandEncoder;
    friend class MTLBlitCommandEncoder;
    explicit MTLCommandBuffer(MTLCommandQueue* queue);
    ~MTLCommandBuffer() override;
    void RunCompletion();
    void MergeDrawReads();
    void HashDrawReads(std::vector<uint64_t>& out) const;
    void ReportRewrittenReads() const;
    void ReleaseRecording();

    MTLCommandQueue* m_Queue;
    std::vector<CompletedHandler> m_Handlers;
    std::vector<CAMetalDrawable*> m_Presented;
    std::vector<MetalRecordedPass*> m_Passes;
    std::vector<MetalDrawRead> m_DrawReads;
    // The draws' reads merged per buffer into ranges that do not overlap
    // (made at commit), and their hashes then.
    std::vector<MetalDrawRead> m_MergedReads;
    std::vector<uint64_t> m_CommitHashes;
    bool m_EncoderOpen = false;
    bool m_Committed = false;
    mutable std::mutex m_StateLock;
    std::condition_variable m_Completed;
    bool m_Done = false;
    std::thread::id m_CompletionThread;
};

class MTLDevice : public MetalObject
{
public:
    MTLDevice() = default;
    // Null when the system refuses the thread its buffers complete on.
    MTLCommandQueue* NewCommandQueue();
    // Null for a descriptor no device could make (zero size, more than 4
    // samples, multisampling on a non-multisample type).
    MTLTexture* NewTexture(const MTLTextureDescriptor& descriptor);
    bool SupportsTextureSampleCount(uint32_t count) const { return count == 1 || count == 2 || count == 4; }
    int LiveTextures() const { return m_LiveTextures.load(); }
    int TexturesMade() const { return m_TexturesMade.load(); }
    // The name the system gives the GPU.
    const std::string& Name() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    // Buffers in memory the CPU and the GPU share (only options 0 here):
    // a copy of the bytes, or zeroed; null for length 0 or a length past
    // the device's largest buffer.
    MTLBuffer* NewBufferWithBytes(const void* bytes, uint64_t length, uint32_t options);
    MTLBuffer* NewBufferWithLength(uint64_t length, uint32_t options);
    // The largest buffer the device makes (256 MB, as the phones report);
    // a test lowers it to see a refusal without the memory.
    uint64_t MaxBufferLength() const { return m_MaxBufferLength.load(); }
    void SetMaxBufferLength(uint64_t length) { m_MaxBufferLength.store(length); }
    int LiveBuffers() const { return m_LiveBuffers.load(); }
    int BuffersMade() const { return m_BuffersMade.load(); }
    // Every library compile asked of the device, failed ones included.
    int LibraryCompiles() const { return m_LibraryCompiles.load(); }

private:
    friend class MTLTexture;
    friend class MTLBuffer;
    friend MTLLibrary* MetalNewLibraryWithSource(MTLDevice* device, const std::string& source, MetalError** error);
    std::atomic<int> m_LiveTextures{0};
    std::atomic<int> m_TexturesMade{0};
    std::atomic<int> m_LiveBuffers{0};
    std::atomic<int> m_BuffersMade{0};
    std::atomic<int> m_LibraryCompiles{0};
    std::atomic<uint64_t> m_MaxBufferLength{uint64_t(256) << 20};
    std::string m_Name = "Recording GPU";
};

struct MetalColor
{
    double red = 0, green = 0, blue = 0, alpha = 0;
};

class CAMetalDrawable : public MetalObject
{
public:
    MTLTexture* Texture() const { return m_Texture; }
    bool IsPresented() const { return m_Presented; }
    void Present() { m_Presented = true; }

private:
    friend class CAMetalLayer;
    explicit CAMetalDrawable(MTLTexture* texture) : m_Texture(texture) {}
    ~CAMetalDrawable() override { MetalRelease(m_Texture); }
    MTLTexture* m_Texture;
    bool m_Presented = false;
};

// The view's layer: a new drawable of the drawable size every frame.
class CAMetalLayer
{
public:
    MTLDevice* device = nullptr;
    uint32_t pixelFormat = MTLPixelFormatBGRA8Unorm;
    bool framebufferOnly = true;
    bool presentsWithTransaction = true;
    bool drawsAsynchronously = false;
    MetalColor backgroundColor;
    double drawableWidth = 0;
    double drawableHeight = 0;

    // Null without a device or size, or while drawables are withheld.
    CAMetalDrawable* NextDrawable();
    void SetWithholdDrawables(bool withhold) { m_Withhold = withhold; }
    int DrawablesHandedOut() const { return m_HandedOut; }

private:
    bool m_Withhold = false;
    int m_HandedOut = 0;
};

#include "Platform/Metal/MetalResources.h"
