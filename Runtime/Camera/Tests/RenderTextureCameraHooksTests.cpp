// Render textures sit below the cameras and reach them through hooks the
// camera registry installs: temporary buffers take their size from the
// current camera's rounded pixel rectangle, and going back to the back buffer
// puts the window rectangle back as the viewport.
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Graphics/RenderTextureCameraHooks.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
class RenderTextureCameraHooksTest : public CameraSceneTest
{
protected:
    void SetUp() override
    {
        CameraSceneTest::SetUp();
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().npotRenderTextures = 2;
        GetGraphicsCaps().supportsRenderTextureFormat[0] = true;
        CreateTempRenderTexturePool();
    }
    void TearDown() override
    {
        DestroyTempRenderTexturePool();
        CameraSceneTest::TearDown();
    }
};

TEST_F(RenderTextureCameraHooksTest, TemporaryBuffersTakeTheCurrentCamerasRoundedPixelSize)
{
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Acquire(0, 0, 2, 0), nullptr) << "no current camera";

    GetCameraRegistry().SetWindowRect(Rectf(0.0F, 0.0F, 1024.0F, 768.0F));
    Camera& camera = MakeCamera("Main");
    // A viewport that does not fall on whole pixels is rounded, not cut.
    camera.SetNormalizedViewportRect(Rectf(0.4F / 1024.0F, 0.0F, 1023.8F / 1024.0F, 1.0F));
    GetCameraRegistry().SetCurrentCamera(&camera);

    RenderTexture* full = pool->Acquire(0, 0, 2, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetWidth(), 1024);
    EXPECT_EQ(full->GetHeight(), 768);
    RenderTexture* half = pool->Acquire(-2, -2, 2, 0);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 512);
    EXPECT_EQ(half->GetHeight(), 384);
    ReleaseAllTempRenderTextures();
    EXPECT_EQ(pool->CountInUse(), 0);
}

TEST_F(RenderTextureCameraHooksTest, TheBackBufferTakesTheWindowRectangleAsItsViewport)
{
    // Like the GL devices: window rectangles keep their bottom-left origin.
    m_Device->SetRendererForTest(kGfxRendererGLES20);
    m_Device->SetFlipRectsOnlyWithFlippedProjectionForTest(true);
    GetCameraRegistry().SetWindowRect(Rectf(0.0F, 10.0F, 320.0F, 470.0F));
    GetCameraRegistry().SetCurrentCamera(&MakeCamera("Main"));
    RenderTexture* target = TempRenderTexturePool::Get()->Acquire(64, 32, 2, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(target));
    EXPECT_EQ(m_Device->GetViewport().width, 64);
    EXPECT_EQ(m_Device->GetViewport().height, 32);
    ASSERT_TRUE(RenderTexture::MakeCurrentTarget(nullptr));
    EXPECT_EQ(m_Device->GetViewport().y, 10);
    EXPECT_EQ(m_Device->GetViewport().width, 320);
    EXPECT_EQ(m_Device->GetViewport().height, 470);
    TempRenderTexturePool::Get()->Release(target);
}

TEST_F(RenderTextureCameraHooksTest, TheHooksLeaveWithTheRegistry)
{
    EXPECT_TRUE(static_cast<bool>(GetRenderTextureCameraHooks().backBufferViewport));
    DestroyCameraRegistry();
    EXPECT_FALSE(static_cast<bool>(GetRenderTextureCameraHooks().backBufferViewport));
    EXPECT_FALSE(static_cast<bool>(GetRenderTextureCameraHooks().currentCameraPixelSize));
    CreateCameraRegistry();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
}
} // namespace
