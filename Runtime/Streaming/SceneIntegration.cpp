/*
 * Takes a scene's objects, queued in an AwakeAfterLoadQueue, from read to awake, and tears down
 * the scene before them. Each integration registers and checks the whole queue first, then closes
 * the scene file and awakes the objects. A replacing load and the first scene awake the managers
 * before that, while an additive load merges its lightmaps afterwards. Some of the follow-up work
 * is reached through one shared table of function pointers, whose unset steps are skipped. Script
 * code can run in the middle of a merge, so objects are looked up again by id after it.
 */
#include "Runtime/Streaming/SceneIntegration.h"
#include <chrono>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"

namespace
{
constexpr const char* kFirstSceneFile = "mainData";
constexpr const char* kTerrainScriptName = "Terrain";
// Queue 4 holds game objects and components (the renderers among them).
constexpr int kSceneObjectQueue = 4;
// Set on the objects that must survive a replacing load while it unloads.
constexpr int kKeptThroughSceneLoadsHideFlag = 4;

// Scene game objects: those the unload destroys.
std::vector<InstanceID> CollectSceneGameObjectIds()
{
    std::vector<InstanceID> all;
    FindAllObjectIdsOfClass(GameObject::kClassID, &all, false);
    std::vector<InstanceID> scene;
    scene.reserve(all.size());
    for (InstanceID id : all)
    {
        Object* object = FindLiveObject(id);
        // Both tests look at the object itself and not at its parents, so an unflagged child of a
        // kept object is still collected.
        if (object == nullptr || object->IsPersistent() || (object->GetHideFlags() & kKeptThroughSceneLoadsHideFlag) != 0)
            continue;
        scene.push_back(id);
    }
    return scene;
}

void RunIfSet(void (*step)())
{
    if (step != nullptr)
        step();
}

// The step a replacing load and the first scene share once the objects are awake.
void AwakePhysicsDelayedCallsAndQuality()
{
    if (Object* physics = ManagerSlotAt(kPhysicsManagerSlot))
        physics->AwakeAfterLoad(kAwakeFromCode);
    if (DelayedCallManager* delayedCalls = GetDelayedCallManager())
        delayedCalls->Update(RunAfterLevelLoad);
    if (void (*applyQuality)(int) = GetSceneRefreshSteps().applyCurrentQualityLevel)
        applyQuality(kNoPreviousQualityLevel);
}
} // namespace

SceneRefreshSteps& GetSceneRefreshSteps()
{
    // Zero-initialised, so each step is null, and therefore skipped, until something sets it
    // through the returned reference.
    static SceneRefreshSteps s_Steps = {};
    return s_Steps;
}

void UnloadCurrentScene()
{
    const auto start = std::chrono::steady_clock::now();

    // Ids rather than pointers: destroying one object can take others of the list with it, and
    // their ids then simply find nothing.
    const std::vector<InstanceID> ids = CollectSceneGameObjectIds();
    // Roots first: each takes its whole hierarchy with it.
    for (InstanceID id : ids)
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr || object->GetClassID() != GameObject::kClassID)
            continue;
        Transform* transform = static_cast<GameObject*>(object)->GetTransform();
        // With a root A and its child B, destroying A takes B along, and B's id is passed over
        // later. A child of a kept parent is no root, so it is left for the second loop.
        if (transform != nullptr && transform->GetParent() == nullptr)
            DestroyObjectImmediate(object);
    }
    // Then what is left: scene objects below a kept parent, and game objects
    // without a transform.
    for (InstanceID id : ids)
    {
        if (Object* object = FindLiveObject(id))
            DestroyObjectImmediate(object);
    }

    // Gathered only once the game objects are gone, and looked up one by one for the same reason
    // as above.
    DynamicArray<InstanceID> managerIds(kMemDynamicArray);
    CollectLevelManagerIds(managerIds);
    for (InstanceID id : managerIds)
    {
        if (Object* manager = FindLiveObject(id))
            DestroyObjectImmediate(manager);
    }

    // Runs when both the game objects and the level managers have been destroyed; the time printed
    // below includes these callbacks.
    GetGlobalCallbacks()[kSceneObjectsDestroyedCallbacks].Invoke();

    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    ConsolePrint("UnloadTime: %f ms\n", elapsed.count());
}

void CloseSceneFileAndAwake(const std::string& sceneFilePath, AwakeAfterLoadQueue& queue)
{
    if (PersistentManager* manager = PersistentManagerInstance())
    {
        // A scene held as a memory stream is left loaded here. In either case, and also without a
        // persistent manager, the objects are awakened next.
        if (!manager->IsMemoryStreamLoaded(sceneFilePath))
            manager->UnloadFile(sceneFilePath);
    }
    queue.AwakeAll(kAwakeIntegrated);
}

namespace
{
// A scene read from a file is repaired as a whole (game objects and their
// components made to agree) before any of it wakes or is reached.
void RegisterAndCheckAll(AwakeAfterLoadQueue& queue, const std::string& sceneFilePath)
{
    queue.RegisterAllObjects();
    queue.CheckConsistencyAll(sceneFilePath);
}
} // namespace

// The order matters: the objects are registered and checked before any awakes, the managers awake
// ahead of the rest of the queue, and the refresh comes last, when the whole scene is awake.
void IntegrateLoadedScene(const std::string& sceneFilePath, AwakeAfterLoadQueue& queue)
{
    RegisterAndCheckAll(queue, sceneFilePath);
    AwakeManagersAfterLevelLoad(queue);
    CloseSceneFileAndAwake(sceneFilePath, queue);
    RefreshAfterSceneLoad();
}

// Follows a replacing load only; the first scene goes straight to the last step. Unused assets are
// unloaded before script garbage is collected, and the particle updates are started before they
// are finished.
void RefreshAfterSceneLoad()
{
    const SceneRefreshSteps& steps = GetSceneRefreshSteps();
    UnloadUnusedAssets(true);
    RunIfSet(steps.clearCachedTextMeshes);
    RunIfSet(steps.destroyFreeTemporaryRenderTextures);
    RunIfSet(steps.invalidateGraphicsState);
    CollectScriptGarbage();
    RunIfSet(steps.startParticleFrameUpdates);
    RunIfSet(steps.finishParticleFrameUpdates);
    RunIfSet(steps.updateLegacyParticleEmitters);
    RunIfSet(steps.updateAllRenderers);
    AwakePhysicsDelayedCallsAndQuality();
}

// Leaves the current scene in place: there is no separate awakening of managers and no refresh.
// The merge comes last because it needs the renderers registered and the loaded lightmap settings
// alive.
void IntegrateAdditiveScene(const std::string& sceneFilePath, AwakeAfterLoadQueue& queue)
{
    RegisterAndCheckAll(queue, sceneFilePath);
    CloseSceneFileAndAwake(sceneFilePath, queue);
    MergeAdditiveLightmaps(queue);
}

void IntegrateFirstScene(AwakeAfterLoadQueue& queue)
{
    // The level managers in place go before the first scene's own are registered. No game objects
    // are unloaded on this path.
    DestroyLevelManagers();
    RegisterAndCheckAll(queue, kFirstSceneFile);
    AwakeManagersAfterLevelLoad(queue);
    CloseSceneFileAndAwake(kFirstSceneFile, queue);
    AwakePhysicsDelayedCallsAndQuality();
}

// Folds the lightmaps of the first LightmapSettings in the manager queue into the active settings,
// then destroys the loaded one. Indices are shifted before the append, since the offset is the
// active count without the new lightmaps. With 3 active lightmaps and 2 loaded ones, a renderer
// using loaded index 1 moves to 4, the place that lightmap takes after the append.
void MergeAdditiveLightmaps(AwakeAfterLoadQueue& queue)
{
    const size_t count = queue.QueueSize(AwakeAfterLoadQueue::kManagerQueue);
    for (size_t i = 0; i < count; ++i)
    {
        Object* object = PPtr<Object>::Dereference(queue.InstanceIdAt(AwakeAfterLoadQueue::kManagerQueue, i));
        if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), LightmapSettings::kClassID))
            continue;
        LightmapSettings* added = static_cast<LightmapSettings*>(object);
        const InstanceID addedId = added->GetInstanceID();
        LightmapSettings* active = GetLightmapSettings();
        // Loaded settings without lightmaps skip the merge but still reach the destruction below.
        // Settings that are themselves the active ones must not be appended to themselves.
        if (!added->GetLightmaps().empty() && active != nullptr && active != added)
        {
            if (added->GetLightmapsMode() != active->GetLightmapsMode())
            {
                const char* activeMode = LightmapsModeName(active->GetLightmapsMode());
                WarningString(FormatString("The loaded level has a different lightmaps mode than the current one. "
                                           "Current: %s. Loaded: %s. Will use: %s.",
                                           activeMode, LightmapsModeName(added->GetLightmapsMode()), activeMode));
                // The script log handler ran and may have destroyed either settings.
                added = static_cast<LightmapSettings*>(FindLiveObject(addedId));
                active = GetLightmapSettings();
            }
            if (added != nullptr && active != nullptr && active != added)
            {
                ShiftAdditiveLightmapIndices(queue, static_cast<int>(active->GetLightmaps().size()));
                // The terrains' scripts heard the shift and may have destroyed
                // either settings: both are looked up again.
                added = static_cast<LightmapSettings*>(FindLiveObject(addedId));
                active = GetLightmapSettings();
                if (added != nullptr && active != nullptr && active != added)
                {
                    active->AppendLightmaps(added->GetLightmaps());
                    // Past the limit the append logs, and the handler may
                    // destroy either settings.
                    added = static_cast<LightmapSettings*>(FindLiveObject(addedId));
                    active = GetLightmapSettings();
                }
            }
        }
        // Null here means that a script destroyed the loaded settings already.
        if (added != nullptr && added != active)
            DestroyObjectImmediate(added);
        // Ends the walk at the first settings found; later ones in the queue are not looked at.
        return;
    }
}

// Moves the lightmap indices of the objects in this queue only, so renderers of scenes already
// loaded keep theirs. Renderers are changed directly, while terrains are told by a message to
// their scripts.
void ShiftAdditiveLightmapIndices(AwakeAfterLoadQueue& queue, int offset)
{
    // Nothing precedes the loaded lightmaps, so their indices already fit and no script needs to
    // be told.
    if (offset == 0)
        return;

    const size_t sceneCount = queue.QueueSize(kSceneObjectQueue);
    for (size_t i = 0; i < sceneCount; ++i)
    {
        Object* object = FindLiveObject(queue.InstanceIdAt(kSceneObjectQueue, i));
        if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), Renderer::kClassID))
            continue;
        Renderer& renderer = *static_cast<Renderer*>(object);
        // An unlightmapped renderer must keep its index as it is; adding the offset would change a
        // marker, not a position.
        if (!renderer.IsLightmapped())
            continue;
        // A lightmap shifted past the limit is not appended: the renderer is
        // left unlightmapped rather than wrapped onto another's lightmap.
        const int shifted = offset + renderer.GetLightmapIndex();
        // The limit itself is excluded: a sum equal to kNotLightmappedIndex already gives
        // kNoLightmapIndex.
        renderer.SetLightmapIndex(shifted < Renderer::kNotLightmappedIndex ? shifted : Renderer::kNoLightmapIndex);
    }

    Object* terrainScript = FindBuiltinResource(DurnexScript::kClassID, kTerrainScriptName);
    if (terrainScript == nullptr)
        return;
    // The id is taken before any message is sent, so the loop does not touch the script object
    // again while handlers run.
    const InstanceID terrainScriptId = terrainScript->GetInstanceID();
    const size_t scriptCount = queue.QueueSize(AwakeAfterLoadQueue::kScriptQueue);
    for (size_t i = 0; i < scriptCount; ++i)
    {
        // Looked up on each turn, as the handler of an earlier message may have destroyed this
        // object.
        Object* object = FindLiveObject(queue.InstanceIdAt(AwakeAfterLoadQueue::kScriptQueue, i));
        if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), DurnexBehaviour::kClassID))
            continue;
        // Compared by script id, so a behaviour with any other script is passed over, whatever
        // that script is called.
        if (static_cast<DurnexBehaviour*>(object)->GetScriptId() != terrainScriptId)
            continue;
        // The message carries the offset, not a finished index, so one value serves all the
        // terrains.
        MessageData data = MessageData::FromInt(offset);
        SendMessageToObject(*object, kShiftLightmapIndex, data);
    }
}
