#pragma once
#include <cstddef>
#include <cstdint>

// The register of graphics memory that lives outside the allocators
// (textures, buffers): TrackGpuAllocation and UntrackGpuAllocation in
// MemoryManager.h fill it; these read it.
struct GpuAllocationInfo
{
    uint64_t size;
    // The address itself when no related address was given.
    const void* related;
    const char* file;
    int32_t line;
};

// The sum of the sizes of the registered allocations.
uint64_t GetTrackedGpuMemory();
size_t GetTrackedGpuAllocationCount();
// False when the address is not registered.
bool FindTrackedGpuAllocation(const void* address, GpuAllocationInfo& info);
