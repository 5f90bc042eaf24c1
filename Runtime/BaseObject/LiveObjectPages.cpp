#include "Runtime/BaseObject/LiveObjectPages.h"
#include <cstdlib>
#include <new>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace LiveObjectPages
{
// Zero-filled by the loader: the system commits only the parts in use.
constinit std::atomic<Page*> g_Pages[kPageCount] = {};
constinit std::atomic<uint64_t> g_Withdrawals{0};

namespace
{
// The directory is 4 MB of native pointers: without this every script
// collection would read all of it looking for script objects.
[[maybe_unused]] const bool s_DirectoryUnscanned = Durnex::ExcludeStaticDataFromCollection(g_Pages, g_Pages + kPageCount);
} // namespace

namespace
{
// Every page ever made, and those serving no range; written under the
// table's lock.
Page* s_PagesMade = nullptr;
Page* s_FreePages = nullptr;

Page* TakePage()
{
    if (Page* page = s_FreePages)
    {
        s_FreePages = page->nextFree;
        return page;
    }
    // From the C heap, outside the memory manager: the pages outlive every
    // start and shutdown of the engine.
    void* memory = std::malloc(sizeof(Page));
    if (memory == nullptr)
        return nullptr;
    Page* page = new (memory) Page();
    for (std::atomic<Object*>& slot : page->slots)
        slot.store(nullptr, std::memory_order_relaxed);
    page->serves.store(kPageCount, std::memory_order_relaxed);
    page->liveCount = 0;
    page->nextInUse = s_PagesMade;
    s_PagesMade = page;
    return page;
}

// An empty page leaves the directory and waits for another range.
void RetirePage(Page* page, size_t pageIndex)
{
    g_Pages[pageIndex].store(nullptr, std::memory_order_relaxed);
    page->serves.store(kPageCount, std::memory_order_relaxed);
    page->nextFree = s_FreePages;
    s_FreePages = page;
}
} // namespace

bool Publish(InstanceID id, Object* object)
{
    const uint32_t key = static_cast<uint32_t>(id) >> 1;
    const size_t pageIndex = key >> kPageBits;
    Page* page = g_Pages[pageIndex].load(std::memory_order_relaxed);
    if (page == nullptr)
    {
        page = TakePage();
        ORVEL_GUARD(page != nullptr, "The instance id table could not grow its lookup pages", false);
        page->serves.store(pageIndex, std::memory_order_relaxed);
        // Release: a reader that finds the page sees its range and its
        // slots, all empty.
        g_Pages[pageIndex].store(page, std::memory_order_release);
    }
    // A reused page's new range is visible before any object of it: a
    // reader that still held the page for its old range then sees the range
    // change and answers null.
    std::atomic_thread_fence(std::memory_order_release);
    page->slots[key & (kPageSlots - 1)].store(object, std::memory_order_release);
    page->liveCount += 1;
    return true;
}

void Withdraw(InstanceID id)
{
    const uint32_t key = static_cast<uint32_t>(id) >> 1;
    const size_t pageIndex = key >> kPageBits;
    Page* page = g_Pages[pageIndex].load(std::memory_order_relaxed);
    if (page == nullptr)
        return;
    std::atomic<Object*>& slot = page->slots[key & (kPageSlots - 1)];
    if (slot.load(std::memory_order_relaxed) == nullptr)
        return;
    slot.store(nullptr, std::memory_order_release);
    g_Withdrawals.fetch_add(1, std::memory_order_relaxed);
    if (--page->liveCount == 0)
        RetirePage(page, pageIndex);
}

void WithdrawAll()
{
    g_Withdrawals.fetch_add(1, std::memory_order_relaxed);
    for (Page* page = s_PagesMade; page != nullptr; page = page->nextInUse)
    {
        const size_t pageIndex = page->serves.load(std::memory_order_relaxed);
        if (pageIndex == kPageCount)
            continue;
        for (std::atomic<Object*>& slot : page->slots)
            slot.store(nullptr, std::memory_order_release);
        page->liveCount = 0;
        RetirePage(page, pageIndex);
    }
}
} // namespace LiveObjectPages
