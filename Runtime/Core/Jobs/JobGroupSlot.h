#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Threads/Semaphore.h"

// The next job of one thread's share of a group, on a cache line of its own:
// only its owner advances it until the owner runs dry or others steal.
struct alignas(64) JobShareCursor
{
    std::atomic<int32_t> m_Next{0};
    // The owner has once waited for its share to be queued.
    std::atomic<bool> m_OwnerWaited{false};
};

// One job group of the scheduler. The counters every thread writes sit on
// lines apart from each other and from what takers only read, so a job
// queued, taken or finished does not evict the others' copies.
struct JobGroupSlot
{
    // -1 while free; once reserved 1 plus the queued jobs not yet finished.
    alignas(64) std::atomic<int32_t> m_State{-1};
    // Workers holding this group as their current one; changed under the group lock.
    alignas(64) int32_t m_AttachedWorkers = 0;
    // Jobs queued so far; raised by the queuing thread after the record is written.
    alignas(64) std::atomic<int32_t> m_QueuedCount{0};
    // Set by the queuing thread once it completes the group: no more jobs come.
    std::atomic<bool> m_Completing{false};
    // Jobs taken so far, to tell pollers whether any is left.
    alignas(64) std::atomic<int32_t> m_TakenCount{0};
    // Sized at reservation and never reallocated while the group is reserved.
    alignas(64) DynamicArray<QueuedJob> m_Jobs{kMemDynamicArray};
    // The reserved jobs are split into one contiguous share per worker and
    // one for the completing thread (the last). A thread takes from its own
    // share first, so the job at a given index, queued in the same order
    // frame after frame, keeps running on the same worker and finds its data
    // in that processor's caches; a thread whose share is done takes from
    // the others'.
    std::unique_ptr<JobShareCursor[]> m_Shares;
    // Signalled when the last outstanding job of a completing group finishes.
    Semaphore m_DoneSemaphore;
};
