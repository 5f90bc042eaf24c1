// A player with a game controller and nothing else, against the written
// bundle: the screens of the game's flow that wait for a named input, loaded
// by the player's replacing level load with a controller connected and the
// bundle's own inputs, the controller's buttons pressed as the platform
// reports them. Each must move on for a controller button.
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

namespace ControllerFlowDataTests
{
// The platform's numbers for a controller's buttons.
constexpr int32_t kFlowPauseButton = 0;
constexpr int32_t kFlowFaceA = 14;

// The bundle's scene file that holds every one of the words.
std::string FlowSceneFile(const std::string& dataFolder, std::initializer_list<const char*> words)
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

struct FlowFrameClock final : TimeSource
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
class ControllerFlowSceneTest : public ::testing::Test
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
        const std::string scene = FlowSceneFile(data, words);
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

    FlowFrameClock m_Clock;
    DurnexManager* m_Scripts = nullptr;
    bool m_Loaded = false;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    TestSupport::TempDirectory m_Folder{"controller-flow-data"};
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};


// The intro, its first story page showing: the pages step on by taps only,
// so a controller leaves through the skip input.
TEST_F(ControllerFlowSceneTest, TheAButtonSkipsTheIntro)
{
    ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"IntroScene", "StoryPages"}, "Intro"));
    ASSERT_NO_FATAL_FAILURE(Frames(10));
    IntroScene* intro = SceneLoadSupport::Loaded<IntroScene>("IntroScene");
    ASSERT_NE(intro, nullptr);
    ASSERT_FALSE(intro->finished);
    ScriptComponentTest::LoggedExceptions().clear();
    ASSERT_NO_FATAL_FAILURE(PressControllerButton(kFlowFaceA));
    EXPECT_TRUE(intro->finished) << "the A button did not skip the intro";
    EXPECT_EQ(PlayerPrefs::GetInt(GameNames::kIntroSeenKey, 0), 1);
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}

// The title: its start prompt takes no controller focus, so the confirm
// input is a controller's only way into the menus. One press of A starts,
// on the first title of the run as on one gone back to (where the options
// button holds the focus), and goes no further than the main menu.
TEST_F(ControllerFlowSceneTest, TheAButtonLeavesTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(LoadBundleScene({"MenuDirector"}, "MainMenu"));
    ASSERT_NO_FATAL_FAILURE(RealTimeFrames(10));
    MenuDirector* director = SceneLoadSupport::Loaded<MenuDirector>("MenuDirector");
    ASSERT_NE(director, nullptr);
    ASSERT_EQ(director->get_MenuState(), 0);
    ScriptComponentTest::LoggedExceptions().clear();
    for (const char* title : {"the first title", "the title gone back to"})
    {
        ASSERT_NO_FATAL_FAILURE(PressControllerButton(kFlowFaceA));
        std::vector<int32_t> states{director->get_MenuState()};
        for (int i = 0; i < 60; ++i)
        {
            ASSERT_NO_FATAL_FAILURE(RealTimeFrames(1));
            if (states.back() != director->get_MenuState())
            {
                states.push_back(director->get_MenuState());
            }
        }
        EXPECT_EQ(states, std::vector<int32_t>{1}) << "one A press on " << title;
        if (director->get_MenuState() != 1)
        {
            break;
        }
        // Back to the title, the main menu's focus handed out.
        ASSERT_NO_FATAL_FAILURE(PressControllerButton(kFlowPauseButton));
        ASSERT_NO_FATAL_FAILURE(RealTimeFrames(60));
        ASSERT_EQ(director->get_MenuState(), 0);
    }
    EXPECT_EQ(GameTest::LoggedScriptExceptionMessages(), std::vector<std::string>());
}
} // namespace ControllerFlowDataTests
