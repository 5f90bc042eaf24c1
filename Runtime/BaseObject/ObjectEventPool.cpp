#include "Runtime/BaseObject/ObjectEventPool.h"
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Object events are a main-thread affair, so the pool needs no lock.
PoolAllocator* s_EventPool = nullptr;

void CreateEventPool()
{
    void* memory = ORVEL_MALLOC(kMemManager, sizeof(PoolAllocator));
    if (memory != nullptr)
        s_EventPool = new (memory) PoolAllocator(false, "EventManager", sizeof(ObjectEventEntry), 4096, kMemPoolAlloc);
}

void DestroyEventPool()
{
    if (s_EventPool == nullptr)
        return;
    s_EventPool->~PoolAllocator();
    ORVEL_FREE(kMemManager, s_EventPool);
    s_EventPool = nullptr;
}

RegisterStartupShutdown s_RegisterEventPool(CreateEventPool, DestroyEventPool, 0);
} // namespace

ObjectEventEntry* AllocateObjectEventEntry()
{
    ORVEL_GUARD(s_EventPool != nullptr, "Object events are not available before the engine has started", nullptr);
    return static_cast<ObjectEventEntry*>(s_EventPool->Allocate());
}

void FreeObjectEventEntry(ObjectEventEntry* entry)
{
    if (entry != nullptr && s_EventPool != nullptr)
        s_EventPool->Deallocate(entry);
}
