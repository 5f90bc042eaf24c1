#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/Mutex.h"

class Object;

// Stand-in for the PersistentManager's file access until the serialized-file
// reader exists: a registered list of the objects of "file" paths, each
// (local id, class id, how to make it), offering exactly what loading the
// global managers asks of the PersistentManager: its lock, the loadable
// local ids of a file with their class ids, the instance id of (path, local
// id), loading an object by that id, and the notice that the global managers
// are loaded. While it lives it is installed as the object model's loader.
class FakeGlobalManagerFile : public PersistentObjectLoader
{
public:
    // Makes the object of an entry (not yet in the id table), e.g. from
    // bytes; without one the class's factory makes it.
    typedef std::function<Object*(MemoryLabel label)> ObjectMaker;

    struct LoadableObject
    {
        int64_t localId;
        ClassID classId;
    };

    FakeGlobalManagerFile();
    ~FakeGlobalManagerFile() override;
    FakeGlobalManagerFile(const FakeGlobalManagerFile&) = delete;
    FakeGlobalManagerFile& operator=(const FakeGlobalManagerFile&) = delete;

    // The installed stand-in; null when none lives.
    static FakeGlobalManagerFile* Installed();

    // Registers an object of a file; the file exists once it has one.
    void AddObject(const char* path, int64_t localId, ClassID classId, ObjectMaker make = nullptr);

    // The PersistentManager operations loading uses.
    Mutex& GetLock() { return m_Lock; }
    // False when there is no such file. Lists, in file order, the objects
    // whose class is registered with a factory.
    bool ListLoadableObjects(const char* path, std::vector<LoadableObject>& out);
    // Registers the (path, local id) pair when new; even positive ids.
    InstanceID InstanceIdFromPathAndPathId(const char* path, int64_t localId);
    // Raises the next persistent id to at least 10000 and the run-time id
    // counter past its barrier.
    void OnGlobalManagersLoaded();

    // PersistentObjectLoader
    Object* LoadObject(InstanceID id) override;
    Object* LoadObjectOnLoadingThread(InstanceID id) override;
    bool IsObjectLoadable(InstanceID id) override;
    void DetachObjectFromFile(InstanceID id, int mode) override;

    // For tests: the ids loaded so far, in load order, and the next
    // persistent id that would be handed out.
    const std::vector<InstanceID>& LoadedIds() const { return m_LoadedIds; }
    InstanceID NextPersistentInstanceId() const { return m_NextPersistentId; }

private:
    struct Entry
    {
        std::string path;
        int64_t localId;
        ClassID classId;
        ObjectMaker make;
        bool destroyed;
    };
    struct IdMapping
    {
        InstanceID id;
        std::string path;
        int64_t localId;
    };

    Entry* FindEntry(const std::string& path, int64_t localId);
    const IdMapping* FindMapping(InstanceID id) const;
    static bool IsCreatable(ClassID classId);

    Mutex m_Lock;
    std::vector<Entry> m_Entries;
    std::vector<IdMapping> m_Mappings;
    std::vector<InstanceID> m_LoadedIds;
    InstanceID m_NextPersistentId;
};
