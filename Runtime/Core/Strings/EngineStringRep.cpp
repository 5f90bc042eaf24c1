/*
 * Allocates, shares and frees the buffers behind the string class. A new buffer starts with count
 * 0 for its single owner; Share raises the count and Release lowers it, freeing below 0. Create
 * and Share turn a failed allocation into the empty representation, while Allocate reports it as
 * null. Allocation and release must name the same label.
 */
#include "Runtime/Core/Strings/EngineStringRep.h"
#include <cstring>
#include <new>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace engine_string_detail
{
// Constant-initialised, so strings built by static constructors can use it.
EmptyRepresentation g_EmptyRepresentation = {{0, 0, {0}, 0}, {0}};

size_t ComputeCapacity(size_t requested, size_t oldCapacity)
{
    if (requested > kMaxLength)
        return 0;
    size_t capacity = requested;
    const bool grows = capacity > oldCapacity;
    // Doubling applies to growth only, so copying a shared buffer for an equal or shorter text
    // gets the size asked for.
    if (grows && capacity < 2 * oldCapacity)
        capacity = 2 * oldCapacity;
    const size_t blockSize = capacity + 1 + kHeaderSize + kAllocatorHeaderSize;
    // Requesting 5000 from capacity 0 makes a block of 5057 bytes; adding 3135 gives capacity 8135
    // and a block of 8192, two pages. The outer remainder adds 0 when the block already ends on a
    // page.
    if (grows && blockSize > kPageSize)
        capacity += (kPageSize - blockSize % kPageSize) % kPageSize;
    return capacity;
}

char* Allocate(size_t requested, size_t oldCapacity, MemoryLabel label)
{
    const size_t capacity = ComputeCapacity(requested, oldCapacity);
    // A capacity of 0 is valid for a request of 0, so both values are tested.
    if (capacity == 0 && requested != 0)
    {
        LogMessage("String too long: the requested length cannot be allocated", 0, "", __LINE__, kLogModeError, 0, 0);
        return nullptr;
    }
    void* block = AllocateWithLabel(kHeaderSize + capacity + 1, 16, label, kAllocateOptionNone, "", __LINE__);
    if (block == nullptr)
        return nullptr;
    EngineStringHeader* header = new (block) EngineStringHeader{0, capacity, {0}, 0};
    char* data = reinterpret_cast<char*>(header) + kHeaderSize;
    data[0] = '\0';
    return data;
}

void Release(char* data, MemoryLabel label)
{
    if (IsEmptyRep(data))
        return;
    EngineStringHeader* header = HeaderOf(data);
    // fetch_sub returns the earlier count: from 0 or -1 the result is negative and the buffer
    // goes, from 1 another owner remains. The acquire-release order makes the other owners'
    // accesses finish before the free.
    if (header->refCount.fetch_sub(1, std::memory_order_acq_rel) - 1 < 0)
    {
        header->~EngineStringHeader();
        FreeWithLabel(header, label);
    }
}

char* Create(const char* text, size_t length, MemoryLabel label)
{
    if (length == 0)
        return EmptyData();
    char* data = Allocate(length, 0, label);
    if (data == nullptr)
        return EmptyData();
    std::memcpy(data, text, length);
    data[length] = '\0';
    HeaderOf(data)->length = length;
    return data;
}

char* Share(char* data, MemoryLabel label)
{
    if (IsEmptyRep(data))
        return data;
    EngineStringHeader* header = HeaderOf(data);
    // Relaxed order is enough, because the string being copied already holds an owner and keeps
    // the buffer alive.
    if (header->refCount.load(std::memory_order_relaxed) >= 0)
    {
        header->refCount.fetch_add(1, std::memory_order_relaxed);
        return data;
    }
    return Create(data, header->length, label);
}
} // namespace engine_string_detail
