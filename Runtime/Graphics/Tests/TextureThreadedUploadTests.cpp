// Through a threaded device client, a texture's upload is played on the
// render thread after the main thread has gone on: whatever the texture does
// to its pixels next (edits, a resize, dropping them, its destruction), the
// render thread must upload the pixels as they were when the upload was made.
// Likewise a render texture released or destroyed (also by the temporary
// pool) while queued commands still draw into it keeps its surfaces until the
// render thread has played them.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// Takes its time over each upload, target change and grab before it reads
// the bytes or the surface, so that the main thread is well past the call when
// the render thread looks at them.
class SlowUploadDevice : public TextureRecordingDevice
{
public:
    void SetRenderTargets(int count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mipLevel,
                          int cubeFace) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (count > 0 && colors[0] != nullptr && !colors[0]->backBuffer)
            events.push_back("target " + std::to_string(colors[0]->width));
        TextureRecordingDevice::SetRenderTargets(count, colors, depth, mipLevel, cubeFace);
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int, int, int, int) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        events.push_back("grab " + std::to_string(color != nullptr ? color->width : -1));
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        events.push_back(surface->colorSurface ? "destroy colour" : "destroy depth");
        TextureRecordingDevice::DestroyRenderSurface(surface);
    }
    // Played on the render thread, read once it is idle.
    std::vector<std::string> events;

    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width, int height,
                         TextureFormat format, int mipCount, uint32_t flags, int skipped, int lightmapFormat,
                         int colorSpace) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        TextureRecordingDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                                flags, skipped, lightmapFormat, colorSpace);
    }
};

class TextureThreadedUploadTest : public TextureTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureTest::RegisterExtraClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureTest::SetUp();
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 2048;
        caps.npotRenderTextures = 2;
        caps.hasMultiSample = false;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = false;
        caps.supportsRenderTextureFormat[kRTFormatRGBA8] = true;
        m_Real = new SlowUploadDevice();
        m_Client = std::make_unique<GfxDeviceClient>(m_Real, true, 0);
        SetActiveGfxDevice(m_Client.get());
    }
    void TearDown() override
    {
        // The textures give their device copies back through the client.
        TempRenderTexturePool::Destroy();
        TextureTest::TearDown();
        m_Client.reset();
    }

    RenderTexture& NewRenderTexture(int width, int height)
    {
        RenderTexture& texture = Make<RenderTexture>();
        m_Objects.push_back(&texture);
        texture.SetWidth(width);
        texture.SetHeight(height);
        texture.SetColorFormat(kRTFormatRGBA8);
        EXPECT_TRUE(texture.Create());
        return texture;
    }

    SlowUploadDevice* m_Real = nullptr;
    std::unique_ptr<GfxDeviceClient> m_Client;
};

struct AfterUploadCase
{
    const char* name;
    bool dropPixels; // Apply makes the texture no longer readable
    void (*next)(Texture2D& texture);
};

TEST_F(TextureThreadedUploadTest, RenderThreadUploadsThePixelsAsTheyWereAtApply)
{
    const AfterUploadCase cases[] = {
        {"pixels edited", false,
         [](Texture2D& texture) {
             uint8_t* pixels = texture.GetRawImageData();
             std::fill(pixels, pixels + texture.GetCompleteImageSize(), uint8_t(0x11));
         }},
        {"pixel set", false, [](Texture2D& texture) { texture.SetPixel(0, 0, 0, ColorRGBA(0, 0, 0, 0)); }},
        {"resized", false, [](Texture2D& texture) { EXPECT_TRUE(texture.Resize(4, 4, RGBA32, false)); }},
        {"pixels dropped", true, [](Texture2D&) {}},
        {"destroyed", false, [](Texture2D& texture) { DestroyObjectImmediate(&texture); }},
    };
    for (const AfterUploadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = NewTexture(16, 16, RGBA32, false);
        const TextureID id = texture.GetTextureID();
        std::vector<uint8_t> applied(size_t(texture.GetCompleteImageSize()));
        for (size_t i = 0; i < applied.size(); ++i)
            applied[i] = uint8_t(i * 7 + 3);
        std::copy(applied.begin(), applied.end(), texture.GetRawImageData());
        texture.Apply(false, c.dropPixels);
        if (std::string(c.name) == "destroyed")
            Forget(&texture);
        c.next(texture);
        m_Client->FinishRendering();

        const UploadCall* first = nullptr;
        for (const UploadCall& upload : m_Real->uploads)
            if (upload.texture == id)
            {
                first = &upload;
                break;
            }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->width, 16);
        EXPECT_EQ(first->data, applied);
    }
}

// Through the client the current target is known by the client's own
// surfaces: a grab into the texture being rendered to is refused there with
// one error and never queued, while another texture's grab reaches the device.
TEST_F(TextureThreadedUploadTest, AGrabIntoTheCurrentTargetItselfIsRefusedBeforeItIsQueued)
{
    RenderTexture& target = NewRenderTexture(32, 32);
    RenderTexture& other = NewRenderTexture(16, 16);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(&target));
    m_Client->FinishRendering();
    m_Real->events.clear();
    m_Log.Clear();
    target.GrabFromCurrentTarget(0, 0, 8, 8);
    other.GrabFromCurrentTarget(0, 0, 8, 8);
    m_Client->FinishRendering();
    EXPECT_EQ(m_Real->events, std::vector<std::string>{"grab 16"});
    EXPECT_EQ(Errors(), std::vector<std::string>{"Cannot grab the current render target into its own render texture; "
                                                 "nothing was grabbed"});
    EXPECT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
}

struct QueuedUseCase
{
    const char* name;
    // Leaves the texture queued for drawing into, then lets it go; true when
    // the texture itself is gone.
    bool (*use)(RenderTexture& texture);
};

TEST_F(TextureThreadedUploadTest, RenderTextureLetGoWhileQueuedCommandsDrawIntoItStaysUntilTheyArePlayed)
{
    const QueuedUseCase cases[] = {
        {"released after drawing into it",
         [](RenderTexture& texture) {
             RenderTexture::MakeCurrentTarget(&texture);
             RenderTexture::MakeCurrentTarget(nullptr);
             texture.Release();
             return false;
         }},
        {"destroyed with a grab queued",
         [](RenderTexture& texture) {
             texture.GrabFromCurrentTarget(0, 0, 8, 8);
             DestroyObjectImmediate(&texture);
             return true;
         }},
        {"pooled, released and collected with a grab queued",
         [](RenderTexture&) {
             TempRenderTexturePool::Create();
             TempRenderTexturePool* pool = TempRenderTexturePool::Get();
             RenderTexture* temp = pool->Acquire(24, 24, kRTDepthNone, kRTFormatRGBA8, 0, kTempRTReadWriteDefault, 1);
             EXPECT_NE(RenderTexture::EnsureCreated(temp), nullptr);
             temp->GrabFromCurrentTarget(0, 0, 8, 8);
             pool->Release(temp);
             pool->CollectUnused(0);
             return false;
         }},
    };
    for (const QueuedUseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderTexture& texture = NewRenderTexture(32, 32);
        m_Client->FinishRendering();
        m_Real->events.clear();
        if (c.use(texture))
            Forget(&texture);
        m_Client->FinishRendering();
        const std::vector<std::string>& events = m_Real->events;
        ASSERT_GE(events.size(), 2U);
        const std::string& use = events.front();
        EXPECT_TRUE(use == "target 32" || use == "grab 32" || use == "grab 24") << use;
        EXPECT_NE(std::find(events.begin(), events.end(), "destroy colour"), events.end());
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [](const std::string& e) { return e.rfind("destroy", 0) != 0; }),
                  1);
        EXPECT_EQ(events.back().rfind("destroy", 0), 0U) << events.back();
    }
}
} // namespace
