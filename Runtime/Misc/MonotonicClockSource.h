#pragma once

// Where the time manager reads real time. The platform's monotonic clock
// unless a replacement is installed (tests drive a virtual clock through it).
class MonotonicClockSource
{
public:
    // Seconds on a clock that never goes backwards.
    virtual double NowSeconds() = 0;

protected:
    ~MonotonicClockSource() = default;
};

// Null goes back to the platform clock. The source must outlive its use.
void SetMonotonicClockSource(MonotonicClockSource* source);
double ReadMonotonicSeconds();
