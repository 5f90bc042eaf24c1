// The preload manager: when its loading thread starts and how it is made,
// the order operations run in, the main-thread finish and the completion
// callbacks, the synchronous drain, and the stop.
#include <gtest/gtest.h>
#include <pthread.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RecordingSleeper.h"
#include "Runtime/Core/TestSupport/WaitUntil.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/PreloadManagerOperation.h"

namespace
{
// What happened, in order, from either thread.
class EventLog
{
public:
    // Takes the lock because the loading thread records its runs here while the main thread
    // records finishes and callbacks. The order of the entries is the order in which the calls got
    // the lock.
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Events.push_back(event);
    }
    // Returns a copy made under the lock, so a test can walk the list while the loading thread
    // goes on adding to it.
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Events;
    }
    // Filters the copy that Events() hands out and must not take the lock itself: std::mutex is
    // not recursive, and Events() locks it.
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> matching;
        for (const std::string& event : Events())
        {
            // rfind with start position 0 can match only at the very front, so "run" finds "run
            // current" but not an event that merely contains the word.
            if (event.rfind(prefix, 0) == 0)
                matching.push_back(event);
        }
        return matching;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// Tests fill this by position, so the order of the fields matters: {"current", 0, false, false,
// true} is an operation of priority 0 that finishes on the loading thread, need not complete at
// once, and blocks until Release. A field added in the middle would silently change the meaning of
// those lists.
struct OperationSetup
{
    std::string name;
    int32_t priority = 0;
    bool needsMainThreadFinish = false;
    bool mustComplete = false;
    // RunOnLoadingThread waits until the test calls Release.
    bool waitsForRelease = false;
};

// An operation that records its steps, and where and how it ran.
class RecordingOperation : public PreloadManagerOperation
{
public:
    // The setup is moved into m_Setup first, so the body reads the member and not the emptied
    // parameter. The deleted flag is cleared here, so a later true can only come from the
    // destructor. The flag and the log must both outlive the operation.
    RecordingOperation(EventLog& log, OperationSetup setup, bool* deleted = nullptr)
        : m_Log(log), m_Setup(std::move(setup)), m_Deleted(deleted)
    {
        SetLoadPriority(m_Setup.priority);
        if (m_Deleted != nullptr)
            *m_Deleted = false;
    }

    // Measures the thread it is called on, then records the run. The plain fields and the "run"
    // entry are written before started is set, so a test that has seen started as true may rely on
    // both. A held operation blocks after that point, which lets a test queue more work while this
    // one is current.
    void RunOnLoadingThread() override
    {
        // Linux limits a thread name to 16 bytes including the terminator; "OrvelPreload" needs
        // 13.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        threadName = name;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0)
        {
            pthread_attr_getstacksize(&attributes, &stackSize);
            pthread_attr_destroy(&attributes);
        }
        tempAllocatorSize = AccessMemoryManager().GetThreadTempAllocatorSize();
        ranOnMainThread = CurrentThreadIsMainThread();
        attachedToScripts = CurrentScriptThread() != nullptr;
        m_Log.Add("run " + m_Setup.name);
        started = true;
        if (m_Setup.waitsForRelease)
            m_Release.WaitForSignal();
        // An operation with a main-thread finish stays at 0.5 until FinishOnMainThread completes
        // it, which is how a test can tell waiting for activation from done.
        SetProgress(0.5f);
        // Exactly one of the two methods calls Complete: this one when no main-thread finish is
        // needed, FinishOnMainThread otherwise.
        if (!m_Setup.needsMainThreadFinish)
            Complete();
    }
    void FinishOnMainThread() override
    {
        m_Log.Add("finish " + m_Setup.name);
        Complete();
    }
    bool NeedsMainThreadFinish() const override { return m_Setup.needsMainThreadFinish; }
    bool RequiresImmediateCompletion() const override { return m_Setup.mustComplete; }

    // May be called before the loading thread has reached its wait, since started is set first;
    // the semaphore keeps the signal, so the wait then returns at once.
    void Release() { m_Release.Signal(); }
    const std::string& Name() const { return m_Setup.name; }

    // Atomic because tests poll it from another thread while the operation runs. The plain fields
    // below have no such protection and are read only after the run is known to be over.
    std::atomic<bool> started{false};
    std::string threadName;
    size_t stackSize = 0;
    size_t tempAllocatorSize = 0;
    // Starts as true, the wrong answer, so a test expecting false also fails when the operation
    // never ran.
    bool ranOnMainThread = true;
    bool attachedToScripts = false;

protected:
    // Protected, so tests cannot put an operation on the stack or delete it directly; it dies
    // through its reference count, and the flag shows when the last reference went.
    ~RecordingOperation() override
    {
        if (m_Deleted != nullptr)
            *m_Deleted = true;
    }

private:
    EventLog& m_Log;
    OperationSetup m_Setup;
    bool* m_Deleted;
    Semaphore m_Release;
};

// Passed to the manager as a raw userData pointer, so a record has to stay at its address until
// the completion and cleanup callbacks can no longer come.
struct CallbackRecord
{
    EventLog* log;
    std::string name;
    bool onMainThread = false;
    Object* target = nullptr;
};

// The thread and target are stored before the entry is added, so a "callback" entry in the log
// means the record is filled in.
void RecordCompletion(Object* target, void* userData)
{
    auto* record = static_cast<CallbackRecord*>(userData);
    record->onMainThread = CurrentThreadIsMainThread();
    record->target = target;
    record->log->Add("callback " + record->name);
}

// Logged apart from the completion because the two do not always come together: an operation
// dropped from the queue gets its cleanup without a completion callback.
void RecordCleanup(void* userData)
{
    auto* record = static_cast<CallbackRecord*>(userData);
    record->log->Add("cleanup " + record->name);
}

class PreloadManagerTest : public SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Manager = std::make_unique<PreloadManager>();
    }
    void TearDown() override
    {
        // The manager goes first because its end can still run cleanup callbacks, which write
        // through m_Callbacks into m_Log. Left to the member destructors, m_Callbacks would go
        // before m_Manager, as it is declared after it. Resetting is harmless when a test has
        // already emptied the pointer.
        m_Manager.reset();
        // Gives back the creator's references that Make kept. Operations a test creates with new
        // and releases itself must not be in this list, or they would be released twice.
        for (RecordingOperation* operation : m_Operations)
            operation->RemoveReference();
        SceneTest::TearDown();
    }

    // The test keeps the creator's reference until the end; the completion
    // callback targets a live game object.
    RecordingOperation& Make(OperationSetup setup)
    {
        auto* operation = new RecordingOperation(m_Log, std::move(setup));
        m_Operations.push_back(operation);
        // Records are held by unique_ptr so that their addresses survive the vector's growth; the
        // operation keeps the raw pointer passed on the next line.
        m_Callbacks.push_back(std::make_unique<CallbackRecord>(CallbackRecord{&m_Log, operation->Name()}));
        operation->SetCompletionCallback(&RecordCompletion, Target(), m_Callbacks.back().get(), &RecordCleanup);
        return *operation;
    }
    // After this both the test and the manager hold a reference. That is why tests check for a
    // count of 1 once the manager is through with an operation.
    RecordingOperation& Queue(OperationSetup setup)
    {
        RecordingOperation& operation = Make(std::move(setup));
        m_Manager->AddOperation(&operation);
        return operation;
    }
    // The index is the order in which the records were made, counting those that tests add to
    // m_Callbacks themselves.
    CallbackRecord& CallbackOf(size_t index) { return *m_Callbacks[index]; }
    // Made on first use and then shared, so a test that sets no callback creates no game object.
    GameObject* Target()
    {
        if (m_Target == nullptr)
            m_Target = &MakeGameObject("Target");
        return m_Target;
    }

    // Main-thread steps until the condition holds (the loading thread's
    // progress is observed, never waited out with a fixed sleep).
    template<class Condition>
    bool StepUntil(Condition condition)
    {
        // Steps before it looks, so at least one main-thread step runs even if the condition
        // already holds. Use plain WaitUntil where a step would disturb what is being checked.
        return TestSupport::WaitUntil([&] {
            m_Manager->UpdateOnMainThread();
            return condition();
        });
    }

    // Declared before the other members and therefore destroyed after them, since operations and
    // callback records point at it.
    EventLog m_Log;
    std::unique_ptr<PreloadManager> m_Manager;
    std::vector<RecordingOperation*> m_Operations;
    std::vector<std::unique_ptr<CallbackRecord>> m_Callbacks;
    GameObject* m_Target = nullptr;
};
} // namespace

TEST_F(PreloadManagerTest, TheLoadingThreadStartsAtTheFirstStepThatFindsAnOperation)
{
    for (int frame = 0; frame < 3; ++frame)
        m_Manager->UpdateOnMainThread();
    EXPECT_FALSE(m_Manager->LoadingThread().IsRunning()) << "nothing was ever queued";

    RecordingOperation& operation = Queue({"load"});
    EXPECT_FALSE(m_Manager->LoadingThread().IsRunning()) << "queuing alone starts nothing";
    // A queued operation makes the manager busy even though no thread exists yet to run it.
    EXPECT_TRUE(m_Manager->IsBusy());

    m_Manager->UpdateOnMainThread();
    EXPECT_TRUE(m_Manager->LoadingThread().IsRunning());
    // Both parts are needed: the manager can stop being busy before the main-thread step that
    // delivers the callback. Once both hold, the operation's plain fields can be read without a
    // race.
    ASSERT_TRUE(StepUntil([&] { return !m_Manager->IsBusy() && !m_Log.EventsStartingWith("callback").empty(); }));

    EXPECT_STREQ(m_Manager->LoadingThread().GetName(), "OrvelPreload");
    EXPECT_EQ(operation.threadName, "OrvelPreload");
    EXPECT_FALSE(operation.ranOnMainThread);
    EXPECT_FALSE(operation.attachedToScripts) << "no script runtime was started";
    // The accepted range is 524288 up to but not including 1048576 bytes, which leaves room for
    // the platform to round the requested size up.
    EXPECT_GE(operation.stackSize, size_t{512 * 1024});
    EXPECT_LT(operation.stackSize, size_t{2 * 512 * 1024}) << "not the platform's default stack";
    EXPECT_EQ(operation.tempAllocatorSize, size_t{256 * 1024});
    EXPECT_EQ(m_Manager->LoadingThread().GetPriority(), kNormalPriority);
    EXPECT_TRUE(operation.HasFinished());
    // The operation itself only ever set 0.5, so the 1.0 comes with its completion.
    EXPECT_FLOAT_EQ(operation.ProgressFraction(), 1.0f);

    // Idle, the thread sleeps instead of ending.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return m_Manager->IdleWaitCount() >= 1; }));
    EXPECT_TRUE(m_Manager->LoadingThread().IsRunning());
}

TEST_F(PreloadManagerTest, AManagerThatNeverGetsAnOperationStartsNoThreadAndStopsCleanly)
{
    m_Manager->UpdateOnMainThread();
    m_Manager->Stop();
    EXPECT_FALSE(m_Manager->LoadingThread().IsRunning());
    EXPECT_FALSE(m_Manager->IsBusy());
}

TEST_F(PreloadManagerTest, TheProcessManagerIsMadeOnFirstUseWithoutAThreadAndStoppedBeforeItIsDestroyed)
{
    StopPreloadManager(); // none exists yet: nothing to stop
    PreloadManager& manager = PreloadManagerInstance();
    EXPECT_EQ(&PreloadManagerInstance(), &manager);
    EXPECT_FALSE(manager.LoadingThread().IsRunning());
    EXPECT_STREQ(manager.LoadingThread().GetName(), "OrvelPreload");

    bool deleted = false;
    auto* operation = new RecordingOperation(m_Log, {"at quit"}, &deleted);
    // Added before the test lets go: in the other order the count would reach zero and the
    // operation would be gone before the manager saw it. After the next line the manager holds the
    // last reference, so deleted turning true shows that it was released.
    manager.AddOperation(operation);
    operation->RemoveReference();
    ASSERT_TRUE(TestSupport::WaitUntil([&] {
        manager.UpdateOnMainThread();
        return deleted;
    }));
    EXPECT_TRUE(manager.LoadingThread().IsRunning());

    // Stopping ends the thread but keeps the manager, so the reference is still good for the check
    // that follows; after DestroyPreloadManager it is not.
    StopPreloadManager();
    EXPECT_FALSE(manager.LoadingThread().IsRunning());
    DestroyPreloadManager();
}

TEST_F(PreloadManagerTest, TheLoadingThreadJoinsTheScriptRuntimeRunningWhenItStarts)
{
    // Has to come before the first step with an operation, because that step starts the thread and
    // the thread attaches to the runtime it finds then.
    ASSERT_NE(StartScriptingRuntime("Test Domain"), nullptr);
    RecordingOperation& operation = Queue({"scripted"});
    ASSERT_TRUE(StepUntil([&] { return operation.HasFinished() && !m_Manager->IsBusy(); }));
    EXPECT_TRUE(operation.attachedToScripts);
    m_Manager->Stop(); // the thread leaves the runtime before the engine stops it
}

TEST_F(PreloadManagerTest, EqualPrioritiesRunInQueueOrderAndAHigherOneOvertakesTheQueueButNotTheCurrent)
{
    // Held until Release, so the five others are certain to be queued together before the next
    // pick. Without the hold, the thread could take "first" before "urgent" was added.
    RecordingOperation& current = Queue({"current", 0, false, false, true});
    ASSERT_TRUE(StepUntil([&] { return current.started.load(); }));
    Queue({"first", 0});
    Queue({"second", 0});
    Queue({"urgent", 1});
    Queue({"third", 0});
    Queue({"later urgent", 1});
    current.Release();
    // Six callbacks: the current operation and the five queued behind it. The two of priority 1
    // run first, in their own queue order, then the three of priority 0 in theirs.
    ASSERT_TRUE(StepUntil([&] { return m_Log.EventsStartingWith("callback").size() == 6; }));

    const std::vector<std::string> expected = {"run current", "run urgent", "run later urgent",
                                               "run first",   "run second", "run third"};
    EXPECT_EQ(m_Log.EventsStartingWith("run"), expected);
}

// The priority is read when the next operation is picked, not when it was queued.
TEST_F(PreloadManagerTest, APriorityChangedWhileQueuedCountsWhenTheNextOperationIsPicked)
{
    RecordingOperation& current = Queue({"current", 0, false, false, true});
    ASSERT_TRUE(StepUntil([&] { return current.started.load(); }));
    Queue({"first", 0});
    RecordingOperation& raised = Queue({"raised", 0});
    RecordingOperation& lowered = Queue({"lowered", 3});
    // At the pick after "current" the priorities are raised 5, first 0 and lowered -1, which gives
    // the expected order. With the values they were queued with, "lowered" at 3 would have gone
    // first.
    raised.SetLoadPriority(5);
    lowered.SetLoadPriority(-1);
    current.SetLoadPriority(9); // too late: it runs already
    current.Release();
    ASSERT_TRUE(StepUntil([&] { return m_Log.EventsStartingWith("callback").size() == 4; }));

    EXPECT_EQ(m_Log.EventsStartingWith("run"),
              (std::vector<std::string>{"run current", "run raised", "run first", "run lowered"}));
}

TEST_F(PreloadManagerTest, TheIntegrationBudgetFollowsTheLoadingThreadsPriority)
{
    // Priorities 0, 1, 2 and 4 have budgets of 2, 4, 10 and 50 ms. The other values tried, 3 in
    // the gap and -1 and 5 outside the range, get the same 4 ms as priority 1.
    const struct
    {
        int32_t priority;
        float seconds;
    } kCases[] = {{0, 0.002f}, {1, 0.004f}, {2, 0.010f}, {4, 0.050f}, {3, 0.004f}, {-1, 0.004f}, {5, 0.004f}};
    for (const auto& c : kCases)
        EXPECT_FLOAT_EQ(PreloadManager::IntegrationBudgetSeconds(c.priority), c.seconds) << "priority " << c.priority;
}

TEST_F(PreloadManagerTest, WorkFinishedOnTheLoadingThreadCallsBackOnlyInAMainThreadStep)
{
    RecordingOperation& operation = Queue({"background"});
    // The step that starts the thread may already find the work finished
    // (a fast thread); between steps no callback may run.
    m_Manager->UpdateOnMainThread();
    // Either 0 or 1, depending on how fast the thread was. Comparing against this count, not
    // against 0, keeps the test independent of that timing.
    const size_t callbacksAfterFirstStep = m_Log.EventsStartingWith("callback").size();
    // Plain WaitUntil on purpose: StepUntil would run main-thread steps and deliver the very
    // callback that must not come yet.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return operation.HasFinished() && !m_Manager->IsBusy(); }));
    EXPECT_EQ(m_Log.EventsStartingWith("callback").size(), callbacksAfterFirstStep)
        << "callbacks wait for a main-thread step";

    // Delivers the callback if the first step did not. Either way the log then holds one run, one
    // callback and one cleanup, in that order.
    m_Manager->UpdateOnMainThread();
    EXPECT_EQ(m_Log.Events(), (std::vector<std::string>{"run background", "callback background", "cleanup background"}));
    EXPECT_TRUE(CallbackOf(0).onMainThread);
    EXPECT_EQ(CallbackOf(0).target, Target());
    EXPECT_EQ(operation.GetReferenceCount(), 1) << "the manager let its reference go";
}

TEST_F(PreloadManagerTest, AMainThreadFinishWaitsForActivationAndTheLoadingThreadWaitsForIt)
{
    RecordingOperation& level = Queue({"level", 0, true});
    Queue({"next"});
    // Set before the first step, while no thread exists, so the operation cannot reach its finish
    // before activation is withheld.
    level.SetActivationAllowed(false);
    ASSERT_TRUE(StepUntil([&] { return level.started.load(); }));
    for (int frame = 0; frame < 5; ++frame)
        m_Manager->UpdateOnMainThread();
    EXPECT_FALSE(level.HasFinished());
    EXPECT_FLOAT_EQ(level.ProgressFraction(), 0.5f);
    EXPECT_EQ(m_Log.EventsStartingWith("run"), std::vector<std::string>{"run level"})
        << "the queue waits behind the operation's finish";

    level.SetActivationAllowed(true);
    ASSERT_TRUE(StepUntil([&] { return m_Log.EventsStartingWith("callback").size() == 2; }));
    EXPECT_EQ(m_Log.EventsStartingWith("run"), (std::vector<std::string>{"run level", "run next"}));
    const std::vector<std::string> events = m_Log.Events();
    // Entry 0 is "run level", so with the finish at index 1 "run next" can only come later.
    EXPECT_EQ(events[1], "finish level") << "the next operation starts only after the finish";
    EXPECT_EQ(m_Log.EventsStartingWith("callback"), (std::vector<std::string>{"callback level", "callback next"}));
}

TEST_F(PreloadManagerTest, TheStepThatFinishesAnOperationOnTheMainThreadCallsItBackAndLeavesTheManagerIdle)
{
    // Frame by frame, the step does not wait for the loading thread to wake
    // after the finish: the operation is concluded in that step, whenever the
    // thread gets its processor back.
    struct Case
    {
        const char* name;
        bool mustComplete;
    };
    // Both cases share one manager and one log, so the case name is part of the entries and the
    // searches below tell them apart.
    for (const Case& c : {Case{"frame by frame", false}, Case{"drained", true}})
    {
        SCOPED_TRACE(c.name);
        RecordingOperation& operation = Queue({c.name, 0, true, c.mustComplete});
        const std::string finish = "finish " + std::string(c.name);
        // The condition is looked at straight after a step, and no further step follows. What is
        // checked below must therefore have been done by the step that logged the finish.
        ASSERT_TRUE(StepUntil([&] { return !m_Log.EventsStartingWith(finish).empty(); }));

        EXPECT_TRUE(operation.HasFinished());
        EXPECT_FALSE(m_Manager->IsBusy());
        EXPECT_EQ(m_Log.EventsStartingWith("callback " + std::string(c.name)).size(), 1u)
            << "called back in the step of its finish";
        EXPECT_EQ(operation.GetReferenceCount(), 1) << "the manager let its reference go";
    }
}

TEST_F(PreloadManagerTest, AMustCompleteOperationFinishesEverythingQueuedBeforeItInTheSameStep)
{
    Queue({"low", 0, true});
    Queue({"high", 3});
    // The only operation here that demands immediate completion, and it makes the single step
    // below drain the queue. "high" at 3 goes first, then the three of priority 0 in queue order.
    // "low" gets its main-thread finish inside the drain, and "after" runs too although it was
    // queued behind this one.
    Queue({"synchronous", 0, false, true});
    Queue({"after", 0});

    m_Manager->UpdateOnMainThread();

    EXPECT_FALSE(m_Manager->IsBusy());
    EXPECT_EQ(m_Log.EventsStartingWith("run"),
              (std::vector<std::string>{"run high", "run low", "run synchronous", "run after"}));
    EXPECT_EQ(m_Log.EventsStartingWith("callback").size(), 4u);
    for (RecordingOperation* operation : m_Operations)
        EXPECT_TRUE(operation->HasFinished()) << operation->Name();
}

TEST_F(PreloadManagerTest, TheDrainReturnsOnAnActivationThatIsNotAllowedAndTriesAgainNextFrame)
{
    RecordingOperation& level = Queue({"level", 0, true, true});
    // The drain runs on the main thread, the same thread that would later allow the activation. If
    // it waited for that here, the step would never return.
    level.SetActivationAllowed(false);
    TestSupport::LogCapture logs;

    m_Manager->UpdateOnMainThread();
    EXPECT_FALSE(level.HasFinished());
    EXPECT_TRUE(m_Manager->IsBusy());
    m_Manager->UpdateOnMainThread();
    EXPECT_FALSE(level.HasFinished());
    size_t stallLines = 0;
    // Counts the matching lines over both steps, so a message repeated per frame would give 2.
    for (const TestSupport::LoggedEntry& entry : logs.Entries())
        stallLines += entry.message.find("activation is not allowed") != std::string::npos ? 1 : 0;
    EXPECT_EQ(stallLines, 1u) << "logged once, however many frames it waits";

    level.SetActivationAllowed(true);
    // One step is enough: the loading thread's part was done earlier, and only the finish and the
    // callback remain.
    m_Manager->UpdateOnMainThread();
    EXPECT_TRUE(level.HasFinished());
    EXPECT_FALSE(m_Manager->IsBusy());
    EXPECT_EQ(m_Log.EventsStartingWith("callback"), std::vector<std::string>{"callback level"});
}

TEST_F(PreloadManagerTest, TheDrainSleepsUntilTheLoadingThreadHandsSomethingOver)
{
    // A drain that polled would look thousands of times while the loading
    // thread is held (and take the thread's processor from it, when the two
    // share a core); one that sleeps on the thread's hand-overs looks once
    // per hand-over, plus a rare look after its pause runs out.
    struct Case
    {
        const char* name;
        bool needsMainThreadFinish;
    };
    // The order of the cases matters: "held" is also the beginning of the second name, so its
    // callback count of 1 holds only while the second case has not run.
    for (const Case& c : {Case{"held", false}, Case{"held, then finished on the main thread", true}})
    {
        SCOPED_TRACE(c.name);
        RecordingOperation& operation = Queue({c.name, 0, c.needsMainThreadFinish, true, true});
        // The release must come from another thread, because the main thread is inside the drain
        // until the operation ends. Waiting for started and then 50 ms more makes sure the drain
        // meets an operation that is really held.
        std::thread releaser([&operation] {
            TestSupport::WaitUntil([&] { return operation.started.load(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            operation.Release();
        });
        // The counter runs on across both cases, so only the difference belongs to this drain.
        const int looksBefore = m_Manager->DrainLookCount();
        const auto start = std::chrono::steady_clock::now();
        m_Manager->UpdateOnMainThread();
        const auto drained = std::chrono::steady_clock::now() - start;
        // Joined before anything is checked: destroying a std::thread that is still joinable ends
        // the process.
        releaser.join();

        EXPECT_TRUE(operation.HasFinished());
        EXPECT_FALSE(m_Manager->IsBusy());
        EXPECT_EQ(m_Log.EventsStartingWith("callback " + std::string(c.name)).size(), 1u);
        const int looks = m_Manager->DrainLookCount() - looksBefore;
        const auto drainedMs = std::chrono::duration_cast<std::chrono::milliseconds>(drained).count();
        EXPECT_GE(looks, 1) << "the drain waited for the held thread";
        // The allowance grows with the measured time, so a slow machine does not fail the test: a
        // drain of 50 ms may look up to 54 times.
        EXPECT_LE(looks, 4 + drainedMs) << "looks in a drain of " << drainedMs << " ms";
    }
}

TEST_F(PreloadManagerTest, StopFinishesTheCurrentOperationAndDropsTheQueuedOnes)
{
    RecordingOperation& current = Queue({"current", 0, true});
    // Keeps the current operation started but unfinished, so Stop meets one operation in progress
    // and two in the queue.
    current.SetActivationAllowed(false);
    ASSERT_TRUE(StepUntil([&] { return current.started.load(); }));
    bool firstDeleted = false;
    bool secondDeleted = false;
    // These two are left out of m_Operations, since the loop gives up the test's reference itself.
    // The manager's reference is then the last, and the flags show that Stop released it.
    for (auto [name, deleted] : {std::pair{"dropped 1", &firstDeleted}, std::pair{"dropped 2", &secondDeleted}})
    {
        auto* operation = new RecordingOperation(m_Log, {name}, deleted);
        m_Callbacks.push_back(std::make_unique<CallbackRecord>(CallbackRecord{&m_Log, name}));
        operation->SetCompletionCallback(&RecordCompletion, Target(), m_Callbacks.back().get(), &RecordCleanup);
        m_Manager->AddOperation(operation);
        operation->RemoveReference(); // the manager's is the last one
    }

    m_Manager->Stop();

    EXPECT_FALSE(m_Manager->LoadingThread().IsRunning());
    EXPECT_TRUE(current.HasFinished()) << "activation is forced";
    // The dropped operations leave a cleanup but neither a run nor a callback, and their cleanups
    // come after the current operation has been concluded.
    EXPECT_EQ(m_Log.Events(), (std::vector<std::string>{"run current", "finish current", "callback current",
                                                        "cleanup current", "cleanup dropped 1", "cleanup dropped 2"}));
    EXPECT_TRUE(firstDeleted);
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(m_Manager->IsBusy());
}

// A load a script starts once the manager has stopped (while the player
// quits) never runs: the manager going drops it, its cleanup run and its
// reference released, as the stop drops what is queued.
TEST_F(PreloadManagerTest, AnOperationQueuedAfterTheStopIsDroppedWhenTheManagerGoes)
{
    m_Manager->Stop();
    bool deleted = false;
    auto* late = new RecordingOperation(m_Log, {"late"}, &deleted);
    m_Callbacks.push_back(std::make_unique<CallbackRecord>(CallbackRecord{&m_Log, "late"}));
    late->SetCompletionCallback(&RecordCompletion, Target(), m_Callbacks.back().get(), &RecordCleanup);
    // A stopped manager still accepts the operation and takes a reference; the step below neither
    // runs nor drops it, so deleted stays false until the manager is destroyed.
    m_Manager->AddOperation(late);
    late->RemoveReference(); // the manager's is the last one
    m_Manager->UpdateOnMainThread();
    EXPECT_FALSE(m_Manager->LoadingThread().IsRunning()) << "a stopped manager starts no thread";
    EXPECT_FALSE(deleted);

    m_Manager.reset();

    EXPECT_TRUE(deleted);
    EXPECT_EQ(m_Log.Events(), (std::vector<std::string>{"cleanup late"}));
}

// The script let go of a load whose activation it had not allowed: the load
// keeps waiting (and what is queued behind it with it) until the stop
// forces it; only the manager's reference keeps it alive meanwhile.
TEST_F(PreloadManagerTest, AnAbandonedOperationAwaitingActivationHoldsTheQueueUntilTheStopForcesIt)
{
    bool abandonedDeleted = false;
    // Given no completion callback, so its only traces in the log are its run and its finish.
    auto* abandoned = new RecordingOperation(m_Log, {"abandoned", 0, true}, &abandonedDeleted);
    abandoned->SetActivationAllowed(false);
    m_Manager->AddOperation(abandoned);
    abandoned->RemoveReference();
    RecordingOperation& behind = Queue({"behind"});
    ASSERT_TRUE(StepUntil([&] { return m_Log.EventsStartingWith("run").size() == 1; }));
    for (int frame = 0; frame < 20; ++frame)
        m_Manager->UpdateOnMainThread();
    EXPECT_FALSE(abandonedDeleted);
    EXPECT_FALSE(behind.started.load()) << "one operation at a time";
    EXPECT_TRUE(m_Manager->IsBusy());

    m_Manager->Stop();

    EXPECT_TRUE(abandonedDeleted) << "forced, finished and released";
    EXPECT_FALSE(behind.HasFinished());
    EXPECT_EQ(behind.GetReferenceCount(), 1) << "the manager's reference was dropped";
    // "behind" was made by Queue and so has a cleanup, which runs when Stop drops it; there is no
    // "run behind" because it was never started.
    EXPECT_EQ(m_Log.Events(), (std::vector<std::string>{"run abandoned", "finish abandoned", "cleanup behind"}));
}

// Quitting waits for the loading thread's end, asleep on its hand-over, and
// never through timed sleeps: each of those would add its length to the quit.
TEST_F(PreloadManagerTest, StopWaitsForTheLoadingThreadWithoutTimedSleeps)
{
    // The idle case comes first, and a new manager is made after it, because a stopped one starts
    // no thread again. The manager stopped in the second case is left to TearDown.
    for (const bool withCurrent : {false, true})
    {
        SCOPED_TRACE(withCurrent ? "stopped during an operation" : "stopped idle");
        RecordingOperation& first = Queue({"first", 0, true});
        ASSERT_TRUE(StepUntil([&] { return first.HasFinished() && !m_Manager->IsBusy(); }));
        // The new manager counts its idle waits from zero, so this shows that its own thread has
        // gone to sleep and not merely finished its work.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return m_Manager->IdleWaitCount() >= 1; }));
        RecordingOperation* current = nullptr;
        if (withCurrent)
        {
            current = &Queue({"current", 0, true});
            current->SetActivationAllowed(false);
            ASSERT_TRUE(StepUntil([&] { return current->started.load(); }));
        }

        // Installed only now, so that the waits of the preparation above are not counted as sleeps
        // of the stop.
        TestSupport::RecordingSleeper sleeper;
        const int drainLooksBefore = m_Manager->DrainLookCount();
        m_Manager->Stop();
        EXPECT_FALSE(m_Manager->LoadingThread().IsRunning());
        EXPECT_TRUE(sleeper.Requests().empty()) << sleeper.Requests().size() << " timed sleeps";
        EXPECT_EQ(m_Manager->DrainLookCount(), drainLooksBefore) << "a stop's waits are no drain's";
        if (current != nullptr)
        {
            EXPECT_TRUE(current->HasFinished()) << "activation is forced";
        }
        if (!withCurrent)
            m_Manager = std::make_unique<PreloadManager>();
    }
}

TEST_F(PreloadManagerTest, SignalsOfOperationsAlreadyTakenDoNotWakeTheIdleThread)
{
    RecordingOperation& first = Queue({"first", 0, false, false, true});
    ASSERT_TRUE(StepUntil([&] { return first.started.load(); }));
    // Queued while "first" is held, so the thread takes a, b, c and d one after another without
    // going idle between them, and their four signals remain unused.
    for (const char* name : {"a", "b", "c", "d"})
        Queue({name});
    first.Release();
    ASSERT_TRUE(StepUntil([&] { return m_Log.EventsStartingWith("callback").size() == 5; }));
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return m_Manager->IdleWaitCount() >= 1; }));

    RecordingOperation& last = Queue({"last"});
    ASSERT_TRUE(StepUntil([&] { return last.HasFinished(); }));
    // The idle count is 1 after the batch and 2 after "last". Waiting for 2 first lets the thread
    // settle before the exact comparison below.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return m_Manager->IdleWaitCount() >= 2; }));
    // Four signals were left over from the batch; a thread woken by them
    // would have gone idle again for each.
    EXPECT_EQ(m_Manager->IdleWaitCount(), 2);
}

TEST_F(PreloadManagerTest, TheTextureStepsRunAtEveryStepAndTheProceduralOneOnlyWithPendingOutputs)
{
    // The texture services as the graphics side exports them, with a
    // recording uploader and procedural-texture system installed.
    static int s_Uploads;
    // The counter is static so that the uploader, a lambda without captures, can reach it. It is
    // reset here because a static keeps its value when the test is repeated in the same process.
    s_Uploads = 0;
    SetPendingTextureUploader([] { ++s_Uploads; });
    CreateSubstanceSystem();

    // Nothing of the batch is pending: the procedural step is not run, so
    // the idle system's worker is never woken.
    m_Manager->UpdateOnMainThread();
    m_Manager->UpdateOnMainThread();
    m_Manager->Stop();
    SetPendingTextureUploader(nullptr);
    // Read before the system is destroyed on the next line.
    EXPECT_EQ(SubstanceSystem::Get()->GetWakeUpsSignalled(), 0);
    DestroySubstanceSystem();
    // Two steps give two uploads; Stop adds none.
    EXPECT_EQ(s_Uploads, 2);
}

TEST_F(PreloadManagerTest, OnTheMachineThePlayerRunsOnNoStepSleeps)
{
    TestSupport::RecordingSleeper sleeper;
    m_Manager->UpdateOnMainThread();
    EXPECT_TRUE(sleeper.Requests().empty());
}

// The device's model is read once per process: each of these needs its own.
void ExpectOneMillisecondSleepAtEveryStepOn(const char* model, int generationCode)
{
    // Has to be set before the engine scope begins, since the model is read once and later changes
    // would go unnoticed. The last argument replaces a value that is already set.
    setenv("ORVEL_DEVICE_MODEL", model, 1);
    EngineRunScope engine;
    ASSERT_EQ(GetDeviceGenerationCode(), generationCode);
    PreloadManager manager;
    TestSupport::RecordingSleeper sleeper;
    manager.UpdateOnMainThread();
    manager.UpdateOnMainThread();
    const std::vector<timespec> requests = sleeper.Requests();
    // No operation is ever queued, so the two requests come from the two steps alone, one from
    // each.
    ASSERT_EQ(requests.size(), 2u);
    for (const timespec& request : requests)
    {
        EXPECT_EQ(request.tv_sec, 0);
        // 1,000,000 ns with zero whole seconds is one millisecond.
        EXPECT_EQ(request.tv_nsec, 1000000);
    }
}

// A plain TEST without the fixture, because the helper begins its own engine scope after setting
// the model; a fixture's SetUp would run before that.
TEST(PreloadManagerDeviceIsolatedTest, TheFirstEarlyPhoneGenerationSleepsOneMillisecondAtEveryStep)
{
    ExpectOneMillisecondSleepAtEveryStepOn("iPhone2,1", 3);
}

TEST(PreloadManagerDeviceIsolatedTest, TheSecondEarlyPhoneGenerationSleepsOneMillisecondAtEveryStep)
{
    ExpectOneMillisecondSleepAtEveryStepOn("iPhone3,1", 8);
}
