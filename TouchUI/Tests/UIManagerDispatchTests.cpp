// Dispatch: hover, press, release and tap deliveries, the lost-pointer
// events, several UI cameras, the input lock and the pointer queries.
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

class UIManagerDispatchTest : public KitHarness
{
protected:
    void MouseTo(float x, float y, bool down)
    {
        m_MousePosition = {x, y, 0};
        m_MouseDown = down;
        Step();
    }
};

TEST_F(UIManagerDispatchTest, HoverFromOneControlToAnotherSendsLeftTargetThenMoveInOneFrame)
{
    AddManager(PointerMode::Mouse);
    RecordingControl& a = AddControl("A", 200, 200);
    RecordingControl& b = AddControl("B", 400, 200);
    std::vector<std::string> order;
    MouseTo(200, 200, false);
    EXPECT_EQ(a.Events(), (std::vector<E>{E::Move}));
    a.Clear();
    const int frameBefore = FrameCount();
    MouseTo(400, 200, false);
    EXPECT_EQ(a.Events(), (std::vector<E>{E::LeftTarget}));
    EXPECT_EQ(b.Events(), (std::vector<E>{E::Move}));
    EXPECT_EQ(FrameCount(), frameBefore + 1);
    // Off every control: the hovered one hears it left.
    MouseTo(800, 700, false);
    EXPECT_EQ(b.Events(), (std::vector<E>{E::Move, E::LeftTarget}));
}

TEST_F(UIManagerDispatchTest, ReleaseTwentyPixelsOffTheButtonOverAnotherControl)
{
    AddManager(PointerMode::Mouse);
    RecordingControl& button = AddControl("button", 200, 200, 100, 50);
    RecordingControl& c = AddControl("C", 280, 200, 40, 50); // starts 10 px right of the button's edge
    MouseTo(240, 200, false);
    MouseTo(240, 200, true);
    MouseTo(270, 200, true); // leaves the tap area and the button (edge at 250)
    MouseTo(270, 200, false);
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Move, E::Press, E::Drag, E::ReleasedOutside}));
    EXPECT_EQ(c.Events(), (std::vector<E>{E::Release}));
}

TEST_F(UIManagerDispatchTest, TouchThatSlidOffTheButtonInsideTheTapAreaStillTaps)
{
    AddManager(PointerMode::Touch);
    RecordingControl& button = AddControl("button", 200, 200, 100, 50);
    const int finger = m_Touches.Down(248, 200);
    Step();
    m_Touches.Move(finger, 254, 200); // off the button, 6 px from the press
    Step();
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, E::Drag, E::Tap}));
    EXPECT_TRUE(button.received.back().tapCandidate);
}

TEST_F(UIManagerDispatchTest, FirstCameraWhoseRayHitsAControlWins)
{
    BenchCamera* second = AddCamera({1000, 0, 0});
    UIManager& manager = AddManager(PointerMode::Touch, {m_MainCamera, second});
    RecordingControl& near = AddControl("near", 200, 200);
    RecordingControl& far = AddControl("far", 1200, 200);
    std::vector<POINTER_INFO> heard;
    manager.AddPointerListener(
        {&heard, [](void* list, POINTER_INFO p) { static_cast<std::vector<POINTER_INFO>*>(list)->push_back(p); }});
    m_Touches.Down(200, 200);
    Step();
    EXPECT_EQ(near.Events(), (std::vector<E>{E::Press}));
    EXPECT_TRUE(far.received.empty());
    ASSERT_EQ(heard.size(), 1u); // the second camera's record was not dispatched
    EXPECT_EQ(heard[0].camera, m_MainCamera->AsCamera());

    // Nothing under the first camera: the second one's control is reached.
    m_Controls.front()->Collider().SetEnabled(false);
    m_Touches.Down(200, 200);
    Step();
    EXPECT_EQ(far.Events(), (std::vector<E>{E::Press}));
    EXPECT_EQ(far.received[0].camera, second->AsCamera());
}

TEST_F(UIManagerDispatchTest, DidPointerHitUIClampsTheSlotAndPollsAFrameNotPolledYet)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    AddControl("button", 200, 200);
    std::vector<int> fingers;
    for (int i = 0; i < 5; ++i)
        fingers.push_back(m_Touches.Down(i == 4 ? 200.0F : 900.0F, i == 4 ? 200.0F : 100.0F * static_cast<float>(i + 1)));
    Step();
    EXPECT_TRUE(manager.DidPointerHitUI(4));
    EXPECT_TRUE(manager.DidPointerHitUI(99));
    EXPECT_FALSE(manager.DidPointerHitUI(0));
    EXPECT_FALSE(manager.DidPointerHitUI(-1)); // the ray pointer
    EXPECT_TRUE(manager.AnyPointerOverUI());

    // A query in a frame not polled yet polls it first.
    m_Touches.EndFrame();
    AdvanceFrame();
    EXPECT_TRUE(manager.DidPointerHitUI(99));
    POINTER_INFO record;
    ASSERT_TRUE(manager.GetPointer(4, 0, record));
    EXPECT_EQ(record.eventKind, E::None);
}

TEST_F(UIManagerDispatchTest, LockedInputStillDeliversReleases)
{
    AddManager(PointerMode::Touch);
    RecordingControl& button = AddControl("button", 200, 200);
    const int finger = m_Touches.Down(200, 200);
    Step();
    UIManager::get_instance()->LockInput();
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, E::Tap}));
}

TEST_F(UIManagerDispatchTest, LockedPressSendsTheOldTargetReleasedOutsideAndTargetsNothing)
{
    // A press clears the first camera's target as it starts; the old target
    // lives on in the second camera's record, which the press then reaches.
    BenchCamera* second = AddCamera({1000, 0, 0});
    UIManager& manager = AddManager(PointerMode::Mouse, {m_MainCamera, second});
    RecordingControl& a = AddControl("A", 1200, 200);
    MouseTo(200, 200, false); // A is the hover target, through the second camera
    manager.LockInput();
    MouseTo(200, 200, true);
    EXPECT_EQ(a.Events(), (std::vector<E>{E::Move, E::ReleasedOutside}));
    POINTER_INFO record;
    EXPECT_FALSE(manager.GetPointerFor(&a, record));
    MouseTo(200, 200, false); // still locked: the release finds no target to tell
    EXPECT_EQ(a.Events(), (std::vector<E>{E::Move, E::ReleasedOutside}));
}

TEST_F(UIManagerDispatchTest, LockedHoverKeepsTheOldTarget)
{
    UIManager& manager = AddManager(PointerMode::Mouse);
    RecordingControl& a = AddControl("A", 200, 200);
    RecordingControl& b = AddControl("B", 400, 200);
    MouseTo(200, 200, false);
    manager.LockInput();
    MouseTo(400, 200, false);
    EXPECT_EQ(a.Events(), (std::vector<E>{E::Move}));
    EXPECT_TRUE(b.received.empty());
    POINTER_INFO record;
    EXPECT_TRUE(manager.GetPointerFor(&a, record));
}

TEST_F(UIManagerDispatchTest, UnlockCountsDownToZeroAndSceneLoadClearsTheLock)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    manager.LockInput();
    manager.LockInput();
    manager.UnlockInput();
    EXPECT_TRUE(UIManager::blockInput);
    EXPECT_EQ(UIManager::blockInputCount, 1);
    manager.UnlockInput();
    manager.UnlockInput();
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_EQ(UIManager::blockInputCount, 0);
    manager.LockInput();
    manager.OnLevelLoaded();
    EXPECT_FALSE(UIManager::blockInput);
    EXPECT_EQ(UIManager::blockInputCount, 0);
}

TEST_F(UIManagerDispatchTest, NonUIHitsAreLoggedAndToldOncePerSlot)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    AddPlainCollider("wall", 600, 400, 200, 200);
    std::vector<POINTER_INFO> told;
    manager.AddNonUIHitCallback(
        {&told, [](void* list, POINTER_INFO p) { static_cast<std::vector<POINTER_INFO>*>(list)->push_back(p); }});
    m_Touches.Down(600, 400);
    Step();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].slot, 0);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings()[0], std::string(KitLiterals::kNonUIHitBefore) + "wall" + KitLiterals::kNonUIHitAfter);
}

TEST_F(UIManagerDispatchTest, ReleasePointerSendsReleasedOutsideAndForgetPointerTargetSendsNothing)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    RecordingControl& a = AddControl("A", 200, 200);
    RecordingControl& b = AddControl("B", 400, 200);
    m_Touches.Down(200, 200);
    m_Touches.Down(400, 200);
    Step();
    manager.ReleaseAllPointersExcept(1);
    EXPECT_EQ(a.Events(), (std::vector<E>{E::Press, E::ReleasedOutside}));
    EXPECT_FALSE(a.received.back().tapCandidate);
    EXPECT_EQ(b.Events(), (std::vector<E>{E::Press}));
    manager.ForgetPointerTarget(&b, &a);
    EXPECT_EQ(b.Events(), (std::vector<E>{E::Press}));
    POINTER_INFO record;
    ASSERT_TRUE(manager.GetPointerFor(&a, record));
    EXPECT_EQ(record.slot, 1);
}

// A script reaching the manager in its own start wakes it without starting
// it: the pointer table is made by the manager's start. Releasing and
// querying pointers then finds nothing to act on, and the first frame
// dispatches as usual.
TEST_F(UIManagerDispatchTest, AManagerWokenButNotStartedHasNoPointerToReleaseOrQuery)
{
    for (const PointerMode mode : {PointerMode::Touch, PointerMode::Mouse, PointerMode::TouchAndRay})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        UIManager& manager = AddManager(mode);
        RecordingControl& control = AddControl("A", 200, 200);
        for (int32_t slot = 0; slot < manager.get_numPointers(); ++slot)
            manager.ReleasePointer(slot);
        manager.ReleaseAllPointersExcept(0);
        manager.ForgetPointerTarget(&control);
        POINTER_INFO record;
        EXPECT_FALSE(manager.GetPointer(0, 0, record));
        EXPECT_FALSE(manager.GetPointerFor(&control, record));
        EXPECT_TRUE(control.received.empty());

        const int finger = m_Touches.Down(200, 200);
        m_MousePosition = {200, 200, 0};
        m_MouseDown = true;
        Step();
        EXPECT_EQ(control.Events(), (std::vector<E>{E::Press}));
        manager.ReleasePointer(0);
        EXPECT_EQ(control.Events(), (std::vector<E>{E::Press, E::ReleasedOutside}));
        m_Touches.Lift(finger);
        m_MouseDown = false;
        Step();
        ClearScene();
        UIManager::ClearInstance();
    }
}

// A control is forgotten as it goes; every record that points at it lets go,
// also those the dispatch does not look at this frame: a camera switched
// off, or a finger's slot that holds the control from a drag that ended.
TEST_F(UIManagerDispatchTest, AForgottenControlHearsNothingFromRecordsTheDispatchSkippedThatFrame)
{
    struct Case
    {
        const char* name;
        void (*hold)(UIManagerDispatchTest&, BenchCamera& camera, int finger);
        // Answers the finger left down.
        int (*after)(UIManagerDispatchTest&, BenchCamera& camera, int finger);
    };
    const Case cases[] = {
        // Pressed, its camera switched off, forgotten, the camera back on,
        // the finger dragged on.
        {"camera switched off",
         [](UIManagerDispatchTest&, BenchCamera& camera, int) { camera.object->SetActive(false); },
         [](UIManagerDispatchTest& t, BenchCamera& camera, int finger) {
             camera.object->SetActive(true);
             t.m_Touches.Move(finger, 1240, 220);
             return finger;
         }},
        // Dragged and dropped, so the finger's record still holds it when the
        // finger is gone; a new finger presses on a wall beside it.
        {"finger lifted after a drop", [](UIManagerDispatchTest& t, BenchCamera&, int finger) {
             t.m_Touches.Move(finger, 1230, 200);
             t.Step();
             t.m_Touches.Lift(finger);
             t.Step();
             t.Step();
         },
         [](UIManagerDispatchTest& t, BenchCamera&, int) { return t.m_Touches.Down(600, 600); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BenchCamera* second = AddCamera({1000, 0, 0});
        UIManager& manager = AddManager(PointerMode::Touch, {m_MainCamera, second});
        RecordingControl& control = AddControl("far", 1200, 200);
        control.draggable = true;
        AddPlainCollider("wall", 1600, 600, 100, 100);
        const int finger = m_Touches.Down(200, 200);
        Step();
        ASSERT_EQ(control.Events(), (std::vector<E>{E::Press}));
        c.hold(*this, *second, finger);
        // As a control that goes does: forgotten, its collider gone with it.
        manager.ForgetPointerTarget(&control);
        control.Collider().SetEnabled(false);
        control.Clear();
        const int left = c.after(*this, *second, finger);
        Step();
        Step();
        m_Touches.Lift(left);
        Step();
        EXPECT_EQ(control.Events(), std::vector<E>{});
        EXPECT_TRUE(control.dragEvents.empty());
        second->object->SetActive(true);
        ClearScene();
        UIManager::ClearInstance();
    }
}
} // namespace
} // namespace kit_test
