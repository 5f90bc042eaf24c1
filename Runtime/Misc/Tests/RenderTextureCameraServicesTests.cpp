// The engine's temporary render-texture pool and render-target switch over
// the camera stand-ins: sizes from the current camera's rounded pixel
// rectangle and the back buffer's viewport from the window rectangle.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/NamedObject.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Camera/TestSupport/FakeCameraServices.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Graphics/Texture.h"

namespace
{
class ViewportRecordingDevice : public NullGfxDevice
{
public:
    void SetViewport(const GfxIntRect& rect) override
    {
        viewport = rect;
        NullGfxDevice::SetViewport(rect);
    }
    GfxIntRect viewport;
};

class RenderTextureCameraServicesTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        NamedObject::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        // Copied before the first change below, so TearDown can put the whole structure back.
        m_SavedCaps = GetGraphicsCaps();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().npotRenderTextures = 2;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        m_Previous = GetActiveGfxDevice();
        // The device and its capabilities are in place before the base set-up runs; the pool comes
        // last, after the camera hooks.
        SetActiveGfxDevice(&m_Device);
        SceneTest::SetUp();
        FakeCreateCameraRegistry();
        FakeInstallRenderTextureCameraHooks();
        CreateTempRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyTempRenderTexturePool();
        FakeRemoveRenderTextureCameraHooks();
        FakeDestroyCameraRegistry();
        // Unbinds whatever target a test left active, for instance after an assertion stopped it
        // between two switches.
        m_Device.SetActiveRenderTextures(nullptr, 1);
        SceneTest::TearDown();
        // m_Device is a member and dies with the fixture, so the global pointer must not keep
        // pointing at it.
        SetActiveGfxDevice(m_Previous);
        GetGraphicsCaps() = m_SavedCaps;
    }

    ViewportRecordingDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    GraphicsCapabilities m_SavedCaps;
};

TEST_F(RenderTextureCameraServicesTest, TheEnginePoolSizesRequestsFromTheCurrentCamera)
{
    ASSERT_TRUE(TempRenderTexturePoolExists());
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    ASSERT_NE(pool, nullptr);
    // A size of 0 means "as large as the current camera", which cannot be answered without one.
    EXPECT_EQ(pool->Acquire(0, 0, 2, 0), nullptr) << "no current camera";

    // The width 1023.8 has to be rounded, giving 1024; cutting off the fraction would give 1023.
    // The height 768.2 gives 768.
    FakeSetCurrentCameraPixelRect(0.4F, 0.0F, 1023.8F, 768.2F);
    RenderTexture* full = pool->Acquire(0, 0, 2, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 1024);
    EXPECT_EQ(full->GetHeight(), 768);
    // A negative size divides the camera's: -2 gives 1024 / 2 = 512 and 768 / 2 = 384.
    RenderTexture* half = pool->Acquire(-2, -2, 2, 0);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 512);
    EXPECT_EQ(half->GetHeight(), 384);

    ReleaseAllTempRenderTextures();
    EXPECT_EQ(pool->CountInUse(), 0);
}

TEST_F(RenderTextureCameraServicesTest, TheBackBufferTakesTheWindowRectangleAsItsViewport)
{
    GetCameraRegistryPtr()->SetWindowRect(0.0F, 0.0F, 320.0F, 480.0F);
    FakeSetCurrentCameraPixelRect(0.0F, 0.0F, 320.0F, 480.0F);
    // A positive size is taken as given, whatever the camera's rectangle.
    RenderTexture* target = TempRenderTexturePool::Get()->Acquire(64, 32, 2, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(target));
    EXPECT_EQ(m_Device.viewport.width, 64);
    EXPECT_EQ(m_Device.viewport.height, 32);
    // Null selects the back buffer. The viewport was 64 by 32 until now, so 320 by 480 must come
    // from this switch.
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
    EXPECT_EQ(m_Device.viewport.width, 320);
    EXPECT_EQ(m_Device.viewport.height, 480);
    // Given back only after the switch, when it is no longer the current target.
    TempRenderTexturePool::Get()->Release(target);
}
} // namespace
