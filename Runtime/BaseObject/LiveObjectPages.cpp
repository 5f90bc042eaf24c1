#include "Runtime/BaseObject/LiveObjectPages.h"
#include <cstdlib>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"

namespace LiveObjectPages
{
// Zero-filled by the loader: the system commits only the parts in use.
constinit std::atomic<Page*> g_Pages[kPageCount] = {};

namespace
{
// The newest page in use; written under the table's lock.
Page* s_PagesInUse = nullptr;
} // namespace

bool Publish(InstanceID id, Object* object)
{
    const uint32_t key = static_cast<uint32_t>(id) >> 1;
    const size_t pageIndex = key >> kPageBits;
    Page* page = g_Pages[pageIndex].load(std::memory_order_relaxed);
    if (page == nullptr)
    {
        // From the C heap, outside the memory manager: the pages outlive
        // every start and shutdown of the engine.
        void* memory = std::malloc(sizeof(Page));
        if (memory == nullptr)
        {
            ErrorString("The instance id table could not grow its lookup pages");
            return false;
        }
        page = new (memory) Page();
        for (std::atomic<Object*>& slot : page->slots)
            slot.store(nullptr, std::memory_order_relaxed);
        // Release: a reader that sees the page sees it empty.
        page->nextInUse = s_PagesInUse;
        s_PagesInUse = page;
        g_Pages[pageIndex].store(page, std::memory_order_release);
    }
    // Release: a reader that finds the object finds it as it was entered.
    page->slots[key & (kPageSlots - 1)].store(object, std::memory_order_release);
    return true;
}

void Withdraw(InstanceID id)
{
    const uint32_t key = static_cast<uint32_t>(id) >> 1;
    if (Page* page = g_Pages[key >> kPageBits].load(std::memory_order_relaxed))
        page->slots[key & (kPageSlots - 1)].store(nullptr, std::memory_order_release);
}

void WithdrawAll()
{
    for (Page* page = s_PagesInUse; page != nullptr; page = page->nextInUse)
    {
        for (std::atomic<Object*>& slot : page->slots)
            slot.store(nullptr, std::memory_order_release);
    }
}
} // namespace LiveObjectPages
