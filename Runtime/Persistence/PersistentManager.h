#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/InstanceIdRemapper.h"
#include "Runtime/Persistence/LoadedObjectBatch.h"
#include "Runtime/Persistence/LoadProgress.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/ThreadLoadedQueue.h"

class AwakeAfterLoadQueue;
class Object;

// The one owner of every open serialized file. It gives each file path a
// file index, opens a file on first use, and ties instance ids to (file
// index, path id). Objects are read on demand on the main thread, or on the
// loading thread, where they are parked until the main thread integrates
// them (enters them in the instance-id table and wakes them).
//
// Locks, always taken in this order: the main lock (files, reference tables,
// paths, ids, the stack of files being read), the integration lock (parked
// objects), then the instance-id table's lock. The memory-file lock guards
// only the set of files opened from memory. Nothing that may take the main
// lock runs under either of the other two: what the main thread logs there
// reaches a script handler (which may destroy a file's object) once they are
// let go, and objects the manager drops are freed after them.
class PersistentManager : public PersistentObjectLoader, public PersistentReferenceMapper
{
public:
    PersistentManager();
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The file index of a path; -1 when it is unknown and create is false.
    virtual int PathToIndex(const ExternalReference& reference, bool create);
    virtual int PathToIndex(const std::string& path, bool create) = 0;
    virtual std::string IndexToPath(int fileIndex) = 0;
    virtual ExternalReference IndexToExternalReference(int fileIndex) = 0;

    void Lock() override { m_MainLock.Lock(); }
    void Unlock() override { m_MainLock.Unlock(); }
    // The main lock when it is free (or already the caller's): whether it was taken.
    bool TryLock() { return m_MainLock.TryLock(); }

    // Files. The file of an index, opened when needed; null when it has no
    // path, does not exist or is refused.
    SerializedFile* GetFileRecord(int fileIndex);
    SerializedFile* GetSerializedFileForPath(const std::string& path);
    // Why the file at that path could not be read when last opened ("it is
    // cut short: ..."); empty when it was read or never tried.
    std::string ReadErrorOfPath(const std::string& path);
    bool IsFileOpen(const std::string& path);
    // The blocks (SerializedFile::kMemoryBlockSize bytes each) are borrowed
    // and must outlive the file. A path whose file is open already is
    // refused (logged): it is unloaded first.
    bool LoadMemoryFile(const std::string& path, uint8_t** blocks, int32_t baseOffset, int32_t dataSize);
    void UnloadFile(const std::string& path);
    void UnloadUnusedSerializedFiles();
    bool IsMemoryStreamLoaded(const std::string& path);
    // From then on the path opens the substitute's file; the first remap of
    // a path wins, and an empty substitute removes the path's entry.
    void AddPathRemap(const std::string& path, const std::string& substitute);
    // An absolute folder that files named by other files' references may lie
    // in (downloaded data kept in a cache). Without it such paths are refused.
    void AddCacheRoot(const std::string& folder);
    // The substitute of a remapped path, else the path made absolute.
    std::string ResolvePath(const std::string& path);
    // Files whose open options mark them as the built-in resources.
    static bool IsBuiltinResourcesPath(const std::string& path);

    // Ids and references.
    InstanceID InstanceIdFromPathAndPathId(const std::string& path, int32_t pathId);
    InstanceID InstanceIdFromPathAndPathId(const char* path, int32_t localId) override;
    // Relative to the file on top of the active-file stack (being read or written).
    InstanceID InstanceIdFromLocalReference(int32_t fileId, int32_t pathId);
    PersistentReference LocalReferenceFromInstanceId(InstanceID id);
    // Once the global managers are loaded: file ids continue from 10000 and
    // run-time ids below -10000.
    void RaiseInstanceIdCounters() override;
    // The caller holds the main lock.
    InstanceIdRemapper& GetInstanceIdRemapper() { return *m_Remapper; }
    bool ListLoadableObjects(const char* path, std::vector<LoadableObject>& out) override;

    // Objects (main thread). Every object read from a file, here or on the
    // loading thread, runs CheckConsistency before its batch wakes (see
    // LoadedObjectBatch); objects made at run time are never checked.
    // A script handler of a message logged by an object's read runs once the
    // read is done, and may destroy the object: then LoadObject gives null
    // and RereadFromFile false, and the caller may not use the object.
    Object* LoadObject(InstanceID id) override;
    bool RereadFromFile(Object* object);
    void DetachObjectFromFile(InstanceID id, DetachMode mode) override;
    bool IsObjectAvailable(InstanceID id);
    bool IsObjectLoadable(InstanceID id) override { return IsObjectAvailable(id); }
    std::string PathOfObject(InstanceID id) override;

    // Adds the object's id and the ids of every object reachable from it
    // through references whose field flags hold kCollectedReferenceFlag.
    enum { kCollectedReferenceFlag = 0x40 };
    void CollectReferencedObjects(Object& object, std::set<InstanceID>& ids);

    // PersistentReferenceMapper
    PersistentReference InstanceIdToReference(int32_t instanceId) override { return LocalReferenceFromInstanceId(instanceId); }
    int32_t ReferenceToInstanceId(const PersistentReference& reference) override
    {
        return InstanceIdFromLocalReference(reference.m_FileID, reference.m_PathID);
    }

    // Loading thread. Each takes the main lock for its whole run.
    Object* LoadObjectOnLoadingThread(InstanceID id) override;
    void LoadObjectsOnLoadingThread(const InstanceID* ids, int count, LoadProgress* progress);
    // True when the file cannot be opened. With count -1 the file's loadable
    // path ids are taken and their ids computed into `ids`; otherwise the
    // first `count` path ids are read and `ids` receives theirs.
    bool LoadFileOnLoadingThread(const std::string& path, std::vector<int32_t>& pathIds, std::vector<InstanceID>& ids,
                                 int count, bool preallocate, LoadProgress* progress);
    // Blocks until the main thread has integrated every parked object. The
    // caller must not hold the main lock.
    void WaitForIntegration();
    // The calling thread's listener, told each time this thread's
    // WaitForIntegration has allowed integration, so that a main thread
    // sleeping until there is work hears of it at once. Null for none.
    typedef void (*IntegrationRequestListener)(void* context);
    static void SetIntegrationRequestListener(IntegrationRequestListener listener, void* context);

    // Main thread.
    Object* ActivateThreadLoadedObject(InstanceID id);
    // Integrates parked objects in order for about `seconds` (at least one
    // when one is complete), only while a loading thread waits for it.
    void IntegrateThreadedObjects(float seconds);
    void IntegrateAllThreadedObjects();
    // Takes every completely read object off the integration list into the
    // queue, entered into the instance-id table; one whose id is taken is
    // destroyed instead of queued.
    void ExtractIntegrationQueue(AwakeAfterLoadQueue& queue);
    // Either thread: the same, but the objects stay out of the instance-id
    // table until the caller registers the queue (a scene read for a
    // replacing load must not be found by the unload of the current scene).
    void ExtractIntegrationQueueUnregistered(AwakeAfterLoadQueue& queue);
    // The caller has entered the queue's objects in the instance-id table
    // (AwakeAfterLoadQueue::RegisterAllObjects): they are checked, then woken.
    void AwakeIntegrationQueue(AwakeAfterLoadQueue& queue);
    bool HasPendingIntegration();

    // Either thread.
    Object* FindThreadLoadedObject(InstanceID id);
    bool IsThreadLoadingObject(InstanceID id);
    // Sets to 0 every id that is parked or alive.
    void FilterAlreadyLoaded(InstanceID* ids, int count);
    bool IsIntegrationAllowed() const { return m_IntegrationAllowed; }

protected:
    // Every per-file table grows by one empty slot (a new path was registered).
    void AddFileSlot();
    Mutex& MainLock() { return m_MainLock; }

private:
    struct FileRecord
    {
        std::unique_ptr<SerializedFile> file;
        // The file exists but cannot be read: why, as the log said once for each reason.
        std::string readError;
    };
    struct CaseInsensitiveLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    void ExtractIntegrationQueue(AwakeAfterLoadQueue& queue, bool enterIntoIdTable);
    // The caller holds the main lock: GetFileRecord without taking the lock
    // again when the file is open already (as it is for every object of a
    // file loaded after its first).
    SerializedFile* OpenFileRecord(int fileIndex)
    {
        if (fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_Files.size() && m_Files[static_cast<size_t>(fileIndex)].file)
            return m_Files[static_cast<size_t>(fileIndex)].file.get();
        return GetFileRecord(fileIndex);
    }
    void RegisterFileExternals(int fileIndex);
    bool IsAllowedExternalPath(const std::string& path);
    void CloseFile(int fileIndex);

    // Loading-thread reads; the main lock is held.
    bool ResolveFileOfId(InstanceID id, int& fileIndex, int32_t& pathId);
    ThreadLoadedEntry* AddThreadLoadedEntryLocked(InstanceID id);
    Object* ReadIntoEntry(SerializedFile& file, int32_t pathId, InstanceID id, bool persistent, ThreadLoadedEntry& entry);
    bool IsInLoadingSet(InstanceID id);
    // The id has an entry in the integration list, complete or not.
    bool IsParked(InstanceID id);
    void ClearLoadingSet();
    // Enters the object into the instance-id table. One whose id is taken is
    // added to `refused` instead, for FreeRefusedObjects once the locks are
    // let go: a parked object the manager drops has no other owner.
    static bool EnterIntoIdTable(Object* object, std::vector<Object*>& refused);
    static void FreeRefusedObjects(const std::vector<Object*>& refused);
    // Entered with the integration lock held; releases it before the awake call.
    Object* FinishEntryAndUnlock(ThreadLoadedEntry entry);
    // The same for the entries of m_IntegrationBatch, entered under one hold
    // of the table's lock and checked and woken as one batch.
    void FinishBatchAndUnlock();
    void NotifyIfIntegrationEmpty();
    void RaiseThreadLoadsPending();
    // Polls (on a multi-core machine) for at most the given time until no
    // object is parked or being read; whether that came.
    bool PollUntilThreadLoadsDone(double seconds);
    // Looked at without the lock: no object is parked or being read.
    bool NothingParkedOrBeingRead() const;

    std::vector<FileRecord> m_Files;
    std::vector<std::map<int, int>> m_GlobalToLocal;
    std::vector<std::map<int, int>> m_LocalToGlobal;
    std::unique_ptr<InstanceIdRemapper> m_Remapper;
    std::map<std::string, std::string, CaseInsensitiveLess> m_PathRemap;
    std::vector<std::string> m_CacheRoots;
    int32_t m_MaxBlockCount = 2;
    std::deque<int> m_ActiveFiles;
    std::set<std::string> m_MemoryFiles;

    Mutex m_MainLock;
    Mutex m_IntegrationLock;
    Mutex m_MemoryFileLock;

    // Integration state, under the integration lock. The two flags have a
    // cache line to themselves: a main thread that steps every frame reads
    // them all the time, and the list beside them changes with every object
    // the loading thread reads.
    alignas(64) std::atomic<bool> m_IntegrationAllowed{false};
    // False only while neither the list nor the set holds an id: raised by
    // holders of the main lock as they add one, lowered under the integration
    // lock once both are empty and the last object taken off is in the
    // instance-id table. A holder of the main lock that sees it down knows,
    // without the integration lock, that no object is parked or being read.
    std::atomic<bool> m_ThreadLoadsPending{false};
    alignas(64) ThreadLoadedQueue m_IntegrationList;
    std::unordered_set<InstanceID> m_LoadingSet;
    // Wakes WaitForIntegration as soon as the list empties.
    std::mutex m_EmptiedMutex;
    std::condition_variable m_Emptied;

    // Main thread only: the objects read or integrated, checked before they wake.
    LoadedObjectBatch m_LoadedObjects;
    // Main thread only: the entries a budgeted integration step takes at
    // once, and those of their objects that entered the table.
    std::vector<ThreadLoadedEntry> m_IntegrationBatch;
    std::vector<Object*> m_IntegratedObjects;
};

// The manager of paths given by name (the player's kind): paths are known
// case-insensitively and keep the spelling they were first registered with.
class PathNamePersistentManager : public PersistentManager
{
public:
    using PersistentManager::PathToIndex;
    int PathToIndex(const std::string& path, bool create) override;
    std::string IndexToPath(int fileIndex) override;
    ExternalReference IndexToExternalReference(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToIndex;
    std::vector<std::string> m_Paths;
};

// Creates the manager and installs it as the object model's loader and the
// reference converter; DestroyPersistentManager closes every file and
// uninstalls it.
PersistentManager* CreatePathNamePersistentManager();
void DestroyPersistentManager();
PersistentManager* PersistentManagerInstance();

// The start-up remaps of the built-in resource files inside the bundle.
void RegisterDefaultResourcePaths(const std::string& bundlePath);
