// A game controller alone against the written bundle: its scenes loaded by
// the player's replacing level load and run through the player loop with a
// controller connected and the bundle's own inputs, the controller's buttons
// pressed as the platform reports them (down for one poll on the joystick's
// key and on the any-joystick key). In the first level its face buttons must
// jump, strike and shoot; in the menu its pause button must go back a screen
// and nothing else, its A button press the focused control.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#include "Game/Core.h"
#include "Game/GameScriptImage.h"
#include "Game/Menus.h"
#include "Game/Player.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "GameServices/GameServicesScriptImage.h"
#include "Platform/GameServicePackage/GameServicePackage.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/GameControllerNames.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Controls/Button.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameBundleWriter.h"

namespace ControllerInputDataTests
{
// The platform's numbers for a controller's buttons.
constexpr int32_t kPauseButton = 0;
constexpr int32_t kPadRightButton = 5;
constexpr int32_t kFaceB = 13;
constexpr int32_t kFaceA = 14;
constexpr int32_t kFaceX = 15;

// The bundle's scene file that holds every one of the words.
std::string ControllerSceneFile(const std::string& dataFolder, std::initializer_list<const char*> words)
{
    for (int i = 0;; ++i)
    {
        const std::string file = "level" + std::to_string(i);
        if (!std::filesystem::exists(dataFolder + "/" + file))
            break;
        std::ifstream in(dataFolder + "/" + file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bool all = true;
        for (const char* word : words)
            all = all && bytes.find(word) != std::string::npos;
        if (all)
            return file;
    }
    return {};
}

struct ControllerFrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};

// One game controller, connected before the scene loads.
int32_t OneControllerCount() { return 1; }
void OneControllerName(int32_t, char* buffer, int32_t bufferSize) { std::snprintf(buffer, bufferSize, "%s", "Pad"); }
const GameControllerNameSource kOneController{&OneControllerCount, &OneControllerName};

// Writes the bundle and loads one of its scenes as the player does, with the
// bundle's inputs in the input manager.
class ControllerSceneTest : public ::testing::Test
{
protected:
    static constexpr float kFrame = 0.02F;

    void LoadBundleScene(std::initializer_list<const char*> words, const char* levelName)
    {
        TestSupport::UsePrivatePreferencesFolder();
        PlayerPrefs::DeleteAll();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
        Durnex::DeclareImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
        m_Scripts = DurnexTest::InstallDurnexManager(
            {"OrvelEngine.dll", kGameImageName, kTouchUIImageName, kGameServicesImageName});
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();

        const std::string bundle = m_Folder.Path() + "/bundle";
        ASSERT_TRUE(WriteGameBundle(bundle, GameBundleOptions{})) << ::testing::PrintToString(m_Log->Messages());
        const std::string data = bundle + "/Data";
        const std::string scene = ControllerSceneFile(data, words);
        ASSERT_FALSE(scene.empty()) << "no scene of the bundle is " << levelName;
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        SetTimeSource(&m_Clock);
        m_Input.emplace(kInputManagerSlot);
        m_Physics.emplace(kPhysicsManagerSlot);
        m_Levels.Start(*m_Scripts, data, false);
        // The bundle's inputs, read from its global managers; the copy read
        // goes before the scene load refills the manager slots.
        GlobalManagerRecords records;
        CollectGlobalManagers(kGlobalManagersPath, records);
        auto* written = static_cast<InputManager*>(FindGlobalManager(records, InputManager::kClassID));
        ASSERT_NE(written, nullptr) << "the bundle has no input manager";
        m_Input->Get()->GetAxes() = written->GetAxes();
        DeleteObject(written);
        SetGameControllerNameSource(&kOneController);
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(SceneLoadSupport::LoadScene(scene, levelName));
        m_Loaded = true;
    }
    void TearDown() override
    {
        SetGameControllerNameSource(nullptr);
        if (m_Loaded)
            m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        EngineScriptStartup::DestroyScene();
        ResetGameStatics();
        if (m_Scripts != nullptr)
            m_Levels.ReleaseManagers(m_Scripts);
        m_Physics.reset();
        m_Input.reset();
        RemoveTimeSource(&m_Clock);
        m_Time.reset();
        m_DelayedCalls.reset();
        m_Log.reset();
        PlayerPrefs::DeleteAll();
        ResetGameServicePackage();
        if (m_Scripts != nullptr)
            EngineScriptStartup::StopEngine(m_Scripts);
    }

    void Frame()
    {
        ++m_Clock.frame;
        m_Clock.now += kFrame;
        m_Time->Get()->MarkResumed();
        ASSERT_TRUE(PlayerLoop());
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_NO_FATAL_FAILURE(Frame());
    }
    // The kit's transitions run on the real clock.
    void RealTimeFrames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            SleepSeconds(0.015);
            ASSERT_NO_FATAL_FAILURE(Frame());
        }
    }
    // The controller's button as the platform reports it: on joystick 1's
    // key and on the any-joystick key.
    void SetControllerButton(int32_t button, bool down)
    {
        char own[64];
        char any[64];
        std::snprintf(own, sizeof(own), "joystick 1 button %d", button);
        std::snprintf(any, sizeof(any), "joystick button %d", button);
        for (const char* name : {own, any})
        {
            const int32_t key = KeyCodeFromName(name);
            ASSERT_NE(key, 0) << name;
            m_Input->Get()->SetKeyState(key, down);
        }
    }
    // Down for one frame, then up.
    void PressControllerButton(int32_t button)
    {
        ASSERT_NO_FATAL_FAILURE(SetControllerButton(button, true));
        ASSERT_NO_FATAL_FAILURE(Frame());
        ASSERT_NO_FATAL_FAILURE(SetControllerButton(button, false));
    }
    void PressKey(const char* keyName)
    {
        const int32_t key = KeyCodeFromName(keyName);
        ASSERT_NE(key, 0) << keyName;
        m_Input->Get()->SetKeyState(key, true);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Input->Get()->SetKeyState(key, false);
    }

    ControllerFrameClock m_Clock;
    DurnexManager* m_Scripts = nullptr;
    bool m_Loaded = false;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    TestSupport::TempDirectory m_Folder{"controller-input-data"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};

// The first level, the hero standing on its ground.
class ControllerLevelTest : public ControllerSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"HudRoot", "KeysHintPanel"}, "FirstArea_1"));
        ASSERT_NO_FATAL_FAILURE(Frames(60));
        DurnexBehaviour* hero = SceneLoadSupport::LoadedBehaviour("PlayerController");
        ASSERT_NE(hero, nullptr) << "the level spawned no hero";
        m_HeroObject = hero->GetGameObjectPtr();
        m_Hero = SceneLoadSupport::InstanceOf<PlayerController>(*hero);
        ASSERT_TRUE(m_Hero->mover);
        ASSERT_TRUE(m_Hero->mover->get_State() && m_Hero->mover->get_State()->get_IsOnGround())
            << "the hero has not landed";
        ScriptComponentTest::LoggedExceptions().clear();
    }

    PlayerController* m_Hero = nullptr;
    GameObject* m_HeroObject = nullptr;
};

// What one press of a controller button does to the hero.
struct HeroPress
{
    const char* what;
    int32_t button;
};
void PrintTo(const HeroPress& press, std::ostream* out) { *out << press.what; }

class ControllerHeroPressTest : public ControllerLevelTest, public ::testing::WithParamInterface<HeroPress>
{
protected:
    // The animation the hero's own animator plays ("" for none).
    std::string HeroAnimation() const
    {
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("SpriteAnimator"))
        {
            if (behaviour->GetGameObjectPtr() != m_HeroObject)
                continue;
            SpriteAnimator* animator = SceneLoadSupport::InstanceOf<SpriteAnimator>(*behaviour);
            if (animator->get_Current() && animator->get_Current()->name)
                return Durnex::StringToUtf8(animator->get_Current()->name.Get());
        }
        return {};
    }
    // Whether the hero did what the press asks, in the frame of the press.
    bool Did(const std::string& what) const
    {
        if (what == "jump")
            return m_Hero->mover->get_Velocity().y > 0.0F;
        return HeroAnimation() == what;
    }
};

TEST_P(ControllerHeroPressTest, TheControllersFaceButtonActsThroughTheGamesInputs)
{
    // A shot spends a charge: the hero has one.
    LevelSession::get_instance()->charges = 1;
    const std::string what = GetParam().what;
    EXPECT_FALSE(Did(what)) << "before the press";
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(GetParam().button));
    EXPECT_TRUE(Did(what)) << "button " << GetParam().button << ", the hero plays \"" << HeroAnimation() << "\"";
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(FaceButtons, ControllerHeroPressTest,
                         ::testing::Values(HeroPress{"jump", kFaceA}, HeroPress{"Strike", kFaceX},
                                           HeroPress{"Shoot", kFaceB}));

// The d-pad walks the hero as the stick does.
TEST_F(ControllerLevelTest, TheDirectionPadWalksTheHero)
{
    const float start = m_HeroObject->GetTransform()->GetPosition().x;
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, true));
    ASSERT_NO_FATAL_FAILURE(Frames(20));
    EXPECT_GT(m_HeroObject->GetTransform()->GetPosition().x, start + 0.1F);
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, false));
}

// The menu scene, on its main menu (state 1) with the focus on a button.
class ControllerMenuTest : public ControllerSceneTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"MenuDirector"}, "MainMenu"));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
        m_Director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
        ASSERT_NE(m_Director, nullptr);
        ASSERT_EQ(m_Director->get_MenuState(), 0);
        ASSERT_NO_FATAL_FAILURE(PressKey("return"));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
        ASSERT_EQ(m_Director->get_MenuState(), 1);
        ASSERT_FALSE(Focused().empty()) << "the main menu hands the controller a focus";
        ScriptComponentTest::LoggedExceptions().clear();
    }

    // The objects of the kit buttons that show their hover look, the
    // navigator's sign of the focus.
    static std::string Focused()
    {
        std::string names;
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("Button"))
            if (SceneLoadSupport::InstanceOf<Button>(*behaviour)->get_shownState() == kButtonOver)
                names += (names.empty() ? "" : ", ") + std::string(behaviour->GetGameObjectPtr()->GetName());
        return names;
    }
    // The objects of the kit buttons that show their pressed look.
    static std::string Pressed()
    {
        std::string names;
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("Button"))
            if (SceneLoadSupport::InstanceOf<Button>(*behaviour)->get_shownState() == kButtonActive)
                names += (names.empty() ? "" : ", ") + std::string(behaviour->GetGameObjectPtr()->GetName());
        return names;
    }
    // The menu states the director went through while the frames ran, and
    // every button that showed its pressed look meanwhile.
    std::vector<int32_t> StatesOver(int frames, std::string& pressed)
    {
        std::vector<int32_t> states;
        pressed = Pressed();
        for (int i = 0; i < frames; ++i)
        {
            SleepSeconds(0.015);
            Frame();
            if (states.empty() || states.back() != m_Director->get_MenuState())
                states.push_back(m_Director->get_MenuState());
            const std::string now = Pressed();
            if (!now.empty() && pressed.find(now) == std::string::npos)
                pressed += (pressed.empty() ? "" : ", ") + now;
        }
        return states;
    }

    MenuDirector* m_Director = nullptr;
};

// One press of the pause button goes back from the main menu to the title,
// and presses no focused control on the way.
TEST_F(ControllerMenuTest, ThePauseButtonGoesBackAScreenAndPressesNothing)
{
    const std::string focused = Focused();
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(kPauseButton));
    // A press of the focused control holds the kit's touches off until its tap.
    EXPECT_FALSE(UIManager::blockInput) << "the pause button started a press of " << focused;
    std::string pressed;
    EXPECT_EQ(StatesOver(60, pressed), std::vector<int32_t>{0}) << "focused before: " << focused;
    EXPECT_EQ(pressed, "") << "the pause button pressed the focused control too";
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

// The A button presses the focused control: the menu leaves its state for
// the one that control opens, and does not go back.
TEST_F(ControllerMenuTest, TheAButtonPressesTheFocusedControl)
{
    const std::string focused = Focused();
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(kFaceA));
    EXPECT_TRUE(UIManager::blockInput) << "the A button started no press of " << focused;
    std::string pressed;
    const std::vector<int32_t> states = StatesOver(60, pressed);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(pressed, focused);
    EXPECT_NE(states.back(), 1) << "the focused " << focused << " was not pressed";
    EXPECT_NE(states.back(), 0) << "went back instead of pressing " << focused;
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
// On the area selection the d-pad walks the focus along the row of areas,
// as the stick and the arrows do.
TEST_F(ControllerMenuTest, TheDirectionPadWalksTheAreaRow)
{
    ASSERT_NO_FATAL_FAILURE(PressKey("enter"));
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
    ASSERT_EQ(m_Director->get_MenuState(), 2);
    ASSERT_EQ(Focused().rfind("FirstAreaButton", 0), 0U) << Focused();
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, true));
    ASSERT_NO_FATAL_FAILURE(Frames(3));
    ASSERT_NO_FATAL_FAILURE(SetControllerButton(kPadRightButton, false));
    ASSERT_NO_FATAL_FAILURE(Frames(3));
    EXPECT_EQ(Focused().rfind("SecondAreaButton", 0), 0U) << Focused();
    EXPECT_EQ(m_Director->get_MenuState(), 2);
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
} // namespace ControllerInputDataTests
