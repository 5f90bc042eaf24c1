#pragma once
#include <cstdint>

// Seconds left of a download that started at `startTime` (GetMonotonicSeconds
// clock) and has received `received` of `total` bytes, at the current rate.
// Infinity while nothing has arrived and bytes remain; NaN when the total is 0 too.
double DownloadTimeRemaining(int32_t received, int32_t total, double startTime);
// The same at the clock reading `now`.
double DownloadTimeRemainingAt(int32_t received, int32_t total, double startTime, double now);
