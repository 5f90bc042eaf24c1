#pragma once
#include <cstddef>

// Copies `bytes` from `source` into a block that was just allocated and was
// most likely last written a while ago (a large array a collected heap hands
// out). Where the processor has AVX2 the whole lines of the destination are
// written with streaming stores, past the caches: none of them is read in
// first, and they push nothing out of the caches (on a busy machine the
// block is in memory, and this halves what the copy moves to and from there;
// the copy is then not in cache for whoever reads it next). Elsewhere each line
// of the destination is asked for, for writing, a little ahead of the stores
// that fill it, so its misses overlap. Blocks under 256 KB, which may still
// be in the second-level cache, take memcpy. The regions must not overlap.
void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes);
