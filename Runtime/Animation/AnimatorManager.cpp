#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Animator.h"
#include <cmath>
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ModuleLoopHooks.h"
#include "Runtime/BaseObject/TimeSource.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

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
// One job per Animator of `list`, run in parallel; the main thread helps
// and returns when all are done. Without a scheduler they run here.
void RunStage(const DynamicArray<Animator*>& list, JobFunction job)
{
    if (list.Empty())
        return;
    JobScheduler* scheduler = AccessJobScheduler();
    if (scheduler == nullptr)
    {
        for (Animator* animator : list)
            job(animator);
        return;
    }
    const int group = scheduler->ReserveGroup(static_cast<int>(list.Size()));
    for (Animator* animator : list)
        scheduler->QueueJob(group, job, animator, nullptr);
    scheduler->CompleteGroup(group);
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

void AnimatorManager::UpdateAnimators(Animator* const* animators, size_t count, bool prePass, bool postPass,
                                      float deltaTime, float unscaledDeltaTime)
{
    // Scripts called between the stages may add, remove or destroy
    // Animators: the batch keeps instance ids and resolves them again
    // before each main-thread step.
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    ids.Reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (animators[i] != nullptr)
            ids.PushBack(animators[i]->GetInstanceID());
    DynamicArray<Animator*> ready(kMemTempAlloc);
    ready.Reserve(ids.Size());
    auto collect = [&](bool needVisible) {
        ready.Clear();
        for (InstanceID id : ids)
        {
            Animator* animator = PPtr<Animator>::Dereference(id);
            if (animator != nullptr && animator->IsReady() && (!needVisible || animator->IsVisible()))
                ready.PushBack(animator);
        }
    };
    if (prePass)
    {
        collect(false);
        for (Animator* animator : ready)
            animator->AdvanceTime(animator->GetUpdateMode() == Animator::kUpdateUnscaledTime ? unscaledDeltaTime
                                                                                           : deltaTime);
        RunStage(ready, &EvaluateJob);
        DynamicArray<InstanceID> readyIds(kMemTempAlloc);
        for (Animator* animator : ready)
            readyIds.PushBack(animator->GetInstanceID());
        for (InstanceID id : readyIds)
        {
            Animator* animator = PPtr<Animator>::Dereference(id);
            if (animator != nullptr && animator->HasControllerMemory())
                animator->ApplyRootMotion();
        }
    }
    if (postPass)
    {
        collect(true);
        for (Animator* animator : ready)
            animator->PrepareWrite();
        RunStage(ready, &WriteJob);
        DynamicArray<InstanceID> readyIds(kMemTempAlloc);
        for (Animator* animator : ready)
            readyIds.PushBack(animator->GetInstanceID());
        for (InstanceID id : readyIds)
        {
            Animator* animator = PPtr<Animator>::Dereference(id);
            if (animator != nullptr && animator->HasControllerMemory())
                animator->FinishWrite(deltaTime);
        }
    }
}

void AnimatorManager::Create()
{
    if (s_AnimatorManager == nullptr)
        s_AnimatorManager = new AnimatorManager();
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
    delete s_AnimatorManager;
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
