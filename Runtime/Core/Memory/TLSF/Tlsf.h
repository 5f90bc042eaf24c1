#pragma once
#include <cstddef>
#include <cstdint>

// A two-level segregated-fit heap over one region the caller owns. Every
// operation is O(1): free blocks sit in lists bucketed by a power of two and
// 32 linear steps within it, and two bitmaps find the first non-empty list.
// Blocks come out 8-byte aligned. The heap never locks.
struct TlsfHeap;

// The control structure lives at the start of the region. Null when the
// region cannot hold it and one minimal block.
TlsfHeap* TlsfCreate(void* memory, size_t bytes);
// Nothing is freed (the region is the caller's); the region may be reused.
void TlsfDestroy(TlsfHeap* heap);

// TlsfMalloc and TlsfFree are inline (TlsfBlocks.h).
inline void* TlsfMalloc(TlsfHeap* heap, size_t size);
// Grows or shrinks in place when it can, else moves. On failure null is
// returned and the old block stays valid. Null p allocates; size 0 frees.
void* TlsfRealloc(TlsfHeap* heap, void* p, size_t size);
inline void TlsfFree(TlsfHeap* heap, void* p);

namespace TlsfDetail
{
// A block's size word lies just below its payload: the usable size, with the
// block's free flag in bit 0 and its previous block's in bit 1. Inline here
// because a heap above asks them on every free.
inline size_t SizeWord(const void* p)
{
    return *(static_cast<const size_t*>(p) - 1);
}
inline constexpr size_t kFreeBit = 1;
inline constexpr size_t kFlagMask = 3;
// The control structure's size (checked against it where it is defined).
inline constexpr size_t kControlSize = 6536;
} // namespace TlsfDetail

// Usable bytes of a block (at least what was asked for).
inline size_t TlsfBlockSize(const void* p)
{
    return p != nullptr ? TlsfDetail::SizeWord(p) & ~TlsfDetail::kFlagMask : 0;
}
// False once the block is free again (a second free can be told apart).
inline bool TlsfBlockIsUsed(const void* p)
{
    return p != nullptr && (TlsfDetail::SizeWord(p) & TlsfDetail::kFreeBit) == 0;
}
// Bytes the control structure takes from the front of the region.
inline size_t TlsfControlSize()
{
    return TlsfDetail::kControlSize;
}
// The one free block of the heap while nothing is allocated.
size_t TlsfCapacity(const TlsfHeap* heap);

// Checks the physical chain, the free lists and the bitmaps against each
// other; true when they agree.
bool TlsfCheck(const TlsfHeap* heap);

// Calls the walker for every block in address order.
typedef void (*TlsfWalker)(void* block, size_t size, bool used, void* user);
void TlsfWalkHeap(const TlsfHeap* heap, TlsfWalker walker, void* user);

#include "Runtime/Core/Memory/TLSF/TlsfBlocks.h"
