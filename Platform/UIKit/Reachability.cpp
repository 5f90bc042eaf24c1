#include "Platform/UIKit/Reachability.h"
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <sys/socket.h>

namespace
{
enum Mode
{
    kMachine,
    kFixed,
    kUnavailable,
};

std::mutex s_ReachabilityLock;
Mode s_Mode = kMachine;
uint32_t s_Flags = 0;

bool MachineFlags(uint32_t& flags)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    flags = 0;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const int family = entry->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
        {
            flags = kReachabilityReachable;
            break;
        }
    }
    freeifaddrs(list);
    return true;
}
} // namespace

bool GetDefaultRouteReachabilityFlags(uint32_t& flags)
{
    std::lock_guard<std::mutex> lock(s_ReachabilityLock);
    switch (s_Mode)
    {
        case kFixed:
            flags = s_Flags;
            return true;
        case kUnavailable:
            return false;
        case kMachine:
            break;
    }
    return MachineFlags(flags);
}

void SetReachabilityFlagsForTesting(uint32_t flags)
{
    std::lock_guard<std::mutex> lock(s_ReachabilityLock);
    s_Mode = kFixed;
    s_Flags = flags;
}

void SetReachabilityUnavailableForTesting()
{
    std::lock_guard<std::mutex> lock(s_ReachabilityLock);
    s_Mode = kUnavailable;
}

void ResetReachabilityToMachine()
{
    std::lock_guard<std::mutex> lock(s_ReachabilityLock);
    s_Mode = kMachine;
}
