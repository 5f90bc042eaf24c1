#pragma once
// Shared helpers of the memory manager tests: reaching the allocators it
// built and checking what it hands out.
#include <cstdint>
#include <string>
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"

inline BaseAllocator* RegisteredAllocatorNamed(const char* name)
{
    MemoryManager& manager = AccessMemoryManager();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        if (std::string(manager.GetAllocator(i)->Name()) == name)
            return manager.GetAllocator(i);
    }
    return nullptr;
}

inline const char* OwnerName(const void* p)
{
    const BaseAllocator* owner = AccessMemoryManager().FindOwningAllocator(p);
    return owner != nullptr ? owner->Name() : "(none)";
}

inline bool IsAligned(const void* p, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}
