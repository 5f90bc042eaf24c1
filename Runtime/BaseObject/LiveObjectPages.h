#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Object;

// The instance-id table's read side: every live object under its id in pages
// of atomic slots, one slot per even id, so lookups need neither the table's
// lock nor a hash probe. Ids are handed out densely (file objects upward
// from 2, run-time objects downward from -12), so each page fills. Writers
// hold the table's lock and keep these pages equal to the table; readers on
// any thread see each slot either before or after a change, never a torn one.
// Pages are never given back while the process runs: a reader may still be
// in one while the table is destroyed, and a later start uses them again.
namespace LiveObjectPages
{
constexpr unsigned kPageBits = 12;
constexpr size_t kPageSlots = size_t(1) << kPageBits;
// Every even int32 id has a slot: (unsigned id) / 2 spans 2^31 keys.
constexpr size_t kPageCount = (size_t(1) << 31) >> kPageBits;

struct Page
{
    std::atomic<Object*> slots[kPageSlots];
    // The pages in use, newest first, for WithdrawAll.
    Page* nextInUse;
};

extern constinit std::atomic<Page*> g_Pages[kPageCount];

// Null for odd ids (no object ever has one) and for ids with no object.
inline Object* Find(InstanceID id)
{
    const uint32_t key = static_cast<uint32_t>(id) >> 1;
    if ((id & 1) != 0)
        return nullptr;
    const Page* page = g_Pages[key >> kPageBits].load(std::memory_order_acquire);
    return page != nullptr ? page->slots[key & (kPageSlots - 1)].load(std::memory_order_acquire) : nullptr;
}

// The caller holds the table's lock and passes an even id. False (with
// nothing changed) when a new page cannot be had.
bool Publish(InstanceID id, Object* object);
// The caller holds the table's lock.
void Withdraw(InstanceID id);
// The caller holds the table's lock: empties every slot, keeps the pages.
void WithdrawAll();
} // namespace LiveObjectPages
