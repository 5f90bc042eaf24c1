#pragma once
#include <cerrno>
#include <semaphore.h>

// Logs "Failed to <verb> a semaphore (errno:<error>)" as an error.
void ReportSemaphoreFailure(const char* verb, int error);

// A wait or post that failed for any reason but a signal cannot be carried
// on from: the caller would run unguarded or a waiter would never wake.
[[noreturn]] void AbortOnSemaphoreFailure(const char* verb, int error);

// Runs call() (returning 0 or -1 with errno) until it succeeds, retrying when
// a signal interrupted it; any other failure aborts.
template<class Call>
void RunSemaphoreCall(const char* verb, Call call)
{
    for (;;)
    {
        if (call() == 0)
            return;
        const int error = errno;
        if (error != EINTR)
            AbortOnSemaphoreFailure(verb, error);
    }
}

void PostSemaphore(sem_t* semaphore);
void WaitOnSemaphore(sem_t* semaphore);
