#include "Runtime/Core/Utilities/BlockCopy.h"
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#include <unistd.h>
#endif

namespace
{
constexpr size_t kLineBytes = 64;
// How far ahead of the stores the destination is asked for: far enough to
// cover a miss to memory at a copy's pace, near enough that the lines are
// still in the first-level cache when the stores reach them.
constexpr size_t kPrefetchAhead = 1024;
// Smaller blocks take the plain copy: one that size may still be in the
// second-level cache, where asking ahead only costs.
constexpr size_t kSmallestFreshBlock = size_t{256} << 10;

void CopyAskingAhead(unsigned char* to, const unsigned char* from, size_t bytes)
{
    // Only lines inside the destination are asked for: a line past its end
    // belongs to another block, maybe one another thread is writing.
    const size_t prefetched = bytes - kPrefetchAhead;
    size_t offset = 0;
    for (; offset + kLineBytes <= prefetched; offset += kLineBytes)
    {
        __builtin_prefetch(to + offset + kPrefetchAhead, 1, 3);
        std::memcpy(to + offset, from + offset, kLineBytes);
    }
    std::memcpy(to + offset, from + offset, bytes - offset);
}

#if defined(__x86_64__)
// Whole lines written past the caches: no line of the destination is read
// first. The partial lines at either end take the plain copy, so nothing
// outside the destination is written; the fence makes the stores visible
// before the caller publishes the block.
__attribute__((target("avx2"))) void CopyStreaming(unsigned char* to, const unsigned char* from, size_t bytes)
{
    const size_t head = (kLineBytes - (reinterpret_cast<uintptr_t>(to) & (kLineBytes - 1))) & (kLineBytes - 1);
    std::memcpy(to, from, head);
    size_t offset = head;
    for (; offset + kLineBytes <= bytes; offset += kLineBytes)
    {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + offset));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + offset + 32));
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + offset), low);
        _mm256_stream_si256(reinterpret_cast<__m256i*>(to + offset + 32), high);
    }
    _mm_sfence();
    std::memcpy(to + offset, from + offset, bytes - offset);
}

// The smallest copy that streams: one whose block and source together
// overflow the second-level cache. Below that ordinary stores keep both
// there, and the block is in cache for whoever reads it next; above it they
// push the source out while they fill the block.
size_t SmallestStreamedCopy()
{
    if (!__builtin_cpu_supports("avx2"))
        return SIZE_MAX;
    long cache = 0;
#if defined(_SC_LEVEL2_CACHE_SIZE)
    cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
    return cache > 0 ? static_cast<size_t>(cache) / 2 : size_t{1} << 20;
}
#endif
} // namespace

void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (bytes < kSmallestFreshBlock)
    {
        std::memcpy(to, from, bytes);
        return;
    }
#if defined(__x86_64__)
    static const size_t s_SmallestStreamed = SmallestStreamedCopy();
    if (bytes >= s_SmallestStreamed)
    {
        CopyStreaming(to, from, bytes);
        return;
    }
#endif
    CopyAskingAhead(to, from, bytes);
}
