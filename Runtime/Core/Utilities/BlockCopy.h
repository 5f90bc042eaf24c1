#pragma once
#include <cstddef>

// Copies `bytes` from `source` into a block that was just allocated and was
// most likely last written a while ago (a large array a collected heap hands
// out): each cache line of the destination is asked for, for writing, a
// little ahead of the stores that fill it, so its misses overlap instead of
// each store waiting for its own. Into a block still in cache that costs a
// tenth to a sixth more than memcpy, so blocks under 256 KB, which may still
// be in the second-level cache, take memcpy. The regions must not overlap.
void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes);
