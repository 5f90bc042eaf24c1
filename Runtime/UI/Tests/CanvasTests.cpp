// Canvas: the scale factor rules, the canvas tree (nested canvases, canvases
// that override sorting) and the canvas manager's root list order; the
// serialized form.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

using canvastest::CanvasHeard;

namespace
{
class CanvasTest : public canvastest::CanvasSceneTest
{
protected:
    // A canvas (overlay unless told) on a new object under `parent`.
    Canvas& MakeCanvas(const char* name, Transform* parent = nullptr, int mode = Canvas::kRenderModeScreenSpaceOverlay,
                       int sortingOrder = 0)
    {
        RectTransform& rect = MakeRect(name, parent);
        Canvas& canvas = Make<Canvas>();
        canvas.SetRenderMode(mode);
        canvas.SetSortingOrder(sortingOrder);
        rect.GetGameObject().AddComponentInternal(&canvas);
        return canvas;
    }
    static RectTransform& RectOf(Canvas& canvas)
    {
        return *static_cast<RectTransform*>(canvas.GetGameObject().GetTransform());
    }
    static std::vector<std::string> RootNames()
    {
        std::vector<std::string> names;
        for (Canvas* canvas : GetCanvasManagerPtr()->GetRootCanvases())
            names.push_back(canvas->GetGameObject().GetName());
        return names;
    }
};
} // namespace

TEST_F(CanvasTest, ScaleFactorKeepsAFloorIgnoresNaNAndLivesOnTheRoot)
{
    Canvas& root = MakeCanvas("Root");
    Canvas& nested = MakeCanvas("Nested", &RectOf(root));
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    const struct
    {
        float set;
        float stored;
    } cases[] = {{2.0F, 2.0F}, {0.0F, 0.0001F}, {-3.0F, 0.0001F}, {NAN, 0.0001F},
                 {1.5F, 1.5F}, {NAN, 1.5F},     {INFINITY, 1.5F}, {-INFINITY, 0.0001F}};
    for (const auto& entry : cases)
    {
        root.SetScaleFactor(entry.set);
        EXPECT_EQ(root.GetScaleFactor(), entry.stored) << entry.set;
    }
    // Set on the nested canvas, it changes the root's, and the root's
    // hierarchy hears of new dimensions; an equal value sends nothing.
    CanvasHeard().clear();
    nested.SetScaleFactor(3.0F);
    EXPECT_EQ(root.GetScaleFactor(), 3.0F);
    EXPECT_EQ(nested.GetScaleFactor(), 3.0F);
    EXPECT_EQ(CanvasHeard(), (std::vector<std::string>{"Root dimensions", "Nested dimensions"}));
    CanvasHeard().clear();
    nested.SetScaleFactor(3.0F);
    EXPECT_TRUE(CanvasHeard().empty());

    nested.SetReferencePixelsPerUnit(0.0F);
    EXPECT_EQ(root.GetReferencePixelsPerUnit(), 0.0001F);
    nested.SetReferencePixelsPerUnit(INFINITY);
    EXPECT_EQ(root.GetReferencePixelsPerUnit(), 0.0001F);
}

TEST_F(CanvasTest, OverlayCanvasesAreListedBySortingOrderWithTiesAppended)
{
    MakeCanvas("A", nullptr, Canvas::kRenderModeScreenSpaceOverlay, 5);
    MakeCanvas("B", nullptr, Canvas::kRenderModeScreenSpaceOverlay, 0);
    Canvas& c = MakeCanvas("C", nullptr, Canvas::kRenderModeScreenSpaceOverlay, 5);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"B", "A", "C"}));
    EXPECT_EQ(c.GetRenderOrder(), 2);
    // World canvases are appended whatever their order.
    Canvas& world = MakeCanvas("W", nullptr, Canvas::kRenderModeWorldSpace, -7);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"B", "A", "C", "W"}));
    world.SetEnabled(false);
    EXPECT_EQ(world.GetRenderOrder(), 3) << "a canvas outside the list orders after it";
}

TEST_F(CanvasTest, SortingNeverMovesCanvasesOfDifferentModesPastEachOther)
{
    Canvas& overlayLate = MakeCanvas("O9", nullptr, Canvas::kRenderModeScreenSpaceOverlay, 0);
    MakeCanvas("W", nullptr, Canvas::kRenderModeWorldSpace);
    MakeCanvas("O1", nullptr, Canvas::kRenderModeScreenSpaceOverlay, 1);
    Canvas& overlayZero = MakeCanvas("O0", nullptr, Canvas::kRenderModeScreenSpaceOverlay, 0);
    // Inserted before the first canvas of greater order, past the world canvas.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"O9", "W", "O0", "O1"}));
    overlayLate.SetSortingOrder(9);
    overlayZero.SetSortingOrder(2);
    GetCanvasManagerPtr()->SortRootCanvases();
    // O1 passes O0; nothing passes the world canvas, so O9 stays first.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"O9", "W", "O1", "O0"}));
}

TEST_F(CanvasTest, NestedCanvasesFollowTheirRootAndLeaveTheListUnlessTheyOverrideSorting)
{
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
    RectTransform& panel = MakeRect("Panel", &RectOf(root));
    Canvas& nested = MakeCanvas("Nested", &panel, Canvas::kRenderModeScreenSpaceOverlay);
    EXPECT_EQ(nested.GetParentCanvas(), &root);
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(nested.GetRenderMode(), Canvas::kRenderModeWorldSpace);
    EXPECT_EQ(root.GetNestedCanvases(), (std::vector<Canvas*>{&nested}));
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Root"}));
    EXPECT_TRUE(root.NeedsElementRebuild());

    nested.SetOverrideSorting(true);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Root", "Nested"}));
    EXPECT_FALSE(nested.IsRootCanvas()) << "it keeps its parent canvas";
    EXPECT_TRUE(root.GetNestedCanvases().empty());
    nested.SetOverrideSorting(false);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Root"}));

    // Pixel snapping: the root decides unless a canvas on the way overrides it.
    root.SetPixelPerfect(true);
    EXPECT_TRUE(nested.GetPixelPerfect());
    nested.SetOverridePixelPerfect(true);
    EXPECT_FALSE(nested.GetPixelPerfect());

    // A disabled parent is passed over; moving out of the tree makes a root.
    root.SetEnabled(false);
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Nested"}));
    root.SetEnabled(true);
    EXPECT_EQ(nested.GetParentCanvas(), &root);
    ASSERT_TRUE(panel.SetParent(nullptr, kWorldPositionStays));
    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Root", "Nested"}));
    EXPECT_TRUE(root.GetNestedCanvases().empty());
}

// Destroying a parent canvas's component sends its hierarchy message while
// the canvas still counts as active and enabled: the canvases below pass it
// over and take their new places as they hear it, in hierarchy order (the
// one that sorts on its own leaves the list and joins it again): none of
// them, nested or sorting on its own, may be left pointing at it.
TEST_F(CanvasTest, ADestroyedParentCanvasLeavesNoCanvasBelowPointingAtIt)
{
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
    RectTransform& panel = MakeRect("Panel", &RectOf(root));
    Canvas& nested = MakeCanvas("Nested", &panel);
    Canvas& sorting = MakeCanvas("Sorting", &panel);
    sorting.SetOverrideSorting(true);
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    ASSERT_EQ(sorting.GetParentCanvas(), &root);
    ASSERT_EQ(RootNames(), (std::vector<std::string>{"Root", "Sorting"}));

    DestroyObjectImmediate(&root);

    for (Canvas* below : {&nested, &sorting})
    {
        SCOPED_TRACE(below->GetGameObject().GetName());
        EXPECT_EQ(below->GetParentCanvas(), nullptr);
        EXPECT_TRUE(below->IsRootCanvas());
        EXPECT_EQ(below->GetRenderMode(), Canvas::kRenderModeScreenSpaceOverlay) << "its own mode, as a root";
    }
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Nested", "Sorting"}));
}

// The destruction of the canvas between a canvas and the root nests that
// canvas in the root; destroyed in turn, it hears its own hierarchy message
// and finds the root again: it must not be nested there again and outlived,
// which shows as a use of freed memory under the address sanitizer.
TEST_F(CanvasTest, ACanvasDestroyedAfterTheCanvasAboveItIsNotNestedInTheRoot)
{
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
    Canvas& middle = MakeCanvas("Middle", &RectOf(root));
    Canvas& inner = MakeCanvas("Inner", &RectOf(middle));
    ASSERT_EQ(inner.GetParentCanvas(), &middle);
    DestroyObjectImmediate(&middle);
    ASSERT_EQ(inner.GetParentCanvas(), &root);

    DestroyObjectImmediate(&inner);

    EXPECT_TRUE(root.GetNestedCanvases().empty());
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Root"}));
}

// Damaged data can list a canvas on a game object while the canvas's own link
// back is gone (until the load's check mends it): a canvas below that looks
// for its parent canvas passes it over instead of following the missing link.
TEST_F(CanvasTest, ACanvasAboveWithoutItsLinkBackIsPassedOver)
{
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
    RectTransform& panel = MakeRect("Panel", &RectOf(root));
    Canvas& nested = MakeCanvas("Nested", &panel, Canvas::kRenderModeScreenSpaceOverlay);
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    GameObject& rootObject = root.GetGameObject();

    root.SetGameObjectInternal(nullptr);
    nested.SetEnabled(false);
    nested.SetEnabled(true);

    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    root.SetGameObjectInternal(&rootObject);
}

// Damaged data can close the father chain into a loop through disabled
// canvases (until the load's check breaks it): the search for a parent
// canvas ends with none instead of going round.
TEST_F(CanvasTest, TheSearchForAParentCanvasEndsInAFatherLoop)
{
    Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
    RectTransform& panel = MakeRect("Panel", &RectOf(root));
    Canvas& nested = MakeCanvas("Nested", &panel, Canvas::kRenderModeScreenSpaceOverlay);
    ASSERT_EQ(nested.GetParentCanvas(), &root);
    root.SetEnabled(false);
    Transform& rootTransform = RectOf(root);
    rootTransform.GetParentLinkInternal() = &panel;
    panel.GetChildrenInternal().PushBack(LazyRef<Transform>(&rootTransform));

    nested.UpdateParentCanvas();

    EXPECT_EQ(nested.GetParentCanvas(), nullptr);
    panel.RemoveEveryEntryOf(&rootTransform);
    rootTransform.GetParentLinkInternal() = nullptr;
}

TEST_F(CanvasTest, ACameraCanvasWithoutItsCameraDrawsAsAnOverlay)
{
    Canvas& canvas = MakeCanvas("Cam", nullptr, Canvas::kRenderModeScreenSpaceCamera);
    EXPECT_EQ(canvas.GetCamera(), nullptr);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kRenderModeScreenSpaceOverlay);
}

TEST_F(CanvasTest, FieldsRoundTripInTheirOrderWithTheLoadedScaleFloor)
{
    Canvas& source = Make<Canvas>();
    EXPECT_EQ(source.GetRenderMode(), Canvas::kRenderModeWorldSpace);
    EXPECT_EQ(source.GetPlaneDistance(), 100.0F);
    source.SetRenderMode(Canvas::kRenderModeScreenSpaceCamera);
    source.SetPlaneDistance(42.0F);
    source.SetPixelPerfect(true);
    source.SetSortingOrder(-12);
    Canvas& copy = Make<Canvas>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(copy.GetPlaneDistance(), 42.0F);
    EXPECT_TRUE(copy.GetPixelPerfect());
    EXPECT_EQ(copy.GetSortingOrder(), -12);

    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &source, sizeof(Canvas));
    source.BuildObjectTypeTree(builder);
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    const std::vector<std::string> expected = {"m_RenderMode",         "m_Camera",         "m_PlaneDistance",
                                               "m_PixelPerfect",       "m_ReceivesEvents", "m_OverrideSorting",
                                               "m_OverridePixelPerfect", "m_SortingLayerID", "m_SortingOrder"};
    ASSERT_GE(names.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - expected.size(), names.end()), expected);
    EXPECT_EQ(std::string(root.m_Children.back().m_Type.c_str()), "SInt16");
    DeleteObject(&source);
    DeleteObject(&copy);
}

namespace
{
class CanvasFitTest : public CanvasTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CanvasTest::SetUp();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
    }
    Camera& MakeCamera(const char* name, Transform* parent = nullptr)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        Transform& transform = Make<Transform>();
        gameObject.AddComponentInternal(&transform);
        Camera& camera = Make<Camera>();
        gameObject.AddComponentInternal(&camera);
        gameObject.Activate();
        if (parent != nullptr)
            transform.SetParent(parent, kLocalPositionStays);
        m_Made.push_back(&gameObject);
        return camera;
    }
};
} // namespace

TEST_F(CanvasFitTest, AnOverlayCanvasCoversTheScreenAtItsScale)
{
    Canvas& canvas = MakeCanvas("Overlay");
    RectTransform& rect = RectOf(canvas);
    rect.SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0, 1)));
    canvas.SetScaleFactor(2.0F);
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(320, 240));
    EXPECT_EQ(rect.GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(320, 240));
    EXPECT_EQ(rect.GetLocalRotation(), Quaternionf::Identity());
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));
    // A world canvas is left alone.
    Canvas& world = MakeCanvas("World", nullptr, Canvas::kRenderModeWorldSpace);
    world.FitToScreen(true);
    EXPECT_EQ(RectOf(world).GetSizeDelta(), Vector2f(100, 100));
}

TEST_F(CanvasFitTest, ACameraCanvasStandsBeforeItsCameraUnlessTheCameraIsInsideIt)
{
    Camera& camera = MakeCamera("Eye");
    Transform& eye = *camera.GetGameObject().GetTransform();
    eye.SetPosition(Vector3f(1, 2, 3));
    Canvas& canvas = MakeCanvas("Hud", nullptr, Canvas::kRenderModeScreenSpaceCamera);
    canvas.SetCamera(&camera);
    canvas.SetPlaneDistance(10.0F);
    EXPECT_EQ(canvas.GetRenderMode(), Canvas::kRenderModeScreenSpaceCamera);
    canvas.FitToScreen(true);
    const Vector3f placed = RectOf(canvas).GetPosition();
    EXPECT_NEAR(placed.x, 1, 1e-4);
    EXPECT_NEAR(placed.y, 2, 1e-4);
    EXPECT_NEAR(placed.z, 13, 1e-4);
    // One pixel at the plane distance, times the scale factor.
    const float pixel = 2.0F * 10.0F * std::tan(camera.GetFov() * 0.5F * 0.017453292F) / 480.0F;
    EXPECT_NEAR(RectOf(canvas).GetLocalScale().x, pixel, 1e-6);

    Canvas& carrier = MakeCanvas("Carrier", nullptr, Canvas::kRenderModeScreenSpaceCamera);
    RectOf(carrier).SetPosition(Vector3f(50, 0, 0));
    Camera& inside = MakeCamera("Inside", &RectOf(carrier));
    carrier.SetCamera(&inside);
    carrier.FitToScreen(true);
    EXPECT_EQ(RectOf(carrier).GetPosition(), Vector3f(50, 0, 0));
}

// A canvas whose component is destroyed still counts as enabled while its
// hierarchy hears that it leaves: the canvases below nest in the canvas above
// it instead of standing as roots of their own, which drew them apart in
// their own mode and had the frame's fit size an overlay one to the screen.
TEST_F(CanvasFitTest, ACanvasBelowADestroyedOneNestsInTheCanvasAboveAndKeepsItsRect)
{
    for (const bool overrideSorting : {false, true})
    {
        SCOPED_TRACE(overrideSorting ? "sorting on its own" : "nested");
        Canvas& root = MakeCanvas("Root", nullptr, Canvas::kRenderModeWorldSpace);
        Canvas& middle = MakeCanvas("Middle", &RectOf(root));
        Canvas& inner = MakeCanvas("Inner", &RectOf(middle));
        inner.SetOverrideSorting(overrideSorting);
        RectOf(inner).SetSizeDelta(Vector2f(30, 40));
        ASSERT_EQ(inner.GetParentCanvas(), &middle);

        DestroyObjectImmediate(&middle);

        EXPECT_EQ(inner.GetParentCanvas(), &root);
        EXPECT_EQ(root.GetNestedCanvases(), overrideSorting ? std::vector<Canvas*>{} : std::vector<Canvas*>{&inner});
        EXPECT_EQ(RootNames(), overrideSorting ? (std::vector<std::string>{"Root", "Inner"})
                                               : (std::vector<std::string>{"Root"}));
        EXPECT_EQ(inner.GetRenderMode(), Canvas::kRenderModeWorldSpace) << "drawn the way its root draws";
        GetModuleLoopHooks().canvasFitScreenRects();
        EXPECT_EQ(RectOf(inner).GetSizeDelta(), Vector2f(30, 40));
        root.SetEnabled(false);
        inner.SetEnabled(false);
    }
}

TEST_F(CanvasFitTest, AwakeningFromCodeFitsAnEnabledCanvasAtOnceAndTellsItsHierarchy)
{
    const struct
    {
        AwakeMode mode;
        bool enabled;
        bool fitted;
    } cases[] = {
        {kAwakeFromCode, true, true},
        {kAwakeLoadedFromFile, true, false},
        {kAwakeActivated, true, false},
        {kAwakeFromCode, false, false},
    };
    for (const auto& entry : cases)
    {
        Canvas& canvas = MakeCanvas("Overlay");
        RectTransform& rect = RectOf(canvas);
        // Centred on the canvas, its own rectangle stays when the canvas grows:
        // only the canvas's message reaches it.
        MakeRect("Child", &rect);
        canvas.SetEnabled(entry.enabled);
        ASSERT_EQ(rect.GetSizeDelta(), Vector2f(100, 100)) << "not fitted before the frame";
        CanvasHeard().clear();
        canvas.AwakeAfterLoad(entry.mode);
        const std::vector<std::string>& heard = CanvasHeard();
        const bool childTold = std::find(heard.begin(), heard.end(), "Child dimensions") != heard.end();
        EXPECT_EQ(rect.GetSizeDelta() == Vector2f(640, 480), entry.fitted) << entry.mode << " " << entry.enabled;
        EXPECT_EQ(childTold, entry.fitted) << entry.mode << " " << entry.enabled;
        canvas.SetEnabled(false);
    }
}

TEST_F(CanvasFitTest, TheFrameHooksFitOverlaysAndPlaceCameraCanvasesWhileTheClassesLive)
{
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    ASSERT_NE(hooks.canvasFitScreenRects, nullptr);
    ASSERT_NE(hooks.canvasCameraSpacePrepare, nullptr);
    Canvas& overlay = MakeCanvas("Overlay");
    Camera& camera = MakeCamera("Eye");
    Canvas& hud = MakeCanvas("Hud", nullptr, Canvas::kRenderModeScreenSpaceCamera);
    hud.SetCamera(&camera);
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 800, 600));
    hooks.canvasFitScreenRects();
    EXPECT_EQ(RectOf(overlay).GetSizeDelta(), Vector2f(800, 600));
    // The early hook does not place camera canvases; the late one does.
    EXPECT_EQ(RectOf(hud).GetPosition(), Vector3f(0, 0, 0));
    hooks.canvasCameraSpacePrepare();
    EXPECT_NEAR(RectOf(hud).GetPosition().z, 100, 1e-4);
}

TEST(CanvasHookSlotsTest, TheSlotsAreEmptiedWithTheManager)
{
    CreateCanvasManager();
    EXPECT_NE(GetModuleLoopHooks().canvasFitScreenRects, nullptr);
    DestroyCanvasManager();
    EXPECT_EQ(GetModuleLoopHooks().canvasFitScreenRects, nullptr);
    EXPECT_EQ(GetModuleLoopHooks().canvasCameraSpacePrepare, nullptr);
    EXPECT_EQ(GetCanvasManagerPtr(), nullptr);
}
