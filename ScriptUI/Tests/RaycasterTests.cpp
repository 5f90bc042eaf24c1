// The physics raycasters against real colliders of the 3D physics, cast
// from a real camera through the pointer; what they answer without a camera.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace RaycasterTests
{
using namespace UITestScene;
using ScriptUI::PhysicsRaycaster;
using ScriptUI::UIRaycastHit;

namespace
{
// Width and height of the screen in pixels: the centre is (100, 100), and pixel 200 divides to
// exactly 1 on the viewport.
constexpr int kScreen = 200;

// Supplies what a physics cast needs: a physics manager, a window rect for the cameras and an
// event router to make pointer records with. Tests place colliders with Box, aim a camera at them
// and collect the hits for a pointer at the centre, whose ray leaves the camera straight along its
// forward axis.
class RaycasterTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        // Makes a manager only when none is registered; m_Physics stays null otherwise, and
        // TearDown then leaves the existing one alone.
        if (GetPhysicsManager() == nullptr)
        {
            m_Physics = static_cast<PhysicsManager*>(CreateObjectOfClass(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(m_Physics, nullptr);
            // Registered before it wakes, so a lookup of the manager made while waking finds it.
            SetManagerInContext(kPhysicsManagerSlot, m_Physics);
            m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
        }
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, kScreen, kScreen));
        m_RouterObject = MakeRect("Router");
        m_Router = m_RouterObject->AddComponent<ScriptUI::UIEventRouter>();
    }
    void TearDown() override
    {
        // The scene goes first, while the physics manager still exists for the colliders being
        // destroyed.
        EngineScriptStartup::DestroyScene();
        if (m_Physics != nullptr)
        {
            // Empties the slot before deleting, so that no lookup can return a dangling manager.
            SetManagerInContext(kPhysicsManagerSlot, nullptr);
            DeleteObject(m_Physics);
        }
        Fixture::TearDown();
    }
    static Ref<E::BoxCollider> Box(const char* name, E::Vector3 position, int32_t layer = 0)
    {
        Ref<E::GameObject> object = Durnex::New<E::GameObject>(S(name));
        object->set_layer(layer);
        object->get_transform()->set_position(position);
        Ref<E::BoxCollider> box = object->AddComponent<E::BoxCollider>();
        // The position is the centre and the box is 0.2 deep, so a box at z = 3 is hit from the
        // front at z = 2.9.
        box->set_size(E::Vector3{1.0F, 1.0F, 0.2F});
        return box;
    }
    Ref<ScriptUI::PointerEventInfo> PointerAtCentre()
    {
        Ref<ScriptUI::PointerEventInfo> record = Durnex::New<ScriptUI::PointerEventInfo>(m_Router);
        record->pointerPosition = E::Vector2{kScreen / 2.0F, kScreen / 2.0F};
        return record;
    }
    static ::Camera& NativeCamera(Ref<E::Camera> camera)
    {
        return *static_cast<::Camera*>(static_cast<::Object*>(GetScriptObjectNativePtr(camera.Get())));
    }

    // Set only when this fixture created the manager and therefore has to delete it.
    PhysicsManager* m_Physics = nullptr;
    Ref<E::GameObject> m_RouterObject;
    Ref<ScriptUI::UIEventRouter> m_Router;
};

TEST_F(RaycasterTest, HitsComeNearestFirstAfterWhatTheListHeldAndCulledLayersNeverShow)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    Ref<PhysicsRaycaster> raycaster = eye->AddComponent<PhysicsRaycaster>();
    ASSERT_TRUE(raycaster);
    Ref<E::Camera> camera = eye->GetComponent<E::Camera>();
    ASSERT_TRUE(camera) << "the raycaster brings its camera";
    // Created before the nearer box, so creation order cannot pass for the expected order by
    // distance.
    Box("Far", E::Vector3{0.0F, 0.0F, 3.0F});
    Box("Near", E::Vector3{0.0F, 0.0F, 1.0F});
    // Lies between the other two, in the path of the ray, so only its layer can keep it out of the
    // results.
    Box("Hidden", E::Vector3{0.0F, 0.0F, 2.0F}, 8);
    NativeCamera(camera).SetCullingMask(~(1U << 8));

    Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
    // Stands for a hit of an earlier raycaster: it must stay at index 0, and the new hits take the
    // places and the hitIndex values from 1 on.
    results->Add(UIRaycastHit{});
    Script([&] { raycaster->CollectHits(PointerAtCentre(), results); });
    ASSERT_EQ(results->get_Count(), 3) << "layer 8 is culled by the camera, whatever the hit mask says";
    EXPECT_EQ(Durnex::StringToUtf8(results->get_Item(1).m_HitObject->get_name()), "Near");
    EXPECT_EQ(results->get_Item(1).hitIndex, 1.0F);
    EXPECT_EQ(Durnex::StringToUtf8(results->get_Item(2).m_HitObject->get_name()), "Far");
    EXPECT_EQ(results->get_Item(2).hitIndex, 2.0F);
    EXPECT_LT(results->get_Item(1).distance, results->get_Item(2).distance);
    EXPECT_EQ(results->get_Item(1).raycaster.Get(), raycaster.Get());
    // The camera's culling mask combined with the hit mask. It equals the culling mask here, so
    // the hit mask lets every layer through until it is set.
    EXPECT_EQ(raycaster->get_effectiveLayerMask(), static_cast<int32_t>(~(1U << 8)));

    // Asks for just the layer the camera culls: the two masks have no bit in common, so even the
    // box on layer 8 is not found.
    raycaster->set_hitLayerMask(1 << 8);
    results->Clear();
    Script([&] { raycaster->CollectHits(PointerAtCentre(), results); });
    EXPECT_EQ(results->get_Count(), 0);
}

TEST_F(RaycasterTest, WithoutACameraTheRaycasterFindsNothing)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    Ref<PhysicsRaycaster> raycaster = eye->AddComponent<PhysicsRaycaster>();
    // The raycaster brought this camera with it, so it has to be removed to reach the case without
    // one.
    E::Object::DestroyImmediate(Ref<E::Object>(eye->GetComponent<E::Camera>()));
    Box("Near", E::Vector3{0.0F, 0.0F, 1.0F});
    // A main camera could serve in place of the missing one, so the test requires that there is
    // none.
    ASSERT_FALSE(E::Camera::get_main());
    EXPECT_EQ(raycaster->get_castDepth(), 16777215);
    // All bits set: with no camera there is no culling mask to narrow the layers.
    EXPECT_EQ(raycaster->get_effectiveLayerMask(), -1);
    Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
    Script([&] { raycaster->CollectHits(PointerAtCentre(), results); });
    EXPECT_EQ(results->get_Count(), 0);
    // The same through the router, which has to cope with a raycaster that adds nothing.
    Ref<ScriptUI::UIRaycastHitList> routed = Durnex::New<ScriptUI::UIRaycastHitList>();
    Script([&] { m_Router->CastPointer(PointerAtCentre(), routed); });
    EXPECT_EQ(routed->get_Count(), 0);
}
// A camera's depth is a float from its file: the cast depth truncates it
// toward zero, and one that is NaN or past an int ends at 0 or the int's ends.
TEST_F(RaycasterTest, TheCastDepthTruncatesTheCamerasDepthAndSaturatesWhatNoIntHolds)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    Ref<PhysicsRaycaster> raycaster = eye->AddComponent<PhysicsRaycaster>();
    Ref<E::Camera> camera = eye->GetComponent<E::Camera>();
    ASSERT_TRUE(camera);
    // -2.9 tells truncation from rounding down, which would give -3. 2147483648 is 2 to the 31st,
    // the first value past the int range; INT32_MAX itself has no exact float.
    const struct
    {
        float depth;
        int32_t castDepth;
    } cases[] = {
        {2.9F, 2},
        {-2.9F, -2},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e30F, INT32_MAX},
        {2147483648.0F, INT32_MAX},
        {-1e30F, INT32_MIN},
        {-std::numeric_limits<float>::infinity(), INT32_MIN},
    };
    for (const auto& c : cases)
    {
        NativeCamera(camera).SetDepth(c.depth);
        EXPECT_EQ(raycaster->get_castDepth(), c.castDepth) << c.depth;
    }
}

TEST_F(RaycasterTest, TwoDimensionalHitsTakeTheirSpritesSortingAndTheCamerasDistanceToTheirTransform)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    // The 2D colliders lie in the plane z = 0. A quarter turn about y points the camera along +x,
    // so its ray runs within that plane and meets them one after the other at different distances.
    eye->get_transform()->set_rotation(E::Quaternion::FromAngleAxis(90.0F, E::Vector3{0.0F, 1.0F, 0.0F}));
    Ref<ScriptUI::Physics2DRaycaster> raycaster = eye->AddComponent<ScriptUI::Physics2DRaycaster>();
    ASSERT_TRUE(raycaster);
    struct Made
    {
        const char* name;
        float x;
        bool sprite;
    };
    // The farther object gets the higher sorting order, so sorting by distance and by order give
    // opposite results.
    for (const Made& made : {Made{"Plain", 3.0F, false}, Made{"Sprite", 6.0F, true}})
    {
        Ref<E::GameObject> object = Durnex::New<E::GameObject>(S(made.name));
        object->get_transform()->set_position(E::Vector3{made.x, 0.0F, 0.0F});
        object->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});
        if (made.sprite)
            object->AddComponent<E::SpriteRenderer>()->set_sortingOrder(5);
    }
    Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
    Script([&] { raycaster->CollectHits(PointerAtCentre(), results); });
    ASSERT_EQ(results->get_Count(), 2);
    // The raycaster itself lists the hits by distance; the sorting order is only recorded in them.
    const UIRaycastHit plain = results->get_Item(0);
    const UIRaycastHit sprite = results->get_Item(1);
    EXPECT_EQ(Durnex::StringToUtf8(plain.m_HitObject->get_name()), "Plain");
    EXPECT_EQ(plain.sortLayer, 0);
    EXPECT_EQ(plain.sortOrder, 0) << "no sprite renderer";
    EXPECT_NEAR(plain.distance, 3.0F, 1e-4F) << "to the transform, not to the hit point at 2.5";
    // The front of a box one unit wide centred at 3: 3 - 0.5.
    EXPECT_NEAR(plain.worldPosition.x, 2.5F, 1e-3F);
    EXPECT_EQ(plain.worldPosition.z, 0.0F);
    EXPECT_EQ(sprite.sortOrder, 5);
    EXPECT_NEAR(sprite.distance, 6.0F, 1e-4F);
    EXPECT_EQ(sprite.hitIndex, 1.0F);
    // The router sorts what its raycasters found, so the same two hits come out the other way
    // round: order 5 against 0 decides before 6 against 3 units.
    Ref<ScriptUI::UIRaycastHitList> routed = Durnex::New<ScriptUI::UIRaycastHitList>();
    Script([&] { m_Router->CastPointer(PointerAtCentre(), routed); });
    ASSERT_EQ(routed->get_Count(), 2);
    EXPECT_EQ(Durnex::StringToUtf8(routed->get_Item(0).m_HitObject->get_name()), "Sprite") << "its sorting order comes before distance";
}

// Graphics of one canvas, cast through the graphic raycaster on it.
class GraphicRaycasterTest : public RaycasterTest
{
protected:
    // Adds to the physics set-up a simulated screen of the same size as the camera window, and a
    // canvas with its raycaster. The canvas has no camera yet; tests that need one set it
    // themselves.
    void SetUp() override
    {
        RaycasterTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Screen.Start(kScreen, kScreen);
        m_CanvasObject = MakeCanvas("Canvas");
        m_Raycaster = m_CanvasObject->AddComponent<ScriptUI::GraphicRaycaster>();
        ASSERT_TRUE(m_Raycaster);
    }
    void TearDown() override
    {
        m_Screen.Stop();
        RaycasterTest::TearDown();
    }
    // A 40 x 40 graphic centred on a screen point.
    Ref<E::GameObject> Graphic(const char* name, float x, float y)
    {
        Ref<E::GameObject> object = MakeRect(name, m_CanvasObject);
        RectOf(object)->set_sizeDelta(E::Vector2{40.0F, 40.0F});
        // As long as the canvas has no camera, world positions are read as screen pixels, so a
        // graphic at (100, 100) covers 80 to 120 on both axes. It can be hit only after
        // RebuildElements has given it a depth.
        object->get_transform()->set_position(E::Vector3{x, y, 0.0F});
        AddGraphic(object);
        return object;
    }
    ::Canvas& NativeCanvas()
    {
        // Needed for what the tests do on the native side: rebuilding the elements, the render
        // mode and the camera.
        return *static_cast<::Canvas*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_CanvasObject->GetComponent<E::Canvas>().Get())));
    }
    // Casts at a screen point and returns the names of the hit objects in result order, separated
    // by spaces, or an empty string for no hit. On the way it checks that each hit carries its
    // list position and this raycaster.
    std::string Cast(float x, float y)
    {
        Ref<ScriptUI::PointerEventInfo> record = Durnex::New<ScriptUI::PointerEventInfo>(m_Router);
        record->pointerPosition = E::Vector2{x, y};
        Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
        Script([&] { m_Raycaster->CollectHits(record, results); });
        std::string names;
        for (int32_t i = 0; i < results->get_Count(); ++i)
        {
            const UIRaycastHit hit = results->get_Item(i);
            EXPECT_EQ(hit.hitIndex, static_cast<float>(i));
            EXPECT_EQ(hit.raycaster.Get(), m_Raycaster.Get());
            names += (names.empty() ? "" : " ") + Durnex::StringToUtf8(hit.m_HitObject->get_name());
        }
        return names;
    }

    TouchInjector m_Screen;
    Ref<E::GameObject> m_CanvasObject;
    Ref<ScriptUI::GraphicRaycaster> m_Raycaster;
};

TEST_F(GraphicRaycasterTest, GraphicsUnderThePointerComeFrontMostFirstAndReversedOrUndrawnOnesAreDropped)
{
    Graphic("Back", 100.0F, 100.0F);
    Ref<E::GameObject> front = Graphic("Front", 110.0F, 100.0F);
    // Spans 170 to 210, past the right edge of the screen, so pixels 200 and 201 both lie in its
    // rect and only the viewport test separates them.
    Graphic("Edge", 190.0F, 100.0F);
    NativeCanvas().RebuildElements();
    Graphic("Undrawn", 100.0F, 100.0F); // no depth until the canvas rebuilds its elements
    EXPECT_EQ(Cast(100.0F, 100.0F), "Front Back") << "the later drawn is in front";
    EXPECT_EQ(Cast(50.0F, 50.0F), "");
    EXPECT_EQ(Cast(200.0F, 100.0F), "Edge") << "x = 1 on the viewport is still inside";
    EXPECT_EQ(Cast(201.0F, 100.0F), "") << "outside the viewport";

    // Half a turn about y points the graphic's forward axis against the view direction, so it
    // shows its back.
    front->get_transform()->set_rotation(E::Quaternion::FromAngleAxis(180.0F, E::Vector3{0.0F, 1.0F, 0.0F}));
    EXPECT_EQ(Cast(100.0F, 100.0F), "Back") << "facing away";
    m_Raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(Cast(100.0F, 100.0F), "Front Back");
    // A quarter turn makes the forward axis perpendicular to the view, the limit between facing
    // and reversed.
    front->get_transform()->set_rotation(E::Quaternion::FromAngleAxis(90.0F, E::Vector3{0.0F, 1.0F, 0.0F}));
    m_Raycaster->set_ignoreReversedGraphics(true);
    EXPECT_EQ(Cast(100.0F, 100.0F), "Back") << "edge-on counts as facing away";
}

TEST_F(GraphicRaycasterTest, BlockingWithoutAnEventCameraKeepsTheGraphicsAndOverlaysIgnoreIt)
{
    Graphic("Panel", 100.0F, 100.0F);
    NativeCanvas().RebuildElements();
    // Stands one unit in front of the panel and would hide it if a blocking ray were cast.
    Box("Wall", E::Vector3{100.0F, 100.0F, -1.0F});
    m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::BlockingAll);
    ASSERT_NE(NativeCanvas().GetRenderMode(), 0) << "a new canvas is in the world";
    ASSERT_FALSE(m_Raycaster->get_castCamera()) << "no world camera and no main camera";
    EXPECT_EQ(Cast(100.0F, 100.0F), "Panel") << "nothing to cast a blocking ray from: the graphic stays";
    // A canvas that is not an overlay answers with the lowest int, which ranks it below any
    // overlay's priority.
    EXPECT_EQ(m_Raycaster->get_sortOrderPriority(), INT32_MIN);
    NativeCanvas().SetRenderMode(0);
    EXPECT_EQ(Cast(100.0F, 100.0F), "Panel") << "an overlay canvas is never blocked";
    EXPECT_EQ(m_Raycaster->get_sortOrderPriority(), 0);
    // Mode 1 draws through a camera, but none has been set, so blocking must be skipped as for a
    // real overlay.
    NativeCanvas().SetRenderMode(1);
    EXPECT_FALSE(m_Raycaster->get_castCamera());
    EXPECT_EQ(Cast(100.0F, 100.0F), "Panel") << "a camera-space canvas without its camera draws as an overlay";
    EXPECT_TRUE(LoggedUIExceptions().empty());
}
TEST_F(GraphicRaycasterTest, AWorldCanvasBehindARealColliderIsBlockedFromItsCamera)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
    // With a camera set, positions are in world units and the pointer at (100, 100) becomes a ray
    // along +z from the origin's x and y.
    NativeCanvas().SetCamera(&NativeCamera(camera));
    m_CanvasObject->get_transform()->set_position(E::Vector3{0.0F, 0.0F, 0.0F});
    // One graphic on each side of the wall at z = 3. Far is added last and so drawn in front,
    // which is why it leads the list despite its distance.
    for (const auto& [name, z] : {std::pair<const char*, float>{"Near", 2.0F}, {"Far", 5.0F}})
    {
        Ref<E::GameObject> object = MakeRect(name, m_CanvasObject);
        RectOf(object)->set_sizeDelta(E::Vector2{2.0F, 2.0F});
        object->get_transform()->set_position(E::Vector3{0.0F, 0.0F, z});
        AddGraphic(object);
    }
    NativeCanvas().RebuildElements();
    Box("Wall", E::Vector3{0.0F, 0.0F, 3.0F});
    ASSERT_EQ(m_Raycaster->get_castCamera().Get(), camera.Get());
    EXPECT_EQ(Cast(100.0F, 100.0F), "Far Near") << "unblocked: by depth";
    // The wall's face at z = 2.9 sets the limit: the graphic at 2 stays and the one at 5 is
    // dropped.
    m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::Blocking3D);
    EXPECT_EQ(Cast(100.0F, 100.0F), "Near") << "the graphic behind the wall is hidden";
    // Clears bit 0, the layer Box uses by default, so the blocking ray passes through the wall.
    m_Raycaster->blockingMask = ~1;
    EXPECT_EQ(Cast(100.0F, 100.0F), "Far Near") << "the wall's layer does not block";
}
TEST_F(GraphicRaycasterTest, WithBothKindsBlockingTheTwoDimensionalHitDecidesEvenWhenFarther)
{
    // Turns both the camera and the graphic towards +x, so that one ray in the plane z = 0 can
    // meet the 3D wall, the graphic and the 2D box, and the graphic still faces it.
    const E::Quaternion sideways = E::Quaternion::FromAngleAxis(90.0F, E::Vector3{0.0F, 1.0F, 0.0F});
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    eye->get_transform()->set_rotation(sideways);
    Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
    NativeCanvas().SetCamera(&NativeCamera(camera));
    Ref<E::GameObject> between = MakeRect("Between", m_CanvasObject);
    RectOf(between)->set_sizeDelta(E::Vector2{2.0F, 2.0F});
    between->get_transform()->set_position(E::Vector3{4.0F, 0.0F, 0.0F});
    between->get_transform()->set_rotation(sideways);
    AddGraphic(between);
    NativeCanvas().RebuildElements();
    Ref<E::BoxCollider> wall = Box("Wall", E::Vector3{2.0F, 0.0F, 0.0F});
    // The near face is at 2 - 0.5 = 1.5 along the ray.
    wall->set_size(E::Vector3{1.0F, 1.0F, 1.0F});
    // Its near face is at 6 - 0.5 = 5.5, behind the graphic at 4, whereas the wall is before it.
    Ref<E::GameObject> flat = Durnex::New<E::GameObject>(S("Flat"));
    flat->get_transform()->set_position(E::Vector3{6.0F, 0.0F, 0.0F});
    flat->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});

    EXPECT_EQ(Cast(100.0F, 100.0F), "Between");
    m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::Blocking3D);
    EXPECT_EQ(Cast(100.0F, 100.0F), "") << "the wall at 1.5 hides the graphic at 4";
    // The 2D result overwrites the 3D one instead of the smaller being kept: the limit moves from
    // 1.5 to 5.5, and the graphic at 4 is visible again.
    m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::BlockingAll);
    EXPECT_EQ(Cast(100.0F, 100.0F), "Between") << "the 2D hit at 5.5 replaces the nearer 3D one";
    m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::Blocking2D);
    EXPECT_EQ(Cast(100.0F, 100.0F), "Between");
}
// A far plane so far that the 2D cast is cut to a shorter one: the 2D hit
// still blocks at its own distance, not at a fraction of the far plane.
TEST_F(GraphicRaycasterTest, ATwoDimensionalHitBlocksAtItsDistanceWhateverTheFarClipPlane)
{
    const E::Quaternion sideways = E::Quaternion::FromAngleAxis(90.0F, E::Vector3{0.0F, 1.0F, 0.0F});
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    eye->get_transform()->set_rotation(sideways);
    Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
    NativeCanvas().SetCamera(&NativeCamera(camera));
    // The two graphics lie on either side of the 2D box's face at 5.5. Behind is drawn later, so
    // it comes first while nothing blocks.
    for (const auto& [name, x] : {std::pair<const char*, float>{"Before", 4.0F}, {"Behind", 8.0F}})
    {
        Ref<E::GameObject> object = MakeRect(name, m_CanvasObject);
        RectOf(object)->set_sizeDelta(E::Vector2{2.0F, 2.0F});
        object->get_transform()->set_position(E::Vector3{x, 0.0F, 0.0F});
        object->get_transform()->set_rotation(sideways);
        AddGraphic(object);
    }
    NativeCanvas().RebuildElements();
    Ref<E::GameObject> flat = Durnex::New<E::GameObject>(S("Flat"));
    flat->get_transform()->set_position(E::Vector3{6.0F, 0.0F, 0.0F});
    flat->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});
    // From an ordinary range up to nearly the largest float. The square of 1e19 still fits a
    // float, that of 1e20 does not, so lengths computed from squares overflow between the two.
    for (const float farClip : {1000.0F, 1e19F, 1e20F, 3e38F})
    {
        NativeCamera(camera).SetFar(farClip);
        // The previous round left 2D blocking on; the unblocked result has to be seen first to
        // show that the far plane alone hides nothing.
        m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::NoBlocking);
        ASSERT_EQ(Cast(100.0F, 100.0F), "Behind Before") << "far clip " << farClip;
        m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::Blocking2D);
        EXPECT_EQ(Cast(100.0F, 100.0F), "Before") << "the 2D hit at 5.5 hides the graphic at 8; far clip " << farClip;
    }
}
// A graphic exactly at the blocking hit's distance is dropped; one a float
// nearer is kept. The graphic is placed where the raycaster's own distance
// (along its forward axis to the cast ray) equals the wall's hit distance.
TEST_F(GraphicRaycasterTest, AGraphicExactlyAtTheBlockingDistanceIsDroppedAndOneJustNearerKept)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
    NativeCanvas().SetCamera(&NativeCamera(camera));
    m_CanvasObject->get_transform()->set_position(E::Vector3{0.0F, 0.0F, 0.0F});
    Ref<E::GameObject> panel = MakeRect("Panel", m_CanvasObject);
    RectOf(panel)->set_sizeDelta(E::Vector2{2.0F, 2.0F});
    AddGraphic(panel);
    NativeCanvas().RebuildElements();
    Box("Wall", E::Vector3{0.0F, 0.0F, 3.0F});

    // The same pointer position as the casts below, so the distances computed here refer to the
    // same ray.
    const E::Ray ray = camera->ScreenPointToRay(E::Vector3{100.0F, 100.0F, 0.0F});
    E::RaycastHit hit{};
    // The ray starts on the near plane, so its length to the far plane is the difference of the
    // two. The mask of -1 takes every layer.
    ASSERT_TRUE(E::Physics::Raycast(ray, hit, camera->get_farClipPlane() - camera->get_nearClipPlane(), -1));
    const float wall = hit.get_hitDistance();
    Ref<E::Transform> place = panel->get_transform();
    // Moves the panel to z and returns where the ray meets its plane: dot(f, q - origin) / dot(f,
    // direction). With an origin at z = 0.5 and the panel at 3 that is 2.5. The panel stays where
    // it was last tried, so it has to be placed again before casting.
    const auto distanceAt = [&](float z) {
        place->set_position(E::Vector3{0.0F, 0.0F, z});
        const E::Vector3 f = place->get_forwardAxis();
        const E::Vector3 q = place->get_position();
        return E::Vector3::DotProduct(f, E::Vector3{q.x - ray.m_Origin.x, q.y - ray.m_Origin.y, q.z - ray.m_Origin.z}) /
               E::Vector3::DotProduct(f, ray.m_Direction);
    };
    // The float positions around the wall until one lands on its distance.
    float atWall = std::numeric_limits<float>::quiet_NaN();
    // Origin plus distance is only a first guess: the sum is rounded, and subtracting the origin
    // again may miss the wall's distance by a last digit. The loop therefore tries the
    // neighbouring floats, one step further each way per round, and NaN means none found yet.
    float down = ray.m_Origin.z + wall;
    float up = down;
    for (int step = 0; step < 64 && std::isnan(atWall); ++step)
    {
        if (distanceAt(down) == wall)
            atWall = down;
        else if (distanceAt(up) == wall)
            atWall = up;
        down = std::nextafter(down, -INFINITY);
        up = std::nextafter(up, INFINITY);
    }
    ASSERT_FALSE(std::isnan(atWall)) << "no float position at the wall's distance " << wall;
    float nearer = atWall;
    // Neighbouring positions can round to the same distance, so one step down may not be enough;
    // it steps until the computed distance is really smaller.
    for (int step = 0; step < 64 && !(distanceAt(nearer) < wall); ++step)
        nearer = std::nextafter(nearer, -INFINITY);
    // Tells a loop that found such a position from one that ran out of its 64 steps.
    ASSERT_LT(distanceAt(nearer), wall);

    place->set_position(E::Vector3{0.0F, 0.0F, atWall});
    EXPECT_EQ(Cast(100.0F, 100.0F), "Panel") << "unblocked, the graphic is under the pointer";
    // From here the limit is the wall's own distance, so the panel's equals it exactly and counts
    // as blocked.
    m_Raycaster->set_blockingObjects(ScriptUI::BlockingObjectKinds::Blocking3D);
    EXPECT_EQ(Cast(100.0F, 100.0F), "") << "exactly at the blocking distance";
    place->set_position(E::Vector3{0.0F, 0.0F, nearer});
    EXPECT_EQ(Cast(100.0F, 100.0F), "Panel") << "a float nearer than the wall";
}
// A minimised window leaves a screen of no pixels on an axis: no pointer can
// lie in it, and nothing may be hit through a viewport or ray made of NaN.
TEST_F(GraphicRaycasterTest, AScreenWithoutWidthOrHeightHitsNothing)
{
    Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Eye"));
    Ref<E::Camera> camera = eye->AddComponent<E::Camera>();
    Ref<PhysicsRaycaster> physics = eye->AddComponent<PhysicsRaycaster>();
    Ref<PhysicsRaycaster> flat = eye->AddComponent<ScriptUI::Physics2DRaycaster>();
    Box("Wall", E::Vector3{0.0F, 0.0F, 3.0F});
    Ref<E::GameObject> tile = Durnex::New<E::GameObject>(S("Tile"));
    // Left at the origin, so it lies on the camera's axis and the 2D cast can hit it.
    tile->AddComponent<E::BoxCollider2D>()->set_size(E::Vector2{1.0F, 1.0F});
    // Centred on the corner pixel, so it covers (0, 0), a point that remains a possible pointer
    // position on an empty screen.
    Graphic("Panel", 0.0F, 0.0F);
    NativeCanvas().RebuildElements();
    // The hits of both physics raycasters.
    const auto physicsHits = [&](float x, float y) {
        Ref<ScriptUI::PointerEventInfo> record = Durnex::New<ScriptUI::PointerEventInfo>(m_Router);
        record->pointerPosition = E::Vector2{x, y};
        Ref<ScriptUI::UIRaycastHitList> results = Durnex::New<ScriptUI::UIRaycastHitList>();
        Script([&] {
            physics->CollectHits(record, results);
            flat->CollectHits(record, results);
        });
        return results->get_Count();
    };
    constexpr float half = kScreen / 2.0F;
    NativeCanvas().SetRenderMode(0);
    // These two checks show that the targets can be hit at all; without them the empty results
    // below would prove nothing.
    ASSERT_EQ(Cast(0.0F, 0.0F), "Panel") << "on a whole screen the corner is inside";
    ASSERT_EQ(physicsHits(half, half), 2) << "the wall and the tile";
    // Empty on both axes, then on one at a time, as the other axis still gives an ordinary
    // viewport value then.
    const struct
    {
        int width;
        int height;
    } screens[] = {{0, 0}, {0, kScreen}, {kScreen, 0}};
    for (const auto& screen : screens)
    {
        SetIOSRenderingSize(screen.width, screen.height);
        // Mode 0 without a camera divides the pointer by the screen size, while mode 1 with one
        // goes through the camera's viewport, so both ways are tried.
        for (const int mode : {0, 1})
        {
            NativeCanvas().SetRenderMode(mode);
            NativeCanvas().SetCamera(mode == 1 ? &NativeCamera(camera) : nullptr);
            // Position 0 on an axis of size 0 gives 0 / 0, which is NaN, and 100 / 0 gives
            // infinity. NaN fails every ordering comparison, so a test that only rejects values
            // below 0 or above 1 would let it through.
            for (const E::Vector2 at : {E::Vector2{0.0F, 0.0F}, E::Vector2{0.0F, half}, E::Vector2{half, 0.0F}})
                EXPECT_EQ(Cast(at.x, at.y), "") << screen.width << " x " << screen.height << ", render mode " << mode
                                                << ", at " << at.x << ", " << at.y;
        }
        // For the camera rays the corner and the former centre are tried, the latter having hit
        // both colliders above.
        for (const E::Vector2 at : {E::Vector2{0.0F, 0.0F}, E::Vector2{half, half}})
            EXPECT_EQ(physicsHits(at.x, at.y), 0)
                << screen.width << " x " << screen.height << ", at " << at.x << ", " << at.y;
    }
    // The empty results must come from a regular answer and not from an exception that was logged
    // and cut the cast short.
    EXPECT_TRUE(LoggedUIExceptions().empty());
}
} // namespace
} // namespace RaycasterTests
