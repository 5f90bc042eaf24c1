/*
 * Carries out a level load in two halves. RunOnLoadingThread gathers the ids to preload, lists the
 * scene's objects, reads the preload assets, the shared file and then the scene, and parks the
 * scene's objects in m_AwakeQueue. The preload manager then keeps the loading thread waiting while
 * FinishOnMainThread hands that queue to the integration for the load mode, so the two threads use
 * the queue in turn, without a lock. With an empty scene path the operation completes on the
 * loading thread alone.
 */
#include "Runtime/Streaming/PreloadLevelOperation.h"
#include <atomic>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Persistence/LoadProgress.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadData.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/SceneIntegration.h"

namespace
{
std::atomic<CompleteLevelLoadFunction> s_CompleteLevelLoad{nullptr};

// Whether the scene object of `classId` is read in `mode`: never a global
// manager; a level manager in a replacing or first-scene load, and in an
// additive load only the LightmapSettings (its lightmaps are merged).
bool TakesSceneObject(ClassID classId, LevelLoadMode mode)
{
    if (IsClassDerivedFrom(classId, GlobalGameManager::kClassID))
        return false;
    if (!IsClassDerivedFrom(classId, LevelGameManager::kClassID))
        return true;
    // LightmapSettings passes in all three modes, while another LevelGameManager class passes in
    // kReplace and kFirstScene but is left out in kAdditive.
    if (mode == LevelLoadMode::kAdditive)
        return classId == LightmapSettings::kClassID;
    return true;
}

// Holds the PersistentManager's main lock across several of its calls.
class PersistentManagerLock
{
public:
    explicit PersistentManagerLock(PersistentManager& manager) : m_Manager(manager) { m_Manager.Lock(); }
    ~PersistentManagerLock() { m_Manager.Unlock(); }
    PersistentManagerLock(const PersistentManagerLock&) = delete;
    PersistentManagerLock& operator=(const PersistentManagerLock&) = delete;

private:
    PersistentManager& m_Manager;
};

} // namespace

void SetCompleteLevelLoadFunction(CompleteLevelLoadFunction function)
{
    s_CompleteLevelLoad.store(function);
}

CompleteLevelLoadFunction GetCompleteLevelLoadFunction()
{
    return s_CompleteLevelLoad.load();
}

PreloadLevelOperation* PreloadLevelOperation::CreateAndQueue(const std::string& sceneFilePath,
                                                             const std::string& sharedAssetsPath, int32_t levelIndex,
                                                             LevelLoadMode mode, bool mustComplete)
{
    auto* operation = new PreloadLevelOperation(sceneFilePath, sharedAssetsPath, levelIndex, mode, mustComplete);
    // The queue takes a reference of its own, so the caller may release its one before the load
    // has run.
    PreloadManagerInstance().AddOperation(operation);
    return operation;
}

PreloadLevelOperation::PreloadLevelOperation(std::string sceneFilePath, std::string sharedAssetsPath,
                                             int32_t levelIndex, LevelLoadMode mode, bool mustComplete)
    : m_LevelIndex(levelIndex)
    , m_SceneFilePath(std::move(sceneFilePath))
    , m_SharedAssetsPath(std::move(sharedAssetsPath))
    , m_LoadMode(mode)
    , m_MustComplete(mustComplete)
    , m_AwakeQueue(kMemSerialization)
{
}

// Fills m_PreloadInstanceIds from the PreloadData object. Without a shared-assets path, or when
// the object is absent or of another class, the list stays empty and the load goes on.
void PreloadLevelOperation::CollectPreloadIds()
{
    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr || m_SharedAssetsPath.empty())
        return;
    const InstanceID id = manager->InstanceIdFromPathAndPathId(m_SharedAssetsPath, kPreloadDataPathId);
    Object* object = FindLiveObject(id);
    if (object == nullptr)
        object = manager->LoadObjectOnLoadingThread(id);
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), PreloadData::kClassID))
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->Assets())
        m_PreloadInstanceIds.push_back(asset.GetInstanceID());
}

// The caller holds the manager's lock and has checked that the manager exists; neither is checked
// here.
std::vector<int32_t> PreloadLevelOperation::ListSceneObjectsToTake()
{
    std::vector<int32_t> taken;
    std::vector<PersistentObjectLoader::LoadableObject> objects;
    // A missing or unreadable file takes nothing.
    if (!PersistentManagerInstance()->ListLoadableObjects(m_SceneFilePath.c_str(), objects))
        return taken;
    for (const PersistentObjectLoader::LoadableObject& object : objects)
        if (TakesSceneObject(object.classId, m_LoadMode))
            taken.push_back(object.localId);
    return taken;
}

void PreloadLevelOperation::RunOnLoadingThread()
{
    PersistentManager* manager = PersistentManagerInstance();
    if (manager == nullptr)
    {
        Complete();
        return;
    }
    SubstanceSystem* substances = SubstanceSystem::Get();
    if (substances != nullptr)
        substances->BeginLoadBatch();
    CollectPreloadIds();

    std::vector<int32_t> scenePathIds;
    if (!m_SceneFilePath.empty())
    {
        PersistentManagerLock lock(*manager);
        scenePathIds = ListSceneObjectsToTake();
    }

    // Stepped per object read, straight into the operation's progress.
    LoadProgress progress;
    progress.output = &ProgressTarget();
    progress.weight = kLoadingProgressCeiling;
    // Both lists are made before the bulk reading so that the total is known from the first step:
    // 30 scene objects and 10 preload ids give 40.
    progress.total = static_cast<float>(scenePathIds.size() + m_PreloadInstanceIds.size());
    manager->LoadObjectsOnLoadingThread(m_PreloadInstanceIds.data(), static_cast<int>(m_PreloadInstanceIds.size()),
                                        &progress);

    // NeedsMainThreadFinish is false without a scene, so the manager won't call FinishOnMainThread
    // and the operation has to complete here.
    if (m_SceneFilePath.empty())
    {
        manager->WaitForIntegration();
        if (substances != nullptr)
            substances->WaitForBatch(&progress);
        Complete();
        return;
    }

    std::vector<int32_t> sharedPathIds;
    std::vector<InstanceID> sharedIds;
    if (!m_SharedAssetsPath.empty())
        manager->LoadFileOnLoadingThread(m_SharedAssetsPath, sharedPathIds, sharedIds, -1, false, &progress);
    // What was read so far must be integrated before the scene is read, because the extraction
    // below moves the integration queue into m_AwakeQueue. The main thread does that integrating
    // through the same manager, so the wait comes before the lock is taken.
    manager->WaitForIntegration();
    {
        // One lock spans the read and the extraction, so no other holder of it can get at the
        // scene's objects in between.
        PersistentManagerLock lock(*manager);
        std::vector<InstanceID> sceneIds;
        if (!scenePathIds.empty())
        {
            manager->LoadFileOnLoadingThread(m_SceneFilePath, scenePathIds, sceneIds,
                                             static_cast<int>(scenePathIds.size()), true, &progress);
        }
        manager->ExtractIntegrationQueueUnregistered(m_AwakeQueue);
    }
    if (substances != nullptr)
        substances->WaitForBatch(&progress);
    SetProgress(kLoadingProgressCeiling);
}

void PreloadLevelOperation::IntegrateByLoadMode()
{
    switch (m_LoadMode)
    {
        case LevelLoadMode::kReplace:
            if (CompleteLevelLoadFunction complete = GetCompleteLevelLoadFunction())
                complete(m_LevelIndex, m_SceneFilePath, m_AwakeQueue);
            break;
        case LevelLoadMode::kAdditive:
            IntegrateAdditiveScene(m_SceneFilePath, m_AwakeQueue);
            break;
        case LevelLoadMode::kFirstScene:
            IntegrateFirstScene(m_AwakeQueue);
            break;
    }
}

// Runs while the loading thread waits for m_IntegrationDone. Pending textures go up before the
// scene's objects are integrated, the queue is cleared only after integration has used it, and
// Complete comes last, once the load mode's step has returned.
void PreloadLevelOperation::FinishOnMainThread()
{
    UploadPendingTextures();
    IntegrateByLoadMode();
    m_PreloadInstanceIds.clear();
    m_AwakeQueue.ClearAll();
    Complete();
}
