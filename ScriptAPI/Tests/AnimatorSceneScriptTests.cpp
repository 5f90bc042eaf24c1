// An animated button from end to end: a scene written by our scene writer
// holds a "Button" with an Animator, its controller and two clips, and a
// child "Lamp" with a script component; the preload manager loads it through
// the PersistentManager and the player loop runs it. The idle clip's float
// curve on the lamp's "m_Enabled" (class 114, custom type 24) switches the
// lamp off and on again at its keys; a script of the button calls
// Animator.SetTrigger("Pressed") and the Animator reaches "Pressed". A lamp
// script that destroys the Animator, or switches the button off, when the
// curve switches it off ends the Animator's writes there.
#include <optional>
#include <string>
#include "Runtime/Animation/TestSupport/TriggerControllerRig.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/VirtualClock.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/Animator.h"
#include "ScriptAPI/TestSupport/AnimatedButtonScripts.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace AnimatorSceneScriptTests
{
using namespace SceneTest;

namespace
{
using animatedbutton::ButtonLamp;
using animatedbutton::kButtonImage;
using animatedbutton::Notes;
using animatedbutton::PresserNotes;
constexpr const char* kButtonScene = "button.scene";
constexpr double kFrame = 0.02;

// What the wrecking lamp does to the button's Animator when the idle clip
// switches it off: the Animator is in the middle of writing its values then.
enum class Wreck
{
    kNothing,
    kDestroyAnimator,
    kDeactivateButton,
};
Wreck s_Wreck = Wreck::kNothing;
int32_t s_Wrecks = 0;

class WreckingLamp : public E::DurnexBehaviour
{
public:
    void OnDisable()
    {
        const Wreck wreck = s_Wreck;
        s_Wreck = Wreck::kNothing;
        if (wreck == Wreck::kNothing)
            return;
        Ref<E::Transform> button = get_transform()->get_parentTransform();
        ++s_Wrecks;
        if (wreck == Wreck::kDestroyAnimator)
            E::Object::DestroyImmediate(button->GetComponent<E::Animator>());
        else
            button->get_ownerGameObject()->SetActive(false);
    }
};

void RegisterButtonAndWreckingScripts(Durnex::Image* image)
{
    animatedbutton::RegisterButtonScripts(image);
    Durnex::ClassBuilder<WreckingLamp>(image, "", "WreckingLamp")
        .Parent<E::DurnexBehaviour>()
        .Method<&WreckingLamp::OnDisable>("OnDisable")
        .Build();
}

class AnimatorSceneScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Notes() = PresserNotes();
        s_Wreck = Wreck::kNothing;
        s_Wrecks = 0;
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kButtonImage, &RegisterButtonAndWreckingScripts));
        RegisterDefaultTagsAndLayers();
        // The player's own time manager paces the frames.
        m_Clock.reset();
        m_Time = static_cast<TimeManager*>(CreateObjectOfClass(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Time, nullptr);
        m_Time->ResetToDefaults();
        SetManagerInContext(kTimeManagerSlot, m_Time);
        m_Input = static_cast<InputManager*>(CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Input, nullptr);
        m_Input->ResetToDefaults();
        SetManagerInContext(kInputManagerSlot, m_Input);
        ASSERT_NO_FATAL_FAILURE(m_Loading.Start(*m_Manager, m_Folder.Path(), false));
    }
    void TearDown() override
    {
        Notes() = PresserNotes();
        m_Loading.StopLoading();
        DestroyScene();
        SetManagerInContext(kInputManagerSlot, nullptr);
        if (m_Input != nullptr)
            DeleteObject(m_Input);
        m_Loading.ReleaseManagers(m_Manager);
        SetManagerInContext(kTimeManagerSlot, nullptr);
        if (m_Time != nullptr)
            DeleteObject(m_Time);
        Fixture::TearDown();
    }

    // Button (Animator, ButtonPresser) > Lamp (`lampClass`), the controller,
    // its two clips and the scripts, all in one scene file.
    void WriteButtonScene(const char* lampClass = "ButtonLamp")
    {
        SceneFileBuilder scene;
        GameObject& button = scene.MakeGameObject("Button");
        GameObject& lamp = scene.MakeGameObject("Lamp");
        SceneFileBuilder::SetParent(lamp, button);
        DurnexBehaviour* lampScript = SceneLoadSupport::AddWrittenScriptComponent(scene, lamp, kButtonImage, lampClass);
        ASSERT_NE(lampScript, nullptr);
        auto* idle = SceneFileBuilder::Make<AnimationClip>();
        auto* pressed = SceneFileBuilder::Make<AnimationClip>();
        auto* controller = SceneFileBuilder::Make<AnimatorController>();
        ASSERT_TRUE(idle != nullptr && pressed != nullptr && controller != nullptr);
        triggerrig::BuildTriggerController(*controller, *idle, *pressed,
                                           triggerrig::EnabledBinding(triggerrig::Crc("Lamp"), lampScript->GetScript()));
        for (::Object* asset : {static_cast<::Object*>(idle), static_cast<::Object*>(pressed), static_cast<::Object*>(controller)})
        {
            scene.Keep(*asset);
            scene.Add(*asset);
        }
        Animator& animator = scene.AddComponent<Animator>(button);
        animator.SetRuntimeAnimatorController(controller);
        ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, button, kButtonImage, "ButtonPresser"), nullptr);
        ASSERT_TRUE(scene.Write(m_Folder.File(kButtonScene)));
    }

    void Frame()
    {
        m_RealTime.Advance(kFrame);
        ASSERT_TRUE(PlayerLoop());
    }

    // Frames until the Animator's clock passes `seconds` of the idle clip.
    void RunUntil(double seconds)
    {
        while (m_Elapsed + kFrame <= seconds + 1e-9)
        {
            ASSERT_NO_FATAL_FAILURE(Frame());
            m_Elapsed += kFrame;
        }
    }

    void RunLampThatWrecksTheAnimator(Wreck wreck);

    static Animator* LoadedAnimator()
    {
        std::vector<::Object*> found;
        FindAllObjectsOfClass(Animator::kClassID, &found, false);
        return found.size() == 1 ? static_cast<Animator*>(found[0]) : nullptr;
    }

    TestSupport::TempDirectory m_Folder{"button-scene"};
    SceneLoadSupport::LevelLoadEnvironment m_Loading;
    VirtualClock m_RealTime;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    double m_Elapsed = 0.0;
};
} // namespace

TEST_F(AnimatorSceneScriptTest, TheIdleClipSwitchesTheLampOffAndOnAtItsKeysAndTheScriptsTriggerReachesPressed)
{
    ASSERT_NO_FATAL_FAILURE(WriteButtonScene());
    ASSERT_NO_FATAL_FAILURE(SceneLoadSupport::LoadSceneFile(kButtonScene, LevelLoadMode::kAdditive));

    Animator* animator = LoadedAnimator();
    ASSERT_NE(animator, nullptr);
    DurnexBehaviour* lampBehaviour = SceneLoadSupport::LoadedBehaviour("ButtonLamp");
    ASSERT_NE(lampBehaviour, nullptr);
    ButtonLamp* lamp = SceneLoadSupport::InstanceOf<ButtonLamp>(*lampBehaviour);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lampBehaviour->GetEnabled());

    // The first frame moves no time: the Animator starts at 0.
    m_Time->ClearClock();
    ASSERT_TRUE(PlayerLoop());
    ASSERT_TRUE(animator->IsReady());
    EXPECT_EQ(triggerrig::CurrentState(*animator), static_cast<int32_t>(triggerrig::kIdleState));
    ASSERT_NE(Notes().controller.Get(), nullptr) << "the presser's Start read the controller";
    EXPECT_EQ(Durnex::ObjectClass(Notes().controller.Get()), Durnex::ClassOf<E::RuntimeAnimatorController>());
    EXPECT_EQ(Native(Notes().controller), animator->GetRuntimeAnimatorController());

    ASSERT_NO_FATAL_FAILURE(RunUntil(0.2));
    EXPECT_TRUE(lampBehaviour->GetEnabled()) << "on before the curve's first drop";
    EXPECT_EQ(lamp->disables, 0);
    const int32_t updatesWhileOn = lamp->updates;
    EXPECT_GT(updatesWhileOn, 0);

    ASSERT_NO_FATAL_FAILURE(RunUntil(0.5));
    EXPECT_FALSE(lampBehaviour->GetEnabled()) << "off from the key at " << triggerrig::kLampOffFrom << " s";
    EXPECT_EQ(lamp->disables, 1) << "switched off once, through SetEnabled";
    const int32_t updatesWhenOff = lamp->updates;
    ASSERT_NO_FATAL_FAILURE(RunUntil(0.58));
    EXPECT_EQ(lamp->updates, updatesWhenOff) << "a disabled component gets no Update";

    ASSERT_NO_FATAL_FAILURE(RunUntil(0.8));
    EXPECT_TRUE(lampBehaviour->GetEnabled()) << "on again from the key at " << triggerrig::kLampOnFrom << " s";
    EXPECT_EQ(lamp->disables, 1);
    EXPECT_EQ(lamp->enables, 2) << "joined at load and again at the key";
    EXPECT_GT(lamp->updates, updatesWhenOff);
    EXPECT_EQ(triggerrig::CurrentState(*animator), static_cast<int32_t>(triggerrig::kIdleState)) << "no trigger yet";

    // The presser's Update sets the trigger; the next evaluation takes the transition.
    Notes().press = true;
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(Notes().presses, 1);
    ASSERT_NO_FATAL_FAILURE(Frame());
    ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_EQ(triggerrig::CurrentState(*animator), static_cast<int32_t>(triggerrig::kPressedState));
    EXPECT_FALSE(triggerrig::BoolParameter(*animator, "Pressed")) << "the transition consumed the trigger";
    // The pressed clip holds the lamp on.
    for (int frame = 0; frame < 40; ++frame)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_TRUE(lampBehaviour->GetEnabled());
    EXPECT_EQ(lamp->disables, 1);
    for (const std::string& message : m_Log->Messages())
    {
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
        EXPECT_EQ(message.find("Parameter"), std::string::npos) << message;
    }
}

// A script switched off by the Animator's value writes that destroys that
// Animator or switches its game object off ends the writing; the frame and the next ones run on.
void AnimatorSceneScriptTest::RunLampThatWrecksTheAnimator(Wreck wreck)
{
    ASSERT_NO_FATAL_FAILURE(WriteButtonScene("WreckingLamp"));
    ASSERT_NO_FATAL_FAILURE(SceneLoadSupport::LoadSceneFile(kButtonScene, LevelLoadMode::kAdditive));
    Animator* animator = LoadedAnimator();
    ASSERT_NE(animator, nullptr);
    const InstanceID animatorId = animator->GetInstanceID();
    DurnexBehaviour* lamp = SceneLoadSupport::LoadedBehaviour("WreckingLamp");
    ASSERT_NE(lamp, nullptr);
    m_Time->ClearClock();
    ASSERT_TRUE(PlayerLoop());
    ASSERT_TRUE(animator->IsReady());

    s_Wreck = wreck;
    ASSERT_NO_FATAL_FAILURE(RunUntil(0.5));
    EXPECT_EQ(s_Wrecks, 1) << "switched off by the curve";
    EXPECT_FALSE(lamp->GetEnabled());
    if (wreck == Wreck::kDestroyAnimator)
        EXPECT_EQ(FindLiveObject(animatorId), nullptr);
    else
    {
        ASSERT_EQ(FindLiveObject(animatorId), animator);
        EXPECT_FALSE(animator->GetGameObject().IsActiveInHierarchy());
        EXPECT_FALSE(animator->HasControllerMemory()) << "what it had built went with the switch";
    }
    // Nothing animates the lamp any more: it stays off.
    ASSERT_NO_FATAL_FAILURE(RunUntil(0.8));
    EXPECT_FALSE(lamp->GetEnabled());
    EXPECT_EQ(s_Wrecks, 1);
}

TEST_F(AnimatorSceneScriptTest, ALampThatDestroysTheAnimatorWhenSwitchedOffEndsItsWritesAndTheLoopRunsOn)
{
    RunLampThatWrecksTheAnimator(Wreck::kDestroyAnimator);
}

TEST_F(AnimatorSceneScriptTest, ALampThatSwitchesTheButtonOffWhenSwitchedOffEndsItsWritesAndTheLoopRunsOn)
{
    RunLampThatWrecksTheAnimator(Wreck::kDeactivateButton);
}
} // namespace AnimatorSceneScriptTests
