#include <atomic>
#include <mutex>
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/PhysicsKitAllocator.h"
#include "Runtime/Core/Memory.h"

namespace
{
std::atomic<long> g_LiveBlocks{0};

void* BulletAlignedAllocate(size_t size, int alignment) { return PhysicsKitAllocate(size, (size_t)alignment); }
void BulletAlignedFree(void* p) { PhysicsKitFree(p); }
}

void* PhysicsKitAllocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16;
    void* p = AllocateWithLabel(size == 0 ? 16 : size, (int)alignment, kMemPhysics, kAllocateOptionNone, "", __LINE__);
    if (p != nullptr)
        g_LiveBlocks.fetch_add(1, std::memory_order_relaxed);
    return p;
}

void PhysicsKitFree(void* p)
{
    if (p == nullptr)
        return;
    g_LiveBlocks.fetch_sub(1, std::memory_order_relaxed);
    FreeWithLabel(p, kMemPhysics);
}

long PhysicsKitLiveAllocationCount() { return g_LiveBlocks.load(std::memory_order_relaxed); }

// Installed once and kept for the process: blocks Bullet allocates under one
// SDK may be freed after it (its pools outlive nothing, but global caches might).
void KitInstallAllocator()
{
    static std::once_flag once;
    std::call_once(once, [] { btAlignedAllocSetCustomAligned(BulletAlignedAllocate, BulletAlignedFree); });
}
