// Fuzz entry point of the whole load of a data file: the input becomes a
// file held in memory that the PersistentManager opens; every loadable object
// in it is loaded and woken, with the player's classes, along one of the load
// paths (on demand, the whole file integrated at once, or parked objects
// taken over one by one); the engine then walks what was loaded, and the
// scene is unloaded again. Hostile bytes must give logged errors only, and
// no object may survive its input.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Misc/RegisterPlayerClasses.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"
#include "Runtime/Serialize/Persistence/TestSupport/FuzzInputBlocks.h"

namespace
{
constexpr const char* kFuzzFile = "fuzz.assets";
// Objects loaded per input: enough for every table the fuzzer builds quickly.
constexpr size_t kMaxObjectsLoaded = 1024;

enum LoadPath
{
    kOnDemand,
    kWholeFileIntegratedAtOnce,
    kParkedObjectsTakenOver,
    kLoadPathCount,
};

int DiscardPrint(int, const char*, va_list)
{
    return 0;
}

void DiscardLog(const std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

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
    SetConsolePrintHook(&DiscardPrint);
    SetLogPreprocessHook(&DiscardLog);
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

void LoadEveryObject(PersistentManager& manager, LoadPath path)
{
    std::vector<PersistentObjectLoader::LoadableObject> objects;
    manager.ListLoadableObjects(kFuzzFile, objects);
    if (objects.size() > kMaxObjectsLoaded)
        objects.resize(kMaxObjectsLoaded);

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
        WalkLoadedObjects(IdsMadeSince(before));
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
