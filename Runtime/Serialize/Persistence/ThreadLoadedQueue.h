#pragma once
#include <cstddef>
#include <cstdint>
#include <sparsehash/dense_hash_map>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/Serialize/Persistence/StableBlockQueue.h"

class Object;

// An object read on the loading thread, parked until the main thread takes it.
struct ThreadLoadedEntry
{
    InstanceID id = 0;
    Object* object = nullptr;
    bool typeTreeChanged = false;
    bool complete = false;
};

// The parked objects in the order they were read, found by id as well. An
// entry's address stays valid until the entry itself is taken out, so the
// loading thread fills it in while others are added or taken. The caller
// provides the locking.
//
// A file loaded whole parks every one of its objects: the entries live in
// blocks that are reused as they empty and the index in open addressing, so
// parking and taking an object allocate nothing per object. An entry taken out of the middle is marked and
// dropped once it reaches the front.
class ThreadLoadedQueue
{
public:
    ThreadLoadedQueue();

    bool Empty() const { return m_LiveCount == 0; }
    size_t Size() const { return m_LiveCount; }

    // Room in the index for that many more ids without growing.
    void Reserve(size_t count);
    // Appends an incomplete entry for the id; the id then finds this entry.
    ThreadLoadedEntry& Add(InstanceID id);
    // The entry the id finds; null when none.
    ThreadLoadedEntry* Find(InstanceID id);
    bool Contains(InstanceID id) const;

    // The first entry still parked; the queue must not be empty.
    ThreadLoadedEntry& Front();
    // Takes out the first entry and forgets its id.
    void PopFront();
    // Takes out the entry the id finds, and forgets the id.
    void Take(InstanceID id);

    // Visits every parked entry in order; `take` returning true takes it out
    // and forgets its id.
    template<class Predicate>
    void TakeWhere(Predicate take);
    template<class Visit>
    void ForEach(Visit visit);

    void Clear();

private:
    struct Slot
    {
        ThreadLoadedEntry entry;
        bool taken = false;
    };
    // Ids are even and mostly handed out in sequence: halved, they fill the
    // buckets one after another instead of colliding on every other one.
    struct IdHash
    {
        size_t operator()(InstanceID id) const { return static_cast<uint32_t>(id) >> 1; }
    };
    typedef google::dense_hash_map<InstanceID, uint64_t, IdHash> Index;

    // Ids the index cannot hold (its two reserved keys) are parked but found by nothing.
    static bool Indexable(InstanceID id);
    void Forget(InstanceID id);
    void TakeSlot(Slot& slot);
    void DropTakenFront();

    StableBlockQueue<Slot> m_Slots;
    // The sequence number of m_Slots.front(); an entry's number never changes.
    uint64_t m_FrontSequence = 0;
    size_t m_LiveCount = 0;
    Index m_Index;
};

template<class Predicate>
void ThreadLoadedQueue::TakeWhere(Predicate take)
{
    m_Slots.ForEach([&](Slot& slot) {
        if (!slot.taken && take(slot.entry))
            TakeSlot(slot);
    });
    DropTakenFront();
}

template<class Visit>
void ThreadLoadedQueue::ForEach(Visit visit)
{
    m_Slots.ForEach([&](Slot& slot) {
        if (!slot.taken)
            visit(slot.entry);
    });
}
