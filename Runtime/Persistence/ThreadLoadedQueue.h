#pragma once
#include <cstddef>
#include <cstdint>
#include <sparsehash/dense_hash_map>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/StableBlockQueue.h"

class Object;

// An object read on the loading thread, parked until the main thread takes it.
struct ThreadLoadedEntry
{
    Object* object = nullptr;
    InstanceID id = 0;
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
//
// Entries are mostly taken off the front, in long runs, by another thread
// than the one that parked them: taking one writes neither to the entry nor
// to the index (both sit in cache lines the parking thread wrote). An id's
// index record names the sequence numbers of its entries, and once the
// front has moved past them the record is stale: it finds nothing, and
// stale records are swept out in bulk when they fill a good part of the
// index (at once when nothing is parked).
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
    // Takes out the entries at the front, in order, up to `most` of them and
    // stopping at the first one still incomplete; each is handed to `receive`
    // (to copy: it is gone once that returns) and its id forgotten. The count taken.
    template<class Receive>
    size_t TakeCompleteFront(size_t most, Receive receive);
    // Takes out the entry the id finds, and forgets the id.
    void Take(InstanceID id);

    // Visits every parked entry in order; `take` returning true takes it out
    // and forgets its id.
    template<class Predicate>
    void TakeWhere(Predicate take);
    template<class Visit>
    void ForEach(Visit visit);

    void Clear();

    // The entry `places` places behind the front, taken or not, or null: for
    // fetching ahead what taking it will touch.
    const ThreadLoadedEntry* EntryAhead(size_t places);

private:
    // The flag sits in the entry's tail padding: four slots to a cache line.
    struct Slot : ThreadLoadedEntry
    {
        bool taken = false;
    };
    // Ids are even and mostly handed out in sequence: halved, they fill the
    // buckets one after another instead of colliding on every other one.
    struct IdHash
    {
        size_t operator()(InstanceID id) const { return static_cast<uint32_t>(id) >> 1; }
    };
    // The sequence numbers of the id's newest entry and of its oldest still
    // parked when the newest was added: taking any of them forgets the id.
    // Kept in 32 bits, compared as distances from the front's (parked
    // entries span far fewer than 2^31 numbers).
    struct Record
    {
        uint32_t newest;
        uint32_t oldest;
    };
    typedef google::dense_hash_map<InstanceID, Record, IdHash> Index;

    // Ids the index cannot hold (its two reserved keys) are parked but found by nothing.
    static bool Indexable(InstanceID id);
    void Forget(InstanceID id);
    void TakeSlot(Slot& slot);
    void DropTakenFront();
    uint32_t FrontSequence32() const { return static_cast<uint32_t>(m_FrontSequence); }
    bool IsStale(const Record& record) const { return static_cast<int32_t>(record.oldest - FrontSequence32()) < 0; }
    size_t PlaceOf(const Record& record) const { return static_cast<uint32_t>(record.newest - FrontSequence32()); }
    // The buckets the index takes for that many records.
    static size_t BucketsFor(size_t records);
    // The live record of the id, or null.
    const Record* FindRecord(InstanceID id) const;
    void SweepStaleRecordsIfMany();

    // Far enough ahead for a cache line to arrive while the entries before
    // it are taken off the front and integrated.
    static constexpr size_t kFetchAhead = 48;

    StableBlockQueue<Slot> m_Slots;
    // The sequence number of m_Slots.front(); an entry's number never changes.
    uint64_t m_FrontSequence = 0;
    size_t m_LiveCount = 0;
    Index m_Index;
};

template<class Predicate>
void ThreadLoadedQueue::TakeWhere(Predicate take)
{
    // The entries taken in a run from the front leave the index by going
    // stale; only those behind an entry that stays are forgotten one by one.
    bool fromFront = true;
    m_Slots.ForEach([&](Slot& slot) {
        if (slot.taken)
            return;
        if (!take(slot))
        {
            fromFront = false;
            return;
        }
        if (fromFront)
        {
            slot.taken = true;
            --m_LiveCount;
        }
        else
            TakeSlot(slot);
    });
    DropTakenFront();
}

template<class Receive>
size_t ThreadLoadedQueue::TakeCompleteFront(size_t most, Receive receive)
{
    // As PopFront one entry at a time, in one pass: their records go stale
    // as the front moves past them.
    size_t taken = 0;
    while (taken < most && !m_Slots.empty())
    {
        Slot& slot = m_Slots.front();
        if (!slot.taken)
        {
            if (!slot.complete)
                break;
            receive(static_cast<const ThreadLoadedEntry&>(slot));
            --m_LiveCount;
            ++taken;
        }
        m_Slots.pop_front();
        ++m_FrontSequence;
        if (m_Slots.size() > kFetchAhead)
            __builtin_prefetch(&m_Slots[kFetchAhead]);
    }
    DropTakenFront();
    return taken;
}

template<class Visit>
void ThreadLoadedQueue::ForEach(Visit visit)
{
    m_Slots.ForEach([&](Slot& slot) {
        if (!slot.taken)
            visit(static_cast<ThreadLoadedEntry&>(slot));
    });
}
