#include "Runtime/Core/Utilities/BlockCopy.h"
#include <algorithm>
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
    // A copy shorter than the way to the first whole line is all head.
    const size_t head =
        std::min(bytes, (kLineBytes - (reinterpret_cast<uintptr_t>(to) & (kLineBytes - 1))) & (kLineBytes - 1));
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
// overflow the last-level cache (the second-level one where the system names
// no third). A block a collected heap hands out was freed at one of its last
// collections, a few megabytes of large arrays ago: while the last-level
// cache holds that much, the block's lines are still there and ordinary
// stores asked ahead fill it faster than streaming ones, which go all the
// way to memory (a 1 MB form body 42-47 against 59-62 us, 720 KB of mesh
// positions 26-33 against 36-39 us, also with other cores copying memory).
size_t SmallestStreamedCopy()
{
    if (!__builtin_cpu_supports("avx2"))
        return SIZE_MAX;
    long cache = 0;
#if defined(_SC_LEVEL3_CACHE_SIZE)
    cache = sysconf(_SC_LEVEL3_CACHE_SIZE);
#endif
#if defined(_SC_LEVEL2_CACHE_SIZE)
    if (cache <= 0)
        cache = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
    return cache > 0 ? static_cast<size_t>(cache) / 2 : size_t{1} << 20;
}
#endif
} // namespace

void CopyIntoFreshBlockStreamingFrom(void* destination, const void* source, size_t bytes, size_t smallestStreamed)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (bytes < kSmallestFreshBlock)
    {
        std::memcpy(to, from, bytes);
        return;
    }
#if defined(__x86_64__)
    if (bytes >= smallestStreamed && __builtin_cpu_supports("avx2"))
    {
        CopyStreaming(to, from, bytes);
        return;
    }
#else
    (void)smallestStreamed;
#endif
    CopyAskingAhead(to, from, bytes);
}

void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes)
{
#if defined(__x86_64__)
    static const size_t s_SmallestStreamed = SmallestStreamedCopy();
#else
    constexpr size_t s_SmallestStreamed = SIZE_MAX;
#endif
    CopyIntoFreshBlockStreamingFrom(destination, source, bytes, s_SmallestStreamed);
}

void CopyPastCaches(void* destination, const void* source, size_t bytes)
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
    {
        CopyStreaming(static_cast<unsigned char*>(destination), static_cast<const unsigned char*>(source), bytes);
        return;
    }
#endif
    std::memcpy(destination, source, bytes);
}
