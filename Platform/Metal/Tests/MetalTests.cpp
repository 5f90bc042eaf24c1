// The recording Metal device: textures from descriptors and their texels, the layer's
// drawables, and command buffers completing in commit order on the queue's
// own thread, held back and released one at a time when a test asks.
#include <gtest/gtest.h>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Platform/System/TestSupport/RefusedThreadStarts.h"

// Good and bad descriptors go to one device, and its live count shows whether a refused texture
// left anything behind.
TEST(MetalDeviceTest, TexturesFollowTheirDescriptorsAndImpossibleOnesAreRefused)
{
    MTLDevice* device = new MTLDevice();
    MTLTextureDescriptor multisample = MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 64, 32, false);
    multisample.textureType = MTLTextureType2DMultisample;
    multisample.sampleCount = 4;
    MTLTexture* texture = device->NewTexture(multisample);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 64u);
    EXPECT_EQ(texture->Height(), 32u);
    EXPECT_EQ(texture->SampleCount(), 4u);
    EXPECT_EQ(texture->TextureType(), 4u);
    texture->SetLabel("a label");
    EXPECT_EQ(texture->Label(), "a label");
    // Halving the larger side gives 64, 32, 16, 8, 4, 2, 1, so seven levels; the smaller side does
    // not limit the count.
    EXPECT_EQ(MTLTextureDescriptor::Texture2D(80, 64, 32, true).mipmapLevelCount, 7u);

    // Four samples on a texture whose type was not set to multisample: type and count contradict
    // each other.
    MTLTextureDescriptor plainWithSamples = MTLTextureDescriptor::Texture2D(80, 8, 8, false);
    plainWithSamples.sampleCount = 4;
    MTLTextureDescriptor eightSamples = multisample;
    eightSamples.sampleCount = 8;
    // More levels than halving the largest side gives (64 x 32 has seven).
    MTLTextureDescriptor eightLevels = MTLTextureDescriptor::Texture2D(80, 64, 32, true);
    eightLevels.mipmapLevelCount = 8;
    MTLTextureDescriptor fortyLevels = eightLevels;
    fortyLevels.mipmapLevelCount = 40;
    for (const MTLTextureDescriptor& refused :
         {MTLTextureDescriptor::Texture2D(80, 0, 8, false), plainWithSamples, eightSamples, eightLevels, fortyLevels})
        EXPECT_EQ(device->NewTexture(refused), nullptr);
    // Only the first multisample texture is alive; the five refusals added nothing.
    EXPECT_EQ(device->LiveTextures(), 1);

    // A write to a level the texture lacks is refused and counts toward no level.
    MTLTexture* single = device->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 4, 4, false));
    ASSERT_NE(single, nullptr);
    MTLRegion texel;
    texel.width = 1;
    texel.height = 1;
    const uint32_t pixel = 0xFFFFFFFFU;
    // The texture has level 0 alone, so 1 is the first level past the end, 40 exceeds the bit
    // width of a 32-bit size, and 0xFFFFFFFF would wrap to 0 if one were added to it.
    for (uint32_t level : {1U, 40U, 0xFFFFFFFFU})
    {
        EXPECT_FALSE(single->ReplaceRegion(texel, level, 0, &pixel, 4)) << level;
        EXPECT_EQ(single->ReplaceCallsOfLevel(level), 0) << level;
    }
    EXPECT_TRUE(single->ReplaceRegion(texel, 0, 0, &pixel, 4));
    // Exactly one call is counted here, so none of the three refused writes was booked on level 0
    // instead.
    EXPECT_EQ(single->ReplaceCallsOfLevel(0), 1);
    MetalRelease(single);
    MetalRelease(texture);
    // The count is read through the device, so the device has to be released last.
    EXPECT_EQ(device->LiveTextures(), 0);
    MetalRelease(device);
}

TEST(MetalDeviceTest, TexelsReadBackWhatWasWrittenAndUnreachableRegionsAreRefused)
{
    MTLDevice* device = new MTLDevice();
    MTLTexture* texture = device->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 8, 4, false));
    ASSERT_NE(texture, nullptr);
    MTLRegion whole;
    whole.width = 8;
    whole.height = 4;
    // The buffer starts as 0xAB so that the zeros checked below can only have come from GetBytes.
    std::vector<uint8_t> read(8 * 4 * 4, 0xAB);
    ASSERT_TRUE(texture->GetBytes(read.data(), 32, whole, 0));
    EXPECT_EQ(read, std::vector<uint8_t>(read.size(), 0)) << "nothing written yet reads as zeros";

    // Two rows of three texels at (2, 1), written from rows 16 bytes apart.
    MTLRegion box;
    box.x = 2;
    box.y = 1;
    box.width = 3;
    box.height = 2;
    std::vector<uint8_t> written(16 * 2, 0);
    // The first row holds 1 to 12 and the second 101 to 112. The last four bytes of each 16-byte
    // row stay zero and are padding that must not reach the texture.
    for (size_t i = 0; i < 12; ++i)
        written[i] = static_cast<uint8_t>(i + 1), written[16 + i] = static_cast<uint8_t>(i + 101);
    ASSERT_TRUE(texture->ReplaceRegion(box, 0, 0, written.data(), 16));
    ASSERT_TRUE(texture->GetBytes(read.data(), 32, whole, 0));
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
                // For example, x = 3, y = 2, c = 1 lies inside and reads written[1 * 16 + 1 * 4 +
                // 1] = written[21], which is 106; it is compared with read[77].
                const uint8_t expected = inside ? written[(y - 1) * 16 + (x - 2) * 4 + c] : 0;
                ASSERT_EQ(read[y * 32 + x * 4 + c], expected) << x << "," << y;
            }

    // What no real texture allows: nothing is read or written.
    MTLRegion outside = box;
    // Columns 6 to 8 are asked for, but the last column is 7.
    outside.x = 6;
    MTLRegion empty = box;
    empty.width = 0;
    // After the outside and empty regions come a row of 8 bytes where three texels need 12, level
    // 1 of a texture with one level, and slice 1 of a texture with one slice.
    struct Case
    {
        MTLRegion region;
        uint32_t rowBytes, level, slice;
    } refused[] = {{outside, 16, 0, 0}, {empty, 16, 0, 0}, {box, 8, 0, 0}, {box, 16, 1, 0}, {box, 16, 0, 1}};
    std::vector<uint8_t> untouched(32, 0xCD);
    for (const Case& c : refused)
    {
        EXPECT_FALSE(texture->ReplaceRegion(c.region, c.level, c.slice, written.data(), c.rowBytes));
        // GetBytes takes no slice, so for the slice case it would be an ordinary valid read that
        // succeeds and overwrites the untouched bytes.
        if (c.slice == 0)
        {
            EXPECT_FALSE(texture->GetBytes(untouched.data(), c.rowBytes, c.region, c.level));
        }
    }
    EXPECT_EQ(untouched, std::vector<uint8_t>(32, 0xCD));
    ASSERT_TRUE(texture->GetBytes(read.data(), 32, whole, 0));
    // Offset 40 is the first byte of texel (2, 1), where the box began.
    EXPECT_EQ(read[1 * 32 + 2 * 4], 1) << "the texels kept their values";

    MTLTextureDescriptor multisample = MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 8, 4, false);
    multisample.textureType = MTLTextureType2DMultisample;
    multisample.sampleCount = 4;
    MTLTexture* samples = device->NewTexture(multisample);
    MTLTexture* compressed = device->NewTexture(MTLTextureDescriptor::Texture2D(164, 8, 4, false));
    // Both textures can be made, but their texels cannot be reached by region, even with a region
    // and row size that suit the plain texture above.
    for (MTLTexture* unreachable : {samples, compressed})
    {
        ASSERT_NE(unreachable, nullptr);
        EXPECT_FALSE(unreachable->GetBytes(read.data(), 32, whole, 0));
        EXPECT_FALSE(unreachable->ReplaceRegion(whole, 0, 0, read.data(), 32));
        MetalRelease(unreachable);
    }
    // Four channels of 16 bits make 8 bytes.
    EXPECT_EQ(MetalPixelFormatBytes(MTLPixelFormatRGBA16Float), 8u);
    EXPECT_EQ(MetalPixelFormatBytes(MTLPixelFormatStencil8), 1u);
    MetalRelease(texture);
    MetalRelease(device);
}

TEST(MetalDeviceTest, TheLayerHandsOutADrawableOfItsSizeOnlyWithADeviceAndASize)
{
    MTLDevice* device = new MTLDevice();
    // The layer gets its device and then its size one at a time, so each null drawable below has a
    // single cause.
    CAMetalLayer layer;
    EXPECT_EQ(layer.NextDrawable(), nullptr) << "no device";
    layer.device = device;
    EXPECT_EQ(layer.NextDrawable(), nullptr) << "no size";
    layer.drawableWidth = 320;
    layer.drawableHeight = 480;
    CAMetalDrawable* drawable = layer.NextDrawable();
    ASSERT_NE(drawable, nullptr);
    EXPECT_EQ(drawable->Texture()->Width(), 320u);
    EXPECT_EQ(drawable->Texture()->PixelFormat(), 80u);
    layer.SetWithholdDrawables(true);
    EXPECT_EQ(layer.NextDrawable(), nullptr);
    // The three requests answered with null, for no device, no size and withholding, are not
    // counted.
    EXPECT_EQ(layer.DrawablesHandedOut(), 1);
    MetalRelease(drawable);
    // The drawable held the last reference to its texture, so releasing it frees both.
    EXPECT_EQ(device->LiveTextures(), 0);
    MetalRelease(device);
}

TEST(MetalDeviceTest, CommittedBuffersCompleteInOrderOnTheQueuesThreadAndPresentTheirDrawables)
{
    MTLDevice* device = new MTLDevice();
    MTLCommandQueue* queue = device->NewCommandQueue();
    CAMetalLayer layer;
    layer.device = device;
    layer.drawableWidth = layer.drawableHeight = 4;
    // Completions must be held before the first commit; otherwise the queue's thread could finish
    // a buffer before the checks that expect it to be pending.
    queue->SetCompletionsHeld(true);

    std::vector<int> completed;
    // Handlers append on the queue's thread while this thread reads the list, so both sides take
    // the lock as long as completions are outstanding.
    std::mutex completedLock;
    std::vector<MTLCommandBuffer*> buffers;
    for (int i = 1; i <= 3; ++i)
    {
        MTLCommandBuffer* buffer = queue->CommandBuffer();
        CAMetalDrawable* drawable = layer.NextDrawable();
        buffer->PresentDrawable(drawable);
        // The test gives up its reference before the commit, so the buffer has to keep the
        // drawable alive itself; it is read again through PresentedDrawables below.
        MetalRelease(drawable);
        // The number is captured by value because the handler runs after this loop pass has ended.
        // The list and its lock are captured by reference and must outlive the last completion.
        buffer->AddCompletedHandler([i, &completed, &completedLock](MTLCommandBuffer*) {
            std::lock_guard<std::mutex> lock(completedLock);
            completed.push_back(i);
        });
        buffer->Commit();
        // Completions are still held here, so presenting takes effect with the commit and does not
        // wait for the buffer to complete.
        EXPECT_TRUE(buffer->PresentedDrawables()[0]->IsPresented());
        buffers.push_back(buffer);
    }
    EXPECT_FALSE(buffers[0]->IsCompleted()) << "held";
    // The completion and its handler must be over when this returns, because the checks that
    // follow do not wait.
    ASSERT_TRUE(queue->CompleteOneHeld());
    EXPECT_TRUE(buffers[0]->IsCompleted());
    EXPECT_FALSE(buffers[1]->IsCompleted());
    {
        std::lock_guard<std::mutex> lock(completedLock);
        EXPECT_EQ(completed, std::vector<int>{1});
    }
    // The hold was never lifted, yet waiting for idle also completes the two buffers still held.
    // With no handler left to run, the list can then be read without the lock.
    queue->WaitUntilIdle();
    EXPECT_EQ(completed, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(queue->CompleteOneHeld());
    for (MTLCommandBuffer* buffer : buffers)
    {
        EXPECT_NE(buffer->CompletionThread(), std::this_thread::get_id());
        MetalRelease(buffer);
    }
    EXPECT_EQ(queue->CommandBuffersMade(), 3u);
    MetalRelease(queue);
    EXPECT_EQ(device->LiveTextures(), 0) << "the drawables went with their buffers";
    MetalRelease(device);
}

TEST(MetalDeviceTest, AQueueGoingAwayStillCompletesWhatWasCommitted)
{
    MTLDevice* device = new MTLDevice();
    MTLCommandQueue* queue = device->NewCommandQueue();
    // Holding completions makes sure the buffer is still pending when the queue is released.
    queue->SetCompletionsHeld(true);
    std::atomic<int> ran{0};
    MTLCommandBuffer* buffer = queue->CommandBuffer();
    buffer->AddCompletedHandler([&ran](MTLCommandBuffer*) { ran.fetch_add(1); });
    buffer->Commit();
    // From here only the queue can keep the committed buffer alive.
    MetalRelease(buffer);
    // Releasing the queue has to finish the pending buffer before it returns: the counter is read
    // on the next line without a wait, and the handler refers to a local variable.
    MetalRelease(queue);
    EXPECT_EQ(ran.load(), 1);
    MetalRelease(device);
}

namespace
{

// A device that tells when its last reference went.
class MetalNotedDevice : public MTLDevice
{
public:
    // The flag is kept by reference and written in the destructor, so it must outlive the device.
    explicit MetalNotedDevice(bool& destroyed) : m_Destroyed(destroyed) {}
    ~MetalNotedDevice() override { m_Destroyed = true; }

private:
    bool& m_Destroyed;
};
} // namespace

TEST(MetalDeviceTest, AQueueWithoutItsCompletionThreadIsRefusedAndHoldsNoDevice)
{
    bool destroyed = false;
    MTLDevice* device = new MetalNotedDevice(destroyed);
    {
        // Thread starts are refused until this object leaves the block, so the queue made after
        // the block can start its thread.
        const RefusedThreadStarts refused;
        // If threads could still start, the null check below would say nothing about the refusal,
        // so the test stops here.
        ASSERT_TRUE(refused.Refuses()) << "the system still starts threads";
        EXPECT_EQ(device->NewCommandQueue(), nullptr);
    }

    // With threads there again the device makes a queue that completes.
    MTLCommandQueue* queue = device->NewCommandQueue();
    ASSERT_NE(queue, nullptr);
    MTLCommandBuffer* buffer = queue->CommandBuffer();
    buffer->Commit();
    buffer->WaitUntilCompleted();
    EXPECT_NE(buffer->CompletionThread(), std::this_thread::get_id());
    MetalRelease(buffer);
    MetalRelease(queue);
    MetalRelease(device);
    // The flag turns true only when the last reference goes. A reference left over from the
    // refused queue would keep the device alive and the flag false.
    EXPECT_TRUE(destroyed) << "the refused queue kept a reference to its device";
}

TEST(MetalDeviceTest, BuffersUpToTheLargestLengthAreMadeAndLongerOnesRefused)
{
    MTLDevice* device = new MTLDevice();
    EXPECT_EQ(device->MaxBufferLength(), uint64_t(256) << 20);
    // Lowering the limit lets the test try both sides of it, 4096 and 4097 bytes, without large
    // allocations.
    device->SetMaxBufferLength(4096);
    MTLBuffer* largest = device->NewBufferWithLength(4096, 0);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->Length(), 4096u);
    const std::vector<uint8_t> bytes(4097, 7);
    EXPECT_EQ(device->NewBufferWithLength(4097, 0), nullptr);
    // The limit holds for both ways of making a buffer, with and without initial bytes.
    EXPECT_EQ(device->NewBufferWithBytes(bytes.data(), bytes.size(), 0), nullptr);
    EXPECT_EQ(device->LiveBuffers(), 1) << "a refused buffer holds nothing";
    MetalRelease(largest);
    MetalRelease(device);
}
