// Image filters through a camera's render on the recording device: their
// order, the once-per-process error, HDR chains that turn LDR, where a
// camera with final filters draws and where the last filter writes, and
// the grab of a camera that draws straight into the back buffer.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"

namespace
{
const char kCannotUseFilters[] = "can't use image filters (npot-RT are not supported or RT are disabled completely)";

// Adds the real camera render loop to the camera target fixture, so that filters run as part of a
// camera's render. The static target pointer is shared by all tests of the fixture and therefore
// has to be reset before each one.
class ImageFilterTest : public CameraTargetTest
{
protected:
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        InstallCameraRenderLoop();
        s_TargetDuringScene = nullptr;
    }
    // The texture the scene was drawn into, seen from the camera's
    // "OnPostRender".
    void WatchSceneTarget(Camera& camera)
    {
        // The handler captures nothing and reports through the static member. It has to read the
        // target during the message, because the intermediate is no longer the current target once
        // the render is over.
        AddRecorder(camera).onMessage = [](const std::string& message) {
            if (message == "OnPostRender")
                s_TargetDuringScene = GetCurrentRenderTexture();
        };
    }
    static inline RenderTexture* s_TargetDuringScene = nullptr;
};

TEST_F(ImageFilterTest, FiltersRunInComponentOrderWhateverOrderTheyAreAddedIn)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    FilterBehaviour& first = AddFilterBehaviour(camera);
    FilterBehaviour& second = AddFilterBehaviour(camera);
    FilterBehaviour& third = AddFilterBehaviour(camera);
    // Registered as C, A, B while the behaviours were added to the camera as A, B, C, so
    // registration order and component order can't be confused.
    camera.AddImageFilter(Filter(third, &FilterC));
    camera.AddImageFilter(Filter(first, &FilterA));
    camera.AddImageFilter(Filter(second, &FilterB));
    RenderCamera(camera);
    EXPECT_EQ(CalledNames(), (std::vector<std::string>{"A", "B", "C"}));
    for (const FilterCall& call : s_Calls)
        EXPECT_TRUE(call.inside) << call.name;
    // The inside flag must be set during each filter call and be down again once the chain has
    // ended.
    EXPECT_FALSE(IsInsideImageFilter());

    // Removing takes every entry of that behaviour and function.
    camera.AddImageFilter(Filter(second, &FilterB));
    // The second behaviour is registered twice with FilterB at this point, so a removal that
    // stopped at the first match would leave a B in the next render.
    camera.RemoveImageFilter(Filter(second, &FilterB));
    s_Calls.clear();
    RenderCamera(camera);
    EXPECT_EQ(CalledNames(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(ImageFilterTest, AfterOpaqueFiltersRunBeforeTheFinalOnes)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    FilterBehaviour& late = AddFilterBehaviour(camera);
    FilterBehaviour& early = AddFilterBehaviour(camera);
    camera.AddImageFilter(Filter(late, &FilterA));
    // The true argument puts this filter after the opaque objects. Its behaviour is the later
    // component and it is also registered last, so only that stage can make B run before A.
    camera.AddImageFilter(Filter(early, &FilterB, true));
    RenderCamera(camera);
    ASSERT_EQ(CalledNames(), (std::vector<std::string>{"B", "A"}));
    // The opaque image goes from the first intermediate into the second,
    // where the scene continues and the final filter reads it.
    EXPECT_NE(s_Calls[0].source, nullptr);
    EXPECT_NE(s_Calls[0].destination, nullptr);
    EXPECT_NE(s_Calls[0].source, s_Calls[0].destination);
    EXPECT_EQ(s_Calls[1].source, s_Calls[0].destination);
    EXPECT_EQ(s_Calls[1].destination, nullptr) << "the last filter writes to the screen";
}

TEST_F(ImageFilterTest, WithoutUsableRenderTexturesFiltersDoNotRunAndTheErrorIsLoggedOnce)
{
    GetGraphicsCaps().npotRenderTextures = 0;
    TestSupport::LogCapture log;
    Camera& one = MakeCamera("One");
    Camera& two = MakeCamera("Two", 1.0F);
    for (Camera* camera : {&one, &two})
        camera->AddImageFilter(Filter(AddFilterBehaviour(*camera), &FilterA));
    // Two cameras, one of them rendered twice, give three chances to log; a flag kept per camera
    // would log two errors and no flag at all would log three.
    RenderCamera(one);
    RenderCamera(two);
    RenderCamera(one);
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{kCannotUseFilters});

    GetGraphicsCaps().npotRenderTextures = 2;
    // Non-power-of-two support is back and render textures as a whole are off, which is the other
    // cause named by the message. The log capture still holds the first error, so a count of 1
    // means nothing was added.
    GetGraphicsCaps().hasRenderToTexture = false;
    RenderCamera(two);
    EXPECT_EQ(log.Errors().size(), 1u) << "once per process, not per camera or cause";
}

TEST_F(ImageFilterTest, AFilterThatTurnsHDRToLDRMakesEveryLaterTextureLDR)
{
    const int hdrFormat = m_Device->GetDefaultHDRRenderTextureFormat();
    const int ldrFormat = m_Device->GetDefaultRenderTextureFormat();
    // If both formats were the same, the checks below couldn't tell an HDR texture from an LDR
    // one.
    ASSERT_NE(hdrFormat, ldrFormat);
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetHDR(true);
    FilterBehaviour& a = AddFilterBehaviour(camera);
    FilterBehaviour& b = AddFilterBehaviour(camera);
    FilterBehaviour& c = AddFilterBehaviour(camera);
    FilterBehaviour& d = AddFilterBehaviour(camera);
    camera.AddImageFilter(Filter(a, &FilterA));
    // The last argument marks B as the filter that turns HDR into LDR. It sits second of four, so
    // there is an HDR step before it and two LDR steps after it.
    camera.AddImageFilter(Filter(b, &FilterB, false, true));
    camera.AddImageFilter(Filter(c, &FilterC));
    camera.AddImageFilter(Filter(d, &FilterA));
    RenderCamera(camera);
    ASSERT_EQ(s_Calls.size(), 4u);
    // The camera still counts as HDR although its chain ended in LDR textures: the switch concerns
    // the chain's intermediates, not the camera's own state.
    EXPECT_TRUE(camera.IsHDRActive());
    ASSERT_NE(s_Calls[0].source, nullptr);
    EXPECT_EQ(s_Calls[0].source->GetColorFormat(), hdrFormat);
    ASSERT_NE(s_Calls[0].destination, nullptr);
    EXPECT_EQ(s_Calls[0].destination->GetColorFormat(), hdrFormat);
    EXPECT_EQ(s_Calls[1].source->GetColorFormat(), hdrFormat);
    ASSERT_NE(s_Calls[1].destination, nullptr);
    EXPECT_EQ(s_Calls[1].destination->GetColorFormat(), ldrFormat) << "the LDR filter writes LDR";
    for (size_t i = 2; i < s_Calls.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(s_Calls[i].source, nullptr);
        EXPECT_EQ(s_Calls[i].source->GetColorFormat(), ldrFormat);
        // The last filter writes to the screen and has a null destination, so only the one before
        // it has a format to check here.
        if (s_Calls[i].destination != nullptr)
        {
            EXPECT_EQ(s_Calls[i].destination->GetColorFormat(), ldrFormat);
        }
    }
    EXPECT_EQ(s_Calls[3].destination, nullptr);
    // Every temporary went back to the pool.
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
}

TEST_F(ImageFilterTest, FinalFiltersOnlyDrawTheCameraIntoTheFirstIntermediateAndTheLastOneToTheScreen)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetRenderingPath(Camera::kRenderPathForward);
    WatchSceneTarget(camera);
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterA));
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterB));
    RenderCamera(camera);
    ASSERT_EQ(s_Calls.size(), 2u);
    // The solid colour clear covers whatever was on the screen before, and here the scene is drawn
    // into a texture; compare the depth-only clear in the back buffer test, where the target is
    // null.
    ASSERT_NE(s_TargetDuringScene, nullptr);
    EXPECT_EQ(s_Calls[0].source, s_TargetDuringScene);
    EXPECT_EQ(s_TargetDuringScene->GetDepthFormat(), kRTDepth24) << "the first intermediate has depth";
    EXPECT_EQ(s_TargetDuringScene->GetWidth(), 640);
    EXPECT_EQ(s_TargetDuringScene->GetHeight(), 480);
    // The chain hands textures on: what A writes is what B reads, and the null destination of the
    // last call stands for the screen.
    EXPECT_EQ(s_Calls[0].destination, s_Calls[1].source);
    EXPECT_EQ(s_Calls[1].destination, nullptr);
    EXPECT_TRUE(m_Device->m_Grabs.empty()) << "nothing drew into the back buffer";
    EXPECT_EQ(camera.GetCurrentTargetTexture(), nullptr);
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);

    // A camera with a target texture: the last filter writes into it.
    RenderTexture& target = MakeRenderTexture(640, 480);
    // The filters stay registered, so the same chain runs again and only its end changes, from the
    // screen to this texture.
    camera.SetTargetTexture(&target);
    s_Calls.clear();
    RenderCamera(camera);
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[1].destination, &target);
}

TEST_F(ImageFilterTest, ACameraDrawingIntoTheBackBufferHasItsImageGrabbedBeforeItsFilters)
{
    // The window origin is deliberately not zero. The viewport's right half starts at 0.5 * 200 =
    // 100 and is 100 wide, so a grab that kept the origin would start at (110, 20) and not at
    // (100, 0).
    GetCameraRegistry().SetWindowRect(Rectf(10.0F, 20.0F, 200.0F, 100.0F));
    Camera& camera = MakeCamera("Camera");
    // A depth-only clear keeps the colours already on the screen, so this camera draws over them
    // in the back buffer and its image must be copied out before a filter can read it.
    camera.SetClearFlags(Camera::kClearDepthOnly);
    camera.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    WatchSceneTarget(camera);
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterA));
    RenderCamera(camera);
    EXPECT_EQ(s_TargetDuringScene, nullptr) << "the scene went into the back buffer";
    ASSERT_EQ(s_Calls.size(), 1u);
    ASSERT_NE(s_Calls[0].source, nullptr);
    ASSERT_EQ(m_Device->m_Grabs.size(), 1u);
    EXPECT_EQ(m_Device->m_Grabs[0].color, s_Calls[0].source->GetColorSurface());
    // The camera's pixel rectangle without the window origin.
    const GfxIntRect& grabbed = m_Device->m_Grabs[0].rect;
    EXPECT_EQ(grabbed.x, 100);
    EXPECT_EQ(grabbed.y, 0);
    EXPECT_EQ(grabbed.width, 100);
    EXPECT_EQ(grabbed.height, 100);
    EXPECT_EQ(s_Calls[0].destination, nullptr);
}

TEST_F(ImageFilterTest, FiltersDiscardTheirDestinationsButNeverTheBackBufferOrTheirSource)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterA));
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &FilterB));
    RenderCamera(camera);
    ASSERT_EQ(s_Calls.size(), 2u);
    const std::vector<RenderSurfaceHandle>& discarded = m_Device->m_DiscardedSurfaces;
    // With two filters, the first one's destination is the second intermediate. Its old contents
    // are overwritten completely, so it is the surface expected among the discarded ones.
    RenderTexture* spare = s_Calls[0].destination;
    ASSERT_NE(spare, nullptr);
    EXPECT_NE(std::find(discarded.begin(), discarded.end(), spare->GetColorSurface()), discarded.end());
    for (RenderSurfaceHandle surface : discarded)
    {
        // Discarding leaves a surface's contents undefined. The back buffer may hold pixels
        // outside this camera's output, and the first filter's source holds the scene it is about
        // to read.
        EXPECT_NE(surface, m_Device->GetBackBufferColorSurface());
        EXPECT_NE(surface, m_Device->GetBackBufferDepthSurface());
        EXPECT_NE(surface, s_Calls[0].source->GetColorSurface());
    }
}

// A filter run between the opaque and the transparent objects that flips
// wireframe drawing; the camera's loop puts the state it started with back.
void ToggleWireframeFilter(Behaviour*, RenderTexture*, RenderTexture*)
{
    GfxDevice* device = GetActiveGfxDevice();
    // Flipping the state, where setting a fixed value would not do, guarantees a change from
    // either starting value, so both runs of the test below have something to restore.
    device->SetWireframe(!device->GetWireframe());
}

TEST_F(ImageFilterTest, TheWireframeStateAFilterInsideTheLoopChangesIsRestoredAfterIt)
{
    Camera& camera = MakeCamera("Camera");
    camera.SetClearFlags(Camera::kClearSolidColor);
    // The filter must run after the opaque objects to be called inside the loop.
    camera.AddImageFilter(Filter(AddFilterBehaviour(camera), &ToggleWireframeFilter, true));
    for (const bool before : {false, true})
    {
        m_Device->SetWireframe(before);
        RenderCamera(camera);
        EXPECT_EQ(m_Device->GetWireframe(), before) << "started with wireframe " << before;
    }
}
TEST_F(ImageFilterTest, AFilterCannotDestroyItsCameraOrALaterFilterImmediately)
{
    // The filter is a plain function pointer and can't capture, so the object to destroy reaches
    // it through this static. It holds an id and not a pointer, which lets the test ask later
    // whether the object still exists.
    static InstanceID s_Target = 0;
    // The unary plus turns the lambda into a function pointer.
    const auto destroying = +[](Behaviour*, RenderTexture* source, RenderTexture* destination) {
        // Recorded before the destruction is tried, so the call shows up in the list whatever
        // happens to the target.
        Record("D", source, destination);
        if (Object* target = ObjectFromInstanceId(s_Target))
            DestroyObjectImmediate(target);
    };
    // The three targets are a filter still to come in the chain, the camera component being
    // rendered, and the game object that holds them both.
    enum Target { kLaterFilter, kCameraComponent, kCameraObject };
    for (const Target kind : {kLaterFilter, kCameraComponent, kCameraObject})
    {
        Camera& camera = MakeCamera("Camera");
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.AddImageFilter(Filter(AddFilterBehaviour(camera), destroying));
        FilterBehaviour& later = AddFilterBehaviour(camera);
        // Added to the camera after the destroying filter, so it is still waiting to run when the
        // destruction is attempted.
        camera.AddImageFilter(Filter(later, &FilterB));
        s_Target = kind == kLaterFilter      ? later.GetInstanceID()
                   : kind == kCameraComponent ? camera.GetInstanceID()
                                              : camera.GetGameObject().GetInstanceID();
        s_Calls.clear();
        TestSupport::LogCapture log;
        RenderCamera(camera);
        // The refusal has to leave the object alive and the chain unbroken: the target is still
        // found by its id, and B runs after D.
        EXPECT_NE(ObjectFromInstanceId(s_Target), nullptr) << "case " << kind;
        EXPECT_EQ(CalledNames(), (std::vector<std::string>{"D", "B"})) << "case " << kind;
        // One attempt gives exactly one error, and the log capture is made anew for each case so
        // that earlier errors don't count.
        ASSERT_EQ(log.Errors().size(), 1u) << "case " << kind;
        EXPECT_NE(log.Errors()[0].find("You must use Destroy instead."), std::string::npos) << log.Errors()[0];
        // The ban holds only while the chain runs; if it stayed on, later immediate destruction
        // outside filters would be refused too.
        EXPECT_FALSE(IsDestroyImmediateForbidden()) << "allowed again after the chain";
    }
    s_Target = 0;
}
} // namespace
