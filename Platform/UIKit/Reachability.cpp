/*
 * Reports whether the network looks reachable, asking an installed source function first and
 * otherwise scanning the machine's interfaces; no traffic is sent.
 */
#include "Platform/UIKit/Reachability.h"
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <sys/socket.h>

namespace
{
std::mutex s_ReachabilityLock;
ReachabilitySource s_Source = nullptr;

bool MachineFlags(uint32_t& flags)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    flags = 0;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // The null test comes first because getifaddrs lists interfaces without an address too,
        // and the family is read through that pointer below.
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
    ReachabilitySource source;
    {
        // The lock covers only the copy of the pointer, so a source may itself call
        // SetReachabilitySource without deadlocking.
        std::lock_guard<std::mutex> lock(s_ReachabilityLock);
        source = s_Source;
    }
    return source != nullptr ? source(flags) : MachineFlags(flags);
}

void SetReachabilitySource(ReachabilitySource source)
{
    std::lock_guard<std::mutex> lock(s_ReachabilityLock);
    s_Source = source;
}

void ResetReachabilityToMachine()
{
    SetReachabilitySource(nullptr);
}
