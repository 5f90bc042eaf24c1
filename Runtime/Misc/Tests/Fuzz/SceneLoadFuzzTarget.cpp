// Fuzz entry point of the whole load of a data file: the input becomes a
// file held in memory that the PersistentManager opens; every loadable object
// in it is loaded and woken, with the player's classes, along one of the load
// paths (the player's first-scene load, on demand, the whole file integrated
// at once, or parked objects taken over one by one). Then what the player
// does with a scene follows: the engine walks what was loaded, the scene
// hears the start-up message, every root is cloned, the scene is replaced
// (unloaded as a level load unloads it), unused assets are collected and
// everything left is destroyed. Hostile bytes must give logged errors only,
// and no object may survive its input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/Fuzz/SilencedLog.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/TestSupport/FuzzInputBlocks.h"
#include "Runtime/Streaming/SceneIntegration.h"

namespace
{
constexpr const char* kFuzzFile = "fuzz.assets";
// Objects loaded per input: enough for every table the fuzzer builds quickly.
constexpr size_t kMaxObjectsLoaded = 1024;

enum LoadPath
{
    kFirstScene,
    kOnDemand,
    kWholeFileIntegratedAtOnce,
    kParkedObjectsTakenOver,
    kLoadPathCount,
};

bool StartEngine()
{
    RuntimeInitialize();
    RegisterPlayerClasses();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    InitManagerSlots();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    FuzzSupport::SilenceLog();
    // A level's audio clips make the audio manager, which each input's end
    // destroys again: mixed into the capture sink, not a device, whose
    // opening and closing would take most of an input's time.
    AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
    return true;
}

std::vector<InstanceID> LiveIds()
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(Object::kClassID, &objects, true);
    std::vector<InstanceID> ids;
    ids.reserve(objects.size());
    for (Object* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

// The ids alive now that were not alive before, ascending.
std::vector<InstanceID> IdsMadeSince(const std::vector<InstanceID>& before)
{
    std::vector<InstanceID> made;
    for (InstanceID id : LiveIds())
    {
        if (!std::binary_search(before.begin(), before.end(), id))
            made.push_back(id);
    }
    return made;
}

// As the preload operation reads a first scene: the loading thread's read
// into preallocated ids, taken over unregistered, then the player's
// integration of a first scene.
void LoadAsFirstScene(PersistentManager& manager, const std::vector<PersistentObjectLoader::LoadableObject>& objects)
{
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> ids;
    for (const PersistentObjectLoader::LoadableObject& object : objects)
        pathIds.push_back(object.localId);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    manager.LoadFileOnLoadingThread(kFuzzFile, pathIds, ids, static_cast<int>(pathIds.size()), true, nullptr);
    manager.ExtractIntegrationQueueUnregistered(queue);
    IntegrateFirstScene(queue);
    manager.IntegrateAllThreadedObjects();
}

void LoadEveryObject(PersistentManager& manager, LoadPath path)
{
    std::vector<PersistentObjectLoader::LoadableObject> objects;
    manager.ListLoadableObjects(kFuzzFile, objects);
    if (objects.size() > kMaxObjectsLoaded)
        objects.resize(kMaxObjectsLoaded);
    if (path == kFirstScene)
    {
        LoadAsFirstScene(manager, objects);
        return;
    }

    if (path != kOnDemand)
    {
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        for (const PersistentObjectLoader::LoadableObject& object : objects)
            pathIds.push_back(object.localId);
        manager.LoadFileOnLoadingThread(kFuzzFile, pathIds, ids, static_cast<int>(pathIds.size()), false, nullptr);
        if (path == kWholeFileIntegratedAtOnce)
            manager.IntegrateAllThreadedObjects();
    }
    // On demand, and for parked objects still waiting: each is taken as
    // it is asked for, as references resolve.
    for (const PersistentObjectLoader::LoadableObject& object : objects)
        PPtr<Object>::Dereference(manager.InstanceIdFromPathAndPathId(kFuzzFile, object.localId));
    manager.IntegrateAllThreadedObjects();
}

// What the engine does with a loaded scene: walks up and down the
// hierarchy, computes world placement, and sends the change messages.
void WalkLoadedObjects(const std::vector<InstanceID>& ids)
{
    for (InstanceID id : ids)
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), Transform::kClassID))
            continue;
        Transform& transform = *static_cast<Transform*>(object);
        transform.GetRoot();
        transform.GetDepth();
        transform.GetLocalToWorldMatrix();
        transform.GetPosition();
        transform.GetLossyScale();
        transform.SendTransformChanged(kPositionChanged);
    }
}

// Whatever the input, loading leaves every game object's list and every
// component's game object agreeing (anything else is what frees a component
// still listed, or keeps one whose game object is gone): a finding.
void RequireAgreeingLinks(const std::vector<InstanceID>& ids)
{
    for (InstanceID id : ids)
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr)
            continue;
        if (object->GetClassID() == GameObject::kClassID)
        {
            auto& gameObject = *static_cast<GameObject*>(object);
            for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            {
                Component* component = gameObject.GetComponentAtIndex(i);
                if (component == nullptr || component->GetGameObjectPtr() != &gameObject)
                {
                    std::fprintf(stderr, "Game object %d lists a component that does not name it\n", id);
                    std::abort();
                }
            }
        }
        else if (IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
        {
            auto& component = *static_cast<Component*>(object);
            GameObject* gameObject = component.GetGameObjectPtr();
            if (gameObject != nullptr && gameObject->IndexOfComponent(&component) == -1)
            {
                std::fprintf(stderr, "Component %d names a game object that does not list it\n", id);
                std::abort();
            }
        }
    }
}

// The game's first steps with a loaded scene: the message of a finished
// load, a clone of every root, the replacing load's unload of the scene, and
// the collection of what no longer has a user.
void PlayWithScene(const std::vector<InstanceID>& before)
{
    SendMessageToAllActiveGameObjects(kOnLevelWasLoaded, MessageData::FromInt(0));
    for (InstanceID id : IdsMadeSince(before))
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr || object->GetClassID() != GameObject::kClassID)
            continue;
        Transform* transform = static_cast<GameObject*>(object)->GetTransform();
        if (transform != nullptr && transform->GetParent() == nullptr)
            CloneObject(object);
    }
    UnloadCurrentScene();
    UnloadUnusedAssets(true);
}

// Game objects first (each takes its components and hierarchy with it),
// then whatever is left, through the engine's own destruction.
void UnloadScene(const std::vector<InstanceID>& before)
{
    for (int pass = 0; pass < 3; ++pass)
    {
        for (InstanceID id : IdsMadeSince(before))
        {
            Object* object = FindLiveObject(id);
            if (object == nullptr)
                continue;
            const bool isGameObject = object->GetClassID() == GameObject::kClassID;
            if (pass == 0 && isGameObject)
                DestroyObjectImmediate(object);
            else if (pass == 1)
                DestroyObjectImmediate(object, 1);
            else if (pass == 2)
                DeleteObject(object); // what destruction refused
        }
    }
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        Object* manager = ManagerSlotAt(slot);
        if (manager != nullptr && !std::binary_search(before.begin(), before.end(), manager->GetInstanceID()))
            SetManagerInContext(slot, nullptr);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size > INT32_MAX)
        return 0;

    FuzzInputBlocks blocks(data, size);

    const std::vector<InstanceID> before = LiveIds();
    PersistentManager* manager = CreatePathNamePersistentManager();
    if (manager->LoadMemoryFile(kFuzzFile, blocks.Blocks(), 0, static_cast<int32_t>(size)))
    {
        // The size picks the path, so each input always takes the same one.
        LoadEveryObject(*manager, static_cast<LoadPath>(size % kLoadPathCount));
        RequireAgreeingLinks(IdsMadeSince(before));
        WalkLoadedObjects(IdsMadeSince(before));
        PlayWithScene(before);
        RequireAgreeingLinks(IdsMadeSince(before));
        UnloadScene(before);
    }
    DestroyPersistentManager();
    // Objects whose destruction needed the manager are gone by now; any left
    // would meet the next input's ids.
    for (InstanceID id : IdsMadeSince(before))
    {
        if (Object* object = FindLiveObject(id))
            DeleteObject(object);
    }
    return 0;
}
