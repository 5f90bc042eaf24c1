#pragma once

// Starts fetching the cache line holding `address` for a read soon after.
// The empty volatile statement matters: without it the compiler may judge a
// helper that only prefetches to have no effect and drop the calls to it.
inline void PrefetchForRead(const void* address)
{
    __builtin_prefetch(address);
    asm volatile("" : : "r"(address));
}
