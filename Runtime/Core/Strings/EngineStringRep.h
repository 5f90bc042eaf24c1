#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Memory/MemoryLabels.h"

// The representation shared by every engine string kind: this header, the
// characters and a terminating 0. A string object holds the address of the
// first character.
struct EngineStringHeader
{
    uint64_t length;
    uint64_t capacity;
    // -1: may not be shared (a copy takes its own buffer), 0: one owner,
    // n: n + 1 owners. The buffer is freed when it falls below 0.
    std::atomic<int32_t> refCount;
    int32_t padding;
};
static_assert(sizeof(EngineStringHeader) == 24);

namespace engine_string_detail
{
inline constexpr size_t kHeaderSize = sizeof(EngineStringHeader);
// What the allocator is assumed to add in front of each block; the page
// rounding of large buffers counts it so whole blocks end on a page.
inline constexpr size_t kAllocatorHeaderSize = 32;
inline constexpr size_t kPageSize = 4096;
// Anything longer cannot be sized without overflow.
inline constexpr size_t kMaxLength = (size_t(1) << 48);

struct EmptyRepresentation
{
    EngineStringHeader header;
    char terminator[8];
};
// Every empty string of every kind points here; it is never written or freed.
extern EmptyRepresentation g_EmptyRepresentation;

inline char* EmptyData() { return g_EmptyRepresentation.terminator; }
inline bool IsEmptyRep(const char* data) { return data == g_EmptyRepresentation.terminator; }
inline EngineStringHeader* HeaderOf(char* data) { return reinterpret_cast<EngineStringHeader*>(data - kHeaderSize); }
inline const EngineStringHeader* HeaderOf(const char* data)
{
    return reinterpret_cast<const EngineStringHeader*>(data - kHeaderSize);
}

// The capacity to allocate for `requested` characters when the buffer held
// `oldCapacity`: at least double on growth, large buffers rounded to pages.
// Returns 0 when the size cannot be represented.
size_t ComputeCapacity(size_t requested, size_t oldCapacity);

// A new unshared buffer (length 0, count 0) under the label; null when the
// allocation fails (the memory manager has reported it) or is too large.
char* Allocate(size_t requested, size_t oldCapacity, MemoryLabel label);
// Drops one owner; the last one frees the buffer under the label.
void Release(char* data, MemoryLabel label);
// What a copy of `data` holds: the same buffer with one more owner when it may
// be shared, else a buffer of its own (the empty one when allocation fails).
char* Share(char* data, MemoryLabel label);
// A fresh buffer holding `length` characters copied from `text`; the empty
// representation for 0 characters or when allocation fails.
char* Create(const char* text, size_t length, MemoryLabel label);
} // namespace engine_string_detail
