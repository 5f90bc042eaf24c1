// The UI manager's set-up and polling: instances, pointer modes and slots,
// the tap area of each pointer kind, and one poll per frame.
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

// Checks how the UI manager chooses its instance, settles its pointer mode and slots, and turns
// polled input into control events. A test adds managers, cameras and controls through the
// harness, then states input in harness fields such as m_Touches, m_MousePosition, m_MouseDown and
// m_ButtonsDown. Step() runs a frame on that input, so a change is seen only by the Step() after
// it. What a control heard is read from its recorded events, and the rest from the manager's own
// getters. The harness owns the managers in m_Managers, so erasing an entry there destroys that
// manager in the middle of a test.
class UIManagerPollingTest : public KitHarness
{
};

TEST_F(UIManagerPollingTest, SecondManagerLogsAnErrorAndTheFirstStaysTheInstanceWhileBothUpdate)
{
    UIManager& first = AddManager(PointerMode::Touch);
    UIManager& second = AddManager(PointerMode::Touch);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0], KitLiterals::kSecondUIManager);
    EXPECT_EQ(UIManager::get_instance(), &first);

    RecordingControl& button = AddControl("button", 200, 200);
    m_Touches.Down(200, 200);
    Step();
    // Both managers polled the finger and delivered the press.
    EXPECT_EQ(first.get_activeCount(), 1);
    EXPECT_EQ(second.get_activeCount(), 1);
    // Each manager keeps its own pointer records, so one finger gives the button one press from
    // each of them.
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, E::Press}));
}

TEST_F(UIManagerPollingTest, InstanceFindsAndWakesTheSceneManagerWhenNoneIsRegistered)
{
    EXPECT_FALSE(UIManager::Exists());
    // Constructed directly instead of through AddManager, so the manager is in the scene but not
    // yet woken. Exists() already counts it, and the get_instance() call below has to wake it.
    m_Managers.push_back(std::make_unique<UIManager>());
    EXPECT_TRUE(UIManager::Exists());
    EXPECT_EQ(UIManager::get_instance(), m_Managers.back().get());
    EXPECT_EQ(m_Managers.back()->get_numPointers(), 5); // woken: mode and slots set
    m_Managers.clear();
    // Destroying the manager must also drop it as the instance, or this call would return a
    // dangling pointer.
    EXPECT_EQ(UIManager::get_instance(), nullptr);
}

TEST_F(UIManagerPollingTest, TheListOfManagersFollowsThemAndGoesWithTheLast)
{
    UIManager& first = AddManager(PointerMode::Touch);
    m_Managers.push_back(std::make_unique<UIManager>());
    // The list follows the order of construction and holds a manager from its constructor on: the
    // second one here was never woken.
    EXPECT_EQ(UIManager::get_sceneManagers(), (std::vector<UIManager*>{&first, m_Managers.back().get()}));
    m_Managers.erase(m_Managers.begin());
    ASSERT_EQ(UIManager::get_sceneManagers().size(), 1u);
    EXPECT_GE(UIManager::get_sceneManagers().capacity(), 1u) << "the list stays while a manager is left";
    m_Managers.clear();
    EXPECT_TRUE(UIManager::get_sceneManagers().empty());
    // Its storage goes with the last manager: made in one engine run, it
    // would otherwise be freed in a later one, which cannot give it back.
    EXPECT_EQ(UIManager::get_sceneManagers().capacity(), 0u);
}

// Outside the editor TouchAndMouse falls back to Touch, and the slots follow the device model: 5
// or 11. In the editor the mode stays and the model no longer counts: 11 touch slots and one more
// for the mouse make 12. A lone mouse has one slot that is no touch slot, while a lone ray's
// single slot is counted as one.
TEST_F(UIManagerPollingTest, PointerModesGiveTheirSlotCounts)
{
    struct Case
    {
        PointerMode mode;
        bool editor;
        const char* device;
        PointerMode expectedMode;
        int32_t slots;
        int32_t touchSlots;
    };
    const Case cases[] = {
        {PointerMode::TouchAndMouse, false, "iPhone6,1", PointerMode::Touch, 5, 5},
        {PointerMode::TouchAndMouse, false, KitLiterals::kElevenTouchDeviceModel, PointerMode::Touch, 11, 11},
        {PointerMode::TouchAndMouse, true, "iPhone6,1", PointerMode::TouchAndMouse, 12, 11},
        {PointerMode::Mouse, false, "iPhone6,1", PointerMode::Mouse, 1, 0},
        {PointerMode::TouchAndRay, false, "iPhone6,1", PointerMode::TouchAndRay, 5, 5},
        {PointerMode::Ray, false, "iPhone6,1", PointerMode::Ray, 1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // The editor flag and the device model must be stated before AddManager: no frame runs in
        // this test, so mode and slot counts are already settled when it returns.
        m_IsEditor = c.editor;
        m_DeviceModel = c.device;
        // The manager of the case before has to go first, or the new one would be a second manager
        // and log an error.
        m_Managers.clear();
        UIManager& manager = AddManager(c.mode);
        EXPECT_EQ(manager.pointerMode, c.expectedMode);
        EXPECT_EQ(manager.get_numPointers(), c.slots);
        EXPECT_EQ(manager.get_touchSlotCount(), c.touchSlots);
    }
}

TEST_F(UIManagerPollingTest, SixTouchesPollFiveAndFingersBeyondTheSlotsShareTheLastSlot)
{
    UIManager& manager = AddManager(PointerMode::TouchAndMouse);
    ASSERT_EQ(manager.pointerMode, PointerMode::Touch);
    std::vector<int> fingers;
    for (int i = 0; i < 6; ++i)
        fingers.push_back(m_Touches.Down(100.0F + 50.0F * static_cast<float>(i), 600));
    Step();
    // Six fingers are down but only five are polled, one for each slot. Two more fingers below
    // leave the count at five.
    EXPECT_EQ(manager.get_activeCount(), 5);
    for (int i = 6; i < 8; ++i)
        fingers.push_back(m_Touches.Down(100.0F + 50.0F * static_cast<float>(i), 600));
    Step();
    EXPECT_EQ(manager.get_activeCount(), 5);

    // Fingers 0-4 lift: the table's next frame holds fingers 5, 6 and 7,
    // and every one of them lands in the last slot, 4.
    for (int i = 0; i < 5; ++i)
        m_Touches.Lift(fingers[static_cast<size_t>(i)]);
    // Two frames are needed: the first still polls the lifted fingers so that they can end, and
    // the second finds only fingers 5, 6 and 7 in the table.
    Step();
    Step();
    // The count is of fingers polled, not of slots in use: three fingers share slot 4 and still
    // count as three.
    EXPECT_EQ(manager.get_activeCount(), 3);
    POINTER_INFO record;
    ASSERT_TRUE(manager.GetPointer(4, 0, record));
    EXPECT_EQ(record.slot, 4);
    // The last finger polled (id 7) wrote the shared slot.
    EXPECT_FLOAT_EQ(record.pointerPos.x, 100.0F + 50.0F * 7.0F);
    EXPECT_FALSE(manager.GetPointer(0, 0, record)); // not among this frame's pointers
}

// The mouse's tap area includes its edge and works in both directions: 8 and -8 pixels still end
// in a tap, 8.5 does not.
TEST_F(UIManagerPollingTest, MouseDragOfEightPixelsStaysATapAndEightAndAHalfDoesNot)
{
    struct Case
    {
        float dx;
        E expectedEnd;
    };
    for (const Case& c : {Case{8.0F, E::Tap}, Case{8.5F, E::Release}, Case{-8.0F, E::Tap}})
    {
        SCOPED_TRACE(c.dx);
        ClearScene();
        // The control is 400 wide around x 500, so even 508.5 is well inside it. The failed tap
        // therefore ends as Release and not as a release outside the control.
        RecordingControl& button = AddControl("wide", 500, 400, 400, 100);
        AddManager(PointerMode::Mouse);
        m_MousePosition = {500, 400, 0};
        Step();
        m_MouseDown = true;
        Step();
        m_MousePosition = {500 + c.dx, 400, 0};
        Step();
        m_MouseDown = false;
        Step();
        const std::vector<E> events = button.Events();
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events.back(), c.expectedEnd);
        EXPECT_EQ(button.received.back().tapCandidate, c.expectedEnd == E::Tap);
    }
}

// Leaving the tap area is final for that touch. Nine pixels end the tap candidacy, and coming back
// to the very point of the press does not restore it.
TEST_F(UIManagerPollingTest, TouchMovedNinePixelsAndBackEndsWithRelease)
{
    AddManager(PointerMode::Touch);
    RecordingControl& button = AddControl("button", 300, 300, 200, 100);
    const int finger = m_Touches.Down(300, 300);
    Step();
    m_Touches.Move(finger, 309, 300);
    Step();
    m_Touches.Move(finger, 300, 300);
    Step();
    m_Touches.Lift(finger);
    Step();
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, E::Drag, E::Drag, E::Release}));
    // A press has no earlier position to measure from, so its delta is zero.
    EXPECT_EQ(button.received[0].delta.x, 0.0F);
    EXPECT_FALSE(button.received.back().tapCandidate);
}

TEST_F(UIManagerPollingTest, RayPointerPressedByActionStateGivesPressThenTap)
{
    UIManager& manager = AddManager(PointerMode::Ray);
    // With no button name set, the action state is the only thing that can press the ray pointer.
    manager.rayButtonName.clear();
    m_MainCamera->MoveTo({600, 300, -100});
    RecordingControl& button = AddControl("button", 600, 300);
    Step();
    manager.set_actionState(1);
    Step();
    EXPECT_EQ(manager.get_actionState(), 0); // a press for exactly one poll
    Step();
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Move, E::Press, E::Tap}));
    // The ray's own record carries slot -1, not the number of a finger's slot.
    EXPECT_EQ(manager.rayPointer.slot, -1);
}

// The distance is measured from the press and not from the frame before. The camera only shifts
// sideways, so the point on its ray shifts by the same amount: from 600 to 601 is 1 unit, from 600
// to 603 is 3. The control is 200 wide, so the ray stays on it and the end is a plain Release.
TEST_F(UIManagerPollingTest, RayPointerMovedBeyondItsDragDistanceReleases)
{
    UIManager& manager = AddManager(PointerMode::Ray);
    manager.rayLength = 100.0F; // the pointer's position: 100 units along its ray
    m_MainCamera->MoveTo({600, 300, -100});
    RecordingControl& button = AddControl("button", 600, 300, 200, 200);
    m_ButtonsDown[KitLiterals::kDefaultRayButtonName] = true;
    Step();
    m_MainCamera->MoveTo({601, 300, -100}); // 1 unit: inside the 2-unit tap area
    Step();
    m_MainCamera->MoveTo({603, 300, -100}); // 3 units: outside
    Step();
    m_ButtonsDown.clear();
    Step();
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, E::Drag, E::Drag, E::Release}));
    EXPECT_TRUE(button.received[1].tapCandidate);
    EXPECT_FALSE(button.received[2].tapCandidate);
}

TEST_F(UIManagerPollingTest, TwoUpdatesInOneFramePollOnce)
{
    UIManager& manager = AddManager(PointerMode::Touch);
    RecordingControl& button = AddControl("button", 200, 200);
    m_Touches.Down(200, 200);
    Step();
    manager.Update();
    manager.Update();
    // A held finger that is polled again reports None, as the next frame shows, so a second poll
    // within this frame would have added an event here.
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press}));
    Step(); // a new frame polls again: the finger is held
    EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, E::None}));
}

TEST_F(UIManagerPollingTest, CameraListOperationsClampTheirIndexAndRebuildThePointers)
{
    BenchCamera* second = AddCamera({0, 0, 0});
    BenchCamera* third = AddCamera({0, 0, 0});
    UIManager& manager = AddManager(PointerMode::Touch, {m_MainCamera, second});
    // Index 99 is clamped to the end of the list, giving main, second, third. Below, -5 removes
    // entry 0, leaving second and third, and 10 replaces the last entry, leaving second and main.
    manager.AddCamera(third->AsCamera(), 4, 50.0F, 99);
    ASSERT_EQ(manager.CameraCount(), 3);
    EXPECT_EQ(manager.uiCameraList[2].camera, third->AsCamera());
    EXPECT_EQ(manager.uiCameraList[2].layers, 4);
    manager.RemoveCamera(-5);
    EXPECT_EQ(manager.uiCameraList[0].camera, second->AsCamera());
    manager.ReplaceCamera(10, m_MainCamera->AsCamera());
    EXPECT_EQ(manager.uiCameraList[1].camera, m_MainCamera->AsCamera());
}

TEST_F(UIManagerPollingTest, MousePollingDropsADestroyedCameraAndGoesOnWithTheRebuiltList)
{
    BenchCamera* dead = AddCamera();
    BenchCamera* last = AddCamera({2000, 0, 0});
    UIManager& manager = AddManager(PointerMode::Mouse, {m_MainCamera, dead, last});
    // The last camera stands at x 2000, so the mouse at 300 points to 2300 through it. Only that
    // camera can bring the press to this control.
    RecordingControl& far = AddControl("far", 2300, 300);
    Step();
    dead->Destroy();
    m_MousePosition = {300, 300, 0};
    m_MouseDown = true;
    Step();
    // The dead camera left the list and every record restarted empty: the
    // press of this frame is gone, and the loop went on over the shorter list.
    EXPECT_EQ(manager.CameraCount(), 2);
    EXPECT_EQ(manager.uiCameraList[1].camera, last->AsCamera());
    EXPECT_TRUE(far.received.empty());
    Step(); // the button still held reads as a new press
    EXPECT_EQ(far.Events(), (std::vector<E>{E::Press}));
    EXPECT_EQ(far.received[0].camera, last->AsCamera());
}

// The first UI camera destroyed by the game: it casts no ray, and the
// fingers and the mouse still reach a control through the camera after it.
TEST_F(UIManagerPollingTest, AFirstCameraDestroyedLeavesThePointersToTheCamerasAfterIt)
{
    for (const PointerMode mode : {PointerMode::Mouse, PointerMode::Touch})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        BenchCamera* first = AddCamera();
        AddManager(mode, {first, m_MainCamera});
        RecordingControl& button = AddControl("button", 300, 300);
        // One frame runs while the first camera is alive, so it is lost from a manager already
        // polling and not from one being set up.
        Step();
        first->Destroy();
        int finger = -1;
        if (mode == PointerMode::Touch)
            finger = m_Touches.Down(300, 300);
        m_MousePosition = {300, 300, 0};
        m_MouseDown = mode == PointerMode::Mouse;
        // This is the only frame with the pointer down, so the press must survive the dead first
        // camera. A destroyed camera further down the list costs the mouse that frame's press
        // instead, as the test above shows.
        EXPECT_EQ(DurnexTest::RaisedBy([&] { Step(); }), nullptr);
        if (finger >= 0)
            m_Touches.Lift(finger);
        m_MouseDown = false;
        EXPECT_EQ(DurnexTest::RaisedBy([&] { Step(); }), nullptr);
        const std::vector<E> heard = button.Events();
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.front(), E::Press);
        EXPECT_EQ(heard.back(), E::Tap);
        for (const POINTER_INFO& record : button.received)
        {
            EXPECT_EQ(record.camera, m_MainCamera->AsCamera());
        }
        ClearScene();
        UIManager::ClearInstance();
    }
}

TEST_F(UIManagerPollingTest, PointerModeOutOfRangeLogsAndPollsNothing)
{
    RecordingControl& button = AddControl("button", 200, 200);
    // The cast gives a mode outside the enumeration. A finger and the mouse are then both pressed
    // over the button, so polling either of them would leave a record.
    UIManager& manager = AddManager(static_cast<PointerMode>(9));
    m_Touches.Down(200, 200);
    m_MousePosition = {200, 200, 0};
    m_MouseDown = true;
    Step();
    const std::vector<std::string> errors = Errors();
    // The message is searched for among the logged errors, so the test does not depend on how
    // often it is logged or on what else is.
    EXPECT_NE(std::find(errors.begin(), errors.end(), KitLiterals::kPointerModeOutOfRange), errors.end());
    EXPECT_TRUE(button.received.empty());
    EXPECT_EQ(manager.get_activeCount(), 0);
}
} // namespace
} // namespace kit_test
