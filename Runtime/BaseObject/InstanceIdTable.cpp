#include "Runtime/BaseObject/InstanceIdTable.h"
#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>
#include <vector>
#include "Runtime/BaseObject/InstanceIdTablePrivate.h"
#include "Runtime/BaseObject/LiveObjectPages.h"
#include "Runtime/BaseObject/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace InstanceIdMapDetail
{
std::atomic<const void*> g_NewestBuckets{nullptr};
std::atomic<size_t> g_NewestBucketCount{0};
} // namespace InstanceIdMapDetail

namespace
{
constexpr InstanceID kFirstRuntimeCounter = -10;
constexpr InstanceID kRuntimeCounterBarrier = -10000;

InstanceIdMap* s_Map = nullptr;
InstanceID s_RuntimeCounter = kFirstRuntimeCounter;
bool s_BarrierRaised = false;
bool s_WrapReported = false;

// The map's own shrinking is off: after a level's objects are destroyed it
// would shrink to its least size, only to grow through every doubling again
// while the next level loads. The table shrinks here instead, once it is
// mostly empty, and only to what the most objects since its last resize
// needed: a reload of the same size then fits without growing, and memory
// still follows the objects down.
size_t s_PeakSinceResize = 0;
bool s_ShrinkPending = false;
constexpr float kShrinkBelowLoad = 0.2f;

bool IsReservedKey(InstanceID id)
{
    return id == kInstanceIdEmptyKey || id == kInstanceIdDeletedKey;
}
} // namespace

namespace InstanceIdTableDetail
{
constinit LightMutex g_TableMutex;
}

void CreateInstanceIdTable()
{
    InstanceIdTableLock lock;
    if (s_Map != nullptr)
        return;
    // A start after a shutdown hands out run-time ids from the top again.
    s_RuntimeCounter = kFirstRuntimeCounter;
    s_BarrierRaised = false;
    s_WrapReported = false;
    void* memory = ORVEL_MALLOC(kMemBaseObject, sizeof(InstanceIdMap));
    if (memory == nullptr)
        return;
    try
    {
        // The map takes the number of entries it must hold without growing.
        InstanceIdMap* map = new (memory) InstanceIdMap(kInstanceIdTableInitialBuckets / 2 - 1);
        map->set_empty_key(kInstanceIdEmptyKey);
        map->set_deleted_key(kInstanceIdDeletedKey);
        map->min_load_factor(0.0f);
        s_Map = map;
        s_PeakSinceResize = 0;
        s_ShrinkPending = false;
    }
    catch (const std::exception&)
    {
        ORVEL_FREE(kMemBaseObject, memory);
    }
}

void DestroyInstanceIdTable()
{
    InstanceIdTableLock lock;
    if (s_Map == nullptr)
        return;
    LiveObjectPages::WithdrawAll();
    s_Map->~InstanceIdMap();
    ORVEL_FREE(kMemBaseObject, s_Map);
    s_Map = nullptr;
}

const InstanceIdMap* GetInstanceIdMap()
{
    return s_Map;
}

namespace
{
// Empties the buckets in place and enters the live entries again: what a
// rebuild at the same size does, without allocating a second bucket array
// (which would cost the allocator's bookkeeping of every block freed since,
// in the middle of the next load) or copying into it.
//
// The live entries are gathered by a walk over the raw buckets that tests no
// key with a branch: after a level is destroyed the buckets hold live, empty
// and deleted keys in no order, so the iterator's tests would mostly be
// mispredicted. Every bucket is copied to the next free row and the row kept
// only when its key is live; the rows hold at most size() + 1 copies.
void ClearDeletedMarkersInPlace()
{
    const size_t bucketCount = s_Map->bucket_count();
    const InstanceIdMap::value_type* buckets = s_Map->end().pos - bucketCount;
    std::vector<std::pair<InstanceID, Object*>> live(s_Map->size() + 1);
    size_t liveCount = 0;
    for (size_t i = 0; i < bucketCount; ++i)
    {
        const InstanceID key = buckets[i].first;
        live[liveCount] = std::pair<InstanceID, Object*>(key, buckets[i].second);
        liveCount += static_cast<size_t>(key != kInstanceIdEmptyKey) & static_cast<size_t>(key != kInstanceIdDeletedKey);
    }
    s_Map->clear_no_resize();
    for (size_t i = 0; i < liveCount; ++i)
        s_Map->insert(InstanceIdMap::value_type(live[i].first, live[i].second));
}

void ShrinkToRecentPeak()
{
    s_ShrinkPending = false;
    const size_t peak = std::max(s_PeakSinceResize, s_Map->size());
    s_PeakSinceResize = s_Map->size();
    try
    {
        // A map not given its empty key has no buckets yet: asking it the
        // count it would take allocates nothing.
        if (peak > 0 && InstanceIdMap(peak).bucket_count() == s_Map->bucket_count())
        {
            ClearDeletedMarkersInPlace();
            return;
        }
        // The map picks the least power of two that holds `peak` without
        // growing. Rebuilt even at the same size (above, in place): the
        // erased entries' markers would otherwise force a rehash in the
        // middle of the next load.
        InstanceIdMap shrunk(peak);
        if (shrunk.bucket_count() > s_Map->bucket_count())
            return;
        shrunk.set_empty_key(kInstanceIdEmptyKey);
        shrunk.set_deleted_key(kInstanceIdDeletedKey);
        shrunk.min_load_factor(0.0f);
        shrunk.insert(s_Map->begin(), s_Map->end());
        s_Map->swap(shrunk);
    }
    catch (const std::exception&)
    {
        // No memory for the smaller copy: the table keeps its size.
    }
}
} // namespace

bool InstanceIdTable::Insert(Object* object)
{
    if (object == nullptr)
        return false;
    const InstanceID id = object->GetInstanceID();
    ORVEL_GUARD(!(id == 0 || (id & 1) != 0 || IsReservedKey(id)),
                FormatString("Instance id %d cannot name an object; the object stays out of the instance id table", id), false);
    ORVEL_GUARD(s_Map != nullptr, "The instance id table does not exist before the engine has started", false);
    if (s_ShrinkPending)
        ShrinkToRecentPeak();
    try
    {
        const auto inserted = s_Map->insert(InstanceIdMap::value_type(id, object));
        ORVEL_GUARD(!(!inserted.second && inserted.first->second != object),
                    FormatString("Instance id %d is already taken by another object; the new object stays out of the instance id table", id), false);
        if (inserted.second && !LiveObjectPages::Publish(id, object))
        {
            s_Map->erase(inserted.first);
            ErrorString(FormatString("Instance id %d stays out of the instance id table", id));
            return false;
        }
        s_PeakSinceResize = std::max(s_PeakSinceResize, s_Map->size());
        // Objects of a file are mostly read in runs of its ids: the next one
        // most likely takes the next id up.
        if (inserted.second && id > 0 && id < INT_MAX - 2)
            PrefetchInstanceIdSlot(id + 2);
    }
    catch (const std::exception&)
    {
        // The allocation failure has been reported by the memory manager.
        ErrorString(FormatString("The instance id table could not grow; instance id %d stays out of it", id));
        return false;
    }
    return true;
}

bool InstanceIdTable::InsertLocked(Object* object)
{
    InstanceIdTableLock lock;
    return Insert(object);
}

void InstanceIdTable::Erase(Object* object)
{
    if (object == nullptr || s_Map == nullptr)
        return;
    const InstanceID id = object->GetInstanceID();
    if (IsReservedKey(id))
        return;
    const InstanceIdMap::iterator found = s_Map->find(id);
    if (found != s_Map->end() && found->second == object)
    {
        s_Map->erase(found);
        LiveObjectPages::Withdraw(id);
        if (static_cast<float>(s_Map->size()) < kShrinkBelowLoad * static_cast<float>(s_Map->bucket_count()))
            s_ShrinkPending = true;
    }
}

void InstanceIdTable::ForEach(Visitor visit, void* userData)
{
    if (s_Map == nullptr || visit == nullptr)
        return;
    for (InstanceIdMap::const_iterator it = s_Map->begin(); it != s_Map->end(); ++it)
        visit(it->second, userData);
}

size_t InstanceIdTable::Size()
{
    InstanceIdTableLock lock;
    return s_Map != nullptr ? s_Map->size() : 0;
}

size_t InstanceIdTable::BucketCount()
{
    InstanceIdTableLock lock;
    return s_Map != nullptr ? s_Map->bucket_count() : 0;
}

// Both read the pages, which hold exactly the table's entries (the reserved
// keys and odd ids never among them): without the lock a lookup costs what a
// lookup of the bare table costs, and it is safe on any thread.
void PrefetchInstanceIdSlot(InstanceID id)
{
    const auto* buckets = static_cast<const std::pair<const InstanceID, Object*>*>(
        InstanceIdMapDetail::g_NewestBuckets.load(std::memory_order_relaxed));
    const size_t count = InstanceIdMapDetail::g_NewestBucketCount.load(std::memory_order_relaxed);
    if (buckets != nullptr && count != 0 && (count & (count - 1)) == 0)
        PrefetchForRead(buckets + (InstanceIdHash()(id) & (count - 1)));
}

Object* FindLiveObjectUnlocked(InstanceID id)
{
    return LiveObjectPages::Find(id);
}

Object* FindLiveObject(InstanceID id)
{
    return LiveObjectPages::Find(id);
}

void ClearLiveInstanceIds(InstanceID* ids, size_t count)
{
    if (ids == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        if (FindLiveObjectUnlocked(ids[i]) != nullptr)
            ids[i] = 0;
    }
}

InstanceID TakeRuntimeInstanceIdUnlocked()
{
    bool wrapped = false;
    for (;;)
    {
        // No even id below the counter fits an int32: start again at the top.
        if (s_RuntimeCounter < INT_MIN + 2)
        {
            ORVEL_GUARD(!wrapped, "Every run-time instance id is in use; no id is handed out", 0);
            wrapped = true;
            if (!s_WrapReported)
            {
                WarningString("The run-time instance ids are used up; ids of destroyed objects are handed out again");
                s_WrapReported = true;
            }
            s_RuntimeCounter = s_BarrierRaised ? kRuntimeCounterBarrier : kFirstRuntimeCounter;
        }
        s_RuntimeCounter -= 2;
        if (FindLiveObjectUnlocked(s_RuntimeCounter) == nullptr)
            return s_RuntimeCounter;
    }
}

bool AssignRuntimeIdAndInsertUnlocked(Object* object)
{
    const InstanceID id = TakeRuntimeInstanceIdUnlocked();
    if (id == 0)
        return false;
    object->SetInstanceIdRaw(id);
    object->StampClassId();
    if (InstanceIdTable::Insert(object))
    {
        // Objects are mostly made in runs: the next one most likely takes
        // the next id down.
        PrefetchInstanceIdSlot(s_RuntimeCounter - 2);
        return true;
    }
    object->SetInstanceIdRaw(0);
    return false;
}

InstanceID GetRuntimeInstanceIdCounter()
{
    InstanceIdTableLock lock;
    return s_RuntimeCounter;
}

void SetRuntimeInstanceIdCounter(InstanceID counter)
{
    InstanceIdTableLock lock;
    // Run-time ids stay even and negative.
    s_RuntimeCounter = (counter > kFirstRuntimeCounter ? kFirstRuntimeCounter : counter) & ~1;
}

void RaiseInstanceIdCounterBarrier()
{
    InstanceIdTableLock lock;
    if (s_RuntimeCounter >= kRuntimeCounterBarrier + 1)
        s_RuntimeCounter = kRuntimeCounterBarrier;
    s_BarrierRaised = true;
}
