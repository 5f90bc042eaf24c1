// The mesh controls as the player runs them: scenes written by our writer
// and loaded by the level load, frames through the player loop, fingers at
// the engine's touch table and the 3D physics over Bullet. A 3D button adds
// its trigger box through the physics script calls, the UI manager's ray
// finds it, and its press transition, click and delayed method call follow;
// a 3D toggle's four states come back from the scene and step on taps.
#include "TouchUI/Controls/ToggleButton3D.h"
#include "TouchUI/Tests/MeshSceneHarness.h"

namespace mesh_scene
{
namespace
{
class MeshControlPlayerTest : public MeshSceneHarness
{
protected:
    // A 3D button scaled to 100 x 50 pixels at the middle of the screen,
    // with a click, a press transition and the target's method; a 3D toggle
    // of three states and the disabled one to its right.
    void WriteScene(const std::string& fileName)
    {
        SceneFileBuilder scene;
        std::vector<GameObject*> made;
        WriteMainCameraAndManager(scene, kScreenWidth / 2, kScreenHeight / 2, made);
        OrvelEngine::DurnexBehaviour* target = WriteTarget(scene, made);

        GameObject& holder = scene.MakeGameObject("Play", Vector3f(kScreenWidth / 2, kScreenHeight / 2, 0), false);
        holder.GetTransform()->SetLocalScale(Vector3f(100, 50, 1));
        made.push_back(&holder);
        auto& click = scene.AddComponent<AudioSource>(holder);
        click.SetPlayOnAwake(false);
        AudioClip& clip = *SceneFileBuilder::Make<AudioClip>();
        scene.AddWithBody(clip, ClipBody("click", kAudioKitSoundTypeWAV, false, AudioClip::kDecompressOnLoad,
                                         audio_test::MonoWav(audio_test::Sine(880, 4410, 0.5))));
        scene.Keep(clip);
        click.SetClip(&clip);
        Button3D* button = WriteControl<Button3D>(scene, holder, "Button3D");
        ASSERT_NE(button, nullptr);
        AnimationParams* grow = button->transitions[kButtonActive].list[0]->AddElement(AnimationKind::Grow);
        grow->mode = AnimationMode::To;
        grow->duration = 0.2F;
        grow->vector1 = OrvelEngine::Vector3{1.25F, 1.25F, 1.0F};
        button->invokeTarget = target;
        button->invokeMethod = "OnClicked";
        button->delay = 0.25F;
        button->clickSound = static_cast<OrvelEngine::AudioSource*>(GetOrCreateScriptObject(&click));
        button->stateLabels[kButtonActive] = "";

        GameObject& switcher = scene.MakeGameObject("Switch", Vector3f(kScreenWidth - 100, kScreenHeight / 2, 0), false);
        switcher.GetTransform()->SetLocalScale(Vector3f(80, 80, 1));
        made.push_back(&switcher);
        ToggleButton3D* toggle = WriteControl<ToggleButton3D>(scene, switcher, "ToggleButton3D");
        ASSERT_NE(toggle, nullptr);
        toggle->stateNames = {"Low", "Mid", "High", "Off"};
        toggle->transitions.clear();
        for (int i = 0; i < 4; ++i)
        {
            toggle->transitions.push_back(std::make_unique<TransitionGroup>());
            toggle->transitions.back()->list.push_back(std::make_shared<KitoTransition>(KitLiterals::kToggleTransitionName));
        }
        toggle->startToggleState = 1;
        ActivateAndWrite(scene, made, m_Folder.File(fileName));
    }
};

TEST_F(MeshControlPlayerTest, AFingerPressesAndTapsTheLoadedButton3D)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene("mesh.scene"));
    SceneLoadSupport::LoadScene("mesh.scene", "Menu");
    Button3D* button = SceneLoadSupport::Loaded<Button3D>("Button3D");
    MeshClickTarget* target = SceneLoadSupport::Loaded<MeshClickTarget>(kTargetClass);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(button->invokeMethod, "OnClicked");
    ASSERT_EQ(button->transitions[kButtonActive].list[0]->get_ElementCount(), 1);
    EXPECT_EQ(button->stateLabels[kButtonActive], "");
    EXPECT_EQ(button->stateLabels[kButtonNormal], KitLiterals::kKeepTextMarker);
    HeardPointers heard;
    button->AddInputDelegate(heard.Entry());

    Frame();
    ASSERT_NE(button->collider, nullptr) << "the button added its trigger box";
    auto* box = static_cast<::BoxCollider*>(static_cast<::Object*>(GetScriptObjectNativePtr(button->collider)));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetIsTrigger());
    EXPECT_FALSE(button->hasOwnCollider);
    EXPECT_EQ(button->lastTransition, nullptr) << "no state shown at start";

    // Inside the scaled box but off its centre.
    const int finger = m_Touches->Down(kScreenWidth / 2 + 40, kScreenHeight / 2 - 20);
    Frame();
    EXPECT_EQ(button->shownState, kButtonActive);
    EXPECT_EQ(button->lastTransition, button->transitions[kButtonActive].list[0].get());
    auto* source = static_cast<AudioSource*>(static_cast<::Object*>(GetScriptObjectNativePtr(button->clickSound)));
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->GetOneShots().empty());

    m_Touches->Lift(finger);
    Frame();
    const double tappedAt = Clock().now;
    EXPECT_EQ(button->shownState, kButtonNormal);
    ASSERT_EQ(source->GetOneShots().size(), 1U) << "the click on the tap";
    EXPECT_EQ(heard.Kinds(), (std::vector<InputEvent>{InputEvent::Press, InputEvent::Tap}));
    for (int i = 0; i < 30; ++i)
        Frame();
    ASSERT_EQ(target->calls, 1);
    EXPECT_NEAR(target->calledAt[0] - tappedAt, 0.25, 1.0 / 30.0);

    // A finger beside the box reaches nothing.
    const int beside = m_Touches->Down(kScreenWidth / 2 + 70, kScreenHeight / 2);
    Frame();
    m_Touches->Lift(beside);
    Frame();
    EXPECT_EQ(heard.count, 2);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

// The loaded 3D button made draggable and destroyed while the finger drags
// it: the finger's later records still target it and change nothing.
TEST_F(MeshControlPlayerTest, ALoadedButton3DDestroyedWhileAFingerDragsItTakesNoMoreInput)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene("mesh.scene"));
    SceneLoadSupport::LoadScene("mesh.scene", "Menu");
    Button3D* button = SceneLoadSupport::Loaded<Button3D>("Button3D");
    ASSERT_NE(button, nullptr);
    button->isDraggable = true;
    Frame();
    const int finger = m_Touches->Down(kScreenWidth / 2, kScreenHeight / 2);
    Frame();
    for (int i = 1; i <= 3; ++i)
    {
        m_Touches->Move(finger, kScreenWidth / 2 + 20 * i, kScreenHeight / 2);
        Frame();
    }
    ASSERT_TRUE(button->get_IsDragging());
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(button->get_ownerGameObject().Get()));
    for (int i = 4; i <= 6; ++i)
    {
        m_Touches->Move(finger, kScreenWidth / 2 + 20 * i, kScreenHeight / 2);
        Frame();
    }
    m_Touches->Lift(finger);
    Frame();
    Frame();
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(MeshControlPlayerTest, TheLoadedToggleButton3DKeepsItsStatesAndStepsOnTaps)
{
    ASSERT_NO_FATAL_FAILURE(WriteScene("mesh.scene"));
    SceneLoadSupport::LoadScene("mesh.scene", "Menu");
    ToggleButton3D* toggle = SceneLoadSupport::Loaded<ToggleButton3D>("ToggleButton3D");
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->stateNames, (std::vector<std::string>{"Low", "Mid", "High", "Off"}));
    ASSERT_EQ(toggle->transitions.size(), 4U);
    EXPECT_EQ(toggle->toggleState, 1) << "the start state taken at wake-up";
    Frame();
    std::vector<int32_t> seen;
    for (int i = 0; i < 3; ++i)
    {
        const int finger = m_Touches->Down(kScreenWidth - 100, kScreenHeight / 2);
        Frame();
        m_Touches->Lift(finger);
        Frame();
        seen.push_back(toggle->toggleState);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(toggle->get_currentStateName(), "Mid");
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace mesh_scene
