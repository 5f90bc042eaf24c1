/*
 * Wraps a POSIX semaphore whose waits and posts go through RunSemaphoreCall, and builds
 * SemaphoreLock from it and an atomic count of holders and waiters.
 */
#include "Runtime/Core/Threads/Semaphore.h"
#include <cstdio>
#include <cstdlib>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/SemaphoreCalls.h"

void ReportSemaphoreFailure(const char* verb, int error)
{
    char message[96];
    std::snprintf(message, sizeof(message), "Failed to %s a semaphore (errno:%d)\n", verb, error);
    ErrorString(message);
}

void AbortOnSemaphoreFailure(const char* verb, int error)
{
    ReportSemaphoreFailure(verb, error);
    std::abort();
}

void PostSemaphore(sem_t* semaphore)
{
    RunSemaphoreCall("post to", [semaphore] { return sem_post(semaphore); });
}

void WaitOnSemaphore(sem_t* semaphore)
{
    RunSemaphoreCall("wait on", [semaphore] { return sem_wait(semaphore); });
}

Semaphore::Semaphore()
{
    if (sem_init(&m_Semaphore, 0, 0) != 0)
        ReportSemaphoreFailure("open", errno);
}

Semaphore::~Semaphore()
{
    if (sem_destroy(&m_Semaphore) != 0)
        ReportSemaphoreFailure("close", errno);
}

void Semaphore::Signal()
{
    PostSemaphore(&m_Semaphore);
}

void Semaphore::WaitForSignal()
{
    WaitOnSemaphore(&m_Semaphore);
}

void SemaphoreLock::Lock()
{
    // The first to arrive takes the lock without the kernel; later ones wait
    // until an Unlock hands it over.
    if (m_Count.fetch_add(1, std::memory_order_seq_cst) + 1 == 1)
        return;
    m_Semaphore.WaitForSignal();
}

bool SemaphoreLock::TryLock()
{
    // A failed exchange leaves the count alone; counting a caller that gives up would make a later
    // Unlock signal with nobody waiting.
    int32_t expected = 0;
    return m_Count.compare_exchange_strong(expected, 1, std::memory_order_seq_cst);
}

void SemaphoreLock::Unlock()
{
    if (m_Count.fetch_sub(1, std::memory_order_seq_cst) - 1 == 0)
        return;
    // With one holder and one waiter the count goes from 2 to 1, and the signal passes the lock
    // on. If it comes before the waiter sleeps, the semaphore keeps it.
    m_Semaphore.Signal();
}
