/*
 * Keeps a map from address to size and origin for graphics memory, plus a running total of the
 * sizes. Both live in one GpuRegister and are touched only under its mutex, and the total equals
 * the sum of the sizes in the map. Tracking adds an entry once per address, untracking removes it,
 * and the queries read under the same lock. The map is created by the first tracked allocation, so
 * lookups treat a null map as empty.
 */
#include "Runtime/Core/Memory/GpuMemoryRegister.h"
#include <functional>
#include <map>
#include <new>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// The register's nodes are charged to "MemoryProfiler".
template<class T>
struct ProfilerAllocator
{
    typedef T value_type;
    ProfilerAllocator() = default;
    // std::map rebinds the allocator to its own node type and converts through this constructor.
    template<class U>
    ProfilerAllocator(const ProfilerAllocator<U>&) {}

    // Containers expect an exception rather than null; TrackGpuAllocation catches it.
    T* allocate(size_t n)
    {
        void* p = AllocateWithLabel(n * sizeof(T), 16, kMemMemoryProfiler, kAllocateOptionNone, "", __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, kMemMemoryProfiler); }

    template<class U>
    bool operator==(const ProfilerAllocator<U>&) const { return true; }
};

// std::less orders unrelated pointers consistently, which the built-in comparison does not
// promise.
typedef std::map<const void*, GpuAllocationInfo, std::less<const void*>,
                 ProfilerAllocator<std::pair<const void* const, GpuAllocationInfo>>>
    GpuAllocationMap;

struct GpuRegister
{
    Mutex mutex;
    GpuAllocationMap* map = nullptr;
    uint64_t total = 0;
};

// Built on first use and never destroyed, so graphics resources released
// from other static destructors still find it.
GpuRegister& Register()
{
    alignas(GpuRegister) static unsigned char storage[sizeof(GpuRegister)];
    // The static is a pointer into raw storage, so no destructor is registered for the object.
    static GpuRegister* instance = new (storage) GpuRegister();
    return *instance;
}
} // namespace

void TrackGpuAllocation(const void* address, size_t size, const void* related, const char* file, int line)
{
    if (file == nullptr)
        file = "";
    // Holds a copy of the first entry so the error can be logged after the mutex is released.
    GpuAllocationInfo existing;
    bool duplicate = false;
    {
        GpuRegister& reg = Register();
        MutexLock lock(reg.mutex);
        if (reg.map == nullptr)
            reg.map = new GpuAllocationMap();
        if (reg.map == nullptr)
            return;
        try
        {
            // The file pointer is stored, not the text, so the string must outlive the entry.
            auto inserted = reg.map->emplace(address, GpuAllocationInfo{size, related != nullptr ? related : address, file, line});
            duplicate = !inserted.second;
            if (duplicate)
                existing = inserted.first->second;
            else
                reg.total += size;
        }
        catch (const std::bad_alloc&)
        {
            // The memory manager has reported the failure; the entry is not kept.
            return;
        }
    }
    // The first registration stays as it was and the total keeps its size only.
    if (duplicate)
    {
        // Made while the device allocates the buffer: scripts hear of it
        // once that call has returned.
        AllocationReportScope report;
        ErrorString(FormatString("allocation 0x%p already registered @ %s:l%d size %d; now calling from %s:l%d size %d?",
                                 address, existing.file, existing.line, static_cast<int>(existing.size), file, line,
                                 static_cast<int>(size)));
    }
}

void UntrackGpuAllocation(const void* address)
{
    if (address == nullptr)
        return;
    GpuRegister& reg = Register();
    MutexLock lock(reg.mutex);
    if (reg.map == nullptr)
        return;
    auto found = reg.map->find(address);
    if (found == reg.map->end())
        return;
    // found is invalid after erase, so the size is taken off first.
    reg.total -= found->second.size;
    reg.map->erase(found);
}

uint64_t GetTrackedGpuMemory()
{
    GpuRegister& reg = Register();
    MutexLock lock(reg.mutex);
    return reg.total;
}

size_t GetTrackedGpuAllocationCount()
{
    GpuRegister& reg = Register();
    MutexLock lock(reg.mutex);
    return reg.map != nullptr ? reg.map->size() : 0;
}

// Copies the entry under the lock, so the result stays usable if the address is untracked
// afterwards; on false info is unchanged.
bool FindTrackedGpuAllocation(const void* address, GpuAllocationInfo& info)
{
    GpuRegister& reg = Register();
    MutexLock lock(reg.mutex);
    if (reg.map == nullptr)
        return false;
    auto found = reg.map->find(address);
    if (found == reg.map->end())
        return false;
    info = found->second;
    return true;
}
