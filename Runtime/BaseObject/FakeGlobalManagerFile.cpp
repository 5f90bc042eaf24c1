/*
 * Serves objects of registered file paths to the object model, which calls in through the
 * persistent object loader. AddObject fills the entries, InstanceIdFromPathAndPathId ties a path
 * and local id to an instance id, and LoadObject follows that id back through the mapping to the
 * entry and makes the object. An id therefore has to be handed out before its object can be
 * loaded. Entries, mappings and loaded ids are shared state, changed under m_Lock.
 */
#include "Runtime/BaseObject/FakeGlobalManagerFile.h"
#include <atomic>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
std::atomic<FakeGlobalManagerFile*> s_Installed{nullptr};

// Awake mode of an object read from its file (bit 0: loaded).
constexpr int kAwakeLoadedFromFile = 1;
constexpr InstanceID kFirstPersistentId = 2;
// Even like the first id, so stepping by two from here still gives even ids.
constexpr InstanceID kPersistentIdsAfterGlobalManagers = 10000;
} // namespace

FakeGlobalManagerFile::FakeGlobalManagerFile() : m_NextPersistentId(kFirstPersistentId)
{
    s_Installed.store(this);
    SetPersistentObjectLoader(this);
}

FakeGlobalManagerFile::~FakeGlobalManagerFile()
{
    if (GetPersistentObjectLoader() == this)
        SetPersistentObjectLoader(nullptr);
    FakeGlobalManagerFile* self = this;
    // Clears the pointer only if it still names this instance, so one installed later stays. The
    // exchange needs a local variable because it overwrites the expected value on failure.
    s_Installed.compare_exchange_strong(self, nullptr);
}

FakeGlobalManagerFile* FakeGlobalManagerFile::Installed()
{
    return s_Installed.load();
}

void FakeGlobalManagerFile::AddObject(const char* path, int64_t localId, ClassID classId, ObjectMaker make)
{
    MutexLock lock(m_Lock);
    const std::string filePath = path != nullptr ? path : "";
    // Path and local id together are the key; a duplicate is reported and the first entry is kept.
    if (FindEntry(filePath, localId) != nullptr)
    {
        ErrorString(FormatString("The file %s already holds an object with local id %lld", filePath.c_str(),
                                 static_cast<long long>(localId)));
        return;
    }
    m_Entries.push_back(Entry{filePath, localId, classId, std::move(make), false});
}

bool FakeGlobalManagerFile::ListLoadableObjects(const char* path, std::vector<LoadableObject>& out)
{
    MutexLock lock(m_Lock);
    const std::string filePath = path != nullptr ? path : "";
    bool fileExists = false;
    for (const Entry& entry : m_Entries)
    {
        if (entry.path != filePath)
            continue;
        // Set before the filter, so a file whose objects are all destroyed or not creatable still
        // counts as existing, with nothing added to the list.
        fileExists = true;
        if (!entry.destroyed && IsCreatable(entry.classId))
            out.push_back(LoadableObject{entry.localId, entry.classId});
    }
    return fileExists;
}

InstanceID FakeGlobalManagerFile::InstanceIdFromPathAndPathId(const char* path, int64_t localId)
{
    MutexLock lock(m_Lock);
    const std::string filePath = path != nullptr ? path : "";
    for (const IdMapping& mapping : m_Mappings)
    {
        if (mapping.localId == localId && mapping.path == filePath)
            return mapping.id;
    }
    // Starting at 2, three new pairs get 2, 4 and 6 and leave 8 as the next id. Asking again for a
    // known pair returns its old id and uses up none.
    const InstanceID id = m_NextPersistentId;
    m_NextPersistentId += 2;
    m_Mappings.push_back(IdMapping{id, filePath, localId});
    return id;
}

void FakeGlobalManagerFile::OnGlobalManagersLoaded()
{
    {
        MutexLock lock(m_Lock);
        // Only ever raises the counter: 8 becomes 10000, while 10002 stays.
        if (m_NextPersistentId < kPersistentIdsAfterGlobalManagers)
            m_NextPersistentId = kPersistentIdsAfterGlobalManagers;
    }
    RaiseInstanceIdCounterBarrier();
}

Object* FakeGlobalManagerFile::LoadObject(InstanceID id)
{
    MutexLock lock(m_Lock);
    // An object that is already live is returned as it is, so it is neither made nor woken twice.
    if (Object* live = FindLiveObject(id))
        return live;
    const IdMapping* mapping = FindMapping(id);
    if (mapping == nullptr)
        return nullptr;
    const Entry* entry = FindEntry(mapping->path, mapping->localId);
    if (entry == nullptr || entry->destroyed || !IsCreatable(entry->classId))
        return nullptr;

    Object* object = nullptr;
    if (entry->make)
    {
        object = entry->make(kMemBaseObject);
        if (object == nullptr)
            return nullptr;
        // The maker's object is not in the id table yet, so it needs its id before the insert
        // below files it.
        object->SetInstanceIdRaw(id);
        InstanceIdTableLock tableLock;
        if (!Object::StampClassIdAndInsert(object))
        {
            // The insert failed, so nothing else owns the object and it is freed here.
            Object::DestructAndFree(object);
            return nullptr;
        }
    }
    else
    {
        object = CreateObjectOfClass(entry->classId, id, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            return nullptr;
    }
    // Both branches meet here with an object that has its id. It is marked persistent and recorded
    // before it wakes, so wake-up code already sees it as persistent.
    object->SetPersistent(true);
    m_LoadedIds.push_back(id);
    object->AwakeAfterLoad(kAwakeLoadedFromFile);
    return object;
}

Object* FakeGlobalManagerFile::LoadObjectOnLoadingThread(InstanceID id)
{
    // The global managers load on the main thread only.
    ErrorString(FormatString("Instance id %d cannot be loaded off the main thread from a global managers file", id));
    return nullptr;
}

bool FakeGlobalManagerFile::IsObjectLoadable(InstanceID id)
{
    MutexLock lock(m_Lock);
    const IdMapping* mapping = FindMapping(id);
    if (mapping == nullptr)
        return false;
    const Entry* entry = FindEntry(mapping->path, mapping->localId);
    return entry != nullptr && !entry->destroyed && IsCreatable(entry->classId);
}

// Mode 1 also marks the entry destroyed, so the object can never be loaded again. With other modes
// the entry stays loadable, but the pair gets a new id when next asked for.
void FakeGlobalManagerFile::DetachObjectFromFile(InstanceID id, int mode)
{
    MutexLock lock(m_Lock);
    for (size_t i = 0; i < m_Mappings.size(); ++i)
    {
        if (m_Mappings[i].id != id)
            continue;
        if (mode == 1)
        {
            if (Entry* entry = FindEntry(m_Mappings[i].path, m_Mappings[i].localId))
                entry->destroyed = true;
        }
        m_Mappings.erase(m_Mappings.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    // Runs even when no mapping was found; a live object only loses its persistent flag and is not
    // deleted.
    if (Object* object = FindLiveObject(id))
        object->SetPersistent(false);
}

FakeGlobalManagerFile::Entry* FakeGlobalManagerFile::FindEntry(const std::string& path, int64_t localId)
{
    for (Entry& entry : m_Entries)
    {
        if (entry.localId == localId && entry.path == path)
            return &entry;
    }
    return nullptr;
}

const FakeGlobalManagerFile::IdMapping* FakeGlobalManagerFile::FindMapping(InstanceID id) const
{
    for (const IdMapping& mapping : m_Mappings)
    {
        if (mapping.id == id)
            return &mapping;
    }
    return nullptr;
}

// An abstract class can have a factory that returns null, so having a factory is not enough.
bool FakeGlobalManagerFile::IsCreatable(ClassID classId)
{
    const ClassRecord* record = FindClassRecord(classId);
    return record != nullptr && record->factory != nullptr && !record->isAbstract;
}
