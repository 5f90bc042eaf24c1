#include "Runtime/Streaming/PreloadManager.h"
#include <algorithm>
#include <chrono>
#include <thread>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include "Runtime/Graphics/TextureUpload.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/PreloadManagerOperation.h"

namespace
{
// Two early phone generations starve the loading thread unless the main
// thread yields a little at every step.
constexpr int kYieldingGenerationCodes[] = {3, 8};
constexpr double kYieldSeconds = 0.001;
// How long the synchronous drain sleeps when the loading thread hands
// nothing over: it hands over when an operation ends or awaits its
// main-thread finish and when it starts waiting for integration, but not
// when it waits for a procedural batch's main-thread step. The drain sleeps
// rather than polls: a polling main thread takes the processor (or the
// core's other half) that the loading thread reads on, which costs the read
// more than the drain's wake at each hand-over (tens of microseconds).
constexpr auto kDrainIdleWait = std::chrono::milliseconds(20);

bool DeviceNeedsYield()
{
    const int code = GetDeviceGenerationCode();
    return std::find(std::begin(kYieldingGenerationCodes), std::end(kYieldingGenerationCodes), code) !=
           std::end(kYieldingGenerationCodes);
}

// Objects a main-thread step can integrate now: the loading thread has read
// them and waits for their integration. While it is still reading there is
// nothing to do here, and asking would only contend for its locks.
bool HasObjectsAwaitingIntegration()
{
    PersistentManager* manager = PersistentManagerInstance();
    return manager != nullptr && manager->IsIntegrationAllowed() && manager->HasPendingIntegration();
}

// The loading thread waits for integration and nothing of it is left: its
// wait ends at its next look.
bool WaitingLoadingThreadHasNothingParked()
{
    PersistentManager* manager = PersistentManagerInstance();
    return manager != nullptr && manager->IsIntegrationAllowed() && !manager->HasPendingIntegration();
}

PreloadManager* s_Manager = nullptr;
} // namespace

PreloadManager::PreloadManager() : m_Work(std::make_unique<Semaphore>()), m_SleepAtEveryStep(DeviceNeedsYield())
{
    m_Thread.SetName(kThreadName);
}

PreloadManager::~PreloadManager()
{
    // Also when stopped already: what was queued since (a load a quitting
    // script started) is dropped here, its cleanup run and its reference
    // released. Nothing is running then, so only that part does anything.
    Stop();
}

float PreloadManager::IntegrationBudgetSeconds(int32_t threadPriority)
{
    switch (threadPriority)
    {
        case kLowPriority:
            return 0.002f;
        case kBelowNormalPriority:
            return 0.004f;
        case kNormalPriority:
            return 0.010f;
        case kHighPriority:
            return 0.050f;
        default:
            return 0.004f;
    }
}

void PreloadManager::AddOperation(PreloadManagerOperation* operation)
{
    MutexLock queue(m_QueueLock);
    operation->AddReference();
    m_Queue.push_back(operation);
    m_Work->Signal();
}

void PreloadManager::SignalWork()
{
    MutexLock queue(m_QueueLock);
    m_Work->Signal();
}

void PreloadManager::NotifyHandover()
{
    {
        std::lock_guard<std::mutex> guard(m_HandoverMutex);
        m_Handovers.fetch_add(1, std::memory_order_release);
    }
    m_Handover.notify_all();
}

bool PreloadManager::IsBusy()
{
    if (!m_BusyLock.TryLock())
        return true;
    m_BusyLock.Unlock();
    MutexLock queue(m_QueueLock);
    return m_Current != nullptr || !m_Queue.empty();
}

size_t PreloadManager::PickNextOperationIndex() const
{
    size_t chosen = 0;
    for (size_t i = 1; i < m_Queue.size(); ++i)
    {
        if (m_Queue[i]->LoadPriority() > m_Queue[chosen]->LoadPriority())
            chosen = i;
    }
    return chosen;
}

void* PreloadManager::LoadingThreadEntry(void* manager)
{
    static_cast<PreloadManager*>(manager)->LoadingThreadLoop();
    return nullptr;
}

void PreloadManager::LoadingThreadLoop()
{
    AccessMemoryManager().SetThreadTempAllocatorSize(kThreadTempAllocatorSize);
    // A synchronous drain sleeps until there is something to integrate: the
    // operations' waits for integration wake it.
    PersistentManager::SetIntegrationRequestListener(
        [](void* manager) { static_cast<PreloadManager*>(manager)->NotifyHandover(); }, this);
    ScriptThread scriptThread = nullptr;
    if (ScriptDomain domain = m_ScriptDomain.exchange(nullptr))
        scriptThread = AttachThreadToScriptRuntime(domain);

    while (!m_Thread.IsQuitRequested())
    {
        m_QueueLock.Lock();
        if (m_Queue.empty())
        {
            // Signals left by operations already taken are dropped: the
            // queue, not the count, says whether there is work.
            m_Work = std::make_unique<Semaphore>();
            Semaphore& work = *m_Work;
            m_QueueLock.Unlock();
            ++m_IdleWaits;
            work.WaitForSignal();
            continue;
        }
        const size_t index = PickNextOperationIndex();
        PreloadManagerOperation* operation = m_Queue[index];
        m_Current = operation;
        m_Queue.erase(m_Queue.begin() + static_cast<std::ptrdiff_t>(index));
        m_QueueLock.Unlock();

        m_BusyLock.Lock();
        operation->RunOnLoadingThread();
        if (operation->NeedsMainThreadFinish())
        {
            m_AwaitingMainThreadFinish.store(operation, std::memory_order_seq_cst);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            m_BusyLock.Unlock();
            NotifyHandover();
            // The main thread's finish also concludes the operation (its
            // callbacks may have released it already): nothing of it is
            // touched here any more.
            m_IntegrationDone.WaitForSignal();
            continue;
        }
        {
            MutexLock queue(m_QueueLock);
            m_Finished.push_back(operation);
            m_Current = nullptr;
        }
        m_BusyLock.Unlock();
        NotifyHandover();
    }

    PersistentManager::SetIntegrationRequestListener(nullptr, nullptr);
    if (scriptThread != nullptr)
        DetachThreadFromScriptRuntime(scriptThread);
    // A stopping main thread sleeps until this hand-over.
    m_LoopEnded.store(true, std::memory_order_release);
    NotifyHandover();
}

void PreloadManager::ProcessMainThreadStep(bool force)
{
    if (m_SleepAtEveryStep)
        SleepSeconds(kYieldSeconds);

    if (!m_Thread.IsRunning() && !m_Stopped)
    {
        bool hasWork;
        {
            MutexLock queue(m_QueueLock);
            hasWork = !m_Queue.empty();
        }
        if (hasWork)
        {
            m_ScriptDomain.store(IsScriptingRuntimeStarted() ? ScriptRuntimeDomain() : nullptr);
            m_LoopEnded.store(false, std::memory_order_relaxed);
            m_Thread.Start(&PreloadManager::LoadingThreadEntry, this, kThreadStackSize);
        }
    }

    UploadPendingTextures();
    SubstanceSystem* substances = SubstanceSystem::Get();
    if (substances != nullptr && !substances->IsBatchDone())
        substances->Update(force);

    if (PersistentManager* manager = PersistentManagerInstance())
        manager->IntegrateThreadedObjects(IntegrationBudgetSeconds(m_Thread.GetPriority()));

    PreloadManagerOperation* awaiting = m_AwaitingMainThreadFinish.load(std::memory_order_seq_cst);
    if (awaiting != nullptr && (awaiting->ActivationAllowed() || force))
    {
        m_AwaitingMainThreadFinish.store(nullptr, std::memory_order_seq_cst);
        if (awaiting == m_StalledDrainLogged)
            m_StalledDrainLogged = nullptr; // a later operation at this address logs again
        awaiting->FinishOnMainThread();
        // Concluded here rather than by the loading thread once it wakes: the
        // callbacks below run in this step and the manager is idle after it,
        // however long the thread takes to wake.
        {
            MutexLock queue(m_QueueLock);
            m_Finished.push_back(awaiting);
            m_Current = nullptr;
        }
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_IntegrationDone.Signal();
    }

    InvokeFinishedCallbacks();
}

void PreloadManager::InvokeFinishedCallbacks()
{
    std::vector<PreloadManagerOperation*> finished;
    {
        MutexLock queue(m_QueueLock);
        finished.swap(m_Finished);
    }
    for (PreloadManagerOperation* operation : finished)
    {
        operation->InvokeCompletionCallback();
        operation->RemoveReference();
    }
}

void PreloadManager::UpdateOnMainThread()
{
    bool mustComplete = false;
    {
        MutexLock queue(m_QueueLock);
        if (m_Current != nullptr)
            mustComplete = m_Current->RequiresImmediateCompletion();
        for (const PreloadManagerOperation* operation : m_Queue)
            mustComplete = mustComplete || operation->RequiresImmediateCompletion();
    }
    if (mustComplete)
    {
        DrainSynchronously();
        return;
    }
    // An earlier step integrated everything the waiting loading thread
    // parked, but it has not looked yet: a loading thread sharing this
    // processor (a busy machine) would otherwise wait for a main thread that
    // keeps stepping to use up its time slice. Before the step, so that the
    // step can already see the operation finished. Not in the drain: it
    // sleeps until the loading thread hands something over.
    if (WaitingLoadingThreadHasNothingParked())
        std::this_thread::yield();
    ProcessMainThreadStep(false);
}

bool PreloadManager::AwaitsDisallowedFinishWithNothingElseToDo()
{
    const PreloadManagerOperation* awaiting = m_AwaitingMainThreadFinish.load(std::memory_order_seq_cst);
    if (awaiting == nullptr || awaiting->ActivationAllowed() || HasObjectsAwaitingIntegration())
        return false;
    // The loading thread waits for that finish: nothing queued behind it can
    // start, and nothing finished is left once the step has run the callbacks.
    MutexLock queue(m_QueueLock);
    return m_Finished.empty();
}

void PreloadManager::WaitForLoadingThread(uint64_t handoversSeen, std::atomic<int>* looks)
{
    std::unique_lock<std::mutex> guard(m_HandoverMutex);
    m_Handover.wait_for(guard, kDrainIdleWait, [&] {
        if (looks != nullptr)
            ++*looks;
        return m_Handovers.load(std::memory_order_relaxed) != handoversSeen;
    });
}

void PreloadManager::DrainSynchronously()
{
    while (IsBusy())
    {
        const uint64_t handoversSeen = m_Handovers.load(std::memory_order_acquire);
        ProcessMainThreadStep(false);
        // Stopped, or the platform refused the thread: nothing will run.
        if (!m_Thread.IsRunning())
            break;
        if (AwaitsDisallowedFinishWithNothingElseToDo())
        {
            const PreloadManagerOperation* stalled = m_AwaitingMainThreadFinish.load();
            if (stalled != m_StalledDrainLogged)
            {
                m_StalledDrainLogged = stalled;
                LogString("A synchronous load waits for an operation whose activation is not allowed; it is tried "
                          "again next frame");
            }
            return;
        }
        // A step that concluded the last operation leaves nothing to wait for.
        if (!HasObjectsAwaitingIntegration() && IsBusy())
            WaitForLoadingThread(handoversSeen, &m_DrainLooks);
    }
    // The last operation may have finished after the last step: its
    // callbacks belong to this frame too.
    InvokeFinishedCallbacks();
}

void PreloadManager::Stop()
{
    m_Stopped = true;
    m_Thread.RequestQuit();
    // The thread may need a main-thread step to leave what it is in (an
    // integration, a main-thread finish); between steps the main thread
    // sleeps until the thread hands something over, its end among them.
    while (m_Thread.IsRunning() && !m_LoopEnded.load(std::memory_order_acquire))
    {
        const uint64_t handoversSeen = m_Handovers.load(std::memory_order_acquire);
        ProcessMainThreadStep(true);
        SignalWork();
        if (!m_LoopEnded.load(std::memory_order_acquire))
            WaitForLoadingThread(handoversSeen, nullptr);
    }
    m_Thread.Join(kThreadJoinWait);
    InvokeFinishedCallbacks();

    std::vector<PreloadManagerOperation*> dropped;
    {
        MutexLock queue(m_QueueLock);
        dropped.swap(m_Queue);
        dropped.insert(dropped.end(), m_Finished.begin(), m_Finished.end());
        m_Finished.clear();
        m_ScriptDomain.store(nullptr);
    }
    for (PreloadManagerOperation* operation : dropped)
    {
        operation->RemoveReferenceCompletionCallback();
        operation->RemoveReference();
    }
}

PreloadManager& PreloadManagerInstance()
{
    if (s_Manager == nullptr)
        s_Manager = new PreloadManager();
    return *s_Manager;
}

void StopPreloadManager()
{
    if (s_Manager != nullptr)
        s_Manager->Stop();
}

void DestroyPreloadManager()
{
    delete s_Manager;
    s_Manager = nullptr;
}
