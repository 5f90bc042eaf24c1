// The recording Metal device: textures from descriptors, the layer's
// drawables, and command buffers completing in commit order on the queue's
// own thread, held back and released one at a time when a test asks.
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "Platform/Metal/Metal.h"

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
    EXPECT_EQ(MTLTextureDescriptor::Texture2D(80, 64, 32, true).mipmapLevelCount, 7u);

    MTLTextureDescriptor plainWithSamples = MTLTextureDescriptor::Texture2D(80, 8, 8, false);
    plainWithSamples.sampleCount = 4;
    MTLTextureDescriptor eightSamples = multisample;
    eightSamples.sampleCount = 8;
    for (const MTLTextureDescriptor& refused :
         {MTLTextureDescriptor::Texture2D(80, 0, 8, false), plainWithSamples, eightSamples})
        EXPECT_EQ(device->NewTexture(refused), nullptr);
    EXPECT_EQ(device->LiveTextures(), 1);
    MetalRelease(texture);
    EXPECT_EQ(device->LiveTextures(), 0);
    MetalRelease(device);
}

TEST(MetalDeviceTest, TheLayerHandsOutADrawableOfItsSizeOnlyWithADeviceAndASize)
{
    MTLDevice* device = new MTLDevice();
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
    EXPECT_EQ(layer.DrawablesHandedOut(), 1);
    MetalRelease(drawable);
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
    queue->SetCompletionsHeld(true);

    std::vector<int> completed;
    std::mutex completedLock;
    std::vector<MTLCommandBuffer*> buffers;
    for (int i = 1; i <= 3; ++i)
    {
        MTLCommandBuffer* buffer = queue->CommandBuffer();
        CAMetalDrawable* drawable = layer.NextDrawable();
        buffer->PresentDrawable(drawable);
        MetalRelease(drawable);
        buffer->AddCompletedHandler([i, &completed, &completedLock](MTLCommandBuffer*) {
            std::lock_guard<std::mutex> lock(completedLock);
            completed.push_back(i);
        });
        buffer->Commit();
        EXPECT_TRUE(buffer->PresentedDrawables()[0]->IsPresented());
        buffers.push_back(buffer);
    }
    EXPECT_FALSE(buffers[0]->IsCompleted()) << "held";
    ASSERT_TRUE(queue->CompleteOneHeld());
    EXPECT_TRUE(buffers[0]->IsCompleted());
    EXPECT_FALSE(buffers[1]->IsCompleted());
    {
        std::lock_guard<std::mutex> lock(completedLock);
        EXPECT_EQ(completed, std::vector<int>{1});
    }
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
    queue->SetCompletionsHeld(true);
    std::atomic<int> ran{0};
    MTLCommandBuffer* buffer = queue->CommandBuffer();
    buffer->AddCompletedHandler([&ran](MTLCommandBuffer*) { ran.fetch_add(1); });
    buffer->Commit();
    MetalRelease(buffer);
    MetalRelease(queue);
    EXPECT_EQ(ran.load(), 1);
    MetalRelease(device);
}
