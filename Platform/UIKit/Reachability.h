#pragma once
#include <cstdint>

// Reachability flag bits, as the network reachability service reports them.
enum ReachabilityFlag : uint32_t
{
    kReachabilityTransientConnection = 1u << 0,
    kReachabilityReachable = 1u << 1,
    kReachabilityConnectionRequired = 1u << 2,
    kReachabilityIsLocalAddress = 1u << 16,
    kReachabilityIsDirect = 1u << 17,
    kReachabilityIsWWAN = 1u << 18,
};

// The flags for reaching the zero IPv4 address (the internet in general).
// false when they cannot be read. By default they come from the machine:
// reachable when an interface other than loopback is up and has an address.
bool GetDefaultRouteReachabilityFlags(uint32_t& flags);

// Fixes the answer (tests, a device stand-in).
void SetReachabilityFlagsForTesting(uint32_t flags);
// Makes the flags unreadable.
void SetReachabilityUnavailableForTesting();
// Back to the machine's answer.
void ResetReachabilityToMachine();
