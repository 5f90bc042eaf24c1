#pragma once
// Fixed reachability answers for tests, installed through the product's
// reachability source seam; ResetReachabilityToMachine undoes them.
#include <atomic>
#include <cstdint>
#include "Platform/UIKit/Reachability.h"

namespace reachability_test
{
inline std::atomic<uint32_t>& FixedFlags()
{
    static std::atomic<uint32_t> flags{0};
    return flags;
}

inline bool FixedSource(uint32_t& flags)
{
    flags = FixedFlags().load();
    return true;
}

inline bool UnavailableSource(uint32_t&)
{
    return false;
}
} // namespace reachability_test

// The flags read from now on are `flags`.
inline void SetReachabilityFlagsForTesting(uint32_t flags)
{
    reachability_test::FixedFlags().store(flags);
    SetReachabilitySource(&reachability_test::FixedSource);
}

// The flags cannot be read from now on.
inline void SetReachabilityUnavailableForTesting()
{
    SetReachabilitySource(&reachability_test::UnavailableSource);
}
