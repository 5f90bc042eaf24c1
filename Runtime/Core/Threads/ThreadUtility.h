#pragma once
#include <ctime>
#include <pthread.h>

typedef pthread_t ThreadId;

ThreadId CurrentThreadId();
// Stores the calling thread as the main thread; done once at engine start.
void RecordMainThread();
ThreadId MainThreadId();
bool CurrentThreadIsMainThread();
// Sleeps with microsecond resolution (see the .cpp for the rounding rules).
void SleepSeconds(double seconds);

// Where SleepSeconds hands its request: nanosleep unless a replacement is
// installed (tests record the requests instead of waiting out real time).
class Sleeper
{
public:
    virtual void Sleep(const timespec& request) = 0;

protected:
    ~Sleeper() = default;
};

// Null goes back to nanosleep. The sleeper must outlive its use; install it
// while no other thread sleeps through SleepSeconds.
void SetSleeper(Sleeper* sleeper);
