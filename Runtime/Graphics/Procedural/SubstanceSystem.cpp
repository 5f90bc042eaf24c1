/*
 * Runs procedural material linking and rendering on a worker thread and hands the pixels to the
 * main thread. A request travels from `m_Staged` (inputs only) to `m_Queue`, `m_Current` and
 * `m_Finished`, where `Update` uploads and frees it; materials without a kit handle pass through
 * `m_LinkQueue` first. Each container has its own lock, and work is entered at its next stop
 * before it leaves the last one, so checks that follow this order do not miss it. The worker
 * sleeps on a semaphore that `Update` posts. Kit callbacks are static and find their request
 * through `Get` and `m_Current`.
 */
#include "Runtime/Graphics/Procedural/SubstanceSystem.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include "Platform/System/PlatformSystem.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Graphics/Procedural/ProceduralMaterial.h"
#include "Runtime/Graphics/Procedural/ProceduralTexture.h"
#include "Runtime/Graphics/Procedural/SubstanceArchive.h"
#include "Runtime/Persistence/LoadProgress.h"

namespace
{
std::atomic<SubstanceSystem*> s_System{nullptr};

void ReportSemaphore(const char* verb, int error)
{
    ErrorString(FormatString("Failed to %s a semaphore (errno:%d)\n", verb, error));
}

void SleepOneMillisecond()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Reads the list without locking, so the caller must hold the lock that guards it, as
// `IsBatchDone` does for the staged, queued and finished lists.
template<class List>
bool HoldsBatch(const List& list, int32_t batch)
{
    for (const SubstanceRequest* request : list)
        if (request->material->GetLoadBatch() == batch)
            return true;
    return false;
}
} // namespace

uint64_t SubstanceSystem::BudgetBytes(int level)
{
    switch (level)
    {
    case 0: return 67108864ull;
    case 1: return 134217728ull;
    case 2: return 268435456ull;
    case 3: return 0;
    // The 1 doubles as a marker: `ApplyMemoryBudget` turns it into 67108864 bytes for a generating
    // material but passes it on unchanged for an idle one.
    default: return 1;
    }
}

SubstanceSystem* SubstanceSystem::Get()
{
    // Pairs with the release store in `CreateSubstanceSystem`: a thread that reads a non-null
    // pointer here also sees the fully constructed object.
    return s_System.load(std::memory_order_acquire);
}

void CreateSubstanceSystem()
{
    if (SubstanceSystem::Get() == nullptr)
        s_System.store(new SubstanceSystem(), std::memory_order_release);
}

void DestroySubstanceSystem()
{
    // The pointer is cleared before the delete, so kit callbacks that fire while the destructor
    // waits for the worker get null from `Get` and return without touching the system.
    SubstanceSystem* system = s_System.exchange(nullptr);
    delete system;
}

SubstanceSystem::SubstanceSystem()
{
    if (sem_init(&m_WakeSemaphore, 0, 0) != 0)
        ReportSemaphore("open", errno);
    else
        m_SemaphoreOpen = true;
    ptk::ContextInit(&m_Context, this, 0x10003, 0);
    ptk::ContextSetCallback(m_Context, ptk::kCallbackMalloc, reinterpret_cast<void*>(&OnMalloc));
    ptk::ContextSetCallback(m_Context, ptk::kCallbackFree, reinterpret_cast<void*>(&OnFree));
    ptk::ContextSetCallback(m_Context, ptk::kCallbackInputImage, reinterpret_cast<void*>(&OnInputImage));
    ptk::ContextSetCallback(m_Context, ptk::kCallbackEchoPointer, reinterpret_cast<void*>(&OnEchoPointer));
    ptk::ContextSetCallback(m_Context, ptk::kCallbackRaiseBudget, reinterpret_cast<void*>(&OnRaiseBudget));
    ptk::ContextSetCallback(m_Context, ptk::kCallbackOutputCompleted, reinterpret_cast<void*>(&OnOutputCompleted));
    m_OutputCompleted = &OnOutputCompleted;
    m_Worker.SetName("OrvelSubstanceThread");
    // The worker starts only after the context and its callbacks are set, since its first step may
    // already link or render through them.
    m_Worker.Start(&ThreadMain, this, 0, -1);
    m_ProcessorUsage = 1;
    m_Worker.ChangePriority(kLowPriority);
}

SubstanceSystem::~SubstanceSystem()
{
    // The order matters. The quit request must be visible before the post wakes the worker, and
    // the join must end before the context is released and the lists are walked without locks.
    m_Worker.RequestQuit();
    Signal("post to");
    m_Worker.Join(kThreadJoinWait);
    ptk::ContextRelease(m_Context);
    if (m_SemaphoreOpen && sem_destroy(&m_WakeSemaphore) != 0)
        ReportSemaphore("close", errno);
    // Staged and queued requests have not been generated and hold no pixels. Finished ones still
    // own the buffers that `Update` did not upload, so these are freed with them.
    for (std::list<SubstanceRequest*>* list : {&m_Staged, &m_Queue})
        for (SubstanceRequest* request : *list)
            FreeRequest(request, false);
    for (SubstanceRequest* request : m_Finished)
        FreeRequest(request, true);
}

// Posts one wake-up. Without an open semaphore no call has set `errno`, so `EINVAL` is reported in
// its place.
void SubstanceSystem::Signal(const char* verb)
{
    if (!m_SemaphoreOpen || sem_post(&m_WakeSemaphore) != 0)
        ReportSemaphore(verb, m_SemaphoreOpen ? errno : EINVAL);
}

void* SubstanceSystem::ThreadMain(void* user)
{
    SubstanceSystem* system = static_cast<SubstanceSystem*>(user);
    while (!system->m_Worker.IsQuitRequested())
    {
        int waited;
        // A signal handler can interrupt `sem_wait` with `EINTR` although nothing was posted; the
        // wait is then simply repeated.
        do
            waited = system->m_SemaphoreOpen ? sem_wait(&system->m_WakeSemaphore) : -1;
        while (waited != 0 && errno == EINTR);
        // A failed wait does not end the thread. It is reported and the steps below still run
        // after a short pause, so a lasting failure turns into slow polling instead of a busy
        // loop.
        if (waited != 0)
        {
            ReportSemaphore("wait on", system->m_SemaphoreOpen ? errno : EINVAL);
            SleepOneMillisecond();
        }
        // Checked again after the wait because the destructor's post is only meant to wake the
        // thread; without this, up to `kStepsPerWakeUp` more requests would be processed before it
        // ends.
        if (system->m_Worker.IsQuitRequested())
            break;
        for (int step = 0; step < kStepsPerWakeUp; ++step)
            system->ProcessNextRequest();
        // Sets the flag to 0 whatever it held. The weak exchange may fail spuriously and then
        // reloads `expected`, hence the loop. From here on `Update` may post again; work queued
        // after the last step waits for that next post.
        int32_t expected = system->m_WakeFlag.load();
        while (!system->m_WakeFlag.compare_exchange_weak(expected, 0, std::memory_order_seq_cst))
        {
        }
    }
    return nullptr;
}

// Pass true for `freePixels` only while the request still owns its result buffers; `Update` frees
// them itself during the upload and passes false.
void SubstanceSystem::FreeRequest(SubstanceRequest* request, bool freePixels)
{
    if (freePixels)
        for (auto& result : request->results)
            if (result.second.buffer != nullptr)
                FreeWithLabel(result.second.buffer, kMemSubstance);
    delete request;
}

void SubstanceSystem::ProcessNextRequest()
{
    // Linking comes first, so a material linked in this step can have its generation queued and,
    // if the queue was empty, rendered in the same step.
    LinkQueuedMaterials();
    {
        MutexLock queue(m_QueueLock);
        if (m_Queue.empty())
            return;
        // The current lock is taken inside the queue lock, so the request becomes current before
        // other threads can see it missing from the queue. `IsBatchDone` relies on this to find it
        // in one place or the other.
        MutexLock current(m_CurrentLock);
        m_Current = m_Queue.front();
        m_Queue.pop_front();
    }
    SubstanceRequest* request = m_Current.load();
    ProceduralMaterial* material = request->material;
    for (const auto& input : request->inputs)
        material->SetInputValue(input.first, input.second);
    // Drops the previous generation's entries, as `OnOutputCompleted` looks up finished outputs
    // here by uid and would otherwise match old textures.
    m_OutputMap.clear();
    const bool integrate = material->Generate(*request);
    // The flag is set by `LinkQueuedMaterials` on the last material of a linked batch. Once that
    // one has generated, its handle goes back to the idle budget and its input images are
    // released.
    if (material->HasFlags(kProceduralLastOfLinkBatch))
    {
        ApplyMemoryBudget(material, false, false);
        material->ReleaseInputImages();
        material->ClearFlags(kProceduralLastOfLinkBatch);
    }
    if (integrate)
    {
        // The request enters the finished list before `m_Current` is cleared below, so there is no
        // moment at which a waiting thread sees the batch as done too early.
        MutexLock finished(m_FinishedLock);
        m_Finished.push_back(request);
    }
    else
        FreeRequest(request, true);
    MutexLock current(m_CurrentLock);
    m_Current = nullptr;
}

void SubstanceSystem::LinkQueuedMaterials()
{
    if (GetLinkQueueCount() == 0)
        return;
    // Held for the whole link step, so `RemoveMaterial` and `RemoveArchive`, which take it too,
    // wait until linking ends. The link queue lock is held only for the copy, which lets other
    // threads queue more materials meanwhile.
    MutexLock link(m_LinkLock);
    std::vector<ProceduralMaterial*> batch;
    {
        MutexLock queue(m_LinkQueueLock);
        batch = m_LinkQueue;
    }
    if (batch.empty())
        return;
    // Linking works on a second copy, so `batch` still names all the materials to visit
    // afterwards.
    std::vector<ProceduralMaterial*> linking = batch;
    PackSubstances(linking);
    for (ProceduralMaterial* material : batch)
    {
        const int behavior = material->GetLoadingBehavior();
        // With the world playing, behaviors 0 and 5 do not generate by themselves after linking;
        // they need the flag that `QueueGeneration` sets.
        if (!material->HasFlags(kProceduralUnusable) &&
            (material->HasFlags(kProceduralGenerateOnceLinked) || (IsWorldPlaying() && behavior != 0 && behavior != 5)))
            QueueGeneration(material);
        MutexLock queue(m_LinkQueueLock);
        // Erased only after `QueueGeneration`. If the link left no kit handle, that call falls
        // through to `QueueLink`, which finds the material still listed and does not add it again.
        // Erasing one by one, not clearing, keeps materials that were queued during the link.
        m_LinkQueue.erase(std::remove(m_LinkQueue.begin(), m_LinkQueue.end(), material), m_LinkQueue.end());
    }
    batch.back()->AddFlags(kProceduralLastOfLinkBatch);
}

void SubstanceSystem::Update(bool flush)
{
    int32_t idle = 0;
    // Only the change from 0 to 1 posts, so at most one wake-up is outstanding however many frames
    // pass while the worker is busy.
    if (!IsIdle() && m_WakeFlag.compare_exchange_strong(idle, 1, std::memory_order_seq_cst))
    {
        m_WakeUps.fetch_add(1);
        Signal("post to");
    }
    {
        // A staged request survives only until the next `Update`. `QueueGeneration` must follow
        // `QueueInput` before then, or the staged values are lost.
        MutexLock staged(m_StagedLock);
        while (!m_Staged.empty())
        {
            FreeRequest(m_Staged.back(), false);
            m_Staged.pop_back();
        }
    }
    // Animation pauses while `WaitForBatch` runs, since that calls `Update` in a loop and each
    // step could queue more work to wait for.
    if (!m_Waiting.load() && !flush)
    {
        MutexLock animation(m_AnimationLock);
        const TimeSource* clock = GetTimeSource();
        const float time = clock != nullptr ? static_cast<float>(clock->GetCurTime()) : 0.0f;
        for (size_t i = 0; i < m_Animated.size(); ++i)
            m_Animated[i]->AnimationStep(time);
    }
    // A step finishes at most one request, so a wake-up yields up to 40. The limit of 41 lets the
    // list shrink even when each update follows a full wake-up.
    for (int integrated = 0; integrated < kIntegrationsPerUpdate; ++integrated)
    {
        SubstanceRequest* request = nullptr;
        {
            // The lock covers only the removal from the list; the uploads run without it, so the
            // worker can go on delivering results.
            MutexLock finished(m_FinishedLock);
            if (m_Finished.empty())
                break;
            request = m_Finished.front();
            m_Finished.pop_front();
        }
        for (auto& result : request->results)
        {
            if (result.second.buffer == nullptr)
                continue;
            result.first->UploadSubstanceResult(result.second);
            FreeWithLabel(result.second.buffer, kMemSubstance);
            // Cleared so the request no longer refers to freed pixels; the request is then deleted
            // without freeing them again.
            result.second.buffer = nullptr;
        }
        FreeRequest(request, false);
    }
    if (flush)
    {
        // Only requests that have not started are dropped, along with their inputs. The one being
        // generated runs to its end.
        MutexLock queue(m_QueueLock);
        for (SubstanceRequest* request : m_Queue)
            FreeRequest(request, false);
        m_Queue.clear();
    }
}

// Each container is looked at under its own lock, one after the other: the
// answer may be stale by the time it is used, which only delays a wake-up.
bool SubstanceSystem::IsIdle()
{
    return GetLinkQueueCount() == 0 && GetStagedCount() == 0 && GetQueuedCount() == 0 && GetFinishedCount() == 0 &&
           m_Current.load() == nullptr;
}

bool SubstanceSystem::IsBatchDone()
{
    // The checks follow the path of the work: link queue, staged, queued, current, finished. A
    // request that moves on between two checks is therefore still met further down; in another
    // order it could slip past.
    const int32_t batch = m_LoadBatch.load();
    {
        MutexLock lock(m_LinkQueueLock);
        for (ProceduralMaterial* material : m_LinkQueue)
            if (material->GetLoadBatch() == batch)
                return false;
    }
    {
        MutexLock lock(m_StagedLock);
        if (HoldsBatch(m_Staged, batch))
            return false;
    }
    {
        MutexLock lock(m_QueueLock);
        if (HoldsBatch(m_Queue, batch))
            return false;
    }
    {
        MutexLock lock(m_CurrentLock);
        SubstanceRequest* current = m_Current.load();
        if (current != nullptr && current->material->GetLoadBatch() == batch)
            return false;
    }
    MutexLock lock(m_FinishedLock);
    return !HoldsBatch(m_Finished, batch);
}

void SubstanceSystem::WaitForBatch(LoadProgress* progress)
{
    m_Waiting.store(true);
    // Progress counts links, not generations. With 5 links waiting `total` grows by 5; when 3
    // remain, `done` grows by 2 and `links` becomes 3. Materials added during the wait make the
    // difference negative, and `done` moves back.
    float links = static_cast<float>(GetLinkQueueCount());
    if (progress != nullptr)
        progress->total += links;
    while (!IsBatchDone())
    {
        // Finished requests count as part of the batch and leave their list through `Update`, so a
        // wait on the main thread must integrate or it would not end. On another thread the main
        // thread has to keep updating.
        if (CurrentThreadIsMainThread())
            Update(false);
        if (progress != nullptr)
        {
            const float now = static_cast<float>(GetLinkQueueCount());
            progress->done = std::min(progress->total, progress->done + links - now);
            progress->Publish();
            links = now;
        }
        SleepOneMillisecond();
    }
    if (progress != nullptr && progress->total == 0.0f)
        progress->Publish();
    m_Waiting.store(false);
}

void SubstanceSystem::QueueInput(ProceduralMaterial* material, const std::string& name, const SubstanceValue& value)
{
    if (material->HasFlags(kProceduralUnusable))
        return;
    // An unlinked material has no generation to protect, so the value goes straight into it. With
    // a handle, the value travels in a request and the worker applies it just before generating.
    if (material->GetKitHandle() == nullptr)
    {
        material->SetInputValue(name, value);
        return;
    }
    {
        MutexLock queue(m_QueueLock);
        // A waiting request absorbs the value, and a later value for the same name replaces the
        // earlier one. The request in `m_Current` is not searched: a change made while it renders
        // goes into a new staged request.
        for (SubstanceRequest* request : m_Queue)
            if (request->material == material)
            {
                request->inputs[name] = value;
                return;
            }
    }
    {
        MutexLock staged(m_StagedLock);
        for (SubstanceRequest* request : m_Staged)
            if (request->material == material)
            {
                request->inputs[name] = value;
                return;
            }
    }
    {
        MutexLock linkQueue(m_LinkQueueLock);
        if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) != m_LinkQueue.end())
        {
            material->SetInputValue(name, value);
            return;
        }
    }
    SubstanceRequest* request = new SubstanceRequest();
    request->material = material;
    request->inputs[name] = value;
    MutexLock staged(m_StagedLock);
    m_Staged.push_back(request);
}

void SubstanceSystem::QueueGeneration(ProceduralMaterial* material)
{
    if (material->HasFlags(kProceduralUnusable))
        return;
    if (material->GetKitHandle() != nullptr)
    {
        {
            MutexLock queue(m_QueueLock);
            // One queued request per material is enough, because `QueueInput` merges new values
            // into it.
            for (SubstanceRequest* request : m_Queue)
                if (request->material == material)
                    return;
        }
        MutexLock staged(m_StagedLock);
        for (auto it = m_Staged.begin(); it != m_Staged.end(); ++it)
            if ((*it)->material == material)
            {
                SubstanceRequest* request = *it;
                m_Staged.erase(it);
                // The staged lock stays held while the request is queued, so it is not absent from
                // both lists at once. Code that needs both locks must take them in this order,
                // staged before queue.
                MutexLock queue(m_QueueLock);
                m_Queue.push_back(request);
                return;
            }
        SubstanceRequest* request = new SubstanceRequest();
        request->material = material;
        MutexLock queue(m_QueueLock);
        m_Queue.push_back(request);
        return;
    }
    const int behavior = material->GetLoadingBehavior();
    // `LinkQueuedMaterials` skips behaviors 0 and 5 while the world plays. For example, a behavior
    // of 0 fails its test `behavior != 0`, and this flag makes the explicit request count anyway.
    if (IsWorldPlaying() && (behavior == 0 || behavior == 5))
        material->AddFlags(kProceduralGenerateOnceLinked);
    QueueLink(material);
}

void SubstanceSystem::QueueLink(ProceduralMaterial* material)
{
    if (material->HasFlags(kProceduralUnusable) || material->GetKitHandle() != nullptr)
        return;
    {
        MutexLock staged(m_StagedLock);
        for (auto it = m_Staged.begin(); it != m_Staged.end(); ++it)
            if ((*it)->material == material)
            {
                // The link queue holds materials, not requests, so staged values are written into
                // the material before their request is freed; otherwise they would be lost.
                for (const auto& input : (*it)->inputs)
                    material->SetInputValue(input.first, input.second);
                FreeRequest(*it, false);
                m_Staged.erase(it);
                break;
            }
    }
    MutexLock linkQueue(m_LinkQueueLock);
    if (std::find(m_LinkQueue.begin(), m_LinkQueue.end(), material) == m_LinkQueue.end())
        m_LinkQueue.push_back(material);
}

void SubstanceSystem::AddAnimated(ProceduralMaterial* material)
{
    if (material->HasFlags(kProceduralAnimated) &&
        std::find(m_Animated.begin(), m_Animated.end(), material) == m_Animated.end())
        m_Animated.push_back(material);
}

// The current lock is held while the request is read and released while sleeping, because the
// worker needs it to clear `m_Current`. Take matching requests out of the queue first, or the
// worker may start another. The worker must not wait here for its own generation, which would not
// end.
template<class Pred>
void SubstanceSystem::WaitWhileCurrent(Pred belongs)
{
    m_CurrentLock.Lock();
    while (m_Current.load() != nullptr && belongs(m_Current.load()->material))
    {
        m_CurrentLock.Unlock();
        SleepOneMillisecond();
        m_CurrentLock.Lock();
    }
    m_CurrentLock.Unlock();
}

// Clears the containers in the order work moves through them. Linking can queue a generation, so
// the link queue goes first; the generation being waited for can still add a finished request, so
// that list is cleaned last. Afterwards no container refers to the material, and the flag makes a
// second call return at once.
void SubstanceSystem::RemoveMaterial(ProceduralMaterial* material)
{
    if (material->HasFlags(kProceduralRemoved))
        return;
    auto mine = [material](const SubstanceRequest* request) { return request->material == material; };
    // One lock at a time: the animation lock is never held while the link
    // lock is taken, so code holding the link lock may call `Update`.
    {
        MutexLock animation(m_AnimationLock);
        if (material->HasFlags(kProceduralAnimated))
            m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), material), m_Animated.end());
    }
    {
        MutexLock link(m_LinkLock);
        MutexLock linkQueue(m_LinkQueueLock);
        m_LinkQueue.erase(std::remove(m_LinkQueue.begin(), m_LinkQueue.end(), material), m_LinkQueue.end());
    }
    for (auto lockAndList : {std::make_pair(&m_StagedLock, &m_Staged), std::make_pair(&m_QueueLock, &m_Queue)})
    {
        MutexLock lock(*lockAndList.first);
        std::list<SubstanceRequest*>& list = *lockAndList.second;
        for (auto it = list.begin(); it != list.end();)
            if (mine(*it))
            {
                FreeRequest(*it, false);
                it = list.erase(it);
            }
            else
                ++it;
    }
    // A generation of the same linked data (or of the material itself) must end first.
    SubstanceLinkedData* data = material->GetLinkedData();
    WaitWhileCurrent([material, data](ProceduralMaterial* current) {
        return current == material || (data != nullptr && current->GetLinkedData() == data);
    });
    {
        MutexLock finished(m_FinishedLock);
        for (auto it = m_Finished.begin(); it != m_Finished.end();)
            if (mine(*it))
            {
                FreeRequest(*it, true);
                it = m_Finished.erase(it);
            }
            else
                ++it;
    }
    {
        // The holder is a plain pointer that `HoldGenerationBudget` dereferences at the next
        // generation, so it must not outlive the material's registration.
        MutexLock budget(m_BudgetLock);
        if (m_BudgetHolder == material)
            m_BudgetHolder = nullptr;
    }
    material->AddFlags(kProceduralRemoved);
}

void SubstanceSystem::RemoveTextureMaterial(ProceduralTexture* texture)
{
    if (ProceduralMaterial* material = texture->GetMaterial())
        RemoveMaterial(material);
}

// Follows the same order as `RemoveMaterial`, but matches by package and so covers all materials
// of the archive in one pass. It does not set `kProceduralRemoved` on them.
void SubstanceSystem::RemoveArchive(SubstanceArchive* archive)
{
    auto ofArchive = [archive](const ProceduralMaterial* material) { return material->GetPackage() == archive; };
    {
        MutexLock animation(m_AnimationLock);
        m_Animated.erase(std::remove_if(m_Animated.begin(), m_Animated.end(), ofArchive), m_Animated.end());
    }
    {
        MutexLock link(m_LinkLock);
        MutexLock linkQueue(m_LinkQueueLock);
        m_LinkQueue.erase(std::remove_if(m_LinkQueue.begin(), m_LinkQueue.end(), ofArchive), m_LinkQueue.end());
    }
    for (auto lockAndList : {std::make_pair(&m_StagedLock, &m_Staged), std::make_pair(&m_QueueLock, &m_Queue)})
    {
        MutexLock lock(*lockAndList.first);
        std::list<SubstanceRequest*>& list = *lockAndList.second;
        for (auto it = list.begin(); it != list.end();)
            if (ofArchive((*it)->material))
            {
                FreeRequest(*it, false);
                it = list.erase(it);
            }
            else
                ++it;
    }
    WaitWhileCurrent(ofArchive);
    {
        MutexLock finished(m_FinishedLock);
        for (auto it = m_Finished.begin(); it != m_Finished.end();)
            if (ofArchive((*it)->material))
            {
                FreeRequest(*it, true);
                it = m_Finished.erase(it);
            }
            else
                ++it;
    }
    MutexLock budget(m_BudgetLock);
    if (m_BudgetHolder != nullptr && ofArchive(m_BudgetHolder))
        m_BudgetHolder = nullptr;
}

// Sets the limits of the material's kit handle. `generating` picks the generating level over the
// idle one, and `raise` first steps the generating level up: from 1 to 2, the budget grows from
// 134217728 to 268435456 bytes. Without a handle nothing happens.
void SubstanceSystem::ApplyMemoryBudget(ProceduralMaterial* material, bool generating, bool raise)
{
    ptk::Handle* handle = material->GetKitHandle();
    if (handle == nullptr)
        return;
    SubstanceResourceLimits limits;
    std::memset(&limits, 0, sizeof(limits));
    const int processors = GetCpuCount();
    // At least 1, since a single processor would give 1 / 2 = 0 and leave every entry skipped.
    // With 8 processors and a usage of 2, entries 0 to 3 get 9 and 4 to 31 get 1; with a usage of
    // 1 only entry 0 gets 9.
    const int half = std::max(1, processors / 2);
    for (int i = 0; i < 32; ++i)
    {
        const bool skip = (m_ProcessorUsage == 2 && i >= half) || (m_ProcessorUsage == 1 && i > 0);
        limits.processors[i] = skip ? 1 : 9;
    }
    if (raise)
        material->SetGeneratingBudgetLevel(material->GetGeneratingBudgetLevel() + 1);
    if (generating)
    {
        const uint64_t bytes = BudgetBytes(material->GetGeneratingBudgetLevel());
        limits.memoryBudget = bytes == 1 ? 67108864ull : bytes;
    }
    else
        limits.memoryBudget = BudgetBytes(material->GetIdleBudgetLevel());
    if (ptk::HandleSetResourceLimits(handle, 0, &limits, nullptr, 0) != 0)
        ErrorStringObject("Failed to set substance memory budget", material->GetInstanceID());
    // A raise comes from the kit's own callback in the middle of a generation, so the handle is
    // not started again there.
    if (!raise && ptk::HandleStart(handle, 0) != 0)
        ErrorStringObject("Failed to update substance memory budget", material->GetInstanceID());
}

void SubstanceSystem::HoldGenerationBudget()
{
    MutexLock budget(m_BudgetLock);
    SubstanceRequest* request = m_Current.load();
    ProceduralMaterial* current = request != nullptr ? request->material : nullptr;
    if (current == nullptr)
        return;
    // The last generating material keeps its larger budget until one with another handle takes
    // over. Materials that share a handle need no drop to idle, as the call below sets the limits
    // of that same handle.
    if (m_BudgetHolder != nullptr && m_BudgetHolder->GetKitHandle() != current->GetKitHandle())
        ApplyMemoryBudget(m_BudgetHolder, false, false);
    m_BudgetHolder = current;
    ApplyMemoryBudget(current, true, false);
}

void SubstanceSystem::SetCurrentOutputs(const std::map<ProceduralTexture*, SubstanceTextureResult>& results)
{
    // Replaces the current request's results with a copy of the map. The buffers named in it are
    // from then on freed with the request or after its upload.
    if (SubstanceRequest* request = m_Current.load())
        request->results = results;
}

void* SubstanceSystem::OnMalloc(size_t size, size_t alignment)
{
    // Alignment is raised to at least 16: a request for 4 gets 16, one for 64 stays 64. Running
    // out of memory gives the kit a null pointer. Blocks carry the same label that `OnFree` uses
    // to release them.
    void* block = AllocateWithLabel(size, static_cast<int>(std::max<size_t>(alignment, 16)), kMemSubstance,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (block == nullptr)
        ErrorString("Could not allocate memory in OnMalloc (SubstanceSystem)");
    return block;
}

void SubstanceSystem::OnFree(void* block)
{
    if (block != nullptr)
        FreeWithLabel(block, kMemSubstance);
}

void SubstanceSystem::OnInputImage(ptk::Handle* handle, uint32_t input, SubstanceInputImageDesc* desc)
{
    SubstanceSystem* system = Get();
    SubstanceRequest* request = system != nullptr ? system->m_Current.load() : nullptr;
    if (request != nullptr && desc != nullptr)
        request->material->ProvideInputImage(input, *desc);
}

void* SubstanceSystem::OnEchoPointer(void* pointer)
{
    return pointer;
}

void SubstanceSystem::OnRaiseBudget(ptk::Handle* handle)
{
    SubstanceSystem* system = Get();
    SubstanceRequest* request = system != nullptr ? system->m_Current.load() : nullptr;
    if (request == nullptr)
        return;
    ProceduralMaterial* material = request->material;
    // Level 3 is the top. One more step to 4 would make `BudgetBytes` return 1, which becomes
    // 67108864 bytes, a smaller budget than before.
    if (material->GetGeneratingBudgetLevel() != 3)
        system->ApplyMemoryBudget(material, true, true);
}

void SubstanceSystem::OnOutputCompleted(ptk::Handle* handle, uint32_t outputIndex)
{
    SubstanceSystem* system = Get();
    SubstanceRequest* request = system != nullptr ? system->m_Current.load() : nullptr;
    if (request == nullptr)
        return;
    ptk::OutputDesc desc;
    if (ptk::HandleGetOutputDesc(handle, outputIndex, &desc) != 0)
        return;
    // Outputs that the current generation did not enter in the map are ignored, and their pixels
    // are not fetched.
    auto found = system->m_OutputMap.find(desc.uid);
    if (found == system->m_OutputMap.end())
        return;
    ProceduralTexture* texture = found->second;
    if (desc.uid != texture->GetLinkedUID())
    {
        WarningString(FormatString("Received Substance output %08x with no associated texture", desc.uid));
        return;
    }
    // Creates an empty entry the first time. If the same output completes twice in one generation,
    // the earlier pixels are freed before the new result overwrites their pointer.
    SubstanceTextureResult& result = request->results[texture];
    if (result.buffer != nullptr)
        FreeWithLabel(result.buffer, kMemSubstance);
    if (ptk::HandleGetOutputs(handle, ptk::kPushOutputUIDs, desc.uid, 1, &result) != 0)
    {
        // Zeroing leaves a null buffer, which `Update` and `FreeRequest` skip, so a failed output
        // is neither uploaded nor freed.
        std::memset(&result, 0, sizeof(result));
        ErrorStringObject("Failed to retrieve substance texture data", request->material->GetInstanceID());
    }
}

size_t SubstanceSystem::GetQueuedCount()
{
    MutexLock lock(m_QueueLock);
    return m_Queue.size();
}

size_t SubstanceSystem::GetFinishedCount()
{
    MutexLock lock(m_FinishedLock);
    return m_Finished.size();
}

size_t SubstanceSystem::GetStagedCount()
{
    MutexLock lock(m_StagedLock);
    return m_Staged.size();
}

size_t SubstanceSystem::GetLinkQueueCount()
{
    MutexLock lock(m_LinkQueueLock);
    return m_LinkQueue.size();
}
