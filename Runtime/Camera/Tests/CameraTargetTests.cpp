// Where a camera draws: the decisions over rendering path, antialiasing,
// multisample support, target texture and clear flags; the device
// preparation that follows from them (intermediate, final target, target
// copy, cube face, target display).
#include <gtest/gtest.h>
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"

namespace
{
// Fixture for the decision tables: each row gets a camera configured through one helper, so a row
// differs from its neighbours only in the columns shown.
class CameraTargetDecisionTest : public CameraTargetTest
{
protected:
    // Deferred lighting stays deferred only on a device that can run it.
    Camera& MakeConfiguredCamera(int path, int antiAliasing, bool multisample, bool withTarget, uint32_t clearFlags)
    {
        GetGraphicsCaps().canRunHighEndPath = true;
        // The capabilities and the antialiasing level are globals that outlive a row's camera, so
        // they are written for each row instead of being left at what the row before needed.
        GetGraphicsCaps().hasMultiSample = multisample;
        s_AntiAliasing = antiAliasing;
        Camera& camera = MakeCamera("Camera");
        camera.SetRenderingPath(path);
        camera.SetClearFlags(clearFlags);
        // Without the request the camera keeps no target texture; the rows about drawing to the
        // screen depend on that.
        if (withTarget)
            camera.SetTargetTexture(&MakeRenderTexture(64, 32, 4));
        return camera;
    }
};

TEST_F(CameraTargetDecisionTest, NeedsImageFilterTargetFollowsPathAntialiasingAndAfterOpaqueFilters)
{
    // Read the rows in pairs. Forward at antialiasing 0 needs no target until an after-opaque
    // filter is added. With that filter, level 4 needs one only when the device lacks
    // multisampling. Level 1 counts as no multisampling, so even a capable device then needs the
    // target.
    struct Case
    {
        int path;
        int antiAliasing;
        bool multisample;
        bool afterOpaqueFilter;
        bool expected;
    } cases[] = {
        {Camera::kRenderPathDeferredLighting, 4, true, false, true},
        {Camera::kRenderPathForward, 0, false, false, false},
        {Camera::kRenderPathForward, 0, false, true, true},
        // The device resolves multisampled targets itself: no target needed.
        {Camera::kRenderPathForward, 4, true, true, false},
        {Camera::kRenderPathForward, 4, false, true, true},
        {Camera::kRenderPathForward, 1, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " aa " << c.antiAliasing << " ms " << c.multisample
                                        << " filter " << c.afterOpaqueFilter);
        Camera& camera = MakeConfiguredCamera(c.path, c.antiAliasing, c.multisample, false, Camera::kClearSolidColor);
        // The third argument marks the filter as running after the opaque geometry; the target
        // copy test further down leaves it out.
        if (c.afterOpaqueFilter)
            camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterA, true));
        EXPECT_EQ(camera.NeedsImageFilterTarget(), c.expected);
        // Deletes the row's camera together with its filter, so the next row starts without one.
        // The camera reference must not be used after this call.
        DeleteMadeObjects();
    }
}

TEST_F(CameraTargetDecisionTest, RendersDirectlyToBackBufferOnlyWithoutAnyTarget)
{
    // With neither a needed target nor a target texture, the clear flags decide: a skybox or solid
    // colour clear goes through a target, while depth only and nothing draw directly.
    // Multisampling lifts that limit: a solid colour clear at level 4 draws directly if the device
    // has multisample support, and does not if it lacks it.
    struct Case
    {
        bool needsTarget;
        bool withTarget;
        int antiAliasing;
        bool multisample;
        uint32_t clearFlags;
        bool expected;
    } cases[] = {
        {true, false, 0, false, Camera::kClearDepthOnly, false},
        {false, true, 0, false, Camera::kClearDepthOnly, false},
        {false, false, 0, false, Camera::kClearSkybox, false},
        {false, false, 0, false, Camera::kClearSolidColor, false},
        {false, false, 0, false, Camera::kClearDepthOnly, true},
        {false, false, 0, false, Camera::kClearNothing, true},
        {false, false, 4, true, Camera::kClearSolidColor, true},
        {false, false, 4, false, Camera::kClearSolidColor, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "needs " << c.needsTarget << " target " << c.withTarget << " aa "
                                        << c.antiAliasing << " clear " << c.clearFlags);
        Camera& camera = MakeConfiguredCamera(Camera::kRenderPathForward, c.antiAliasing, c.multisample, c.withTarget,
                                              c.clearFlags);
        // The need for a filter target is passed in and not worked out by the camera, so the table
        // can combine it freely with the other inputs.
        EXPECT_EQ(camera.RendersDirectlyToBackBuffer(c.needsTarget), c.expected);
        DeleteMadeObjects();
    }

    // Explicit colour surfaces that are not the back buffer are a target too.
    Camera& camera = MakeConfiguredCamera(Camera::kRenderPathForward, 0, false, false, Camera::kClearDepthOnly);
    RenderTexture& texture = MakeRenderTexture(16, 16);
    // The texture must be created before its colour and depth surfaces are read below.
    ASSERT_TRUE(texture.Create());
    RenderSurfaceHandle color = texture.GetColorSurface();
    RenderTexture* textures[1] = {&texture};
    // The first argument is null, so the camera is given surfaces instead of a target texture. The
    // other settings are those of the table's depth only row that expects true, which leaves the
    // surfaces as the cause of the changed answer.
    camera.SetTargetSurfaces(nullptr, 1, &color, texture.GetDepthSurface(), textures);
    EXPECT_FALSE(camera.RendersDirectlyToBackBuffer(false));
}

TEST_F(CameraTargetDecisionTest, HDRAndTargetAntialiasingFollowPathQualityAndDevice)
{
    // Antialiasing 2 turns HDR off in the forward path but not in deferred lighting, and a missing
    // HDR format turns it off with no antialiasing at all.
    struct Case
    {
        int path;
        int antiAliasing;
        bool hdrFormat;
        bool expectedHDR;
    } hdrCases[] = {
        {Camera::kRenderPathForward, 0, true, true},
        {Camera::kRenderPathForward, 2, true, false},
        {Camera::kRenderPathDeferredLighting, 2, true, true},
        {Camera::kRenderPathForward, 0, false, false},
    };
    for (const Case& c : hdrCases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " aa " << c.antiAliasing << " format " << c.hdrFormat);
        Camera& camera = MakeConfiguredCamera(c.path, c.antiAliasing, false, false, Camera::kClearSolidColor);
        // The format is changed after the camera was made and must still count, so the answer has
        // to come from the capabilities at the time of the call.
        GetGraphicsCaps().supportsRenderTextureFormat[m_Device->GetDefaultHDRRenderTextureFormat()] = c.hdrFormat;
        EXPECT_FALSE(camera.ComputeUsesHDR()) << "HDR off on the camera";
        camera.SetHDR(true);
        EXPECT_EQ(camera.ComputeUsesHDR(), c.expectedHDR);
        DeleteMadeObjects();
        // Deleting the objects does not restore the capability table; the last row's false would
        // otherwise stay for the cameras made below.
        GetGraphicsCaps().supportsRenderTextureFormat[m_Device->GetDefaultHDRRenderTextureFormat()] = true;
    }

    // The first row meets the three conditions for 4 samples: forward path, a multisampling device
    // and a target texture. Each later row breaks exactly one of them and falls back to 1.
    struct AACase
    {
        int path;
        bool multisample;
        bool withTarget;
        int expected;
    } aaCases[] = {
        {Camera::kRenderPathForward, true, true, 4},
        {Camera::kRenderPathForward, false, true, 1},
        {Camera::kRenderPathDeferredLighting, true, true, 1},
        {Camera::kRenderPathForward, true, false, 1},
    };
    for (const AACase& c : aaCases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << " ms " << c.multisample << " target " << c.withTarget);
        Camera& camera = MakeConfiguredCamera(c.path, 4, c.multisample, c.withTarget, Camera::kClearSolidColor);
        EXPECT_EQ(camera.GetTargetAntiAliasing(), c.expected);
        DeleteMadeObjects();
    }
}

TEST_F(CameraTargetTest, ACubemapTargetRendersTheCamerasFace)
{
    Camera& camera = MakeCamera("Camera");
    RenderTexture& cube = MakeRenderTexture(64, 64, 1, kTexDimCube);
    camera.SetTargetTexture(&cube);
    camera.SetCubeFace(3);
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), &cube);
    EXPECT_EQ(GetCurrentRenderTexture(), &cube);
    // The recorded face shows that the camera's face number reached the device along with the
    // cubemap.
    EXPECT_EQ(m_Device->m_LastRenderTargetCubeFace, 3);

    // A flat texture ignores the face.
    RenderTexture& flat = MakeRenderTexture(64, 64);
    // The camera's face is still 3 here; the device must nevertheless be told -1 for the flat
    // texture.
    camera.SetTargetTexture(&flat);
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(GetCurrentRenderTexture(), &flat);
    EXPECT_EQ(m_Device->m_LastRenderTargetCubeFace, -1);
}

TEST_F(CameraTargetTest, DrawToFinalTargetMakesTheFiltersFinalTargetCurrent)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    RenderTexture& finalTarget = MakeRenderTexture(32, 32);
    // The final target belongs to the image filters. The camera itself is given no target texture,
    // so only the draw-to-final flag can lead to this one.
    camera.GetImageFilters().SetFinalTarget(&finalTarget);

    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagDrawToFinalTarget);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), &finalTarget);
    EXPECT_EQ(GetCurrentRenderTexture(), &finalTarget);

    // The same camera is prepared again with only the flag missing, which also shows that the
    // final target does not stay bound from the call before.
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr) << "without the flag: no intermediate, no target texture";
    EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
}

TEST_F(CameraTargetTest, ATargetCameraThatDoesNotClearCopiesItsTargetIntoTheFirstIntermediate)
{
    // The copy is drawn with the blit copy material, so its shader is added before the first
    // camera is prepared.
    AddBlitCopyShader();
    for (uint32_t clearFlags : {Camera::kClearSkybox, Camera::kClearSolidColor, Camera::kClearDepthOnly, Camera::kClearNothing})
    {
        SCOPED_TRACE(clearFlags);
        Camera& camera = MakeCamera("Camera");
        RenderTexture& target = MakeRenderTexture(48, 32);
        camera.SetTargetTexture(&target);
        camera.SetClearFlags(clearFlags);
        camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterA));
        // Drops what set-up recorded, so that the quads counted below come from this one
        // preparation.
        m_Device->m_Calls.clear();

        camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget | Camera::kRenderFlagPrepareImageFilters);
        RenderTexture* first = camera.GetImageFilters().GetFirstIntermediate();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(camera.GetCurrentTargetTexture(), first);
        EXPECT_EQ(GetCurrentRenderTexture(), first);
        // The intermediate takes the size of the 48 x 32 target, not that of the window.
        EXPECT_EQ(first->GetWidth(), 48);
        EXPECT_EQ(first->GetHeight(), 32);

        // Depth only and nothing leave the old colours visible, so the intermediate must start
        // with the target's image. Skybox and solid colour overwrite it, and a copy would be
        // wasted.
        const bool keepsImage = clearFlags == Camera::kClearDepthOnly || clearFlags == Camera::kClearNothing;
        // One recorded begin stands for one copied quad: 1 means the target was copied once, 0
        // that it was not copied.
        const size_t quads = std::count(m_Device->m_Calls.begin(), m_Device->m_Calls.end(), "ImmediateBegin 2");
        EXPECT_EQ(quads, keepsImage ? 1u : 0u);
        if (keepsImage)
        {
            Material* copy = GetBlitCopyMaterial();
            ASSERT_NE(copy, nullptr);
            // The material still holds the texture it last drew, which proves that the target was
            // the source of the copy.
            EXPECT_EQ(copy->GetTexture(FastPropertyName("_MainTex")), &target);
        }
        // The intermediates are released while the camera that owns the filters still exists; the
        // next line deletes it.
        camera.GetImageFilters().ReleaseIntermediates();
        DeleteMadeObjects();
    }
}

// The environment's callbacks capture nothing, so the count they read has to live outside the test
// body.
int s_DisplayCount = 2;

TEST_F(CameraTargetTest, ATargetDisplayThatExistsSwitchesTheDevice)
{
    // Starts from the environment already installed and replaces only the display callbacks, so
    // the fixture's other answers stay in force.
    RenderEnvironment environment = GetRenderEnvironment();
    environment.displayCount = [] { return s_DisplayCount; };
    environment.displaySize = [](int display, int* width, int* height) {
        // With a count of 2, displays 0 and 1 have a size. Display 5 fails here, and the width and
        // height are left unwritten.
        if (display >= s_DisplayCount)
            return false;
        *width = 320;
        *height = 200;
        return true;
    };
    SetRenderEnvironment(environment);
    Camera& camera = MakeCamera("Camera");
    camera.SetTargetDisplay(1);
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    EXPECT_EQ(m_Device->m_DisplayTargets, std::vector<int>{1});

    // Display 0 and displays that are gone leave the device's display alone.
    camera.SetTargetDisplay(0);
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    camera.SetTargetDisplay(5);
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    // The device's list only grows and is not cleared between the steps, so a list still holding
    // the single 1 proves that neither call added a switch.
    EXPECT_EQ(m_Device->m_DisplayTargets, std::vector<int>{1});
    // Without the target flag nothing is switched.
    camera.SetTargetDisplay(1);
    camera.PrepareDeviceForRendering(0);
    EXPECT_EQ(m_Device->m_DisplayTargets, std::vector<int>{1});
}

// The buffers the shell gives display 1 (display 2 has none).
RenderSurfaceBase s_DisplayColor;
// Has static storage like the colour surface, because the capture-free callback below hands out
// the addresses of both.
RenderSurfaceBase s_DisplayDepth;

TEST_F(CameraTargetTest, ASecondaryDisplaysCameraDrawsIntoThatDisplaysBuffersOverItsWholeSize)
{
    RenderEnvironment environment = GetRenderEnvironment();
    // Three displays exist but only display 1 reports a size and buffers, which makes display 2
    // one that exists without buffers, as opposed to one that is gone.
    environment.displayCount = [] { return 3; };
    environment.displaySize = [](int display, int* width, int* height) {
        if (display != 1)
            return false;
        *width = 320;
        *height = 200;
        return true;
    };
    environment.displayBuffers = [](int display, RenderSurfaceHandle* color, RenderSurfaceHandle* depth) {
        if (display != 1)
            return false;
        *color = &s_DisplayColor;
        *depth = &s_DisplayDepth;
        return true;
    };
    SetRenderEnvironment(environment);
    s_DisplayColor.backBuffer = true;
    s_DisplayDepth.backBuffer = true;
    // The main window's size differs from the 320 x 200 display in both directions, so the
    // viewport tells which of the two was used.
    GetCameraRegistry().SetWindowRect(0.0F, 0.0F, 640.0F, 1136.0F);
    // As the OpenGL ES devices: rectangles stay as they are.
    m_Device->SetFlipRectsOnlyWithFlippedProjectionForTest(true);
    // Display 1 comes first on purpose of order: the rows for 2 and 0 then also show that its
    // buffers do not stay bound for the next camera.
    struct Case
    {
        uint32_t display;
        RenderSurfaceHandle color;
        RenderSurfaceHandle depth;
        GfxIntRect viewport;
    } cases[] = {
        {1, &s_DisplayColor, &s_DisplayDepth, GfxIntRect{0, 0, 320, 200}},
        // A display without buffers, and the main one, keep the back buffer.
        {2, m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface(), GfxIntRect{0, 0, 640, 1136}},
        {0, m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface(), GfxIntRect{0, 0, 640, 1136}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.display);
        Camera& camera = MakeCamera("Camera");
        // The full normalized rectangle scales to the whole surface: 320 x 200 on display 1 and
        // 640 x 1136 on the back buffer.
        camera.SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 1.0F, 1.0F));
        camera.SetTargetDisplay(c.display);
        camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
        EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), c.color);
        EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), c.depth);
        const GfxIntRect viewport = m_Device->GetViewport();
        EXPECT_EQ(viewport.x, c.viewport.x);
        EXPECT_EQ(viewport.y, c.viewport.y);
        EXPECT_EQ(viewport.width, c.viewport.width);
        EXPECT_EQ(viewport.height, c.viewport.height);
        DeleteMadeObjects();
    }
}
} // namespace

namespace
{
TEST_F(CameraTargetTest, PrepareDeviceAsCurrentMakesTheCameraCurrentAndBindsItsTarget)
{
    Camera& screen = MakeCamera("Screen");
    Camera& offscreen = MakeCamera("Offscreen");
    RenderTexture& target = MakeRenderTexture(40, 30);
    offscreen.SetTargetTexture(&target);
    // Another camera is current beforehand, so the check below can pass only if the call really
    // changes the current camera.
    GetCameraRegistry().SetCurrentCamera(&screen);
    offscreen.PrepareDeviceAsCurrent();
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &offscreen);
    EXPECT_EQ(GetCurrentRenderTexture(), &target);
    const GfxIntRect viewport = m_Device->GetViewport();
    // The viewport follows the bound 40 x 30 texture, not the window.
    EXPECT_EQ(viewport.width, 40);
    EXPECT_EQ(viewport.height, 30);
}
} // namespace

namespace
{
// A target texture destroyed between frames: the camera draws to the screen
// and the device keeps no binding of the freed texture.
TEST_F(CameraTargetTest, ACameraWhoseTargetTextureWasDestroyedBindsNothingOfIt)
{
    Camera& camera = MakeCamera("Offscreen");
    camera.SetClearFlags(Camera::kClearSolidColor);
    RenderTexture& target = MakeRenderTexture(40, 30);
    camera.SetTargetTexture(&target);
    camera.PrepareDeviceForRendering(Camera::kRenderFlagSetRenderTarget);
    // Proves that the texture was really bound before it is destroyed; without this the slot
    // checks below would show nothing.
    ASSERT_EQ(GetCurrentRenderTexture(), &target);
    // Only the address is kept, for comparing with the device's slots. It must not be dereferenced
    // once the texture is destroyed.
    const void* freed = &target;
    DestroyObjectImmediate(&target);
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);

    // A frame runs the target texture cameras and then the screen cameras, so the camera gets its
    // turn whichever of the two lists holds it by now.
    RenderFrame();
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(m_Device->GetActiveRenderTexture(i), freed) << "slot " << i;
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
    const Rectf pixels = camera.GetPixelRect();
    EXPECT_EQ(pixels.width, 640.0F) << "the window's size once the texture is gone";
    EXPECT_EQ(pixels.height, 480.0F);
}
} // namespace
