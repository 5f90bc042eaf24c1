// A written data folder played as the player plays it: the global managers
// and the first scene from "mainData", a replacing load of a scene found by
// name in the build settings, read on the loading thread while the main
// thread keeps stepping frames, then a scene added to it.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Durnex/DurnexClasses.h"
#include "Runtime/Graphics/GraphicsClasses.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Shaders/ShadersClasses.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/StreamingClasses.h"
#include "Runtime/Streaming/TestSupport/FakeCompleteLevelLoad.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Writers/DataFolderWriter/DataFolderWriter.h"

namespace DataFolderLevelLoadTests
{
namespace
{
constexpr int kKeptHideFlag = 4;
// Frames the main thread steps while the loading thread is held.
constexpr int kHeldFrames = 3;

// Every "OnLevelWasLoaded" a transform received: (its game object, level).
std::vector<std::pair<std::string, int>>& LevelWasLoadedMessages()
{
    static std::vector<std::pair<std::string, int>> s_Messages;
    return s_Messages;
}
void RecordLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    LevelWasLoadedMessages().emplace_back(static_cast<Transform*>(receiver)->GetGameObject().GetName(), data.GetInt());
}

void RegisterLevelSceneClasses()
{
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    Behaviour::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    DelayedCallManager::RegisterClassCallbacks();
}

// The real classes of the scene, the camera module's level managers and the
// managers the writer fills; stand-ins for the other global managers.
const std::vector<int>& SlotsOfRealClasses()
{
    static const std::vector<int> slots = {
        kScriptMapperSlot,    kDurnexManagerSlot, kGraphicsSettingsSlot, kDelayedCallManagerSlot, kBuildSettingsSlot,
        kResourceManagerSlot, kSceneSettingsSlot, kRenderSettingsSlot,   kHaloManagerSlot,        kLightmapSettingsSlot};
    return slots;
}

class DataFolderLevelLoadTest : public GlobalManagersFileFixture
{
protected:
    DataFolderLevelLoadTest() : GlobalManagersFileFixture("data-folder-level-load") {}

    void SetUp() override
    {
        RuntimeInitialize();
        manager_test::Calls().clear();
        LevelWasLoadedMessages().clear();
        for (void (*registerClasses)() : {&RegisterLevelSceneClasses, &RegisterDurnexClasses, &RegisterShadersClasses,
                                          &RegisterGraphicsClasses, &RegisterTextClasses, &RegisterCameraClasses,
                                          &RegisterStreamingClasses})
            registerClasses();
        EditorExtension::RegisterClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        LevelGameManager::RegisterClassCallbacks();
        for (const manager_test::SlotClass& entry : manager_test::SlotClasses())
        {
            if (std::find(SlotsOfRealClasses().begin(), SlotsOfRealClasses().end(), entry.slot) ==
                SlotsOfRealClasses().end())
                entry.registerCallbacks();
        }
        CallAllClassRegistrations();
        InitManagerSlots();
        BuildMessageRegistry();
        CallAllClassInits();
        RegisterMessageHandler(Transform::kClassID, kOnLevelWasLoaded, &RecordLevelWasLoaded,
                               MessageIdentifier::kIntParameter);
        CallAllClassPostInits();
        BuildMessageHandlerTables();

        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
        SetCompleteLevelLoadFunction(&TestSupport::FakeCompleteLevelLoad);
    }

    void TearDown() override
    {
        SetCompleteLevelLoadFunction(nullptr);
        StopPreloadManager();
        DestroyPreloadManager();
        GlobalManagersFileFixture::TearDown();
    }

    // Three scenes: a camera kept through loads; a forest with a hierarchy
    // (an inactive tree) and two level managers; a cave added to it, with
    // level managers of its own and two shared assets.
    static DataFolderDescription Description()
    {
        DataFolderDescription description;
        DataFolderScene intro;
        intro.path = "Assets/Intro.scene";
        intro.gameObjects = {{"Camera", -1, Vector3f(0.0f, 1.0f, -10.0f), {}, true},
                             {"Title", -1, Vector3f(0.0f, 0.0f, 0.0f), {}, true}};
        intro.levelManagers = {"LightmapSettings"};
        intro.sharedAssets = {{"TextAsset", "Credits"}};
        DataFolderScene forest;
        forest.path = "Assets/Forest.scene";
        forest.gameObjects = {
            {"Ground", -1, Vector3f(1.0f, 0.0f, 0.0f), {}, true},
            {"Tree", 0, Vector3f(2.0f, 3.0f, 0.0f), {}, false},
            {"Leaf", 1, Vector3f(0.0f, 0.5f, 0.0f), {"MeshFilter"}, true},
        };
        forest.levelManagers = {"LightmapSettings", "RenderSettings"};
        DataFolderScene cave;
        cave.path = "Assets/Cave.scene";
        cave.gameObjects = {{"Rock", -1, Vector3f(0.0f, 0.0f, 4.0f), {}, true}};
        cave.levelManagers = {"LightmapSettings", "RenderSettings"};
        cave.sharedAssets = {{"TextAsset", "Echo"}, {"TextAsset", "Drip"}};
        description.scenes = {intro, forest, cave};
        return description;
    }

    static std::vector<std::string> LiveGameObjectNames()
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
        std::vector<std::string> names;
        for (Object* object : objects)
            names.push_back(object->GetName());
        std::sort(names.begin(), names.end());
        return names;
    }

    static GameObject* LiveGameObject(const char* name)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
        for (Object* object : objects)
        {
            if (std::string(object->GetName()) == name)
                return static_cast<GameObject*>(object);
        }
        return nullptr;
    }

    static bool HasLiveAssetNamed(const char* className, const char* name)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(ClassNameToId(className), &objects, false);
        for (Object* object : objects)
        {
            if (std::string(object->GetName()) == name)
                return true;
        }
        return false;
    }

    // Queues a load of the scene at `index` of the build settings.
    static PreloadLevelOperation* QueueLoad(int32_t index, LevelLoadMode mode, bool mustComplete)
    {
        const BuildSettings* settings = BuildSettingsInstance();
        EXPECT_NE(settings, nullptr);
        return PreloadLevelOperation::CreateAndQueue(settings->GetSceneFileName(index).c_str(), SharedAssetsFileName(index),
                                                     index, mode, mustComplete);
    }

    // Steps frames until the operation is done and the manager idle; the
    // number of frames it took, or -1 on time-out. `progress` gets what the
    // operation showed after each frame that left it unfinished.
    static int StepUntilLoaded(PreloadLevelOperation& operation, std::vector<float>& progress)
    {
        PreloadManager& preload = PreloadManagerInstance();
        int frames = 0;
        const bool loaded = TestSupport::WaitUntil([&] {
            preload.UpdateOnMainThread();
            ++frames;
            if (!operation.HasFinished())
                progress.push_back(operation.ProgressFraction());
            return operation.HasFinished() && !preload.IsBusy();
        });
        return loaded ? frames : -1;
    }
};

TEST_F(DataFolderLevelLoadTest, FirstSceneThenAReplacingLoadByNameThenAnAdditiveOne)
{
    ASSERT_TRUE(WriteDataFolder(m_Folder.Path(), Description()));
    ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");
    const BuildSettings* settings = BuildSettingsInstance();
    ASSERT_NE(settings, nullptr);
    ASSERT_EQ(settings->GetSceneCount(), 3);

    // The first scene: completed within the one frame that asks for it.
    PreloadLevelOperation* first = QueueLoad(0, LevelLoadMode::kFirstScene, true);
    PreloadManagerInstance().UpdateOnMainThread();
    EXPECT_TRUE(first->HasFinished());
    EXPECT_EQ(first->ProgressFraction(), 1.0f);
    first->RemoveReference();
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera", "Title"}));
    EXPECT_TRUE(HasLiveAssetNamed("TextAsset", "Credits"));
    Object* introLightmaps = ManagerSlotAt(kLightmapSettingsSlot);
    ASSERT_NE(introLightmaps, nullptr) << "the first scene's level manager takes its slot";
    const InstanceID introLightmapsId = introLightmaps->GetInstanceID();
    EXPECT_TRUE(LevelWasLoadedMessages().empty());
    GameObject* camera = LiveGameObject("Camera");
    ASSERT_NE(camera, nullptr);
    camera->SetHideFlags(kKeptHideFlag);
    const InstanceID titleId = LiveGameObject("Title")->GetInstanceID();

    // A replacing load of the scene named "forest", read while the main
    // thread steps frames with the loading thread held at the files' lock.
    const int32_t forestIndex = settings->GetSceneIndexByName("forest");
    ASSERT_EQ(forestIndex, 1);
    PreloadLevelOperation* forest = QueueLoad(forestIndex, LevelLoadMode::kReplace, false);
    std::vector<float> progress;
    m_Manager->Lock();
    for (int frame = 0; frame < kHeldFrames; ++frame)
    {
        PreloadManagerInstance().UpdateOnMainThread();
        progress.push_back(forest->ProgressFraction());
    }
    EXPECT_FALSE(forest->HasFinished()) << "nothing can be read while the files are locked";
    EXPECT_TRUE(PreloadManagerInstance().LoadingThread().IsRunning());
    m_Manager->Unlock();
    const int frames = StepUntilLoaded(*forest, progress);
    ASSERT_GT(frames, 0) << "the load did not finish";
    ASSERT_GE(progress.size(), static_cast<size_t>(kHeldFrames));
    for (size_t i = 0; i < progress.size(); ++i)
        EXPECT_LE(progress[i], PreloadLevelOperation::kLoadingProgressCeiling) << "frame " << i;
    EXPECT_EQ(forest->ProgressFraction(), 1.0f);
    forest->RemoveReference();

    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera", "Ground", "Leaf", "Tree"}));
    EXPECT_EQ(FindLiveObject(titleId), nullptr);
    EXPECT_EQ(LiveGameObject("Camera"), camera) << "kept through the load";
    EXPECT_EQ(FindLiveObject(introLightmapsId), nullptr) << "the old level manager is gone";
    Object* forestLightmaps = ManagerSlotAt(kLightmapSettingsSlot);
    Object* forestRenderSettings = ManagerSlotAt(kRenderSettingsSlot);
    ASSERT_NE(forestLightmaps, nullptr);
    ASSERT_NE(forestRenderSettings, nullptr);
    GameObject* leaf = LiveGameObject("Leaf");
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(leaf->GetTransform()->GetParent(), nullptr);
    EXPECT_STREQ(leaf->GetTransform()->GetParent()->GetGameObject().GetName(), "Tree");
    // Active game objects hear the level's index: not the inactive tree, nor
    // the leaf below it.
    std::vector<std::pair<std::string, int>> heard = LevelWasLoadedMessages();
    std::sort(heard.begin(), heard.end());
    const std::vector<std::pair<std::string, int>> expectedHeard = {{"Camera", 1}, {"Ground", 1}};
    EXPECT_EQ(heard, expectedHeard);

    // The cave added to it: its game objects and shared assets join; of its
    // level managers only the lightmap settings are read, and merged away.
    LevelWasLoadedMessages().clear();
    PreloadLevelOperation* cave = QueueLoad(settings->GetSceneIndexByName("Cave"), LevelLoadMode::kAdditive, false);
    std::vector<float> caveProgress;
    ASSERT_GT(StepUntilLoaded(*cave, caveProgress), 0) << "the load did not finish";
    EXPECT_EQ(cave->ProgressFraction(), 1.0f);
    cave->RemoveReference();
    EXPECT_EQ(LiveGameObjectNames(), (std::vector<std::string>{"Camera", "Ground", "Leaf", "Rock", "Tree"}));
    EXPECT_TRUE(HasLiveAssetNamed("TextAsset", "Echo"));
    EXPECT_TRUE(HasLiveAssetNamed("TextAsset", "Drip"));
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), forestLightmaps);
    EXPECT_EQ(ManagerSlotAt(kRenderSettingsSlot), forestRenderSettings);
    std::vector<Object*> lightmapSettings;
    FindAllObjectsOfClass(ClassNameToId("LightmapSettings"), &lightmapSettings, false);
    EXPECT_EQ(lightmapSettings.size(), 1u) << "the added scene's lightmap settings are destroyed";
    std::vector<Object*> renderSettings;
    FindAllObjectsOfClass(ClassNameToId("RenderSettings"), &renderSettings, false);
    EXPECT_EQ(renderSettings.size(), 1u) << "an additive load reads no other level manager";
    EXPECT_TRUE(LevelWasLoadedMessages().empty()) << "only replacing loads tell the scene";
}
} // namespace
} // namespace DataFolderLevelLoadTests
