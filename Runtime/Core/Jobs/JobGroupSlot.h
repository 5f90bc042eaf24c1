#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Threads/Semaphore.h"

// One job group of the scheduler.
struct JobGroupSlot
{
    // -1 while free; once reserved 1 plus the queued jobs not yet finished.
    std::atomic<int32_t> m_State{-1};
    // Workers holding this group as their current one; changed under the group lock.
    int32_t m_AttachedWorkers = 0;
    // Next job to hand out; advanced only by compare-and-swap.
    std::atomic<int32_t> m_NextJob{0};
    // Jobs queued so far; raised after the record is written.
    std::atomic<int32_t> m_QueuedCount{0};
    // Sized at reservation and never reallocated while the group is reserved.
    DynamicArray<QueuedJob> m_Jobs{kMemDynamicArray};
    // Signalled when the last outstanding job of a completing group finishes.
    Semaphore m_DoneSemaphore;
};
