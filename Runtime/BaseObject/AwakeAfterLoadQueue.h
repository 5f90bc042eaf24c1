#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Memory.h"

class Object;

// Collects a batch of new objects (read from a file, cloned, activated) so
// that each runs AwakeAfterLoad only once the whole batch exists, in a fixed
// order: eight queues by class, managers first, script behaviours last.
//
//   queue 0 managers (GameManager and derived)   4 game objects and other components
//   queue 1 assets and everything else           5 Animator
//   queue 2 Rigidbody2D, Rigidbody               6 TerrainData
//   queue 3 Canvas                               7 DurnexBehaviour
//
// One queue lives for one batch, on one thread. The mode handed to the awake
// calls is a word of flag bits passed unchanged to every object (3 read from
// a file, 4 cloned, 8 activated).
class AwakeAfterLoadQueue
{
public:
    enum
    {
        kQueueCount = 8,
        kManagerQueue = 0,
        kScriptQueue = 7,
    };

    // Every queue's storage is charged to `label`.
    explicit AwakeAfterLoadQueue(MemoryLabel label);
    ~AwakeAfterLoadQueue();
    AwakeAfterLoadQueue(const AwakeAfterLoadQueue&) = delete;
    AwakeAfterLoadQueue& operator=(const AwakeAfterLoadQueue&) = delete;

    // Room for `count` entries in each of queues 1 to 7; the manager queue
    // is left as it is (a batch holds few managers).
    void Reserve(size_t count);
    // Queues the object under the instance id and class id it has now
    // (the class id stamped in its flags word).
    void Add(Object& object);
    static int QueueIndexForClass(ClassID classId);

    // Enters every queued object into the instance-id table under one hold
    // of its lock, so other threads see none or all of the batch. An object
    // whose id is taken already is freed and leaves its queue.
    void RegisterAllObjects();

    // Runs CheckConsistency on every queued object that is still alive and in
    // the instance-id table, in the order AwakeAll wakes them (it sorts each
    // queue as AwakeQueue does): a batch read from a file is repaired before
    // any of it wakes. Never loads an object.
    void CheckConsistencyAll();
    // The same for a batch read from one file whose objects no longer name
    // it (a scene's objects belong to no file once read): the repairs' errors
    // name `filePath`.
    void CheckConsistencyAll(const std::string& filePath);

    // Sorts queue `queueIndex` by ascending instance id and awakes it. An
    // entry whose id no longer resolves to an object is skipped silently.
    void AwakeQueue(int queueIndex, AwakeMode mode);
    // AwakeQueue for queues 0 to 7.
    void AwakeAll(AwakeMode mode);
    // Awakes queues 0 to 7 in the order the objects were added, except the
    // script queue, sorted by the scripts' execution order (equal orders:
    // the higher instance id first).
    void AwakeAllScriptsByOrder(AwakeMode mode);

    // The execution order of the script of the behaviour with this id; 0
    // when the id does not resolve, names no DurnexBehaviour, or its script
    // cannot be found.
    static int32_t ScriptExecutionOrder(InstanceID id);

    // Empty the queue(s) and free their storage.
    void ClearQueue(int queueIndex);
    void ClearAll();

    // Entries in all queues / in one queue (0 for a queue that does not exist).
    size_t Size() const;
    size_t QueueSize(int queueIndex) const;
    size_t QueueCapacity(int queueIndex) const;
    // The instance id of entry `index` of a queue, in its current order
    // (0 past the end or for a queue that does not exist).
    InstanceID InstanceIdAt(int queueIndex, size_t index) const;
    MemoryLabel GetMemoryLabel() const { return m_Label; }

private:
    struct Entry
    {
        Object* object;
        InstanceID instanceId;
        ClassID classId;
    };

    void AwakeEntriesInStoredOrder(int queueIndex, AwakeMode mode);
    void SortQueueByInstanceId(int queueIndex);
    void SortScriptQueueByExecutionOrder();

    MemoryLabel m_Label;
    DynamicArray<Entry> m_Queues[kQueueCount];
};

// The script layer sits above this one: it tells the queue a behaviour's
// execution order. The lookup is given only objects whose class is
// DurnexBehaviour or derives from it, and answers 0 when the behaviour's
// script cannot be found. Without a lookup every behaviour counts as 0.
// The file of the batch CheckConsistencyAll(filePath) is checking on this
// thread; empty outside one.
const std::string& FileOfBatchBeingChecked();

typedef int32_t (*ScriptExecutionOrderLookup)(Object& behaviour);
void SetScriptExecutionOrderLookup(ScriptExecutionOrderLookup lookup);
ScriptExecutionOrderLookup GetScriptExecutionOrderLookup();
