#pragma once
#include <cstdint>

// A media time: value / timescale seconds, with flags (bit 0: valid) and an
// epoch, laid out as the platform's.
struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

constexpr uint32_t kCMTimeFlagsValid = 1;

inline CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    return CMTime{value, timescale, kCMTimeFlagsValid, 0};
}
inline CMTime CMTimeZero()
{
    return CMTimeMake(0, 1);
}
inline bool CMTimeIsValid(const CMTime& time)
{
    return (time.flags & kCMTimeFlagsValid) != 0 && time.timescale > 0;
}
inline double CMTimeGetSeconds(const CMTime& time)
{
    return CMTimeIsValid(time) ? static_cast<double>(time.value) / time.timescale : 0.0;
}
// -1, 0 or 1 by the times' values in seconds (exactly, by cross-multiplying);
// an invalid time is less than every valid one.
int CMTimeCompare(const CMTime& a, const CMTime& b);
