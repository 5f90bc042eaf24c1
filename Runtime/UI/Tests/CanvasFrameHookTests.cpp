// The four late canvas hooks: world canvases go to every camera and camera
// canvases to their root's camera as one-frame renderers numbered 1, 2, ...
// across all canvases of one hook, each hook counting afresh; the sort key
// comes from the canvas that decides the sorting; the global depth-test mode
// is 4 among the scene and 8 over it; a disabled camera suppresses its canvas.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/UI/Tests/CanvasRendererTestSupport.h"

namespace
{
// Submits canvases through the late hooks and reads back what each hook left behind: renderers on
// the culling scene's global list or on one camera's own list, and a global shader float. Each
// canvas from TwoBatchCanvas is worth two submissions, so the expected counts follow from the
// number of canvases. The lists keep their entries between hook calls within a test; TearDown
// empties them before the scene objects go.
class CanvasFrameHookTest : public canvastest::CanvasRendererSceneTest
{
protected:
    void RegisterMoreClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CanvasRendererSceneTest::SetUp();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
        // A culling scene may exist already. The flag records that this fixture made one, so that
        // TearDown destroys no other.
        if (GetCullingScenePtr() == nullptr)
        {
            CreateCullingScene();
            m_OwnsCullingScene = true;
        }
    }
    void TearDown() override
    {
        // Both kinds of list are emptied before the base TearDown, because the raw pointers in
        // m_Cameras must still point at live cameras here.
        if (CullingScene* scene = GetCullingScenePtr())
            scene->ClearGlobalIntermediateRenderers();
        for (Camera* camera : m_Cameras)
            camera->GetIntermediateRenderers().Clear(0);
        CanvasRendererSceneTest::TearDown();
        if (m_OwnsCullingScene)
            DestroyCullingScene();
    }

    Camera& MakeCamera(const char* name)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        gameObject.AddComponentInternal(&Make<Transform>());
        Camera& camera = Make<Camera>();
        gameObject.AddComponentInternal(&camera);
        gameObject.Activate();
        m_Made.push_back(&gameObject);
        // Remembered so that TearDown can clear this camera's list of intermediate renderers.
        m_Cameras.push_back(&camera);
        return camera;
    }
    // A canvas with two quads of two materials apart: two batches.
    Canvas& TwoBatchCanvas(const char* name, int mode, Material& first, Material& second)
    {
        Canvas& canvas = MakeCanvas(name, nullptr, mode);
        MakeRenderer("A", TransformOf(canvas), Quad(0, 0, 10, 10), &first);
        MakeRenderer("B", TransformOf(canvas), Quad(50, 0, 10, 10), &second);
        return canvas;
    }
    // Keeps the list's own sequence, so a comparison with {1, 2, 3, 4} checks the order of
    // submission as well as the numbers.
    static std::vector<int> Orders(const IntermediateRendererList& list)
    {
        std::vector<int> orders;
        const RendererList renderers = list.AsRendererList();
        for (int32_t i = 0; i < renderers.count; ++i)
            orders.push_back(renderers.nodes[i].renderer->GetDistanceSortingOrder());
        return orders;
    }
    static float ZTestMode()
    {
        return Teolin::PropertySheet::GetGlobal()->GetFloat(FastPropertyName("orvel_GUIZTestMode"));
    }

    std::vector<Camera*> m_Cameras;
    bool m_OwnsCullingScene = false;
};
} // namespace

TEST_F(CanvasFrameHookTest, EachHookNumbersItsSubmissionsAcrossItsCanvasesFromOne)
{
    Material& first = MakeUIMaterial("First");
    Material& second = MakeUIMaterial("Second");
    TwoBatchCanvas("WorldA", Canvas::kRenderModeWorldSpace, first, second);
    Canvas& worldB = TwoBatchCanvas("WorldB", Canvas::kRenderModeWorldSpace, first, second);
    // With WorldA left at order 0, order 3 puts WorldB second, so its two batches are nodes 2 and
    // 3.
    worldB.SetSortingOrder(3);
    Camera& camera = MakeCamera("Camera");
    Canvas& onCamera = TwoBatchCanvas("OnCamera", Canvas::kRenderModeScreenSpaceCamera, first, second);
    onCamera.SetCamera(&camera);
    ModuleLoopHooks& hooks = GetModuleLoopHooks();

    hooks.canvasWorldSpaceBatches();
    EXPECT_EQ(ZTestMode(), 4.0F);
    // A reference to the live list: the size check after the camera hook sees anything that hook
    // might have added.
    IntermediateRendererList& global = GetCullingScene().GetGlobalIntermediateRenderers();
    EXPECT_EQ(Orders(global), (std::vector<int>{1, 2, 3, 4}));
    const RendererList submitted = global.AsRendererList();
    ASSERT_EQ(submitted.count, 4);
    EXPECT_EQ(submitted.nodes[0].renderer->GetSortingKey(), 0u);
    // The sorting order sits above the low 16 bits of the key: 3 << 16 is 196608.
    EXPECT_EQ(submitted.nodes[2].renderer->GetSortingKey(), 3u << 16) << "the second canvas's own sorting order";

    hooks.canvasCameraSpaceBatches();
    EXPECT_EQ(ZTestMode(), 4.0F);
    EXPECT_EQ(Orders(camera.GetIntermediateRenderers()), (std::vector<int>{1, 2})) << "counted afresh";
    EXPECT_EQ(global.Size(), 4u) << "nothing more for every camera";

    // No canvas made in this test is an overlay, yet the hook still switches the mode from 4 to 8.
    hooks.canvasDrawOverlays();
    EXPECT_EQ(ZTestMode(), 8.0F);
}

TEST_F(CanvasFrameHookTest, ADisabledCameraSuppressesItsCanvasWithoutUpdatingIt)
{
    Material& first = MakeUIMaterial("First");
    Material& second = MakeUIMaterial("Second");
    Camera& camera = MakeCamera("Camera");
    Canvas& onCamera = TwoBatchCanvas("OnCamera", Canvas::kRenderModeScreenSpaceCamera, first, second);
    onCamera.SetCamera(&camera);
    camera.SetEnabled(false);
    GetModuleLoopHooks().canvasCameraSpaceBatches();
    EXPECT_EQ(camera.GetIntermediateRenderers().Size(), 0u);
    // The flag has been set since the canvas was made; a call to UpdateBatches on the way would
    // have been the thing to clear it.
    EXPECT_TRUE(onCamera.NeedsElementRebuild()) << "its batches were not updated";
    camera.SetEnabled(true);
    GetModuleLoopHooks().canvasCameraSpaceBatches();
    // Nothing but the camera changed, so the two batches show that the skipped frame lost no work.
    EXPECT_EQ(camera.GetIntermediateRenderers().Size(), 2u);
}
