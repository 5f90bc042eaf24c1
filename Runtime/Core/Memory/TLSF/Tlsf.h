#pragma once
#include <cstddef>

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

void* TlsfMalloc(TlsfHeap* heap, size_t size);
// Grows or shrinks in place when it can, else moves. On failure null is
// returned and the old block stays valid. Null p allocates; size 0 frees.
void* TlsfRealloc(TlsfHeap* heap, void* p, size_t size);
void TlsfFree(TlsfHeap* heap, void* p);

// Usable bytes of a block (at least what was asked for).
size_t TlsfBlockSize(const void* p);
// False once the block is free again (a second free can be told apart).
bool TlsfBlockIsUsed(const void* p);
// Bytes the control structure takes from the front of the region.
size_t TlsfControlSize();
// The one free block of the heap while nothing is allocated.
size_t TlsfCapacity(const TlsfHeap* heap);

// Checks the physical chain, the free lists and the bitmaps against each
// other; true when they agree.
bool TlsfCheck(const TlsfHeap* heap);

// Calls the walker for every block in address order.
typedef void (*TlsfWalker)(void* block, size_t size, bool used, void* user);
void TlsfWalkHeap(const TlsfHeap* heap, TlsfWalker walker, void* user);
