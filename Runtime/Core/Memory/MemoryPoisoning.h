#pragma once
#include <cstddef>

// The engine's own pools hand out pieces of larger blocks, so AddressSanitizer
// cannot see a use after free inside them unless the pools mark freed memory
// themselves. Outside sanitizer builds these cost nothing.
//
// Which sanitizer the build runs under: GCC says so with __SANITIZE_ADDRESS__
// and __SANITIZE_THREAD__, Clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ORVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVEL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ORVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVEL_THREAD_SANITIZER 1
#endif
#endif
#ifndef ORVEL_ADDRESS_SANITIZER
#define ORVEL_ADDRESS_SANITIZER 0
#endif
#ifndef ORVEL_THREAD_SANITIZER
#define ORVEL_THREAD_SANITIZER 0
#endif

#if ORVEL_ADDRESS_SANITIZER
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
