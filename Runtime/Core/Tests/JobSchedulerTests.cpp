#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <limits>
#include <pthread.h>
#include <string>
#include <thread>
#include <time.h>
#include <vector>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Jobs/JobGroupSlot.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"

// Reaches the done semaphore of a group, to make its wait return early.
class JobSchedulerTestAccess
{
public:
    static Semaphore& DoneSemaphore(JobScheduler& scheduler, int group) { return scheduler.m_Groups[group].m_DoneSemaphore; }
    static int SleepingWorkers(const JobScheduler& scheduler) { return scheduler.m_SleepingWorkers.load(); }
};

namespace
{
using TestSupport::WaitUntil;

class JobSchedulerTest : public ::testing::Test
{
protected:
    std::vector<std::string> Errors() const { return m_Log.Errors(); }
    size_t ErrorCount(const std::string& message) const
    {
        size_t count = 0;
        for (const std::string& error : Errors())
            count += error == message;
        return count;
    }

    TestSupport::LogCapture m_Log;
};

void* CountCall(void* counter)
{
    static_cast<std::atomic<int>*>(counter)->fetch_add(1);
    return nullptr;
}

struct ThreadRecord
{
    std::thread::id ranOn;
    std::atomic<int> runs{0};
};

void* RecordThread(void* data)
{
    ThreadRecord* record = static_cast<ThreadRecord*>(data);
    record->ranOn = std::this_thread::get_id();
    record->runs.fetch_add(1);
    return nullptr;
}

// Holds a worker until released.
struct Gate
{
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    std::atomic<bool> finished{false};
    int holdMilliseconds = 0;
};

void* HoldAtGate(void* data)
{
    Gate* gate = static_cast<Gate*>(data);
    gate->started = true;
    if (gate->holdMilliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(gate->holdMilliseconds));
    while (!gate->released)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    gate->finished = true;
    return nullptr;
}

void* Square(void* value)
{
    const intptr_t v = reinterpret_cast<intptr_t>(value);
    // A little work so that workers and the completing thread overlap.
    volatile int spin = 0;
    for (int i = 0; i < 200; ++i)
        spin = spin + i;
    return reinterpret_cast<void*>(v * v);
}

// Calls visit(task folder) for each thread of this process with the given
// name; false when the thread list cannot be read or visit returns false.
template <class Visit>
bool ForEachThreadNamed(const char* name, Visit&& visit)
{
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return false;
    bool read = true;
    while (dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::ifstream comm(task + "/comm");
        std::string text;
        std::getline(comm, text);
        if (text == name && !visit(task))
        {
            read = false;
            break;
        }
    }
    closedir(tasks);
    return read;
}

int WorkerThreadsNamed(const char* name)
{
    int count = 0;
    if (!ForEachThreadNamed(name, [&](const std::string&) { return ++count > 0; }))
        return -1;
    return count;
}

// Seconds the threads of the given name have run, from the kernel's
// per-thread accounting; -1 when it cannot be read.
double SecondsRunByThreadsNamed(const char* name)
{
    double total = 0;
    const bool read = ForEachThreadNamed(name, [&](const std::string& task) {
        std::ifstream stat(task + "/schedstat");
        unsigned long long runNanoseconds = 0;
        if (!(stat >> runNanoseconds))
            return false;
        total += static_cast<double>(runNanoseconds) * 1e-9;
        return true;
    });
    return read ? total : -1;
}

TEST(JobWorkerCount, OneProcessorIsLeftToTheCaller)
{
    const int cases[][2] = {{-3, 0}, {0, 0}, {1, 0}, {2, 1}, {8, 7}, {128, 127}, {129, 128}, {200, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(JobWorkerCountForProcessors(c[0]), c[1]) << c[0] << " processors";
}

TEST_F(JobSchedulerTest, GlobalSchedulerFollowsTheProcessorCount)
{
    EXPECT_EQ(AccessJobScheduler(), nullptr);
    StartJobScheduler();
    JobScheduler* scheduler = AccessJobScheduler();
    ASSERT_NE(scheduler, nullptr);
    EXPECT_EQ(scheduler->GetWorkerCount(), JobWorkerCountForProcessors(GetCpuCount()));
    EXPECT_EQ(scheduler->GetGroupCount(), 16);
    StopJobScheduler();
    EXPECT_EQ(AccessJobScheduler(), nullptr);
}

TEST_F(JobSchedulerTest, WorkersAreNamedAndJoined)
{
    ASSERT_EQ(WorkerThreadsNamed("OrvelWorker"), 0);
    {
        JobScheduler scheduler(3, 16, -1);
        EXPECT_TRUE(WaitUntil([] { return WorkerThreadsNamed("OrvelWorker") == 3; }));
    }
    // Joined threads have ended, but the kernel may list a finished task
    // in /proc for a moment longer.
    EXPECT_TRUE(WaitUntil([] { return WorkerThreadsNamed("OrvelWorker") == 0; }));
}

TEST_F(JobSchedulerTest, WithoutWorkersJobsRunAtOnceOnTheCaller)
{
    JobScheduler scheduler(0, 16, -1);
    EXPECT_EQ(scheduler.GetWorkerCount(), 0);
    EXPECT_EQ(WorkerThreadsNamed("OrvelWorker"), 0);

    const int group = scheduler.ReserveGroup(2);
    ASSERT_NE(group, -1);
    ThreadRecord record;
    void* result = nullptr;
    EXPECT_TRUE(scheduler.QueueJob(group, RecordThread, &record, nullptr));
    EXPECT_EQ(record.runs, 1);
    EXPECT_EQ(record.ranOn, std::this_thread::get_id());
    EXPECT_TRUE(scheduler.QueueJob(group, Square, reinterpret_cast<void*>(7), &result));
    EXPECT_EQ(reinterpret_cast<intptr_t>(result), 49);
    // The group id is not looked at on this path.
    EXPECT_TRUE(scheduler.QueueJob(-1, RecordThread, &record, nullptr));
    EXPECT_EQ(record.runs, 2);
    scheduler.CompleteGroup(group);

    EXPECT_TRUE(Errors().empty());
    scheduler.CompleteGroup(-1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Invalid job group ID"});
}

TEST_F(JobSchedulerTest, SeventeenthGroupIsRefused)
{
    JobScheduler scheduler(2, 16, -1);
    std::vector<int> groups;
    for (int i = 0; i < 16; ++i)
        groups.push_back(scheduler.ReserveGroup(4));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(groups[i], i);
    EXPECT_TRUE(Errors().empty());

    const int refused = scheduler.ReserveGroup(4);
    EXPECT_EQ(refused, -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"JobScheduler: too many job groups"});

    // A user that goes on with -1 gets refusals, and its jobs never run.
    std::atomic<int> runs{0};
    EXPECT_FALSE(scheduler.QueueJob(refused, CountCall, &runs, nullptr));
    scheduler.CompleteGroup(refused);
    EXPECT_EQ(ErrorCount("Invalid job group ID"), 2u);

    for (int group : groups)
        scheduler.CompleteGroup(group);
    EXPECT_EQ(runs, 0);
    // Completed groups are free again.
    EXPECT_EQ(scheduler.ReserveGroup(1), 0);
}

TEST_F(JobSchedulerTest, InvalidGroupIdsAreRefused)
{
    JobScheduler scheduler(1, 16, -1);
    std::atomic<int> runs{0};
    for (int bad : {16, -1, 1000})
    {
        EXPECT_FALSE(scheduler.QueueJob(bad, CountCall, &runs, nullptr)) << bad;
        scheduler.CompleteGroup(bad);
    }
    // A group that was never reserved, or is already completed, is no better.
    EXPECT_FALSE(scheduler.QueueJob(3, CountCall, &runs, nullptr));
    const int group = scheduler.ReserveGroup(1);
    scheduler.CompleteGroup(group);
    EXPECT_FALSE(scheduler.QueueJob(group, CountCall, &runs, nullptr));
    scheduler.CompleteGroup(group);

    EXPECT_EQ(ErrorCount("Invalid job group ID"), 9u);
    EXPECT_EQ(Errors().size(), 9u);
    EXPECT_EQ(runs, 0);
    // Nothing was left half-reserved by the refusals.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scheduler.ReserveGroup(1), i);
}

TEST_F(JobSchedulerTest, BadArgumentsAreLoggedNotRun)
{
    for (int workers : {0, 2})
    {
        m_Log.Clear();
        JobScheduler scheduler(workers, 16, -1);
        EXPECT_EQ(scheduler.ReserveGroup(-1), -1);
        const int group = scheduler.ReserveGroup(1);
        EXPECT_EQ(group, 0);
        EXPECT_FALSE(scheduler.QueueJob(group, nullptr, nullptr, nullptr));
        scheduler.CompleteGroup(group);
        EXPECT_EQ(Errors().size(), 2u) << workers << " workers";
    }
}

TEST_F(JobSchedulerTest, EmptyGroupCompletesAtOnce)
{
    JobScheduler scheduler(2, 16, -1);
    for (int round = 0; round < 3; ++round)
    {
        const int group = scheduler.ReserveGroup(0);
        EXPECT_EQ(group, 0);
        scheduler.CompleteGroup(group);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(JobSchedulerTest, ResultSlotsAreFilledWhenCompleteGroupReturns)
{
    JobScheduler scheduler(3, 16, -1);
    const int kJobs = 1000;
    std::vector<void*> results(kJobs);
    for (int round = 0; round < 20; ++round)
    {
        std::fill(results.begin(), results.end(), nullptr);
        const int group = scheduler.ReserveGroup(kJobs);
        ASSERT_NE(group, -1);
        for (intptr_t i = 0; i < kJobs; ++i)
        {
            // Every tenth job has no slot: it stores nothing.
            void** slot = i % 10 == 0 ? nullptr : &results[i];
            ASSERT_TRUE(scheduler.QueueJob(group, Square, reinterpret_cast<void*>(i + round), slot));
        }
        scheduler.CompleteGroup(group);
        for (intptr_t i = 0; i < kJobs; ++i)
        {
            const intptr_t expected = i % 10 == 0 ? 0 : (i + round) * (i + round);
            ASSERT_EQ(reinterpret_cast<intptr_t>(results[i]), expected) << "job " << i << " round " << round;
        }
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(JobSchedulerTest, EveryJobRunsExactlyOnce)
{
    JobScheduler scheduler(3, 16, -1);
    const int kJobs = 5000;
    std::vector<std::atomic<int>> runs(kJobs);
    const int group = scheduler.ReserveGroup(kJobs);
    for (int i = 0; i < kJobs; ++i)
        ASSERT_TRUE(scheduler.QueueJob(group, CountCall, &runs[i], nullptr));
    scheduler.CompleteGroup(group);
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(runs[i].load(), 1) << "job " << i;
}

TEST_F(JobSchedulerTest, TheCompletingThreadRunsJobsNobodyTook)
{
    JobScheduler scheduler(1, 16, -1);
    Gate gate;
    const int held = scheduler.ReserveGroup(1);
    ASSERT_TRUE(scheduler.QueueJob(held, HoldAtGate, &gate, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return gate.started.load(); })) << "the worker never took the job";

    // The only worker is busy: the completing thread must run them all.
    const int group = scheduler.ReserveGroup(50);
    std::vector<ThreadRecord> records(50);
    for (ThreadRecord& record : records)
        ASSERT_TRUE(scheduler.QueueJob(group, RecordThread, &record, nullptr));
    scheduler.CompleteGroup(group);
    for (const ThreadRecord& record : records)
    {
        EXPECT_EQ(record.runs, 1);
        EXPECT_EQ(record.ranOn, std::this_thread::get_id());
    }
    EXPECT_FALSE(gate.finished);

    gate.released = true;
    scheduler.CompleteGroup(held);
    EXPECT_TRUE(gate.finished);
}

TEST_F(JobSchedulerTest, WorkersAndTheCompletingThreadShareTheWork)
{
    JobScheduler scheduler(2, 16, -1);
    // Both workers sit at a gate, so only the completing thread can take the
    // rest of the group; the gates open once it has run some of it.
    Gate gates[2];
    const int group = scheduler.ReserveGroup(202);
    for (Gate& gate : gates)
        ASSERT_TRUE(scheduler.QueueJob(group, HoldAtGate, &gate, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return gates[0].started.load() && gates[1].started.load(); }));
    std::vector<ThreadRecord> records(200);
    for (ThreadRecord& record : records)
        ASSERT_TRUE(scheduler.QueueJob(group, RecordThread, &record, nullptr));
    std::thread opener([&] {
        WaitUntil([&] { return records.back().runs.load() > 0; });
        for (Gate& gate : gates)
            gate.released = true;
    });
    scheduler.CompleteGroup(group);
    opener.join();
    for (const Gate& gate : gates)
        EXPECT_TRUE(gate.finished);
    size_t onCaller = 0;
    for (const ThreadRecord& record : records)
    {
        EXPECT_EQ(record.runs, 1);
        onCaller += record.ranOn == std::this_thread::get_id();
    }
    // The caller helps; the queue is not left to the workers alone.
    EXPECT_EQ(onCaller, records.size());
}

// Each job of a wave waits until every thread of the scheduler holds one,
// so no thread can take a second before the others took their first.
struct Wave
{
    int threads = 0;
    std::atomic<int> arrived{0};
    std::atomic<bool> timedOut{false};
};

struct WaveJob
{
    Wave* wave;
    std::atomic<bool> inFirstWave{false};
    std::thread::id ranOn;
};

void* JoinWave(void* data)
{
    WaveJob* job = static_cast<WaveJob*>(data);
    job->ranOn = std::this_thread::get_id();
    Wave& wave = *job->wave;
    if (wave.arrived.load() >= wave.threads)
        return nullptr;
    job->inFirstWave = true;
    wave.arrived.fetch_add(1);
    if (!WaitUntil([&] { return wave.arrived.load() >= wave.threads; }))
        wave.timedOut = true;
    return nullptr;
}

// A group is split into one share per worker and a last one for the
// completing thread, each taken from first: the first job every thread takes
// is the first of its own share, and a job at the same index runs on the same
// thread group after group, where its data is still in that processor's cache.
TEST_F(JobSchedulerTest, EveryThreadStartsOnItsOwnShareOfTheGroup)
{
    const int kWorkers = 3;
    const int kJobsPerShare = 3;
    const int kJobs = (kWorkers + 1) * kJobsPerShare;
    JobScheduler scheduler(kWorkers, 16, -1);
    std::vector<std::thread::id> firstRound;
    for (int round = 0; round < 2; ++round)
    {
        Wave wave;
        wave.threads = kWorkers + 1;
        std::vector<WaveJob> jobs(kJobs);
        std::vector<QueuedJob> records;
        for (WaveJob& job : jobs)
        {
            job.wave = &wave;
            records.push_back(QueuedJob{JoinWave, &job, nullptr});
        }
        const int group = scheduler.ReserveGroup(kJobs);
        ASSERT_TRUE(scheduler.QueueJobs(group, records.data(), kJobs));
        scheduler.CompleteGroup(group);
        ASSERT_FALSE(wave.timedOut) << "round " << round << ": a thread never came";
        for (int i = 0; i < kJobs; ++i)
            EXPECT_EQ(jobs[i].inFirstWave.load(), i % kJobsPerShare == 0) << "round " << round << ", job " << i;
        // The last share is the caller's.
        EXPECT_EQ(jobs[kJobs - kJobsPerShare].ranOn, std::this_thread::get_id()) << "round " << round;
        for (int share = 0; share <= kWorkers; ++share)
        {
            for (int other = 0; other < share; ++other)
                EXPECT_NE(jobs[share * kJobsPerShare].ranOn, jobs[other * kJobsPerShare].ranOn)
                    << "round " << round << ": shares " << other << " and " << share << " began on one thread";
        }
        if (round == 0)
        {
            for (int share = 0; share <= kWorkers; ++share)
                firstRound.push_back(jobs[share * kJobsPerShare].ranOn);
        }
        else
        {
            for (int share = 0; share <= kWorkers; ++share)
                EXPECT_EQ(jobs[share * kJobsPerShare].ranOn, firstRound[share]) << "share " << share << " moved";
        }
    }
    EXPECT_TRUE(Errors().empty());
}

// Jobs are written into an array sized at reservation, which workers read
// while the caller queues: writing beyond it must be refused.
TEST_F(JobSchedulerTest, QueuingBeyondTheReservedCountIsRefused)
{
    JobScheduler scheduler(2, 16, -1);
    for (int reserved : {0, 1, 3, 256})
    {
        m_Log.Clear();
        std::atomic<int> runs{0};
        const int group = scheduler.ReserveGroup(reserved);
        for (int i = 0; i < reserved; ++i)
            EXPECT_TRUE(scheduler.QueueJob(group, CountCall, &runs, nullptr));
        EXPECT_FALSE(scheduler.QueueJob(group, CountCall, &runs, nullptr)) << reserved;
        EXPECT_FALSE(scheduler.QueueJob(group, CountCall, &runs, nullptr)) << reserved;
        scheduler.CompleteGroup(group);
        EXPECT_EQ(runs, reserved);
        EXPECT_EQ(Errors().size(), 2u);
    }
}

// A reservation whose job records cannot be allocated is refused like a full
// set of groups (callers then run the jobs themselves): handing out the group
// with the array of its last use would take jobs its share cursors never reach,
// and completing it would wait forever. The group stays usable afterwards.
TEST_F(JobSchedulerTest, ReservationWithoutMemoryForItsJobsIsRefused)
{
    JobScheduler scheduler(2, 1, -1);
    std::atomic<int> runs{0};
    for (const int count : {100, 40})
    {
        m_Log.Clear();
        runs = 0;
        const int group = scheduler.ReserveGroup(count);
        ASSERT_EQ(group, 0);
        for (int i = 0; i < count; ++i)
            EXPECT_TRUE(scheduler.QueueJob(group, CountCall, &runs, nullptr));
        scheduler.CompleteGroup(group);
        EXPECT_EQ(runs, count);
        EXPECT_TRUE(Errors().empty());

        const int huge = scheduler.ReserveGroup(std::numeric_limits<int>::max());
        EXPECT_EQ(huge, -1) << "after a group of " << count;
        EXPECT_EQ(ErrorCount("JobScheduler: no memory for a job group of 2147483647 jobs"), 1u);
        EXPECT_FALSE(scheduler.QueueJob(huge, CountCall, &runs, nullptr));
        if (huge != -1)
        {
            return; // never completed: that would wait forever
        }
    }
}

// Destroying the scheduler with groups never completed (a shutdown in the
// middle of a pass) must not drop the jobs it accepted: the workers finish
// the running one and run the untaken ones, and the open groups are logged once.
TEST_F(JobSchedulerTest, DestroyingWithOpenGroupsRunsTheirJobsFirst)
{
    auto* scheduler = new JobScheduler(1, 4, -1);
    Gate gate;
    const int held = scheduler->ReserveGroup(1);
    ASSERT_TRUE(scheduler->QueueJob(held, HoldAtGate, &gate, nullptr));
    ASSERT_TRUE(WaitUntil([&] { return gate.started.load(); }));
    // The only worker is busy: nobody but the destructor can run these.
    std::atomic<int> runs{0};
    const int waiting = scheduler->ReserveGroup(20);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(scheduler->QueueJob(waiting, CountCall, &runs, nullptr));
    std::thread releaser([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.released = true;
    });
    delete scheduler;
    releaser.join();
    EXPECT_TRUE(gate.finished);
    EXPECT_EQ(runs, 20);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "JobScheduler: destroyed with 2 job groups still open; their queued jobs run first"});
}

// A wait that returns without the signal (a failed wait, a stale signal)
// must not let the caller go while a job still runs.
TEST_F(JobSchedulerTest, EarlyWakeUpDoesNotEndCompleteGroup)
{
    JobScheduler scheduler(1, 16, -1);
    for (int round = 0; round < 3; ++round)
    {
        Gate gate;
        gate.holdMilliseconds = 100;
        gate.released = true;
        const int group = scheduler.ReserveGroup(1);
        JobSchedulerTestAccess::DoneSemaphore(scheduler, group).Signal();
        ASSERT_TRUE(scheduler.QueueJob(group, HoldAtGate, &gate, nullptr));
        ASSERT_TRUE(WaitUntil([&] { return gate.started.load(); }));
        scheduler.CompleteGroup(group);
        EXPECT_TRUE(gate.finished) << "round " << round;
    }
}

TEST_F(JobSchedulerTest, OneGroupMayStayOpenWhileAnotherCompletes)
{
    JobScheduler scheduler(2, 16, -1);
    std::vector<void*> first(300), second(300);
    const int a = scheduler.ReserveGroup(300);
    const int b = scheduler.ReserveGroup(300);
    ASSERT_NE(a, b);
    for (intptr_t i = 0; i < 300; ++i)
    {
        ASSERT_TRUE(scheduler.QueueJob(a, Square, reinterpret_cast<void*>(i), &first[i]));
        ASSERT_TRUE(scheduler.QueueJob(b, Square, reinterpret_cast<void*>(i + 1), &second[i]));
    }
    scheduler.CompleteGroup(a);
    for (intptr_t i = 0; i < 300; ++i)
        ASSERT_EQ(reinterpret_cast<intptr_t>(first[i]), i * i);
    // Other work, a further group, then the open one.
    const int c = scheduler.ReserveGroup(1);
    std::atomic<int> runs{0};
    ASSERT_TRUE(scheduler.QueueJob(c, CountCall, &runs, nullptr));
    scheduler.CompleteGroup(c);
    EXPECT_EQ(runs, 1);
    scheduler.CompleteGroup(b);
    for (intptr_t i = 0; i < 300; ++i)
        ASSERT_EQ(reinterpret_cast<intptr_t>(second[i]), (i + 1) * (i + 1));
}

// The jobs of one round meet: each counts itself in and waits (five seconds
// at most) until all have come.
struct Meeting
{
    std::atomic<int> arrived{0};
    int expected = 0;
};

void* MeetTheOthers(void* data)
{
    Meeting* meeting = static_cast<Meeting*>(data);
    meeting->arrived.fetch_add(1);
    WaitUntil([meeting] { return meeting->arrived.load() >= meeting->expected; });
    return nullptr;
}

// Workers asleep when a group comes are all woken for it, whatever the
// wake-ups before were (for no job, one or two): a lost wake-up or a
// miscounted sleeper would leave a worker asleep and its job to the caller.
TEST_F(JobSchedulerTest, EveryWorkerComesToAGroupQueuedWhileAllSleep)
{
    const int kWorkers = 3;
    JobScheduler scheduler(kWorkers, 16, -1);
    std::atomic<int> runs{0};
    int queuedBefore = 0;
    for (int round = 0; round < 12; ++round)
    {
        const int small = round % 3;
        const int before = scheduler.ReserveGroup(small);
        for (int i = 0; i < small; ++i)
            ASSERT_TRUE(scheduler.QueueJob(before, CountCall, &runs, nullptr));
        scheduler.CompleteGroup(before);
        queuedBefore += small;
        // Time for every worker to stop polling and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

        Meeting meeting;
        meeting.expected = kWorkers;
        const int group = scheduler.ReserveGroup(kWorkers);
        for (int i = 0; i < kWorkers; ++i)
            ASSERT_TRUE(scheduler.QueueJob(group, MeetTheOthers, &meeting, nullptr));
        // The caller helps only in CompleteGroup: until then only workers meet.
        EXPECT_TRUE(WaitUntil([&] { return meeting.arrived.load() == kWorkers; }))
            << "round " << round << ": " << meeting.arrived.load() << " of " << kWorkers << " workers came";
        scheduler.CompleteGroup(group);
    }
    EXPECT_EQ(runs, queuedBefore);
}

// Workers poll a while before they sleep. A group queued at any moment of
// that while, or just as a worker gives up and goes to sleep, must still
// bring every worker: the jobs below meet only if all workers run them
// before the caller helps.
TEST_F(JobSchedulerTest, GroupsQueuedAsWorkersStopPollingStillReachEveryWorker)
{
    const int kWorkers = 3;
    JobScheduler scheduler(kWorkers, 16, -1);
    // Around the end of the spinning and of the whole poll, and beyond.
    const int delaysMicroseconds[] = {0, 10, 25, 30, 35, 70, 100, 170, 250, 450, 490, 500, 510, 550, 700, 2000};
    for (int round = 0; round < 4; ++round)
    {
        for (int delay : delaysMicroseconds)
        {
            // Every worker runs a job and so starts its poll when it ends.
            Meeting warmUp;
            warmUp.expected = kWorkers;
            const int first = scheduler.ReserveGroup(kWorkers);
            for (int i = 0; i < kWorkers; ++i)
                ASSERT_TRUE(scheduler.QueueJob(first, MeetTheOthers, &warmUp, nullptr));
            ASSERT_TRUE(WaitUntil([&] { return warmUp.arrived.load() == kWorkers; }));
            scheduler.CompleteGroup(first);

            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(delay))
            {
            }
            Meeting meeting;
            meeting.expected = kWorkers;
            const int group = scheduler.ReserveGroup(kWorkers);
            for (int i = 0; i < kWorkers; ++i)
                ASSERT_TRUE(scheduler.QueueJob(group, MeetTheOthers, &meeting, nullptr));
            EXPECT_TRUE(WaitUntil([&] { return meeting.arrived.load() == kWorkers; }))
                << delay << " us after the last group: " << meeting.arrived.load() << " of " << kWorkers
                << " workers came";
            scheduler.CompleteGroup(group);
        }
    }
}

// Polling is bounded: an idle scheduler's workers go to sleep and take no
// processor time until the next group, which wakes them all again.
TEST_F(JobSchedulerTest, IdleWorkersSleepWithoutRunning)
{
    const int kWorkers = 3;
    JobScheduler scheduler(kWorkers, 16, -1);
    for (int round = 0; round < 3; ++round)
    {
        std::vector<void*> results(200);
        const int group = scheduler.ReserveGroup(200);
        for (intptr_t i = 0; i < 200; ++i)
            ASSERT_TRUE(scheduler.QueueJob(group, Square, reinterpret_cast<void*>(i), &results[i]));
        scheduler.CompleteGroup(group);
        EXPECT_EQ(reinterpret_cast<intptr_t>(results[199]), 199 * 199);

        ASSERT_TRUE(WaitUntil([&] { return JobSchedulerTestAccess::SleepingWorkers(scheduler) == kWorkers; }))
            << "round " << round << ": " << JobSchedulerTestAccess::SleepingWorkers(scheduler) << " of "
            << kWorkers << " workers asleep";
        const double before = SecondsRunByThreadsNamed("OrvelWorker");
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const double ran = SecondsRunByThreadsNamed("OrvelWorker") - before;
        // Polling workers would run about 300 ms in this time.
        EXPECT_LT(ran, 0.01) << "round " << round;

        Meeting meeting;
        meeting.expected = kWorkers;
        const int wake = scheduler.ReserveGroup(kWorkers);
        for (int i = 0; i < kWorkers; ++i)
            ASSERT_TRUE(scheduler.QueueJob(wake, MeetTheOthers, &meeting, nullptr));
        EXPECT_TRUE(WaitUntil([&] { return meeting.arrived.load() == kWorkers; })) << "round " << round;
        scheduler.CompleteGroup(wake);
    }
}

TEST_F(JobSchedulerTest, SeveralThreadsUseTheirOwnGroups)
{
    JobScheduler scheduler(3, 16, -1);
    std::atomic<int> failures{0};
    auto user = [&](int seed) {
        std::vector<void*> results(64);
        for (int round = 0; round < 200; ++round)
        {
            const int group = scheduler.ReserveGroup(64);
            if (group == -1)
            {
                ++failures;
                continue;
            }
            for (intptr_t i = 0; i < 64; ++i)
                scheduler.QueueJob(group, Square, reinterpret_cast<void*>(i + seed + round), &results[i]);
            scheduler.CompleteGroup(group);
            for (intptr_t i = 0; i < 64; ++i)
                if (reinterpret_cast<intptr_t>(results[i]) != (i + seed + round) * (i + seed + round))
                    ++failures;
        }
    };
    std::thread other(user, 1000);
    user(0);
    other.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(Errors().empty());
}

// Jobs queued in one call run exactly once each and fill their result slots,
// alone or between single jobs of the same group, with and without workers.
TEST_F(JobSchedulerTest, JobsQueuedInOneCallRunOnceEach)
{
    struct Case
    {
        int workers;
        int singleBefore;
        int batch;
        int singleAfter;
    };
    const Case cases[] = {{0, 0, 5, 0}, {0, 2, 3, 1}, {3, 0, 0, 0}, {3, 0, 1, 0},
                          {3, 0, 300, 0}, {3, 7, 300, 7}, {1, 0, 64, 0}, {3, 100, 1, 100}};
    for (const Case& c : cases)
    {
        JobScheduler scheduler(c.workers, 16, -1);
        const int total = c.singleBefore + c.batch + c.singleAfter;
        for (int round = 0; round < 20; ++round)
        {
            std::vector<std::atomic<int>> runs(total);
            std::vector<void*> results(total, nullptr);
            const int group = scheduler.ReserveGroup(total);
            ASSERT_NE(group, -1);
            int next = 0;
            for (; next < c.singleBefore; ++next)
                ASSERT_TRUE(scheduler.QueueJob(group, CountCall, &runs[next], nullptr));
            std::vector<QueuedJob> batch;
            for (int i = 0; i < c.batch; ++i, ++next)
                batch.push_back(QueuedJob{i % 2 == 0 ? CountCall : Square,
                                          i % 2 == 0 ? static_cast<void*>(&runs[next]) : reinterpret_cast<void*>(next),
                                          i % 2 == 0 ? nullptr : &results[next]});
            ASSERT_TRUE(scheduler.QueueJobs(group, batch.data(), c.batch));
            for (; next < total; ++next)
                ASSERT_TRUE(scheduler.QueueJob(group, CountCall, &runs[next], nullptr));
            scheduler.CompleteGroup(group);
            for (int i = 0; i < total; ++i)
            {
                const int inBatch = i - c.singleBefore;
                const bool squared = inBatch >= 0 && inBatch < c.batch && inBatch % 2 == 1;
                if (squared)
                {
                    ASSERT_EQ(reinterpret_cast<intptr_t>(results[i]), static_cast<intptr_t>(i) * i)
                        << c.workers << " workers, job " << i;
                }
                else
                {
                    ASSERT_EQ(runs[i].load(), 1) << c.workers << " workers, job " << i;
                }
            }
        }
    }
    EXPECT_TRUE(Errors().empty());
}

// A batch that cannot be queued whole is refused whole, logged: none of
// its jobs runs, and the group takes the jobs it still has room for.
TEST_F(JobSchedulerTest, RefusedBatchesRunNoJob)
{
    for (int workers : {0, 2})
    {
        JobScheduler scheduler(workers, 16, -1);
        std::atomic<int> runs{0};
        const QueuedJob counting{CountCall, &runs, nullptr};
        struct Case
        {
            const char* what;
            int reserve;
            int count;
            bool nullFunction;
            bool nullJobs;
            const char* error;
        };
        const Case cases[] = {
            {"beyond the reservation", 3, 4, false, false, "JobScheduler: more jobs queued than the group was reserved for"},
            {"a job without a function", 4, 4, true, false, "JobScheduler: a job needs a function"},
            {"a negative count", 4, -1, false, false, "JobScheduler: a negative number of jobs cannot be queued"},
            {"no jobs", 4, 2, false, true, "JobScheduler: no jobs to queue"},
        };
        for (const Case& c : cases)
        {
            // Reservations only matter with workers; without, the checks on
            // the jobs themselves still refuse.
            if (workers == 0 && c.reserve < c.count)
                continue;
            m_Log.Clear();
            runs = 0;
            std::vector<QueuedJob> jobs(std::max(c.count, 0), counting);
            if (c.nullFunction)
                jobs[jobs.size() - 1].function = nullptr;
            const int group = scheduler.ReserveGroup(c.reserve);
            ASSERT_NE(group, -1);
            EXPECT_FALSE(scheduler.QueueJobs(group, c.nullJobs ? nullptr : jobs.data(), c.count)) << c.what;
            EXPECT_EQ(runs.load(), 0) << c.what << ", " << workers << " workers";
            EXPECT_EQ(ErrorCount(c.error), 1u) << c.what << ", " << workers << " workers";
            // Room is left for as many jobs as were reserved.
            const std::vector<QueuedJob> fitting(c.reserve, counting);
            EXPECT_TRUE(scheduler.QueueJobs(group, fitting.data(), c.reserve)) << c.what;
            scheduler.CompleteGroup(group);
            EXPECT_EQ(runs.load(), c.reserve) << c.what << ", " << workers << " workers";
        }
    }
    m_Log.Clear();
    JobScheduler scheduler(2, 16, -1);
    const QueuedJob job{CountCall, nullptr, nullptr};
    EXPECT_FALSE(scheduler.QueueJobs(5, &job, 1));
    EXPECT_EQ(ErrorCount("Invalid job group ID"), 1u);
}

// One batch wakes every sleeping worker it has jobs for, and reaches workers
// still polling from the last group without a wake-up; either way the jobs
// below meet only if every worker runs one before the caller helps.
TEST_F(JobSchedulerTest, BatchReachesEveryWorkerAsleepOrPolling)
{
    const int kWorkers = 3;
    JobScheduler scheduler(kWorkers, 16, -1);
    for (int round = 0; round < 10; ++round)
    {
        const bool asleep = round % 2 == 0;
        if (asleep)
        {
            ASSERT_TRUE(WaitUntil([&] { return JobSchedulerTestAccess::SleepingWorkers(scheduler) == kWorkers; }));
        }
        Meeting meeting;
        meeting.expected = kWorkers;
        const std::vector<QueuedJob> jobs(kWorkers, QueuedJob{MeetTheOthers, &meeting, nullptr});
        const int group = scheduler.ReserveGroup(kWorkers);
        ASSERT_TRUE(scheduler.QueueJobs(group, jobs.data(), kWorkers));
        EXPECT_TRUE(WaitUntil([&] { return meeting.arrived.load() == kWorkers; }))
            << (asleep ? "asleep" : "polling") << ", round " << round << ": " << meeting.arrived.load() << " of "
            << kWorkers << " workers came";
        scheduler.CompleteGroup(group);
    }
}

// Runs until released, looking all the time, so that it ends right after.
// Each holder notes its worker's processor clock, and the worker's processor
// time when it saw the release: what the worker spends beyond that is its
// poll and the few steps around it, however long a busy machine keeps it
// from running.
struct Hold
{
    static const int kMaxHolders = 8;
    std::atomic<int> claimed{0};
    std::atomic<int> holding{0};
    std::atomic<bool> released{false};
    std::atomic<int> clocksMissing{0};
    clockid_t workerClocks[kMaxHolders] = {};
    double workerSecondsAtRelease[kMaxHolders] = {};
};

double HoldWorkerSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void* HoldUntilReleased(void* data)
{
    Hold* hold = static_cast<Hold*>(data);
    const int slot = hold->claimed.fetch_add(1);
    if (slot >= Hold::kMaxHolders || pthread_getcpuclockid(pthread_self(), &hold->workerClocks[slot]) != 0)
        hold->clocksMissing.fetch_add(1);
    hold->holding.fetch_add(1);
    while (!hold->released.load())
        std::this_thread::yield();
    if (slot < Hold::kMaxHolders)
        hold->workerSecondsAtRelease[slot] = HoldWorkerSeconds(hold->workerClocks[slot]);
    return nullptr;
}

// Workers out of jobs poll about half a millisecond, no less (a group queued
// within that time needs no wake-up) and not for long beyond it (an idle
// scheduler's workers sleep). The lower bound is wall time, which load only
// lengthens; the upper bound is each worker's own processor time, which load
// does not: a worker kept off its processor neither polls nor spends any.
TEST_F(JobSchedulerTest, IdleWorkersPollAboutHalfAMillisecondThenSleep)
{
    const int kWorkers = 3;
    // Ten polls' worth: room for the lock and sleep steps around the poll.
    const double kMaxWorkerSecondsAfterRelease = 5e-3;
    JobScheduler scheduler(kWorkers, 16, -1);
    for (int round = 0; round < 5; ++round)
    {
        ASSERT_TRUE(WaitUntil([&] { return JobSchedulerTestAccess::SleepingWorkers(scheduler) == kWorkers; }));
        Hold hold;
        const std::vector<QueuedJob> jobs(kWorkers, QueuedJob{HoldUntilReleased, &hold, nullptr});
        const int group = scheduler.ReserveGroup(kWorkers);
        ASSERT_TRUE(scheduler.QueueJobs(group, jobs.data(), kWorkers));
        ASSERT_TRUE(WaitUntil([&] { return hold.holding.load() == kWorkers; }));
        ASSERT_EQ(hold.clocksMissing.load(), 0) << "round " << round << ": a worker's processor clock is unknown";
        // Every worker holds a job until now, so each starts its poll after this.
        const auto start = std::chrono::steady_clock::now();
        hold.released = true;
        scheduler.CompleteGroup(group);
        while (JobSchedulerTestAccess::SleepingWorkers(scheduler) != kWorkers &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        {
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ASSERT_EQ(JobSchedulerTestAccess::SleepingWorkers(scheduler), kWorkers)
            << "round " << round << ": the workers kept polling for " << seconds << " s";
        EXPECT_GE(seconds, 300e-6) << "round " << round << ": the workers slept without polling (" << seconds * 1e6
                                   << " us)";
        for (int worker = 0; worker < kWorkers; ++worker)
        {
            const double spent =
                HoldWorkerSeconds(hold.workerClocks[worker]) - hold.workerSecondsAtRelease[worker];
            EXPECT_LT(spent, kMaxWorkerSecondsAfterRelease)
                << "round " << round << ": a worker polled " << spent * 1e6 << " us of processor time before it slept";
        }
    }
}
} // namespace
