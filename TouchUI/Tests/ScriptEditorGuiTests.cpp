// The kit's editor GUI over the engine's script GUI: installed when the
// kit's image is made, it lays an animation record's editor out in the
// script GUI's automatic layout inside the passes of a script's OnGUI, and
// a tap on one of its toggles edits the record and marks the transition
// customized through the GUI's changed flag.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/IMGUI/GUIEventQueue.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/GUIClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/GUIPassSupport.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Animation/ScriptEditorGui.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"
#include "TouchUI/TestSupport/RecordingEditorFields.h"

namespace ScriptEditorGuiTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
using kit_test::FakeEditorGui;
using kit_test::RecordingEditorFields;

constexpr int32_t kEditorOwner = 3131;

using GUIPassSupport::FixedSizeStyle;

class ScriptEditorGuiTest : public kit_player::AnimationPlayerBench
{
protected:
    ScriptEditorGuiTest() : AnimationPlayerBench("script-editor-gui") {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartAnimationBench({})); }
    void TearDown() override
    {
        GetGUIState().SetCurrentEventRecord(nullptr);
        GetGUIIDState().hotControl = 0;
        transition.Finalize();
        StopAnimationBench();
    }

    // One pass of a script's OnGUI drawing the record's compact editor in
    // the caller's first row, for an event at the mouse position.
    void OnePass(int64_t type, Vector2f mouse, IEditorFields& fields)
    {
        GetGUIState().changed = 0;
        System::Exception* raised = GUIPassSupport::RunPass(m_Ids, type, mouse, [&] {
            E::GUIUtility::BeginGUI(1, kEditorOwner, 1);
            E::GUI::set_activeSkin(m_Skin);
            GetEditorGui()->BeginRow();
            params.DrawEditor(AnimationKind::Grow, nullptr, &fields, false);
            E::GUIUtility::EndGUI(1);
        });
        ASSERT_EQ(raised, nullptr) << DurnexTest::RaisedClassName(raised);
    }
    void Pass(int64_t type, Vector2f mouse, IEditorFields& fields)
    {
        ASSERT_NO_FATAL_FAILURE(OnePass(kEventLayout, mouse, fields));
        ASSERT_NO_FATAL_FAILURE(OnePass(type, mouse, fields));
    }
    static Ref<E::LayoutCellGroup> Root()
    {
        Ref<E::LayoutState> state;
        EXPECT_TRUE(E::GUILayoutUtility::layoutsById->TryGetValue(kEditorOwner, state));
        return state.Get() != nullptr ? state->topGroup : Ref<E::LayoutCellGroup>();
    }

    KitoTransition transition{"enter"};
    AnimationParams params{&transition};
    ObjectGUIState m_Ids;
    Ref<E::GUISkin> m_Skin;
};

TEST_F(ScriptEditorGuiTest, TheRecordsEditorLaysItsRowsOutAndATapOnItsToggleMarksTheTransition)
{
    EditorGui* installed = GetEditorGui();
    ASSERT_NE(dynamic_cast<ScriptEditorGui*>(installed), nullptr) << "the script GUI is the kit's editor GUI from the start";
    // The editor's fields are the recording ones; the GUI stays the script's
    // (the recorder gives it back when it goes).
    FakeEditorGui fieldsGui;
    RecordingEditorFields fields{fieldsGui};
    SetEditorGui(installed);

    ASSERT_EQ(DurnexTest::RaisedBy([&] {
                  m_Skin = E::ScriptableObject::CreateInstance<E::GUISkin>();
                  m_Skin->set_toggle(FixedSizeStyle(40, 20));
                  m_Skin->set_button(FixedSizeStyle(60, 20));
                  m_Skin->set_label(FixedSizeStyle(50, 20));
              }),
              nullptr);
    // An endless run shows the looping toggles.
    params.duration = -2.0F;
    ASSERT_NO_FATAL_FAILURE(Pass(kEventRepaint, Vector2f(0, 0), fields));
    Ref<E::LayoutCellGroup> root = Root();
    ASSERT_GE(root->cells->get_Count(), 2);
    Ref<E::LayoutCellGroup> timing = Durnex::As<E::LayoutCellGroup>(root->cells->get_Item(0));
    Ref<E::LayoutCellGroup> tween = Durnex::As<E::LayoutCellGroup>(root->cells->get_Item(1));
    ASSERT_NE(timing.Get(), nullptr);
    ASSERT_NE(tween.Get(), nullptr);
    EXPECT_FALSE(timing->stacksVertically) << "rows";
    EXPECT_FALSE(tween->stacksVertically);
    // The timing row: the space after the delay, the repeat-delay and ping-pong toggles.
    ASSERT_EQ(timing->cells->get_Count(), 3);
    EXPECT_EQ(timing->cells->get_Item(1)->cellStyle.Get(), m_Skin->get_toggle().Get());
    Ref<E::LayoutCell> pingPong = timing->cells->get_Item(2);
    EXPECT_EQ(pingPong->cellStyle.Get(), m_Skin->get_toggle().Get());
    EXPECT_EQ(pingPong->placedRect.width, 40.0F);
    EXPECT_GT(pingPong->placedRect.x, timing->cells->get_Item(1)->placedRect.x) << "side by side";
    // The tween row ends with the restart toggle.
    EXPECT_EQ(tween->cells->get_Item(tween->cells->get_Count() - 1)->cellStyle.Get(), m_Skin->get_toggle().Get());
    EXPECT_FALSE(transition.customized) << "drawing alone edits nothing";

    // A tap on the ping-pong toggle.
    const E::Rect r = pingPong->placedRect;
    const Vector2f centre(r.x + r.width / 2, r.y + r.height / 2);
    ASSERT_NO_FATAL_FAILURE(Pass(kEventMouseDown, centre, fields));
    EXPECT_FALSE(params.pingPong);
    ASSERT_NO_FATAL_FAILURE(Pass(kEventMouseUp, centre, fields));
    EXPECT_TRUE(params.pingPong) << "the toggle's new value";
    EXPECT_FALSE(params.repeatDelay);
    EXPECT_TRUE(transition.customized) << "through the GUI's changed flag";
}
} // namespace
} // namespace ScriptEditorGuiTests
