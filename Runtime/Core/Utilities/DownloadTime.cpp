/*
 * Estimates the seconds left of a download from the average rate since its start.
 */
#include "Runtime/Core/Utilities/DownloadTime.h"
#include "Platform/System/PlatformSystem.h"

double DownloadTimeRemaining(int32_t received, int32_t total, double startTime)
{
    return DownloadTimeRemainingAt(received, total, startTime, GetMonotonicSeconds());
}

double DownloadTimeRemainingAt(int32_t received, int32_t total, double startTime, double now)
{
    double elapsed = now - startTime;
    // The floor keeps the rate finite when hardly any time has passed: 500 of 1500 bytes after
    // 0.05 s count as 5000 per second, so 0.2 s remain.
    if (elapsed < 0.1)
        elapsed = 0.1;
    const double rate = static_cast<double>(received) / elapsed;
    // The difference wraps like the 32-bit counts it is made of.
    int32_t remaining = static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(received));
    if (remaining < 0)
        remaining = 0;
    return static_cast<double>(remaining) / rate;
}
