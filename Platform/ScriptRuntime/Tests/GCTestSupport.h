#pragma once
// Shared by the tests that need the conservative collector.
#include <cstddef>

namespace TestScripts
{
// Wipes the stack area that helpers used, so stale pointers do not keep
// objects alive.
__attribute__((noinline)) inline void ScrubStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}
} // namespace TestScripts
