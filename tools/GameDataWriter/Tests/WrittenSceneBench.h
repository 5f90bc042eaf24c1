// The written bundle as the player gets it, for the data tests: the writer
// writes the whole bundle into a test folder, one of its scenes is loaded by
// the player's replacing level load and run through the player loop on a
// fixed frame clock, optionally with one game controller connected and the
// bundle's own inputs, its buttons pressed as the platform reports them.
#pragma once

#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include "Game/Core.h"
#include "Game/GameScriptImage.h"
#include "Game/TestSupport/GameSceneFixture.h"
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
#include "TouchUI/TouchUIScriptImage.h"
#include "tools/GameDataWriter/GameBundleWriter.h"

namespace WrittenSceneBench
{
// The bundle's scene file ("level<i>") that holds every one of the words;
// empty when none does.
inline std::string SceneFileHolding(const std::string& dataFolder, std::initializer_list<const char*> words)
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

// The player's frame clock at a fixed frame time.
struct BenchFrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};

// The platform's numbers for a controller's buttons.
constexpr int32_t kPadPauseButton = 0;
constexpr int32_t kPadRightButton = 5;
constexpr int32_t kPadFaceB = 13;
constexpr int32_t kPadFaceA = 14;
constexpr int32_t kPadFaceX = 15;

// One game controller, connected before the scene loads.
inline int32_t BenchControllerCount() { return 1; }
inline void BenchControllerName(int32_t, char* buffer, int32_t bufferSize)
{
    std::snprintf(buffer, bufferSize, "%s", "Pad");
}
inline const GameControllerNameSource kBenchController{&BenchControllerCount, &BenchControllerName};

// Who plays the loaded scene.
enum class BenchPlayer
{
    // The input manager's own defaults, no controller.
    Plain,
    // The bundle's inputs and one game controller connected.
    Controller,
};

// Writes the bundle and loads one of its scenes as the player does.
class WrittenSceneTest : public ::testing::Test
{
protected:
    static constexpr float kFrame = 0.02F;

    explicit WrittenSceneTest(const char* folderName) : m_Folder{folderName} {}

    void LoadBundleScene(std::initializer_list<const char*> words, const char* levelName,
                         BenchPlayer player = BenchPlayer::Controller)
    {
        TestSupport::UsePrivatePreferencesFolder();
        PlayerPrefs::DeleteAll();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kGameImageName, &RegisterGameScriptImage));
        // The levels carry the game service package's achievement reporter.
        Durnex::DeclareImage(kGameServicesImageName, &RegisterGameServicesScriptImage);
        m_Scripts = DurnexTest::InstallDurnexManager(
            {"OrvelEngine.dll", kGameImageName, kTouchUIImageName, kGameServicesImageName});
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        m_Log.emplace();

        // The writer's bundle, written by this engine (its global managers
        // are made and dropped again), then the player's managers.
        const std::string bundle = m_Folder.Path() + "/bundle";
        ASSERT_TRUE(WriteGameBundle(bundle, GameBundleOptions{})) << ::testing::PrintToString(m_Log->Messages());
        const std::string data = bundle + "/Data";
        const std::string scene = SceneFileHolding(data, words);
        ASSERT_FALSE(scene.empty()) << "no scene of the bundle is " << levelName;
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        // The time manager installs its own clock as it wakes; the test's replaces it.
        SetTimeSource(&m_Clock);
        m_Input.emplace(kInputManagerSlot);
        m_Physics.emplace(kPhysicsManagerSlot);
        m_Levels.Start(*m_Scripts, data, false);
        if (player == BenchPlayer::Controller)
        {
            // The bundle's inputs (the engine's defaults, with the navigation
            // axes on the arrow keys and submit on enter, then the game's),
            // read from its global managers; the copy read goes before the
            // scene load refills the manager slots.
            GlobalManagerRecords records;
            CollectGlobalManagers(kGlobalManagersPath, records);
            auto* written = static_cast<InputManager*>(FindGlobalManager(records, InputManager::kClassID));
            ASSERT_NE(written, nullptr) << "the bundle has no input manager";
            m_Input->Get()->GetAxes() = written->GetAxes();
            DeleteObject(written);
            SetGameControllerNameSource(&kBenchController);
            m_Log.emplace();
        }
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
        // The levels' achievement reporter signed in through the package.
        ResetGameServicePackage();
        if (m_Scripts != nullptr)
            EngineScriptStartup::StopEngine(m_Scripts);
    }

    // One player frame of kFrame seconds.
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
    // The kit's transitions run on the real clock, also while the game's
    // time stands still.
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
    // The key of that name down for one frame, then up.
    void PressKey(const char* keyName)
    {
        const int32_t key = KeyCodeFromName(keyName);
        ASSERT_NE(key, 0) << keyName;
        m_Input->Get()->SetKeyState(key, true);
        ASSERT_NO_FATAL_FAILURE(Frame());
        m_Input->Get()->SetKeyState(key, false);
    }

    // The objects of the kit buttons that show that look, comma separated.
    static std::string ButtonsShowing(int32_t shownState)
    {
        std::string names;
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours("Button"))
            if (SceneLoadSupport::InstanceOf<Button>(*behaviour)->get_shownState() == shownState)
                names += (names.empty() ? "" : ", ") + std::string(behaviour->GetGameObjectPtr()->GetName());
        return names;
    }
    // The buttons that show their hover look, the navigator's sign of the
    // focus; empty when nothing has the focus.
    static std::string Focused() { return ButtonsShowing(kButtonOver); }

    BenchFrameClock m_Clock;
    DurnexManager* m_Scripts = nullptr;
    bool m_Loaded = false;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    TestSupport::TempDirectory m_Folder;
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};
} // namespace WrittenSceneBench
