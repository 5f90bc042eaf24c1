/*
 * Fills the slots of the shared manager context, first from the records of a file and later from
 * the live objects. A file is listed into records sorted by class id, and a binary search over
 * them yields the manager that goes into a slot. Preloading fills a few slots and stops at the
 * first failure, while the player load covers the slots below the first level manager slot,
 * creates what is missing and then validates. Around scene loads, level managers are destroyed
 * beforehand and the slots are refilled once the queued managers are awake.
 */
#include "Runtime/BaseObject/GlobalManagerLoading.h"
#include <algorithm>
#include <iterator>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameManager.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// PlayerSettings, InputManager, BuildSettings, GraphicsSettings, QualitySettings.
constexpr int kPreloadedSlots[] = {kPlayerSettingsSlot, kInputManagerSlot, kBuildSettingsSlot, kGraphicsSettingsSlot,
                                   kQualitySettingsSlot};

constexpr int kManagerAwakeQueue = 0;

// A class id of -1 marks a slot without a class, so callers test for it before they search records
// or create a manager.
ClassID SlotClassId(int slot)
{
    return GetManagerContext().classIds[slot];
}

// A manager the file did not hold, with its default values.
Object* CreateManagerFromCode(ClassID classId)
{
    Object* manager = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
    // The null travels on to the caller, which stores it in the slot.
    if (manager == nullptr)
        return nullptr;
    // Defaults are set before the awake call, so the manager wakes with them in place.
    manager->ResetToDefaults();
    manager->AwakeAfterLoad(kAwakeFromCode);
    manager->SetName(ClassIdToName(classId));
    return manager;
}

void NoteGlobalManagersLoaded()
{
    // Without a loader only the run-time id counter moves: from -10 it jumps to -10000, and the
    // next id handed out is -10002. A counter already further down stays where it is.
    if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
        loader->RaiseInstanceIdCounters();
    else
        RaiseInstanceIdCounterBarrier();
}

// Holds the loader's lock while a file's objects are listed and given ids.
class LoaderLock
{
public:
    explicit LoaderLock(PersistentObjectLoader& loader) : m_Loader(loader) { m_Loader.Lock(); }
    ~LoaderLock() { m_Loader.Unlock(); }
    LoaderLock(const LoaderLock&) = delete;
    LoaderLock& operator=(const LoaderLock&) = delete;

private:
    PersistentObjectLoader& m_Loader;
};
} // namespace

void CollectGlobalManagers(const char* path, GlobalManagerRecords& out)
{
    // Cleared before the early returns, so a missing loader or a file that cannot be listed gives
    // empty records and not those of an earlier call.
    out.clear();
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    if (loader == nullptr)
        return;
    {
        LoaderLock lock(*loader);
        std::vector<PersistentObjectLoader::LoadableObject> objects;
        if (!loader->ListLoadableObjects(path, objects))
            return;
        for (const PersistentObjectLoader::LoadableObject& object : objects)
        {
            if (IsClassDerivedFrom(object.classId, GlobalGameManager::kClassID))
                out.push_back(GlobalManagerRecord{object.classId, loader->InstanceIdFromPathAndPathId(path, object.localId)});
        }
    }
    // FindGlobalManager searches by halves and needs this order. Stability matters for duplicates:
    // the one listed first in the file stays first and is the one found.
    std::stable_sort(out.begin(), out.end(),
                     [](const GlobalManagerRecord& a, const GlobalManagerRecord& b) { return a.classId < b.classId; });
}

Object* FindGlobalManager(const GlobalManagerRecords& records, ClassID classId)
{
    // With class ids 5, 30, 30, 47, a search for 30 stops at the first 30. A search for 40 stops
    // at 47, which the class comparison below rejects, and one for 50 reaches the end.
    auto found = std::lower_bound(records.begin(), records.end(), classId,
                                  [](const GlobalManagerRecord& record, ClassID id) { return record.classId < id; });
    if (found == records.end() || found->classId != classId)
        return nullptr;
    return PPtr<Object>::Dereference(found->instanceId);
}

std::string PreloadGlobalManagers(const char* path)
{
    GlobalManagerRecords records;
    CollectGlobalManagers(path, records);
    for (int i = 0; i < static_cast<int>(std::size(kPreloadedSlots)); ++i)
    {
        const int slot = kPreloadedSlots[i];
        const ClassID classId = SlotClassId(slot);
        // A slot without a class counts as a failure here, whereas PlayerLoadGlobalManagers just
        // empties it and goes on.
        Object* manager = classId != -1 ? FindGlobalManager(records, classId) : nullptr;
        // Never leave an object of another class in the slot: code casts
        // what it finds there to the slot's class.
        if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), classId))
        {
            // Slots filled in earlier rounds keep their managers and later ones are not touched.
            // The message gives both the slot number and the position in the preload list.
            SetManagerInContext(slot, nullptr);
            return FormatString("Could..... not preload global game manager #%i   i=%i", slot, i);
        }
        SetManagerInContext(slot, manager);
    }
    return std::string();
}

std::string DescribePreloadFailure(const char* path)
{
    GlobalManagerRecords records;
    CollectGlobalManagers(path, records);
    if (records.empty())
        return "holds no global managers";
    for (const int slot : kPreloadedSlots)
    {
        const ClassID classId = SlotClassId(slot);
        // The name is null only when the class id is -1. The manager is then null too, so the
        // class mismatch message further down always has a name to print.
        const char* className = classId != -1 ? ClassIdToName(classId) : nullptr;
        Object* manager = classId != -1 ? FindGlobalManager(records, classId) : nullptr;
        if (manager == nullptr)
            return FormatString("holds no %s for global manager #%i", className != nullptr ? className : "manager", slot);
        if (!IsClassDerivedFrom(manager->GetClassID(), classId))
            return FormatString("holds a %s as global manager #%i, not a %s", ClassIdToName(manager->GetClassID()), slot,
                                className);
    }
    return std::string();
}

std::string PlayerLoadGlobalManagers(const char* path)
{
    GlobalManagerRecords records;
    CollectGlobalManagers(path, records);
    for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
    {
        const ClassID classId = SlotClassId(slot);
        if (classId == -1)
        {
            SetManagerInContext(slot, nullptr);
            continue;
        }
        Object* manager = FindGlobalManager(records, classId);
        if (manager == nullptr)
        {
            // If creation fails as well, the slot gets null and the validation below reports the
            // class as missing.
            manager = CreateManagerFromCode(classId);
            ConsolePrint("Loading manager failed, creating from code %d\n", classId);
        }
        SetManagerInContext(slot, manager);
    }

    // Validation empties and refills the slots from the live objects, so its result replaces what
    // the loop stored. The id counters are raised only when it finds nothing wrong.
    const std::string missing = ValidateManagerSlots();
    if (!missing.empty())
        return FormatString("PlayerLoadGlobalManagers: %s\n", missing.c_str());
    NoteGlobalManagersLoaded();
    return std::string();
}

std::string ValidateManagerSlots()
{
    std::vector<Object*> managers;
    FindAllObjectsOfClass(GameManager::kClassID, &managers, false);
    std::string error;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        // Emptied first, so a slot without exactly one match ends up null.
        SetManagerInContext(slot, nullptr);
        const ClassID classId = SlotClassId(slot);
        if (classId == -1)
            continue;
        Object* match = nullptr;
        int matches = 0;
        for (Object* manager : managers)
        {
            // Derived classes count as matches too, unlike in AwakeManagersAfterLevelLoad, which
            // wants the exact class.
            if (IsClassDerivedFrom(manager->GetClassID(), classId))
            {
                match = manager;
                ++matches;
            }
        }
        // Two live managers for a global slot leave it null and add "Too many instances of" with
        // the class name; none adds "Missing". Level manager slots in the same state are left null
        // without a message.
        if (matches == 1)
            SetManagerInContext(slot, match);
        else if (slot < kFirstLevelManagerSlot)
        {
            error += matches == 0 ? " Missing " : " Too many instances of ";
            error += ClassIdToName(classId);
        }
    }
    return error;
}

void AwakeManagersAfterLevelLoad(AwakeAfterLoadQueue& queue)
{
    // The queued managers wake before the slots are refilled, and the queue is then cleared so
    // that its entries do not linger for a later pass.
    queue.AwakeQueue(kManagerAwakeQueue, kAwakeIntegrated);
    queue.ClearQueue(kManagerAwakeQueue);

    // Sorted by instance id, so the first of a class is the one with the
    // lowest id: which duplicate is kept must not depend on addresses.
    std::vector<Object*> managers;
    FindAllObjectsOfClass(GameManager::kClassID, &managers, true);
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
    {
        SetManagerInContext(slot, nullptr);
        const ClassID classId = SlotClassId(slot);
        if (classId == -1)
            continue;
        Object* kept = nullptr;
        int matches = 0;
        for (Object* manager : managers)
        {
            if (manager->GetClassID() != classId)
                continue;
            if (kept == nullptr)
                kept = manager;
            ++matches;
        }
        // Duplicates are only reported: with ids 40 and 52 the manager with id 40 still takes the
        // slot.
        if (matches > 1)
            ErrorString(std::string("Multiple managers are loaded of type: ") + ClassIdToName(classId));
        if (kept == nullptr)
            kept = CreateManagerFromCode(classId);
        SetManagerInContext(slot, kept);
    }
}

void CollectLevelManagerIds(DynamicArray<InstanceID>& out)
{
    const ManagerSlots& slots = GetManagerContext();
    for (Object* manager : slots.managers)
    {
        // The class decides, not the slot number, so global managers are passed over. Ids are
        // appended; what the array already holds stays.
        if (manager != nullptr && IsClassDerivedFrom(manager->GetClassID(), LevelGameManager::kClassID))
            out.PushBack(manager->GetInstanceID());
    }
}

void DestroyLevelManagers()
{
    // Ids are gathered up front instead of pointers: an id whose object is already gone looks up
    // as null, while a kept pointer would dangle.
    DynamicArray<InstanceID> ids(kMemDynamicArray);
    CollectLevelManagerIds(ids);
    for (InstanceID id : ids)
    {
        // Destroying one manager may take another with it.
        if (Object* manager = FindLiveObject(id))
            DestroyObjectImmediate(manager);
    }
}
