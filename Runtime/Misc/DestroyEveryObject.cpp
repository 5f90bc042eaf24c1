#include "Runtime/Misc/DestroyEveryObject.h"
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/ShaderPropertyState.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
// Objects kept across scene loads carry this hide flag; they go last in
// each kind of pass.
constexpr int kKeptAcrossScenesHideFlag = 4;

bool IsKeptAcrossScenes(const Object& object)
{
    return (object.GetHideFlags() & kKeptAcrossScenesHideFlag) != 0;
}

std::vector<InstanceID> LiveObjectIds()
{
    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(0, &ids, false);
    return ids;
}

// Destroys, the high-level way, every scene game object the filter accepts.
template<class Filter>
void DestroySceneGameObjects(Filter accepts)
{
    for (InstanceID id : LiveObjectIds())
    {
        Object* object = FindLiveObject(id);
        if (object != nullptr && IsClassDerivedFrom(object->GetClassID(), GameObject::kClassID) &&
            !object->IsPersistent() && accepts(*object))
            DestroyObjectImmediate(object);
    }
}

// The caller holds the instance-id table's lock. Deletes every live object
// the filter accepts; each id is looked up again, as a destructor may have
// taken others with it.
template<class Filter>
void DeleteObjectsUnlocked(Filter accepts)
{
    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(0, &ids, false);
    for (InstanceID id : ids)
    {
        Object* object = FindLiveObjectUnlocked(id);
        if (object != nullptr && accepts(*object))
            DeleteObjectUnlocked(object);
    }
}

bool IsManager(const Object& object)
{
    return IsClassDerivedFrom(object.GetClassID(), GameManager::kClassID);
}
} // namespace

void DestroyEveryObject()
{
    DestroySceneGameObjects([](const Object& object) { return !IsKeptAcrossScenes(object); });
    DestroySceneGameObjects([](const Object&) { return true; });

    // Held to the end. The PersistentManager's main lock is taken before the
    // id table's, the order the loading thread takes them in: detaching the
    // managers from their files below needs the main lock, and asking for it
    // with the id table's lock already held could deadlock against a loading
    // thread that holds the main lock and waits for the id table.
    PersistentManager* persistentManager = PersistentManagerInstance();
    if (persistentManager != nullptr)
        persistentManager->Lock();
    LockInstanceIdTable();

    TextLayoutCache::Clear();
    if (TempRenderTexturePoolExists())
        ReleaseAllTempRenderTextures();
    ForgetShaderTemporaryTextures();

    DeleteObjectsUnlocked([](const Object& object) { return !IsManager(object) && !IsKeptAcrossScenes(object); });
    DeleteObjectsUnlocked([](const Object& object) { return !IsManager(object); });

    for (int slot = kManagerSlotCount - 1; slot >= 0; --slot)
    {
        Object* manager = ManagerSlotAt(slot);
        if (manager == nullptr)
            continue;
        if (persistentManager != nullptr)
            persistentManager->DetachObjectFromFile(manager->GetInstanceID(),
                                                    PersistentObjectLoader::kDetachKeepingFileEntry);
        DeleteObjectUnlocked(manager);
        SetManagerInContext(slot, nullptr);
    }

    DeleteObjectsUnlocked([](const Object&) { return true; });

    // Nothing of the shaders' cached material state outlives its materials:
    // every material is gone by now. The screenshot writer is not built, so
    // there is no thread to wait for.
    UnlockInstanceIdTable();
    if (persistentManager != nullptr)
        persistentManager->Unlock();
}
