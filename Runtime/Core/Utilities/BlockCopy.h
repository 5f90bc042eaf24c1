#pragma once
#include <cstddef>
#include <cstdint>

// Copies `bytes` from `source` into a block that was just allocated and was
// most likely last written a while ago (a large array a collected heap hands
// out). Each cache line of the destination is asked for, for writing, a
// little ahead of the stores that fill it, so its misses overlap. A copy
// whose block and source together overflow the last-level cache writes its
// whole lines with streaming stores instead, where the processor has AVX2:
// none of them is read in first and they push the source out of no cache
// (the copy is then not in cache for whoever reads it next). Blocks under
// 256 KB, which may still be in the second-level cache, take memcpy. The
// regions must not overlap.
void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes);

// The same, streaming every copy of at least `smallestStreamed` bytes where
// the processor can: CopyIntoFreshBlock passes the size its rule picks for
// this machine, tests their own to reach every path.
void CopyIntoFreshBlockStreamingFrom(void* destination, const void* source, size_t bytes, size_t smallestStreamed);

// Fills a fresh block in slices, with other work on each slice between the
// copies (a search of the bytes just copied, say), the way CopyIntoFreshBlock
// fills it in one: the block's size picks the copy, and a slice that asks
// ahead asks across its own end, so the misses of the next slice overlap the
// stores of this one. Copies must stay inside the block; the source must not
// overlap it.
class FreshBlockFiller
{
public:
    FreshBlockFiller(void* block, size_t bytes);
    // With the smallest streamed copy given (tests reach every path).
    FreshBlockFiller(void* block, size_t bytes, size_t smallestStreamed);

    // Copies `bytes` from `source` to the block's bytes from `offset` on.
    void Copy(size_t offset, const void* source, size_t bytes);

private:
    enum class Way : uint8_t { Plain, AskingAhead, Streaming };
    static size_t SmallestStreamedOnThisMachine();

    unsigned char* m_Block;
    size_t m_Bytes;
    Way m_Way;
};

// Writes the destination's whole lines past the caches with streaming stores
// where the processor has AVX2 (plain memcpy elsewhere): for a block its
// writer does not read again soon, whose lines should not be read in first.
// The regions must not overlap.
void CopyPastCaches(void* destination, const void* source, size_t bytes);
