#pragma once

// Starts fetching the cache line holding `address` for a read soon after.
// The empty volatile statement matters: without it the compiler may judge a
// helper that only prefetches to have no effect and drop the calls to it.
inline void PrefetchForRead(const void* address)
{
    __builtin_prefetch(address);
    asm volatile("" : : "r"(address));
}

// Starts taking the cache line holding `address` over for a write soon
// after: a line that another processor wrote last would, fetched for a read,
// be asked for a second time at the first write.
inline void PrefetchForWrite(const void* address)
{
#if defined(__x86_64__)
    asm volatile("prefetchw (%0)" : : "r"(address));
#else
    __builtin_prefetch(address, 1);
    asm volatile("" : : "r"(address));
#endif
}
