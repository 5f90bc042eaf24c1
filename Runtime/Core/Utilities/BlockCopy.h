#pragma once
#include <cstddef>
#include <cstdint>

// Copies `bytes` from `source` into a block that was just allocated and was
// most likely last written a while ago (a large array a collected heap hands
// out). Where the processor's string copy is fast it makes the copy: it
// fills whole lines without reading them in first. Elsewhere each cache line
// of the destination is asked for, for writing, a little ahead of the stores
// that fill it, so its misses overlap. A copy whose block and source
// together overflow the last-level cache writes its whole lines with
// streaming stores instead, where the processor has AVX2: they push the
// source out of no cache (the copy is then not in cache for whoever reads it
// next). Blocks under 256 KB, which may still be in the second-level cache,
// take memcpy. The regions must not overlap.
void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes);

// Which copy fills a large fresh block: CopyIntoFreshBlock takes this
// machine's rule, tests their own to reach every way.
struct FreshBlockRule
{
    // Copies of at least this many bytes stream where the processor can.
    size_t smallestStreamed;
    // Whether the other large copies are the string copy (x86-64) rather
    // than stores asked ahead.
    bool stringStores;

    static FreshBlockRule ThisMachine();
};

// The same copy by the given rule.
void CopyIntoFreshBlockBy(const FreshBlockRule& rule, void* destination, const void* source, size_t bytes);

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
    // By the given rule (tests reach every way).
    FreshBlockFiller(void* block, size_t bytes, const FreshBlockRule& rule);

    // Copies `bytes` from `source` to the block's bytes from `offset` on.
    void Copy(size_t offset, const void* source, size_t bytes);

private:
    enum class Way : uint8_t { Plain, AskingAhead, StringStores, Streaming };

    unsigned char* m_Block;
    size_t m_Bytes;
    Way m_Way;
};

// Writes the destination's whole lines past the caches with streaming stores
// where the processor has AVX2 (plain memcpy elsewhere): for a block its
// writer does not read again soon, whose lines should not be read in first.
// The regions must not overlap.
void CopyPastCaches(void* destination, const void* source, size_t bytes);
