/*
 * Counts nested requests in one atomic; generation is on while the count is above zero.
 */
#include "Platform/UIKit/DeviceOrientationNotifications.h"
#include <atomic>

namespace
{
std::atomic<int> s_Requests{0};
}

void BeginGeneratingDeviceOrientationNotifications()
{
    ++s_Requests;
}

void EndGeneratingDeviceOrientationNotifications()
{
    int requests = s_Requests.load();
    // Stops at zero, so a surplus end cannot cancel out a later begin. A failed exchange reloads
    // the count and tries again.
    while (requests > 0 && !s_Requests.compare_exchange_weak(requests, requests - 1))
    {
    }
}

bool IsGeneratingDeviceOrientationNotifications()
{
    return s_Requests.load() > 0;
}
