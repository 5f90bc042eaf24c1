#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/BaseObject/GameObject.h"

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
} // namespace

void AnimatorManager::Create()
{
    if (s_AnimatorManager == nullptr)
        s_AnimatorManager = new AnimatorManager();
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
