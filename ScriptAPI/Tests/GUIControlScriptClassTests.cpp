// The script GUI's controls, GUIUtility and the window contents runner, run
// the way the dispatcher runs a script's OnGUI: the master event current,
// the GUI state's pass begun on the script's id list, then the controls.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include <cmath>
#include <functional>
#include <iterator>
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptAPI/TestSupport/GUIPassSupport.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/LayoutCell.h"
#include "ScriptAPI/Screen.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace GUIControlScriptClassTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

// Sends simulated events to the script GUI's controls and checks the values, rects, ids, clips and
// draws that come back. GUIControlScriptTest starts the script engine, and its Pass and OnePass
// hand a lambda standing for OnGUI to GUIPassSupport::RunPass; the lambda writes to locals that
// the test checks afterwards. GUIControlInputTest adds a clock moved by hand, a fake keyboard and
// recorded style draws for text fields, sliders, scrollbars and scroll views. The hot control, the
// id list and the controls' state objects outlive a pass, so the steps of a run build on one
// another and their order matters.
constexpr const char* kControlImage = "GUIControlScripts.dll";

// Not the GUI's exit exception, though derived from it.
class DerivedExitException : public E::GUIExitException
{
};

// A state class of its own for the store.
class CounterState : public System::Object
{
public:
    // Expected to read 0 in an object the store has just made. The store test writes 5 here and
    // later takes a 0 as the sign that it was given a fresh object.
    int32_t count;
};

// SetUp gives this to StartEngine together with the image name. The engine image is opened before
// DerivedExitException is built, whose parent is a class of the engine's. Both classes go into the
// test image with an empty namespace.
void RegisterControlScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<DerivedExitException>(image, "", "DerivedExitException").Parent<E::GUIExitException>().Build();
    ClassBuilder<CounterState>(image, "", "CounterState").Field("count", &CounterState::count).Build();
}

// What the window function saw.
struct WindowNotes
{
    // Grows in step with skins: NoteWindow pushes one entry to each list per call, so ids[i] and
    // skins[i] tell of the same call, and the size is the number of times the window function ran.
    std::vector<int32_t> ids;
    // Bare pointers that keep nothing alive. They serve for comparing addresses with a skin the
    // test itself still holds in a Ref.
    std::vector<E::GUISkin*> skins;
};
WindowNotes& Notes()
{
    // Built at the first call and then shared by the tests of the process, which is why the
    // fixture assigns an empty WindowNotes both before and after a test.
    static WindowNotes s_Notes;
    return s_Notes;
}
// The callback is made with Create<&NoteWindow>, a function named at compile time, so it can
// capture nothing and has to report through Notes().
void NoteWindow(int32_t id)
{
    Notes().ids.push_back(id);
    Notes().skins.push_back(E::GUISkin::s_Current.Get());
}

namespace
{
class GUIControlScriptTest : public ::testing::Test
{
protected:
    // The steps depend on each other: the notes are emptied first, the log is captured before the
    // engine starts, and the script manager is installed only once the engine runs.
    void SetUp() override
    {
        Notes() = WindowNotes();
        m_Log.emplace();
        // A fatal assertion inside StartEngine returns from StartEngine alone. Without the
        // wrapping macro SetUp would carry on and install a script manager on an engine that had
        // not started.
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kControlImage, &RegisterControlScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kControlImage);
        // GetGUIState() is used throughout the tests without a check of its own, so a missing
        // state has to stop the test here.
        ASSERT_NE(GetGUIStatePtr(), nullptr);
        m_Log.reset();
        // A second capture replaces the one that listened during start-up. Tests that count
        // warnings exactly would otherwise count what the engine logged while it started.
        m_Log.emplace();
    }
    // The event record is detached and the log capture ended while the engine is still up;
    // stopping the engine comes last, since the steps before it still reach into the GUI state.
    void TearDown() override
    {
        GetGUIState().SetCurrentEventRecord(nullptr);
        Notes() = WindowNotes();
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // One pass of a script's OnGUI for an event of the type at the mouse
    // position; the layout pass first, as every event has one.
    template<class Body>
    System::Exception* Pass(int64_t type, Vector2f mouse, Body body)
    {
        // The body runs twice for an event other than layout, so whatever it stores in captured
        // locals comes from the second run, and anything it counts up is counted twice. Tests that
        // need a single run call OnePass.
        System::Exception* layout = OnePass(kEventLayout, mouse, body);
        // An exception in the layout pass is handed back at once and the event itself is not sent,
        // so a test can't mistake a layout failure for a result of its event. A request for the
        // layout event ends here too, after one run.
        if (layout != nullptr || type == kEventLayout)
            return layout;
        return OnePass(type, mouse, body);
    }
    // Returns the exception the body raised, or null when it ran through. RunPass gets the
    // fixture's own id list and writes into m_UsedLast whether the event ended up used.
    template<class Body>
    System::Exception* OnePass(int64_t type, Vector2f mouse, Body body)
    {
        m_LastType = type;
        return GUIPassSupport::RunPass(m_Ids, type, mouse, body, &m_UsedLast);
    }

    // One list for the passes of a test, so that a control met in the same order gets the same id
    // again. A press in one pass and its release in the next can only be matched through that id.
    ObjectGUIState m_Ids;
    // Kept from InstallScriptManager because StopEngine asks for it again in TearDown.
    DurnexManager* m_Manager = nullptr;
    // Optional so that capturing can begin, restart and end at chosen points in SetUp and TearDown
    // rather than with the fixture object.
    std::optional<TestSupport::LogCapture> m_Log;
    int64_t m_LastType = 0;
    // Overwritten by each OnePass. After Pass it therefore speaks of the event asked for and not
    // of the layout pass before it.
    bool m_UsedLast = false;
};

// Covers x 10 to 60 and y 10 to 30, so the points (20, 15), (30, 20) and (25, 15) used below lie
// inside, while (5, 5) and (90, 90) lie outside.
const E::Rect kHoldRect{10.0F, 10.0F, 50.0F, 20.0F};

TEST_F(GUIControlScriptTest, AHoldButtonIsTrueAtEveryRepaintWhileHeldOverItAndFalseWhenReleasedOutside)
{
    struct Step
    {
        int64_t type;
        Vector2f mouse;
        // What the button returns for the event, compared with the state left after the event in
        // the next field. The two differ on purpose: a press returns false yet makes the button
        // hot.
        bool result;
        bool hot;
    };
    // The hot control carries over from row to row. Leaving the button at (90, 90) makes the
    // result false but keeps it hot; the release there clears it, so the last repaint at (20, 15)
    // is false although the pointer is inside again.
    const Step pressedInsideReleasedOutside[] = {
        {kEventMouseDown, Vector2f(20, 15), false, true}, {kEventRepaint, Vector2f(20, 15), true, true},
        {kEventRepaint, Vector2f(30, 20), true, true},     {kEventRepaint, Vector2f(90, 90), false, true},
        {kEventMouseUp, Vector2f(90, 90), false, false},   {kEventRepaint, Vector2f(20, 15), false, false}};
    // The release inside returns true in the very event that gives up the hot control, so the
    // result can't be worked out from the hot control left after the pass.
    const Step pressedAndReleasedInside[] = {{kEventMouseDown, Vector2f(20, 15), false, true},
                                             {kEventMouseUp, Vector2f(25, 15), true, false}};
    // A press at (5, 5) makes nothing hot, so moving onto the button afterwards and letting go
    // there must count for nothing.
    const Step pressedOutside[] = {{kEventMouseDown, Vector2f(5, 5), false, false},
                                   {kEventRepaint, Vector2f(20, 15), false, false},
                                   {kEventMouseUp, Vector2f(20, 15), false, false}};
    struct Run
    {
        const char* name;
        const Step* steps;
        // The step tables have different lengths and the pointer forgets them, so the length
        // travels beside it.
        size_t count;
    };
    const Run runs[] = {{"inside, then outside", pressedInsideReleasedOutside, std::size(pressedInsideReleasedOutside)},
                        {"inside", pressedAndReleasedInside, std::size(pressedAndReleasedInside)},
                        {"outside", pressedOutside, std::size(pressedOutside)}};
    for (const Run& run : runs)
    {
        for (size_t i = 0; i < run.count; ++i)
        {
            const Step& step = run.steps[i];
            SCOPED_TRACE(std::string(run.name) + " step " + std::to_string(i));
            // Starts as the opposite of the expected value, so the comparison fails if the body
            // never reaches the assignment.
            bool result = !step.result;
            int32_t id = 0;
            System::Exception* raised = Pass(step.type, step.mouse, [&] {
                Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
                id = E::GUIUtility::GetControlIDForRect(E::GUI::holdButtonHint, 2, kHoldRect);
                result = E::GUI::RunHoldButton(kHoldRect, E::GUIContent::get_none(), style, 2);
            });
            ASSERT_EQ(raised, nullptr);
            EXPECT_EQ(result, step.result);
            EXPECT_EQ(GetGUIIDState().hotControl != 0, step.hot);
            if (step.type == kEventMouseDown)
            {
                EXPECT_EQ(m_UsedLast, step.hot) << "a press over the button is used, one elsewhere is not";
            }
        }
        // Each run has to end with nothing hot. The next one starts from that state, and the
        // fixture does not reset it between runs.
        EXPECT_EQ(GetGUIIDState().hotControl, 0);
    }
}

// The layout pass runs the body first, so the three counts compared below are those of the
// mouse-down pass. The pointer at (50, 50) is well inside the 100 by 100 group in both rounds,
// which leaves the content as the only difference.
TEST_F(GUIControlScriptTest, AnEmptyGroupPushesItsClipButNeverMarksTheMouseUsed)
{
    const E::Rect group{0.0F, 0.0F, 100.0F, 100.0F};
    for (bool empty : {true, false})
    {
        SCOPED_TRACE(empty);
        int clipsBefore = -1;
        int clipsInside = -1;
        int clipsAfter = -1;
        // Cleared by hand before each round, so a 1 found afterwards was set by this round's
        // group. Expected is 0 with the shared empty content and 1 with the text \"Panel\".
        GetGUIState().mouseUsed = 0;
        System::Exception* raised = Pass(kEventMouseDown, Vector2f(50, 50), [&] {
            Ref<E::GUIContent> content = empty ? E::GUIContent::get_none() : Durnex::New<E::GUIContent>(Durnex::NewString("Panel"));
            clipsBefore = GetGUIState().clipState.GetCount();
            E::GUI::PushGroup(group, content, E::GUIStyle::get_none());
            clipsInside = GetGUIState().clipState.GetCount();
            // Takes the group's clip off directly. Each push in the body needs its pop, or
            // clipsAfter would come out one too high.
            E::GUIClip::Pop();
            clipsAfter = GetGUIState().clipState.GetCount();
        });
        ASSERT_EQ(raised, nullptr);
        EXPECT_EQ(clipsInside, clipsBefore + 1) << "the group's clip is pushed either way";
        EXPECT_EQ(clipsAfter, clipsBefore);
        EXPECT_EQ(GetGUIState().mouseUsed, empty ? 0 : 1);
    }
}

TEST_F(GUIControlScriptTest, WindowContentsGetExactSizeRulesOnlyWhenForcedAndRunInTheirSkin)
{
    // Declared outside the loop because the passes after it run their windows with the skin made
    // in the last round.
    Ref<E::GUISkin> windowSkin;
    Ref<E::GUISkin> outerSkin;
    // Both rounds use window id 3. In the second round the same id must come out without size
    // rules, which also shows that the rules of the first round do not stay on the window's root.
    for (int32_t forceRect : {1, 0})
    {
        SCOPED_TRACE(forceRect);
        Notes() = WindowNotes();
        Ref<E::GUIStyle> style;
        System::Exception* raised = OnePass(kEventLayout, Vector2f(0, 0), [&] {
            windowSkin = E::ScriptableObject::CreateInstance<E::GUISkin>();
            outerSkin = E::ScriptableObject::CreateInstance<E::GUISkin>();
            // A known skin is made current first. That lets the body tell the window's skin, seen
            // inside the callback, from the outer one, which has to be back after the call.
            E::GUI::set_activeSkin(outerSkin);
            style = Durnex::New<E::GUIStyle>();
            E::GUI::CallWindowDelegate(E::GuiWindowCallback::Create<&NoteWindow>(), 3, windowSkin, forceRect, 120.0F, 80.0F, style);
            EXPECT_EQ(E::GUI::get_activeSkin().Get(), outerSkin.Get()) << "the outer skin comes back";
        });
        ASSERT_EQ(raised, nullptr);
        Ref<E::LayoutState> window;
        ASSERT_TRUE(E::GUILayoutUtility::windowLayoutsById->TryGetValue(3, window));
        Ref<E::LayoutCellGroup> root = window->topGroup;
        EXPECT_EQ(root->windowNumber, 3) << "the window's layout was begun with a root of its own";
        EXPECT_EQ(root->cellStyle.Get(), style.Get());
        EXPECT_EQ(root->hasWidthRule, forceRect != 0) << "exact size rules only when the window forces its rect";
        EXPECT_EQ(root->hasHeightRule, forceRect != 0);
        // The window's layout is still the selected one when CallWindowDelegate returns; the call
        // does not switch back to the layout that was selected before.
        EXPECT_EQ(E::GUILayoutUtility::current->topGroup.Get(), root.Get());
        // Exactly one entry, since the notes were emptied at the top of the round and OnePass runs
        // the body once.
        ASSERT_EQ(Notes().ids.size(), 1u);
        EXPECT_EQ(Notes().ids[0], 3);
        EXPECT_EQ(Notes().skins[0], windowSkin.Get()) << "the window's own skin is current inside";
    }
    // Outside the layout event no layout is begun: the window's state keeps the root it was made with.
    System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] {
        // Window 4 is met for the first time at a repaint. Its state is made and selected, but the
        // root is not begun: the number stays -1 instead of 4, and the forced rect (the 1) leaves
        // no width rule.
        E::GUI::CallWindowDelegate(E::GuiWindowCallback::Create<&NoteWindow>(), 4, windowSkin, 1, 120.0F, 80.0F, nullptr);
    });
    ASSERT_EQ(raised, nullptr);
    Ref<E::LayoutState> window;
    ASSERT_TRUE(E::GUILayoutUtility::windowLayoutsById->TryGetValue(4, window)) << "selected at every event";
    EXPECT_EQ(window->topGroup->windowNumber, -1);
    EXPECT_FALSE(window->topGroup->hasWidthRule);
    // A null function raises the null-reference exception.
    raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] { E::GUI::CallWindowDelegate(nullptr, 5, windowSkin, 1, 1.0F, 1.0F, nullptr); });
    // The exception comes out of the body and is returned by OnePass. The class is compared
    // exactly, so a subclass would not pass either.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ObjectClass(raised), Durnex::ClassOf<System::NullReferenceException>());
}

// The cases build on each other. The mouse-down case comes right after the layout pass of kind 3,
// so it meets the tree that pass built and left unplaced, and both the cell's width and the rect
// read back are 0.
TEST_F(GUIControlScriptTest, EndGUIRunsTheLayoutKindsPassThenReselectsAndForgetsTheTemporaries)
{
    enum class Pass
    {
        Owner,
        Screen,
        None
    };
    struct Case
    {
        int32_t kind;
        int64_t type;
        // Found by comparing the root's first cell with the one of the case before. The first case
        // has a null lastCell to compare with and so counts as rebuilt.
        bool rebuilt;
        Pass pass;
    };
    const Case cases[] = {{1, kEventLayout, true, Pass::Owner},
                          {2, kEventLayout, true, Pass::Screen},
                          {3, kEventLayout, true, Pass::None},
                          {1, kEventMouseDown, false, Pass::None}};
    // Holding the last cell keeps that object alive, so a new cell can't turn up at the same
    // address and look like the old one.
    Ref<E::LayoutCell> lastCell;
    Ref<E::GUIStyle> fixed;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.type));
        Ref<E::GUIContent> scratch;
        Ref<E::LayoutState> owner;
        E::Rect cellRect{};
        float screenWidth = 0;
        System::Exception* raised = OnePass(c.type, Vector2f(0, 0), [&] {
            // The 77 is the key under which the layout state is stored; it is looked up in
            // layoutsById with the same number after the pass.
            E::GUIUtility::BeginGUI(1, 77, 1);
            if (fixed.Get() == nullptr)
            {
                fixed = Durnex::New<E::GUIStyle>();
                // Without stretching, the cell keeps its 30 pixels in the pass that gives the root
                // the whole screen width. A stretched cell would grow with the root and the
                // expected 30 would be wrong.
                fixed->set_stretchWidth(false);
            }
            cellRect = E::GUILayoutUtility::ReserveSizedRect(30, 20, fixed, nullptr);
            // Filled before EndGUI, so the null text checked after the pass can only come from the
            // clearing at the end.
            scratch = E::GUIContent::ScratchText(Durnex::NewString("Hello"));
            // The kind selects the pass run at the layout event: 1 sizes the root by its content
            // up to the screen width, 2 gives it the screen width, and 3 places nothing.
            E::GUIUtility::EndGUI(c.kind);
            screenWidth = static_cast<float>(E::Screen::get_width());
        });
        ASSERT_EQ(raised, nullptr);
        ASSERT_TRUE(E::GUILayoutUtility::layoutsById->TryGetValue(77, owner));
        Ref<E::LayoutCellGroup> root = owner->topGroup;
        EXPECT_EQ(E::GUILayoutUtility::current->topGroup.Get(), root.Get()) << "the owner's state is selected again";
        ASSERT_EQ(root->cells->get_Count(), 1);
        const Ref<E::LayoutCell> cell = root->cells->get_Item(0);
        EXPECT_EQ(cell.Get() != lastCell.Get(), c.rebuilt) << "a new tree only at the layout event";
        const float placed = root->cells->get_Item(0)->placedRect.width;
        if (c.type == kEventLayout)
            EXPECT_EQ(cellRect, (E::Rect{0, 0, 1, 1})) << "the placeholder during the layout event";
        else
            EXPECT_EQ(cellRect.width, placed) << "later events read the cell back";
        switch (c.pass)
        {
        case Pass::Owner:
            // For a screen 640 wide the root is 30, the width of its single cell; for one 20 wide
            // it would be 20.
            EXPECT_EQ(root->placedRect.width, screenWidth < 30 ? screenWidth : 30.0F) << "at most the screen width";
            EXPECT_EQ(placed, 30.0F);
            break;
        case Pass::Screen:
            EXPECT_EQ(root->placedRect.width, screenWidth) << "always the screen width";
            EXPECT_EQ(placed, 30.0F);
            break;
        case Pass::None:
            // Reached by two cases: kind 3 at layout, and the mouse-down event that reads the same
            // tree afterwards.
            EXPECT_EQ(placed, 0.0F) << "nothing was laid out";
            break;
        }
        lastCell = cell;
        EXPECT_EQ(scratch->m_Text.Get(), nullptr) << "the text temporary holds nothing any more";
    }
}

// A state's root and free-area group are taken up again at each layout
// event, reset: everything a group of the last tree was given is gone, and
// the group is what a new one is.
TEST_F(GUIControlScriptTest, AGroupResetAsNewIsWhatANewGroupIs)
{
    // The group is first moved away from its defaults through style, margins, rules, a child,
    // direct writes and a measuring run. Comparing it with a freshly made group instead of fixed
    // numbers lets the check follow whatever the constructor sets.
    System::Exception* raised = RaisedBy([&] {
        Ref<E::GUIStyle> styled = Durnex::New<E::GUIStyle>();
        // The fixed width is written into the native style record behind the script object,
        // reached through m_Ptr.
        static_cast<::GUIStyle*>(styled->m_Ptr)->m_FixedWidth = 40;
        styled->set_stretchHeight(true);
        styled->get_margin()->set_left(3);
        styled->get_margin()->set_bottom(5);
        Ref<E::LayoutCellGroup> used = Durnex::New<E::LayoutCellGroup>();
        used->set_cellStyle(styled);
        // One exact height and one upper width limit, so that fields of both axes are touched
        // before the reset.
        Ref<E::LayoutRuleArray> rules = E::LayoutRuleArray::New(2);
        (*rules)[0] = E::GUILayoutControls::ExactHeight(25);
        (*rules)[1] = E::GUILayoutControls::AtMostWidth(120);
        used->TakeRules(rules);
        used->AddCell(Durnex::New<E::LayoutCell>(1.0F, 2.0F, 3.0F, 4.0F, styled));
        used->placedRect = E::Rect{1, 2, 3, 4};
        used->stacksVertically = false;
        used->originAtZero = used->isWindowTop = true;
        used->gap = 6;
        used->windowNumber = 8;
        // Moves the read position on, and the two measuring calls after it fill in the measured
        // fields. A reset that forgot either would differ from the fresh group below.
        used->NextCell();
        used->MeasureWidth();
        used->MeasureHeight();
        // The list and the margin object are remembered before the reset, because the check is
        // about identity: ResetAsNew empties these objects instead of replacing them.
        Ref<System::Collections::Generic::List<Ref<E::LayoutCell>>> list = used->cells;
        Ref<E::RectOffset> margin = used->ownMargin;
        used->ResetAsNew();

        Ref<E::LayoutCellGroup> fresh = Durnex::New<E::LayoutCellGroup>();
        EXPECT_EQ(used->cells.Get(), list.Get()) << "the list is kept";
        EXPECT_EQ(used->ownMargin.Get(), margin.Get()) << "the margin object is kept";
        EXPECT_EQ(used->cells->get_Count(), 0);
        EXPECT_EQ(used->cellStyle.Get(), fresh->cellStyle.Get());
        // Pairs of used and fresh value. A failure names the index, counted from 0 in reading
        // order: index 4 is the gap and index 5 innerMinWidth.
        const float floats[][2] = {{used->minimumWidth, fresh->minimumWidth},     {used->maximumWidth, fresh->maximumWidth},
                                   {used->minimumHeight, fresh->minimumHeight},   {used->maximumHeight, fresh->maximumHeight},
                                   {used->gap, fresh->gap},                       {used->innerMinWidth, fresh->innerMinWidth},
                                   {used->innerMaxWidth, fresh->innerMaxWidth},   {used->innerMinHeight, fresh->innerMinHeight},
                                   {used->innerMaxHeight, fresh->innerMaxHeight}};
        for (size_t i = 0; i < std::size(floats); ++i)
            EXPECT_EQ(floats[i][0], floats[i][1]) << "float field " << i;
        // The flags are widened to integers so that they fit the same table. Index 6 is
        // stacksVertically and indices 11 to 14 are the margin's left, right, top and bottom.
        const int32_t ints[][2] = {{used->widthStretch, fresh->widthStretch},
                                   {used->heightStretch, fresh->heightStretch},
                                   {used->windowNumber, fresh->windowNumber},
                                   {used->nextCell, fresh->nextCell},
                                   {used->stretchCountX, fresh->stretchCountX},
                                   {used->stretchCountY, fresh->stretchCountY},
                                   {used->stacksVertically, fresh->stacksVertically},
                                   {used->originAtZero, fresh->originAtZero},
                                   {used->isWindowTop, fresh->isWindowTop},
                                   {used->hasWidthRule, fresh->hasWidthRule},
                                   {used->hasHeightRule, fresh->hasHeightRule},
                                   {used->ownMargin->get_left(), fresh->ownMargin->get_left()},
                                   {used->ownMargin->get_right(), fresh->ownMargin->get_right()},
                                   {used->ownMargin->get_top(), fresh->ownMargin->get_top()},
                                   {used->ownMargin->get_bottom(), fresh->ownMargin->get_bottom()}};
        for (size_t i = 0; i < std::size(ints); ++i)
            EXPECT_EQ(ints[i][0], ints[i][1]) << "integer field " << i;
        EXPECT_EQ(used->placedRect, fresh->placedRect);
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUIControlScriptTest, LayoutPassesHandOutPlaceholdersThenThePlacedCellsInOrder)
{
    using U = E::GUILayoutUtility;
    Ref<E::GUIStyle> fixed;
    std::vector<E::Rect> seen;
    // One OnGUI body with a variable number of cells. The style is made on the first run and kept,
    // and without width stretching a cell stays 40 wide.
    auto cells = [&](int count) {
        E::GUIUtility::BeginGUI(1, 91, 1);
        if (fixed.Get() == nullptr)
        {
            fixed = Durnex::New<E::GUIStyle>();
            fixed->set_stretchWidth(false);
        }
        for (int i = 0; i < count; ++i)
            seen.push_back(U::ReserveSizedRect(40, 10, fixed, nullptr));
        E::GUIUtility::EndGUI(1);
    };
    ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), [&] { cells(3); }), nullptr);
    for (const E::Rect& r : seen)
        EXPECT_EQ(r, (E::Rect{0, 0, 1, 1})) << "the placeholder at the layout event";
    // The layout pass pushed three placeholders. They have to go, or the size and the indices
    // checked after the repaint would be off by three.
    seen.clear();
    ASSERT_EQ(OnePass(kEventRepaint, Vector2f(0, 0), [&] { cells(3); }), nullptr);
    ASSERT_EQ(seen.size(), 3u);
    // The column stacks the 10-pixel cells, so they come back at y 0, 10 and 20, in the order they
    // were asked for.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(seen[i], (E::Rect{0, 10.0F * i, 40, 10})) << "cell " << i << " as the column placed it";
    // The tree still holds the three cells of the layout pass, so the fourth request at a repaint
    // finds none. The cell number in the message counts from 0, hence \"cell 3\" and \"holding
    // 3\".
    System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] { cells(4); });
    ASSERT_EQ(DurnexTest::RaisedClassName(raised), "System.ArgumentException");
    const std::string message = Durnex::StringToUtf8(raised->get_Message());
    EXPECT_NE(message.find("cell 3 "), std::string::npos) << message;
    EXPECT_NE(message.find("holding 3 "), std::string::npos) << message;
    EXPECT_NE(message.find(std::to_string(kEventRepaint)), std::string::npos) << "the event type: " << message;

    // The used event builds groups as the layout event does and answers the placeholder.
    Ref<E::LayoutCellGroup> usedRoot;
    raised = OnePass(kEventUsed, Vector2f(0, 0), [&] {
        E::GUIUtility::BeginGUI(1, 91, 1);
        // Taken before BeginRow, since beginning a row makes the row the top group.
        usedRoot = U::current->topGroup;
        U::BeginRow(nullptr);
        EXPECT_EQ(U::ReserveSizedRect(5, 5, fixed, nullptr), (E::Rect{0, 0, 1, 1}));
        U::EndRow();
        E::GUIUtility::EndGUI(1);
    });
    ASSERT_EQ(raised, nullptr);
    ASSERT_EQ(usedRoot->cells->get_Count(), 4) << "the group was added after the three cells";
    // The cast gives null for a plain cell, so a non-null result shows that entry 3 is the row's
    // group and not a fourth cell.
    EXPECT_NE(Durnex::As<E::LayoutCellGroup>(usedRoot->cells->get_Item(3)).Get(), nullptr);
}

// Both groups are captured while they are open and examined after the pass, once EndGUI has
// measured and placed them.
TEST_F(GUIControlScriptTest, SpacesFillersAndWindowRootsTakeTheirSizes)
{
    using U = E::GUILayoutUtility;
    Ref<E::LayoutCellGroup> row, column;
    System::Exception* raised = OnePass(kEventLayout, Vector2f(0, 0), [&] {
        E::GUIUtility::BeginGUI(1, 92, 1);
        Ref<E::GUIStyle> spaced = Durnex::New<E::GUIStyle>();
        spaced->set_margin(Durnex::New<E::RectOffset>(7, 7, 7, 7));
        spaced->set_stretchWidth(false);
        // A gap of 5 pixels between neighbours in the row, given as a rule. The number is boxed
        // because a rule carries its value as an object.
        Ref<E::LayoutRuleArray> gap = E::LayoutRuleArray::New(1);
        (*gap)[0] = Durnex::New<E::LayoutRule>(E::LayoutRule::Kind::Gap, Durnex::Box<int32_t>(5));
        U::BeginRowWithStyle(E::GUIStyle::get_none(), gap);
        // After BeginRowWithStyle the top group is the new row, so this is the moment to take hold
        // of it. The column below is caught the same way.
        row = U::current->topGroup;
        U::ReserveSizedRect(20, 20, spaced, nullptr);
        U::AddSpace(10);
        U::ReserveSizedRect(20, 20, spaced, nullptr);
        U::EndRow();
        U::BeginColumn(nullptr);
        column = U::current->topGroup;
        U::AddFiller();
        U::EndColumn();
        E::GUIUtility::EndGUI(1);
    });
    ASSERT_EQ(raised, nullptr);
    ASSERT_EQ(row->cells->get_Count(), 3);
    Ref<E::LayoutCell> space = row->cells->get_Item(1);
    EXPECT_EQ(space->cellStyle.Get(), U::get_spacerStyle().Get());
    EXPECT_EQ(space->placedRect.width, 10.0F) << "whatever the margins and gaps";
    EXPECT_EQ(space->minimumHeight, 0.0F);
    EXPECT_EQ(space->maximumHeight, 0.0F);
    // The distance from the first cell to the second is 47: the cell's width 20, a margin of 7,
    // the gap 5, the space 10 and the gap 5 again. The margin enters once, although both cells
    // carry 7 on each side.
    EXPECT_EQ(row->cells->get_Item(2)->placedRect.x - row->cells->get_Item(0)->placedRect.x, 20.0F + 7 + 5 + 10 + 5)
        << "the space's gaps count, its margins do not";
    ASSERT_EQ(column->cells->get_Count(), 1);
    // In a column the filler stretches downwards with weight 10000 and not across, so it takes up
    // height without widening the column.
    EXPECT_EQ(column->cells->get_Item(0)->heightStretch, 10000);
    EXPECT_EQ(column->cells->get_Item(0)->widthStretch, 0);

    // A window root the window list does not hold is placed at (0, 0) and
    // clamped to its measured limits; an area keeps the size it was given.
    raised = OnePass(kEventLayout, Vector2f(0, 0), [&] {
        Ref<E::LayoutCellGroup> window = Durnex::New<E::LayoutCellGroup>();
        window->isWindowTop = true;
        window->windowNumber = 4711;
        // Smallest and largest width 60, smallest and largest height 30. With both limits equal
        // the window's size is settled by its content: 60 by 30.
        window->AddCell(Durnex::New<E::LayoutCell>(60.0F, 60.0F, 30.0F, 30.0F, Ref<E::GUIStyle>()));
        U::LayoutOneGroup(window);
        EXPECT_EQ(window->placedRect, (E::Rect{0, 0, 60, 30}));
        Ref<E::LayoutCellGroup> area = Durnex::New<E::LayoutCellGroup>();
        area->originAtZero = true;
        // Equal limits pin the area to 200 by 100. The cell added below wants 500 pixels of width
        // and must not change that.
        area->minimumWidth = area->maximumWidth = 200;
        area->minimumHeight = area->maximumHeight = 100;
        area->placedRect = E::Rect{15, 25, 200, 100};
        area->AddCell(Durnex::New<E::LayoutCell>(500.0F, 500.0F, 10.0F, 10.0F, Ref<E::GUIStyle>()));
        U::LayoutOneGroup(area);
        EXPECT_EQ(area->placedRect, (E::Rect{15, 25, 200, 100})) << "whatever its content measures";
    });
    ASSERT_EQ(raised, nullptr);
}

TEST_F(GUIControlScriptTest, AFixedAreaKeepsItsSizeAndItsClipGroupLeavesExceptAtTheUsedEvent)
{
    using U = E::GUILayoutUtility;
    Ref<E::LayoutCellGroup> area;
    Ref<E::GUIStyle> wide;
    int32_t clipsBefore = 0, clipsInside = 0, clipsAfter = 0;
    int32_t depthInside = 0, depthAfter = 0;
    E::Rect inside{};
    // The same body is sent at layout, repaint and the used event. The counts are taken before,
    // inside and after the area, so each event can be compared with its own start.
    auto frame = [&] {
        E::GUIUtility::BeginGUI(1, 93, 1);
        if (wide.Get() == nullptr)
        {
            wide = Durnex::New<E::GUIStyle>();
            wide->set_stretchWidth(false);
        }
        clipsBefore = GetGUIState().clipState.GetCount();
        U::BeginFixedArea(E::Rect{15, 25, 200, 100});
        area = U::current->topGroup;
        depthInside = U::current->openGroups->get_Count();
        clipsInside = GetGUIState().clipState.GetCount();
        // The cell is wider than the 200-pixel area on purpose; at the repaint it comes back 500
        // wide and starts at 0, the area's own corner.
        inside = U::ReserveSizedRect(500, 10, wide, nullptr);
        U::EndFixedArea();
        depthAfter = U::current->openGroups->get_Count();
        clipsAfter = GetGUIState().clipState.GetCount();
        E::GUIUtility::EndGUI(1);
    };
    ASSERT_EQ(OnePass(kEventLayout, Vector2f(0, 0), frame), nullptr);
    EXPECT_TRUE(area->originAtZero);
    EXPECT_EQ(area->placedRect, (E::Rect{15, 25, 200, 100})) << "the area keeps its size whatever its content measures";
    EXPECT_EQ(area->cells->get_Item(0)->placedRect.x, 0.0F) << "its children are placed from its own corner";
    EXPECT_EQ(clipsInside, clipsBefore + 1);
    EXPECT_EQ(clipsAfter, clipsBefore);
    EXPECT_EQ(depthAfter, depthInside - 1);

    ASSERT_EQ(OnePass(kEventRepaint, Vector2f(0, 0), frame), nullptr);
    EXPECT_EQ(inside, (E::Rect{0, 0, 500, 10}));
    EXPECT_EQ(clipsAfter, clipsBefore);

    // At the used event the end does nothing: neither the group nor the clip leaves.
    System::Exception* raised = OnePass(kEventUsed, Vector2f(0, 0), [&] {
        frame();
        // Balances the clip that EndFixedArea left in place at this event, before the pass ends.
        // clipsAfter was taken inside frame, so it still shows the extra clip.
        E::GUIClip::Pop();
    });
    ASSERT_EQ(raised, nullptr);
    EXPECT_EQ(clipsAfter, clipsBefore + 1);
    EXPECT_EQ(depthAfter, depthInside);
}

// EndGUIFromException accepts an exception whose class is exactly GUIExitException, or one
// carrying such an exception inside it. The three refusals are a subclass, an unrelated exception
// and null.
TEST_F(GUIControlScriptTest, OnlyTheExitExceptionItselfOrOneWrappingItEndsAPassCleanly)
{
    System::Exception* raised = DurnexTest::RaisedBy([] {
        Ref<E::GUIExitException> exit = Durnex::New<E::GUIExitException>();
        EXPECT_TRUE(E::GUIUtility::EndGUIFromException(exit));
        Ref<System::InvalidOperationException> wrapper = Durnex::New<System::InvalidOperationException>();
        // The constructor is called explicitly because the exit exception has to go in as the
        // inner exception; the object made on the line above has none.
        wrapper->ctor(Durnex::NewString("wrapped"), Ref<System::Exception>(exit.Get()));
        EXPECT_TRUE(E::GUIUtility::EndGUIFromException(wrapper));
        EXPECT_FALSE(E::GUIUtility::EndGUIFromException(Durnex::New<DerivedExitException>())) << "a subclass is not the exit";
        EXPECT_FALSE(E::GUIUtility::EndGUIFromException(Durnex::New<System::InvalidOperationException>()));
        EXPECT_FALSE(E::GUIUtility::EndGUIFromException(nullptr));
    });
    EXPECT_EQ(raised, nullptr);
}

// One id goes through three requests: CounterState, GUIContent, then CounterState again. A stored
// object is handed back only while the type asked for stays the same, and whatever the earlier
// object held is lost.
TEST_F(GUIControlScriptTest, AStateObjectOfAnotherTypeReplacesTheOneStoredForTheId)
{
    System::Exception* raised = DurnexTest::RaisedBy([] {
        Ref<CounterState> first = E::GUIUtility::StateObjectFor<CounterState>(41);
        first->count = 5;
        EXPECT_EQ(E::GUIUtility::StateObjectFor<CounterState>(41).Get(), first.Get()) << "kept from event to event";
        Ref<E::GUIContent> other = E::GUIUtility::StateObjectFor<E::GUIContent>(41);
        EXPECT_NE(other.Get(), nullptr);
        Ref<CounterState> again = E::GUIUtility::StateObjectFor<CounterState>(41);
        // The first object is still held by its Ref, so two different addresses really mean two
        // objects.
        EXPECT_NE(again.Get(), first.Get()) << "another kind of control started afresh";
        EXPECT_EQ(again->count, 0);
        // Three objects were made for id 41, yet one entry remains: each new type took the place
        // of the one before.
        EXPECT_EQ(E::GUIStateStore::Store().get_Count(), 1);
    });
    EXPECT_EQ(raised, nullptr);
}

// The image temporary is one shared content: the engine measures the image
// it holds now, the next call replaces it, and the end of the pass lets the
// image go.
TEST_F(GUIControlScriptTest, TheImageTemporaryHoldsTheLastImageUntilThePassEnds)
{
    Ref<E::GUIContent> first, second, text;
    Ref<E::Texture2D> wide, tall;
    Vector2f wideSize, tallSize, textSize;
    System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] {
        E::GUIUtility::BeginGUI(0, 93, 0);
        // The two textures differ in both directions, 24 by 12 against 8 by 30, so a size kept
        // from the first image would show at once in the second measurement.
        wide = Durnex::New<E::Texture2D>(24, 12);
        tall = Durnex::New<E::Texture2D>(8, 30);
        Ref<E::GUIStyle> plain = Durnex::New<E::GUIStyle>();
        first = E::GUIContent::ScratchImage(Ref<E::Texture>(wide.Get()));
        // Measured before the next ScratchImage call. first and second turn out to be the same
        // object, so afterwards first would hold the tall image as well.
        const E::Vector2 measured = plain->CalcSize(first);
        wideSize = Vector2f(measured.x, measured.y);
        EXPECT_EQ(first->m_Image.Get(), wide.Get());
        second = E::GUIContent::ScratchImage(Ref<E::Texture>(tall.Get()));
        const E::Vector2 measuredAgain = plain->CalcSize(second);
        tallSize = Vector2f(measuredAgain.x, measuredAgain.y);
        text = E::GUIContent::ScratchText(Durnex::NewString("A"));
        EXPECT_EQ(text->m_Image.Get(), nullptr) << "the text temporary is another content";
        EXPECT_EQ(second->m_Image.Get(), tall.Get()) << "and leaves the image alone";
        E::GUIUtility::EndGUI(0);
    });
    ASSERT_EQ(raised, nullptr);
    EXPECT_EQ(first.Get(), second.Get()) << "one shared content";
    EXPECT_NE(first.Get(), text.Get());
    EXPECT_NE(first.Get(), E::GUIContent::get_none().Get());
    EXPECT_EQ(wideSize, Vector2f(24, 12)) << "the engine measured the image it held";
    EXPECT_EQ(tallSize, Vector2f(8, 30));
    // Read after the pass. Inside it, before EndGUI, the same content still held the tall texture.
    EXPECT_EQ(second->m_Image.Get(), nullptr) << "the end of the pass forgets the image";
    EXPECT_EQ(text->m_Text.Get(), nullptr);
}

// The layout's window calls reach the native window list: a declared
// window's rect comes back, a move to the same rect marks nothing, a move
// to a new one wins over the next declaration, and a window root is placed
// at its window's corner and moves the window to its placed size.
TEST_F(GUIControlScriptTest, TheLayoutsWindowCallsReadAndMoveTheDeclaredWindows)
{
    using U = E::GUILayoutUtility;
    constexpr int32_t kWindow = 9301;
    const E::Rect declared{40, 30, 100, 80};
    E::Rect back{}, unknown{}, afterSameMove{}, afterMove{}, afterLayout{};
    Ref<E::LayoutCellGroup> root;
    // A window declaration returns the rect the window has after the call. That makes it the probe
    // for the moves here: either the rect passed in comes back, or a pending move does.
    auto declare = [&](E::Rect rect) {
        return E::GUI::DoWindow(kWindow, rect, E::GuiWindowCallback::Create<&NoteWindow>(), E::GUIContent::get_none(),
                                E::GUIStyle::get_none(), nullptr, true);
    };
    System::Exception* raised = OnePass(kEventLayout, Vector2f(0, 0), [&] {
        unknown = U::Internal_GetWindowRect(kWindow + 1);
        declare(declared);
        back = U::Internal_GetWindowRect(kWindow);
        U::Internal_MoveWindow(kWindow, declared);
        // Declares a different rect right after a move to the unchanged one. If that move had been
        // marked, the old rect would come back in place of {1, 2, 3, 4}.
        afterSameMove = declare(E::Rect{1, 2, 3, 4});
        U::Internal_MoveWindow(kWindow, E::Rect{5, 6, 70, 60});
        afterMove = declare(declared);
        root = Durnex::New<E::LayoutCellGroup>();
        root->isWindowTop = true;
        root->windowNumber = kWindow;
        // Equal limits of 50 by 20 make the root smaller than the 70 by 60 window it belongs to,
        // so the placed size shows that the content decides and not the window.
        root->AddCell(Durnex::New<E::LayoutCell>(50.0F, 50.0F, 20.0F, 20.0F, Ref<E::GUIStyle>()));
        // Reads the window's corner (5, 6), places the root there at 50 by 20 and moves the window
        // to that rect. The declaration that follows asks for another rect and still gets {5, 6,
        // 50, 20}.
        U::LayoutOneGroup(root);
        afterLayout = declare(declared);
        GUIWindowManager* windows = GetGUIState().windows;
        if (windows != nullptr)
            windows->ReleaseHandles();
    });
    ASSERT_EQ(raised, nullptr);
    EXPECT_EQ(unknown, (E::Rect{0, 0, 0, 0})) << "no window has that id";
    EXPECT_EQ(back, declared);
    EXPECT_EQ(afterSameMove, (E::Rect{1, 2, 3, 4})) << "the same rect set no moved flag";
    EXPECT_EQ(afterMove, (E::Rect{5, 6, 70, 60})) << "the moved rect wins once";
    EXPECT_EQ(root->placedRect, (E::Rect{5, 6, 50, 20})) << "at the (moved) window's corner, clamped to its content";
    EXPECT_EQ(afterLayout, root->placedRect) << "the layout moved the window";
}

// The two tables record which controls check that a pass is running. Label, button and toggle must
// go on working without one.
TEST_F(GUIControlScriptTest, ControlsOutsideOnGUIRaiseTheArgumentExceptionButLabelButtonsAndToggleDoNot)
{
    // The calls below only mean something while no OnGUI is running, so the depth is checked
    // before them.
    ASSERT_EQ(GetGUIState().onGUIDepth, 0);
    Ref<E::GUIStyle> style;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { style = Durnex::New<E::GUIStyle>(); }), nullptr);
    const E::Rect rect{0.0F, 0.0F, 10.0F, 10.0F};
    Durnex::Class* argument = Durnex::ClassOf<System::ArgumentException>();
    const std::pair<const char*, std::function<void()>> checked[] = {
        {"box", [&] { E::GUI::DrawBox(rect, E::GUIContent::get_none(), style); }},
        {"hold button", [&] { E::GUI::RunHoldButton(rect, E::GUIContent::get_none(), style, 2); }},
        {"group", [&] { E::GUI::PushGroup(rect, E::GUIContent::get_none(), style); }},
        {"skin", [&] { E::GUI::get_activeSkin(); }},
        {"set skin", [&] { E::GUI::set_activeSkin(nullptr); }},
        {"window", [&] { E::GUI::WindowWithText(1, rect, nullptr, Durnex::NewString("W")); }}};
    for (const auto& [name, call] : checked)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        ASSERT_NE(raised, nullptr) << name;
        // A class derived from ArgumentException is accepted here, unlike the exact class
        // comparison used for the null window function.
        EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ObjectClass(raised), argument)) << name;
    }
    const std::pair<const char*, std::function<void()>> unchecked[] = {
        {"label", [&] { E::GUI::DrawLabel(rect, E::GUIContent::get_none(), style); }},
        {"button", [&] { E::GUI::ButtonWithContent(rect, E::GUIContent::get_none(), style); }},
        {"toggle", [&] { E::GUI::ToggleSwitch(rect, true, E::GUIContent::get_none(), style); }}};
    for (const auto& [name, call] : unchecked)
        EXPECT_EQ(DurnexTest::RaisedBy(call), nullptr) << name;
}

// The static state is built on first use in every run of the runtime (a
// stop clears its references), with the repeat time from the clock.
System::DateTime GUIControlFixedNow()
{
    // The units all differ between hour, minute and second, so a swapped pair of fields would show
    // in the packed numbers compared by the test.
    System::DateTime now;
    now.ctor(2026, 12, 30, 1, 2, 3);
    return now;
}

TEST_F(GUIControlScriptTest, TheStaticStateIsBuiltInEveryRunWithTheRepeatTimeFromTheClock)
{
    System::DateTime::SetNowSource(&GUIControlFixedNow);
    // The static constructor is called directly with the fixed clock in place. The repeat time is
    // expected to be that clock's, so the state must not have been built earlier in the run, for
    // instance by SetUp.
    System::Exception* raised = DurnexTest::RaisedBy([] { E::GUI::cctor(); });
    // The clock goes back before the first assertion, so a failing assertion can't leave the fixed
    // time installed for later tests.
    System::DateTime::SetNowSource(nullptr);
    ASSERT_EQ(raised, nullptr);
    ASSERT_NE(E::GUI::scrollViewRecords.Get(), nullptr);
    EXPECT_EQ(E::GUI::stepSize, 10.0F);
    EXPECT_EQ(E::GUI::touchTextFieldId, -1);
    // Six hints make 15 pairs, and the loops below compare each pair once.
    const int32_t hints[] = {E::GUI::boxHint, E::GUI::holdButtonHint, E::GUI::toggleHint,
                             E::GUI::sliderHint, E::GUI::groupHint, E::GUI::scrollViewHint};
    for (size_t i = 0; i < std::size(hints); ++i)
        for (size_t j = i + 1; j < std::size(hints); ++j)
            EXPECT_NE(hints[i], hints[j]) << "the control kinds' id sequences stay apart";
    // Made once per run: nothing is made again while the state is there.
    Ref<E::ObjectStack> records = E::GUI::scrollViewRecords;
    System::DateTime::SetNowSource(nullptr);
    // Runs with the ordinary clock. If this call built the state again, the stack would be another
    // object and the repeat time checked below would no longer be the fixed one.
    ASSERT_EQ(DurnexTest::RaisedBy([] { E::GUI::cctor(); }), nullptr);
    EXPECT_EQ(E::GUI::scrollViewRecords.Get(), records.Get());
    // The repeat time is the installed clock's now: 2026-12-30 01:02:03.
    EXPECT_EQ(E::GUI::nextRepeatTime.get_Year() * 10000 + E::GUI::nextRepeatTime.get_Month() * 100 + E::GUI::nextRepeatTime.get_Day(),
              20261230);
    // Hour, minute and second are packed into one number: 1 * 10000 + 2 * 100 + 3 = 10203.
    EXPECT_EQ(E::GUI::nextRepeatTime.get_Hour() * 10000 + E::GUI::nextRepeatTime.get_Minute() * 100 + E::GUI::nextRepeatTime.get_Second(),
              10203);
}

// A skin of its own is set first, so the null has something to replace.
TEST_F(GUIControlScriptTest, SettingANullSkinMakesTheDefaultSkinCurrent)
{
    System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] {
        Ref<E::GUISkin> own = E::ScriptableObject::CreateInstance<E::GUISkin>();
        E::GUI::set_activeSkin(own);
        EXPECT_EQ(E::GUI::get_activeSkin().Get(), own.Get());
        EXPECT_EQ(E::GUISkin::s_Current.Get(), own.Get());
        E::GUI::set_activeSkin(nullptr);
        // No built-in file here: the default skin is none, and none is current.
        EXPECT_EQ(E::GUI::get_activeSkin().Get(), E::GUIUtility::GetDefaultSkin().Get());
        EXPECT_EQ(E::GUIUtility::GetDefaultSkin().Get(), nullptr);
    });
    EXPECT_EQ(raised, nullptr);
}

// ---- Text field, sliders, scrollbars and scroll views ----------------------

// Every style draw with a content while a test records: the style record,
// the rect and the content's text. The draw goes on to the engine.
struct ControlDraw
{
    // The address of the native style record. Tests compare it with a style's m_Ptr to learn which
    // style a part was drawn with.
    void* style;
    Rectf rect;
    std::string text;
    // The id the control drew with. It lets a test match a drawn part with the control that
    // becomes hot.
    int32_t controlId;
};
// In the order the draws happen, which the tests rely on: for a scrollbar entry 0 is the track, 1
// the thumb, and 2 and 3 the buttons.
std::vector<ControlDraw> s_ControlDraws;
bool s_RecordControlDraws = false;
bool ControlDrawsRecorded() { return s_RecordControlDraws; }
// Takes the place of the engine's draw call while recording is on. A null rect is noted as an
// empty one, and a null content or null text as an empty string, so the recorder itself copes with
// draws that have neither.
void RecordControlDraw(void* style, Rectf* rect, ScriptingObjectPtr content, int32_t controlId, bool on)
{
    auto* shown = reinterpret_cast<E::GUIContent*>(content);
    s_ControlDraws.push_back({style, rect != nullptr ? *rect : Rectf(), shown != nullptr && shown->m_Text.Get() != nullptr
                                                                             ? Durnex::StringToUtf8(shown->m_Text.Get())
                                                                             : std::string(),
                              controlId});
    // Hands the unchanged arguments to the implementation this function was installed over, so a
    // recorded pass draws like an unrecorded one.
    SwitchedInternalCall<&RecordControlDraw>::CallReplaced(style, rect, content, controlId, on);
}
// Trough paging can be switched off, as the engine's setting would.
bool s_PagingOff = false;
bool PagingSwitchedOff() { return s_PagingOff; }
// The answer given in place of the engine's setting while s_PagingOff is set.
bool NoPageScrollbars() { return false; }
// Pairs each replacement with the function that says whether it is switched on. Both replacements
// go in by the full name of the internal call, so a renamed call has to be followed here.
void InstallControlDoubles()
{
    SwitchedInternalCall<&RecordControlDraw>::Install("OrvelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &ControlDrawsRecorded);
    SwitchedInternalCall<&NoPageScrollbars>::Install("OrvelEngine.GUI::get_usePageScrollbars", &PagingSwitchedOff);
}
// Exists for its initialiser: the installer is registered while the program's statics are set up,
// and the value itself is not read.
const bool s_ControlDoublesAdded = InternalCallSwitches::Add(&InstallControlDoubles);

// The clock the repeats read, moved by hand in milliseconds.
int64_t s_ControlNowTicks = 0;
System::DateTime ControlNow()
{
    System::DateTime now;
    now.ctor(s_ControlNowTicks);
    return now;
}
// Counts from one fixed start, so repeated calls do not add up: 250 means 250 ms after the start
// whatever was set before. A millisecond is 10000 ticks, which makes 250 ms 2500000 ticks.
void SetControlNow(int64_t milliseconds)
{
    System::DateTime start;
    start.ctor(2026, 12, 30, 2, 0, 0);
    s_ControlNowTicks = start._ticks + milliseconds * 10000;
}

// The engine's copy buffer, through its script calls.
void SetControlCopyBuffer(const char* text) { E::GUIUtility::set_systemCopyBuffer(Durnex::NewString(text)); }
std::string ControlCopyBuffer() { return Durnex::StringToUtf8(E::GUIUtility::get_systemCopyBuffer().Get()); }

// The defaults describe a style without a name, fixed size, padding or margin. The offsets are
// given in the order left, right, top, bottom.
struct StyleLook
{
    const char* name = "";
    float fixedWidth = 0.0F;
    float fixedHeight = 0.0F;
    RectOffset padding{};
    RectOffset margin{};
};
// The name goes through the script property, while sizes and offsets are written straight into the
// native record. It makes a script object, so the engine has to be running.
Ref<E::GUIStyle> StyleWith(const StyleLook& look)
{
    Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
    style->set_name(Durnex::NewString(look.name));
    auto& record = *static_cast<::GUIStyle*>(style->m_Ptr);
    record.m_FixedWidth = look.fixedWidth;
    record.m_FixedHeight = look.fixedHeight;
    record.m_Padding = look.padding;
    record.m_Margin = look.margin;
    return style;
}

class GUIControlInputTest : public GUIControlScriptTest
{
protected:
    // The base starts the engine first; setting the copy buffer below makes a script string and
    // would have nothing to run on before that.
    void SetUp() override
    {
        GUIControlScriptTest::SetUp();
        s_ControlDraws.clear();
        s_PagingOff = false;
        SetControlNow(0);
        System::DateTime::SetNowSource(&ControlNow);
        SetControlCopyBuffer("");
    }
    // The base comes last here, because emptying the copy buffer still needs the engine. The
    // switches, the clock and the hot control live outside the fixture and would otherwise reach
    // the next test.
    void TearDown() override
    {
        s_RecordControlDraws = false;
        s_PagingOff = false;
        s_ControlDraws.clear();
        System::DateTime::SetNowSource(nullptr);
        SetControlCopyBuffer("");
        GetGUIIDState().hotControl = 0;
        GUIControlScriptTest::TearDown();
    }
    // A pass of the event alone (no layout pass first), the GUI's changed
    // flag cleared before it as every pass begins.
    template<class Body>
    void Run(int64_t type, Vector2f mouse, Body body, Vector2f delta = Vector2f(0, 0))
    {
        // A 1 found in the changed flag after Run was therefore set by this pass and not by an
        // earlier one.
        GetGUIState().changed = 0;
        System::Exception* raised = OnePass(type, mouse, [&] {
            // Set from inside the pass, where the current event exists, and before the body reads
            // it.
            GetGUIState().GetCurrentEvent().mouseDelta = delta;
            body();
        });
        // ASSERT returns from Run alone, which is also why Run returns nothing. The calling test
        // goes on after such a failure.
        ASSERT_EQ(raised, nullptr);
    }
    // The draws one repaint pass makes.
    template<class Body>
    std::vector<ControlDraw> Draws(Vector2f mouse, Body body)
    {
        // Recording is on for this one repaint, so the list holds exactly the draws of the body.
        // It comes back as a copy, and a later call does not change a result the test still holds.
        s_ControlDraws.clear();
        s_RecordControlDraws = true;
        Run(kEventRepaint, mouse, body);
        s_RecordControlDraws = false;
        return s_ControlDraws;
    }
    static int32_t KeyboardControl() { return GetGUIState().keyboardControl; }
    // Counts since the second log capture of SetUp, so warnings from engine start-up are not among
    // them.
    int Warnings() const
    {
        int count = 0;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            count += entry.kind == kLogKindWarning ? 1 : 0;
        return count;
    }

    // Stands in for the device's keyboard. Tests set its text and finished members to play the
    // user, and read opens and closes to see what the field asked for.
    FakeKeyboardShell m_Keyboard;
};

// The first field covers x 10 to 110 and y 10 to 40, the second y 60 to 90. A press at (20, 20)
// meets the first, one at (20, 70) the second, and one at (5, 5) neither.
constexpr E::Rect kFieldRect{10.0F, 10.0F, 100.0F, 30.0F};
constexpr E::Rect kOtherFieldRect{10.0F, 60.0F, 100.0F, 30.0F};

TEST_F(GUIControlInputTest, APressOnATextFieldTakesTheControlsAndOpensTheKeyboardWithItsText)
{
    struct Case
    {
        const char* name;
        bool multiline;
        const char* secure;
    };
    const Case cases[] = {{"single line", false, nullptr}, {"multiline", true, nullptr}, {"secure", false, "hidden"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Keyboard.opens.clear();
        // The field keeps the hot control even after the release, so the case before leaves it set
        // and it has to be cleared by hand.
        GetGUIIDState().hotControl = 0;
        Ref<E::GUIContent> content;
        int32_t id = 0;
        // The content is made in the first pass and kept, so text that a field writes into it
        // lasts from event to event. The id is asked for again in each pass and comes out the
        // same.
        auto field = [&] {
            if (content.Get() == nullptr)
                content = Durnex::New<E::GUIContent>(Durnex::NewString("hello"));
            id = E::GUIUtility::GetControlIDOfKind(1);
            E::GUI::RunTextField(kFieldRect, id, content, c.multiline, -1, E::GUIStyle::get_none(),
                                 c.secure != nullptr ? Durnex::NewString(c.secure) : nullptr, u'*');
        };
        // A press outside does nothing.
        Run(kEventMouseDown, Vector2f(5, 5), field);
        EXPECT_TRUE(m_Keyboard.opens.empty());
        EXPECT_FALSE(m_UsedLast);
        Run(kEventMouseDown, Vector2f(20, 20), field);
        EXPECT_TRUE(m_UsedLast);
        EXPECT_EQ(GetGUIIDState().hotControl, id);
        EXPECT_EQ(KeyboardControl(), id);
        ASSERT_EQ(m_Keyboard.opens.size(), 1u);
        const FakeKeyboardShell::OpenRequest& opened = m_Keyboard.opens[0];
        // For a secure field the keyboard opens with the secure text, here \"hidden\", and not
        // with the content's \"hello\".
        EXPECT_EQ(opened.text, c.secure != nullptr ? c.secure : "hello");
        EXPECT_EQ(opened.keyboardType, 0);
        EXPECT_TRUE(opened.autocorrection);
        EXPECT_EQ(opened.multiline, c.multiline);
        EXPECT_EQ(opened.secure, c.secure != nullptr);
        EXPECT_FALSE(opened.alert);
        EXPECT_EQ(opened.placeholder, "");
        // The release does not give the hot control back.
        Run(kEventMouseUp, Vector2f(20, 20), field);
        EXPECT_EQ(GetGUIIDState().hotControl, id) << "the field never gives back the hot control";
    }
}

// The field allows 3 characters and starts with \"ab\". The steps keep apart what a repaint does
// (copy and cut the text) and what finishing does (set the changed flag and drop the keyboard).
TEST_F(GUIControlInputTest, TheKeyboardsTextFlowsInAtRepaintsCutToTheMaximumAndDoneChangesOnce)
{
    Ref<E::GUIContent> content;
    Ref<E::TextEditState> state;
    auto field = [&] {
        if (content.Get() == nullptr)
            content = Durnex::New<E::GUIContent>(Durnex::NewString("ab"));
        const int32_t id = E::GUIUtility::GetControlIDOfKind(1);
        E::GUI::RunTextField(kFieldRect, id, content, false, 3, E::GUIStyle::get_none(), nullptr, u'*');
        // Asking with the field's own id and type hands back the object the field works with, so
        // the test can look into it.
        state = E::GUIUtility::StateObjectFor<E::TextEditState>(id);
    };
    Run(kEventMouseDown, Vector2f(20, 20), field);
    ASSERT_NE(state->screenKeyboard.Get(), nullptr);
    // Typing between frames: only repaints read the keyboard.
    m_Keyboard.text = "abcdef";
    Run(kEventMouseDrag, Vector2f(20, 20), field);
    EXPECT_EQ(Durnex::StringToUtf8(content->m_Text.Get()), "ab") << "no repaint yet";
    Run(kEventRepaint, Vector2f(20, 20), field);
    EXPECT_EQ(Durnex::StringToUtf8(content->m_Text.Get()), "abc") << "3 of the 6 characters";
    EXPECT_EQ(GetGUIState().changed, 0) << "typing alone is no change";
    // Done: the change is told once, and the keyboard is let go.
    m_Keyboard.finished = true;
    Run(kEventRepaint, Vector2f(20, 20), field);
    EXPECT_EQ(GetGUIState().changed, 1);
    EXPECT_EQ(state->screenKeyboard.Get(), nullptr);
    // Text arriving after the keyboard was dropped. It must reach neither the content nor the
    // changed flag.
    m_Keyboard.text = "zzz";
    Run(kEventRepaint, Vector2f(20, 20), field);
    EXPECT_EQ(GetGUIState().changed, 0) << "once";
    EXPECT_EQ(Durnex::StringToUtf8(content->m_Text.Get()), "abc") << "a dropped keyboard is not read";
    // The field lets go of a finished keyboard without asking for it to be closed.
    EXPECT_EQ(m_Keyboard.closes, 0);
}

TEST_F(GUIControlInputTest, ASecondFieldsPressLeavesTheFirstKeyboardRunningButUnread)
{
    Ref<E::GUIContent> first, second;
    Ref<E::TextEditState> firstState;
    auto fields = [&] {
        if (first.Get() == nullptr)
        {
            first = Durnex::New<E::GUIContent>(Durnex::NewString("one"));
            second = Durnex::New<E::GUIContent>(Durnex::NewString("two"));
        }
        const int32_t a = E::GUIUtility::GetControlIDOfKind(1);
        E::GUI::RunTextField(kFieldRect, a, first, false, -1, E::GUIStyle::get_none(), nullptr, u'*');
        const int32_t b = E::GUIUtility::GetControlIDOfKind(1);
        E::GUI::RunTextField(kOtherFieldRect, b, second, false, -1, E::GUIStyle::get_none(), nullptr, u'*');
        firstState = E::GUIUtility::StateObjectFor<E::TextEditState>(a);
    };
    Run(kEventMouseDown, Vector2f(20, 20), fields);
    // Held by the test so that the keyboard object stays after the first field's state has dropped
    // it.
    Ref<E::TouchScreenKeyboard> firstKeyboard = firstState->screenKeyboard;
    ASSERT_NE(firstKeyboard.Get(), nullptr);
    Run(kEventMouseDown, Vector2f(20, 70), fields);
    EXPECT_EQ(m_Keyboard.opens.size(), 2u);
    EXPECT_EQ(m_Keyboard.closes, 0) << "the first keyboard is not closed";
    EXPECT_EQ(firstState->screenKeyboard.Get(), nullptr);
    EXPECT_EQ(E::GUI::touchTextFieldId, KeyboardControl());
    // The fake has one text for both keyboards. That the first field stays at \"one\" therefore
    // shows that it no longer reads, not that it had nothing to read.
    m_Keyboard.text = "typed";
    Run(kEventRepaint, Vector2f(0, 0), fields);
    EXPECT_EQ(Durnex::StringToUtf8(first->m_Text.Get()), "one");
    EXPECT_EQ(Durnex::StringToUtf8(second->m_Text.Get()), "typed");
}

TEST_F(GUIControlInputTest, ASecureFieldDrawsOneMaskPerCodeUnitAndKeepsItsText)
{
    Ref<E::GUIContent> content;
    const std::string secret = "p\xF0\x9F\x98\x80w"; // p, a pair of surrogates, w: four code units
    auto field = [&] {
        if (content.Get() == nullptr)
            content = Durnex::New<E::GUIContent>(Durnex::NewString(secret.c_str()));
        const int32_t id = E::GUIUtility::GetControlIDOfKind(1);
        E::GUI::RunTextField(kFieldRect, id, content, false, -1, E::GUIStyle::get_none(), Durnex::NewString(secret.c_str()), u'#');
    };
    // A repaint, the event at which the field draws. The six bytes of the secret become four
    // UTF-16 units, so four marks are expected rather than three characters or six bytes.
    const std::vector<ControlDraw> draws = Draws(Vector2f(0, 0), field);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].text, "####");
    EXPECT_EQ(Durnex::StringToUtf8(content->m_Text.Get()), secret) << "the text itself is unchanged";
    // Other events see the text unmasked.
    std::string seen;
    Run(kEventMouseDrag, Vector2f(0, 0), [&] { seen = Durnex::StringToUtf8(E::GUI::MaskedText(content->m_Text, u'#').Get()); });
    EXPECT_EQ(seen, secret);
    // Repaint is not the only event with masking: a mouse press gets the masked text too, while
    // the drag above got the real one.
    Run(kEventMouseDown, Vector2f(0, 0), [&] { seen = Durnex::StringToUtf8(E::GUI::MaskedText(content->m_Text, u'#').Get()); });
    EXPECT_EQ(seen, "####");
}

TEST_F(GUIControlInputTest, FocusSelectsASingleLineFieldOnlyWhenItMovesThere)
{
    for (bool multiline : {false, true})
    {
        SCOPED_TRACE(multiline);
        Ref<E::GUIContent> content;
        Ref<E::TextEditState> state;
        auto field = [&] {
            if (content.Get() == nullptr)
                content = Durnex::New<E::GUIContent>(Durnex::NewString("hello"));
            const int32_t id = E::GUIUtility::GetControlIDOfKind(1);
            E::GUI::RunTextField(kFieldRect, id, content, multiline, -1, E::GUIStyle::get_none(), nullptr, u'*');
            state = E::GUIUtility::StateObjectFor<E::TextEditState>(id);
        };
        // The round before leaves a keyboard control behind. Starting from 0 makes the press below
        // a real move of the focus.
        GetGUIState().keyboardControl = 0;
        Run(kEventMouseDown, Vector2f(20, 20), field);
        EXPECT_FALSE(state->hasFocus) << "noticed at the field's next call";
        Run(kEventRepaint, Vector2f(20, 20), field);
        EXPECT_TRUE(state->hasFocus);
        EXPECT_EQ(state->cursorIndex, 0);
        // Gaining focus selects from 0 to 5, the length of \"hello\", on a single line, and leaves
        // an empty selection at 0 in a multiline field.
        EXPECT_EQ(state->selectIndex, multiline ? 0 : 5);
        // A press on the focused field keeps the selection.
        state->cursorIndex = 2;
        state->selectIndex = 3;
        Run(kEventMouseDown, Vector2f(20, 20), field);
        Run(kEventRepaint, Vector2f(20, 20), field);
        EXPECT_EQ(state->cursorIndex, 2);
        EXPECT_EQ(state->selectIndex, 3);
        // Focus elsewhere: lost, scroll back at the start.
        state->scrollOffset = E::Vector2{7.0F, 3.0F};
        // An id none of the controls here has, so the field sees that the focus went elsewhere.
        GetGUIState().keyboardControl = 999;
        Run(kEventRepaint, Vector2f(0, 0), field);
        EXPECT_FALSE(state->hasFocus);
        EXPECT_EQ(state->scrollOffset.x, 0.0F);
        // Back to the value the static state starts with, so the next round does not begin with a
        // text field already noted.
        E::GUI::touchTextFieldId = -1;
    }
}

TEST_F(GUIControlInputTest, TheEditingStateCopiesPastesAndDeletesWithinItsText)
{
    System::Exception* raised = DurnexTest::RaisedBy([] {
        Ref<E::TextEditState> state = Durnex::New<E::TextEditState>();
        state->content->m_Text = Durnex::NewString("hello");
        // An empty copy buffer pastes nothing.
        EXPECT_FALSE(state->Paste());
        EXPECT_EQ(Durnex::StringToUtf8(state->content->m_Text.Get()), "hello");
        // Copy with nothing selected leaves the buffer.
        SetControlCopyBuffer("kept");
        state->cursorIndex = state->selectIndex = 2;
        state->Copy();
        EXPECT_EQ(ControlCopyBuffer(), "kept");
        // With the cursor at 2 the selection covers units 2 and 3 of \"hello\", the two l's; the
        // end index itself is not included.
        state->selectIndex = 4;
        state->Copy();
        EXPECT_EQ(ControlCopyBuffer(), "ll");
        // Paste over the selection; the caret after what came in.
        SetControlCopyBuffer("XYZ");
        // Replaces units 2 and 3: \"he\" + \"XYZ\" + \"o\". The caret lands at 2 + 3 = 5, with
        // both indices there, so nothing stays selected.
        EXPECT_TRUE(state->Paste());
        EXPECT_EQ(Durnex::StringToUtf8(state->content->m_Text.Get()), "heXYZo");
        EXPECT_EQ(state->cursorIndex, 5);
        EXPECT_EQ(state->selectIndex, 5);
        EXPECT_TRUE(state->revealCaret);
        // Indices past a text that became shorter are lowered first.
        state->content->m_Text = Durnex::NewString("abc");
        state->cursorIndex = 9;
        state->selectIndex = 1;
        // In \"abc\" the cursor is lowered from 9 to 3, so the selection runs from 1 to 3 and
        // \"bc\" goes.
        EXPECT_TRUE(state->DeleteSelection());
        EXPECT_EQ(Durnex::StringToUtf8(state->content->m_Text.Get()), "a");
        EXPECT_EQ(state->cursorIndex, 1);
        EXPECT_EQ(state->selectIndex, 1);
        state->cursorIndex = 7;
        state->selectIndex = 8;
        EXPECT_FALSE(state->DeleteSelection()) << "both lowered to the end: nothing selected";
        EXPECT_EQ(state->cursorIndex, 1);
        EXPECT_EQ(state->selectIndex, 1);
        // The input field's way to the buffer: a fresh single-line state
        // with focus selects everything and copies it.
        Ref<E::TextEditState> writer = Durnex::New<E::TextEditState>();
        writer->content->m_Text = Durnex::NewString("whole");
        // Selects the whole text because a new state is single-line; a multiline one would select
        // nothing and the copy would leave the buffer alone.
        writer->FocusGained();
        writer->Copy();
        EXPECT_EQ(ControlCopyBuffer(), "whole");
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUIControlInputTest, ASelectionPastAShortenedTextCopiesWhatIsLeftOfIt)
{
    // The text under edit became shorter after the selection was made.
    struct Case
    {
        const char* name;
        int32_t cursor;
        int32_t select;
        const char* copied;
    };
    // The text shrinks to \"hey\", 3 units, and both indices are lowered to at most 3 before
    // copying. 1 and 5 give \"ey\"; 9 and 2 become 3 and 2 and give \"y\"; 4 and 7 both become 3,
    // so nothing is selected and the buffer keeps \"kept\".
    const Case cases[] = {{"the selection's end past the text", 1, 5, "ey"},
                          {"reversed, its start past the text", 9, 2, "y"},
                          {"all of it past the text", 4, 7, "kept"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetControlCopyBuffer("kept");
        System::Exception* raised = DurnexTest::RaisedBy([&] {
            Ref<E::TextEditState> state = Durnex::New<E::TextEditState>();
            // The indices are set against this longer text, and the shorter one then goes in
            // without telling the state, as happens when something outside the editor changes the
            // text.
            state->content->m_Text = Durnex::NewString("hello");
            state->cursorIndex = c.cursor;
            state->selectIndex = c.select;
            state->content->m_Text = Durnex::NewString("hey");
            state->Copy();
            EXPECT_EQ(Durnex::StringToUtf8(state->content->m_Text.Get()), "hey");
        });
        EXPECT_EQ(raised, nullptr);
        EXPECT_EQ(ControlCopyBuffer(), c.copied);
    }
}

TEST_F(GUIControlInputTest, TheScrollOffsetFollowsTheCaretAndNeverGoesAboveTheText)
{
    Ref<E::Font> font;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { font = MakeBitmapTestFont(); }), nullptr);
    Ref<E::TextEditState> state;
    System::Exception* raised = DurnexTest::RaisedBy([&] {
        StyleLook look;
        // 4 pixels left and right leave 42 of the field's 50 for text, the number the expected
        // offset below is built from.
        look.padding = RectOffset{4, 4, 2, 2};
        Ref<E::GUIStyle> style = StyleWith(look);
        // The style names its font by instance id, so the font has to stay alive in the test's own
        // Ref.
        static_cast<::GUIStyle*>(style->m_Ptr)->m_Font = font->m_InstanceID;
        state = Durnex::New<E::TextEditState>();
        state->style = style;
        state->rect = E::Rect{0.0F, 0.0F, 50.0F, 20.0F};
        // Sixteen characters of 10 pixels in a field 42 wide inside its padding.
        state->content->m_Text = Durnex::NewString("abcdefghijklmnop");
        state->cursorIndex = 16;
        state->UpdateScrollOffset();
        EXPECT_FLOAT_EQ(state->scrollOffset.x, state->caretPixelPos.x - 42.0F) << "the caret at the right edge";
        // Guards against passing with an offset near 0: 160 pixels of text in 42 leave well over
        // 100 to scroll.
        EXPECT_GT(state->scrollOffset.x, 100.0F);
        state->cursorIndex = 0;
        state->UpdateScrollOffset();
        EXPECT_FLOAT_EQ(state->scrollOffset.x, state->caretPixelPos.x - 4.0F) << "back to the left padding";
        // A short text does not scroll.
        state->content->m_Text = Durnex::NewString("ab");
        state->cursorIndex = 2;
        // An offset left from a longer text. Two characters take 20 pixels and fit, so it has to
        // fall back to 0 and not merely stay where it was.
        state->scrollOffset = E::Vector2{30.0F, 0.0F};
        state->UpdateScrollOffset();
        EXPECT_EQ(state->scrollOffset.x, 0.0F);
        // Text moved up out of the field: the caret lies above the padding,
        // and the offset is held at the first line.
        static_cast<::GUIStyle*>(style->m_Ptr)->m_ContentOffset = Vector2f(0.0F, -30.0F);
        state->multiline = true;
        state->content->m_Text = Durnex::NewString("a\nb\nc\nd");
        state->cursorIndex = 0;
        state->UpdateScrollOffset();
        // Confirms the setup really put the caret above the top padding of 2. Without that, the
        // offset of 0 checked next would prove nothing.
        EXPECT_LT(state->caretPixelPos.y, 2.0F);
        EXPECT_EQ(state->scrollOffset.y, 0.0F);
    });
    EXPECT_EQ(raised, nullptr);
}

// A horizontal slider over (0, 0, 110, 20) whose thumb is `thumbWidth`
// wide; with a range of 100 and size 0 one value is (100 + 10 - thumb) /
// 100 pixels.
struct SliderBench
{
    E::Rect rect{0.0F, 0.0F, 110.0F, 20.0F};
    // With size 0 the thumb shows a position only, and a press on the trough jumps; a size above 0
    // brings in paging.
    float size = 0.0F;
    float start = 0.0F;
    float end = 100.0F;
    float thumbWidth = 10.0F;
    Ref<E::GUIStyle> track;
    Ref<E::GUIStyle> thumb;
    int32_t id = 0;

    float Call(float value)
    {
        // Styles are script objects and are made on the first call, inside a pass. The check looks
        // at the track alone, so a test that sets its own track has to set the thumb as well.
        if (track.Get() == nullptr)
        {
            track = StyleWith({});
            StyleLook look;
            look.fixedWidth = thumbWidth;
            thumb = StyleWith(look);
        }
        // Stored so that tests can compare it with the hot control and Thumb can build the same
        // input.
        id = E::GUIUtility::GetControlIDForRect(E::GUI::sliderHint, 0, rect);
        return E::GUI::SliderCore(rect, value, size, start, end, track, thumb, true, id);
    }
    // Works out where the thumb lies without sending an event. It reads the styles and the id that
    // Call fills in, so Call has to run at least once first, or the styles be set by hand.
    E::Rect Thumb(float value) const
    {
        E::SliderInput input{rect, value, size, start, end, track, thumb, true, id};
        return input.ThumbRect();
    }
};

TEST_F(GUIControlInputTest, PressingTheThumbKeepsThePassedValueAndTheFirstDragClampsIt)
{
    SliderBench slider;
    float result = 0.0F;
    // 150 lies past the end: the thumb is drawn at 100, over x 100..110.
    Run(kEventMouseDown, Vector2f(105, 10), [&] { result = slider.Call(150.0F); });
    EXPECT_EQ(result, 150.0F) << "the press hands the value back as it came";
    EXPECT_EQ(GetGUIIDState().hotControl, slider.id);
    EXPECT_TRUE(m_UsedLast);
    EXPECT_EQ(GetGUIState().changed, 0) << "a press on the thumb changes nothing";
    // The pointer has not moved since the press, yet the value drops from 150 to 100 and counts as
    // a change: a drag clamps, a press does not.
    Run(kEventMouseDrag, Vector2f(105, 10), [&] { result = slider.Call(150.0F); });
    EXPECT_EQ(result, 100.0F) << "the first drag is clamped";
    EXPECT_EQ(GetGUIState().changed, 1);
    Run(kEventMouseDrag, Vector2f(85, 10), [&] { result = slider.Call(result); });
    // 20 pixels to the left at one pixel per value. The 80 shows that the drag is measured from
    // the clamped 100; measured from 150 it would reach 130 and be clamped to 100 again.
    EXPECT_FLOAT_EQ(result, 80.0F);
    Run(kEventMouseUp, Vector2f(85, 10), [&] { result = slider.Call(result); });
    EXPECT_EQ(GetGUIIDState().hotControl, 0);
    EXPECT_TRUE(m_UsedLast);
    // A reversed slider goes down when dragged right.
    SliderBench reversed;
    reversed.start = 100.0F;
    reversed.end = 0.0F;
    // Its only use is to let Call make the styles and the id that Thumb needs on the next line.
    Run(kEventRepaint, Vector2f(0, 0), [&] { reversed.Call(50.0F); });
    const E::Rect thumb = reversed.Thumb(50.0F);
    const float grab = thumb.x + thumb.width / 2.0F;
    Run(kEventMouseDown, Vector2f(grab, 10), [&] { result = reversed.Call(50.0F); });
    // The caller passes 50 again instead of the last result, and 20 pixels to the right still give
    // 30: start and end are swapped, so the value falls as the pointer moves right.
    Run(kEventMouseDrag, Vector2f(grab + 20.0F, 10), [&] { result = reversed.Call(50.0F); });
    EXPECT_FLOAT_EQ(result, 30.0F);
}

TEST_F(GUIControlInputTest, ANarrowThumbIsGrabbedWithinTwelvePixelsButDrawnAtItsSize)
{
    SliderBench slider;
    slider.thumbWidth = 4.0F;
    // One value is 1.06 pixels: 50 puts the 4-pixel thumb over 53..57, its
    // grab area over 49..61.
    const std::vector<ControlDraw> draws = Draws(Vector2f(0, 0), [&] { slider.Call(50.0F); });
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].rect, Rectf(0, 0, 110, 20)) << "the track";
    EXPECT_FLOAT_EQ(draws[1].rect.x, 53.0F);
    EXPECT_FLOAT_EQ(draws[1].rect.width, 4.0F) << "the thumb at its own size";
    float result = 0.0F;
    // x 50 lies left of the drawn thumb, which starts at 53, but inside the widened grab area that
    // starts at 49.
    Run(kEventMouseDown, Vector2f(50, 10), [&] { result = slider.Call(50.0F); });
    EXPECT_EQ(result, 50.0F) << "grabbed, not jumped";
    EXPECT_EQ(GetGUIState().changed, 0);
    Run(kEventMouseUp, Vector2f(50, 10), [&] { slider.Call(50.0F); });
    // Just outside the grab area: with size 0 the press jumps.
    Run(kEventMouseDown, Vector2f(47, 10), [&] { result = slider.Call(50.0F); });
    // The press moves the middle of the 4-pixel thumb to the pointer, so its left edge is at 45,
    // and 45 / 1.06 is about 42.45.
    EXPECT_NEAR(result, (47.0F - 2.0F) / 1.06F, 1e-4);
    EXPECT_EQ(GetGUIState().changed, 1);
}

TEST_F(GUIControlInputTest, WithoutPagingATroughPressPutsTheThumbCentreUnderThePointer)
{
    struct Case
    {
        const char* name;
        float size;
        bool pagingOff;
        bool reversed;
        int32_t padding;
    };
    // Two roads lead to the jump: a size of 0, or paging switched off with a size above 0. The
    // other rows repeat them with the range reversed and with track padding, where the thumb's
    // place is worked out differently.
    const Case cases[] = {{"size 0", 0.0F, false, false, 0},
                          {"paging off", 10.0F, true, false, 0},
                          {"paging off, reversed", 10.0F, true, true, 0},
                          {"size 0, padded track", 0.0F, false, false, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SliderBench slider;
        slider.size = c.size;
        if (c.reversed)
            std::swap(slider.start, slider.end);
        if (c.padding != 0)
        {
            StyleLook look;
            look.padding = RectOffset{c.padding, c.padding, 0, 0};
            ASSERT_EQ(DurnexTest::RaisedBy([&] { slider.track = StyleWith(look); }), nullptr);
            StyleLook thumb;
            thumb.fixedWidth = slider.thumbWidth;
            // Made here because SliderBench::Call makes both styles only while the track is
            // missing, and the track is already set in this case.
            ASSERT_EQ(DurnexTest::RaisedBy([&] { slider.thumb = StyleWith(thumb); }), nullptr);
        }
        s_PagingOff = c.pagingOff;
        float result = 0.0F;
        Run(kEventMouseDown, Vector2f(70, 10), [&] { result = slider.Call(0.0F); });
        // The thumb's place is worked out from the value returned, so the check holds for each
        // size, direction and padding without a formula per case.
        const E::Rect thumb = slider.Thumb(result);
        EXPECT_NEAR(thumb.x + thumb.width / 2.0F, 70.0F, 1e-3) << "the centre under the pointer";
        // The drag goes on from there.
        Run(kEventMouseDrag, Vector2f(80, 10), [&] { result = slider.Call(result); });
        const E::Rect dragged = slider.Thumb(result);
        EXPECT_NEAR(dragged.x + dragged.width / 2.0F, 80.0F, 1e-3);
        Run(kEventMouseUp, Vector2f(80, 10), [&] { slider.Call(result); });
    }
}

TEST_F(GUIControlInputTest, TroughPagingStepsAtOnceThenAfter250MsThenEvery30MsOnItsSide)
{
    // Size 10: a value is one pixel, the thumb 20 wide at the value.
    SliderBench slider;
    slider.size = 10.0F;
    float value = 0.0F;
    // The press beyond the thumb pages at once and starts the wait of 250 ms; later repaints do
    // the rest while the pointer is held.
    Run(kEventMouseDown, Vector2f(80, 10), [&] { value = slider.Call(value); });
    EXPECT_FLOAT_EQ(value, 9.0F) << "nine tenths of the size at once";
    // Records that the press lay beyond the thumb, towards the end. Paging goes on only while the
    // pointer is still on that side.
    EXPECT_EQ(E::GUI::troughSide, 1);
    struct Step
    {
        int64_t at;
        float x;
        float value;
    };
    // After the wait a step comes 30 ms after the one before: 250, 280. With the pointer at 5
    // nothing moves, although 310 and 400 are past the due time; back at 80 the overdue step comes
    // at 401, and the next ones count from there: 431, 461, 491.
    const Step steps[] = {{100, 80, 9},   {249, 80, 9},  {250, 80, 18}, {279, 80, 18}, {280, 80, 27},
                          // The pointer on the thumb's other side: no paging even when due.
                          {310, 5, 27}, {400, 5, 27},
                          {401, 80, 36}, {431, 80, 45}, {461, 80, 54}, {491, 80, 63},
                          // The thumb (63..83) reached the pointer: paging is over.
                          {521, 80, 63}, {600, 80, 63}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.at);
        SetControlNow(step.at);
        Run(kEventRepaint, Vector2f(step.x, 10), [&] { value = slider.Call(value); });
        EXPECT_FLOAT_EQ(value, step.value);
    }
    EXPECT_EQ(GetGUIIDState().hotControl, 0) << "released when the thumb came under the pointer";
}

// A skin of named scrollbar parts: "bar" across with its thumb and 10-pixel
// buttons, "col" down, both 15 thick with a 3-pixel margin towards the view.
Ref<E::GUISkin> ScrollbarSkin(bool withThumb = true)
{
    std::vector<Ref<E::GUIStyle>> styles;
    StyleLook bar;
    bar.name = "bar";
    bar.fixedHeight = 15.0F;
    // Top margin for the bar that lies below the view and, for the upright one further down, left
    // margin: in both cases the side facing the view.
    bar.margin = RectOffset{0, 0, 3, 0};
    styles.push_back(StyleWith(bar));
    StyleLook col;
    col.name = "col";
    col.fixedWidth = 15.0F;
    col.margin = RectOffset{3, 0, 0, 0};
    styles.push_back(StyleWith(col));
    // A scrollbar finds its parts by its own style's name with the part's name added, so \"bar\"
    // leads to \"barleftbutton\" and \"barthumb\". The names must match to the letter.
    for (const char* part : {"barleftbutton", "barrightbutton"})
    {
        StyleLook look;
        look.name = part;
        look.fixedWidth = 10.0F;
        styles.push_back(StyleWith(look));
    }
    for (const char* part : {"colupbutton", "coldownbutton"})
    {
        StyleLook look;
        look.name = part;
        look.fixedHeight = 10.0F;
        styles.push_back(StyleWith(look));
    }
    // Left out of the table entirely when withThumb is false, so the lookup misses them while the
    // bars and buttons are still found.
    for (const char* part : {"barthumb", "colthumb"})
    {
        if (!withThumb)
            continue;
        StyleLook look;
        look.name = part;
        look.fixedWidth = 10.0F;
        look.fixedHeight = 10.0F;
        styles.push_back(StyleWith(look));
    }
    Ref<E::GUISkin> skin = E::ScriptableObject::CreateInstance<E::GUISkin>();
    // The table is sized from the list, so leaving out the thumbs gives a shorter array and no
    // empty slots.
    Ref<E::GUISkin::StyleArray> custom = E::GUISkin::StyleArray::New(static_cast<int32_t>(styles.size()));
    for (size_t i = 0; i < styles.size(); ++i)
        (*custom)[static_cast<int32_t>(i)] = styles[i];
    skin->set_customStyles(custom);
    return skin;
}

Ref<E::GUIStyle> SkinStyle(const Ref<E::GUISkin>& skin, const char* name) { return skin->FindStyle(Durnex::NewString(name)); }

TEST_F(GUIControlInputTest, AHeldStepButtonStepsAtOnceAfter250MsAndEvery30MsAndAReleaseResetsIt)
{
    Ref<E::GUISkin> skin;
    const E::Rect bar{0.0F, 0.0F, 120.0F, 20.0F};
    float value = 0.0F;
    // Writes the returned value back, as a script does, so the steps add up from pass to pass. The
    // skin is set in each pass because the scrollbar looks for its parts in the current skin.
    auto scrollbar = [&] {
        if (skin.Get() == nullptr)
            skin = ScrollbarSkin();
        E::GUI::set_activeSkin(skin);
        value = E::GUI::ScrollbarAcross(bar, value, 10.0F, 0.0F, 100.0F, SkinStyle(skin, "bar"));
    };
    struct Step
    {
        int64_t type;
        int64_t at;
        float x;
        float value;
    };
    // The right button covers 110..120; a finger held there.
    const Step steps[] = {{kEventMouseDown, 0, 115, 0},  {kEventRepaint, 0, 115, 10},   {kEventRepaint, 100, 115, 10}, {kEventRepaint, 249, 115, 10},
                          {kEventRepaint, 250, 115, 20}, {kEventRepaint, 279, 115, 20}, {kEventRepaint, 280, 115, 30},
                          {kEventRepaint, 310, 115, 40},
                          // Let go elsewhere, press again: a step at once.
                          {kEventMouseUp, 320, 50, 40}, {kEventMouseDown, 321, 115, 40}, {kEventRepaint, 322, 115, 50},
                          {kEventRepaint, 350, 115, 50}, {kEventRepaint, 571, 115, 50}, {kEventRepaint, 572, 115, 60},
                          // The left button steps back.
                          {kEventMouseUp, 580, 115, 60}, {kEventMouseDown, 600, 5, 60}, {kEventRepaint, 600, 5, 50}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(std::to_string(step.type) + " at " + std::to_string(step.at));
        SetControlNow(step.at);
        Run(step.type, Vector2f(step.x, 10), scrollbar);
        EXPECT_FLOAT_EQ(value, step.value);
        if (step.type == kEventMouseUp)
        {
            // With the id cleared, the next press counts as a new one and steps at once instead of
            // waiting for an old repeat.
            EXPECT_EQ(E::GUI::repeatScrollerId, 0) << "the release ends the repeats";
        }
    }
    EXPECT_EQ(Warnings(), 0);
}

// Layout, repaint and used events reach a scrollbar's slider and both its
// buttons as they are, whoever holds the pointer and whether the GUI is
// enabled; a press goes through each part's own filter.
TEST_F(GUIControlInputTest, AScrollbarsPartsSeeLayoutAndRepaintAlikeAndAPressThroughTheirOwnFilters)
{
    Ref<E::GUISkin> skin;
    const E::Rect bar{0.0F, 0.0F, 120.0F, 20.0F};
    float value = 40.0F;
    bool disabled = false;
    auto scrollbar = [&] {
        if (skin.Get() == nullptr)
            skin = ScrollbarSkin();
        E::GUI::set_activeSkin(skin);
        if (disabled)
            GetGUIState().enabled = 0;
        value = E::GUI::ScrollbarAcross(bar, value, 10.0F, 0.0F, 100.0F, SkinStyle(skin, "bar"));
    };
    struct Case
    {
        const char* what;
        int32_t hot;
        bool disabled;
    };
    // Chosen far above the small ids the passes hand out, so it stands for a control that is not
    // one of the scrollbar's parts.
    constexpr int32_t kOtherControl = 1 << 30;
    const Case cases[] = {{"no hot control", 0, false},
                          {"another control hot", kOtherControl, false},
                          {"the GUI disabled", 0, true},
                          {"another control hot, the GUI disabled", kOtherControl, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        disabled = c.disabled;
        GetGUIIDState().hotControl = c.hot;
        Run(kEventLayout, Vector2f(115, 10), scrollbar);
        EXPECT_FLOAT_EQ(value, 40.0F);
        EXPECT_FALSE(m_UsedLast);
        const std::vector<ControlDraw> draws = Draws(Vector2f(115, 10), scrollbar);
        ASSERT_EQ(draws.size(), 4u) << "track, thumb and the two buttons";
        EXPECT_EQ(draws[0].rect, Rectf(10, 0, 100, 20)) << "the track between the buttons";
        EXPECT_EQ(draws[2].rect, Rectf(0, 0, 10, 20));
        EXPECT_EQ(draws[3].rect, Rectf(110, 0, 10, 20));
        EXPECT_EQ(draws[0].controlId, draws[1].controlId) << "track and thumb draw with the slider's id";
        EXPECT_NE(draws[2].controlId, draws[0].controlId);
        EXPECT_NE(draws[3].controlId, draws[2].controlId);
        EXPECT_FLOAT_EQ(value, 40.0F);
        // Neither repaint nor layout may take the pointer away from whoever has it, or give it to
        // a part of the bar.
        EXPECT_EQ(GetGUIIDState().hotControl, c.hot);
        // An event some control used already: nothing reacts, nothing draws.
        const std::vector<ControlDraw> usedDraws = Draws(Vector2f(115, 10), [&] {
            // The event's type is changed inside the pass, just before the scrollbar runs, as if a
            // control earlier in the same OnGUI had used it.
            GetGUIState().GetCurrentEvent().type = kEventUsed;
            scrollbar();
        });
        EXPECT_TRUE(usedDraws.empty());
        EXPECT_FLOAT_EQ(value, 40.0F);
        // A press on the right button: taken while the GUI is enabled,
        // ignored by every part while it is not.
        Run(kEventMouseDown, Vector2f(115, 10), scrollbar);
        // The right button's id is known from its draw. While the GUI is enabled the press takes
        // over even if another control was hot; while disabled, the earlier hot control stays.
        EXPECT_EQ(GetGUIIDState().hotControl, c.disabled ? c.hot : draws[3].controlId);
        EXPECT_EQ(m_UsedLast, !c.disabled);
        EXPECT_FLOAT_EQ(value, 40.0F);
        // The press left the button or the other control hot, and the next case sets its own start
        // value from a known state.
        GetGUIIDState().hotControl = 0;
    }
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(GUIControlInputTest, AScrollbarClampsToItsRangeLessItsSizeAndDrawsTheErrorStyleForAMissingPart)
{
    Ref<E::GUISkin> skin;
    const E::Rect bar{0.0F, 0.0F, 120.0F, 20.0F};
    struct Case
    {
        float value, left, right, result;
    };
    // A range smaller than the size: everything not below the start is right - size.
    const Case cases[] = {{3, 0, 5, -5}, {0, 0, 5, -5}, {-1, 0, 5, 0}, {70, 0, 100, 70}, {95, 0, 100, 90}, {95, 100, 0, 90}};
    for (const Case& c : cases)
    {
        float result = 0.0F;
        // A mouse move neither draws nor presses anything, so the value returned shows the
        // clamping alone.
        Run(kEventMouseMove, Vector2f(0, 0), [&] {
            if (skin.Get() == nullptr)
                skin = ScrollbarSkin();
            E::GUI::set_activeSkin(skin);
            result = E::GUI::ScrollbarAcross(bar, c.value, 10.0F, c.left, c.right, SkinStyle(skin, "bar"));
        });
        EXPECT_FLOAT_EQ(result, c.result) << c.value << " in " << c.left << ".." << c.right;
    }
    // Without a thumb style in the skin: the error style is drawn in its
    // place, after one warning.
    Ref<E::GUISkin> thumbless;
    void* error = nullptr;
    const std::vector<ControlDraw> draws = Draws(Vector2f(0, 0), [&] {
        thumbless = ScrollbarSkin(false);
        E::GUI::set_activeSkin(thumbless);
        // The error style's record is read inside the same pass that draws, and then looked for
        // among the recorded draws.
        error = E::GUISkin::get_error()->m_Ptr;
        E::GUI::ScrollbarAcross(bar, 0.0F, 10.0F, 0.0F, 100.0F, SkinStyle(thumbless, "bar"));
    });
    EXPECT_EQ(Warnings(), 1);
    ASSERT_EQ(draws.size(), 4u) << "track, thumb and the two buttons";
    EXPECT_EQ(draws[1].style, error);
    EXPECT_NE(draws[0].style, error);
}

// A scrollbar keeps the parts it found, but finds them again when the skin,
// its style table or a style's name changed, and never keeps them from a
// destroyed skin.
TEST_F(GUIControlInputTest, AScrollbarFindsItsPartsAgainWhenTheSkinItsStylesOrANameChanged)
{
    const E::Rect bar{0.0F, 0.0F, 120.0F, 20.0F};
    Ref<E::GUISkin> first, second;
    Ref<E::GUIStyle> barStyle, newThumb;
    // The style the thumb drew with in one repaint of a scrollbar with the bar style.
    auto thumbDrawn = [&](const std::function<void()>& before) {
        const std::vector<ControlDraw> draws = Draws(Vector2f(0, 0), [&] {
            before();
            E::GUI::ScrollbarAcross(bar, 0.0F, 10.0F, 0.0F, 100.0F, barStyle);
        });
        EXPECT_EQ(draws.size(), 4u) << "track, thumb and the two buttons";
        return draws.size() > 1 ? draws[1].style : nullptr;
    };
    // The skins are made inside this first pass and reused by the cases below. The bar style stays
    // the one from the first skin, even while the second is current.
    void* thumbOfFirst = thumbDrawn([&] {
        first = ScrollbarSkin();
        second = ScrollbarSkin();
        barStyle = SkinStyle(first, "bar");
        E::GUI::set_activeSkin(first);
    });
    EXPECT_EQ(thumbOfFirst, SkinStyle(first, "barthumb")->m_Ptr);
    EXPECT_EQ(thumbDrawn([&] { E::GUI::set_activeSkin(first); }), thumbOfFirst) << "kept";

    struct Case
    {
        const char* change;
        std::function<void()> before;
        // A function and not a value, because the style it names may only exist once the change
        // has been made. It is called right after before.
        std::function<void*()> expected;
    };
    // The order counts: the rename comes last, since from then on the first skin has no style
    // called \"bar\" and \"barthumb\" is no longer the part looked for.
    const Case cases[] = {
        {"another skin current", [&] { E::GUI::set_activeSkin(second); }, [&] { return SkinStyle(second, "barthumb")->m_Ptr; }},
        {"the skin's custom styles set anew",
         [&] {
             E::GUI::set_activeSkin(first);
             StyleLook look;
             look.name = "barthumb";
             look.fixedWidth = 10.0F;
             newThumb = StyleWith(look);
             // The copy is one longer and ends with a second \"barthumb\". The old one is still in
             // front of it, so the expected result also shows that the later of two equal names
             // wins.
             Ref<E::GUISkin::StyleArray> custom = E::GUISkin::StyleArray::New(first->get_customStyles()->Length() + 1);
             for (int32_t i = 0; i < first->get_customStyles()->Length(); ++i)
                 (*custom)[i] = (*first->get_customStyles())[i];
             (*custom)[custom->Length() - 1] = newThumb;
             first->set_customStyles(custom);
         },
         [&] { return newThumb->m_Ptr; }},
        {"the bar style renamed",
         [&] {
             E::GUI::set_activeSkin(first);
             barStyle->set_name(Durnex::NewString("col"));
         },
         [&] { return SkinStyle(first, "colthumb")->m_Ptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        void* expected = nullptr;
        void* drawn = thumbDrawn([&] {
            c.before();
            expected = c.expected();
        });
        EXPECT_EQ(drawn, expected);
    }
    // Renamed "col", the horizontal bar looks for buttons its skin lacks.
    EXPECT_EQ(m_Log->CountContaining("Unable to find style 'colleftbutton'"), 1u);
    EXPECT_EQ(m_Log->CountContaining("Unable to find style 'colrightbutton'"), 1u);
    // The two missing buttons and nothing else, so the changes before the rename found all their
    // parts.
    EXPECT_EQ(Warnings(), 2);
    // The current skin destroyed: the lookup reports it and the error style draws.
    void* error = nullptr;
    void* drawn = thumbDrawn([&] {
        E::GUI::set_activeSkin(first);
        // Destroyed while it is current and just before the scrollbar draws; the parts remembered
        // from the last pass must not be used any more.
        E::Object::DestroyImmediate(Ref<E::Object>(first.Get()));
        error = E::GUISkin::get_error()->m_Ptr;
    });
    EXPECT_EQ(drawn, error);
    // At least once, since the scrollbar looks for several parts and more than one lookup may
    // report it.
    EXPECT_GE(m_Log->CountContaining("There is no current GUI skin to find a style in."), 1u);
}

TEST_F(GUIControlInputTest, AnEmptySliderDrawsItsTrackIgnoresPressesAndHandsTheThumbOnHarmlessly)
{
    SliderBench slider;
    // Start equal to end leaves a range of 0 to divide by, which is where the thumb's non-finite
    // place comes from.
    slider.start = slider.end = 5.0F;
    const std::vector<ControlDraw> draws = Draws(Vector2f(50, 10), [&] { slider.Call(5.0F); });
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].rect, Rectf(0, 0, 110, 20)) << "the track is drawn";
    EXPECT_FALSE(std::isfinite(draws[1].rect.x) && std::isfinite(draws[1].rect.width)) << "the thumb has no place";
    float result = 0.0F;
    Run(kEventMouseDown, Vector2f(50, 10), [&] { result = slider.Call(5.0F); });
    // The value comes back as passed, although the press lies in the middle of the track.
    EXPECT_EQ(result, 5.0F);
    EXPECT_EQ(GetGUIIDState().hotControl, 0) << "an empty slider is never pressed";
    EXPECT_FALSE(m_UsedLast);
}

TEST_F(GUIControlInputTest, ASliderWithNoTravelBesideItsThumbKeepsANumberWhileDragged)
{
    // The track is exactly as long as the thumb: no pixel per value, so a
    // drag that does not move, or a range that became empty meanwhile,
    // divides nothing by nothing.
    struct Case
    {
        const char* name;
        bool emptiedWhileDragged;
        float dragX;
        float expected;
    };
    // The grab leaves value 40 in the first case, as the pointer stays at 5. In the second the
    // range has become 5..5, so the 5 is the only value left to clamp to.
    const Case cases[] = {{"drag without moving", false, 5.0F, 40.0F},
                          {"range emptied while dragged", true, 7.0F, 5.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SliderBench slider;
        slider.rect = E::Rect{0.0F, 0.0F, 10.0F, 20.0F};
        float result = 0.0F;
        Run(kEventMouseDown, Vector2f(5, 10), [&] { result = slider.Call(40.0F); });
        ASSERT_EQ(result, 40.0F) << "the thumb fills the track and is grabbed";
        ASSERT_EQ(GetGUIIDState().hotControl, slider.id);
        // Done between press and drag, because an empty slider would have refused the press and no
        // drag would have begun.
        if (c.emptiedWhileDragged)
            slider.start = slider.end = 5.0F;
        Run(kEventMouseDrag, Vector2f(c.dragX, 10), [&] { result = slider.Call(40.0F); });
        // NaN compares unequal to everything, itself included, so this check also fails if the
        // division of nothing by nothing gets through.
        EXPECT_EQ(result, c.expected);
        Run(kEventMouseUp, Vector2f(c.dragX, 10), [&] { slider.Call(result); });
    }
}

// ---- Scroll views ----

constexpr E::Rect kScrollFrame{0.0F, 0.0F, 100.0F, 100.0F};

// What one open and close leave behind. Record and clip have to be taken between the two calls,
// since closing removes both from their stacks.
struct ScrollViewCall
{
    E::Vector2 result{0.0F, 0.0F};
    Ref<E::ScrollViewRecord> record;
    Rectf clip;
    Vector2f clipScroll;
    int32_t idsTaken = 0;
};

// The bars are 15 thick with a margin of 3. A bar shown takes 15 - 3 = 12 from the view, 100 to
// 88, and 15 + 3 = 18 from the clip, 100 to 82. The scroll limits follow from content and clip: 90
// - 82 = 8 lets an x of 4 through, and 150 - 100 = 50 cuts a y of 60.
TEST_F(GUIControlInputTest, AScrollViewForcesOrClampsTheScrollByItsBarStylesAndSizesViewAndClip)
{
    Ref<E::GUISkin> skin;
    struct Case
    {
        const char* name;
        E::Rect content;
        E::Vector2 scroll;
        bool styled;
        E::Vector2 result;
        E::Rect visible;
        Rectf clip;
        size_t draws;
    };
    const Case cases[] = {
        // Content that fits: no bar, and bar styles force the scroll home.
        {"fits", {0, 0, 80, 80}, {5, 7}, true, {0, 0}, {0, 0, 100, 100}, Rectf(0, 0, 100, 100), 0},
        // Empty bar styles only clamp into the content less the frame.
        {"no bar styles", {0, 0, 120, 90}, {30, 5}, false, {20, 0}, {0, 0, 100, 100}, Rectf(0, 0, 100, 100), 0},
        // Too tall: the vertical bar narrows the clip to 82, which the
        // 90-wide content no longer fits: the horizontal bar comes too. The
        // view loses a bar less its margin (88), the clip a bar and its
        // margin (82).
        {"vertical forces horizontal", {0, 0, 90, 150}, {4, 60}, true, {4, 60}, {0, 0, 88, 88}, Rectf(0, 0, 82, 82), 8},
        {"horizontal then vertical", {0, 0, 150, 90}, {60, 4}, true, {60, 4}, {0, 0, 88, 88}, Rectf(0, 0, 82, 82), 8},
        // Only the vertical one.
        {"vertical", {0, 0, 80, 150}, {4, 60}, true, {0, 50}, {0, 0, 88, 100}, Rectf(0, 0, 82, 100), 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScrollViewCall seen;
        const std::vector<ControlDraw> draws = Draws(Vector2f(0, 0), [&] {
            if (skin.Get() == nullptr)
                skin = ScrollbarSkin();
            E::GUI::set_activeSkin(skin);
            Ref<E::GUIStyle> across = c.styled ? SkinStyle(skin, "bar") : E::GUIStyle::get_none();
            Ref<E::GUIStyle> down = c.styled ? SkinStyle(skin, "col") : E::GUIStyle::get_none();
            // Takes an id before the view and another after it. Ids are handed out in sequence, so
            // the difference less one is the number used in between.
            const int32_t before = E::GUIUtility::GetControlID(0, 2);
            seen.result = E::GUI::OpenScrollView(kScrollFrame, c.scroll, c.content, false, false, across, down, E::GUIStyle::get_none());
            seen.clip = GetGUIState().clipState.GetTop().screenRect;
            // The record on top of the stack belongs to the view just opened. The Ref keeps it
            // readable after CloseScrollView has taken it off.
            seen.record = Durnex::Cast<E::ScrollViewRecord>(E::GUI::scrollViewRecords->Peek());
            E::GUI::CloseScrollView(false);
            seen.idsTaken = E::GUIUtility::GetControlID(0, 2) - before - 1;
        });
        EXPECT_FLOAT_EQ(seen.result.x, c.result.x);
        EXPECT_FLOAT_EQ(seen.result.y, c.result.y);
        EXPECT_EQ(seen.record->visibleRect.width, c.visible.width);
        EXPECT_EQ(seen.record->visibleRect.height, c.visible.height);
        EXPECT_EQ(seen.clip, c.clip);
        EXPECT_EQ(draws.size(), c.draws) << "four draws a bar";
        // The count has to be the same whether or not bars show. Otherwise the controls after the
        // view would get other ids when its content grows, and lose a hold they had.
        EXPECT_EQ(seen.idsTaken, 7) << "one id for the view and three a bar, shown or not";
    }
}

TEST_F(GUIControlInputTest, AtLayoutAScrollViewTakesSixPassiveIdsAndClampsNothing)
{
    Ref<E::GUISkin> skin;
    ScrollViewCall seen;
    Run(kEventLayout, Vector2f(0, 0), [&] {
        skin = ScrollbarSkin();
        E::GUI::set_activeSkin(skin);
        const int32_t before = E::GUIUtility::GetControlID(0, 2);
        // A scroll far outside the content, with both bars forced on. At layout it has to come
        // back untouched and the clip stays the full frame, though the same seven ids are used as
        // at other events.
        seen.result = E::GUI::OpenScrollView(kScrollFrame, E::Vector2{500.0F, -9.0F}, E::Rect{0, 0, 80, 80}, true, true,
                                             SkinStyle(skin, "bar"), SkinStyle(skin, "col"), E::GUIStyle::get_none());
        seen.clip = GetGUIState().clipState.GetTop().screenRect;
        E::GUI::CloseScrollView(true);
        seen.idsTaken = E::GUIUtility::GetControlID(0, 2) - before - 1;
    });
    EXPECT_EQ(seen.result.x, 500.0F);
    EXPECT_EQ(seen.result.y, -9.0F);
    EXPECT_EQ(seen.clip, Rectf(0, 0, 100, 100)) << "the whole frame";
    EXPECT_EQ(seen.idsTaken, 7);
}

TEST_F(GUIControlInputTest, WheelScrollWaitsForTheNextOpenAndOffsetsRoundHalvesToEven)
{
    Ref<E::GUISkin> skin;
    // 80 wide, 300 tall: a vertical bar only, the view 88 wide.
    const E::Rect content{0.0F, 0.0F, 80.0F, 300.0F};
    ScrollViewCall seen;
    // Makes a body for Run. The wheel flag is captured by value, because the parameter is gone
    // once the outer lambda returns; the rest is captured by reference and outlives the pass.
    auto view = [&](bool wheel) {
        return [&, wheel] {
            if (skin.Get() == nullptr)
                skin = ScrollbarSkin();
            E::GUI::set_activeSkin(skin);
            // The caller passes a scroll of 0 each time. The 20 returned by the next open can
            // therefore only come from the offset kept in the record.
            seen.result = E::GUI::OpenScrollView(kScrollFrame, E::Vector2{0.0F, 0.0F}, content, false, false, SkinStyle(skin, "bar"),
                                                 SkinStyle(skin, "col"), E::GUIStyle::get_none());
            seen.record = Durnex::Cast<E::ScrollViewRecord>(E::GUI::scrollViewRecords->Peek());
            E::GUI::CloseScrollView(wheel);
        };
    };
    Run(kEventScrollWheel, Vector2f(50, 50), view(true), Vector2f(0, 1));
    EXPECT_TRUE(m_UsedLast);
    EXPECT_EQ(seen.result.y, 0.0F) << "the caller sees nothing yet";
    EXPECT_TRUE(seen.record->pendingApply);
    EXPECT_EQ(seen.record->offset.y, 20.0F) << "one wheel step is 20 pixels";
    // The content is 80 wide and the view 88, so the upper limit is 80 - 88 = -8 and an x of 0 is
    // pulled down to it.
    EXPECT_EQ(seen.record->offset.x, -8.0F) << "content narrower than the view: the clamp goes below 0";
    Run(kEventRepaint, Vector2f(50, 50), view(true));
    EXPECT_EQ(seen.result.y, 20.0F) << "the next open takes the wheel's offset";
    EXPECT_EQ(seen.result.x, 0.0F) << "and its bar step brings x back";
    EXPECT_FALSE(seen.record->pendingApply);
    // Outside the frame, or without wheel handling, the wheel is not taken.
    Run(kEventScrollWheel, Vector2f(150, 50), view(true), Vector2f(0, 1));
    EXPECT_FALSE(m_UsedLast);
    Run(kEventScrollWheel, Vector2f(50, 50), view(false), Vector2f(0, 1));
    EXPECT_FALSE(m_UsedLast);

    // Whole-pixel offsets, halves to the even neighbour.
    const std::pair<E::Vector2, Vector2f> rounding[] = {{{2.5F, 3.5F}, Vector2f(-2, -4)}, {{1.5F, 0.5F}, Vector2f(-2, 0)}};
    for (const auto& [scroll, expected] : rounding)
    {
        // The scroll is copied under its own name because a structured binding can't be captured
        // directly before C++20. The content is 200 wide and tall in a frame of 100, so these
        // small offsets are not clamped.
        Run(kEventRepaint, Vector2f(0, 0), [&, scroll = scroll] {
            E::GUI::OpenScrollView(kScrollFrame, scroll, E::Rect{0, 0, 200, 200}, false, false, E::GUIStyle::get_none(),
                                   E::GUIStyle::get_none(), E::GUIStyle::get_none());
            seen.clipScroll = GetGUIState().clipState.GetTop().scrollOffset;
            E::GUI::CloseScrollView(false);
        });
        EXPECT_EQ(seen.clipScroll, expected) << scroll.x << ", " << scroll.y;
    }
}

TEST_F(GUIControlInputTest, ACloseWithoutAnOpenRaisesTheEmptyStackException)
{
    // Nothing was opened in this pass, so the stack of scroll view records is empty when the close
    // reads it.
    System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), [] { E::GUI::CloseScrollView(false); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ObjectClass(raised), Durnex::ClassOf<System::InvalidOperationException>());
    // Outside a pass the same: the stack is read first.
    raised = DurnexTest::RaisedBy([] { E::GUI::CloseScrollView(false); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ObjectClass(raised), Durnex::ClassOf<System::InvalidOperationException>());
}

TEST_F(GUIControlInputTest, TheNewControlsRaiseTheArgumentExceptionOutsideOnGUI)
{
    ASSERT_EQ(GetGUIState().onGUIDepth, 0);
    Ref<E::GUIStyle> style;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { style = StyleWith({}); }), nullptr);
    const E::Rect rect{0.0F, 0.0F, 10.0F, 10.0F};
    Durnex::Class* argument = Durnex::ClassOf<System::ArgumentException>();
    const std::pair<const char*, std::function<void()>> checked[] = {
        {"text field", [&] { E::GUI::RunTextField(rect, 1, Durnex::New<E::GUIContent>(), false, -1, style, nullptr, u'*'); }},
        {"slider", [&] { E::GUI::SliderCore(rect, 0.0F, 0.0F, 0.0F, 1.0F, style, style, true, 1); }},
        {"scrollbar", [&] { E::GUI::ScrollbarCore(rect, 0.0F, 0.0F, 0.0F, 1.0F, style, style, style, style, true); }},
        {"scroll view", [&] { E::GUI::OpenScrollView(rect, E::Vector2{0, 0}, rect, false, false, style, style, style); }}};
    // Each call has to raise an ArgumentException or a class derived from it. A control that
    // starts drawing or reading the event without the check would fail here.
    for (const auto& [name, call] : checked)
    {
        System::Exception* raised = DurnexTest::RaisedBy(call);
        ASSERT_NE(raised, nullptr) << name;
        EXPECT_TRUE(Durnex::ClassDerivesFrom(Durnex::ObjectClass(raised), argument)) << name;
    }
}
} // namespace

namespace
{
// Reads the string unit by unit instead of converting it to UTF-8, which has no valid form for
// half a surrogate pair. A null string gives an empty result.
std::u16string CopyTestUnits(const Ref<System::String>& text)
{
    std::u16string units;
    for (int32_t i = 0; text.Get() != nullptr && i < text->get_Length(); ++i)
        units.push_back(text->get_Chars(i));
    return units;
}

TEST_F(GUIControlInputTest, ACopiedSelectionPastesBackUnitForUnitWhateverItsUnits)
{
    // The selection counts UTF-16 units, so it may cut a pair of surrogates.
    struct Case
    {
        const char* name;
        std::u16string text;
        int32_t cursor;
        int32_t select;
        std::u16string copied;
    };
    // Four units: a, the high half, the low half and b. A selection from 0 to 2 ends after the
    // high half, and one from 4 to 2 runs backwards and starts at the low half.
    const std::u16string pair = u"a\U0001F600b"; // a, high and low surrogate, b
    const Case cases[] = {
        {"ends inside a pair", pair, 0, 2, pair.substr(0, 2)},
        {"starts inside a pair", pair, 4, 2, pair.substr(2, 2)},
        {"the whole pair", pair, 1, 3, pair.substr(1, 2)},
        {"the pair's halves the wrong way round", std::u16string(u"\xDE00\xD83D", 2), 0, 2, std::u16string(u"\xDE00\xD83D", 2)},
        {"a NUL and control characters", std::u16string(u"x\0\x01\t\x7F\ny", 7), 0, 7, std::u16string(u"x\0\x01\t\x7F\ny", 7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // If the copy did not reach the buffer, the paste would bring back \"kept\" and the
        // comparison would fail.
        SetControlCopyBuffer("kept");
        std::u16string pasted;
        bool took = false;
        System::Exception* raised = DurnexTest::RaisedBy([&] {
            Ref<E::TextEditState> source = Durnex::New<E::TextEditState>();
            // Passes pointer and length, so a NUL in the middle does not end the string. The case
            // table gives its literals a length for the same reason.
            source->content->m_Text = Durnex::NewStringUtf16(c.text.data(), static_cast<int32_t>(c.text.size()));
            source->cursorIndex = c.cursor;
            source->selectIndex = c.select;
            source->Copy();
            // The canvas input field reads the buffer by pasting into an
            // empty state.
            Ref<E::TextEditState> reader = Durnex::New<E::TextEditState>();
            // Tells whether something was pasted. The reader starts with an empty text, so
            // afterwards its text is exactly what the buffer delivered.
            took = reader->Paste();
            pasted = CopyTestUnits(reader->content->m_Text);
        });
        EXPECT_EQ(raised, nullptr);
        EXPECT_TRUE(took);
        EXPECT_TRUE(pasted == c.copied) << "pasted " << pasted.size() << " units of " << c.copied.size();
    }
}

TEST_F(GUIControlInputTest, OddAndLongTextsKeepTheFieldsIndicesInsideTheText)
{
    Ref<E::Font> font;
    ASSERT_EQ(DurnexTest::RaisedBy([&] { font = MakeBitmapTestFont(); }), nullptr);
    Ref<E::GUIStyle> style;
    ASSERT_EQ(DurnexTest::RaisedBy([&] {
        StyleLook look;
        look.padding = RectOffset{4, 4, 2, 2};
        style = StyleWith(look);
        static_cast<::GUIStyle*>(style->m_Ptr)->m_Font = font->m_InstanceID;
    }), nullptr);
    // A pair of surrogates, control characters, a tab and a line break; and
    // the same after 70000 characters.
    const std::string odd = "a\xF0\x9F\x98\x80\x01\t\x7F\nb";
    const std::string texts[] = {odd, std::string(70000, 'x') + odd};
    for (const std::string& text : texts)
    {
        // Cuts to 2 units split the pair.
        for (int32_t maxLength : {-1, 2})
        {
            SCOPED_TRACE(testing::Message() << text.size() << " bytes, max " << maxLength);
            Ref<E::GUIContent> content;
            Ref<E::TextEditState> state;
            auto field = [&] {
                if (content.Get() == nullptr)
                    content = Durnex::New<E::GUIContent>(Durnex::NewString("short"));
                const int32_t id = E::GUIUtility::GetControlIDOfKind(1);
                E::GUI::RunTextField(kFieldRect, id, content, true, maxLength, style, nullptr, u'*');
                state = E::GUIUtility::StateObjectFor<E::TextEditState>(id);
            };
            // The press opens the keyboard, and the repaint after it lets the field notice its
            // focus, so that the indices set next are not overwritten by the focus change.
            Run(kEventMouseDown, Vector2f(20, 20), field);
            Run(kEventRepaint, Vector2f(20, 20), field);
            // The caret at the end of the short text, then the keyboard's
            // text flows in.
            state->cursorIndex = state->selectIndex = 5;
            m_Keyboard.text = text;
            Run(kEventRepaint, Vector2f(20, 20), field);
            // A second repaint with the same keyboard text, so a state that only settles after the
            // text has been taken in is checked as well.
            Run(kEventRepaint, Vector2f(20, 20), field);
            const int32_t length = content->m_Text->get_Length();
            // With a maximum of 2 the content has exactly 2 units. Without one there is no fixed
            // number here, so it is compared with the text held by the editing state.
            EXPECT_EQ(length, maxLength >= 0 ? maxLength : state->content->m_Text->get_Length());
            EXPECT_LE(state->cursorIndex, length);
            EXPECT_LE(state->selectIndex, length);
            System::Exception* raised = DurnexTest::RaisedBy([&] {
                // Inside the text, at its end, just past it and far past it. The length was read
                // before the loop, while each round inserts more text, so the indices meet a text
                // that keeps changing.
                for (int32_t cursor : {0, 2, length, length + 5, 1 << 30})
                {
                    state->cursorIndex = cursor;
                    state->selectIndex = 2;
                    state->UpdateScrollOffset();
                    state->Copy();
                    // Inserts the odd text again, surrogates and control characters included, at a
                    // selection that may be reversed or reach past the end; the caret must still
                    // end up within the new text.
                    state->ReplaceSelection(Durnex::NewString(odd.c_str()));
                    EXPECT_LE(state->cursorIndex, state->content->m_Text->get_Length());
                    EXPECT_FALSE(std::isnan(state->scrollOffset.x));
                }
            });
            EXPECT_EQ(raised, nullptr);
        }
    }
}
} // namespace
} // namespace GUIControlScriptClassTests
