#pragma once

// For a thread that polls memory another thread stores to, before it falls
// back to sleeping.

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Pauses about a microsecond between two polls. Polling a cache line the
// other thread keeps storing to slows down every one of its stores; spaced
// polls let it run freely while the poller takes its work in batches.
void PauseBetweenPolls();

// False on a single processor: the other thread cannot run while this one
// polls.
bool SpinningHelps();
