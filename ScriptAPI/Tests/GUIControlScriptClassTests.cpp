// The script GUI's controls, GUIUtility and the window contents runner, run
// the way the dispatcher runs a script's OnGUI: the master event current,
// the GUI state's pass begun on the script's id list, then the controls.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "ScriptAPI/Event.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/Stubs/FakeGUILayoutUtility.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace GUIControlScriptClassTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kControlImage = "GUIControlScripts.dll";

// Not the GUI's exit exception, though derived from it.
class DerivedExitException : public E::GUIExitException
{
};

// A state class of its own for the store.
class CounterState : public System::Object
{
public:
    int32_t count;
};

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
    std::vector<int32_t> ids;
    std::vector<E::GUISkin*> skins;
};
WindowNotes& Notes()
{
    static WindowNotes s_Notes;
    return s_Notes;
}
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
    void SetUp() override
    {
        Notes() = WindowNotes();
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kControlImage, &RegisterControlScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kControlImage);
        ASSERT_NE(GetGUIStatePtr(), nullptr);
        m_Log.reset();
        m_Log.emplace();
        FakeGUILayoutUtility::SetRecording(true);
    }
    void TearDown() override
    {
        FakeGUILayoutUtility::SetRecording(false);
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
        System::Exception* layout = OnePass(kEventLayout, mouse, body);
        if (layout != nullptr || type == kEventLayout)
            return layout;
        return OnePass(type, mouse, body);
    }
    template<class Body>
    System::Exception* OnePass(int64_t type, Vector2f mouse, Body body)
    {
        System::Exception* master = DurnexTest::RaisedBy([] { E::Event::Internal_MakeMasterEventCurrent(); });
        if (master != nullptr)
            return master;
        GUIState& state = GetGUIState();
        NativeEvent& event = state.GetCurrentEvent();
        event.type = type;
        event.mousePosition = mouse;
        state.clipState.BeginOnGUI(event);
        state.BeginOnGUI(m_Ids);
        m_LastType = type;
        System::Exception* raised = DurnexTest::RaisedBy(body);
        m_UsedLast = state.GetCurrentEvent().type == kEventUsed;
        state.EndOnGUI();
        state.clipState.EndOnGUI(state.GetCurrentEvent());
        return raised;
    }

    ObjectGUIState m_Ids;
    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    int64_t m_LastType = 0;
    bool m_UsedLast = false;
};

const E::Rect kHoldRect{10.0F, 10.0F, 50.0F, 20.0F};

TEST_F(GUIControlScriptTest, AHoldButtonIsTrueAtEveryRepaintWhileHeldOverItAndFalseWhenReleasedOutside)
{
    struct Step
    {
        int64_t type;
        Vector2f mouse;
        bool result;
        bool hot;
    };
    const Step pressedInsideReleasedOutside[] = {
        {kEventMouseDown, Vector2f(20, 15), false, true}, {kEventRepaint, Vector2f(20, 15), true, true},
        {kEventRepaint, Vector2f(30, 20), true, true},     {kEventRepaint, Vector2f(90, 90), false, true},
        {kEventMouseUp, Vector2f(90, 90), false, false},   {kEventRepaint, Vector2f(20, 15), false, false}};
    const Step pressedAndReleasedInside[] = {{kEventMouseDown, Vector2f(20, 15), false, true},
                                             {kEventMouseUp, Vector2f(25, 15), true, false}};
    const Step pressedOutside[] = {{kEventMouseDown, Vector2f(5, 5), false, false},
                                   {kEventRepaint, Vector2f(20, 15), false, false},
                                   {kEventMouseUp, Vector2f(20, 15), false, false}};
    struct Run
    {
        const char* name;
        const Step* steps;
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
                EXPECT_EQ(m_UsedLast, step.hot) << "a press over the button is used, one elsewhere is not";
        }
        EXPECT_EQ(GetGUIIDState().hotControl, 0);
    }
}

TEST_F(GUIControlScriptTest, AnEmptyGroupPushesItsClipButNeverMarksTheMouseUsed)
{
    const E::Rect group{0.0F, 0.0F, 100.0F, 100.0F};
    for (bool empty : {true, false})
    {
        SCOPED_TRACE(empty);
        int clipsBefore = -1;
        int clipsInside = -1;
        int clipsAfter = -1;
        GetGUIState().mouseUsed = 0;
        System::Exception* raised = Pass(kEventMouseDown, Vector2f(50, 50), [&] {
            Ref<E::GUIContent> content = empty ? E::GUIContent::get_none() : Durnex::New<E::GUIContent>(Durnex::NewString("Panel"));
            clipsBefore = GetGUIState().clipState.GetCount();
            E::GUI::PushGroup(group, content, E::GUIStyle::get_none());
            clipsInside = GetGUIState().clipState.GetCount();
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
    Ref<E::GUISkin> windowSkin;
    Ref<E::GUISkin> outerSkin;
    for (int32_t forceRect : {1, 0})
    {
        SCOPED_TRACE(forceRect);
        FakeGUILayoutUtility::Calls().clear();
        Notes() = WindowNotes();
        System::Exception* raised = OnePass(kEventLayout, Vector2f(0, 0), [&] {
            windowSkin = E::ScriptableObject::CreateInstance<E::GUISkin>();
            outerSkin = E::ScriptableObject::CreateInstance<E::GUISkin>();
            E::GUI::set_activeSkin(outerSkin);
            Ref<E::GUIStyle> style = Durnex::New<E::GUIStyle>();
            E::GUI::CallWindowDelegate(E::GuiWindowCallback::Create<&NoteWindow>(), 3, windowSkin, forceRect, 120.0F, 80.0F, style);
            EXPECT_EQ(E::GUI::get_activeSkin().Get(), outerSkin.Get()) << "the outer skin comes back";
        });
        ASSERT_EQ(raised, nullptr);
        const std::vector<std::string> expected = {
            "SelectLayoutState 3 window", forceRect != 0 ? "BeginWindowLayout 3 style width=120 height=80" : "BeginWindowLayout 3 style",
            "RunLayout"};
        EXPECT_EQ(FakeGUILayoutUtility::Calls(), expected);
        ASSERT_EQ(Notes().ids.size(), 1u);
        EXPECT_EQ(Notes().ids[0], 3);
        EXPECT_EQ(Notes().skins[0], windowSkin.Get()) << "the window's own skin is current inside";
    }
    // Outside the layout event no layout is begun or run.
    FakeGUILayoutUtility::Calls().clear();
    System::Exception* raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] {
        E::GUI::CallWindowDelegate(E::GuiWindowCallback::Create<&NoteWindow>(), 4, windowSkin, 1, 120.0F, 80.0F, nullptr);
    });
    ASSERT_EQ(raised, nullptr);
    EXPECT_EQ(FakeGUILayoutUtility::Calls(), (std::vector<std::string>{"SelectLayoutState 4 window"}));
    // A null function raises the null-reference exception.
    raised = OnePass(kEventRepaint, Vector2f(0, 0), [&] { E::GUI::CallWindowDelegate(nullptr, 5, windowSkin, 1, 1.0F, 1.0F, nullptr); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(Durnex::ObjectClass(raised), Durnex::ClassOf<System::NullReferenceException>());
}

TEST_F(GUIControlScriptTest, EndGUIRunsTheLayoutKindsPassThenReselectsAndForgetsTheTemporaries)
{
    struct Case
    {
        int32_t kind;
        int64_t type;
        std::vector<std::string> calls;
    };
    const Case cases[] = {{1, kEventLayout, {"BeginLayout 77", "RunLayout", "SelectLayoutState 77 owner"}},
                          {2, kEventLayout, {"BeginLayout 77", "RunScreenLayout", "SelectLayoutState 77 owner"}},
                          {3, kEventLayout, {"BeginLayout 77", "SelectLayoutState 77 owner"}},
                          {1, kEventMouseDown, {"BeginLayout 77", "SelectLayoutState 77 owner"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.type));
        Ref<E::GUIContent> scratch;
        System::Exception* raised = OnePass(c.type, Vector2f(0, 0), [&] {
            E::GUIUtility::BeginGUI(1, 77, 1);
            FakeGUILayoutUtility::Calls().erase(FakeGUILayoutUtility::Calls().begin()); // the owner's selection at the start
            scratch = E::GUIContent::ScratchText(Durnex::NewString("Hello"));
            E::GUIUtility::EndGUI(c.kind);
        });
        ASSERT_EQ(raised, nullptr);
        EXPECT_EQ(FakeGUILayoutUtility::Calls(), c.calls);
        EXPECT_EQ(scratch->m_Text.Get(), nullptr) << "the text temporary holds nothing any more";
        FakeGUILayoutUtility::Calls().clear();
    }
}

TEST_F(GUIControlScriptTest, OnlyTheExitExceptionItselfOrOneWrappingItEndsAPassCleanly)
{
    System::Exception* raised = DurnexTest::RaisedBy([] {
        Ref<E::GUIExitException> exit = Durnex::New<E::GUIExitException>();
        EXPECT_TRUE(E::GUIUtility::EndGUIFromException(exit));
        Ref<System::InvalidOperationException> wrapper = Durnex::New<System::InvalidOperationException>();
        wrapper->ctor(Durnex::NewString("wrapped"), Ref<System::Exception>(exit.Get()));
        EXPECT_TRUE(E::GUIUtility::EndGUIFromException(wrapper));
        EXPECT_FALSE(E::GUIUtility::EndGUIFromException(Durnex::New<DerivedExitException>())) << "a subclass is not the exit";
        EXPECT_FALSE(E::GUIUtility::EndGUIFromException(Durnex::New<System::InvalidOperationException>()));
        EXPECT_FALSE(E::GUIUtility::EndGUIFromException(nullptr));
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUIControlScriptTest, AStateObjectOfAnotherTypeReplacesTheOneStoredForTheId)
{
    System::Exception* raised = DurnexTest::RaisedBy([] {
        Ref<CounterState> first = E::GUIUtility::StateObjectFor<CounterState>(41);
        first->count = 5;
        EXPECT_EQ(E::GUIUtility::StateObjectFor<CounterState>(41).Get(), first.Get()) << "kept from event to event";
        Ref<E::GUIContent> other = E::GUIUtility::StateObjectFor<E::GUIContent>(41);
        EXPECT_NE(other.Get(), nullptr);
        Ref<CounterState> again = E::GUIUtility::StateObjectFor<CounterState>(41);
        EXPECT_NE(again.Get(), first.Get()) << "another kind of control started afresh";
        EXPECT_EQ(again->count, 0);
        EXPECT_EQ(E::GUIStateStore::Store().get_Count(), 1);
    });
    EXPECT_EQ(raised, nullptr);
}

TEST_F(GUIControlScriptTest, ControlsOutsideOnGUIRaiseTheArgumentExceptionButLabelButtonsAndToggleDoNot)
{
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
    System::DateTime now;
    now.ctor(2026, 12, 30, 1, 2, 3);
    return now;
}

TEST_F(GUIControlScriptTest, TheStaticStateIsBuiltInEveryRunWithTheRepeatTimeFromTheClock)
{
    System::DateTime::SetNowSource(&GUIControlFixedNow);
    System::Exception* raised = DurnexTest::RaisedBy([] { E::GUI::cctor(); });
    System::DateTime::SetNowSource(nullptr);
    ASSERT_EQ(raised, nullptr);
    ASSERT_NE(E::GUI::scrollViewRecords.Get(), nullptr);
    EXPECT_EQ(E::GUI::stepSize, 10.0F);
    EXPECT_EQ(E::GUI::touchTextFieldId, -1);
    const int32_t hints[] = {E::GUI::boxHint, E::GUI::holdButtonHint, E::GUI::toggleHint,
                             E::GUI::sliderHint, E::GUI::groupHint, E::GUI::scrollViewHint};
    for (size_t i = 0; i < std::size(hints); ++i)
        for (size_t j = i + 1; j < std::size(hints); ++j)
            EXPECT_NE(hints[i], hints[j]) << "the control kinds' id sequences stay apart";
    // Made once per run: nothing is made again while the state is there.
    Ref<E::ObjectStack> records = E::GUI::scrollViewRecords;
    System::DateTime::SetNowSource(nullptr);
    ASSERT_EQ(DurnexTest::RaisedBy([] { E::GUI::cctor(); }), nullptr);
    EXPECT_EQ(E::GUI::scrollViewRecords.Get(), records.Get());
    // The repeat time is the installed clock's now: 2026-12-30 01:02:03.
    EXPECT_EQ(E::GUI::nextRepeatTime.get_Year() * 10000 + E::GUI::nextRepeatTime.get_Month() * 100 + E::GUI::nextRepeatTime.get_Day(),
              20261230);
    EXPECT_EQ(E::GUI::nextRepeatTime.get_Hour() * 10000 + E::GUI::nextRepeatTime.get_Minute() * 100 + E::GUI::nextRepeatTime.get_Second(),
              10203);
}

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
} // namespace
} // namespace GUIControlScriptClassTests
