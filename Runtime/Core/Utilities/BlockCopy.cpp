#include "Runtime/Core/Utilities/BlockCopy.h"
#include <cstring>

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
