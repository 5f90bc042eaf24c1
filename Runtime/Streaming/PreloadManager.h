#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>
#include "Runtime/Core/Threads.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class PreloadManagerOperation;

// Runs preload operations on one background thread, "OrvelPreload", one at a
// time, the highest load priority first and ties in the order queued. What
// must happen on the main thread (integrating the objects read, an
// operation's main-thread finish, completion callbacks) happens in
// UpdateOnMainThread, once per frame, under a time budget.
//
// The thread is started by the first main-thread step that finds an
// operation queued and runs until Stop; idle, it sleeps on the work
// semaphore. Locks: the busy lock before the queue lock.
class PreloadManager
{
public:
    static constexpr const char* kThreadName = "OrvelPreload";
    static constexpr size_t kThreadStackSize = 512 * 1024;
    static constexpr size_t kThreadTempAllocatorSize = 256 * 1024;

    PreloadManager();
    // Stops the manager first; one stopped already drops what was queued since.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // The manager holds a reference to the operation until its callbacks
    // have run, or until Stop drops it.
    void AddOperation(PreloadManagerOperation* operation);
    // The per-frame step: drains the manager when a queued or current
    // operation must complete, else one main-thread step.
    void UpdateOnMainThread();
    // Main-thread steps until the manager is idle. An operation awaiting a
    // main-thread finish that it does not allow yet cannot end: once nothing
    // else is left to do the drain returns (logged once per operation) and
    // the next frame tries again.
    void DrainSynchronously();
    // The loading thread is inside an operation, or one is current or queued.
    bool IsBusy();
    // Finishes the current operation (its activation forced), joins the
    // thread, runs the finished callbacks and drops the queued operations
    // (their cleanup run, their references released).
    void Stop();

    // The per-step integration time by the loading thread's priority.
    static float IntegrationBudgetSeconds(int32_t threadPriority);

    const Thread& LoadingThread() const { return m_Thread; }
    // How often the idle loading thread went to sleep on the work semaphore.
    int IdleWaitCount() const { return m_IdleWaits.load(); }
    // How often a synchronous drain looked at the loading thread while it
    // waited for it.
    int DrainLookCount() const { return m_DrainLooks.load(); }


private:
    static void* LoadingThreadEntry(void* manager);
    void LoadingThreadLoop();
    // Index into the queue; the queue lock is held and the queue not empty.
    size_t PickNextOperationIndex() const;
    void ProcessMainThreadStep(bool force);
    void InvokeFinishedCallbacks();
    void SignalWork();
    // Wakes a drain waiting for the loading thread.
    void NotifyHandover();
    bool AwaitsDisallowedFinishWithNothingElseToDo();
    // The drain's (and the stop's) pause, asleep: until the thread hands
    // something over (among others, when it starts waiting for integration)
    // or the pause ends. Each look at the hand-overs adds to `looks`, if any.
    void WaitForLoadingThread(uint64_t handoversSeen, std::atomic<int>* looks);

    Thread m_Thread;
    Semaphore m_IntegrationDone;
    std::unique_ptr<Semaphore> m_Work;
    Mutex m_QueueLock;
    Mutex m_BusyLock;
    std::vector<PreloadManagerOperation*> m_Queue;
    std::vector<PreloadManagerOperation*> m_Finished;
    PreloadManagerOperation* m_Current = nullptr;
    std::atomic<PreloadManagerOperation*> m_AwaitingMainThreadFinish{nullptr};
    std::atomic<ScriptDomain> m_ScriptDomain{nullptr};
    std::atomic<int> m_IdleWaits{0};
    std::atomic<int> m_DrainLooks{0};
    // Set by Stop: no step starts the thread again.
    bool m_Stopped = false;
    // Set by the loading thread as its loop ends, before the thread does.
    std::atomic<bool> m_LoopEnded{false};
    // The device is asked once: the first look reads its facts (about a
    // millisecond), and every step needs the answer.
    const bool m_SleepAtEveryStep;

    std::mutex m_HandoverMutex;
    std::condition_variable m_Handover;
    // Counted under the mutex; read without it by a drain that polls.
    std::atomic<uint64_t> m_Handovers{0};

    // The operation whose disallowed activation stopped a drain (logged once).
    const PreloadManagerOperation* m_StalledDrainLogged = nullptr;
};

// The process's manager, created on first use (its thread is not started).
PreloadManager& PreloadManagerInstance();
// Stops the manager when one exists (the player's quit request).
void StopPreloadManager();
// At player shutdown, after the stop: destroys the manager.
void DestroyPreloadManager();
