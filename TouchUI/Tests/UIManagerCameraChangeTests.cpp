// UI camera list changes made while the manager is busy with its pointer
// table: from a control's own input callback, in the middle of a dispatch,
// and by a script that edits the camera list itself.
#include "TouchUI/Tests/KitHarness.h"

namespace kit_test
{
namespace
{
using E = InputEvent;

// A control that changes the manager's UI cameras, once, when it hears
// one event.
class CameraChangingControl : public RecordingControl
{
public:
    using RecordingControl::RecordingControl;
    E changeOn = E::None;
    void (*change)(UIManager& manager, BenchCamera& spare) = nullptr;
    UIManager* manager = nullptr;
    BenchCamera* spare = nullptr;
    int changes = 0;

    void OnInput(POINTER_INFO ptr) override
    {
        RecordingControl::OnInput(ptr);
        if (ptr.eventKind == changeOn && change != nullptr && changes == 0)
        {
            ++changes;
            change(*manager, *spare);
        }
    }
};

class UIManagerCameraChangeTest : public KitHarness
{
};

// Every change rebuilds the pointer table at once, while the dispatch still
// works on a record of the table it started with.
struct CallbackCameraChange
{
    const char* name;
    void (*change)(UIManager& manager, BenchCamera& spare);
};
const CallbackCameraChange kCallbackCameraChanges[] = {
    {"a camera added last", [](UIManager& m, BenchCamera& spare) { m.AddCamera(spare.AsCamera(), -1, 1000.0F, 99); }},
    {"a camera added first", [](UIManager& m, BenchCamera& spare) { m.AddCamera(spare.AsCamera(), -1, 1000.0F, 0); }},
    {"the first camera replaced by itself", [](UIManager& m, BenchCamera&) { m.ReplaceCamera(0, m.uiCameraList[0].camera); }},
    {"the second camera removed", [](UIManager& m, BenchCamera&) { m.RemoveCamera(1); }},
};

// The press or tap that reaches a control stays that control's, whatever
// its callback does to the camera list: a press gives it the focus, and the
// pointer's slot (a third finger's here) is the one over the UI that frame.
// The new table starts over, so the pressed finger's lift then reaches the
// control as a plain release.
TEST_F(UIManagerCameraChangeTest, APressOrTapWhoseCallbackChangesTheCamerasFinishesOnItsOwnRecord)
{
    BenchCamera* spare = AddCamera({0, 3000, 0}); // sees no control
    for (const E changeOn : {E::Press, E::Tap})
    {
        for (const CallbackCameraChange& c : kCallbackCameraChanges)
        {
            SCOPED_TRACE(std::string(c.name) + (changeOn == E::Press ? " on the press" : " on the tap"));
            BenchCamera* second = AddCamera({1000, 0, 0});
            UIManager& manager = AddManager(PointerMode::Touch, {m_MainCamera, second});
            auto& button = AddControl<CameraChangingControl>("button", 200, 200);
            button.manager = &manager;
            button.spare = spare;
            button.changeOn = changeOn;
            button.change = c.change;
            const int first = m_Touches.Down(800, 700);
            const int other = m_Touches.Down(800, 600);
            Step();
            const int finger = m_Touches.Down(200, 200);
            Step();
            EXPECT_EQ(manager.get_KeyTarget(), &button);
            EXPECT_TRUE(manager.DidPointerHitUI(2));
            EXPECT_FALSE(manager.DidPointerHitUI(0));
            m_Touches.Lift(finger);
            Step();
            EXPECT_EQ(button.changes, 1);
            EXPECT_EQ(button.Events(), (std::vector<E>{E::Press, changeOn == E::Press ? E::Release : E::Tap}));
            if (changeOn == E::Tap)
            {
                // (A release that finds the pointer without a target reaches
                // the control but does not count as over the UI.)
                EXPECT_TRUE(manager.DidPointerHitUI(2));
                EXPECT_FALSE(manager.DidPointerHitUI(0));
            }
            POINTER_INFO record;
            EXPECT_FALSE(manager.GetPointerFor(&button, record)) << "a lifted finger holds nothing";
            m_Touches.Lift(first);
            m_Touches.Lift(other);
            Step();
            manager.set_KeyTarget(nullptr);
            ClearScene();
            UIManager::ClearInstance();
        }
    }
}

// The pointer listeners hear the record just dispatched, also when the
// control's callback removed the very camera it was reached through: the
// list is then shorter than that camera's index.
TEST_F(UIManagerCameraChangeTest, APointerListenerHearsTheDispatchedRecordWhenItsCameraWasRemoved)
{
    BenchCamera* second = AddCamera({1000, 0, 0});
    UIManager& manager = AddManager(PointerMode::Touch, {m_MainCamera, second});
    auto& far = AddControl<CameraChangingControl>("far", 1200, 200); // under the second camera only
    far.manager = &manager;
    far.spare = second;
    far.changeOn = E::Press;
    far.change = [](UIManager& m, BenchCamera&) { m.RemoveCamera(1); };
    std::vector<POINTER_INFO> heard;
    manager.AddPointerListener(
        {&heard, [](void* list, POINTER_INFO p) { static_cast<std::vector<POINTER_INFO>*>(list)->push_back(p); }});
    m_Touches.Down(200, 200);
    Step();
    EXPECT_EQ(far.Events(), (std::vector<E>{E::Press}));
    ASSERT_EQ(manager.uiCameraList.size(), 1U);
    ASSERT_EQ(heard.size(), 2U); // the first camera's record, then the second's
    EXPECT_EQ(heard[1].eventKind, E::Press);
    EXPECT_EQ(heard[1].camera, second->AsCamera());
    EXPECT_EQ(heard[1].target, &far);
}

// The camera list is a public field: a script may resize it itself, not
// through AddCamera or RemoveCamera, after the manager has started. The
// manager sees the count differ from its table's, says so once and builds
// the table again: the pointers start over, as after any camera change, and
// each record is that of the camera at its place in the list.
TEST_F(UIManagerCameraChangeTest, ACameraListResizedByAScriptRebuildsThePointerTableWithOneError)
{
    struct Case
    {
        const char* name;
        bool listsMainCamera; // at the start, before the second camera
        void (*edit)(UIManager& manager, BenchCamera& second);
    };
    const Case cases[] = {
        {"the first camera taken out", true,
         [](UIManager& m, BenchCamera&) { m.uiCameraList.erase(m.uiCameraList.begin()); }},
        {"a camera appended", false,
         [](UIManager& m, BenchCamera& second) { m.uiCameraList.emplace_back(second.AsCamera(), -1, 1000.0F); }},
    };
    for (const PointerMode mode : {PointerMode::Touch, PointerMode::Mouse})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (mode == PointerMode::Touch ? ", touches" : ", the mouse"));
            BenchCamera* second = AddCamera({1000, 0, 0});
            std::vector<BenchCamera*> cameras{m_MainCamera};
            if (c.listsMainCamera)
                cameras.push_back(second);
            else
                cameras.clear(); // the main camera is listed at awake
            UIManager& manager = AddManager(mode, cameras);
            RecordingControl& far = AddControl("far", 1200, 200); // under the second camera only
            m_MousePosition = {800, 700, 0}; // over nothing
            Step();
            const size_t errorsBefore = Errors().size();
            c.edit(manager, *second);
            const int finger = m_Touches.Down(200, 200);
            m_MousePosition = {200, 200, 0};
            m_MouseDown = true;
            Step();
            ASSERT_EQ(far.Events(), (std::vector<E>{E::Press}));
            EXPECT_EQ(far.received[0].camera, second->AsCamera());
            const std::vector<std::string> errors = Errors();
            ASSERT_EQ(errors.size(), errorsBefore + 1);
            EXPECT_EQ(errors.back(), KitLiterals::kCameraListResizedOutsideTheManager);
            POINTER_INFO record;
            EXPECT_TRUE(manager.GetPointerFor(&far, record));
            EXPECT_FALSE(manager.GetPointer(0, static_cast<int32_t>(manager.uiCameraList.size()), record));
            EXPECT_TRUE(ScriptComponentTest::LoggedExceptions().empty());
            m_Touches.Lift(finger);
            m_MouseDown = false;
            Step();
            ClearScene();
            UIManager::ClearInstance();
        }
    }
}

} // namespace
} // namespace kit_test
