#pragma once
// A player bundle on disk ("Data" with "mainData", further levels, shared
// assets and the built-in resources, written by the data folder writer over
// the player's classes) and the player's launch through the shell's entry
// points, as the shell makes it, with the fake graphics device.
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

namespace player_test
{
// Console prints go to standard error, where a death test reads them.
inline int PrintToStandardError(int, const char* format, va_list arguments)
{
    std::vfprintf(stderr, format, arguments);
    return 0;
}

// Every message a game object's transform heard: (game object, message,
// argument).
struct HeardMessage
{
    std::string gameObject;
    std::string message;
    int argument;
    bool operator==(const HeardMessage&) const = default;
};
inline std::vector<HeardMessage>& HeardMessages()
{
    static std::vector<HeardMessage> s_Heard;
    return s_Heard;
}
// Set: a transform that hears "OnApplicationQuit" clears the quit request,
// as a script that cancels the quit does.
inline bool& CancelQuitWhenHeard()
{
    static bool s_Cancel = false;
    return s_Cancel;
}
// Set: a transform that hears "OnApplicationQuit" destroys the input
// manager, as a script may.
inline bool& DestroyInputWhenHeard()
{
    static bool s_Destroy = false;
    return s_Destroy;
}
// Cleared: messages are not recorded (while the engine run that would own
// the records ends).
inline bool& RecordingMessages()
{
    static bool s_Recording = true;
    return s_Recording;
}
template<const MessageIdentifier* kMessage>
void RecordHeard(Object* receiver, int, MessageData& data)
{
    if (!RecordingMessages())
        return;
    const int argument = kMessage->parameter == MessageIdentifier::kNoParameter     ? -1
                         : kMessage->parameter == MessageIdentifier::kBoolParameter ? (data.GetBool() ? 1 : 0)
                                                                                    : data.GetInt();
    HeardMessages().push_back({static_cast<Transform*>(receiver)->GetGameObject().GetName(), kMessage->name, argument});
    if (kMessage == &kOnApplicationQuit && CancelQuitWhenHeard())
        InputManager::Get()->SetQuitRequested(false);
    if (kMessage == &kOnApplicationQuit && DestroyInputWhenHeard() && InputManager::Get() != nullptr)
        DestroyObjectImmediate(InputManager::Get());
}

class PlayerBundleTest : public ::testing::Test
{
protected:
    static constexpr const char* kProgramArguments[] = {"player"};

    void SetUp() override
    {
        FakeShell::Instance().Reset();
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
    }
    // What the engine run allocated for the records goes back before its
    // allocators do.
    static void ReleaseRecords() { std::vector<HeardMessage>().swap(HeardMessages()); }

    void TearDown() override
    {
        ReleaseRecords();
        CancelQuitWhenHeard() = false;
        DestroyInputWhenHeard() = false;
        RecordingMessages() = true;
        SetScriptRuntimeStarter(nullptr);
        engine_test::FakeGfxDevice::RemoveFactory();
        FakeShell::Instance().Reset();
    }

    // The data version the bundle's build settings say; empty: the writer's own.
    std::string m_DataVersion;

    // Two scenes: a camera and a hero, then a forest. Written with the
    // player's classes by an engine run of its own.
    void WriteBundle()
    {
        StartPlayerClasses();
        {
            // Released before the engine run that allocated it ends.
            DataFolderDescription description;
            DataFolderScene first;
            first.path = "Assets/Scenes/Title.scene";
            first.gameObjects = {{"Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {}, true},
                                 {"Hero", -1, Vector3f(1.0f, 0.0f, 0.0f), {}, true}};
            DataFolderScene forest;
            forest.path = "Assets/Scenes/Forest.scene";
            forest.gameObjects = {{"Tree", -1, Vector3f(2.0f, 0.0f, 0.0f), {}, true}};
            DataFolderScene menu;
            menu.path = "Assets/Scenes/Menu.scene";
            menu.gameObjects = {{"Button", -1, Vector3f(0.0f, 0.0f, 0.0f), {}, true}};
            DataFolderScene cave;
            cave.path = "Assets/Scenes/Cave.scene";
            description.scenes = {first, forest, menu, cave};
            // The writer stamps the engine's version unless a test asks for older data.
            const std::string dataVersion = m_DataVersion;
            if (!dataVersion.empty())
                description.prepareGlobalManager = [dataVersion](Object& manager) {
                    if (manager.GetClassID() == BuildSettings::kClassID)
                        static_cast<BuildSettings&>(manager).SetVersion(dataVersion.c_str());
                };
            {
                const TestSupport::LogCapture writing;
                EXPECT_TRUE(WriteDataFolder(DataFolder(), description));
            }
        }
        ShutdownEngine();
    }

    std::string DataFolder() const { return m_Bundle.File("Data"); }

    // The launch up to the first scene, as the shell runs it. The messages
    // the scripts would hear are recorded from the scenes' transforms.
    void Launch()
    {
        EngineSetCommandLine(1, kProgramArguments);
        EngineStartWithoutGraphics(m_Bundle.Path().c_str());
        for (auto [message, handler, parameter] :
             {std::tuple{&kOnApplicationPause, &RecordHeard<&kOnApplicationPause>, MessageIdentifier::kBoolParameter},
              std::tuple{&kOnApplicationFocus, &RecordHeard<&kOnApplicationFocus>, MessageIdentifier::kBoolParameter},
              std::tuple{&kOnApplicationQuit, &RecordHeard<&kOnApplicationQuit>, MessageIdentifier::kNoParameter},
              std::tuple{&kOnLevelWasLoaded, &RecordHeard<&kOnLevelWasLoaded>, MessageIdentifier::kIntParameter},
              std::tuple{&kOnMasterServerEvent, &RecordHeard<&kOnMasterServerEvent>, MessageIdentifier::kIntParameter}})
            RegisterMessageHandler(Transform::kClassID, *message, handler, parameter);
        engine_test::FakeGfxDevice::InstallFactory();
        EngineStartGraphics();
        EngineLoadFirstScene();
    }

    // Launch with its logs kept out of the test's; the fake device must be up.
    void LaunchQuietly()
    {
        {
            const TestSupport::LogCapture launching;
            Launch();
        }
        ASSERT_NE(engine_test::FakeGfxDevice::Active(), nullptr);
    }
    // A level of the launched player's bundle loaded as the game loads one:
    // queued to the loading thread, with frames run until it is in;
    // `beforeEachFrame`, when given, runs before each of those frames.
    static void LoadLevel(const char* name, LevelLoadMode mode, const std::function<void()>& beforeEachFrame = {})
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles(name, -1, levelFile, sharedAssets, index));
        GetLoadedLevelState().pendingLevelName = name;
        PreloadLevelOperation* operation = PreloadLevelOperation::CreateAndQueue(levelFile, sharedAssets, index, mode, false);
        ASSERT_NE(operation, nullptr);
        for (int frame = 0; frame < 2000 && !operation->HasFinished(); ++frame)
        {
            if (beforeEachFrame)
                beforeEachFrame();
            EngineRunFrame();
            SleepSeconds(0.002);
        }
        const bool finished = operation->HasFinished();
        operation->RemoveReference();
        ASSERT_TRUE(finished) << name;
    }
    // The launched player taken down with everything the run made.
    static void ShutdownLaunchedPlayer()
    {
        ShutdownPlayer(true, true);
        engine_test::FakeGfxDevice::DestroyActive();
        ReleaseRecords();
        ShutdownRuntime();
    }

    TestSupport::TempDirectory m_Bundle{"player-bundle"};
};
} // namespace player_test
