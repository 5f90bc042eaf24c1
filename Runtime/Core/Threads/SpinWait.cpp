#include "Runtime/Core/Threads/SpinWait.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include "Platform/System/PlatformSystem.h"

namespace
{
const double kPollInterval = 1e-6;

// A pause instruction takes from a few cycles to over a hundred depending on
// the processor, so the count is measured once.
uint32_t PausesPerPollInterval()
{
    static std::atomic<uint32_t> s_Pauses{0}; // 0 until measured
    uint32_t pauses = s_Pauses.load(std::memory_order_relaxed);
    if (pauses != 0)
        return pauses;
    const uint32_t trial = 1000;
    const double start = GetMonotonicSeconds();
    for (uint32_t i = 0; i < trial; ++i)
        CpuRelax();
    const double perPause = (GetMonotonicSeconds() - start) / trial;
    pauses = perPause > 0 ? static_cast<uint32_t>(std::clamp(kPollInterval / perPause, 1.0, 1024.0)) : 64;
    s_Pauses.store(pauses, std::memory_order_relaxed);
    return pauses;
}
} // namespace

void PauseBetweenPolls()
{
    const uint32_t pauses = PausesPerPollInterval();
    for (uint32_t i = 0; i < pauses; ++i)
        CpuRelax();
}

bool SpinningHelps()
{
    static const bool s_Helps = GetCpuCount() != 1;
    return s_Helps;
}
