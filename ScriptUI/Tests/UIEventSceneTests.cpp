// The UI events end to end: a scene read through the persistent manager
// with an overlay canvas and its graphic raycaster, a router with the touch
// and standalone modules, and an image whose event trigger switches another
// object off on a click through a stored listener; fingers are put on the
// touch table and the player loop runs the frames on the OpenGL ES device.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptUI/Events/EventTrigger.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/Events/Raycasters.h"
#include "ScriptUI/Graphics/Image.h"
#include "ScriptUI/TestSupport/UISceneFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace UIEventSceneTests
{
using namespace UITestScene;
// The width and height, in pixels, of both the canvas device and the touch surface. Sharing one
// number keeps touch coordinates and drawn pixels in step: kFrame / 2 = 64 is the middle on either
// axis.
constexpr int kFrame = 128;

namespace
{
// Each test writes a scene to a file, loads it back and drives it with injected touches, one
// Frame() at a time. The scene writers use fatal assertions, which end just the writer itself, so
// the tests call them through ASSERT_NO_FATAL_FAILURE.
class UIEventSceneTest : public SceneFileFixture
{
protected:
    UIEventSceneTest() : SceneFileFixture("ui-event-scene", "ui-event-programs", kFrame) {}

    void SetUp() override
    {
        SceneFileFixture::SetUp();
        // A fatal failure inside the base SetUp returns from that function alone; without this
        // check the set-up would carry on over a half-made fixture.
        if (HasFatalFailure())
            return;
        m_Touches.Start(kFrame, kFrame);
        RegisterTouchScriptCalls();
        // A physics manager is made just when the context has none. One that was there already
        // leaves m_Physics null, and TearDown then leaves it alone.
        if (GetPhysicsManager() == nullptr)
        {
            m_Physics = static_cast<PhysicsManager*>(
                CreateObjectOfClass(PhysicsManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(m_Physics, nullptr);
            SetManagerInContext(kPhysicsManagerSlot, m_Physics);
            // The manager was created directly and not read from a file, so its awake step has to
            // be called by hand, here after it has been put in its slot.
            m_Physics->AwakeAfterLoad(kAwakeLoadedFromFile);
        }
    }
    // Undoes SetUp after the touches and the player have stopped, so no frame can run while the
    // physics manager is being taken away.
    void TearDown() override
    {
        m_Touches.Stop();
        StopPlayer();
        if (m_Physics != nullptr)
        {
            // The slot is emptied before the object is deleted, so the context does not keep a
            // pointer to a dead manager.
            SetManagerInContext(kPhysicsManagerSlot, nullptr);
            DeleteObject(m_Physics);
        }
        StopSceneFiles();
    }

    void WriteScene()
    {
        SceneFileBuilder scene;
        GameObject& overlay = scene.MakeGameObject("Overlay", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        scene.AddComponent<Canvas>(overlay).SetRenderMode(Canvas::kRenderModeScreenSpaceOverlay);
        ASSERT_NE(AddScript<ScriptUI::GraphicRaycaster>(scene, overlay, "GraphicRaycaster"), nullptr);

        GameObject& lamp = scene.MakeGameObject("Lamp", Vector3f(0, 0, 0));
        GameObject& button = scene.MakeGameObject("Button", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        SceneFileBuilder::SetParent(button, overlay);
        // With the rect centred on the 128-pixel canvas it spans 64 - 24 = 40 to 64 + 24 = 88 on
        // each axis. The test's tap at (64, 64) therefore lands on the image and its release at
        // (4, 4) falls outside.
        static_cast<RectTransform*>(button.GetTransform())->SetSizeDelta(Vector2f(48, 48));
        scene.AddComponent<CanvasRenderer>(button);
        ASSERT_NE(AddScript<ScriptUI::Image>(scene, button, "Image"), nullptr);
        auto* trigger = AddScript<ScriptUI::EventTrigger>(scene, button, "EventTrigger");
        ASSERT_NE(trigger, nullptr);
        // The entry's kind is left at its default, 4, which is PressClick in the table of handler
        // kinds; a change of that default would break this scene.
        Ref<ScriptUI::EventTriggerEntry> entry = Durnex::New<ScriptUI::EventTriggerEntry>();
        Ref<E::SerializedListener> listener = Durnex::New<E::SerializedListener>();
        // The target is an object apart from the button, so switching it off leaves the button
        // able to take the later touches.
        listener->m_Target = ScriptOf<E::Object>(&lamp);
        listener->m_MethodName = S("SetActive");
        // Bool mode makes the call use the stored argument below, giving SetActive(false).
        listener->m_Mode = static_cast<int32_t>(E::ListenerMode::Bool);
        listener->m_Arguments->m_BoolArgument = false;
        entry->response->m_PersistentCalls->m_Calls->Add(listener);
        // A trigger starts without a list, so one has to be made before an entry can be added.
        trigger->entries = Durnex::New<ScriptUI::EventTriggerEntries>();
        trigger->entries->Add(entry);
        // Beside the trigger: what the dispatch delivers to the image's object.
        ASSERT_NE(AddScript<RecordingReceiver>(scene, button, "RecordingReceiver", ""), nullptr);

        GameObject& routerObject = scene.MakeGameObject("Router", Vector3f(0, 0, 0));
        ASSERT_NE(AddScript<ScriptUI::UIEventRouter>(scene, routerObject, "UIEventRouter"), nullptr);
        ASSERT_NE(AddScript<ScriptUI::TouchInputModule>(scene, routerObject, "TouchInputModule"), nullptr);
        ASSERT_NE(AddScript<ScriptUI::StandaloneInputModule>(scene, routerObject, "StandaloneInputModule"), nullptr);

        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        // The file name must match the one the test passes to LoadScene.
        ASSERT_TRUE(scene.Write(m_Folder.File("events.scene")));
    }
    // A world-space canvas seen by the scene's camera, its graphic raycaster
    // blocked by 3D colliders; its panel, left of the view's centre, switches
    // the bulb off on a click. A box collider stands between the camera and
    // the panel.
    void WriteWorldScene()
    {
        SceneFileBuilder scene;
        // The camera is made ahead of the canvas because the canvas refers to it below.
        GameObject& cameraObject = scene.MakeGameObject("Camera", Vector3f(0, 0, -10));
        ::Camera& camera = scene.AddComponent<::Camera>(cameraObject);
        camera.SetClearFlags(::Camera::kClearSolidColor);
        GameObject& world = scene.MakeGameObject("World", Vector3f(0, 0, 0), true, RectTransform::kClassID);
        // Ten units across and centred on the origin, the canvas reaches from -5 to 5; the panel,
        // two units wide at x = -3, covers -4 to -2 and stays inside it.
        static_cast<RectTransform*>(world.GetTransform())->SetSizeDelta(Vector2f(10, 10));
        Canvas& canvas = scene.AddComponent<Canvas>(world);
        canvas.SetRenderMode(Canvas::kRenderModeWorldSpace);
        canvas.SetCamera(&camera);
        auto* raycaster = AddScript<ScriptUI::GraphicRaycaster>(scene, world, "GraphicRaycaster");
        ASSERT_NE(raycaster, nullptr);
        // The first tap of the test relies on this setting: it is what lets a 3D collider stand in
        // the way of the canvas.
        raycaster->blockingObjects = ScriptUI::BlockingObjectKinds::Blocking3D;

        GameObject& bulb = scene.MakeGameObject("Bulb", Vector3f(0, 0, 0));
        GameObject& panel = scene.MakeGameObject("Panel", Vector3f(-3, 0, 0), true, RectTransform::kClassID);
        SceneFileBuilder::SetParent(panel, world);
        static_cast<RectTransform*>(panel.GetTransform())->SetSizeDelta(Vector2f(2, 2));
        scene.AddComponent<CanvasRenderer>(panel);
        ASSERT_NE(AddScript<ScriptUI::Image>(scene, panel, "Image"), nullptr);
        auto* trigger = AddScript<ScriptUI::EventTrigger>(scene, panel, "EventTrigger");
        ASSERT_NE(trigger, nullptr);
        Ref<ScriptUI::EventTriggerEntry> entry = Durnex::New<ScriptUI::EventTriggerEntry>();
        Ref<E::SerializedListener> listener = Durnex::New<E::SerializedListener>();
        // Wired like the lamp in WriteScene: a click on the panel calls SetActive(false) on
        // another object, whose active state then shows whether the click arrived.
        listener->m_Target = ScriptOf<E::Object>(&bulb);
        listener->m_MethodName = S("SetActive");
        listener->m_Mode = static_cast<int32_t>(E::ListenerMode::Bool);
        listener->m_Arguments->m_BoolArgument = false;
        entry->response->m_PersistentCalls->m_Calls->Add(listener);
        trigger->entries = Durnex::New<ScriptUI::EventTriggerEntries>();
        trigger->entries->Add(entry);

        // Half-way along the line from the camera to the panel.
        GameObject& wall = scene.MakeGameObject("Wall", Vector3f(-1.5F, 0, -5));
        // The camera is at (0, 0, -10) and the panel at (-3, 0, 0), so their midpoint is (-1.5, 0,
        // -5). The unit box covers x from -2 to -1 there, and the line to the panel's centre runs
        // through its middle.
        scene.AddComponent<BoxCollider>(wall).SetSize(Vector3f(1, 1, 1));

        GameObject& routerObject = scene.MakeGameObject("Router", Vector3f(0, 0, 0));
        ASSERT_NE(AddScript<ScriptUI::UIEventRouter>(scene, routerObject, "UIEventRouter"), nullptr);
        ASSERT_NE(AddScript<ScriptUI::TouchInputModule>(scene, routerObject, "TouchInputModule"), nullptr);
        ASSERT_TRUE(scene.Write(m_Folder.File("world.scene")));
    }
    // Counts the recorded clicks on the button. The test does not clear the record between its
    // steps, so the number is a running total: it stays at 1 if later frames add no click.
    static int Clicks()
    {
        int clicks = 0;
        for (const std::string& event : ReceivedEvents())
            clicks += event == "PressClick:Button" ? 1 : 0;
        return clicks;
    }
    // Runs one frame at a fixed step of a thirtieth of a second. Down, Move and Lift have to be
    // called before the Frame() that is meant to see them.
    void Frame()
    {
        m_RealTime.now += 1.0 / 30.0;
        m_Touches.EndFrame();
        EXPECT_TRUE(PlayerLoop());
    }

    // Set just when this fixture created the manager, and so also the mark that TearDown has to
    // delete it.
    PhysicsManager* m_Physics = nullptr;
    TouchInjector m_Touches;
};

TEST_F(UIEventSceneTest, ATapOnTheLoadedImageFiresItsTriggerOnceAndATouchDraggedAwayFiresNone)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    RunOnCanvasDevice(kFrame, 2, [&](GLESDeviceScope& scope) {
        LoadScene("events.scene");
        // LoadScene can fail fatally without leaving this lambda. The check keeps the lookups
        // below from running on a scene that was not loaded, while DeleteLoaded still runs.
        if (!HasFatalFailure())
        {
            GameObject& lamp = Loaded("Lamp");
            // A router processes no input in the frame in which it changes module, so a finger put
            // down before these two frames could be missed.
            Frame();
            Frame(); // the touch module is active from here on
            // Without this starting state, the later check that the lamp is off could pass with no
            // click at all.
            ASSERT_TRUE(lamp.IsActive());
            const int finger = m_Touches.Down(kFrame / 2.0F, kFrame / 2.0F);
            Frame();
            EXPECT_TRUE(lamp.IsActive()) << "a press alone does not click";
            m_Touches.Lift(finger);
            Frame();
            EXPECT_FALSE(lamp.IsActive()) << "the click switched the lamp off";
            EXPECT_EQ(Clicks(), 1) << "one click delivered, to the trigger beside the recording receiver";
            // Nothing clicks again in later frames: the lamp, switched on by hand, stays on.
            lamp.Activate();
            // Three idle frames would show a click repeated from a finger that had already been
            // lifted.
            for (int i = 0; i < 3; ++i)
                Frame();
            EXPECT_TRUE(lamp.IsActive());
            EXPECT_EQ(Clicks(), 1);

            lamp.Activate();
            const int dragged = m_Touches.Down(kFrame / 2.0F, kFrame / 2.0F);
            Frame();
            m_Touches.Move(dragged, 4.0F, 4.0F);
            // The move gets a frame of its own, so the pointer is seen off the image while still
            // held, before the release.
            Frame();
            m_Touches.Lift(dragged);
            Frame();
            EXPECT_TRUE(lamp.IsActive()) << "released off the image: no click";
            EXPECT_EQ(Clicks(), 1);
            // Dispatch logs a handler's exception and goes on, so a failure in a listener would
            // show up here and not as a crash.
            EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        }
        DeleteLoaded();
    });
}
// A tap on the panel of a loaded world-space canvas is blocked by the box
// collider in front of it; with the collider gone the same tap clicks.
TEST_F(UIEventSceneTest, AWorldCanvasBehindALoadedBoxColliderIsBlocked)
{
    ASSERT_NO_FATAL_FAILURE(WriteWorldScene());
    RunOnCanvasDevice(kFrame, 2, [&](GLESDeviceScope& scope) {
        LoadScene("world.scene");
        if (!HasFatalFailure())
        {
            GameObject& bulb = Loaded("Bulb");
            GameObject& wall = Loaded("Wall");
            ::Camera* camera = static_cast<::Camera*>(Loaded("Camera").FindComponent(::Camera::kClassID));
            ASSERT_NE(camera, nullptr);
            // The tap position comes from the camera and not from fixed pixels, so it follows the
            // panel if the view changes.
            const Vector3f at = camera->WorldToScreenPoint(Vector3f(-3, 0, 0));
            // Demands a point left of 64 - 10 = 54 pixels, so a tap that reached just the middle
            // of the view could not pass for a hit on the panel.
            ASSERT_LT(at.x, kFrame / 2.0F - 10.0F) << "the panel lies left of the centre";
            Frame();
            Frame(); // the touch module is active from here on
            // A tap takes two frames, one that sees the press and one that sees the release; the
            // click can come with the second.
            const auto tap = [&] {
                const int finger = m_Touches.Down(at.x, at.y);
                Frame();
                m_Touches.Lift(finger);
                Frame();
            };
            tap();
            EXPECT_TRUE(bulb.IsActive()) << "the wall blocks the panel";
            BoxCollider* box = static_cast<BoxCollider*>(wall.FindComponent(BoxCollider::kClassID));
            ASSERT_NE(box, nullptr);
            // Removes the collider at once, before the next tap, and leaves the wall object itself
            // in place.
            DestroyObjectImmediate(box);
            // The same point is tapped again with nothing changed but the collider. A click now
            // shows that the first tap was blocked and had not simply missed the panel.
            tap();
            EXPECT_FALSE(bulb.IsActive()) << "without the wall the tap clicks the panel";
            EXPECT_TRUE(LoggedUIExceptions().empty()) << (LoggedUIExceptions().empty() ? "" : LoggedUIExceptions()[0].message);
        }
        DeleteLoaded();
    });
}
} // namespace
} // namespace UIEventSceneTests
