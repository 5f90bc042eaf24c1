#pragma once
#include <pthread.h>

typedef pthread_t ThreadId;

ThreadId CurrentThreadId();
// Stores the calling thread as the main thread; done once at engine start.
void RecordMainThread();
ThreadId MainThreadId();
bool CurrentThreadIsMainThread();
// Sleeps with microsecond resolution (see the .cpp for the rounding rules).
void SleepSeconds(double seconds);
