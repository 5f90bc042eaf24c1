/*
 * Runs real threads through the engine's Thread class and compares what each body saw with what
 * its owner sees. Most tests hand PollingBody a Probe that lives on the test's stack: StartProbe
 * returns once the body has set started, and from then on the readings taken before that flag may
 * be used. The owner ends the loop through release or a quit request and joins before the Probe
 * goes out of scope. Further bodies serve the self-join, scheduling priority and per-thread
 * allocator tests, while two table tests check name cutting and priority mapping without starting
 * a thread.
 */
#include <gtest/gtest.h>
#include <memory>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <string>
#include "Runtime/Core/TestSupport/ThreadSanitizerSkip.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/TLSAllocator.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadPlatformRules.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

using TestSupport::LogCapture;
using TestSupport::WaitUntil;

namespace
{
// What a thread body sees and what its owner tells it.
struct Probe
{
    // Set before the thread starts, since the body dereferences it at once to look for a quit
    // request.
    Thread* thread = nullptr;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    // Starts as true so that a body that never stored its reading would fail a check for false.
    std::atomic<bool> quitSeenAtStart{true};
    // This and the next two fields need no atomics: the body writes them before it stores started,
    // and the owner reads them only after it has seen that store.
    void* userDataSeen = nullptr;
    size_t stackSize = 0;
    char platformName[64] = {};
    // Handshake for a second reading: the owner sets readNameAgain, the body fills
    // platformNameLater and then sets nameRead, which publishes the buffer.
    std::atomic<bool> readNameAgain{false};
    std::atomic<bool> nameRead{false};
    char platformNameLater[64] = {};
};

// Waits until released or asked to quit, as engine thread loops do.
void* PollingBody(void* userData)
{
    Probe* probe = static_cast<Probe*>(userData);
    probe->userDataSeen = userData;
    // Read ahead of the loop, so it holds the flag as it stood on entry; a request left over from
    // an earlier run would show here.
    probe->quitSeenAtStart = probe->thread->IsQuitRequested();
    pthread_getname_np(pthread_self(), probe->platformName, sizeof(probe->platformName));
    pthread_attr_t attributes;
    // The attributes are initialised only when this call succeeds, so they are read and destroyed
    // inside the branch. On failure stackSize stays 0.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0)
    {
        pthread_attr_getstacksize(&attributes, &probe->stackSize);
        pthread_attr_destroy(&attributes);
    }
    // Must follow all the writes above, because the owner reads their results as soon as it sees
    // this store.
    probe->started = true;
    // With release set before the start, the loop makes no pass at all and the body ends by
    // itself.
    while (!probe->release.load() && !probe->thread->IsQuitRequested())
    {
        // exchange takes the request and clears it in one step, so one request gives one reading.
        if (probe->readNameAgain.exchange(false))
        {
            pthread_getname_np(pthread_self(), probe->platformNameLater, sizeof(probe->platformNameLater));
            probe->nameRead = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    probe->finished = true;
    return nullptr;
}

// Fills in the Thread pointer, starts the body and blocks until its first readings are recorded. A
// stack size of 0 asks for the platform's default.
void StartProbe(Thread& thread, Probe& probe, size_t stackSize = 0)
{
    probe.thread = &thread;
    thread.Start(&PollingBody, &probe, stackSize);
    ASSERT_TRUE(WaitUntil([&] { return probe.started.load(); }));
}
} // namespace

TEST(Thread, RunsTheEntryWithItsUserDataAndIsRunningUntilItReturns)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    Probe probe;
    StartProbe(thread, probe);
    EXPECT_EQ(probe.userDataSeen, &probe);
    EXPECT_TRUE(thread.IsRunning());

    probe.release = true;
    // No Join has been called yet: the running state has to fall by itself once the entry returns.
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    EXPECT_TRUE(probe.finished.load()) << "running must stay set until the entry function has returned";
    thread.Join(kThreadJoinWait);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, JoinAsksARunningThreadToQuitOnlyWhenBitZeroIsSet)
{
    struct Case
    {
        int flags;
        bool quitExpected;
    };
    // 2 is binary 10, with bit zero clear, so it must only wait like 0 does. 3 is binary 11 and
    // must ask for the quit like 1.
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        Thread thread;
        Probe probe;
        StartProbe(thread, probe);
        if (!c.quitExpected)
            probe.release = true;  // nothing else would end its loop
        thread.Join(c.flags);
        EXPECT_TRUE(probe.finished.load());
        EXPECT_FALSE(thread.IsRunning());
        // The request outlives the join, so it can still be read here.
        EXPECT_EQ(thread.IsQuitRequested(), c.quitExpected);
    }
}

TEST(Thread, JoinOfAThreadThatAlreadyEndedRequestsNoQuit)
{
    Thread thread;
    Probe probe;
    probe.release = true;
    StartProbe(thread, probe);
    // The wait matters: a Join that met the body still running would set the very flag this test
    // expects to be clear.
    ASSERT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }));
    thread.Join(kThreadJoinRequestQuit);
    EXPECT_FALSE(thread.IsQuitRequested());
}

TEST(Thread, StartClearsAnEarlierQuitRequest)
{
    Thread thread;
    Probe first;
    StartProbe(thread, first);
    thread.Join(kThreadJoinRequestQuit);
    // Makes sure the first run really left the flag set, as otherwise the second run would prove
    // nothing.
    ASSERT_TRUE(thread.IsQuitRequested());

    Probe second;
    StartProbe(thread, second);
    // The body took this reading on entry, so Start has to clear the flag before the new thread
    // runs, not afterwards.
    EXPECT_FALSE(second.quitSeenAtStart.load());
    EXPECT_TRUE(thread.IsRunning());
    thread.Join(kThreadJoinRequestQuit);
}

TEST(Thread, JoinOfANeverStartedThreadDoesNothing)
{
    LogCapture log;
    Thread thread;
    thread.Join(kThreadJoinRequestQuit);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.IsQuitRequested());
    // Silence shows that the absent thread was not reported as a join error either.
    EXPECT_TRUE(log.Messages().empty());
}

TEST(Thread, StackSizeIsThePlatformDefaultOrTheOneAskedFor)
{
    SKIP_UNDER_THREAD_SANITIZER("it enlarges the stack of every thread it starts");
    pthread_attr_t defaults;
    // The default is asked of the platform rather than written as a number, because it depends on
    // the limits of the system the test runs on.
    ASSERT_EQ(pthread_getattr_default_np(&defaults), 0);
    size_t defaultSize = 0;
    pthread_attr_getstacksize(&defaults, &defaultSize);
    pthread_attr_destroy(&defaults);

    struct Case
    {
        size_t requested;
        size_t expected;
    };
    // 0 must give the default, and 524288 (512 KiB) exactly that size, without rounding.
    const Case cases[] = {{0, defaultSize}, {524288, 524288}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        Thread thread;
        Probe probe;
        probe.release = true;
        StartProbe(thread, probe, c.requested);
        thread.Join(kThreadJoinWait);
        EXPECT_EQ(probe.stackSize, c.expected);
    }
}

TEST(Thread, AStackSizeThePlatformRefusesIsLoggedAndTheDefaultUsed)
{
    LogCapture log;
    Thread thread;
    Probe probe;
    probe.release = true;
    // 16 bytes is far below the smallest stack pthreads accept. The refusal must cost one log
    // message, not the thread.
    StartProbe(thread, probe, 16);
    thread.Join(kThreadJoinWait);
    EXPECT_TRUE(probe.finished.load());
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Messages()[0].find("Thread stack size 16 refused"), std::string::npos) << log.Messages()[0];
}

TEST(Thread, ThePlatformSeesTheNameCutTo15Characters)
{
    static const char kLongName[] = "OrvelBackgroundLoader";  // 21 characters
    Thread thread;
    thread.SetName(kLongName);
    Probe probe;
    StartProbe(thread, probe);
    // Linux keeps 16 bytes for a thread name, the terminator included, so 15 of the 21 characters
    // remain.
    EXPECT_STREQ(probe.platformName, "OrvelBackground");
    EXPECT_EQ(thread.GetName(), kLongName) << "the engine keeps the whole name";

    // Renaming a running thread reaches the platform too.
    thread.SetName("StreamingReaderThread");
    // Set after the rename, or the body could still read the old name.
    probe.readNameAgain = true;
    ASSERT_TRUE(WaitUntil([&] { return probe.nameRead.load(); }));
    EXPECT_STREQ(probe.platformNameLater, "StreamingReader");
    thread.Join(kThreadJoinRequestQuit);
}

TEST(PlatformThreadName, KeepsAtMost15Characters)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // The limit counts bytes, not letters. Fourteen bytes and a two-byte letter make 16, so the
    // letter goes. Thirteen and a three-byte letter also make 16. Thirteen and two make 15, so
    // that letter stays and only the x after it is dropped.
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"OrvelWorker", "OrvelWorker"},
        {"FifteenCharName", "FifteenCharName"},
        {"SixteenCharNames", "SixteenCharName"},
        {"A name of far more than fifteen characters", "A name of far m"},
        // A letter that would not fit whole is left out rather than cut.
        {"fourteen chars\xC3\xA9", "fourteen chars"},
        {"thirteen char\xE2\x82\xACx", "thirteen char"},
        {"thirteen char\xC3\xA9x", "thirteen char\xC3\xA9"},
    };
    for (const Case& c : cases)
    {
        char out[kPlatformThreadNameCapacity];
        // Filled with a non-zero byte so that zeros already in the buffer cannot hide a missing
        // terminator.
        std::memset(out, 'x', sizeof(out));
        PlatformThreadName(c.name, out);
        EXPECT_STREQ(out, c.expected) << (c.name != nullptr ? c.name : "(null)");
    }
}

namespace
{
// Keeps the Thread and the flags together, so that the body can reach its own Thread object
// through the user data.
struct SelfJoin
{
    Thread thread;
    std::atomic<bool> go{false};
    std::atomic<bool> joined{false};
};

// Waits for go, which the owner sets after Start has returned, so that the self-join meets a fully
// started Thread. joined is set once Join has come back.
void* JoinItself(void* userData)
{
    SelfJoin* self = static_cast<SelfJoin*>(userData);
    while (!self->go.load())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    self->thread.Join(kThreadJoinWait);
    self->joined = true;
    return nullptr;
}
} // namespace

TEST(Thread, JoiningItselfLogsItsNameThenTheJoinError)
{
    SKIP_UNDER_THREAD_SANITIZER("its runtime aborts on the detach that follows a failed join of the thread itself");
    LogCapture log;
    // Kept to the end of the process: the detached thread still finishes its
    // entry after the join.
    static std::unique_ptr<SelfJoin> s_Last;
    s_Last.reset(new SelfJoin);
    SelfJoin& self = *s_Last;
    self.thread.SetName("SelfJoiner");
    self.thread.Start(&JoinItself, &self);
    self.go = true;
    ASSERT_TRUE(WaitUntil([&] { return self.joined.load(); }));

    const std::vector<TestSupport::LoggedEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "***Thread 'SelfJoiner' tried to join itself!***");
    EXPECT_EQ(entries[0].kind, kLogKindError);
    // EDEADLK is what pthread_join returns to a thread that tries to join itself; the message
    // carries the number, not the name.
    EXPECT_EQ(entries[1].message, "Error joining threads: " + std::to_string(EDEADLK));
    EXPECT_EQ(entries[1].kind, kLogKindError);
    // The body may not have returned yet, so the failed Join itself must have ended the running
    // state.
    EXPECT_FALSE(self.thread.IsRunning());
    // The handle was dropped: a later join from the owner finds nothing to join.
    self.thread.Join(kThreadJoinWait);
    EXPECT_EQ(log.Messages().size(), 2u);
}

TEST(ThreadPriorityTarget, MapsEachPriorityIntoThePolicyRange)
{
    struct Case
    {
        int priority;
        int minimum;
        int maximum;
        int defaultPriority;
        int expected;
    };
    // Low gives the minimum, high the maximum and normal the default. Below normal lies halfway
    // from the minimum to the default: 15 + (31 - 15) / 2 = 23. The plain numbers 3 and -1 end at
    // the minimum. With the default below the minimum, 10 + (5 - 10) / 2 is 10 - 2 = 8, where
    // rounding down would give 7.
    const Case cases[] = {
        // A policy of 15..47 and a thread created at 31.
        {kBelowNormalPriority, 15, 47, 31, 23},
        {kHighPriority, 15, 47, 31, 47},
        {3, 15, 47, 31, 15},
        {kLowPriority, 15, 47, 31, 15},
        {kNormalPriority, 15, 47, 31, 31},
        {-1, 15, 47, 31, 15},
        // Half of an odd distance is truncated: 1 + 29 / 2.
        {kBelowNormalPriority, 1, 99, 30, 15},
        // Truncated toward zero, not down, when the default lies below the minimum.
        {kBelowNormalPriority, 10, 20, 5, 8},
        {kBelowNormalPriority, -20, 19, 0, -10},
        // Linux's normal scheduler: every priority is 0.
        {kLowPriority, 0, 0, 0, 0},
        {kBelowNormalPriority, 0, 0, 0, 0},
        {kNormalPriority, 0, 0, 0, 0},
        {kHighPriority, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThreadPriorityTarget(c.priority, c.minimum, c.maximum, c.defaultPriority), c.expected)
            << "priority " << c.priority << " in " << c.minimum << ".." << c.maximum << " default " << c.defaultPriority;
}

TEST(Thread, ChangePriorityBeforeStartHasNoEffect)
{
    Thread thread;
    thread.ChangePriority(kHighPriority);
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    Probe probe;
    StartProbe(thread, probe);
    // The request made before the start was dropped, not stored for later.
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
    thread.Join(kThreadJoinRequestQuit);

    // Nor after the thread has been joined.
    thread.ChangePriority(kLowPriority);
    EXPECT_EQ(thread.GetPriority(), kNormalPriority);
}

TEST(Thread, ChangePriorityOnTheNormalSchedulerKeepsTheValueQuietly)
{
    LogCapture log;
    Thread thread;
    Probe probe;
    StartProbe(thread, probe);
    // Each level maps to scheduler priority 0 here, the value the thread already has, yet
    // GetPriority must return the level last set.
    for (int priority : {kHighPriority, kBelowNormalPriority, kLowPriority, kNormalPriority})
    {
        thread.ChangePriority(priority);
        EXPECT_EQ(thread.GetPriority(), priority);
    }
    thread.Join(kThreadJoinRequestQuit);
    EXPECT_TRUE(log.Messages().empty());
}

namespace
{
// Asks the scheduler rather than the Thread object, so a priority that was stored but not applied
// would be noticed.
int CurrentSchedulingPriority(pthread_t thread)
{
    int policy = 0;
    sched_param parameters{};
    pthread_getschedparam(thread, &policy, &parameters);
    return parameters.sched_priority;
}

// Carries the body's own pthread handle to the owner for scheduler queries; the handle may be used
// only until the thread is joined.
struct PriorityProbe
{
    Thread* thread = nullptr;
    std::atomic<bool> started{false};
    pthread_t handle = 0;
};

// Stays alive until asked to quit, so that the owner can change and query its priority. The handle
// is written before started, which publishes it.
void* WaitForQuit(void* userData)
{
    PriorityProbe* probe = static_cast<PriorityProbe*>(userData);
    probe->handle = pthread_self();
    probe->started = true;
    while (!probe->thread->IsQuitRequested())
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return nullptr;
}
} // namespace

// Where the process may use a real-time policy, the mapping reaches the scheduler.
TEST(Thread, ChangePriorityUnderARealTimePolicySetsTheMappedPriority)
{
    // A new pthread takes over its creator's policy and priority by default, so the test thread
    // moves itself to SCHED_RR first.
    sched_param parameters{};
    parameters.sched_priority = 31;
    const int result = pthread_setschedparam(pthread_self(), SCHED_RR, &parameters);
    // Lack of permission depends on the machine and skips the test; any other error fails it.
    if (result == EPERM)
        GTEST_SKIP() << "this process may not use real-time scheduling";
    ASSERT_EQ(result, 0);
    const int minimum = sched_get_priority_min(SCHED_RR);
    const int maximum = sched_get_priority_max(SCHED_RR);

    LogCapture log;
    Thread thread;
    PriorityProbe probe;
    probe.thread = &thread;
    thread.Start(&WaitForQuit, &probe);  // inherits SCHED_RR at 31
    ASSERT_TRUE(WaitUntil([&] { return probe.started.load(); }));
    ASSERT_EQ(CurrentSchedulingPriority(probe.handle), 31);

    thread.ChangePriority(kBelowNormalPriority);
    // Linux's SCHED_RR runs from 1 to 99, which makes this 1 + 30 / 2 = 16.
    EXPECT_EQ(CurrentSchedulingPriority(probe.handle), minimum + (31 - minimum) / 2);
    thread.ChangePriority(kHighPriority);
    EXPECT_EQ(CurrentSchedulingPriority(probe.handle), maximum);
    thread.ChangePriority(kLowPriority);
    EXPECT_EQ(CurrentSchedulingPriority(probe.handle), minimum);
    thread.ChangePriority(kNormalPriority);
    // Normal means the priority the thread was created with, not a fixed middle of the range.
    EXPECT_EQ(CurrentSchedulingPriority(probe.handle), 31);
    thread.Join(kThreadJoinRequestQuit);
    EXPECT_TRUE(log.Messages().empty());
}

namespace
{
// One TLSAllocator serves the whole process, and GetCurrentAllocator picks the calling thread's
// stack from it. The cast is unchecked and relies on the temporary allocator being of this type.
TLSAllocator<StackAllocator>* CurrentThreadTempAllocator()
{
    return static_cast<TLSAllocator<StackAllocator>*>(AccessMemoryManager().GetThreadTempAllocator());
}

// Runs on the new thread and passes its stack's address out through the user data. The owner may
// only compare that pointer, since the stack is released after the entry.
void* RecordTemporaryStack(void* userData)
{
    *static_cast<StackAllocator**>(userData) = CurrentThreadTempAllocator()->GetCurrentAllocator();
    return nullptr;
}
} // namespace

TEST(Thread, TheEntryRunsWithTheThreadsOwnAllocatorsWhichAreReleasedAfterIt)
{
    RuntimeInitialize();
    ASSERT_NE(CurrentThreadTempAllocator(), nullptr);
    StackAllocator* mainStack = CurrentThreadTempAllocator()->GetCurrentAllocator();
    ASSERT_NE(mainStack, nullptr);

    // A thread that does not go through the engine's entry has none.
    StackAllocator* plainStack = mainStack;
    // plainStack starts out non-null, so a null afterwards must have been written by this thread.
    std::thread([&] { plainStack = CurrentThreadTempAllocator()->GetCurrentAllocator(); }).join();
    EXPECT_EQ(plainStack, nullptr);

    BaseAllocator* managerAllocator = AccessMemoryManager().AllocatorForLabel(kMemManager);
    ASSERT_NE(managerAllocator, nullptr);
    // Taken before the Thread starts. The figure is compared again only after the join, when the
    // thread has given back what it took.
    const size_t usedBefore = managerAllocator->UsedBytes();

    StackAllocator* threadStack = nullptr;
    Thread thread;
    thread.Start(&RecordTemporaryStack, &threadStack);
    thread.Join(kThreadJoinWait);
    EXPECT_NE(threadStack, nullptr);
    EXPECT_NE(threadStack, mainStack);
    EXPECT_EQ(managerAllocator->UsedBytes(), usedBefore) << "the thread's temporary stack was not released";
}
