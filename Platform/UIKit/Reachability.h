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

// Where the flags come from instead of the machine (a device stand-in, or a
// test's fixed answer): the source answers as GetDefaultRouteReachabilityFlags
// does. Null goes back to the machine.
typedef bool (*ReachabilitySource)(uint32_t& flags);
void SetReachabilitySource(ReachabilitySource source);
// Back to the machine's answer.
void ResetReachabilityToMachine();
