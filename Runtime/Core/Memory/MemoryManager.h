#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/MemoryLabels.h"

class BaseAllocator;
class MemoryManager;

// Option bit 0: the request may fail; a failure then returns null silently.
enum AllocateOptions : int32_t
{
    kAllocateOptionNone = 0,
    kAllocateOptionReturnNullIfOutOfMemory = 1,
};

void* AllocateWithLabel(size_t size, int align, MemoryLabel label, int options, const char* file, int line);
void* ReallocateWithLabel(void* p, size_t size, int align, MemoryLabel label, int options, const char* file, int line);
void FreeWithLabel(void* p, MemoryLabel label);

// Class factories and labelled new-expressions; the root flag is ignored.
void* LabelledNew(size_t size, MemoryLabel label, bool root, int align, const char* file, int line);
void LabelledDelete(void* p, MemoryLabel label);

MemoryManager& AccessMemoryManager();
void MemoryManagerThreadInitialize(size_t stackSize = 0);
void MemoryManagerThreadCleanup();

// The register of graphics memory allocated outside the allocators.
void TrackGpuAllocation(const void* address, size_t size, const void* related, const char* file, int line);
void UntrackGpuAllocation(const void* address);

// Engine call sites pass an empty file text and their own line.
#define ORVEL_MALLOC(label, size) AllocateWithLabel(size, 16, label, kAllocateOptionNone, "", __LINE__)
#define ORVEL_MALLOC_ALIGNED(label, size, align) AllocateWithLabel(size, align, label, kAllocateOptionNone, "", __LINE__)
#define ORVEL_REALLOC(label, p, size) ReallocateWithLabel(p, size, 16, label, kAllocateOptionNone, "", __LINE__)
#define ORVEL_FREE(label, p) FreeWithLabel(p, label)
