// The launched player over a written bundle, driven through the shell's
// entry points: the first scene, pause and resume with their messages, a
// quit the scripts cancel, the level files by index and by name, and the
// settings the shell asks for.
#include <algorithm>
#include <memory>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerStartup.h"
#include "Runtime/Misc/PlayerState.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TouchTable.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "Runtime/Misc/Tests/PlayerStartupTestSupport.h"
#include "Runtime/Misc/Tests/SettingsStreams.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"

using engine_test::FakeGfxDevice;
using player_test::HeardMessage;
using player_test::HeardMessages;

namespace
{
// Launches a player over a freshly written bundle for each test of PlayerStartupTest and checks it
// from outside: live objects, the fake device's frame count, the fake shell's calls, and the
// messages the scenes' transforms recorded. The records and their switches are statics shared with
// the handlers, so tests clear them before counting where earlier messages could mix in. Level
// loads are queued, so the tests run frames until the operation reports its end. TearDown takes
// the player down in a fixed order, leaving out the shutdown a test has already done.
std::vector<std::string> LiveGameObjectNames()
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
    std::vector<std::string> names;
    for (Object* object : objects)
        names.push_back(object->GetName());
    // Sorted so that tests can compare with a fixed list whatever order the search returns.
    std::sort(names.begin(), names.end());
    return names;
}

// A broadcast adds one record per transform that hears it, so with Camera and Hero loaded one
// message counts as 2.
size_t CountHeard(const char* message)
{
    return std::count_if(HeardMessages().begin(), HeardMessages().end(),
                         [&](const HeardMessage& heard) { return heard.message == message; });
}

class PlayerStartupTest : public player_test::PlayerBundleTest
{
protected:
    void SetUp() override
    {
        // The base creates the Data folder WriteBundle writes into, and WriteBundle ends its own
        // engine run before Launch starts another.
        PlayerBundleTest::SetUp();
        WriteBundle();
        {
            const TestSupport::LogCapture launching;
            Launch();
        }
        ASSERT_NE(FakeGfxDevice::Active(), nullptr);
    }
    void TearDown() override
    {
        // ShutdownPlayer can still record quit messages, so the device, the records and the
        // runtime go after it, in that order: the records are memory of this run and must be freed
        // before ShutdownRuntime. The base's TearDown comes last and resets the switches the
        // handlers read.
        if (!m_ShutDown)
            ShutdownPlayer(true, true);
        FakeGfxDevice::DestroyActive();
        ReleaseRecords();
        ShutdownRuntime();
        PlayerBundleTest::TearDown();
    }

    int RenderedFrames() const { return FakeGfxDevice::Active()->m_BeginFrames; }

    // A replacing load of the named level, run frame by frame to its end.
    void LoadLevelToTheEnd(const char* name)
    {
        std::string levelFile, sharedAssets;
        int32_t index = -1;
        ASSERT_TRUE(ResolveLevelFiles(name, -1, levelFile, sharedAssets, index));
        PreloadLevelOperation* operation =
            PreloadLevelOperation::CreateAndQueue(levelFile, sharedAssets, index, LevelLoadMode::kReplace, false);
        ASSERT_NE(operation, nullptr);
        // Bounded, so a load that hangs fails the test after 500 frames instead of blocking it;
        // the sleep gives the loading thread time between frames.
        for (int frame = 0; frame < 500 && !operation->HasFinished(); ++frame)
        {
            EngineRunFrame();
            SleepSeconds(0.002);
        }
        // Read before the reference is given back, as the operation may be gone after that;
        // asserting last releases it on failure too.
        const bool finished = operation->HasFinished();
        operation->RemoveReference();
        ASSERT_TRUE(finished);
    }

    // Set by a test that has shut the player down itself, so TearDown does not do it a second
    // time.
    bool m_ShutDown = false;
};

TEST_F(PlayerStartupTest, TheLaunchLoadsTheFirstSceneWithoutTellingItsScripts)
{
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera", "Hero"}));
    // Launch registers the recording handlers before it loads the first scene, so zero means the
    // message was not sent, not that nobody listened.
    EXPECT_EQ(CountHeard("OnLevelWasLoaded"), 0u);
    EXPECT_EQ(GetLoadedLevelState().loadedLevelIndex, 0);
    EXPECT_EQ(LoadedLevelName(), "Title");
    // The default orientation setting is automatic rotation.
    EXPECT_EQ(EngineOrientationRequest(), kAutoRotationRequest);
    FakeShell& shell = FakeShell::Instance();
    EXPECT_EQ(shell.CountCalls("OrvelNotifyGfxInited"), 1);
    EXPECT_EQ(shell.CountCalls("OrvelInitMainDisplayRendering"), 1);
    EXPECT_EQ(shell.CountCalls("OrvelStartMotionSensors"), 1);
    EXPECT_EQ(FakeGfxDevice::Active()->m_DisplayWidth, 320);

    const int before = RenderedFrames();
    EngineRunFrame();
    EXPECT_EQ(RenderedFrames(), before + 1);
    EXPECT_EQ(shell.CountCalls("OrvelNotifyPresent"), 1);
}

TEST_F(PlayerStartupTest, PausingTwiceTellsTheScriptsOnceAndStopsTheFrames)
{
    EngineSetPaused(1);
    EngineSetPaused(1);
    EXPECT_EQ(EngineIsPaused(), 1);
    EXPECT_EQ(CountHeard("OnApplicationPause"), 2u) << "one broadcast: two game objects";
    // The handler records a bool parameter as 1 or 0, so 1 is the pause and 0 the resume.
    EXPECT_TRUE(std::all_of(HeardMessages().begin(), HeardMessages().end(),
                            [](const HeardMessage& heard) { return heard.argument == 1; }));
    // The transitional state cannot be entered from paused.
    ChangePlayerState(kPlayerTransitional);
    EXPECT_EQ(PlayerState(), kPlayerPaused);

    // Paused, input is not polled (the touch phases stay as they were) ...
    const uint32_t inputFrame = GetInputFrameNumber();
    EnginePollInput();
    EXPECT_EQ(FakeShell::Instance().CountCalls("OrvelPollGyroAndMotion"), 0);
    EXPECT_EQ(GetInputFrameNumber(), inputFrame);
    // ... no frame runs and a raised quit request is not looked at.
    InputManager::Get()->RequestQuit();
    const int before = RenderedFrames();
    EngineRunFrame();
    EXPECT_EQ(RenderedFrames(), before);
    // Withdrawn before frames run again, since a frame that looks at the request would end the
    // process.
    InputManager::Get()->SetQuitRequested(false);
    // The frame run when the application resigns runs whatever the state.
    EngineRunFrameWhilePaused();
    EXPECT_EQ(RenderedFrames(), before + 1);

    // Cleared so that the count and front() below see the resume messages alone.
    HeardMessages().clear();
    EngineSetPaused(0);
    EXPECT_EQ(EngineIsPaused(), 0);
    EnginePollInput();
    EXPECT_EQ(FakeShell::Instance().CountCalls("OrvelPollGyroAndMotion"), 1);
    EXPECT_EQ(GetInputFrameNumber(), inputFrame + 1);
    EXPECT_EQ(CountHeard("OnApplicationPause"), 2u);
    EXPECT_EQ(HeardMessages().front().argument, 0);

    // Transitional: no message, no frames.
    HeardMessages().clear();
    ChangePlayerState(kPlayerTransitional);
    EXPECT_EQ(PlayerState(), kPlayerTransitional);
    EXPECT_TRUE(HeardMessages().empty());
    EngineRunFrame();
    // Still one above `before`: the frame run while paused counted, the transitional one did not.
    EXPECT_EQ(RenderedFrames(), before + 1);
    ChangePlayerState(kPlayerRunning);
}

TEST_F(PlayerStartupTest, FocusChangesReachTheScriptsOfCurrentData)
{
    EXPECT_EQ(static_cast<uint32_t>(BuildSettingsInstance()->GetVersionNumber()),
              VersionStringToNumber(kDataBehaviourVersionString));
    HeardMessages().clear();
    EngineSetFocus(0);
    EngineSetFocus(1);
    // Two calls times two live objects, Camera and Hero, gives 4.
    EXPECT_EQ(CountHeard("OnApplicationFocus"), 2u * LiveGameObjectNames().size()) << "every active object, twice";
}

class PlayerStartupOldDataTest : public PlayerStartupTest
{
protected:
    void SetUp() override
    {
        // Must precede the base SetUp: WriteBundle puts it into BuildSettings there, and the
        // launch reads that file.
        m_DataVersion = "1.6.0";
        PlayerStartupTest::SetUp();
    }
};

TEST_F(PlayerStartupOldDataTest, FocusIsNotReportedToProjectsOfOldData)
{
    // The bundle's build settings say 1.6.0 (the data of an older engine).
    ASSERT_LT(static_cast<uint32_t>(BuildSettingsInstance()->GetVersionNumber()), VersionStringToNumber(kFocusMessagesDataVersionString));
    EngineSetFocus(1);
    EngineSetFocus(0);
    EXPECT_EQ(CountHeard("OnApplicationFocus"), 0u);
}

TEST_F(PlayerStartupTest, AQuitTheScriptsCancelLeavesThePlayerRunning)
{
    // The handler then clears the quit request on hearing the message. The first transform's
    // cancel does not end the broadcast, so both objects are counted below.
    player_test::CancelQuitWhenHeard() = true;
    EXPECT_FALSE(ShutdownPlayer(false, false));
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    EXPECT_EQ(CountHeard("OnApplicationQuit"), 2u);
    EXPECT_FALSE(InputManager::Get()->IsQuitRequested());
    // The player still runs frames.
    const int before = RenderedFrames();
    EngineRunFrame();
    EXPECT_EQ(RenderedFrames(), before + 1);
    // Forced, the quit goes ahead whatever the scripts do.
    EXPECT_TRUE(ShutdownPlayer(true, true));
    m_ShutDown = true;
}

// Without a sanitizer a read of the destroyed manager may pass unseen; the
// address sanitizer build reports it.
TEST_F(PlayerStartupTest, AnInputManagerTheQuitMessageDestroysIsNotReadAfterIt)
{
    // The first transform to hear the quit destroys the manager; the second finds Get() null and
    // skips that step, but both record the message, hence the count of 2.
    player_test::DestroyInputWhenHeard() = true;
    // No manager is left to hold a cancel: the quit goes ahead.
    EXPECT_TRUE(ShutdownPlayer(true, false));
    m_ShutDown = true;
    EXPECT_EQ(CountHeard("OnApplicationQuit"), 2u);
    EXPECT_EQ(InputManager::Get(), nullptr);
}

TEST_F(PlayerStartupTest, LevelFilesFollowTheBuildIndexOrTheSceneName)
{
    // The bundle's scenes are Title 0, Forest 1, Menu 2 and Cave 3. Scene 0 lives in mainData and
    // a later scene n in level(n-1), while the shared assets keep n: "menu" is 2, so level1 and
    // sharedassets2.assets. Names match whatever their case.
    const struct
    {
        const char* name;
        int32_t index;
        const char* levelFile;
        const char* sharedAssets;
        int32_t resolvedIndex;
    } cases[] = {
        {"", 3, "level2", "sharedassets3.assets", 3},
        {"", 0, "mainData", "sharedassets0.assets", 0},
        {"menu", -1, "level1", "sharedassets2.assets", 2},
        {"FOREST", -1, "level0", "sharedassets1.assets", 1},
    };
    for (const auto& entry : cases)
    {
        std::string levelFile, sharedAssets;
        int32_t index = -7;
        ASSERT_TRUE(ResolveLevelFiles(entry.name, entry.index, levelFile, sharedAssets, index)) << entry.name;
        EXPECT_EQ(levelFile, entry.levelFile);
        EXPECT_EQ(sharedAssets, entry.sharedAssets);
        EXPECT_EQ(index, entry.resolvedIndex);
    }
    for (auto [name, index] : {std::pair<const char*, int32_t>{"Nowhere", -1}, {"", 9}})
    {
        TestSupport::LogCapture log;
        // Filled beforehand to show that a failed lookup empties both names and sets the index to
        // -1 rather than leaving them as they were.
        std::string levelFile = "x", sharedAssets = "y";
        int32_t resolved = 5;
        EXPECT_FALSE(ResolveLevelFiles(name, index, levelFile, sharedAssets, resolved));
        EXPECT_TRUE(levelFile.empty() && sharedAssets.empty());
        EXPECT_EQ(resolved, -1);
        EXPECT_TRUE(log.HasError(std::string("Level '") + name + "' (" + std::to_string(index) +
                                 ") couldn't be loaded because it has not been added to the build settings.\nTo add "
                                 "a level to the build settings use the menu File->Build Settings..."));
    }
}

TEST_F(PlayerStartupTest, ALevelLoadKeepsTheObjectsAskedForAndTellsTheScripts)
{
    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, false);
    auto hero = std::find_if(gameObjects.begin(), gameObjects.end(),
                             [](Object* object) { return std::string(object->GetName()) == "Hero"; });
    ASSERT_NE(hero, gameObjects.end());
    RegisterDontDestroyOnLoad(*hero);
    // Null is accepted and listed as id 0 until the next load drops it.
    RegisterDontDestroyOnLoad(nullptr);
    FakeKeyboardShell keyboard;
    OrvelOpenKeyboard(0, false, false, false, false, "name", "");

    // A failed ASSERT in the helper returns from the helper alone; this wrapper ends the test as
    // well, so the checks below do not run on a half-loaded level.
    ASSERT_NO_FATAL_FAILURE(LoadLevelToTheEnd("Forest"));

    EXPECT_FALSE(keyboard.shown);
    EXPECT_EQ(keyboard.closes, 1);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Hero", "Tree"}));
    EXPECT_EQ(GetLoadedLevelState().loadedLevelIndex, 1);
    EXPECT_EQ(LoadedLevelName(), "Forest");
    // The null entry was dropped; the hero is kept, without the mark the
    // unload needed.
    EXPECT_EQ(GetLoadedLevelState().dontDestroyIds.size(), 1u);
    // The load destroyed the Camera, so its pointer in gameObjects dangles; the hero's is still
    // good because it was kept.
    EXPECT_EQ((*hero)->GetHideFlags() & 4, 0);
    std::vector<HeardMessage> loaded;
    for (const HeardMessage& heard : HeardMessages())
    {
        if (heard.message == "OnLevelWasLoaded")
            loaded.push_back(heard);
    }
    std::sort(loaded.begin(), loaded.end(),
              [](const HeardMessage& a, const HeardMessage& b) { return a.gameObject < b.gameObject; });
    // The kept hero hears the load along with the new Tree; 1 is Forest's build index.
    EXPECT_EQ(loaded, (std::vector<HeardMessage>{{"Hero", "OnLevelWasLoaded", 1}, {"Tree", "OnLevelWasLoaded", 1}}));
}

// A persistent object scripts mark again every frame, beside one marked
// and destroyed before the load: each is listed once, in the order first
// asked, and only the live one is left after the load.
TEST_F(PlayerStartupTest, AnObjectMarkedEveryFrameIsKeptOnceAndADestroyedOneIsDroppedAtTheLoad)
{
    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, false);
    auto hero = std::find_if(gameObjects.begin(), gameObjects.end(),
                             [](Object* object) { return std::string(object->GetName()) == "Hero"; });
    ASSERT_NE(hero, gameObjects.end());
    const int32_t heroID = (*hero)->GetInstanceID();
    GameObject& spark = CreateGameObjectWithComponents("Spark", {"Transform"});
    // Taken while Spark lives: the last check looks the id up after the object is gone.
    const int32_t sparkID = spark.GetInstanceID();
    for (int frame = 0; frame < 300; ++frame)
    {
        RegisterDontDestroyOnLoad(*hero);
        RegisterDontDestroyOnLoad(&spark);
        RegisterDontDestroyOnLoad(nullptr);
    }
    // 900 calls leave three entries: repeated marks add nothing, and null holds one place as 0.
    EXPECT_EQ(GetLoadedLevelState().dontDestroyIds, (std::vector<int32_t>{heroID, sparkID, 0}));
    DestroyGameObjectHierarchyImmediate(spark);

    ASSERT_NO_FATAL_FAILURE(LoadLevelToTheEnd("Forest"));

    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Hero", "Tree"}));
    EXPECT_EQ(GetLoadedLevelState().dontDestroyIds, std::vector<int32_t>{heroID});
    EXPECT_EQ(FindLiveObject(sparkID), nullptr);
}

// Static because the level-loaded callback takes no argument through which the test could pass its
// list.
std::vector<std::string>& NamesAtLevelLoads()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

void RecordLoadedLevelName()
{
    NamesAtLevelLoads().push_back(LoadedLevelName());
}

TEST_F(PlayerStartupTest, LevelsFromMemoryStreamsQueuedTogetherEachKeepTheirName)
{
    // Two built levels' bytes served from memory under names of their own.
    std::vector<std::unique_ptr<ByteBlocks>> blocks;
    // level0 holds Forest and level1 holds Menu, so Hall brings Menu's Button.
    for (auto [file, name] : {std::pair<const char*, const char*>{"level0", "Glade"}, {"level1", "Hall"}})
    {
        std::string text;
        ASSERT_TRUE(ReadWholeFileToString(text, JoinPath(DataFolder(), file))) << file;
        const std::vector<uint8_t> bytes(text.begin(), text.end());
        // `blocks` owns the memory until the test ends, past the UnloadFile calls at the bottom,
        // so a registered file does not lose its bytes.
        blocks.push_back(std::make_unique<ByteBlocks>(bytes, SerializedFile::kMemoryBlockSize));
        ASSERT_TRUE(PersistentManagerInstance()->LoadMemoryFile(std::string("BuildPlayer-") + name, blocks.back()->Blocks(),
                                                                0, static_cast<int32_t>(bytes.size())));
    }
    std::vector<PreloadLevelOperation*> operations;
    // Both are queued before a frame runs, so the second name is known while the first load is
    // still waiting.
    for (const char* name : {"Glade", "Hall"})
    {
        std::string levelFile, sharedAssets;
        int32_t index = 0;
        ASSERT_TRUE(ResolveLevelFiles(name, -1, levelFile, sharedAssets, index));
        EXPECT_EQ(levelFile, std::string("BuildPlayer-") + name);
        EXPECT_EQ(sharedAssets, std::string("BuildPlayer-") + name + ".sharedAssets");
        EXPECT_EQ(index, -1);
        operations.push_back(
            PreloadLevelOperation::CreateAndQueue(levelFile, sharedAssets, index, LevelLoadMode::kReplace, false));
        ASSERT_NE(operations.back(), nullptr);
    }
    NamesAtLevelLoads().clear();
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Register(&RecordLoadedLevelName);
    {
        const TestSupport::LogCapture loading;
        for (int frame = 0; frame < 1000 && !operations.back()->HasFinished(); ++frame)
        {
            EngineRunFrame();
            SleepSeconds(0.002);
        }
    }
    GetGlobalCallbacks()[kLevelLoadedCallbacks].Unregister(&RecordLoadedLevelName);
    const bool finished = operations.front()->HasFinished() && operations.back()->HasFinished();
    for (PreloadLevelOperation* operation : operations)
        operation->RemoveReference();
    ASSERT_TRUE(finished);

    // The callback reads the name as each load ends. Were one pending name shared by the queue,
    // the second request would overwrite the first and this would be Hall twice.
    EXPECT_EQ(NamesAtLevelLoads(), (std::vector<std::string>{"Glade", "Hall"}));
    EXPECT_TRUE(GetLoadedLevelState().loadedByName);
    EXPECT_EQ(GetLoadedLevelState().loadedLevelIndex, -1);
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Button"}));
    // Swapping with an empty vector frees the storage, which clear() would keep, while this engine
    // run's allocators still exist.
    std::vector<std::string>().swap(NamesAtLevelLoads());
    for (const char* name : {"BuildPlayer-Glade", "BuildPlayer-Hall"})
        PersistentManagerInstance()->UnloadFile(name);
}

TEST_F(PlayerStartupTest, TheShellGetsTheRenderingSizeItAskedFor)
{
    {
        TestSupport::LogCapture log;
        EngineAskRenderingResolution(640, 1136);
        ASSERT_FALSE(log.Console().empty());
        EXPECT_EQ(log.Console().back().text, "Requesting Resolution: 640x1136\n");
    }
    uint32_t width = 0, height = 0;
    EngineRenderingResolution(&width, &height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 1136u);
}

TEST_F(PlayerStartupTest, EngineShutdownTakesThePlayerDown)
{
    // The device was made by this engine run: it goes while the run's
    // allocators are there.
    FakeGfxDevice::DestroyActive();
    ReleaseRecords();
    // Shutting down may broadcast the quit; with recording off, the list released above stays
    // empty and holds no memory of the ending run.
    player_test::RecordingMessages() = false;
    EngineShutdown();
    // Skips ShutdownPlayer in TearDown; the other steps there still run.
    m_ShutDown = true;
    EXPECT_EQ(PersistentManagerInstance(), nullptr);
    EXPECT_EQ(ScreenManager::Get(), nullptr);
    EXPECT_FALSE(RuntimeIsInitialized());
}

using PlayerSettingsQueryTest = player_test::InputManagerFixture;

TEST_F(PlayerSettingsQueryTest, AntiAliasingSamplesAreClampedForTheShell)
{
    // With no QualitySettings the answer depends on the argument alone: it is held to 0..4, so 8
    // gives 4, 2 stays and -3 gives 0.
    ASSERT_EQ(QualitySettings::Get(), nullptr);
    EXPECT_EQ(EngineAntiAliasingSamples(8), 4);
    EXPECT_EQ(EngineAntiAliasingSamples(2), 2);
    EXPECT_EQ(EngineAntiAliasingSamples(-3), 0);
    // Until BuildSettings is loaded the player's state stays.
    ChangePlayerState(kPlayerPaused);
    EXPECT_EQ(PlayerState(), kPlayerRunning);
    // Without PlayerSettings every API is allowed.
    EXPECT_EQ(EngineSupportsRenderingApi(4), 1);
}
} // namespace
