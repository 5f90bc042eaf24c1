#include "Runtime/Core/Utilities/BlockCopy.h"
#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#include <unistd.h>
#endif

namespace
{
constexpr size_t kLineBytes = 64;
// How far ahead of the stores the destination is asked for: far enough to
// cover a miss to memory at a copy's pace, near enough that the lines are
// still in the first-level cache when the stores reach them.
constexpr size_t kPrefetchAhead = 2048;
// Smaller blocks take the plain copy: one that size may still be in the
// second-level cache, where asking ahead only costs.
constexpr size_t kSmallestFreshBlock = size_t{256} << 10;

// Asks only for lines before `end`, the end of the destination block: a line
// past it belongs to another block, maybe one another thread is writing. A
// slice of a block filled in several copies asks across its own end, so the
// next slice's misses overlap this one's stores.
void CopyAskingAhead(unsigned char* to, const unsigned char* from, size_t bytes, const unsigned char* end)
{
    const size_t reach = static_cast<size_t>(end - to);
    const size_t prefetched = reach > kPrefetchAhead ? reach - kPrefetchAhead : 0;
    size_t offset = 0;
    for (; offset + kLineBytes <= bytes; offset += kLineBytes)
    {
        if (offset < prefetched)
            __builtin_prefetch(to + offset + kPrefetchAhead, 1, 3);
        std::memcpy(to + offset, from + offset, kLineBytes);
    }
    std::memcpy(to + offset, from + offset, bytes - offset);
}

#if defined(__x86_64__)
// The processor's own string copy. Where it is fast (the enhanced string
// copy, told by the processor), a long one fills whole destination lines
// without reading them in first, yet leaves them in cache: a block out of
// the second-level cache fills nearly as fast as one in it (a 1 MB form body
// 23 against 29 us asked ahead, 720 KB of mesh positions 11.6 against 14.5).
void CopyWithStringStores(unsigned char* to, const unsigned char* from, size_t bytes)
{
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(bytes) : : "memory");
}

bool HasFastStringCopy()
{
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;
    return (ebx & (1u << 9)) != 0;
}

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
// stores (asked ahead, or the string copy) fill it faster than streaming
// ones, which go all the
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

FreshBlockFiller::FreshBlockFiller(void* block, size_t bytes, const FreshBlockRule& rule)
    : m_Block(static_cast<unsigned char*>(block)), m_Bytes(bytes), m_Way(Way::Plain)
{
    if (bytes < kSmallestFreshBlock)
        return;
#if defined(__x86_64__)
    if (bytes >= rule.smallestStreamed && __builtin_cpu_supports("avx2"))
    {
        m_Way = Way::Streaming;
        return;
    }
    if (rule.stringStores)
    {
        m_Way = Way::StringStores;
        return;
    }
#else
    (void)rule;
#endif
    m_Way = Way::AskingAhead;
}

FreshBlockFiller::FreshBlockFiller(void* block, size_t bytes) : FreshBlockFiller(block, bytes, FreshBlockRule::ThisMachine()) {}

void FreshBlockFiller::Copy(size_t offset, const void* source, size_t bytes)
{
    unsigned char* to = m_Block + offset;
    const auto* from = static_cast<const unsigned char*>(source);
    switch (m_Way)
    {
    case Way::Plain:
        std::memcpy(to, from, bytes);
        return;
    case Way::AskingAhead:
        CopyAskingAhead(to, from, bytes, m_Block + m_Bytes);
        return;
    case Way::StringStores:
#if defined(__x86_64__)
        CopyWithStringStores(to, from, bytes);
#endif
        return;
    case Way::Streaming:
#if defined(__x86_64__)
        CopyStreaming(to, from, bytes);
#endif
        return;
    }
}

FreshBlockRule FreshBlockRule::ThisMachine()
{
#if defined(__x86_64__)
    static const FreshBlockRule s_Rule{SmallestStreamedCopy(), HasFastStringCopy()};
    return s_Rule;
#else
    return FreshBlockRule{SIZE_MAX, false};
#endif
}

void CopyIntoFreshBlockBy(const FreshBlockRule& rule, void* destination, const void* source, size_t bytes)
{
    FreshBlockFiller(destination, bytes, rule).Copy(0, source, bytes);
}

void CopyIntoFreshBlock(void* destination, const void* source, size_t bytes)
{
    FreshBlockFiller(destination, bytes).Copy(0, source, bytes);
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
