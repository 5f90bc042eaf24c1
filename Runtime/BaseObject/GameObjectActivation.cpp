#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/BaseObject/Transform/TransformWalkStack.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Marks an object whose answer is being worked out further down the father
// chain; meeting the mark again means the chain loops.
constexpr uint8_t kActiveCacheComputing = 254;

// Counts the passes and the switch changes: the last pass's answers are
// known to hold while the count is still that pass's own.
std::atomic<uint64_t> s_ActivationChanges{0};

// The last pass that ran untouched to its end (0: none since a change).
struct SettledPass
{
    uint64_t pass;
    uint64_t behaviourEpoch;
};
SettledPass s_SettledPass{0, 0};

// Objects whose hierarchy changed while a pass held them (a disable handler
// moved the subtree, or switched on a father above it): that pass cannot
// follow the change, so each gets a pass of its own once the outermost one
// has ended. Activation runs on the main thread only.
std::vector<InstanceID> s_PassAfterThisOne;
int s_ActivationDepth = 0;
// Handlers that keep changing the hierarchy of the object being caught up
// would make the catching up endless.
constexpr int kCatchUpRounds = 8;

void NoteNeedsPassAfterThisOne(const GameObject& gameObject)
{
    const InstanceID id = gameObject.GetInstanceID();
    if (std::find(s_PassAfterThisOne.begin(), s_PassAfterThisOne.end(), id) == s_PassAfterThisOne.end())
        s_PassAfterThisOne.push_back(id);
}

void NoteActiveSwitchChanged()
{
    s_ActivationChanges.fetch_add(1, std::memory_order_relaxed);
}

GameObject* FatherGameObject(const GameObject& gameObject)
{
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return nullptr;
    Transform* father = transform->GetParent();
    return father != nullptr ? father->GetGameObjectPtr() : nullptr;
}

// Runs the passes that hierarchy changes made inside other passes left
// owing, once the outermost pass has ended.
void CatchUpHierarchyChangesMadeDuringPasses()
{
    for (int round = 0; !s_PassAfterThisOne.empty(); ++round)
    {
        if (round == kCatchUpRounds)
        {
            ErrorStringObject("GameObject hierarchy kept changing while it was being activated or deactivated; "
                              "its active state may not match its father's.",
                              s_PassAfterThisOne.front());
            s_PassAfterThisOne.clear();
            return;
        }
        std::vector<InstanceID> due;
        due.swap(s_PassAfterThisOne);
        for (InstanceID id : due)
        {
            Object* object = FindLiveObject(id);
            if (object == nullptr || object->GetClassID() != GameObject::kClassID)
                continue;
            GameObject& gameObject = *static_cast<GameObject*>(object);
            if (gameObject.IsDestroying())
                continue;
            ++s_ActivationDepth;
            {
                AwakeAfterLoadQueue queue(kMemTempAlloc);
                gameObject.UpdateActiveStateRecursive(kDeactivateWithGameObject, queue);
                queue.AwakeAllScriptsByOrder(kAwakeActivated);
            }
            --s_ActivationDepth;
        }
    }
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
    // Any pass, even a refused one, ends what the last one settled.
    const uint64_t pass = s_ActivationChanges.fetch_add(1, std::memory_order_relaxed) + 1;
    ORVEL_GUARD_OBJECT(!m_IsActivating, "GameObject is already being activated or deactivated.", GetInstanceID());

    // A loop over an explicit stack, not a call per level: scripts can hang
    // objects deeper than the thread's stack allows. Children first, so that
    // a subtree's components are all attached and queued (or all told)
    // before its top's own.
    struct Frame
    {
        GameObject* gameObject;
        int nextChild;
        bool active;
        bool changed;
    };
    auto enter = [pass](GameObject& gameObject) {
        gameObject.m_IsActivating = true;
        gameObject.m_ActivationPass = pass;
        // The update passes copy the active state of behaviours' game objects.
        NoteBehaviourListsChanged();
        const uint8_t oldCache = gameObject.m_IsActiveCached;
        gameObject.m_IsActiveCached = kActiveCacheUnknown;
        const bool active = gameObject.IsActiveInHierarchy();
        const bool changed = oldCache == kActiveCacheUnknown || (oldCache != 0) != active;
        return Frame{&gameObject, 0, active, changed};
    };

    TransformWalkStack<Frame> stack;
    stack.Push(enter(*this));
    while (!stack.Empty())
    {
        // The transform and the count are asked again each time: a component
        // told to deactivate may have changed the children, or replaced the
        // transform (a rect transform added takes over from a plain one).
        Frame& frame = stack.Top();
        Transform* transform = frame.gameObject->GetTransform();
        if (transform != nullptr && frame.nextChild < transform->GetChildrenCount())
        {
            Transform* child = transform->GetChild(frame.nextChild++);
            GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            // A child already in this pass can only be reached through a
            // cycle in loaded data: it is not visited twice.
            if (childObject != nullptr && !childObject->m_IsActivating)
                stack.Push(enter(*childObject));
            else if (childObject != nullptr && childObject->m_ActivationPass != pass)
                NoteNeedsPassAfterThisOne(*childObject); // held by an outer pass
            continue;
        }
        const Frame done = frame;
        stack.Pop();
        done.gameObject->FinishActivationStep(done.active, done.changed, deactivationMode, queue);
    }

    // Untouched since, every object of the subtree agrees with its father.
    if (s_ActivationChanges.load(std::memory_order_relaxed) == pass)
        s_SettledPass = SettledPass{pass, BehaviourListsEpoch()};
}

void GameObject::FinishActivationStep(bool active, bool changed, DeactivateMode deactivationMode,
                                      AwakeAfterLoadQueue& queue)
{
    if (changed)
    {
        if (active)
        {
            // Nothing runs here that could change the list.
            for (int i = 0; i < GetComponentCount(); ++i)
            {
                Component* component = m_Component[i].component.Resolve();
                if (component == nullptr)
                    continue;
                component->SetGameObjectInternal(this);
                queue.Add(*component);
            }
        }
        else
        {
            // A component told to deactivate may change the list (a rect
            // transform added replaces the plain one and swaps the entries):
            // each one listed now is told once, unless it is gone meanwhile.
            ObjectSnapshot<Component> components;
            for (int i = 0; i < GetComponentCount(); ++i)
            {
                if (Component* component = m_Component[i].component.Resolve())
                    components.Add(*component);
            }
            for (size_t i = 0; i < components.Size(); ++i)
            {
                if (Component* component = components.LiveAt(i))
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

bool GameObject::SettledByLastPass() const
{
    const SettledPass settled = s_SettledPass;
    if (settled.pass == 0 || m_ActivationPass != settled.pass ||
        s_ActivationChanges.load(std::memory_order_relaxed) != settled.pass ||
        BehaviourListsEpoch() != settled.behaviourEpoch || m_IsActivating || m_IsActiveCached > 1)
        return false;
    // Visited by that pass, and agreeing with a father it visited too: the
    // pass again would find every answer below unchanged and tell nobody.
    const GameObject* father = FatherGameObject(*this);
    if (father == nullptr || father->m_ActivationPass != settled.pass || father->m_IsActiveCached > 1)
        return false;
    const bool active = m_IsActive && !IsPersistent() && father->m_IsActiveCached != 0;
    return m_IsActiveCached == (active ? 1 : 0);
}

void GameObject::ActivateHierarchy(DeactivateMode deactivationMode)
{
    ++s_ActivationDepth;
    {
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        UpdateActiveStateRecursive(deactivationMode, queue);
        queue.AwakeAllScriptsByOrder(kAwakeActivated);
    }
    if (--s_ActivationDepth == 0)
        CatchUpHierarchyChangesMadeDuringPasses();
}

void GameObject::Activate()
{
    // A handler told of this object's destruction (its components are being
    // told, detached or freed) may ask for it: nothing of it is woken again,
    // and the destruction goes on. Everything below it stays inactive too, as
    // it was switched off first.
    ORVEL_GUARD_OBJECT(!m_IsDestroying, "Cannot activate GameObject while it is being destroyed.", GetInstanceID());
    if (IsActiveInHierarchy())
        return;
    // A switch from a callback inside this object's own pass is refused (the
    // pass logs it); the flag is left alone so it still matches the hierarchy.
    if (!m_IsActivating)
    {
        NoteActiveSwitchChanged();
        m_IsActive = true;
    }
    ActivateHierarchy(kDeactivateWithGameObject);
}

void GameObject::Deactivate(DeactivateMode deactivationMode)
{
    NoteActiveSwitchChanged();
    if (!IsActiveInHierarchy())
    {
        m_IsActive = false;
        return;
    }
    if (!m_IsActivating)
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
    NoteActiveSwitchChanged();
    m_IsActive = active;
}

void GameObject::RefreshActiveState()
{
    if (m_IsActiveCached == kActiveCacheUnknown)
        return;
    // Moved by a handler inside a pass that holds this object: that pass
    // goes on with what it found, and a pass of its own follows it.
    if (m_IsActivating)
    {
        NoteNeedsPassAfterThisOne(*this);
        return;
    }
    // The change notice of a father change refreshes every object below the
    // moved one, right after the pass the moved one's own refresh ran over
    // them all: passing it again per object would cost the square of the depth.
    if (SettledByLastPass())
    {
        NoteBehaviourListsChanged();
        s_SettledPass.behaviourEpoch = BehaviourListsEpoch();
        return;
    }
    ActivateHierarchy(kDeactivateWithGameObject);
}
