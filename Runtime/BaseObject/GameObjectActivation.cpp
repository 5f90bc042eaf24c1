#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Marks an object whose answer is being worked out further down the father
// chain; meeting the mark again means the chain loops.
constexpr uint8_t kActiveCacheComputing = 254;

GameObject* FatherGameObject(const GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return nullptr;
    Transform* father = transform->GetParent();
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}
} // namespace

bool GameObject::ComputeActiveInHierarchy() const
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        return m_IsActiveCached != 0;

    // Walk up the father chain, without recursion, until an object answers
    // by itself: one with a known answer, one switched off or persistent,
    // or the root. Loaded data may hold a father cycle: such a chain has no
    // active root, so it counts as inactive.
    bool active = false;
    const GameObject* current = this;
    for (;;)
    {
        if (current->m_IsActiveCached == kActiveCacheComputing)
        {
            active = false;
            break;
        }
        if (current->m_IsActiveCached != kActiveCacheUnknown)
        {
            active = current->m_IsActiveCached != 0;
            break;
        }
        // Objects that belong to an asset file are never active.
        if (!current->m_IsActive || current->IsPersistent())
        {
            current->m_IsActiveCached = 0;
            active = false;
            break;
        }
        current->m_IsActiveCached = kActiveCacheComputing;
        const GameObject* father = FatherGameObject(*current);
        if (father == nullptr)
        {
            active = true;
            break;
        }
        current = father;
    }

    // Every marked object on the way up takes the answer found above it.
    const uint8_t answer = active ? 1 : 0;
    for (const GameObject* marked = this; marked != nullptr && marked->m_IsActiveCached == kActiveCacheComputing;
         marked = FatherGameObject(*marked))
        marked->m_IsActiveCached = answer;
    return m_IsActiveCached != 0;
}

void GameObject::UpdateActiveStateRecursive(DeactivateMode deactivationMode, AwakeAfterLoadQueue& queue)
{
    ORVEL_GUARD_OBJECT(!m_IsActivating, "GameObject is already being activated or deactivated.", GetInstanceID());
    m_IsActivating = true;
    // The update passes copy the active state of behaviours' game objects.
    NoteBehaviourListsChanged();

    const uint8_t oldCache = m_IsActiveCached;
    m_IsActiveCached = kActiveCacheUnknown;
    const bool active = IsActiveInHierarchy();
    const bool changed = oldCache == kActiveCacheUnknown || (oldCache != 0) != active;

    // Children first, so that a subtree's components are all attached and
    // queued (or all told) before this object's own.
    if (Transform* transform = GetTransform())
    {
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            // A child already in this pass can only be reached through a
            // cycle in loaded data: it is not visited twice.
            if (childObject != nullptr && !childObject->m_IsActivating)
                childObject->UpdateActiveStateRecursive(deactivationMode, queue);
        }
    }

    if (changed)
    {
        // By index: a component told to deactivate may change the list.
        for (int i = 0; i < GetComponentCount(); ++i)
        {
            Component* component = m_Component[i].component.Resolve();
            if (component == nullptr)
                continue;
            if (active)
            {
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
            else
            {
                component->Deactivate(deactivationMode);
            }
        }
        if (active)
            UpdateActiveListMembership();
        else
            m_ActiveListNode.RemoveFromList();
    }

    m_IsActivating = false;
}

void GameObject::ActivateHierarchy(DeactivateMode deactivationMode)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    UpdateActiveStateRecursive(deactivationMode, queue);
    queue.AwakeAllScriptsByOrder(kAwakeActivated);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    m_IsActive = true;
    ActivateHierarchy(kDeactivateWithGameObject);
}

void GameObject::Deactivate(DeactivateMode deactivationMode)
{
    if (!IsActiveInHierarchy())
    {
        m_IsActive = false;
        return;
    }
    m_IsActive = false;
    ActivateHierarchy(deactivationMode);
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(kDeactivateWithGameObject);
}

void GameObject::SetActiveFlagInternal(bool active)
{
    NoteBehaviourListsChanged();
    m_IsActive = active;
}

void GameObject::RefreshActiveState()
{
    if (m_IsActiveCached != kActiveCacheUnknown)
        ActivateHierarchy(kDeactivateWithGameObject);
}
