// The value controls and the text field as scenes carry them: a slider, a
// toggle button and a text field written to disk by our scene writer with
// their states, transitions, labels, target method names and settings, then
// read back by the player's level load (the preload manager's thread reads
// the file through the PersistentManager). Each wakes with a quad of its
// own: a real mesh filter, mesh and renderer on its object.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/Slider.h"
#include "TouchUI/Controls/ToggleButton.h"
#include "TouchUI/Controls/UITextField.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"

namespace ValueControlSceneFileTests
{
namespace
{
using namespace kit_test;

// Each test works on a scene file it writes itself, so WriteScene has to finish before LoadScene
// reads that file back. The scene runtime runs from SetUp to TearDown, and what the test compares
// are the objects the load made, not the ones WriteScene filled in.
class ValueControlSceneFileTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override
    {
        // Cleared before the runtime starts and again after it stops, so no manager instance is
        // carried from one test into the next.
        UIManager::ClearInstance();
        StartSceneRuntime(&RegisterTouchUIScriptImage);
    }
    void TearDown() override
    {
        StopSceneRuntime();
        UIManager::ClearInstance();
    }

    // Starts from the default frame and replaces only its uvs. Callers choose just x, which is how
    // a frame is recognised after the load: 0.5 goes in here and is expected back as uvs.x. The
    // state owns the new record.
    static void AddFrame(StateAnimation& state, float x)
    {
        SpriteFrame frame = SpriteFrame::Default();
        frame.uvs = OrvelEngine::Rect{x, 0.5F, 0.25F, 0.25F};
        state.frames.push_back(std::make_unique<SpriteFrameRecord>(frame));
    }

    void WriteScene()
    {
        SceneFileBuilder scene;
        GameObject& sliderHolder = scene.MakeGameObject("Volume", Vector3f(0, 0, 0), false);
        Slider& slider = AddWrittenScript<Slider>(scene, sliderHolder, "Slider");
        slider.width = 10.0F;
        slider.endInset = 1.0F;
        slider.defaultValue = 0.25F;
        slider.knobSize = OrvelEngine::Vector2{2.0F, 3.0F};
        slider.invokeMethod = "OnVolume";
        AddFrame(*slider.states[2], 0.5F);
        // AddElement hands back the parameters of the element it made, so the duration set through
        // the pointer lands in the transition that gets written.
        AnimationParams* grow = slider.transitions[2].list[0]->AddElement(AnimationKind::Slide);
        grow->duration = 0.75F;

        GameObject& toggleHolder = scene.MakeGameObject("Music", Vector3f(0, 0, 0), false);
        ToggleButton& toggle = AddWrittenScript<ToggleButton>(scene, toggleHolder, "ToggleButton");
        // Inserting before the last entry turns the toggle's two states into three, with "Loud" at
        // index 1 and the former last state moved to index 2. The end() - 1 position needs a list
        // that is not empty.
        toggle.states.insert(toggle.states.end() - 1, std::make_unique<StateAnimation>("Loud"));
        // Transition groups run parallel to the states, so the new group goes in at the same
        // place. The label and the start state below use index 1 too.
        toggle.transitions.insert(toggle.transitions.end() - 1, std::make_unique<TransitionGroup>());
        toggle.transitions[1]->list.push_back(std::make_shared<KitoTransition>("Into Loud"));
        toggle.stateLabels[1] = "Loud!";
        toggle.invokeMethod = "OnMusic";
        toggle.startToggleState = 1;
        toggle.delay = 0.5F;

        GameObject& fieldHolder = scene.MakeGameObject("Name", Vector3f(0, 0, 0), false);
        UITextField& field = AddWrittenScript<UITextField>(scene, fieldHolder, "UITextField");
        field.maskCharacter = "#";
        field.invokeMethod = "OnName";
        field.maxLength = 12;
        field.margins = OrvelEngine::Vector2{5.0F, 3.0F};
        field.password = true;
        field.commitWhenFocusLost = true;

        // The holders were made with a false active flag and are switched on only once every
        // script has its settings.
        for (GameObject* holder : {&sliderHolder, &toggleHolder, &fieldHolder})
            holder->SetActiveFlagInternal(true);
        // A fatal assertion leaves only this helper, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE to stop before loading a file that was not written.
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }
};

TEST_F(ValueControlSceneFileTest, TheControlsComeBackWithTheirStatesTransitionsLabelsAndSettings)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene());
    LoadScene("menu.scene");

    Slider* slider = Loaded<Slider>("Slider");
    ASSERT_NE(slider, nullptr);
    // Exact comparison is fine for these floats: values such as 10, 0.25 and 0.75 have exact
    // binary forms.
    EXPECT_EQ(slider->width, 10.0F);
    EXPECT_EQ(slider->endInset, 1.0F);
    EXPECT_EQ(slider->defaultValue, 0.25F);
    EXPECT_EQ(slider->knobSize.y, 3.0F);
    EXPECT_EQ(slider->invokeMethod, "OnVolume");
    // Sizes are asserted before anything is indexed, so a short list ends the test instead of
    // being read out of range.
    ASSERT_EQ(slider->states.size(), 6U);
    ASSERT_EQ(slider->states[2]->frames.size(), 1U);
    EXPECT_EQ(slider->states[2]->frames[0]->uvs.x, 0.5F);
    ASSERT_EQ(slider->transitions[2].list.size(), 3U);
    ASSERT_EQ(slider->transitions[2].list[0]->get_ElementCount(), 1);
    EXPECT_EQ(slider->transitions[2].list[0]->GetElementParams(0)->duration, 0.75F);
    // The value was not written by WriteScene; it shows that waking took defaultValue, 0.25, as
    // the current one.
    EXPECT_EQ(slider->get_Value(), 0.25F) << "woken at its default";
    EXPECT_TRUE(HasEngineMesh(*slider));
    // Four vertices make the single quad.
    EXPECT_EQ(MeshContentsOf(*slider).vertices.size(), 4U);
    EXPECT_NE(slider->GetComponent<OrvelEngine::MeshRenderer>().Get(), nullptr);

    ToggleButton* toggle = Loaded<ToggleButton>("ToggleButton");
    ASSERT_NE(toggle, nullptr);
    ASSERT_EQ(toggle->states.size(), 3U);
    EXPECT_EQ(toggle->states[1]->name, "Loud");
    ASSERT_EQ(toggle->transitions.size(), 3U);
    // Comparing the whole name list also shows that the group holds no second transition.
    EXPECT_EQ(toggle->transitions[1]->GetNames(), std::vector<std::string>({"Into Loud"}));
    EXPECT_EQ(toggle->GetStateLabel(1), "Loud!");
    EXPECT_EQ(toggle->invokeMethod, "OnMusic");
    EXPECT_EQ(toggle->delay, 0.5F);
    EXPECT_EQ(toggle->get_CurrentState(), 1) << "woken in its start state";
    EXPECT_TRUE(HasEngineMesh(*toggle));

    UITextField* field = Loaded<UITextField>("UITextField");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->maskCharacter, "#");
    EXPECT_EQ(field->invokeMethod, "OnName");
    EXPECT_EQ(field->maxLength, 12);
    EXPECT_EQ(field->margins.x, 5.0F);
    EXPECT_TRUE(field->password);
    EXPECT_TRUE(field->commitWhenFocusLost);
    EXPECT_TRUE(HasEngineMesh(*field));
    // WriteScene gave the field no transitions, so this name comes from the control itself.
    EXPECT_EQ(field->GetTransitions(1)->GetNames(), std::vector<std::string>({KitLiterals::kCaretBlinkTransition}));
    // Checked last so that it covers the load, the waking and the reads above; comparing with an
    // empty list prints the messages on failure.
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}
} // namespace
} // namespace ValueControlSceneFileTests
