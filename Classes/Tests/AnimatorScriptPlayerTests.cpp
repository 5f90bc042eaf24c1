// An animated button in the launched player: the bundle's first scene holds
// a "Button" with an Animator (its controller and two clips written into the
// scene's file) and the script "ButtonPresser", and its child "Lamp" with the
// script "ButtonLamp"; the bundle's script manager lists the engine's image
// and the scripts' one, which the launch's script start declares. The shell
// launches the player on the headless screen and repaints frame by frame
// over a clock the test moves. The idle clip's float curve on the lamp's
// "m_Enabled" (class 114, custom type 24) switches the lamp off and on again
// at its keys; the presser's Animator.SetTrigger("Pressed") takes the
// Animator to Pressed.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Classes/Tests/HeadlessPlayerTestSupport.h"
#include "Runtime/Animation/TestSupport/TriggerControllerRig.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/TestSupport/VirtualClock.h"
#include "ScriptAPI/TestSupport/AnimatedButtonScripts.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"

namespace AnimatorScriptPlayerTests
{
namespace
{
using animatedbutton::ButtonLamp;
using animatedbutton::kButtonImage;
using animatedbutton::Notes;
using animatedbutton::PresserNotes;
constexpr double kFrame = 0.02;

// The player's script start, with the button's scripts declared beside the
// engine's image.
bool StartWithButtonScripts(const char* managedFolder, const char* dataFolder, int32_t argumentCount,
                            const char* const* arguments)
{
    if (!StartScriptRuntime(managedFolder, dataFolder, argumentCount, arguments))
        return false;
    DeclareScriptImage(kButtonImage, &animatedbutton::RegisterButtonScripts);
    return true;
}

// A script asset naming the class of the button's image, as a build writes it.
DurnexScript* MakeScriptAsset(const char* className)
{
    auto* script = static_cast<DurnexScript*>(SceneFileBuilder::Make(DurnexScript::kClassID));
    if (script != nullptr)
        script->Init(EngineString(""), EngineString(className), EngineString(""), EngineString(kButtonImage), false);
    return script;
}

class AnimatorScriptPlayerTest : public shell_test::HeadlessPlayerTest
{
protected:
    void SetUp() override
    {
        Notes() = PresserNotes();
        ASSERT_NO_FATAL_FAILURE(HeadlessPlayerTest::SetUp());
        SetScriptRuntimeStarter(&StartWithButtonScripts);
        ASSERT_NO_FATAL_FAILURE(Launch());
        m_Log.emplace();
    }
    void TearDown() override
    {
        // The presser's notes hold a script object of this run.
        Notes() = PresserNotes();
        m_Log.reset();
        HeadlessPlayerTest::TearDown();
        SetScriptRuntimeStarter(nullptr);
    }

    // Button (Animator, ButtonPresser) > Lamp (ButtonLamp); the scripts'
    // assets, the controller and its clips go into the scene's file.
    DataFolderDescription DescribeBundle() override
    {
        struct Written
        {
            DurnexScript* lamp = nullptr;
            DurnexScript* presser = nullptr;
        };
        auto written = std::make_shared<Written>();
        DataFolderScene scene;
        scene.path = "Assets/Scenes/Button.scene";
        scene.gameObjects = {{"Button", -1, Vector3f(0.0f, 0.0f, 0.0f), {"Animator", "DurnexBehaviour"}, true},
                             {"Lamp", 0, Vector3f(0.0f, 0.0f, 0.0f), {"DurnexBehaviour"}, true}};
        scene.prepareComponent = [written](Component& component, const std::function<void(Object&)>& addToFile) {
            if (auto* animator = dynamic_cast<Animator*>(&component))
            {
                written->lamp = MakeScriptAsset("ButtonLamp");
                written->presser = MakeScriptAsset("ButtonPresser");
                auto* idle = SceneFileBuilder::Make<AnimationClip>();
                auto* pressed = SceneFileBuilder::Make<AnimationClip>();
                auto* controller = SceneFileBuilder::Make<AnimatorController>();
                ASSERT_TRUE(written->lamp != nullptr && written->presser != nullptr);
                ASSERT_TRUE(idle != nullptr && pressed != nullptr && controller != nullptr);
                triggerrig::BuildTriggerController(*controller, *idle, *pressed,
                                                   triggerrig::EnabledBinding(triggerrig::Crc("Lamp"), written->lamp));
                const std::initializer_list<Object*> assets{written->lamp, written->presser, idle, pressed, controller};
                for (Object* asset : assets)
                    addToFile(*asset);
                animator->SetRuntimeAnimatorController(controller);
                return;
            }
            auto* behaviour = dynamic_cast<DurnexBehaviour*>(&component);
            ASSERT_NE(behaviour, nullptr);
            const bool onLamp = std::string(component.GetGameObject().GetName()) == "Lamp";
            DurnexScript* script = onLamp ? written->lamp : written->presser;
            ASSERT_NE(script, nullptr) << "the Animator's preparation comes first";
            behaviour->SetScript(script->GetInstanceID());
            behaviour->SetEnabled(true);
        };
        DataFolderDescription description;
        description.scenes = {scene};
        description.prepareGlobalManager = [](Object& manager) {
            if (auto* scripts = dynamic_cast<DurnexManager*>(&manager))
                scripts->GetAssemblyNames() = {EngineString(kEngineScriptImageFileName), EngineString(kButtonImage)};
        };
        return description;
    }

    // One frame as the display link runs it, after `kFrame` of the clock.
    void Frame()
    {
        m_Clock.Advance(kFrame);
        m_Controller->Repaint();
        m_Elapsed += kFrame;
    }
    // Frames until the clock passes `seconds` since the scene's first frame.
    void RunUntil(double seconds)
    {
        while (m_Elapsed + kFrame <= seconds + 1e-9)
            Frame();
    }

    static Animator* LoadedAnimator()
    {
        std::vector<Object*> found;
        FindAllObjectsOfClass(Animator::kClassID, &found, false);
        return found.size() == 1 ? static_cast<Animator*>(found[0]) : nullptr;
    }

    // Installed before the launch: the player's time manager reads it from
    // its first frame on.
    VirtualClock m_Clock;
    std::optional<TestSupport::LogCapture> m_Log;
    double m_Elapsed = 0.0;
};
} // namespace

TEST_F(AnimatorScriptPlayerTest, TheIdleClipSwitchesTheLampOffAndOnAtItsKeysAndTheScriptsTriggerReachesPressed)
{
    // The launch loaded the first scene: its scripts came from the declared image.
    Animator* animator = LoadedAnimator();
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(DurnexManagerInstance(), nullptr);
    ASSERT_NE(DurnexManagerInstance()->AssemblyImageAt(1), nullptr) << kButtonImage << " opened";
    DurnexBehaviour* lampBehaviour = SceneLoadSupport::LoadedBehaviour("ButtonLamp");
    ASSERT_NE(lampBehaviour, nullptr);
    ASSERT_NE(SceneLoadSupport::LoadedBehaviour("ButtonPresser"), nullptr);
    ButtonLamp* lamp = SceneLoadSupport::InstanceOf<ButtonLamp>(*lampBehaviour);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lampBehaviour->GetEnabled());

    Frame();
    ASSERT_TRUE(animator->IsReady());
    EXPECT_EQ(triggerrig::CurrentState(*animator), static_cast<int32_t>(triggerrig::kIdleState));
    ASSERT_NE(Notes().controller.Get(), nullptr) << "the presser's Start read the controller";
    EXPECT_EQ(Durnex::ObjectClass(Notes().controller.Get()), Durnex::ClassOf<OrvelEngine::RuntimeAnimatorController>());

    RunUntil(0.2);
    EXPECT_TRUE(lampBehaviour->GetEnabled()) << "on before the curve's first drop";
    EXPECT_EQ(lamp->disables, 0);
    EXPECT_GT(lamp->updates, 0);

    RunUntil(0.5);
    EXPECT_FALSE(lampBehaviour->GetEnabled()) << "off from the key at " << triggerrig::kLampOffFrom << " s";
    EXPECT_EQ(lamp->disables, 1) << "switched off once";
    const int32_t updatesWhenOff = lamp->updates;
    RunUntil(0.58);
    EXPECT_EQ(lamp->updates, updatesWhenOff) << "a disabled component gets no Update";

    RunUntil(0.8);
    EXPECT_TRUE(lampBehaviour->GetEnabled()) << "on again from the key at " << triggerrig::kLampOnFrom << " s";
    EXPECT_EQ(lamp->disables, 1);
    EXPECT_EQ(lamp->enables, 2) << "joined at load and again at the key";
    EXPECT_GT(lamp->updates, updatesWhenOff);
    EXPECT_EQ(triggerrig::CurrentState(*animator), static_cast<int32_t>(triggerrig::kIdleState)) << "no trigger yet";

    // The presser's Update sets the trigger; the next evaluation takes the transition.
    Notes().press = true;
    Frame();
    EXPECT_EQ(Notes().presses, 1);
    Frame();
    Frame();
    EXPECT_EQ(triggerrig::CurrentState(*animator), static_cast<int32_t>(triggerrig::kPressedState));
    EXPECT_FALSE(triggerrig::BoolParameter(*animator, "Pressed")) << "the transition consumed the trigger";
    // The pressed clip holds the lamp on.
    for (int frame = 0; frame < 40; ++frame)
        Frame();
    EXPECT_TRUE(lampBehaviour->GetEnabled());
    EXPECT_EQ(lamp->disables, 1);
    for (const std::string& message : m_Log->Messages())
    {
        EXPECT_EQ(message.find("Exception"), std::string::npos) << message;
        EXPECT_EQ(message.find("Parameter"), std::string::npos) << message;
    }
}
} // namespace AnimatorScriptPlayerTests
