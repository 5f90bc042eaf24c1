#pragma once
#include <cstddef>

// The engine's own pools hand out pieces of larger blocks, so AddressSanitizer
// cannot see a use after free inside them unless the pools mark freed memory
// themselves. Outside sanitizer builds these cost nothing.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVEL_MEMORY_POISONING 1
inline void PoisonMemoryRegion(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void UnpoisonMemoryRegion(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
inline bool IsMemoryPoisoned(const void* p, size_t n) { return __asan_region_is_poisoned(const_cast<void*>(p), n) != nullptr; }
#else
#define ORVEL_MEMORY_POISONING 0
inline void PoisonMemoryRegion(const void*, size_t) {}
inline void UnpoisonMemoryRegion(const void*, size_t) {}
inline bool IsMemoryPoisoned(const void*, size_t) { return false; }
#endif
