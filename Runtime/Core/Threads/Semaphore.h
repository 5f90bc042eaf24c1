#pragma once
#include <atomic>
#include <cstdint>
#include <semaphore.h>

// A counting semaphore of the process, starting at 0. Waiting has no time-out.
class Semaphore
{
public:
    Semaphore();
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void Signal();
    void WaitForSignal();

private:
    sem_t m_Semaphore;
};

// A non-recursive lock that touches the kernel only under contention:
// m_Count holds the number of threads that hold or want the lock.
class SemaphoreLock
{
public:
    SemaphoreLock() : m_Count(0) {}
    SemaphoreLock(const SemaphoreLock&) = delete;
    SemaphoreLock& operator=(const SemaphoreLock&) = delete;

    void Lock();
    // Takes the lock only when nobody holds or wants it; never waits.
    bool TryLock();
    void Unlock();

private:
    std::atomic<int32_t> m_Count;
    Semaphore m_Semaphore;
};
