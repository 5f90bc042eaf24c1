// Mouse-event emulation for scripts: per frame and channel, what the mouse
// is over through every camera, and the messages that follow, against real
// 3D and 2D colliders and mouse input in the input manager.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "ScriptAPI/Tests/MouseEventScriptFixture.h"

namespace MouseEventScriptTests
{
using namespace MouseTest;

namespace
{
// The cameras look along +z from the origin; pixel (320, 240) is the centre
// of the 640x480 window and each pixel is 0.01 units: (420, 240) casts from
// x = 1 (see AddCamera).
constexpr float kCentreX = 320.0F;
constexpr float kCentreY = 240.0F;

class MouseEventTest : public Fixture
{
};

TEST_F(MouseEventTest, HoverPressHoldAndReleaseOverOneObjectGiveTheWholeSequence)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"A enter", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A press", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A drag", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A drag", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"A click", "A release", "A over"}));
    EXPECT_EQ(Frame(kCentreX + 200.0F, kCentreY, false), (Lines{"A exit"}));
    EXPECT_EQ(Frame(kCentreX + 200.0F, kCentreY, false), (Lines{}));
}

TEST_F(MouseEventTest, ReleaseOverAnotherObjectReleasesThePressedOneWithoutClick)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    AddBox("B", E::Vector3{2, 0, 10}, E::Vector3{1, 1, 1});
    const float overB = kCentreX + 200.0F;
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A press", "A enter", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A drag", "A over"}));
    EXPECT_EQ(Frame(overB, kCentreY, true), (Lines{"A drag", "A exit", "B enter", "B over"}));
    EXPECT_EQ(Frame(overB, kCentreY, true), (Lines{"A drag", "B over"}));
    EXPECT_EQ(Frame(overB, kCentreY, false), (Lines{"A release", "B over"}));
    EXPECT_EQ(Frame(overB, kCentreY, false), (Lines{"B over"}));
}

// Two cameras side by side see one wide box: moving from one half of the
// screen to the other is a new hit.
TEST_F(MouseEventTest, TheSameObjectThroughAnotherCameraIsANewHitWithoutClick)
{
    NativeCamera(AddCamera("Left", E::Vector3{0, 0, 0})).SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.5F, 1.0F));
    NativeCamera(AddCamera("Right", E::Vector3{0, 0, 0})).SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
    AddBox("Wall", E::Vector3{0, 0, 10}, E::Vector3{20, 20, 1});
    EXPECT_EQ(Frame(100, kCentreY, true), (Lines{"Wall press", "Wall enter", "Wall over"}));
    EXPECT_EQ(Frame(500, kCentreY, true), (Lines{"Wall drag", "Wall exit", "Wall enter", "Wall over"}));
    EXPECT_EQ(Frame(500, kCentreY, false), (Lines{"Wall release", "Wall over"}));
}

// A later camera that sees nothing keeps the earlier camera's hit unless it
// clears the colour.
TEST_F(MouseEventTest, ALaterCameraThatSeesNothingKeepsOrClearsTheHitByItsClearFlags)
{
    struct Case
    {
        int32_t clearFlags;
        bool kept;
    };
    const Case cases[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    Ref<E::Camera> first = AddCamera("First", E::Vector3{0, 0, 0});
    Ref<E::Camera> second = AddCamera("Second", E::Vector3{500, 0, 0});
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    AddBox2D("Flat", E::Vector3{0, 0, 5}, E::Vector2{1, 1});
    for (const Case& c : cases)
    {
        NativeCamera(second).SetClearFlags(static_cast<uint32_t>(c.clearFlags));
        const Lines seen = Frame(kCentreX, kCentreY, false);
        const Lines expected = c.kept ? Lines{"A enter", "A over", "Flat enter", "Flat over"} : Lines{};
        EXPECT_EQ(seen, expected) << "clear flags " << c.clearFlags;
        Frame(kCentreX + 300.0F, kCentreY + 200.0F, false); // away from both: exits
    }
    EXPECT_TRUE(static_cast<bool>(first));
}

TEST_F(MouseEventTest, ARayWithoutDepthCastsWithoutLimitInBothPhysicsChannels)
{
    Ref<E::Camera> side = AddCamera("Side", E::Vector3{0, 0, 0});
    TurnAboutY(side, 90.0F);
    NativeCamera(side).SetFar(10.0F);
    AddBox("Far", E::Vector3{5000, 0, 0}, E::Vector3{1, 1, 1});
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Far enter", "Far over"}));

    // A slanted ray is held to the clip planes (plus one unit in 3D).
    Ref<E::Camera> second = AddCamera("Slant", E::Vector3{0, 0, 0});
    TurnAboutY(second, 45.0F);
    NativeCamera(second).SetNear(0.0F);
    NativeCamera(second).SetFar(10.0F);
    NativeCamera(second).SetClearFlags(::Camera::kClearDepthOnly);
    AddBox("Reachable", E::Vector3{10.5F, 0, 10.5F}, E::Vector3{0.5F, 0.5F, 0.5F});
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Far exit", "Reachable enter", "Reachable over"}))
        << "the 3D cast reaches one unit past |far - near| / z";
}

// A slanted ray is held to |far - near| / z = 14.14 units: the 3D cast goes
// one unit further, the 2D cast does not.
TEST_F(MouseEventTest, OnlyThe3DCastReachesTheUnitBeyondTheClipPlanes)
{
    Ref<E::Camera> slant = AddCamera("Slant", E::Vector3{0, 0, 0});
    TurnAboutY(slant, 45.0F);
    NativeCamera(slant).SetNear(0.0F);
    NativeCamera(slant).SetFar(10.0F);
    // Both met about 14.85 along the ray.
    AddBox("Solid", E::Vector3{10.5F, 0, 10.5F}, E::Vector3{0.5F, 0.5F, 0.5F});
    Ref<E::BoxCollider2D> flat = AddBox2D("Flat", E::Vector3{10.5F, 0, 10.5F}, E::Vector2{1, 1});
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Solid enter", "Solid over"})) << "the 2D cast stops at 14.14";
    // Brought within 14.14 (13.4 along the ray), the 2D box is met.
    Script([&] { flat->get_transform()->set_position(E::Vector3{9.5F, 0, 9.5F}); });
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Solid over", "Flat enter", "Flat over"}));
}

TEST_F(MouseEventTest, ACameraWithoutEventMaskStillReportsItsGUILayerHits)
{
    Ref<E::Camera> camera = AddCamera("Eye", E::Vector3{0, 0, 0});
    NativeCamera(camera).SetEventMask(0);
    AddBox("Behind", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    Script([&] { camera->get_ownerGameObject()->AddComponent<E::GUILayer>(); });
    Ref<E::GameObject> label = AddScreenTexture("Label");
    ASSERT_TRUE(static_cast<bool>(label));
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Label enter", "Label over"})) << "no 3D hit without an event mask";
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"Label press", "Label over"}));
    // Moved off the window: the layer's hit test finds nothing there.
    Script([&] { label->get_transform()->set_position(E::Vector3{5.0F, 5.0F, 0}); });
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Label release", "Label exit"}));
}

// The real hit test picks the element with the larger local z among those
// under the mouse; an element on layer 2 is never hit.
TEST_F(MouseEventTest, TheGUILayerHitTestReportsTheFrontElementUnderTheMouse)
{
    Ref<E::Camera> camera = AddCamera("Eye", E::Vector3{0, 0, 0});
    Script([&] { camera->get_ownerGameObject()->AddComponent<E::GUILayer>(); });
    Ref<E::GameObject> back = AddScreenTexture("Back");
    Ref<E::GameObject> front = AddScreenTexture("Front");
    ASSERT_TRUE(back && front);
    Script([&] { front->get_transform()->set_position(E::Vector3{0.5F, 0.5F, 2.0F}); });
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Front enter", "Front over"}));
    Script([&] { front->set_layer(2); });
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Front exit", "Back enter", "Back over"}));
}

TEST_F(MouseEventTest, LayerTwoIsNeverHitWhateverTheCameraMasks)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddBox("Ignored", E::Vector3{0, 0, 5}, E::Vector3{1, 1, 1}, 2);
    AddBox("Behind", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Behind enter", "Behind over"}));
}

TEST_F(MouseEventTest, TheCameraRectangleHoldsItsLeftAndBottomEdgesOnly)
{
    // Pixels (100, 100) to (300, 200) of the window; the box fills the view.
    Ref<E::Camera> camera = AddCamera("Eye", E::Vector3{0, 0, 0});
    NativeCamera(camera).SetNormalizedViewportRect(Rectf(100.0F / 640.0F, 100.0F / 480.0F, 200.0F / 640.0F, 100.0F / 480.0F));
    Script([&] {
        const E::Rect rect = camera->get_pixelRect();
        EXPECT_FLOAT_EQ(rect.x, 100.0F);
        EXPECT_FLOAT_EQ(rect.y, 100.0F);
        EXPECT_FLOAT_EQ(rect.width, 200.0F);
        EXPECT_FLOAT_EQ(rect.height, 100.0F);
    });
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{100, 100, 1});
    struct Case
    {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{100, 100, true},   {299.9F, 199.9F, true}, {300, 150, false},
                          {150, 200, false},  {99.9F, 150, false},    {150, 99.9F, false}};
    for (const Case& c : cases)
    {
        const Lines seen = Frame(c.x, c.y, false);
        EXPECT_EQ(seen, c.inside ? (Lines{"A enter", "A over"}) : Lines{}) << c.x << ", " << c.y;
        Frame(0, 0, false);
    }
}

TEST_F(MouseEventTest, WhileTheGUIUsesTheMouseEveryChannelIsEmptyAndNothingIsClicked)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A press", "A enter", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true, 1), (Lines{"A drag", "A exit"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, false, 1), (Lines{"A release"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, false, 0), (Lines{"A enter", "A over"}));
}

TEST_F(MouseEventTest, ThreeDAndTwoDObjectsUnderTheMouseBothGetMessages)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddBox("Solid", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    AddBox2D("Flat", E::Vector3{0, 0, 5}, E::Vector2{1, 1});
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"Solid press", "Solid enter", "Solid over", "Flat press", "Flat enter",
                                                      "Flat over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Solid click", "Solid release", "Solid over", "Flat click",
                                                       "Flat release", "Flat over"}));
}

// A collider on a rigid body reports the body's object, in the 3D and in
// the 2D channel.
TEST_F(MouseEventTest, AHitOnABodysColliderGoesToTheBodysObject)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    const struct
    {
        const char* channel;
        bool flat;
    } channels[] = {{"3D", false}, {"2D", true}};
    for (const auto& c : channels)
    {
        SCOPED_TRACE(c.channel);
        Ref<E::GameObject> cart;
        Script([&] {
            cart = Durnex::New<E::GameObject>(S("Cart"));
            if (c.flat)
                cart->AddComponent<E::Rigidbody2D>();
            else
                cart->AddComponent<E::Rigidbody>();
            cart->AddComponent<MouseRecorder>();
            Ref<E::GameObject> wheel = Durnex::New<E::GameObject>(S("Wheel"));
            wheel->get_transform()->SetParent(cart->get_transform());
            wheel->get_transform()->set_position(E::Vector3{0, 0, 10});
            if (c.flat)
                wheel->AddComponent<E::BoxCollider2D>();
            else
                wheel->AddComponent<E::BoxCollider>();
            wheel->AddComponent<MouseRecorder>();
        });
        EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"Cart enter", "Cart over"}));
        Frame(0, 0, false);
        Script([&] { E::Object::DestroyImmediate(cart); });
    }
}

// A press over nothing leaves no pressed object: holding over one later
// drags nothing, and releasing over it neither clicks nor releases.
TEST_F(MouseEventTest, HoldingWithoutAPressOverAnObjectDragsAndReleasesNothing)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
    const float overNothing = kCentreX + 200.0F;
    EXPECT_EQ(Frame(overNothing, kCentreY, true), (Lines{}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A enter", "A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A over"}));
    EXPECT_EQ(Frame(kCentreX, kCentreY, false), (Lines{"A over"}));
}

// The pressed object, or the camera it was pressed through, destroyed while
// the button is held: nothing more goes to it, and the next press over a
// live object takes its place.
TEST_F(MouseEventTest, APressedObjectOrCameraDestroyedBeforeTheReleaseGetsNoFurtherMessages)
{
    for (const bool destroyCamera : {false, true})
    {
        Ref<E::Camera> eye = AddCamera("Eye", E::Vector3{0, 0, 0});
        Ref<E::BoxCollider> a = AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1});
        AddBox("B", E::Vector3{2, 0, 10}, E::Vector3{1, 1, 1});
        const float overB = kCentreX + 200.0F;
        EXPECT_EQ(Frame(kCentreX, kCentreY, true), (Lines{"A press", "A enter", "A over"})) << destroyCamera;
        Script([&] {
            if (destroyCamera)
                E::Object::DestroyImmediate(Ref<E::Object>(eye->get_ownerGameObject().Get()));
            else
                E::Object::DestroyImmediate(Ref<E::Object>(a->get_ownerGameObject().Get()));
        });
        if (destroyCamera)
            eye = AddCamera("Eye", E::Vector3{0, 0, 0});
        const Lines overAgain = destroyCamera ? Lines{"A enter", "A over"} : Lines{};
        EXPECT_EQ(Frame(kCentreX, kCentreY, true), overAgain) << destroyCamera;
        EXPECT_EQ(Frame(overB, kCentreY, false), (destroyCamera ? Lines{"A exit", "B enter", "B over"}
                                                                : Lines{"B enter", "B over"}))
            << destroyCamera;
        EXPECT_EQ(Frame(overB, kCentreY, true), (Lines{"B press", "B over"})) << destroyCamera;
        EXPECT_EQ(Frame(overB, kCentreY, false), (Lines{"B click", "B release", "B over"})) << destroyCamera;
        Frame(overB + 200.0F, kCentreY, false);
        DestroyScene();
    }
}

TEST_F(MouseEventTest, OnceTheCameraCountIsStableAFrameAllocatesNothing)
{
    AddCamera("Eye", E::Vector3{0, 0, 0});
    AddCamera("Other", E::Vector3{0, 0, 0});
    // Without recorders: their journal lines are strings of their own.
    AddBox("A", E::Vector3{0, 0, 10}, E::Vector3{1, 1, 1}, 0, false);
    AddBox2D("Flat", E::Vector3{0, 0, 5}, E::Vector2{1, 1}, false);
    for (int i = 0; i < 3; ++i)
        Frame(kCentreX, kCentreY, i == 1);
    const int64_t before = Durnex::AllocationCount();
    for (int i = 0; i < 20; ++i)
        Frame(i % 2 == 0 ? kCentreX : kCentreX + 300.0F, kCentreY, i % 3 == 0);
    EXPECT_EQ(Durnex::AllocationCount(), before);

    AddCamera("Third", E::Vector3{0, 0, 0});
    const int64_t withThird = Durnex::AllocationCount();
    Frame(kCentreX, kCentreY, false);
    EXPECT_GT(Durnex::AllocationCount(), withThird) << "a new camera count takes a new camera buffer";
}
} // namespace
} // namespace MouseEventScriptTests
