// Scenes read on the loading thread by a level operation and made live on
// the main thread: replacing the current scene, added to it, and as the
// first scene at start-up, with the assets their shared-assets file lists.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Serialize/TestSupport/TableReferenceMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/TestSupport/FakeCompleteLevelLoad.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/Tests/SceneIntegrationTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

using namespace scene_integration_test;

namespace
{
// The scene file's objects by path id.
constexpr int32_t kSceneRootPathId = 1;
constexpr int32_t kSceneRootTransformPathId = 2;
constexpr int32_t kSceneLightmapSettingsPathId = 3;
constexpr int32_t kSceneSettingsPathId = 4;
constexpr int32_t kSceneTagManagerPathId = 5;
// The shared-assets file's material, listed by its PreloadData.
constexpr int32_t kSharedMaterialPathId = 2;

const char* const kSceneRootName = "SceneRoot";

// A level manager other than LightmapSettings (its header is the camera
// module's own).
ClassID SceneSettingsClassId()
{
    return ClassNameToId("SceneSettings");
}

// Every replacing-load completion: (level index, scene file).
std::vector<std::pair<int32_t, std::string>>& CompletedLoads()
{
    static std::vector<std::pair<int32_t, std::string>> s_Loads;
    return s_Loads;
}
void RecordAndCompleteLevelLoad(int32_t levelIndex, const std::string& sceneFilePath, AwakeAfterLoadQueue& queue)
{
    CompletedLoads().emplace_back(levelIndex, sceneFilePath);
    TestSupport::FakeCompleteLevelLoad(levelIndex, sceneFilePath, queue);
}

// Every "OnLevelWasLoaded" a Transform received: (its game object's name, level).
std::vector<std::pair<std::string, int>>& LevelWasLoadedMessages()
{
    static std::vector<std::pair<std::string, int>> s_Messages;
    return s_Messages;
}
void RecordLevelWasLoaded(Object* receiver, int, MessageData& data)
{
    LevelWasLoadedMessages().emplace_back(static_cast<Transform*>(receiver)->GetGameObject().GetName(), data.GetInt());
}

// What the main thread saw of an operation's progress, frame by frame.
struct DrivenLoad
{
    std::vector<float> progressWhileLoading;
    float finalProgress = -1.0f;
    bool finished = false;
};

class PreloadLevelOperationTest : public SceneIntegrationFixture
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        PreloadData::RegisterClassCallbacks();
        SceneIntegrationFixture::SetUp();
        SetBaseDirectory(m_Bundle.File("Data"));
        CompletedLoads().clear();
        LevelWasLoadedMessages().clear();
        SetCompleteLevelLoadFunction(&RecordAndCompleteLevelLoad);
    }
    void RegisterExtraMessageHandlers() override
    {
        RegisterMessageHandler(Transform::kClassID, kOnLevelWasLoaded, &RecordLevelWasLoaded,
                               MessageIdentifier::kIntParameter);
    }
    void TearDown() override
    {
        SetCompleteLevelLoadFunction(nullptr);
        StopPreloadManager();
        DestroyPreloadManager();
        ClearBaseDirectory();
        SceneIntegrationFixture::TearDown();
    }

    // The scene: a root game object with its transform, a LightmapSettings,
    // a SceneSettings and a TagManager (a global manager no scene load takes).
    void WriteSceneFile(const std::string& name)
    {
        GameObject& root = MakeGameObject(kSceneRootName);
        Transform& transform = *root.GetTransform();
        LightmapSettings& lightmaps = Make<LightmapSettings>();
        Object& sceneSettings = *CreateObjectOfClass(SceneSettingsClassId(), 0, kMemBaseObject, kCreateObjectDefault);
        TagManager& tags = Make<TagManager>();
        {
            TableReferenceMapper mapper({{root.GetInstanceID(), PersistentReference{0, kSceneRootPathId}},
                                         {transform.GetInstanceID(), PersistentReference{0, kSceneRootTransformPathId}}});
            SerializedFileWriter writer;
            writer.AddObject(kSceneRootPathId, root);
            writer.AddObject(kSceneRootTransformPathId, transform);
            writer.AddObject(kSceneLightmapSettingsPathId, lightmaps);
            writer.AddObject(kSceneSettingsPathId, sceneSettings);
            writer.AddObject(kSceneTagManagerPathId, tags);
            ASSERT_TRUE(writer.WriteFile(m_Bundle.File("Data/" + name)));
        }
        SetPersistentReferenceMapper(m_Manager);
        DestroyObjectImmediate(&root);
        for (Object* object : std::initializer_list<Object*>{&lightmaps, &sceneSettings, &tags})
            DestroyObjectImmediate(object);
    }

    // The shared assets: a material, and at path id 1 a PreloadData listing
    // it, or (`withPreloadData` false) the material itself at path id 1.
    void WriteSharedAssetsFile(const std::string& name, bool withPreloadData)
    {
        Material& material = Make<Material>();
        material.SetName("SharedMaterial");
        SerializedFileWriter writer;
        if (withPreloadData)
        {
            PreloadData& preload = Make<PreloadData>();
            preload.SetAssets({PPtr<Object>(material.GetInstanceID())});
            TableReferenceMapper mapper({{material.GetInstanceID(), PersistentReference{0, kSharedMaterialPathId}}});
            writer.AddObject(PreloadLevelOperation::kPreloadDataPathId, preload);
            writer.AddObject(kSharedMaterialPathId, material);
            DestroyObjectImmediate(&preload);
        }
        else
        {
            writer.AddObject(PreloadLevelOperation::kPreloadDataPathId, material);
        }
        ASSERT_TRUE(writer.WriteFile(m_Bundle.File("Data/" + name)));
        SetPersistentReferenceMapper(m_Manager);
        DestroyObjectImmediate(&material);
    }

    void WriteLevel(int index, bool withPreloadData = true)
    {
        WriteSceneFile("level" + std::to_string(index));
        WriteSharedAssetsFile("sharedassets" + std::to_string(index) + ".assets", withPreloadData);
    }

    // Runs the per-frame step until the operation has finished and the
    // manager is idle, then releases the caller's reference.
    static DrivenLoad Drive(PreloadLevelOperation* operation)
    {
        DrivenLoad driven;
        PreloadManager& preload = PreloadManagerInstance();
        driven.finished = TestSupport::WaitUntil([&] {
            preload.UpdateOnMainThread();
            if (!operation->HasFinished())
                driven.progressWhileLoading.push_back(operation->ProgressFraction());
            return operation->HasFinished() && !preload.IsBusy();
        });
        preload.UpdateOnMainThread();
        driven.finalProgress = operation->ProgressFraction();
        operation->RemoveReference();
        return driven;
    }

    static DrivenLoad LoadLevel(int index, LevelLoadMode mode, const std::string& sceneFile = "")
    {
        const std::string scene = sceneFile.empty() ? "level" + std::to_string(index) : sceneFile;
        PreloadLevelOperation* operation = PreloadLevelOperation::CreateAndQueue(
            scene, "sharedassets" + std::to_string(index) + ".assets", index, mode, false);
        EXPECT_EQ(operation->GetReferenceCount(), 2) << "the caller's and the manager's";
        // Only a main-thread step starts the loading thread.
        if (!PreloadManagerInstance().LoadingThread().IsRunning())
        {
            EXPECT_EQ(operation->ProgressFraction(), 0.0f);
        }
        return Drive(operation);
    }

    static std::vector<GameObject*> GameObjectsNamed(const char* name)
    {
        std::vector<Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, true);
        std::vector<GameObject*> named;
        for (Object* object : objects)
            if (std::string(object->GetName()) == name)
                named.push_back(static_cast<GameObject*>(object));
        return named;
    }
    static size_t CountOfClass(ClassID classId) { return FindAllObjectsOfClass(classId, nullptr, false); }
    // Objects read from a file have positive ids; those made at run time
    // (a manager some step creates on demand) negative ones.
    static size_t CountReadOfClass(ClassID classId)
    {
        std::vector<InstanceID> ids;
        FindAllObjectIdsOfClass(classId, &ids, false);
        return static_cast<size_t>(std::count_if(ids.begin(), ids.end(), [](InstanceID id) { return id > 0; }));
    }

    InstanceID SharedMaterialId(int index)
    {
        return m_Manager->InstanceIdFromPathAndPathId("sharedassets" + std::to_string(index) + ".assets",
                                                      kSharedMaterialPathId);
    }
};

void ExpectProgressOfACompletedLoad(const DrivenLoad& driven)
{
    EXPECT_TRUE(driven.finished);
    const std::vector<float>& samples = driven.progressWhileLoading;
    for (size_t i = 0; i < samples.size(); ++i)
    {
        // A load without a main-thread part is completed by the loading
        // thread, which stores the final progress just before it marks the
        // operation finished: the last sample may have caught that 1.
        if (i + 1 == samples.size() && samples[i] == 1.0f)
            continue;
        EXPECT_LE(samples[i], PreloadLevelOperation::kLoadingProgressCeiling) << "sample " << i;
    }
    EXPECT_EQ(driven.finalProgress, 1.0f);
}
} // namespace

TEST_F(PreloadLevelOperationTest, AReplacingLoadSwapsTheSceneKeepsMarkedObjectsAndCompletesThroughThePlayer)
{
    WriteLevel(3);
    GameObject& kept = MakeGameObject("Kept", nullptr, kKeptHideFlag);
    GameObject& keptChild = MakeGameObject("KeptChild", &kept, kKeptHideFlag);
    const InstanceID keptId = kept.GetInstanceID();
    const InstanceID keptChildId = keptChild.GetInstanceID();
    const InstanceID looseChildId = MakeGameObject("LooseChild", &kept).GetInstanceID();
    const InstanceID oldId = MakeGameObject("Old").GetInstanceID();
    const InstanceID oldManagerId = MakeActiveLightmapSettings(1, kSingleLightmapsMode).GetInstanceID();

    ExpectProgressOfACompletedLoad(LoadLevel(3, LevelLoadMode::kReplace));

    EXPECT_EQ(CompletedLoads(), (std::vector<std::pair<int32_t, std::string>>{{3, "level3"}}));
    std::vector<std::pair<std::string, int>> told = LevelWasLoadedMessages();
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"Kept", 3}, {"KeptChild", 3}, {kSceneRootName, 3}}))
        << "every active game object hears the level's index once";
    EXPECT_TRUE(Alive(keptId));
    EXPECT_TRUE(Alive(keptChildId));
    EXPECT_FALSE(Alive(looseChildId)) << "not kept itself";
    EXPECT_FALSE(Alive(oldId));
    EXPECT_FALSE(Alive(oldManagerId));
    const std::vector<GameObject*> roots = GameObjectsNamed(kSceneRootName);
    ASSERT_EQ(roots.size(), 1u);
    ASSERT_NE(roots[0]->GetTransform(), nullptr);
    EXPECT_EQ(roots[0]->GetTransform()->GetGameObjectPtr(), roots[0]);
    // The scene's level managers fill the slots; its global manager is never read.
    ASSERT_NE(ManagerSlotAt(kLightmapSettingsSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot)->GetClassID(), LightmapSettings::kClassID);
    ASSERT_NE(ManagerSlotAt(kSceneSettingsSlot), nullptr);
    EXPECT_EQ(ManagerSlotAt(kSceneSettingsSlot)->GetClassID(), SceneSettingsClassId());
    EXPECT_EQ(CountReadOfClass(TagManager::kClassID), 0u);
    EXPECT_EQ(CountOfClass(LightmapSettings::kClassID), 1u) << "no level manager of the old scene is left";
}

TEST_F(PreloadLevelOperationTest, TheFirstSceneCompletesInTheNextStepWithoutThePlayersCompletion)
{
    WriteLevel(0);
    const InstanceID oldManagerId = MakeActiveLightmapSettings(2, kSingleLightmapsMode).GetInstanceID();
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreateAndQueue("level0", "sharedassets0.assets", 0, LevelLoadMode::kFirstScene, true);
    EXPECT_TRUE(operation->RequiresImmediateCompletion());
    EXPECT_TRUE(operation->NeedsMainThreadFinish());
    PreloadManagerInstance().UpdateOnMainThread();
    EXPECT_TRUE(operation->HasFinished()) << "a must-complete load drains the manager in one step";
    EXPECT_EQ(operation->ProgressFraction(), 1.0f);
    operation->RemoveReference();

    EXPECT_TRUE(CompletedLoads().empty());
    EXPECT_TRUE(LevelWasLoadedMessages().empty());
    EXPECT_FALSE(Alive(oldManagerId));
    ASSERT_NE(ManagerSlotAt(kLightmapSettingsSlot), nullptr);
    EXPECT_NE(ManagerSlotAt(kLightmapSettingsSlot)->GetInstanceID(), oldManagerId);
    EXPECT_EQ(GameObjectsNamed(kSceneRootName).size(), 1u);
}

TEST_F(PreloadLevelOperationTest, AnAdditiveLoadTakesOnlyTheScenesLightmapSettingsOfItsManagers)
{
    WriteLevel(4);
    LightmapSettings& active = MakeActiveLightmapSettings(1, kSingleLightmapsMode);

    ExpectProgressOfACompletedLoad(LoadLevel(4, LevelLoadMode::kAdditive));

    EXPECT_TRUE(CompletedLoads().empty()) << "only a replacing load completes through the player";
    EXPECT_TRUE(LevelWasLoadedMessages().empty()) << "only a replacing load sends OnLevelWasLoaded";
    EXPECT_EQ(GameObjectsNamed(kSceneRootName).size(), 1u);
    EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &active);
    // The added LightmapSettings was merged and destroyed; the rest never read.
    EXPECT_EQ(CountOfClass(LightmapSettings::kClassID), 1u);
    EXPECT_EQ(CountReadOfClass(SceneSettingsClassId()), 0u);
    EXPECT_EQ(CountReadOfClass(TagManager::kClassID), 0u);
}

TEST_F(PreloadLevelOperationTest, ASceneLoadedTwiceGetsFreshIdsWhileTheSharedAssetsKeepTheirs)
{
    WriteLevel(5);
    MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    ExpectProgressOfACompletedLoad(LoadLevel(5, LevelLoadMode::kAdditive));
    ExpectProgressOfACompletedLoad(LoadLevel(5, LevelLoadMode::kAdditive));

    const std::vector<GameObject*> roots = GameObjectsNamed(kSceneRootName);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_NE(roots[0]->GetInstanceID(), roots[1]->GetInstanceID());
    for (GameObject* root : roots)
    {
        EXPECT_FALSE(root->IsPersistent()) << "block ids do not map back to the scene file";
        ASSERT_NE(root->GetTransform(), nullptr);
        EXPECT_EQ(root->GetTransform()->GetGameObjectPtr(), root) << "each copy's references resolve within it";
    }
    Object* material = FindLiveObject(SharedMaterialId(5));
    ASSERT_NE(material, nullptr) << "preloaded through the PreloadData under its ordinary id";
    EXPECT_TRUE(material->IsPersistent());
    EXPECT_EQ(CountOfClass(Material::kClassID), 1u);
}

TEST_F(PreloadLevelOperationTest, WithoutPreloadDataOrWithoutASceneFileTheLoadStillCompletes)
{
    WriteLevel(6, false);
    WriteSharedAssetsFile("sharedassets7.assets", true);
    MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    {
        SCOPED_TRACE("no PreloadData at path id 1");
        ExpectProgressOfACompletedLoad(LoadLevel(6, LevelLoadMode::kAdditive));
        EXPECT_EQ(GameObjectsNamed(kSceneRootName).size(), 1u);
    }
    {
        SCOPED_TRACE("a missing scene file");
        ExpectProgressOfACompletedLoad(LoadLevel(7, LevelLoadMode::kAdditive));
        EXPECT_EQ(GameObjectsNamed(kSceneRootName).size(), 1u) << "nothing taken";
    }
}

TEST_F(PreloadLevelOperationTest, APreloadOnlyOperationReadsTheListedAssetsWithoutAMainThreadPart)
{
    WriteSharedAssetsFile("sharedassets8.assets", true);
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreateAndQueue("", "sharedassets8.assets", 8, LevelLoadMode::kReplace, false);
    EXPECT_FALSE(operation->NeedsMainThreadFinish());
    ExpectProgressOfACompletedLoad(Drive(operation));
    EXPECT_TRUE(CompletedLoads().empty());
    EXPECT_NE(FindLiveObject(SharedMaterialId(8)), nullptr);
}

TEST_F(PreloadLevelOperationTest, EachLoadStartsAProceduralTextureGenerationAndWaitsForItsOutputs)
{
    // The procedural-texture system as the package class's start-up makes
    // it; each load starts a batch on the loading thread and waits for it.
    CreateSubstanceSystem();
    SubstanceSystem& substances = *SubstanceSystem::Get();
    const int32_t batchBefore = substances.GetLoadBatch();

    WriteLevel(0);
    PreloadLevelOperation* scene =
        PreloadLevelOperation::CreateAndQueue("level0", "sharedassets0.assets", 0, LevelLoadMode::kFirstScene, true);
    PreloadManagerInstance().UpdateOnMainThread();
    EXPECT_TRUE(scene->HasFinished());
    scene->RemoveReference();
    WriteSharedAssetsFile("sharedassets8.assets", true);
    PreloadLevelOperation* preloadOnly =
        PreloadLevelOperation::CreateAndQueue("", "sharedassets8.assets", 8, LevelLoadMode::kReplace, false);
    ExpectProgressOfACompletedLoad(Drive(preloadOnly));
    EXPECT_EQ(substances.GetLoadBatch(), batchBefore + 2);
    EXPECT_TRUE(substances.IsBatchDone());
    DestroySubstanceSystem();
}


// A script asks for the same additive level again before the first request
// is done: the loads run one after the other, each adds its own copy of the
// scene, and the shared assets are read once.
TEST_F(PreloadLevelOperationTest, AnAdditiveLevelQueuedTwiceWhileTheFirstLoadsIsAddedTwice)
{
    WriteLevel(5);
    MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    PreloadLevelOperation* first =
        PreloadLevelOperation::CreateAndQueue("level5", "sharedassets5.assets", 5, LevelLoadMode::kAdditive, false);
    PreloadLevelOperation* second =
        PreloadLevelOperation::CreateAndQueue("level5", "sharedassets5.assets", 5, LevelLoadMode::kAdditive, false);
    const DrivenLoad drivenFirst = Drive(first);
    const DrivenLoad drivenSecond = Drive(second);
    ExpectProgressOfACompletedLoad(drivenFirst);
    ExpectProgressOfACompletedLoad(drivenSecond);

    const std::vector<GameObject*> roots = GameObjectsNamed(kSceneRootName);
    ASSERT_EQ(roots.size(), 2u);
    for (GameObject* root : roots)
    {
        ASSERT_NE(root->GetTransform(), nullptr);
        EXPECT_EQ(root->GetTransform()->GetGameObjectPtr(), root);
    }
    EXPECT_EQ(CountOfClass(Material::kClassID), 1u);
    EXPECT_EQ(CountOfClass(LightmapSettings::kClassID), 1u);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}

// Data files cut short on disk: each is refused with an error naming it,
// none of its objects is read, and the load still finishes at progress 1.
TEST_F(PreloadLevelOperationTest, AFileCutShortOnDiskIsReportedAndTheLoadStillFinishes)
{
    const struct
    {
        const char* file;
        long length;
        size_t roots;
    } cuts[] = {{"level5", 10, 0},
                {"level5", 200, 0},
                {"sharedassets5.assets", 10, 1},
                {"sharedassets5.assets", 100, 1}};
    MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    for (const auto& cut : cuts)
    {
        SCOPED_TRACE(std::string(cut.file) + " cut to " + std::to_string(cut.length));
        WriteLevel(5);
        const std::string path = m_Bundle.File(std::string("Data/") + cut.file);
        ASSERT_EQ(truncate(path.c_str(), cut.length), 0);
        m_Log->Clear();

        ExpectProgressOfACompletedLoad(LoadLevel(5, LevelLoadMode::kAdditive));

        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        const std::vector<GameObject*> roots = GameObjectsNamed(kSceneRootName);
        EXPECT_EQ(roots.size(), cut.roots);
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
        m_Manager->UnloadFile("sharedassets5.assets");
    }
}

namespace
{
// Which LightmapSettings a terrain script destroys when told the shift.
enum class DestroyedOnShift
{
    kNone,
    kAdded,
    kActive,
};
DestroyedOnShift& SettingsDestroyedOnShift()
{
    static DestroyedOnShift s_Destroyed = DestroyedOnShift::kNone;
    return s_Destroyed;
}
void DestroyLightmapSettings(DestroyedOnShift destroyed)
{
    if (destroyed == DestroyedOnShift::kNone)
        return;
    std::vector<Object*> settings;
    FindAllObjectsOfClass(LightmapSettings::kClassID, &settings, true);
    Object* active = ManagerSlotAt(kLightmapSettingsSlot);
    for (Object* object : settings)
    {
        const bool isActive = object == active;
        if ((destroyed == DestroyedOnShift::kActive) == isActive)
            DestroyObjectImmediate(object);
    }
}
void DestroySettingsOnShift(Object* receiver, int message, MessageData& data)
{
    RecordLightmapShift(receiver, message, data);
    DestroyLightmapSettings(SettingsDestroyedOnShift());
}

// Which settings the script log handler destroys at the lightmaps mode warning.
constexpr const char kModeWarningStart[] = "The loaded level has a different lightmaps mode";
DestroyedOnShift& SettingsDestroyedOnWarning()
{
    static DestroyedOnShift s_Destroyed = DestroyedOnShift::kNone;
    return s_Destroyed;
}
void DestroySettingsOnModeWarning(const char* message, const char*, LogKind kind)
{
    if (kind != kLogKindWarning || std::string(message).rfind(kModeWarningStart, 0) != 0)
        return;
    const DestroyedOnShift destroyed = SettingsDestroyedOnWarning();
    SettingsDestroyedOnWarning() = DestroyedOnShift::kNone;
    DestroyLightmapSettings(destroyed);
}

class AdditiveLoadWithDestroyingTerrain : public PreloadLevelOperationTest
{
protected:
    void RegisterExtraMessageHandlers() override
    {
        PreloadLevelOperationTest::RegisterExtraMessageHandlers();
        RegisterMessageHandler(DurnexBehaviour::kClassID, kShiftLightmapIndex, &DestroySettingsOnShift, 100000);
    }
    void TearDown() override
    {
        SetScriptLogCallback(nullptr, false);
        SettingsDestroyedOnShift() = DestroyedOnShift::kNone;
        SettingsDestroyedOnWarning() = DestroyedOnShift::kNone;
        PreloadLevelOperationTest::TearDown();
    }

    // A scene of a terrain (the built-in terrain script's component) and a
    // LightmapSettings of two lightmaps.
    void WriteTerrainLevel(int index)
    {
        auto* script = SceneFileBuilder::Make<DurnexScript>();
        ASSERT_NE(script, nullptr);
        SceneFileBuilder scene;
        scene.Keep(*script);
        GameObject& terrain = scene.MakeGameObject("Terrain");
        auto& behaviour = scene.AddComponent<DurnexBehaviour>(terrain);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(true);
        scene.ReferToFile(kBuiltinResourcesPath, {{script->GetInstanceID(), kTerrainScriptPathId}});
        auto* settings = SceneFileBuilder::Make<LightmapSettings>();
        ASSERT_NE(settings, nullptr);
        settings->SetLightmaps(std::vector<LightmapData>(2));
        scene.Keep(*settings);
        scene.Add(*settings);
        ASSERT_TRUE(scene.Write(m_Bundle.File("Data/level" + std::to_string(index))));
        WriteSharedAssetsFile("sharedassets" + std::to_string(index) + ".assets", true);
    }
};

TEST_F(AdditiveLoadWithDestroyingTerrain, SettingsATerrainDestroyedWhenToldTheShiftAreLeftAlone)
{
    WriteBuiltinFile({{kTerrainScriptPathId, DurnexScript::kClassID}});
    const InstanceID terrainScript = RowInstanceId(kTerrainScriptPathId);
    const struct
    {
        const char* name;
        DestroyedOnShift destroyed;
        size_t activeLightmaps; // after the load; 0 when the active settings are gone
    } cases[] = {
        {"nothing destroyed", DestroyedOnShift::kNone, 5},
        {"the added settings destroyed", DestroyedOnShift::kAdded, 3},
        {"the active settings destroyed", DestroyedOnShift::kActive, 0},
    };
    int level = 8;
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        WriteTerrainLevel(level);
        LightmapShifts().clear();
        LightmapSettings& active = MakeActiveLightmapSettings(3, kSingleLightmapsMode);
        const InstanceID activeId = active.GetInstanceID();
        SettingsDestroyedOnShift() = entry.destroyed;

        ExpectProgressOfACompletedLoad(LoadLevel(level, LevelLoadMode::kAdditive));

        const std::vector<GameObject*> terrains = GameObjectsNamed("Terrain");
        ASSERT_EQ(terrains.size(), 1u);
        DurnexBehaviour* behaviour = nullptr;
        for (int i = 0; i < terrains[0]->GetComponentCount(); ++i)
            if (terrains[0]->GetComponentClassIDAtIndex(i) == DurnexBehaviour::kClassID)
                behaviour = static_cast<DurnexBehaviour*>(terrains[0]->GetComponentAtIndex(i));
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(behaviour->GetScriptId(), terrainScript);
        const std::vector<std::pair<InstanceID, int>> expected = {{behaviour->GetInstanceID(), 3}};
        EXPECT_EQ(LightmapShifts(), expected);
        // The added settings never outlive the load, and are destroyed once.
        EXPECT_EQ(CountOfClass(LightmapSettings::kClassID), entry.activeLightmaps > 0 ? 1u : 0u);
        if (entry.activeLightmaps > 0)
        {
            EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &active);
            EXPECT_EQ(active.GetLightmaps().size(), entry.activeLightmaps);
            DestroyObjectImmediate(&active);
        }
        else
        {
            EXPECT_FALSE(Alive(activeId));
            EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), nullptr);
        }
        SettingsDestroyedOnShift() = DestroyedOnShift::kNone;
        DestroyObjectImmediate(terrains[0]);
        ++level;
    }
}

// The warning about the added scene's other lightmaps mode runs the script
// log handler in the middle of the merge; the settings it destroyed are
// neither read nor merged, and nothing is shifted onto lightmaps that went.
TEST_F(AdditiveLoadWithDestroyingTerrain, SettingsTheLogHandlerDestroysAtTheModeWarningAreLeftAlone)
{
    WriteBuiltinFile({{kTerrainScriptPathId, DurnexScript::kClassID}});
    const struct
    {
        const char* name;
        DestroyedOnShift destroyed;
        size_t activeLightmaps; // after the load; 0 when the active settings are gone
        bool shifted;
    } cases[] = {
        {"nothing destroyed", DestroyedOnShift::kNone, 5, true},
        {"the added settings destroyed", DestroyedOnShift::kAdded, 3, false},
        {"the active settings destroyed", DestroyedOnShift::kActive, 0, false},
    };
    SetScriptLogCallback(&DestroySettingsOnModeWarning, false);
    int level = 12;
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        WriteTerrainLevel(level);
        LightmapShifts().clear();
        m_Log->Clear();
        LightmapSettings& active = MakeActiveLightmapSettings(3, kRNMLightmapsMode);
        const InstanceID activeId = active.GetInstanceID();
        SettingsDestroyedOnWarning() = entry.destroyed;

        ExpectProgressOfACompletedLoad(LoadLevel(level, LevelLoadMode::kAdditive));

        const std::vector<std::string> warnings = Warnings();
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& warning) { return warning.rfind(kModeWarningStart, 0) == 0; }),
                  1);
        EXPECT_EQ(SettingsDestroyedOnWarning(), DestroyedOnShift::kNone) << "the handler ran";
        EXPECT_EQ(LightmapShifts().size(), entry.shifted ? 1u : 0u);
        EXPECT_EQ(CountOfClass(LightmapSettings::kClassID), entry.activeLightmaps > 0 ? 1u : 0u);
        if (entry.activeLightmaps > 0)
        {
            EXPECT_EQ(ManagerSlotAt(kLightmapSettingsSlot), &active);
            EXPECT_EQ(active.GetLightmaps().size(), entry.activeLightmaps);
            DestroyObjectImmediate(&active);
        }
        else
        {
            EXPECT_FALSE(Alive(activeId));
        }
        for (GameObject* terrain : GameObjectsNamed("Terrain"))
            DestroyObjectImmediate(terrain);
        ++level;
    }
}
} // namespace

namespace
{
// Holds each probe's read on the loading thread until the test lets that
// read go, so the main thread can look at the operation in mid-scene.
class ProbeReadGate
{
public:
    void Close()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Closed = true;
        m_Arrived = 0;
        m_Released = 0;
        m_TimedOut = false;
    }
    // Every read goes through, now and later.
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Closed = false;
        }
        m_Changed.notify_all();
    }
    void ReleaseOne()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_Released;
        }
        m_Changed.notify_all();
    }
    int Arrived() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Arrived;
    }
    bool TimedOut() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_TimedOut;
    }

    // Each probe's read waits here while the gate is closed.
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        if (!m_Closed)
            return;
        const int place = ++m_Arrived;
        // Bounded, so a test that fails before it lets a read go still ends.
        if (!m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return !m_Closed || m_Released >= place; }))
            m_TimedOut = true;
    }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Closed = false;
    int m_Arrived = 0;
    int m_Released = 0;
    bool m_TimedOut = false;
};

ProbeReadGate& TheProbeReadGate()
{
    static ProbeReadGate s_Gate;
    return s_Gate;
}

// A scene object whose read passes the gate once its fields are read.
class PreloadGateProbe : public NamedObject
{
    ORVEL_OBJECT_CLASS(PreloadGateProbe, NamedObject, 219)
public:
    PreloadGateProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<PreloadGateProbe>(&ProduceObject<PreloadGateProbe>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    void ReadObjectData(BinaryReadTransfer& transfer) override
    {
        NamedObject::ReadObjectData(transfer);
        TheProbeReadGate().Pass();
    }
};

// The gated scene, in file order: a probe first, the root and its
// transform, then a second probe. All four are taken by any load mode.
constexpr int32_t kFirstProbePathId = 1;
constexpr int32_t kGatedRootPathId = 2;
constexpr int32_t kGatedRootTransformPathId = 3;
constexpr int32_t kSecondProbePathId = 4;
constexpr int kGatedSceneObjects = 4;
// The shared assets: the PreloadData and the material it lists.
constexpr int kSharedAssetsObjects = 2;
constexpr int kPreloadIds = 1;

class PreloadLevelProgressTest : public PreloadLevelOperationTest
{
protected:
    void RegisterExtraClasses() override { PreloadGateProbe::RegisterClassCallbacks(); }
    void TearDown() override
    {
        // Before the manager stops: its loading thread may be parked at the gate.
        TheProbeReadGate().Open();
        PreloadLevelOperationTest::TearDown();
    }

    void WriteGatedLevel(int index)
    {
        Object& first = Make<PreloadGateProbe>();
        GameObject& root = MakeGameObject(kSceneRootName);
        Transform& transform = *root.GetTransform();
        Object& second = Make<PreloadGateProbe>();
        {
            TableReferenceMapper mapper({{root.GetInstanceID(), PersistentReference{0, kGatedRootPathId}},
                                         {transform.GetInstanceID(), PersistentReference{0, kGatedRootTransformPathId}}});
            SerializedFileWriter writer;
            writer.AddObject(kFirstProbePathId, first);
            writer.AddObject(kGatedRootPathId, root);
            writer.AddObject(kGatedRootTransformPathId, transform);
            writer.AddObject(kSecondProbePathId, second);
            ASSERT_TRUE(writer.WriteFile(m_Bundle.File("Data/level" + std::to_string(index))));
        }
        SetPersistentReferenceMapper(m_Manager);
        DestroyObjectImmediate(&root);
        DestroyObjectImmediate(&first);
        DestroyObjectImmediate(&second);
        WriteSharedAssetsFile("sharedassets" + std::to_string(index) + ".assets", true);
    }
};
} // namespace

// A script polling the progress of a level load sees it rise with each
// object the loading thread reads, in the middle of the scene too, not only
// once the scene has been read whole.
TEST_F(PreloadLevelProgressTest, ProgressRisesWithEachSceneObjectReadOnTheLoadingThread)
{
    ASSERT_STREQ(ClassIdToName(PreloadGateProbe::kClassID), "PreloadGateProbe") << "class id taken by another class";
    ASSERT_NO_FATAL_FAILURE(WriteGatedLevel(9));
    MakeActiveLightmapSettings(0, kSingleLightmapsMode);
    ProbeReadGate& gate = TheProbeReadGate();
    gate.Close();
    PreloadLevelOperation* operation =
        PreloadLevelOperation::CreateAndQueue("level9", "sharedassets9.assets", 9, LevelLoadMode::kAdditive, false);
    PreloadManager& preload = PreloadManagerInstance();

    // Once the shared-assets file is open every item is known: the preload
    // ids, that file's objects and the scene objects taken.
    const float total = static_cast<float>(kPreloadIds + kSharedAssetsObjects + kGatedSceneObjects);
    const float ceiling = PreloadLevelOperation::kLoadingProgressCeiling;
    const struct
    {
        const char* where;
        int readBefore; // objects read when the probe's read parks
    } parks[] = {
        {"at the scene's first object", kPreloadIds + kSharedAssetsObjects},
        {"after the first probe, the root and its transform", kPreloadIds + kSharedAssetsObjects + 3},
    };
    float beforeTheScene = -1.0f;
    for (int i = 0; i < static_cast<int>(std::size(parks)); ++i)
    {
        SCOPED_TRACE(parks[i].where);
        // Frames run until the read parks: the shared assets are integrated
        // by them before the scene is read.
        EXPECT_TRUE(TestSupport::WaitUntil([&] {
            if (gate.Arrived() > i)
                return true;
            preload.UpdateOnMainThread();
            return false;
        }));
        const float shown = operation->ProgressFraction();
        EXPECT_FLOAT_EQ(shown, static_cast<float>(parks[i].readBefore) * ceiling / total);
        EXPECT_LT(shown, ceiling);
        if (i == 0)
        {
            beforeTheScene = shown;
        }
        else
        {
            EXPECT_GT(shown, beforeTheScene) << "the scene's objects read so far count";
        }
        gate.ReleaseOne();
    }

    ExpectProgressOfACompletedLoad(Drive(operation));
    EXPECT_FALSE(gate.TimedOut());
    EXPECT_EQ(gate.Arrived(), 2);
    EXPECT_EQ(CountOfClass(PreloadGateProbe::kClassID), 2u);
    EXPECT_EQ(GameObjectsNamed(kSceneRootName).size(), 1u);
    EXPECT_TRUE(Errors().empty()) << Errors().front();
}
