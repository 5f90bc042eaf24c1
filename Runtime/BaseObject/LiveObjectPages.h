#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

// The instance-id table's read side: every live object under its id in pages
// of atomic slots, one slot per even id, so lookups need neither the table's
// lock nor a hash probe. Ids are handed out densely (file objects upward
// from 2, run-time objects downward from -12), so pages fill. Writers hold
// the table's lock and keep these pages equal to the table; readers on any
// thread see each slot either before or after a change, never a torn one.
//
// A page whose last object leaves is taken out of the directory and kept for
// the next range of ids that needs one, so memory follows the live objects,
// not every id ever handed out. Pages are never given back to the system: a
// reader may still be in one. Each page carries the range it serves; a reader
// that finds the range changed around its read of a slot answers null, which
// is right, since the page had no object of that range when it was reused.
namespace LiveObjectPages
{
constexpr unsigned kPageBits = 12;
constexpr size_t kPageSlots = size_t(1) << kPageBits;
// Every even int32 id has a slot: (unsigned id) / 2 spans 2^31 keys.
constexpr size_t kPageCount = (size_t(1) << 31) >> kPageBits;

struct Page
{
    std::atomic<Object*> slots[kPageSlots];
    // The directory index this page serves (kPageCount while unused).
    std::atomic<size_t> serves;
    // Written under the table's lock only.
    size_t liveCount;
    Page* nextInUse;
    Page* nextFree;
};

extern constinit std::atomic<Page*> g_Pages[kPageCount];
// How many times objects have left the pages (each withdrawal and each
// emptying counts once). While it stays the same, every object found alive
// is still alive under its id, and no id has passed to another object: code
// that calls out and must learn whether the call destroyed something asks
// this instead of looking each object up again.
extern constinit std::atomic<uint64_t> g_Withdrawals;

inline uint64_t WithdrawalCount()
{
    return g_Withdrawals.load(std::memory_order_relaxed);
}

// Null for odd ids (no object ever has one) and for ids with no object.
inline Object* Find(InstanceID id)
{
    const uint32_t key = static_cast<uint32_t>(id) >> 1;
    if ((id & 1) != 0)
        return nullptr;
    const size_t pageIndex = key >> kPageBits;
    const Page* page = g_Pages[pageIndex].load(std::memory_order_acquire);
    if (page == nullptr)
        return nullptr;
    Object* object = page->slots[key & (kPageSlots - 1)].load(std::memory_order_acquire);
    // The page may have been reused for other ids since it was found.
    std::atomic_thread_fence(std::memory_order_acquire);
    return page->serves.load(std::memory_order_relaxed) == pageIndex ? object : nullptr;
}

// The caller holds the table's lock and passes an even id that has no object
// yet. False (with nothing changed) when a new page cannot be had.
bool Publish(InstanceID id, Object* object);
// The caller holds the table's lock and passes an id that has an object.
void Withdraw(InstanceID id);
// The caller holds the table's lock: empties every page.
void WithdrawAll();
} // namespace LiveObjectPages
