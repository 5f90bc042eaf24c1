#pragma once
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Threads/Semaphore.h"

class Thread;
struct JobGroupSlot;

// A job: called with its user data; the pointer-sized result is stored
// through resultSlot when that is not null.
typedef void* (*JobFunction)(void* userData);

struct QueuedJob
{
    JobFunction function;
    void* userData;
    void** resultSlot;
};

// The engine's one pool of worker threads. A caller reserves a group for n
// jobs, queues at most n jobs into it and completes it, all from one thread:
//
//   int group = scheduler->ReserveGroup(count);
//   for (...) scheduler->QueueJob(group, Skin, &meshes[i], nullptr);
//   scheduler->CompleteGroup(group);  // helps, returns when all finished
//
// Without workers every job runs at once on the queuing thread.
class JobScheduler
{
public:
    enum { kMaxWorkers = 128, kDefaultGroupCount = 16 };

    // firstProcessor -1: no processor preference for the workers.
    JobScheduler(int workerCount, int groupCount, int firstProcessor);
    // The workers run the jobs of groups never completed (logged) before they
    // stop: no accepted job is dropped.
    ~JobScheduler();
    JobScheduler(const JobScheduler&) = delete;
    JobScheduler& operator=(const JobScheduler&) = delete;

    // The group id, or -1 (logged) when every group is taken or the records
    // for jobCount jobs cannot be allocated.
    int ReserveGroup(int jobCount);
    // False (logged) for an unknown or unreserved group and beyond the
    // reserved job count; the job then does not run.
    bool QueueJob(int group, JobFunction function, void* userData, void** resultSlot);
    // Queues `count` jobs at once, as many QueueJob calls would, but makes
    // them visible to the workers together: one update of the group's
    // counters and at most one wake-up call instead of one each per job, so
    // the caller is done queuing before the workers contend with it. All or
    // nothing: a job without a function, a bad group or more jobs than the
    // reservation leaves are refused (logged) and none of them runs.
    bool QueueJobs(int group, const QueuedJob* jobs, int count);
    // Runs the group's untaken jobs on this thread, returns once every job
    // has finished (every result slot is written) and frees the group.
    void CompleteGroup(int group);

    int GetWorkerCount() const { return m_WorkerCount; }
    int GetGroupCount() const { return m_GroupCount; }

private:
    friend class JobSchedulerTestAccess;

    int TryReserveGroup(int jobCount, bool acceptAttachedGroups);
    // The calling thread's share of every group: a worker's own index, the
    // last share for any other thread.
    int CallingShare() const;
    // Takes from the thread's own share first, then from the others'; may
    // first wait briefly for the own share when it is still being queued.
    QueuedJob* TakeGroupJob(int group, int share, bool mayWaitForOwnShare);
    bool OwnShareIsComing(int group, int share) const;
    QueuedJob* TakeAnyJob(int& currentGroup, int share);
    void RunJob(const QueuedJob& job, int group);
    void WakeWorkers(int count);
    void WakeForUntakenJobs(int group);
    // After jobs [first, queued) of a group became visible: the workers to wake.
    void WakeForQueuedJobs(JobGroupSlot& slot, int32_t first, int32_t queued);
    void SleepUntilWoken();
    // Polls for jobs a short while before a worker goes to sleep; true when
    // some came.
    bool PollForJobs();
    void WaitForGroupJobs(JobGroupSlot& slot);
    bool HasUntakenJobs() const;
    bool IsReservedGroup(int group) const;
    static void* WorkerThreadMain(void* scheduler);

    JobGroupSlot* m_Groups;
    int32_t m_GroupCount;
    int32_t m_WorkerCount;
    // Shares of a group: one per worker and one for the completing thread.
    int32_t m_ShareCount;
    // Workers that have taken their share index.
    std::atomic<int32_t> m_StartedWorkers;
    Thread* m_Threads;
    std::atomic<bool> m_Quit;
    // Each of the following on a cache line of its own: workers spinning on
    // the lock as they arrive at a group must not slow down the queuing
    // thread reading the wake-up counters, nor every take reading the
    // active group.
    alignas(64) SemaphoreLock m_GroupLock;
    // Workers announced asleep and not yet claimed by a wake-up.
    alignas(64) std::atomic<int32_t> m_SleepingWorkers;
    // Claimed and not yet awake, or polling for jobs: workers that will look
    // at the groups soon without being woken.
    std::atomic<int32_t> m_ArrivingWorkers;
    // One per claimed sleeper; a sleeping worker waits on it until it takes
    // one. Waking any number of workers is one call.
    std::atomic<int32_t> m_WakeTickets;
    alignas(64) std::atomic<int32_t> m_ActiveGroup;
};

// The worker count for a device: one processor is left to the thread that
// queues and completes the work; at most kMaxWorkers, never negative.
int JobWorkerCountForProcessors(int processors);

// Engine start and shutdown create and destroy the global scheduler.
void StartJobScheduler();
// As StartJobScheduler with a given number of workers (0: every job runs on
// the queuing thread); for tests that compare worker counts.
void StartJobSchedulerWithWorkers(int workerCount);
void StopJobScheduler();
// The global scheduler; null before StartJobScheduler and after StopJobScheduler.
JobScheduler* AccessJobScheduler();
