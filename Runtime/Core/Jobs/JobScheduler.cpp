#include "Runtime/Core/Jobs/JobScheduler.h"
#include <algorithm>
#include <string>
#include <thread>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Jobs/JobGroupSlot.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/SpinWait.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
const char* const kWorkerName = "OrvelWorker";
// Job arrays grow in steps of this many records and keep their storage.
const int kJobReserveStep = 256;
// A worker out of jobs polls this long before it sleeps. Waking a sleeping
// worker takes 150-500 us, and the main thread's work between two groups of
// a frame is about as long (the Animator batch's events and root motion
// between its evaluation and write stages take 100-200 us for 256 Animators,
// more when the completing thread itself slept and had to be woken): with
// 100 us a quarter of the workers slept between those stages. 500 us covers
// the gaps, so groups queued back to back find their workers awake and the
// first job starts at once without a wake-up call. Bounded by time, and far
// below a frame, so an idle scheduler's workers are asleep half a
// millisecond after its last group and an idle engine burns no processor.
const double kWorkerPollSeconds = 500e-6;
// A completing thread whose last jobs run elsewhere polls this long before it
// sleeps on the group's semaphore: a group of short jobs then ends without a
// sleep and a wake-up of its caller. It has nothing else to do meanwhile.
const double kCompletePollSeconds = 200e-6;
// Polls first spin this long with pauses, then give the processor to any
// other ready thread between looks: on a busy or oversubscribed machine a
// poller must not keep a preempted worker or the completing thread from
// running, while the first microseconds, when the next group usually comes,
// still see it at once.
const double kSpinBeforeYieldSeconds = 30e-6;
// The group lock is held for a few hundred nanoseconds at a time. A thread
// that finds it taken tries again this many times, a few pauses apart,
// before it waits in the kernel: workers arriving together at a new group
// would otherwise queue up behind one wake-up each.
const int kLockTries = 256;
const int kPausesBetweenLockTries = 8;
// A thread whose own share of a group is not queued yet waits this long for
// it before it takes others': a caller queuing jobs one by one makes a
// hundred visible in 10-20 us.
const double kOwnShareWaitSeconds = 20e-6;

// TryReserveGroup's answer when a free group's job array could not grow.
const int kNoJobStorage = -2;

JobScheduler* s_JobScheduler = nullptr;

// The scheduler whose worker this thread is, and its share index there.
thread_local const JobScheduler* t_WorkerOf = nullptr;
thread_local int t_WorkerShare = 0;

// The first job of share `share` of `shares` over `jobCount` jobs. The
// first shares take the jobs left over by an even split: the last one is
// the completing thread's, which starts on it only after queuing them all.
int32_t ShareBegin(int32_t jobCount, int share, int shares)
{
    const int32_t even = jobCount / shares;
    return even * share + std::min(share, jobCount % shares);
}

// Polls `done` until it holds (true) or `seconds` have passed (false).
template<class Done>
bool PollFor(double seconds, Done&& done)
{
    const double start = GetMonotonicSeconds();
    for (;;)
    {
        if (done())
            return true;
        const double elapsed = GetMonotonicSeconds() - start;
        if (elapsed >= seconds)
            return false;
        if (elapsed < kSpinBeforeYieldSeconds)
            PauseBetweenPolls();
        else
            std::this_thread::yield();
    }
}

// Takes the group lock, trying a while before waiting in the kernel.
void LockGroups(SemaphoreLock& lock)
{
    if (SpinningHelps())
    {
        for (int tries = 0; tries < kLockTries; ++tries)
        {
            if (lock.TryLock())
                return;
            for (int i = 0; i < kPausesBetweenLockTries; ++i)
                CpuRelax();
        }
    }
    lock.Lock();
}

// Locks the scheduler's group lock for a scope.
class GroupLock
{
public:
    explicit GroupLock(SemaphoreLock& lock) : m_Lock(lock) { LockGroups(m_Lock); }
    ~GroupLock() { m_Lock.Unlock(); }
    GroupLock(const GroupLock&) = delete;
    GroupLock& operator=(const GroupLock&) = delete;

private:
    SemaphoreLock& m_Lock;
};
} // namespace

JobScheduler::JobScheduler(int workerCount, int groupCount, int firstProcessor)
    : m_Groups(nullptr)
    , m_GroupCount(std::max(groupCount, 0))
    , m_WorkerCount(std::clamp(workerCount, 0, static_cast<int>(kMaxWorkers)))
    , m_ShareCount(m_WorkerCount + 1)
    , m_StartedWorkers(0)
    , m_Threads(nullptr)
    , m_Quit(false)
    , m_SleepingWorkers(0)
    , m_ArrivingWorkers(0)
    , m_WakeTickets(0)
    , m_ActiveGroup(0)
{
    if (m_GroupCount > 0)
        m_Groups = new JobGroupSlot[m_GroupCount];
    for (int i = 0; i < m_GroupCount; ++i)
        m_Groups[i].m_Shares.reset(new JobShareCursor[m_ShareCount]);
    if (m_WorkerCount < 1)
        return;
    m_Threads = new Thread[m_WorkerCount];
    for (int i = 0; i < m_WorkerCount; ++i)
    {
        m_Threads[i].SetName(kWorkerName);
        m_Threads[i].Start(WorkerThreadMain, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i);
    }
}

JobScheduler::~JobScheduler()
{
    // A group still reserved here is open: its caller never completed it (or
    // a running job is still filling it). Its queued jobs were accepted, so
    // the workers run every one left before they stop (see
    // WorkerThreadMain) rather than let them vanish with the scheduler. Only
    // the workers take them: a job still running may own a group of its own,
    // which no other thread may complete.
    int openGroups = 0;
    for (int i = 0; i < m_GroupCount; ++i)
        openGroups += IsReservedGroup(i) ? 1 : 0;
    if (openGroups > 0)
        ErrorString("JobScheduler: destroyed with " + std::to_string(openGroups) +
                    " job groups still open; their queued jobs run first");
    if (m_WorkerCount > 0)
    {
        m_Quit.store(true);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        // A ticket for every worker, asleep or not.
        m_ArrivingWorkers.fetch_add(m_WorkerCount);
        m_WakeTickets.fetch_add(m_WorkerCount);
        m_WakeTickets.notify_all();
        for (int i = 0; i < m_WorkerCount; ++i)
            m_Threads[i].Join(kThreadJoinRequestQuit);
        delete[] m_Threads;
    }
    delete[] m_Groups;
}

int JobScheduler::ReserveGroup(int jobCount)
{
    ORVEL_GUARD(jobCount >= 0, "JobScheduler: a job group cannot be reserved for a negative job count", -1);
    int group = TryReserveGroup(jobCount, false);
    if (group == -1)
        group = TryReserveGroup(jobCount, true);
    if (group == kNoJobStorage)
    {
        // Refused like a full set of groups: callers then run the jobs themselves.
        ErrorString("JobScheduler: no memory for a job group of " + std::to_string(jobCount) + " jobs");
        return -1;
    }
    if (group == -1)
        ErrorString("JobScheduler: too many job groups");
    return group;
}

int JobScheduler::TryReserveGroup(int jobCount, bool acceptAttachedGroups)
{
    LockGroups(m_GroupLock);
    for (int i = 0; i < m_GroupCount; ++i)
    {
        JobGroupSlot& slot = m_Groups[i];
        if (slot.m_State.load() != -1 || (!acceptAttachedGroups && slot.m_AttachedWorkers != 0))
            continue;
        slot.m_State.store(1);
        // Workers still attached from the group's last use detach as soon
        // as they find it empty; they must be gone before the array changes.
        while (slot.m_AttachedWorkers != 0)
        {
            m_GroupLock.Unlock();
            m_GroupLock.Lock();
        }
        slot.m_QueuedCount.store(0);
        slot.m_Completing.store(false, std::memory_order_relaxed);
        slot.m_TakenCount.store(0);
        for (int share = 0; share < m_ShareCount; ++share)
        {
            slot.m_Shares[share].m_Next.store(ShareBegin(jobCount, share, m_ShareCount), std::memory_order_relaxed);
            slot.m_Shares[share].m_OwnerWaited.store(false, std::memory_order_relaxed);
        }
        const size_t count = static_cast<size_t>(jobCount);
        const size_t rounded = (count + kJobReserveStep - 1) / kJobReserveStep * kJobReserveStep;
        slot.m_Jobs.Reserve(rounded);
        slot.m_Jobs.ResizeUninitialized(count);
        if (slot.m_Jobs.Capacity() < count)
            slot.m_Jobs.Reserve(count);
        // The array keeps its last size when it cannot grow: a group handed
        // out then would take jobs into records its share cursors never
        // reach, and completing it would wait for them forever.
        if (slot.m_Jobs.Size() != count)
        {
            slot.m_State.store(-1);
            m_GroupLock.Unlock();
            return kNoJobStorage;
        }
        m_GroupLock.Unlock();
        return i;
    }
    m_GroupLock.Unlock();
    return -1;
}

bool JobScheduler::IsReservedGroup(int group) const
{
    // Only the reserving thread frees its group, so this cannot change under it.
    return group >= 0 && group < m_GroupCount && m_Groups[group].m_State.load() >= 1;
}

bool JobScheduler::QueueJob(int group, JobFunction function, void* userData, void** resultSlot)
{
    ORVEL_GUARD(function != nullptr, "JobScheduler: a job needs a function", false);
    if (m_WorkerCount < 1)
    {
        void* result = function(userData);
        if (resultSlot != nullptr)
            *resultSlot = result;
        return true;
    }
    ORVEL_GUARD(IsReservedGroup(group), "Invalid job group ID", false);

    JobGroupSlot& slot = m_Groups[group];
    const int32_t index = slot.m_QueuedCount.load(std::memory_order_relaxed);
    // The array was sized at reservation; writing past it would race with
    // workers reading it, so extra jobs are refused.
    ORVEL_GUARD(!(static_cast<size_t>(index) >= slot.m_Jobs.Size()),
                "JobScheduler: more jobs queued than the group was reserved for", false);
    slot.m_State.fetch_add(1);
    slot.m_Jobs[index] = QueuedJob{function, userData, resultSlot};
    // Only this thread raises the count: a store, not a locked update, while
    // takers keep reading it.
    const int32_t queued = index + 1;
    slot.m_QueuedCount.store(queued, std::memory_order_release);
    WakeForQueuedJobs(slot, index, queued);
    return true;
}

bool JobScheduler::QueueJobs(int group, const QueuedJob* jobs, int count)
{
    ORVEL_GUARD(count >= 0, "JobScheduler: a negative number of jobs cannot be queued", false);
    ORVEL_GUARD(count == 0 || jobs != nullptr, "JobScheduler: no jobs to queue", false);
    for (int i = 0; i < count; ++i)
        ORVEL_GUARD(jobs[i].function != nullptr, "JobScheduler: a job needs a function", false);
    if (m_WorkerCount < 1)
    {
        for (int i = 0; i < count; ++i)
        {
            void* result = jobs[i].function(jobs[i].userData);
            if (jobs[i].resultSlot != nullptr)
                *jobs[i].resultSlot = result;
        }
        return true;
    }
    ORVEL_GUARD(IsReservedGroup(group), "Invalid job group ID", false);

    JobGroupSlot& slot = m_Groups[group];
    const int32_t index = slot.m_QueuedCount.load(std::memory_order_relaxed);
    ORVEL_GUARD(!(static_cast<size_t>(index) + static_cast<size_t>(count) > slot.m_Jobs.Size()),
                "JobScheduler: more jobs queued than the group was reserved for", false);
    if (count == 0)
        return true;
    slot.m_State.fetch_add(count);
    std::copy(jobs, jobs + count, slot.m_Jobs.begin() + index);
    // Workers read records only below the queued count, raised after the copy.
    const int32_t queued = index + count;
    slot.m_QueuedCount.store(queued, std::memory_order_release);
    WakeForQueuedJobs(slot, index, queued);
    return true;
}

void JobScheduler::WakeForQueuedJobs(JobGroupSlot& slot, int32_t first, int32_t queued)
{
    // The reserved count says how many jobs follow: the first ones wake the
    // workers for all of them in one go, so they arrive together and the
    // caller makes one wake-up call per group, not one per job. Later jobs
    // wake workers only when none is on its way (the workers were busy).
    if (first == 0)
        WakeWorkers(static_cast<int>(slot.m_Jobs.Size()));
    else if (m_ArrivingWorkers.load() == 0 && queued > slot.m_TakenCount.load())
        WakeWorkers(queued - std::max(first, slot.m_TakenCount.load()));
}

void JobScheduler::CompleteGroup(int group)
{
    ORVEL_GUARD(IsReservedGroup(group), "Invalid job group ID");
    JobGroupSlot& slot = m_Groups[group];
    // Threads waiting for their share of the group to be queued stop.
    slot.m_Completing.store(true, std::memory_order_relaxed);
    // Removing the reservation's own 1 lets the last job to finish signal.
    if (slot.m_State.fetch_sub(1) - 1 != 0)
    {
        if (m_ActiveGroup.load(std::memory_order_relaxed) != group)
            m_ActiveGroup.store(group, std::memory_order_relaxed);
        const int share = CallingShare();
        // Every job is queued by now: nothing to wait for.
        while (QueuedJob* job = TakeGroupJob(group, share, false))
            RunJob(*job, group);
        WaitForGroupJobs(slot);
    }
    slot.m_State.fetch_sub(1);
}

void JobScheduler::WaitForGroupJobs(JobGroupSlot& slot)
{
    // The jobs still running elsewhere are mostly moments from their end:
    // polling first spares this thread a sleep and a wake-up.
    if (slot.m_State.load() != 0 && SpinningHelps())
        PollFor(kCompletePollSeconds, [&slot] { return slot.m_State.load() == 0; });
    // The signal of the last job is taken even when the poll saw the end, so
    // that none is left over for the group's next use. The counter decides,
    // not the wake-up: a wait that failed (and returned at once) or a stale
    // signal must not end this early.
    do
        slot.m_DoneSemaphore.WaitForSignal();
    while (slot.m_State.load() != 0);
}

int JobScheduler::CallingShare() const
{
    return t_WorkerOf == this ? t_WorkerShare : m_ShareCount - 1;
}

bool JobScheduler::OwnShareIsComing(int group, int share) const
{
    // Only while the caller is queuing (it has begun and not completed the
    // group), and once per reservation: a caller that queues slowly or fewer
    // jobs than it reserved costs each thread one wait, not one per job. The
    // thread's own lines are read first, the group's state, which every
    // finished job changes, last.
    const JobGroupSlot& slot = m_Groups[group];
    const JobShareCursor& own = slot.m_Shares[share];
    const int32_t next = own.m_Next.load(std::memory_order_relaxed);
    const int32_t queued = slot.m_QueuedCount.load(std::memory_order_relaxed);
    return !own.m_OwnerWaited.load(std::memory_order_relaxed) &&
           next < ShareBegin(static_cast<int32_t>(slot.m_Jobs.Size()), share + 1, m_ShareCount) && next >= queued &&
           queued > 0 && !slot.m_Completing.load(std::memory_order_relaxed) && SpinningHelps() &&
           slot.m_State.load(std::memory_order_relaxed) >= 1;
}

QueuedJob* JobScheduler::TakeGroupJob(int group, int share, bool mayWaitForOwnShare)
{
    JobGroupSlot& slot = m_Groups[group];
    // While the caller is still queuing, the thread's own jobs are usually
    // moments away: taking another share's meanwhile would move that job and
    // its data to this processor and leave the owner short.
    if (mayWaitForOwnShare && OwnShareIsComing(group, share))
    {
        JobShareCursor& own = slot.m_Shares[share];
        own.m_OwnerWaited.store(true, std::memory_order_relaxed);
        const int32_t next = own.m_Next.load(std::memory_order_relaxed);
        PollFor(kOwnShareWaitSeconds, [&slot, next] {
            return slot.m_QueuedCount.load(std::memory_order_relaxed) > next ||
                   slot.m_Completing.load(std::memory_order_relaxed);
        });
    }
    // Records below the queued count are written (released with it).
    const int32_t queued = slot.m_QueuedCount.load(std::memory_order_acquire);
    const int32_t reserved = static_cast<int32_t>(slot.m_Jobs.Size());
    for (int tries = 0; tries < m_ShareCount; ++tries)
    {
        // Past its own share, the thread looks at the others' only when some
        // job is left: a free or finished group costs one look, not one per share.
        if (tries == 1 && slot.m_TakenCount.load(std::memory_order_relaxed) >= queued)
            return nullptr;
        const int from = (share + tries) % m_ShareCount;
        const int32_t end = std::min(ShareBegin(reserved, from + 1, m_ShareCount), queued);
        std::atomic<int32_t>& cursor = slot.m_Shares[from].m_Next;
        int32_t next = cursor.load(std::memory_order_relaxed);
        while (next < end)
        {
            if (cursor.compare_exchange_weak(next, next + 1))
            {
                slot.m_TakenCount.fetch_add(1);
                return &slot.m_Jobs[next];
            }
        }
    }
    return nullptr;
}

QueuedJob* JobScheduler::TakeAnyJob(int& currentGroup, int share)
{
    // Staying in the active group costs no lock.
    if (currentGroup != -1 && currentGroup == m_ActiveGroup.load(std::memory_order_relaxed))
    {
        if (QueuedJob* job = TakeGroupJob(currentGroup, share, true))
            return job;
    }

    {
        GroupLock lock(m_GroupLock);
        if (currentGroup != -1)
            --m_Groups[currentGroup].m_AttachedWorkers;
        currentGroup = -1;
        const int start = m_ActiveGroup.load(std::memory_order_relaxed);
        for (int tries = 0; tries < m_GroupCount; ++tries)
        {
            const int group = (start + tries) % m_GroupCount;
            // A group whose jobs for this thread are still being queued is
            // joined here and waited for once the lock is released.
            const bool comingJobs = OwnShareIsComing(group, share);
            QueuedJob* job = comingJobs ? nullptr : TakeGroupJob(group, share, false);
            if (comingJobs || job != nullptr)
            {
                ++m_Groups[group].m_AttachedWorkers;
                // Stored only when it changes: every take reads it.
                if (m_ActiveGroup.load(std::memory_order_relaxed) != group)
                    m_ActiveGroup.store(group, std::memory_order_relaxed);
                currentGroup = group;
            }
            if (job != nullptr)
                return job;
            if (comingJobs)
                break;
        }
    }
    if (currentGroup == -1)
        return nullptr;
    // Attached, the group cannot be reserved anew meanwhile.
    if (QueuedJob* job = TakeGroupJob(currentGroup, share, true))
        return job;
    // A worker out of jobs must not stay attached while it polls or sleeps.
    GroupLock lock(m_GroupLock);
    --m_Groups[currentGroup].m_AttachedWorkers;
    currentGroup = -1;
    return nullptr;
}

void JobScheduler::RunJob(const QueuedJob& job, int group)
{
    // Read the record before the counter drops: after that the group may be
    // completed and reserved again.
    const QueuedJob record = job;
    void* result = record.function(record.userData);
    if (record.resultSlot != nullptr)
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        *record.resultSlot = result;
    }
    if (m_Groups[group].m_State.fetch_sub(1) - 1 == 0)
        m_Groups[group].m_DoneSemaphore.Signal();
}

void JobScheduler::WakeWorkers(int count)
{
    // Claims up to `count` sleepers, then hands out one ticket each.
    int32_t sleeping = m_SleepingWorkers.load();
    int32_t claimed = 0;
    do
    {
        claimed = std::min(count, sleeping);
        if (claimed <= 0)
            return;
    } while (!m_SleepingWorkers.compare_exchange_weak(sleeping, sleeping - claimed));
    m_ArrivingWorkers.fetch_add(claimed);
    m_WakeTickets.fetch_add(claimed);
    // One call wakes them all; sleepers left without a ticket go back to sleep.
    if (claimed == 1)
        m_WakeTickets.notify_one();
    else
        m_WakeTickets.notify_all();
}

void JobScheduler::SleepUntilWoken()
{
    m_SleepingWorkers.fetch_add(1);
    // A job queued after the last look and before the announcement woke
    // nobody; rather than leave it to the completing thread, wake one.
    if (HasUntakenJobs())
        WakeWorkers(1);
    for (;;)
    {
        int32_t tickets = m_WakeTickets.load();
        if (tickets > 0)
        {
            if (m_WakeTickets.compare_exchange_weak(tickets, tickets - 1))
                break;
            continue;
        }
        m_WakeTickets.wait(tickets);
    }
    // Counted as arriving by whoever handed out the ticket.
    m_ArrivingWorkers.fetch_sub(1);
}

void JobScheduler::WakeForUntakenJobs(int group)
{
    // A worker taking a job while more wait than workers are on their way
    // brings in one more (workers were busy when the group was queued).
    const JobGroupSlot& slot = m_Groups[group];
    if (m_SleepingWorkers.load() <= 0)
        return;
    if (slot.m_QueuedCount.load() - slot.m_TakenCount.load() > m_ArrivingWorkers.load())
        WakeWorkers(1);
}

bool JobScheduler::PollForJobs()
{
    if (!SpinningHelps())
        return false;
    // A polling worker counts as one on its way: jobs queued meanwhile wake nobody.
    m_ArrivingWorkers.fetch_add(1);
    bool found = false;
    PollFor(kWorkerPollSeconds, [this, &found] {
        found = HasUntakenJobs();
        return found || m_Quit.load(std::memory_order_relaxed);
    });
    m_ArrivingWorkers.fetch_sub(1);
    return found;
}

bool JobScheduler::HasUntakenJobs() const
{
    for (int i = 0; i < m_GroupCount; ++i)
        if (m_Groups[i].m_TakenCount.load() < m_Groups[i].m_QueuedCount.load())
            return true;
    return false;
}

void* JobScheduler::WorkerThreadMain(void* data)
{
    JobScheduler* scheduler = static_cast<JobScheduler*>(data);
    const int share = scheduler->m_StartedWorkers.fetch_add(1);
    t_WorkerOf = scheduler;
    t_WorkerShare = share;
    int currentGroup = -1;
    for (;;)
    {
        // Once asked to quit, a worker still runs the jobs queued into
        // groups never completed, and no longer sleeps.
        const bool quitting = scheduler->m_Quit.load();
        if (quitting && !scheduler->HasUntakenJobs())
            break;
        if (QueuedJob* job = scheduler->TakeAnyJob(currentGroup, share))
        {
            scheduler->WakeForUntakenJobs(currentGroup);
            scheduler->RunJob(*job, currentGroup);
            continue;
        }
        if (quitting)
            std::this_thread::yield();
        else if (!scheduler->PollForJobs())
            scheduler->SleepUntilWoken();
    }
    if (currentGroup != -1)
    {
        GroupLock lock(scheduler->m_GroupLock);
        --scheduler->m_Groups[currentGroup].m_AttachedWorkers;
    }
    return nullptr;
}

int JobWorkerCountForProcessors(int processors)
{
    return std::clamp(processors - 1, 0, static_cast<int>(JobScheduler::kMaxWorkers));
}

void StartJobScheduler()
{
    if (s_JobScheduler != nullptr)
        return;
    s_JobScheduler = new JobScheduler(JobWorkerCountForProcessors(GetCpuCount()), JobScheduler::kDefaultGroupCount, -1);
}

void StartJobSchedulerWithWorkers(int workerCount)
{
    if (s_JobScheduler != nullptr)
        return;
    s_JobScheduler = new JobScheduler(std::clamp(workerCount, 0, static_cast<int>(JobScheduler::kMaxWorkers)),
                                      JobScheduler::kDefaultGroupCount, -1);
}

void StopJobScheduler()
{
    delete s_JobScheduler;
    s_JobScheduler = nullptr;
}

JobScheduler* AccessJobScheduler()
{
    return s_JobScheduler;
}
