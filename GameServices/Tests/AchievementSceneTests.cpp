// The achievement reporter as the game ships it: a menu scene and a level
// scene, each with a reporter component, written as data files and loaded
// by the player's replacing level load (the preload manager's thread reads
// them through the PersistentManager, the main thread puts them in place).
// The game's events are raised, frames run, and the kit and the preference
// store are checked.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>
#include "GameServices/AchievementTexts.h"
#include "GameServices/TestSupport/GameServicesFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/LoadedLevel.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace GameServicesTest::AchievementSceneTests
{
namespace
{
// One scene's objects, made in memory and written by their own transfers;
// references between them are stored as references into the file.
class SceneFileWriter : public SceneFileBuilder
{
public:
    // A root game object with its transform, and the reporter component
    // (with its script asset) when asked for.
    void AddGameObject(const char* name, const char* scriptClass = nullptr)
    {
        // Inactive while it is put together, so that no script instance made
        // for writing hears OnEnable; written active.
        GameObject& gameObject = MakeGameObject(name, Vector3f(0, 0, 0), false);
        m_Inactive.push_back(&gameObject);
        if (scriptClass == nullptr)
            return;
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kGameServicesImageName), "", scriptClass);
        ASSERT_NE(klass, nullptr) << scriptClass;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        Keep(*script);
        Add(*script);
        auto& behaviour = AddComponent<DurnexBehaviour>(gameObject);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
    }

    // Writes the file; the objects made for it go.
    bool Write(const std::string& path)
    {
        for (GameObject* gameObject : m_Inactive)
            gameObject->SetActiveFlagInternal(true);
        m_Inactive.clear();
        return SceneFileBuilder::Write(path);
    }

private:
    std::vector<GameObject*> m_Inactive;
};

std::string Key(int entry, const char* suffix)
{
    return std::string(AchievementTexts::kKeyPrefix) + AchievementReporter::Entry(entry).identifier + suffix;
}
bool Flag(int entry, const char* suffix)
{
    return PlayerPrefs::GetInt(Key(entry, suffix), 0) == 1;
}

class AchievementSceneTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        if (GetDelayedCallManager() == nullptr)
        {
            m_DelayedCalls = CreateObjectOfClass(DelayedCallManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(m_DelayedCalls, nullptr);
            SetManagerInContext(kDelayedCallManagerSlot, m_DelayedCalls);
        }
        // The level load files the loaded managers in their slots again: the
        // script manager over both images is made as a loaded one is, so
        // that it is found there.
        auto* scripts = static_cast<DurnexManager*>(
            CreateObjectOfClass(DurnexManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(scripts, nullptr);
        m_Scripts = scripts;
        scripts->GetAssemblyNames() = m_Manager->GetAssemblyNames();
        SetManagerInContext(kDurnexManagerSlot, scripts);
        scripts->AwakeAfterLoad(kAwakeFromCode);
        ASSERT_FALSE(m_Folder.Path().empty());
        SetBaseDirectory(m_Folder.Path());
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        GetLoadedLevelState().Reset(-1);
        m_PreviousCompleteLevelLoad = GetCompleteLevelLoadFunction();
        SetCompleteLevelLoadFunction(&CompleteLevelLoad);
    }
    void TearDown() override
    {
        SetCompleteLevelLoadFunction(m_PreviousCompleteLevelLoad);
        StopPreloadManager();
        DestroyPreloadManager();
        DestroyPersistentManager();
        ClearBaseDirectory();
        GetLoadedLevelState().Reset(-1);
        TearDownScene();
        if (m_Scripts != nullptr)
        {
            SetManagerInContext(kDurnexManagerSlot, m_Manager);
            DeleteObject(m_Scripts);
        }
        if (m_DelayedCalls != nullptr)
        {
            SetManagerInContext(kDelayedCallManagerSlot, nullptr);
            DeleteObject(m_DelayedCalls);
        }
        StopEngine();
    }

    // Loads the scene by the player's replacing level load: the preload
    // manager's thread reads the file, the main thread puts it in place of
    // the current scene.
    void LoadScene(const std::string& fileName, const std::string& levelName)
    {
        Engine().loadedLevelName = levelName;
        GetLoadedLevelState().pendingLevelName = levelName;
        PreloadLevelOperation* operation =
            PreloadLevelOperation::CreateAndQueue(fileName, "", -1, LevelLoadMode::kReplace, false);
        ASSERT_NE(operation, nullptr);
        PreloadManager& preload = PreloadManagerInstance();
        for (int step = 0; step < 2000 && (!operation->HasFinished() || preload.IsBusy()); ++step)
        {
            preload.UpdateOnMainThread();
            SleepSeconds(0.001);
        }
        const bool finished = operation->HasFinished();
        operation->RemoveReference();
        ASSERT_TRUE(finished) << fileName;
        ASSERT_EQ(LoadedLevelName(), levelName);
    }

    // One player frame: the kit's completions come in between frames, then
    // the delayed calls before the fixed steps (the components' Start), the
    // script Update pass, the delayed calls after it, and the engine's queue
    // of native messages.
    void Frame()
    {
        SocialKit::Get().PumpCompletions();
        GetDelayedCallManager()->Update(RunBeforeFixedSteps);
        GetBehaviourManager().Update();
        GetDelayedCallManager()->Update(RunAfterUpdate);
        NativeMessageQueue::Get().Dispatch();
    }

    // The last percent the kit recorded for each identifier.
    static std::map<std::string, double> KitPercents()
    {
        std::map<std::string, double> percents;
        for (const SocialKit::Report& report : SocialKit::Get().Reports())
            percents[report.identifier] = report.percent;
        return percents;
    }

    TestSupport::TempDirectory m_Folder{"achievement-scenes"};
    ::Object* m_DelayedCalls = nullptr;
    ::Object* m_Scripts = nullptr;
    CompleteLevelLoadFunction m_PreviousCompleteLevelLoad = nullptr;
};

TEST_F(AchievementSceneTest, MenuAndLevelScenesReportThroughTheKitAndKeepTheirFlags)
{
    {
        SceneFileWriter menu;
        menu.AddGameObject("Camera");
        menu.AddGameObject("GameCenter", "AchievementReporter");
        ASSERT_TRUE(menu.Write(m_Folder.File("menu.scene")));
        SceneFileWriter level;
        level.AddGameObject("Ground");
        level.AddGameObject("Achievements", "AchievementReporter");
        ASSERT_TRUE(level.Write(m_Folder.File("caves2.scene")));
    }
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    PlayerPrefs::SetInt(AchievementTexts::kPurchaseCountKey, 3);
    PlayerPrefs::SetInt(Key(13, AchievementTexts::kProgressSuffix), 499);

    // The menu: its reporter starts with the first frame and signs in.
    LoadScene("menu.scene", AchievementTexts::kMenuSceneName);
    ASSERT_EQ(ComponentsOf("AchievementReporter").size(), 1u);
    EXPECT_FALSE(GameCenterBinding::IsPlayerAuthenticated());
    for (int frame = 0; frame < 10 && !GameCenterBinding::IsPlayerAuthenticated(); ++frame)
        Frame();
    ASSERT_TRUE(GameCenterBinding::IsPlayerAuthenticated()) << "the menu's reporter signs in when it starts";
    EXPECT_FALSE(m_Events.HasHandlers(GameEvent::kLevelCompleted)) << "the menu listens to menu events only";
    m_Events.Raise(GameEvent::kMenuEnteredState10);
    m_Events.RaiseUpgradePurchased(1);

    // The level replaces the menu; the menu's reporter leaves its events.
    m_Events.areaName = "Caves";
    m_Events.levelNumber = 2;
    LoadScene("caves2.scene", "Caves_2");
    ASSERT_EQ(ComponentsOf("AchievementReporter").size(), 1u) << "the menu's reporter went with its scene";
    Frame(); // the level's reporter starts
    ASSERT_TRUE(m_Events.HasHandlers(GameEvent::kLevelCompleted));
    m_Events.Raise(GameEvent::kGuardedEnemyKilled); // the 500th
    m_Events.Raise(GameEvent::kSecretFound);
    m_Events.Raise(GameEvent::kEndPanelShown);
    m_Events.Raise(GameEvent::kLevelCompleted);
    EXPECT_FALSE(Flag(13, AchievementTexts::kReportedSuffix)) << "no answer inside the call";

    Frame();
    Frame();

    const std::map<std::string, double> expectedPercents = {
        {AchievementReporter::Entry(19).identifier, 100.0}, // menu state 10
        {AchievementReporter::Entry(18).identifier, 30.0},  // 3 of 10 upgrades
        {AchievementReporter::Entry(13).identifier, 100.0}, // 500 defeated
        {AchievementReporter::Entry(2).identifier, 100.0},  // second level's end panel
        {AchievementReporter::Entry(5).identifier, 100.0},  // nothing broken
        {AchievementReporter::Entry(11).identifier, 20.0},  // one secret and the completion: 2 of 10
        {AchievementReporter::Entry(8).identifier, 0.0},    // no items
        {AchievementReporter::Entry(14).identifier, 0.0},   // broken objects saved at completion
    };
    EXPECT_EQ(KitPercents(), expectedPercents);

    for (int entry : {19, 13, 2, 5})
    {
        EXPECT_TRUE(Flag(entry, AchievementTexts::kCompletedSuffix)) << entry;
        EXPECT_TRUE(Flag(entry, AchievementTexts::kReportedSuffix)) << entry;
    }
    for (int entry : {18, 11, 8, 14})
    {
        EXPECT_FALSE(Flag(entry, AchievementTexts::kCompletedSuffix)) << entry;
        EXPECT_TRUE(Flag(entry, AchievementTexts::kReportedSuffix)) << "confirmed partial report: " << entry;
    }
    EXPECT_FALSE(Flag(4, AchievementTexts::kCompletedSuffix)) << "an enemy was defeated";
    EXPECT_EQ(PlayerPrefs::GetInt(Key(13, AchievementTexts::kProgressSuffix), 0), 500);
    EXPECT_EQ(PlayerPrefs::GetInt(Key(11, AchievementTexts::kProgressSuffix), 0), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(Key(18, AchievementTexts::kProgressSuffix), 0), 3);
    EXPECT_EQ(SocialKit::Get().PendingCompletions(), 0u);
}

TEST_F(AchievementSceneTest, ASignedOutCompletionInALevelIsSentByTheNextScenesReporter)
{
    {
        SceneFileWriter level;
        level.AddGameObject("Achievements", "AchievementReporter");
        ASSERT_TRUE(level.Write(m_Folder.File("forest1.scene")));
        SceneFileWriter next;
        next.AddGameObject("Achievements", "AchievementReporter");
        ASSERT_TRUE(next.Write(m_Folder.File("forest2.scene")));
    }
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kLoginViewOffered);
    m_Events.areaName = "Forest";
    LoadScene("forest1.scene", "Forest_1");
    Frame();
    Frame();
    ASSERT_FALSE(GameCenterBinding::IsPlayerAuthenticated());
    m_Events.Raise(GameEvent::kLevelCompleted); // nothing defeated
    Frame();
    Frame();
    EXPECT_TRUE(Flag(4, AchievementTexts::kCompletedSuffix));
    EXPECT_FALSE(Flag(4, AchievementTexts::kReportedSuffix));
    EXPECT_EQ(KitPercents().count(AchievementReporter::Entry(4).identifier), 0u);

    // Signed in by the time the next level's reporter starts.
    SocialKit::Get().ScriptSignIn(SocialKit::SignInOutcome::kAccepted);
    GameCenterBinding::AuthenticateLocalPlayer(true);
    for (int frame = 0; frame < 10 && !GameCenterBinding::IsPlayerAuthenticated(); ++frame)
        Frame();
    ASSERT_TRUE(GameCenterBinding::IsPlayerAuthenticated());
    LoadScene("forest2.scene", "Forest_2");
    Frame(); // Start sends it again
    Frame();
    Frame();
    EXPECT_EQ(KitPercents()[AchievementReporter::Entry(4).identifier], 100.0);
    EXPECT_TRUE(Flag(4, AchievementTexts::kReportedSuffix));
}
} // namespace
} // namespace GameServicesTest::AchievementSceneTests
