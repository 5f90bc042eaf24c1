// The pointer module base, the standalone module and the touch module over
// the engine's real input: fingers on the touch table, keys and mouse
// buttons through the input manager, unscaled time from the time manager
// on a replaced clock. What lies under a pointer comes from a raycaster the
// test sets.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptUI/Events/InputModules.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace InputModuleTests
{
using namespace UITestScene;
using ScriptUI::NavDirection;
using ScriptUI::PointerEventInfo;
using ScriptUI::StandaloneInputModule;
using ScriptUI::TouchInputModule;
using ScriptUI::UIEventRouter;
using ScriptUI::UIRaycastHit;

namespace
{
// Time stands still unless a test or Frame adds to now, so the waits in these tests are exact and
// take no real time.
struct StepClock final : MonotonicClockSource
{
    double NowSeconds() override { return now; }
    double now = 50.0;
};

constexpr int32_t kRightArrow = 275;
constexpr int32_t kReturn = 13;
constexpr int32_t kEscape = 27;
// The mouse button is set through SetKeyState just like a keyboard key, so one call drives both.
constexpr int32_t kLeftMouseKey = 323;

// Each test sets the input state first (touches, keys, what lies under the pointer), then calls
// Frame once to let the router see it, then reads the event log. The log keeps growing over
// frames, so tests clear ReceivedEvents before the step they want to look at alone.
class InputModuleTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so the failure has
        // to be asked for here before anything is built on the base.
        if (HasFatalFailure())
            return;
        m_Clock.reset();
        // The clock is in place before the time manager is made, so the first AdvanceFrameTime
        // already works on the test's 50.0 and not on real time.
        SetMonotonicClockSource(&m_Real);
        m_Time.emplace(kTimeManagerSlot);
        m_Time->Get()->AdvanceFrameTime();
        m_Input.emplace(kInputManagerSlot);
        RegisterTouchScriptCalls();
        m_Touches.Start(320, 480);
        m_RouterObject = MakeRect("Router");
        m_Router = m_RouterObject->AddComponent<UIEventRouter>();
        m_Caster = MakeRect("Caster")->AddComponent<FixedRaycaster>();
    }
    // Takes things down in the reverse order of SetUp. The tests' clock is a member of this
    // fixture, so the global clock source has to let go of it before the fixture is destroyed.
    // googletest calls TearDown even when SetUp stopped early; resetting an optional that was
    // never filled does nothing.
    void TearDown() override
    {
        m_Touches.Stop();
        m_Input.reset();
        m_Time.reset();
        SetMonotonicClockSource(nullptr);
        Fixture::TearDown();
    }
    // What the raycaster reports under every pointer from now on.
    void Under(Ref<E::GameObject> object)
    {
        // The list is emptied first, so there is at most one hit. A null object leaves it empty,
        // which means that nothing lies under any pointer.
        m_Caster->hits->Clear();
        if (object)
        {
            // Only the hit object is filled in; the braces leave the other fields at their default
            // values.
            UIRaycastHit hit{};
            hit.m_HitObject = object;
            m_Caster->hits->Add(hit);
        }
    }
    // One frame: time moves on, the touches and keys of the frame are
    // reported, the router runs, the input frame closes.
    void Frame(double seconds = 0.05)
    {
        // The clock has to move before AdvanceFrameTime, or the router would run with the time of
        // the frame before. The default step of 0.05 s is shorter than the 0.1 s navigation
        // repeat, so tests that depend on the repeat gate pass their own step.
        m_Real.now += seconds;
        m_Time->Get()->AdvanceFrameTime();
        m_Touches.EndFrame();
        m_Input->Get()->ProcessInput();
        // The router runs after the touches and keys are reported and before the input frame
        // closes, so a key or finger changed just before calling Frame is seen as new in exactly
        // this update.
        Script([&] { m_Router->Update(); });
        m_Input->Get()->EndFrame();
    }
    // Joins the log with single spaces in the order received and gives an empty string for an
    // empty log. Comparing with it checks the order and also that nothing else was sent.
    static std::string Events()
    {
        std::string text;
        for (const std::string& event : ReceivedEvents())
            text += (text.empty() ? "" : " ") + event;
        return text;
    }
    // Compares whole entries of the form event:object, so the same event on another object does
    // not count. Used where the order or the other events in the log do not matter.
    int Count(const std::string& event) const
    {
        int count = 0;
        for (const std::string& seen : ReceivedEvents())
            count += seen == event ? 1 : 0;
        return count;
    }
    // Uses up one frame on activation, so a finger put down after this call is handled by the next
    // Frame.
    Ref<TouchInputModule> AddTouchModule()
    {
        Ref<TouchInputModule> module = m_RouterObject->AddComponent<TouchInputModule>();
        Frame(); // activates; processes from the next frame
        return module;
    }

    // Handed to the clock source by address, so it must stay alive until TearDown has set the
    // source back to null.
    StepClock m_Real;
    // The managers are held as optionals so that SetUp and TearDown decide when they come and go;
    // as plain members they would live exactly as long as the fixture object.
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    TouchInjector m_Touches;
    Ref<E::GameObject> m_RouterObject;
    Ref<UIEventRouter> m_Router;
    // One hit list serves all pointers: changing it with Under moves what lies beneath each finger
    // and the mouse together.
    Ref<FixedRaycaster> m_Caster;
};

TEST_F(InputModuleTest, ATouchFirstSeenEndedHoversPressesClicksAndLeavesInOneFrame)
{
    Ref<TouchInputModule> module = AddTouchModule();
    ASSERT_EQ(m_Router->get_activeModule().Get(), module.Get());
    Ref<E::GameObject> target = MakeRect("Target");
    target->AddComponent<RecordingReceiver>();
    Under(target);
    // The finger goes down and up before any frame runs, so the module's first sight of this touch
    // is already its end. It must still send the whole sequence, or a very quick tap would be
    // lost.
    const int finger = m_Touches.Down(10.0F, 20.0F);
    m_Touches.Lift(finger);
    Frame();
    // The order matters: hover comes before the press, the release before the click, and leaving
    // comes last, when the record is given up.
    EXPECT_EQ(Events(), "HoverEnter:Target PressDown:Target DragCandidate:Target PressUp:Target PressClick:Target HoverExit:Target");
    EXPECT_EQ(module->pointerRecords->get_Count(), 0) << "its record went with it";
}

TEST_F(InputModuleTest, ACancelledTouchEndsLikeALiftedOneAndTwoFingersKeepTheirOwnSequences)
{
    AddTouchModule();
    Ref<E::GameObject> a = MakeRect("A");
    Ref<E::GameObject> b = MakeRect("B");
    a->AddComponent<ButtonReceiver>();
    b->AddComponent<ButtonReceiver>();
    Under(a);
    const int first = m_Touches.Down(10.0F, 10.0F);
    Frame();
    // Both fingers share the raycaster, so from here the first finger lies over B as well. Its
    // press on A must not move with it.
    Under(b);
    const int second = m_Touches.Down(100.0F, 100.0F);
    Frame();
    EXPECT_EQ(Events(), "PressDown:A PressDown:B") << "the first finger's hit moved, its press stays";
    ReceivedEvents().clear();
    // A click needs the release to be over the object that was pressed, so A is put back under the
    // pointer before the first finger ends.
    Under(a);
    m_Touches.Cancel(first);
    Frame();
    EXPECT_EQ(Count("PressUp:A"), 1);
    EXPECT_EQ(Count("PressClick:A"), 1) << "a cancelled touch is released like an ended one";
    EXPECT_EQ(Count("PressUp:B"), 0) << "the other finger is still down";
    ReceivedEvents().clear();
    // The frame before left A under both fingers; B has to be back for the second finger's release
    // to count as a click.
    Under(b);
    m_Touches.Lift(second);
    Frame();
    EXPECT_EQ(Events(), "PressUp:B PressClick:B");
}

TEST_F(InputModuleTest, ATouchDraggedOffItsButtonReleasesItAtTheDragStartAndClicksNothing)
{
    AddTouchModule();
    m_Router->set_dragThresholdPixels(5);
    Ref<E::GameObject> panel = MakeRect("Panel");
    Ref<E::GameObject> button = MakeRect("Button", panel);
    // The button takes the press but no drag, so the search for a drag target goes up to its
    // parent. Press target and drag target therefore differ, which is what makes the drag start
    // give up the press.
    panel->AddComponent<DragReceiver>();
    button->AddComponent<ButtonReceiver>();
    Under(button);
    const int finger = m_Touches.Down(100.0F, 100.0F);
    Frame();
    EXPECT_EQ(Events(), "PressDown:Button DragCandidate:Panel");
    ReceivedEvents().clear();
    m_Touches.Move(finger, 104.0F, 100.0F);
    Frame();
    EXPECT_EQ(Events(), "") << "4 pixels: no drag yet";
    // This is one pixel further than the last frame but five from the press point at 100. The
    // distance is measured from the press, not from frame to frame, and reaching the threshold
    // exactly is enough: 105 - 100 = 5.
    m_Touches.Move(finger, 105.0F, 100.0F);
    Frame();
    // The button is released between the drag's start and its first move, all in one frame, so it
    // does not stay pressed while the panel is dragged.
    EXPECT_EQ(Events(), "DragStart:Panel PressUp:Button DragMove:Panel") << "5 pixels from the press point";
    ReceivedEvents().clear();
    m_Touches.Lift(finger);
    Frame();
    // The raycaster still reports the button here, so the click is missing because the drag start
    // took the press away, not because the finger is over something else.
    EXPECT_EQ(Count("PressClick:Button"), 0);
    EXPECT_EQ(Count("DragStop:Panel"), 1);
}

TEST_F(InputModuleTest, PressesOnOneTargetCountAStreakWithinThreeTenthsOfASecond)
{
    Ref<TouchInputModule> module = AddTouchModule();
    Ref<E::GameObject> target = MakeRect("Target");
    target->AddComponent<ClickOnlyReceiver>();
    bool created = false;
    // The record is fetched once and used for all four presses, since the streak is kept on it.
    // The test calls the press handling directly, with no router update, so it can set the gaps
    // between presses exactly.
    Ref<PointerEventInfo> record = module->GetPointerRecord(-1, true, created);
    // No raycast runs in this test, so the hit is written into the record by hand.
    record->pointerCurrentRaycast.m_HitObject = target;
    const struct
    {
        // Seconds since the press before, not since the start. With the limit of 0.3 s: 0.25
        // continues the streak to 2, 0.35 is too late and starts again at 1, and 0.1 after that
        // gives 2.
        double after;
        int32_t streak;
    } presses[] = {{0.0, 1}, {0.25, 2}, {0.35, 1}, {0.1, 2}};
    for (const auto& press : presses)
    {
        m_Real.now += press.after;
        m_Time->Get()->AdvanceFrameTime();
        Script([&] { module->ProcessPointerPress(record, true, true, false); });
        EXPECT_EQ(record->clickStreak, press.streak) << press.after;
        // Press and release come in the same call, so no press target may be left over for the
        // next round.
        EXPECT_EQ(record->get_pressTarget().Get(), nullptr);
    }
    EXPECT_EQ(Count("PressClick:Target"), 4) << "a click-only object takes the press";
}

TEST_F(InputModuleTest, HeldNavigationRepeatsAtTheActionRateAndAFreshPressGoesAtOnce)
{
    Ref<StandaloneInputModule> module = m_RouterObject->AddComponent<StandaloneInputModule>();
    module->activateOnMobile = true;
    Ref<E::GameObject> selected = MakeRect("Selected");
    selected->AddComponent<RecordingReceiver>();
    // Set before the first frame, because the module selects it when it is activated.
    m_Router->set_firstSelection(selected);
    Frame();
    ASSERT_EQ(m_Router->get_activeModule().Get(), module.Get());
    EXPECT_EQ(m_Router->get_currentSelection().Get(), selected.Get()) << "activation selects the first selection";
    ReceivedEvents().clear();

    // Ten frames of 0.03 s with the key held. The first sends at 0.03; at 0.12 only 0.09 s have
    // passed, so the second send waits for the frame at 0.15. A fourth could not come before 0.33,
    // and the last frame is at 0.30, which leaves three.
    m_Input->Get()->SetKeyState(kRightArrow, true);
    for (int i = 0; i < 10; ++i)
        Frame(0.03);
    EXPECT_EQ(Count("Navigate:Selected"), 3) << "at once, then after each 0.1 s of 0.3 s";
    // The tick to the selected object does not pass the repeat gate; it comes once in each frame.
    EXPECT_EQ(Count("SelectedTick:Selected"), 10);
    m_Input->Get()->SetKeyState(kRightArrow, false);
    // A frame with the key up is needed so that the next press counts as a new one. Release and
    // press together take 0.035 s, well under the repeat interval of 0.1 s.
    Frame(0.025);
    m_Input->Get()->SetKeyState(kRightArrow, true);
    ReceivedEvents().clear();
    Frame(0.01);
    EXPECT_EQ(Count("Navigate:Selected"), 1) << "a fresh press goes through the repeat gate";
    EXPECT_EQ(module->GetAxisInfo(1.0F, 0.0F, 0.6F)->navDirection, NavDirection::Right);
    m_Input->Get()->SetKeyState(kRightArrow, false);

    ReceivedEvents().clear();
    // Both keys go down in the same frame to fix the order: tick, then submit, then cancel. The
    // arrow key is already up, so no navigation comes between.
    m_Input->Get()->SetKeyState(kReturn, true);
    m_Input->Get()->SetKeyState(kEscape, true);
    Frame(0.2);
    EXPECT_EQ(Events(), "SelectedTick:Selected SubmitAction:Selected CancelAction:Selected");
    m_Input->Get()->SetKeyState(kReturn, false);
    m_Input->Get()->SetKeyState(kEscape, false);

    m_Router->set_navigationEnabled(false);
    m_Input->Get()->SetKeyState(kReturn, true);
    ReceivedEvents().clear();
    Frame(0.2);
    EXPECT_EQ(Events(), "SelectedTick:Selected") << "without navigation only the tick is sent";
}

TEST_F(InputModuleTest, AConsumedTickBlocksNavigationAndAnIdleMouseDoesNothing)
{
    Ref<StandaloneInputModule> module = m_RouterObject->AddComponent<StandaloneInputModule>();
    module->activateOnMobile = true;
    Ref<E::GameObject> selected = MakeRect("Selected");
    Ref<RecordingReceiver> receiver = selected->AddComponent<RecordingReceiver>();
    m_Router->set_firstSelection(selected);
    Frame();
    // Switched on only after the activation frame, so it affects just the tick of the next one.
    receiver->consumes = true;
    // The object lies under the mouse, so a hover event would show up in the log if the unmoved
    // mouse were processed.
    Under(selected);
    ReceivedEvents().clear();
    m_Input->Get()->SetKeyState(kReturn, true);
    Frame(0.2);
    EXPECT_EQ(Events(), "SelectedTick:Selected") << "consumed: no submit, and the still mouse sends no hover";
    m_Input->Get()->SetKeyState(kReturn, false);
    receiver->consumes = false;

    ReceivedEvents().clear();
    // The button going down is enough to have the mouse processed without any movement. Hover
    // enter comes in this frame because the idle frames before sent none.
    m_Input->Get()->SetKeyState(kLeftMouseKey, true);
    Frame(0.2);
    EXPECT_EQ(Count("PressDown:Selected"), 1) << "a mouse press is processed";
    EXPECT_EQ(Count("HoverEnter:Selected"), 1);
}
// A raw axis value on a fresh press of the axis's button is sent as its
// sign; held, once the repeat gate opens, it goes as it is and its length
// stays below the dead zone. The axis is a stick at 0.3 with a key entry of
// the same name whose two keys, pressed together, make the press without
// moving the value.
TEST_F(InputModuleTest, ARawThreeTenthsOnAFreshPressIsSentAsOneAndHeldAsItIs)
{
    constexpr int32_t kKeyJ = 106;
    constexpr int32_t kKeyK = 107;
    InputAxis stick;
    stick.m_Name = "Nudge";
    stick.type = InputAxis::kJoystickAxis;
    stick.axis = 3;
    // A sensitivity of 1 and no dead range on the axis itself let the 0.3 through unchanged, so
    // any change seen later comes from the module.
    stick.sensitivity = 1.0F;
    stick.dead = 0.0F;
    InputAxis keys;
    keys.m_Name = "Nudge";
    keys.positiveButton = kKeyJ;
    keys.negativeButton = kKeyK;
    m_Input->Get()->GetAxes().push_back(stick);
    m_Input->Get()->GetAxes().push_back(keys);
    Ref<StandaloneInputModule> module = m_RouterObject->AddComponent<StandaloneInputModule>();
    module->activateOnMobile = true;
    // The module gets this name only after both axis entries exist and before the first frame in
    // which it runs.
    module->horizontalAxisName = S("Nudge");
    Ref<E::GameObject> selected = MakeRect("Selected");
    selected->AddComponent<RecordingReceiver>();
    m_Router->set_firstSelection(selected);
    Frame();
    ASSERT_EQ(m_Router->get_activeModule().Get(), module.Get());
    ReceivedEvents().clear();

    // The second argument matches the axis number of the stick entry above.
    m_Input->Get()->SetJoystickAxis(1, 3, 0.3F);
    m_Input->Get()->SetKeyState(kKeyJ, true);
    m_Input->Get()->SetKeyState(kKeyK, true);
    Frame(0.2);
    ASSERT_EQ(Count("Navigate:Selected"), 1);
    // The cached info is read through the pointer below, so a missing one must end the test here.
    ASSERT_TRUE(module->m_CachedAxisInfo);
    // The stick gives 0.3, but the keys went down in this frame, so the module sends the sign of
    // 0.3, which is 1. That lies beyond 0.6 and gives a direction.
    EXPECT_EQ(module->m_CachedAxisInfo->navVector.x, 1.0F) << "the fresh press sends the sign";
    EXPECT_EQ(module->m_CachedAxisInfo->navVector.y, 0.0F);
    EXPECT_EQ(module->m_CachedAxisInfo->navDirection, NavDirection::Right);

    // The keys are still down, so this is no fresh press; 0.2 s is longer than the 0.1 s repeat
    // interval, so the gate is open again. The event is sent even though its direction comes out
    // as None.
    Frame(0.2);
    EXPECT_EQ(Count("Navigate:Selected"), 2) << "held: the value itself once the gate is open";
    EXPECT_FLOAT_EQ(module->m_CachedAxisInfo->navVector.x, 0.3F);
    EXPECT_EQ(module->m_CachedAxisInfo->navDirection, NavDirection::None) << "0.3 lies inside the dead zone of 0.6";
    m_Input->Get()->SetKeyState(kKeyJ, false);
    m_Input->Get()->SetKeyState(kKeyK, false);
    m_Input->Get()->SetJoystickAxis(1, 3, 0.0F);
}

// The wheel goes to the nearest object above the pointer that takes it, once
// per frame with a scroll; a still mouse without one sends nothing.
TEST_F(InputModuleTest, TheWheelReachesTheNearestScrollHandlerAboveThePointer)
{
    Ref<StandaloneInputModule> module = m_RouterObject->AddComponent<StandaloneInputModule>();
    module->activateOnMobile = true;
    Ref<E::GameObject> list = MakeRect("List");
    Ref<E::GameObject> row = MakeRect("Row", list);
    list->AddComponent<RecordingReceiver>();
    // The row takes clicks but no scrolling, so the wheel event has to pass it and reach its
    // parent.
    row->AddComponent<ClickOnlyReceiver>();
    Under(row);
    Frame();
    ASSERT_EQ(m_Router->get_activeModule().Get(), module.Get());
    ReceivedEvents().clear();
    m_Input->Get()->MouseScrollDelta() = Vector2f(0.0F, 2.0F);
    Frame();
    EXPECT_EQ(Count("ScrollWheel:List"), 1);
    // The pointer is over the row, yet the list gets the hover as well: entering an object also
    // enters its parents.
    EXPECT_EQ(Count("HoverEnter:List"), 1) << "a scrolling mouse is processed, hover included";
    Ref<ScriptUI::PointerEventInfo> left = module->LastPointerRecord(-1);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->scrollAmount.y, 2.0F);
    ReceivedEvents().clear();
    Frame();
    // The scroll set above counted for one frame only. The log can be wholly empty because nothing
    // is selected in this test, so there is no tick either.
    EXPECT_EQ(Events(), "") << "no scroll, no movement, no button: nothing";
}

// A drag released over another object drops onto the nearest object there
// that takes drops; the dragged object hears the drag stop, nothing clicks.
TEST_F(InputModuleTest, ADragReleasedOverAnotherObjectDropsOntoIt)
{
    AddTouchModule();
    m_Router->set_dragThresholdPixels(5);
    Ref<E::GameObject> source = MakeRect("Source");
    Ref<E::GameObject> slot = MakeRect("Slot");
    // The icon has no receiver of its own, so the drop must be passed up to the slot.
    Ref<E::GameObject> icon = MakeRect("Icon", slot);
    source->AddComponent<DragReceiver>();
    slot->AddComponent<RecordingReceiver>();
    Under(source);
    const int finger = m_Touches.Down(100.0F, 100.0F);
    Frame();
    m_Touches.Move(finger, 120.0F, 100.0F);
    Frame();
    EXPECT_EQ(Count("DragStart:Source"), 1);
    // The finger now lies over the icon while the drag still belongs to the source, which took the
    // press.
    Under(icon);
    m_Touches.Move(finger, 160.0F, 100.0F);
    Frame();
    ReceivedEvents().clear();
    m_Touches.Lift(finger);
    Frame();
    EXPECT_EQ(Count("DropOnto:Slot"), 1) << "up from the icon under the finger";
    EXPECT_EQ(Count("DragStop:Source"), 1);
    // The press was made on the source, so the slot must not see the release as a click.
    EXPECT_EQ(Count("PressClick:Slot"), 0);

    // Released over nothing that takes drops: no drop, the drag still stops.
    Under(MakeRect("Bare"));
    const int second = m_Touches.Down(100.0F, 100.0F);
    // The raycaster is asked only while a frame runs, so what is set last before Frame counts:
    // this press begins on the source. The finger is also over the source when it lifts, so the
    // slot gets no drop.
    Under(source);
    Frame();
    m_Touches.Move(second, 130.0F, 100.0F);
    Frame();
    ReceivedEvents().clear();
    m_Touches.Lift(second);
    Frame();
    EXPECT_EQ(Count("DropOnto:Slot"), 0);
    EXPECT_EQ(Count("DragStop:Source"), 1);
}

// Over UI means a record for that pointer hovering something; asking makes
// no record. The router answers false without an active module.
TEST_F(InputModuleTest, APointerIsOverTheUIWhileItsRecordHoversSomething)
{
    EXPECT_FALSE(m_Router->IsPointerOverUI()) << "no active module";
    Ref<TouchInputModule> module = AddTouchModule();
    Ref<E::GameObject> target = MakeRect("Target");
    target->AddComponent<RecordingReceiver>();
    // No finger is down yet, so there is no record with this id. The answer must be false without
    // creating one, or asking alone would leave records behind.
    EXPECT_FALSE(m_Router->IsPointerOverUI(0));
    EXPECT_EQ(module->pointerRecords->get_Count(), 0) << "asking made no record";
    Under(target);
    const int finger = m_Touches.Down(50.0F, 60.0F);
    Frame();
    EXPECT_TRUE(m_Router->IsPointerOverUI(finger));
    // The router passes the question on to its active module, so both must agree.
    EXPECT_TRUE(module->IsPointerOverUI(finger));
    EXPECT_FALSE(m_Router->IsPointerOverUI()) << "the left mouse pointer has no record";
    EXPECT_EQ(module->pointerRecords->get_Count(), 1);
    // The finger stays down and keeps its record, but with nothing under it the record's hover
    // target becomes empty.
    Under(nullptr);
    m_Touches.Move(finger, 55.0F, 60.0F);
    Frame();
    EXPECT_FALSE(m_Router->IsPointerOverUI(finger)) << "the finger left the target";
    m_Touches.Lift(finger);
    Frame();
    // False for another reason than before: lifting the finger removed its record.
    EXPECT_FALSE(m_Router->IsPointerOverUI(finger));
}

// The text forms: the router's selection line, two empty lines and the
// active module's text; the touch module's line per finger with the record's
// eight lines; the mouse module's label and a line per pointer.
TEST_F(InputModuleTest, TheTextFormsShowTheSelectionTheModuleAndEachPointersRecord)
{
    const auto text = [](Ref<System::String> value) { return Durnex::StringToUtf8(value); };
    // With nothing selected the value after the label is empty. The first line break ends that
    // line and the next two are the empty lines.
    EXPECT_EQ(text(m_Router->DescribeState()), "Selected: \n\n\nNo module");
    Ref<TouchInputModule> module = AddTouchModule();
    Ref<E::GameObject> target = MakeRect("Target");
    target->AddComponent<RecordingReceiver>();
    m_Router->SetSelection(target);
    Under(target);
    const int finger = m_Touches.Down(50.0F, 60.0F);
    Frame();
    // Read while the finger is still down, because lifting it would remove the record.
    Ref<PointerEventInfo> record = module->LastPointerRecord(finger);
    ASSERT_TRUE(record);
    const std::string recordText = text(record->Describe());
    std::vector<std::string> lines;
    // Cuts the text at each line break, without the break itself, and goes on behind it. The loop
    // ends when the last break is also the last character. A missing break must stop the test at
    // once, since npos + 1 wraps to 0 and the loop would begin again.
    for (size_t at = 0, next; at < recordText.size(); at = next + 1)
    {
        next = recordText.find('\n', at);
        ASSERT_NE(next, std::string::npos) << "every line ends with a line break";
        lines.push_back(recordText.substr(at, next - at));
    }
    const char* const labels[] = {"Position: ",    "Delta: ",             "Click eligible: ", "Hover target: ",
                                  "Press target: ", "Last press target: ", "Drag target: ",    "Drag threshold applied: "};
    // A fatal check, because the loop below uses the line number as an index into the eight
    // labels.
    ASSERT_EQ(lines.size(), 8u);
    // Searching backwards from position 0 can only match at the very start, so this tests that
    // each line begins with its label.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind(labels[i], 0), 0u) << lines[i];
    EXPECT_EQ(lines[2], "Click eligible: True");
    EXPECT_EQ(lines[3], "Hover target: Target (OrvelEngine.GameObject)");
    // True although the finger has not moved, so this line does not say that a drag has begun.
    EXPECT_EQ(lines[7], "Drag threshold applied: True");

    const std::string moduleText = text(module->DescribeState());
    // The module puts the finger id and the record's whole text, line breaks included, between
    // brackets. No frame has run since the record text was taken, so the two must match exactly.
    EXPECT_EQ(moduleText, "Input: touches\n[" + std::to_string(finger) + ", " + recordText + "]\n");
    const std::string routerText = text(m_Router->DescribeState());
    EXPECT_EQ(routerText, "Selected: Target (OrvelEngine.GameObject)\n\n\n" + moduleText);
    m_Touches.Lift(finger);
    Frame();
}
} // namespace
} // namespace InputModuleTests
