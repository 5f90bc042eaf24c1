#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"

namespace
{
AnimatorManager* s_AnimatorManager = nullptr;

void Append(DynamicArray<Animator*>& list, Animator& animator, int32_t& index)
{
    index = static_cast<int32_t>(list.Size());
    list.PushBack(&animator);
}

// The last entry takes the removed one's place and index.
void RemoveAt(DynamicArray<Animator*>& list, int32_t& index, int32_t Animator::*member)
{
    if (index < 0 || static_cast<size_t>(index) >= list.Size())
    {
        index = -1;
        return;
    }
    Animator* last = list[list.Size() - 1];
    list[static_cast<size_t>(index)] = last;
    last->*member = index;
    list.PopBack();
    index = -1;
}
// One job per Animator of `list` (jobFor(i) names the function of entry i),
// run in parallel; the main thread helps and returns when all are done.
// Without a scheduler, or when it has no group free (logged), they run here.
template<class JobFor>
void RunJobs(const DynamicArray<Animator*>& list, JobFor&& jobFor)
{
    if (list.Empty())
        return;
    // The scheduler logs a refusal on this thread, where a script log handler
    // may destroy Animators of the list: the jobs run here pass over those.
    ObjectSnapshot<Animator> batch;
    for (Animator* animator : list)
        batch.Add(*animator);
    auto runHere = [&] {
        for (uint32_t i = 0; i < list.Size(); ++i)
            if (Animator* animator = batch.LiveAt(i))
                jobFor(i)(animator);
    };
    JobScheduler* scheduler = AccessJobScheduler();
    const int group = scheduler != nullptr ? scheduler->ReserveGroup(static_cast<int>(list.Size())) : -1;
    // What the jobs log (the main thread runs some of them) reaches a script
    // log handler only once the stage is over: a handler may destroy
    // Animators that jobs still work on.
    ScriptLogCallbackHold holdScriptLog;
    if (group == -1)
    {
        runHere();
        return;
    }
    // Queued in one call: the workers see every job at once and the main
    // thread does not contend with them for the group's counters per job.
    DynamicArray<QueuedJob> jobs(kMemTempAlloc);
    jobs.ResizeUninitialized(list.Size());
    for (uint32_t i = 0; i < list.Size(); ++i)
        jobs[i] = QueuedJob{jobFor(i), list[i], nullptr};
    const bool queued = scheduler->QueueJobs(group, jobs.begin(), static_cast<int>(jobs.Size()));
    scheduler->CompleteGroup(group);
    // Refused (logged): none of them ran, so they run here.
    if (!queued)
        runHere();
}

void RunStage(const DynamicArray<Animator*>& list, JobFunction job)
{
    RunJobs(list, [job](uint32_t) { return job; });
}

void* EvaluateJob(void* userData)
{
    static_cast<Animator*>(userData)->EvaluateJob();
    return nullptr;
}

void* WriteJob(void* userData)
{
    static_cast<Animator*>(userData)->WriteJob();
    return nullptr;
}

void* WriteAndNoticeJob(void* userData)
{
    Animator* animator = static_cast<Animator*>(userData);
    animator->WriteJob();
    animator->SendUnheardTransformNoticesJob();
    return nullptr;
}

Transform* TransformOf(const Animator& animator)
{
    GameObject* gameObject = animator.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// The last write stage: each Animator's job also sends the notices nobody
// listens to, unless its hierarchy holds another Animator of the list or
// lies inside one (that job writes the same transforms) or is inactive.
// What is left is sent by FinishWrite on the main thread.
void RunLastWriteStage(const DynamicArray<Animator*>& list)
{
    if (list.Empty())
        return;
    DynamicArray<std::pair<const Transform*, uint32_t>> byTransform(kMemTempAlloc);
    byTransform.Reserve(list.Size());
    DynamicArray<const Transform*> transforms(kMemTempAlloc);
    transforms.ResizeUninitialized(list.Size());
    DynamicArray<uint8_t> notices(kMemTempAlloc);
    notices.ResizeUninitialized(list.Size());
    for (uint32_t i = 0; i < list.Size(); ++i)
    {
        GameObject* gameObject = list[i]->GetGameObjectPtr();
        const Transform* transform = TransformOf(*list[i]);
        transforms[i] = transform;
        notices[i] = transform != nullptr && gameObject->IsActiveInHierarchy() ? 1 : 0;
        if (transform != nullptr)
            byTransform.PushBack(std::make_pair(transform, i));
    }
    std::sort(byTransform.begin(), byTransform.end());
    for (uint32_t i = 0; i < list.Size(); ++i)
    {
        const Transform* transform = transforms[i];
        for (const Transform* up = transform != nullptr ? transform->GetParent() : nullptr; up != nullptr;
             up = up->GetParent())
        {
            auto found = std::lower_bound(byTransform.begin(), byTransform.end(), std::make_pair(up, 0u));
            if (found != byTransform.end() && found->first == up)
            {
                notices[i] = 0;
                notices[found->second] = 0;
            }
        }
    }
    RunJobs(list, [&notices](uint32_t i) { return notices[i] != 0 ? &WriteAndNoticeJob : &WriteJob; });
}
void RunFixedPrePass()
{
    if (s_AnimatorManager != nullptr)
        s_AnimatorManager->FixedPrePass();
}
void RunFixedPostPass()
{
    if (s_AnimatorManager != nullptr)
        s_AnimatorManager->FixedPostPass();
}
void RunFramePrePass()
{
    if (s_AnimatorManager != nullptr)
        s_AnimatorManager->FramePrePass();
}
void RunFramePostPass()
{
    if (s_AnimatorManager != nullptr)
        s_AnimatorManager->FramePostPass();
}

bool HasFrameToAnimate(const TimeSource& clock)
{
    return clock.GetDeltaTime() > 0 || (std::fabs(clock.GetTimeScale()) < 1e-6F && clock.GetUnscaledDeltaTime() > 0);
}
} // namespace

void AnimatorManager::FixedPrePass()
{
    const TimeSource* clock = GetTimeSource();
    if (clock == nullptr || m_Fixed.Empty() || clock->GetFixedDeltaTime() == 0)
        return;
    UpdateAnimators(m_Fixed.begin(), m_Fixed.Size(), true, false, clock->GetFixedDeltaTime(), 0);
}

void AnimatorManager::FixedPostPass()
{
    const TimeSource* clock = GetTimeSource();
    if (clock == nullptr || m_Fixed.Empty() || clock->GetFixedDeltaTime() == 0)
        return;
    UpdateAnimators(m_Fixed.begin(), m_Fixed.Size(), false, true, clock->GetFixedDeltaTime(), 0);
}

void AnimatorManager::FramePrePass()
{
    const TimeSource* clock = GetTimeSource();
    if (clock == nullptr || m_Normal.Empty() || !HasFrameToAnimate(*clock))
        return;
    UpdateAnimators(m_Normal.begin(), m_Normal.Size(), true, false, clock->GetDeltaTime(),
                    clock->GetUnscaledDeltaTime());
}

void AnimatorManager::FramePostPass()
{
    const TimeSource* clock = GetTimeSource();
    if (clock == nullptr || m_Normal.Empty() || !HasFrameToAnimate(*clock))
        return;
    UpdateAnimators(m_Normal.begin(), m_Normal.Size(), false, true, clock->GetDeltaTime(),
                    clock->GetUnscaledDeltaTime());
}

namespace
{
// The Animators of a batch by instance id: scripts called between the
// stages (events, "OnAnimatorMove", "OnAnimatorIK") may destroy Animators,
// so every main-thread step and every stage resolves them again.
class BatchList
{
public:
    explicit BatchList(size_t capacity) : m_Ids(kMemTempAlloc), m_Live(kMemTempAlloc)
    {
        m_Ids.Reserve(capacity);
        m_Live.Reserve(capacity);
    }
    void Add(Animator& animator) { m_Ids.PushBack(animator.GetInstanceID()); }
    bool Empty() const { return m_Ids.Empty(); }
    // The Animators still alive and ready, in batch order.
    const DynamicArray<Animator*>& Resolve()
    {
        m_Live.Clear();
        for (InstanceID id : m_Ids)
        {
            Animator* animator = Animator::FindLive(id);
            if (animator != nullptr && animator->HasControllerMemory())
                m_Live.PushBack(animator);
        }
        return m_Live;
    }
    // Calls `step` on each live Animator, resolving every one just before.
    template<class Step>
    void ForEach(Step&& step)
    {
        for (InstanceID id : m_Ids)
        {
            Animator* animator = Animator::FindLive(id);
            if (animator != nullptr && animator->HasControllerMemory())
                step(*animator);
        }
    }
    void RunStage(JobFunction job) { ::RunStage(Resolve(), job); }

private:
    DynamicArray<InstanceID> m_Ids;
    DynamicArray<Animator*> m_Live;
};

// Whether a controller's clips have events, looked at once per batch for
// each controller rather than per Animator: most have none, and then its
// Animators' played-clip records (just written by the evaluation jobs on
// other processors) need not be read at all. Event handlers may add events
// or change controllers, so what is known is forgotten whenever one may
// have run.
class ControllerEventCheck
{
public:
    ControllerEventCheck() : m_Known(kMemTempAlloc) {}
    bool HasNoEvents(RuntimeAnimatorController& controller)
    {
        for (const auto& known : m_Known)
            if (known.first == &controller)
                return known.second;
        bool none = true;
        // One clip at a time: a copy of the list would take a block every frame.
        const size_t count = controller.GetAnimationClipCount();
        for (size_t i = 0; i < count; ++i)
        {
            const AnimationClip* clip = controller.GetAnimationClipAt(i).Get();
            if (clip != nullptr && clip->HasEvents())
            {
                none = false;
                break;
            }
        }
        m_Known.PushBack(std::make_pair(&controller, none));
        return none;
    }
    void Forget() { m_Known.Clear(); }

private:
    // Few distinct controllers per batch: a list searched in order.
    DynamicArray<std::pair<RuntimeAnimatorController*, bool>> m_Known;
};

void* HumanPoseJob(void* userData)
{
    static_cast<Animator*>(userData)->HumanPoseJob();
    return nullptr;
}

void* IKJob(void* userData)
{
    static_cast<Animator*>(userData)->IKJob();
    return nullptr;
}
} // namespace

void AnimatorManager::UpdateAnimators(Animator* const* animators, size_t count, bool prePass, bool postPass,
                                      float deltaTime, float unscaledDeltaTime)
{
    // The batch works on its own list of ids: Animators added or removed by
    // scripts during the batch do not change it.
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    ids.Reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (animators[i] != nullptr)
            ids.PushBack(animators[i]->GetInstanceID());
    if (prePass)
    {
        BatchList ready(ids.Size());
        for (InstanceID id : ids)
        {
            Animator* animator = Animator::FindLive(id);
            if (animator != nullptr && animator->IsReady())
                ready.Add(*animator);
        }
        const bool playing = IsWorldPlaying();
        ready.ForEach([&](Animator& animator) {
            animator.AdvanceTime(animator.GetUpdateMode() == Animator::kUpdateUnscaledTime && playing
                                     ? unscaledDeltaTime
                                     : deltaTime);
        });
        ready.RunStage(&EvaluateJob);
        // Every event of the batch before any root motion.
        ControllerEventCheck events;
        ready.ForEach([&events](Animator& animator) {
            // Without a controller, or with one whose clips have no events, nothing fires.
            RuntimeAnimatorController* controller = animator.GetRuntimeAnimatorController();
            if (controller == nullptr || events.HasNoEvents(*controller))
                return;
            animator.FireAnimationEvents();
            events.Forget();
        });
        ready.ForEach([](Animator& animator) { animator.ApplyRootMotion(); });
    }
    if (postPass)
    {
        BatchList all(ids.Size());
        BatchList humanoids(ids.Size());
        uint32_t maxLayers = 0;
        for (InstanceID id : ids)
        {
            Animator* animator = Animator::FindLive(id);
            if (animator == nullptr || !animator->IsReady() || !animator->IsVisible())
                continue;
            maxLayers = std::max(maxLayers, animator->GetLayerCount());
            all.Add(*animator);
            const bool humanoid = animator->IsHumanoid();
            if (humanoid)
                humanoids.Add(*animator);
            animator->SetPassFlags(humanoid, true);
        }
        if (!humanoids.Empty())
        {
            humanoids.RunStage(&HumanPoseJob);
            humanoids.RunStage(&IKJob);
            humanoids.RunStage(&WriteJob);
            // Each IK layer: its script callback, then the IK pass again
            // and the pose written again.
            for (uint32_t layer = 0; layer < maxLayers; ++layer)
            {
                humanoids.ForEach([layer](Animator& animator) {
                    const bool ik = animator.LayerHasIKPass(layer);
                    animator.SetPassFlags(ik, ik);
                    // Last: the script may destroy the Animator.
                    if (ik)
                        animator.SendOnAnimatorIK(static_cast<int>(layer));
                });
                humanoids.RunStage(&IKJob);
                humanoids.RunStage(&WriteJob);
            }
        }
        const uint32_t pendingRaised = Transform::GetPendingRaisedCount();
        RunLastWriteStage(all.Resolve());
        all.ForEach([deltaTime, pendingRaised](Animator& animator) { animator.FinishWrite(deltaTime, pendingRaised); });
    }
}

void AnimatorManager::Create()
{
    if (s_AnimatorManager == nullptr)
    {
        // Counted with the rest of the animation memory, not as a plain new.
        void* block = LabelledNew(sizeof(AnimatorManager), kMemAnimation, true, 16, "", __LINE__);
        if (block != nullptr)
            s_AnimatorManager = new (block) AnimatorManager();
    }
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks.animatorFixedPostPass = &RunFixedPostPass;
    hooks.animatorFramePostPass = &RunFramePostPass;
    hooks.animatorFramePrePass = &RunFramePrePass;
    hooks.animatorFixedPrePass = &RunFixedPrePass;
}

void AnimatorManager::Destroy()
{
    if (s_AnimatorManager == nullptr)
        return;
    for (Animator* animator : s_AnimatorManager->m_Normal)
        animator->normalListIndex = -1;
    for (Animator* animator : s_AnimatorManager->m_Fixed)
        animator->fixedListIndex = -1;
    s_AnimatorManager->~AnimatorManager();
    LabelledDelete(s_AnimatorManager, kMemAnimation);
    s_AnimatorManager = nullptr;
}

AnimatorManager* AnimatorManager::Get()
{
    return s_AnimatorManager;
}

void AnimatorManager::AddAnimator(Animator& animator)
{
    AnimatorManager* manager = s_AnimatorManager;
    if (manager == nullptr || animator.normalListIndex != -1 || animator.fixedListIndex != -1)
        return;
    GameObject* gameObject = animator.GetGameObjectPtr();
    if (!animator.GetEnabled() || gameObject == nullptr || !gameObject->IsActiveInHierarchy() ||
        !animator.HasControllerReference())
        return;
    if (animator.GetUpdateMode() == Animator::kUpdateAnimatePhysics)
        Append(manager->m_Fixed, animator, animator.fixedListIndex);
    else
        Append(manager->m_Normal, animator, animator.normalListIndex);
}

void AnimatorManager::RemoveAnimator(Animator& animator)
{
    AnimatorManager* manager = s_AnimatorManager;
    if (manager == nullptr)
    {
        animator.normalListIndex = -1;
        animator.fixedListIndex = -1;
        return;
    }
    if (animator.normalListIndex != -1)
        RemoveAt(manager->m_Normal, animator.normalListIndex, &Animator::normalListIndex);
    if (animator.fixedListIndex != -1)
        RemoveAt(manager->m_Fixed, animator.fixedListIndex, &Animator::fixedListIndex);
}
