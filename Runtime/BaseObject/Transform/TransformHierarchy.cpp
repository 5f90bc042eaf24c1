#include "Runtime/BaseObject/Transform/Transform.h"
#include <vector>
#include "Runtime/BaseObject/HierarchyConstants.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/Transform/TransformWalkStack.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{

RectTransformRecordFunction gRecordRectTransform = nullptr;
RectTransformRestoreFunction gRestoreRectTransform = nullptr;

// The transforms being told that they left their father, innermost last.
// Their links still name that father, and a handler may free its transform
// meanwhile (destroy the father, or give it a transform of another kind).
struct FatherBeingLeft
{
    Transform* transform;
    InstanceID transformId;
    const Transform* father;
};
std::vector<FatherBeingLeft> s_FathersBeingLeft;

class LeavingFatherScope
{
public:
    LeavingFatherScope(Transform& transform, const Transform& father)
    {
        s_FathersBeingLeft.push_back({&transform, transform.GetInstanceID(), &father});
    }
    ~LeavingFatherScope() { s_FathersBeingLeft.pop_back(); }
    LeavingFatherScope(const LeavingFatherScope&) = delete;
    LeavingFatherScope& operator=(const LeavingFatherScope&) = delete;
};

// The end of a walk up the father chain.
struct AncestorWalk
{
    const Transform* top; // the topmost distinct transform reached (the start itself at a root)
    int ancestors;        // the number of distinct ancestors
    bool found;           // the target was met
};

// Finishes a walk whose chain came round (a father cycle in loaded data):
// `cycleLength` is known, so find where the cycle starts and stop on the
// transform right before the chain would repeat itself.
AncestorWalk FinishCyclicWalk(const Transform& start, int cycleLength)
{
    const Transform* ahead = &start;
    for (int i = 0; i < cycleLength; ++i)
        ahead = ahead->GetParent();
    const Transform* behind = &start;
    int cycleStart = 0;
    while (behind != ahead)
    {
        behind = behind->GetParent();
        ahead = ahead->GetParent();
        ++cycleStart;
    }
    // `behind` is the first transform of the cycle; its predecessor on the
    // cycle closes the loop.
    const Transform* closing = behind;
    for (int i = 1; i < cycleLength; ++i)
        closing = closing->GetParent();
    return {closing, cycleStart + cycleLength - 1, false};
}

// Walks the ancestors of `start` from the father upward, each distinct one at
// least once, until the chain ends, comes round or meets `target`. Brent's
// cycle search: constant memory and a linear number of steps, so damaged data
// with a father cycle can neither hang the walk nor need a visited set.
AncestorWalk WalkAncestors(const Transform& start, const Transform* target)
{
    const Transform* top = &start;
    const Transform* tortoise = &start;
    const Transform* hare = start.GetParent();
    int ancestors = 0;
    int power = 1;
    int cycleLength = 1;
    while (hare != nullptr)
    {
        if (hare == target)
            return {hare, ancestors + 1, true};
        if (hare == tortoise)
            return FinishCyclicWalk(start, cycleLength);
        top = hare;
        ++ancestors;
        if (power == cycleLength)
        {
            tortoise = hare;
            power *= 2;
            cycleLength = 0;
        }
        hare = hare->GetParent();
        ++cycleLength;
    }
    return {top, ancestors, false};
}

// The top of the chain above the transform the last loop check of a move
// walked from, learned under a count of link writes: while that count stays,
// no link on the chain changed (every link write and every freed transform
// counts) and the chain holds no unresolved link, so the walk would end the
// same. Building a chain one transform at a time under its deepest one asks
// about that chain on every move.
struct KnownChainTop
{
    const Transform* bottom;
    const Transform* top;
    int ancestors;
    uint64_t linkWrites;
};
// Per thread, as the other walk memos: a loading thread may build hierarchies too.
thread_local KnownChainTop s_KnownChainTop = {nullptr, nullptr, 0, 0};

void SendChildrenChanged(InstanceID transformId)
{
    Transform* transform = PPtr<Transform>::Dereference(transformId);
    GameObject* gameObject = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    if (gameObject != nullptr)
        gameObject->SendMessageToComponents(kOnTransformChildrenChanged, MessageData());
}

// A transform on the walk below, and the child being visited (with its subtree).
struct BeforeParentChangedFrame
{
    Transform* father;
    Transform* child;
    size_t index;
    InstanceID fatherId;
    InstanceID childId;
};

// Every child whose father link names `father`, below `father` and never the
// transform the descent started from: a child listed under a transform it does
// not belong to is not part of that subtree, and with that rule a father
// cycle in loaded data can only lead back to the start.
// False when a handler destroyed `top`.
bool SendBeforeParentChangedBelow(Transform& top, const Transform& origin)
{
    TransformWalkStack<BeforeParentChangedFrame> stack;
    stack.Push({&top, nullptr, 0, top.GetInstanceID(), 0});
    while (!stack.Empty())
    {
        BeforeParentChangedFrame& frame = stack.Top();
        Transform& father = *frame.father;
        if (frame.child != nullptr)
        {
            const Transform& done = *frame.child;
            frame.child = nullptr;
            if (!Transform::NextOnWalkAfterChild(father, frame.fatherId, frame.index, done, frame.childId))
            {
                if (stack.Depth() == 1)
                    return false;
                stack.Pop();
                continue;
            }
        }
        Transform* child = nullptr;
        for (; frame.index < static_cast<size_t>(father.GetChildrenCount()); ++frame.index)
        {
            Transform* candidate = father.GetChild(static_cast<int>(frame.index));
            if (candidate != nullptr && candidate != &origin && candidate->GetParent() == &father)
            {
                child = candidate;
                break;
            }
        }
        if (child == nullptr)
        {
            stack.Pop();
            continue;
        }
        const InstanceID childId = child->GetInstanceID();
        frame.child = child;
        frame.childId = childId;
        GameObject* gameObject = child->GetGameObjectPtr();
        // `frame` is not used past the push. A handler may free the child
        // while its game object lives (a rect transform takes over from it).
        if ((gameObject == nullptr ||
             gameObject->SendMessageToComponents(kOnBeforeTransformParentChanged, MessageData())) &&
            FindLiveObject(childId) == child && child->GetChildrenCount() != 0)
            stack.Push({child, nullptr, 0, childId, 0});
    }
    return true;
}
} // namespace

void SetRectTransformReparentCalls(RectTransformRecordFunction record, RectTransformRestoreFunction restore)
{
    gRecordRectTransform = record;
    gRestoreRectTransform = restore;
}

bool Transform::SetParent(Transform* newFather, int flags)
{
    GameObject* gameObject = GetGameObjectPtr();
    GameObject* newFatherObject = newFather != nullptr ? newFather->GetGameObjectPtr() : nullptr;
    if ((gameObject != nullptr && gameObject->IsDestroying()) ||
        (newFatherObject != nullptr && newFatherObject->IsDestroying()))
        return false;

    Transform* oldFather = GetParent();
    GameObject* oldFatherObject = oldFather != nullptr ? oldFather->GetGameObjectPtr() : nullptr;
    ORVEL_GUARD_OBJECT(!((oldFatherObject != nullptr && oldFatherObject->IsActivating()) ||
                         (newFatherObject != nullptr && newFatherObject->IsActivating())),
                       "Cannot change GameObject hierarchy while activating or deactivating the parent.",
                       GetInstanceID(), false);

    // Whether the new father's chain meets this transform, and where it ends.
    const auto walkNewFatherChain = [this, newFather]() {
        const KnownChainTop& known = s_KnownChainTop;
        // A root can only be met as the top of the chain.
        if (known.bottom == newFather && known.linkWrites == LinkWriteCount() && GetParent() == nullptr)
            return AncestorWalk{known.top, known.ancestors, known.top == this};
        const AncestorWalk walk = WalkAncestors(*newFather, this);
        // The walk resolved every link it passed; a top whose link is empty
        // has no father that a later load could bring.
        if (!walk.found && walk.top->m_Father.GetRawWord() == 0)
            s_KnownChainTop = {newFather, walk.top, walk.ancestors, LinkWriteCount()};
        return walk;
    };

    bool newChainLoops = false;
    if (newFather != nullptr)
    {
        if (newFather == this)
            return false;
        const AncestorWalk walk = walkNewFatherChain();
        if (walk.found)
            return false;
        newChainLoops = walk.top->GetParent() != nullptr;
    }

    const bool notify = (flags & kDisableTransformMessage) == 0;
    const InstanceID selfId = GetInstanceID();
    bool keepWorld = notify && (flags & kWorldPositionStays) != 0;
    // World values are computed up the father chain, which damaged data may
    // have closed into a loop: then only the local values can be kept.
    if (keepWorld && (newChainLoops || WalkAncestors(*this, nullptr).top->GetParent() != nullptr))
    {
        // A script log handler hears the error at once and may destroy either.
        const ObjectLifeCheck selfLife(*this);
        const ObjectLifeCheck fatherLife = newFather != nullptr ? ObjectLifeCheck(*newFather) : selfLife;
        ErrorStringObject("Transform hierarchy has a cycle; the world placement cannot be kept", GetInstanceID());
        if (!selfLife.IsAlive() || !fatherLife.IsAlive())
            return false;
        keepWorld = false;
    }
    const bool isRectTransform = GetClassID() == kRectTransformClassID;

    // A handler that destroys the game object ends the move: nothing of it
    // is left. One that destroys the new father leaves the transform where it is.
    const InstanceID wantedFatherId = newFather != nullptr ? newFather->GetInstanceID() : 0;
    if (notify && !SendBeforeParentChanged())
        return false;
    if (newFather != nullptr && FindLiveObject(wantedFatherId) != newFather)
        return false;
    // A handler may also have hung the new father below this transform:
    // going on would close the chain into a loop.
    if (notify && newFather != nullptr && (newFather == this || walkNewFatherChain().found))
        return false;

    // A handler may have moved the transform already; unlink it from where it
    // is now. The fathers are named by id for the messages sent after the
    // change notification, whose handlers run scripts too.
    oldFather = GetParent();
    const InstanceID oldFatherId = oldFather != nullptr ? oldFather->GetInstanceID() : 0;
    const InstanceID newFatherId = newFather != nullptr ? newFather->GetInstanceID() : 0;

    // The world placement is only needed when it is to be kept.
    Vector3f worldPosition;
    Quaternionf worldRotation;
    Matrix3x3f worldRotationAndScale;
    RectTransformReparentRecord rectRecord{};
    const bool restoreRect = keepWorld && isRectTransform && gRecordRectTransform != nullptr &&
                             gRestoreRectTransform != nullptr;
    if (keepWorld)
    {
        GetPositionAndRotation(worldPosition, worldRotation);
        worldRotationAndScale = GetWorldRotationAndScale();
        if (restoreRect)
        {
            // The canvas reads its rectangle, which may first run its handlers.
            gRecordRectTransform(*this, rectRecord);
            if (FindLiveObject(selfId) != this ||
                (newFather != nullptr && FindLiveObject(wantedFatherId) != newFather) ||
                (oldFatherId != 0 && FindLiveObject(oldFatherId) != oldFather) || GetParent() != oldFather ||
                (newFather != nullptr && walkNewFatherChain().found))
                return false;
        }
    }

    // Nothing was written since the new father's chain was learned: this
    // transform's chain is that one with this transform below it.
    const bool extendsKnownChain = newFather != nullptr && s_KnownChainTop.bottom == newFather &&
                                   s_KnownChainTop.linkWrites == LinkWriteCount();
    CountLinkWrite();
    if (oldFather != nullptr)
        oldFather->RemoveChild(this);
    if (newFather != nullptr)
        newFather->m_Children.PushBack(LazyRef<Transform>(this));
    m_Father = newFather;
    if (extendsKnownChain)
        s_KnownChainTop = {this, s_KnownChainTop.top, s_KnownChainTop.ancestors + 1, LinkWriteCount()};

    if (notify)
    {
        if (keepWorld)
        {
            SetPositionAndRotationWithoutNotification(worldPosition, worldRotation);
            SetWorldRotationAndScale(worldRotationAndScale);
            // The canvas tells its handlers of the new rectangle; they may
            // destroy the transform (or its new father, and it with it).
            bool alive = true;
            if (restoreRect)
            {
                const ObjectLifeCheck selfLife(*this);
                gRestoreRectTransform(*this, rectRecord);
                alive = selfLife.IsAlive();
            }
            if (alive)
                SendTransformChanged(kParentChanged);
        }
        else
        {
            SendTransformChanged(kPositionRotationScaleChanged | kParentChanged);
        }
        if (oldFatherId != 0)
            SendChildrenChanged(oldFatherId);
        if (newFatherId != 0)
            SendChildrenChanged(newFatherId);
        // The move was made; a handler may have destroyed the transform since.
        if (FindLiveObject(selfId) != this)
            return true;
    }

    InvalidateCachedMatrices();
    return true;
}

void Transform::RemoveFromParent(bool notify)
{
    Transform* father = GetParent();
    if (father == nullptr)
        return;
    const bool sendMessages = notify && GetGameObjectPtr() != nullptr;
    if (sendMessages)
    {
        const ObjectLifeCheck fatherLife(*father);
        if (!SendBeforeParentChanged())
            return;
        // A handler that moved it (to the top or below another father) took
        // it out of this father's list already; that move stands.
        if (!fatherLife.IsAlive() || GetParent() != father)
            return;
    }

    TransformList& siblings = father->m_Children;
    if (!siblings.Empty() && siblings.Back().Resolve() == this)
        siblings.PopBack();
    else
        father->RemoveChild(this);

    if (sendMessages)
    {
        const InstanceID fatherId = father->GetInstanceID();
        const LeavingFatherScope leaving(*this, *father);
        SendTransformChanged(kParentChanged);
        SendChildrenChanged(fatherId);
    }
}

void Transform::RelinkTransformsLeaving(const Transform& father, Transform* successor)
{
    for (const FatherBeingLeft& entry : s_FathersBeingLeft)
    {
        if (entry.father != &father || FindLiveObject(entry.transformId) != entry.transform)
            continue;
        LazyRef<Transform>& link = entry.transform->m_Father;
        if (link.GetRawWord() != reinterpret_cast<uintptr_t>(&father))
            continue;
        CountLinkWrite();
        link = successor;
        entry.transform->InvalidateCachedMatrices();
    }
}

void Transform::SetAsFirstSibling()
{
    Transform* father = GetParent();
    if (father == nullptr || father->GetChildrenCount() < 2)
        return;
    const int slot = father->FindChildSlot(this);
    if (slot == 0 || slot == father->GetChildrenCount())
        return;
    TransformList& siblings = father->m_Children;
    siblings.Erase(siblings.begin() + slot);
    siblings.Insert(siblings.begin(), LazyRef<Transform>(this));
    SendTransformChanged(kSiblingOrderChanged);
}

bool Transform::SendBeforeParentChanged()
{
    // The handlers may destroy the game object, or free this transform
    // while it lives (a rect transform added to it takes over).
    const ObjectLifeCheck selfLife(*this);
    if (GameObject* gameObject = GetGameObjectPtr())
        if (!gameObject->SendMessageToComponents(kOnBeforeTransformParentChanged, MessageData()) ||
            !selfLife.IsAlive())
            return false;
    return SendBeforeParentChangedBelow(*this, *this);
}

int Transform::FindChildSlot(const Transform* child) const
{
    const int count = GetChildrenCount();
    for (int i = 0; i < count; ++i)
        if (m_Children[i].Resolve() == child)
            return i;
    return count;
}

void Transform::RemoveChild(const Transform* child)
{
    const int slot = FindChildSlot(child);
    if (slot != GetChildrenCount())
        m_Children.Erase(m_Children.begin() + slot);
}

void Transform::RemoveEveryEntryOf(const Transform* child)
{
    for (size_t i = 0; i < m_Children.Size();)
    {
        if (m_Children[i].Resolve() == child)
            m_Children.Erase(m_Children.begin() + i);
        else
            ++i;
    }
}

Transform& Transform::GetRoot()
{
    return *const_cast<Transform*>(WalkAncestors(*this, nullptr).top);
}

bool Transform::IsChildOf(const Transform& other) const
{
    return &other == this || WalkAncestors(*this, &other).found;
}

int Transform::GetDepth() const
{
    return WalkAncestors(*this, nullptr).ancestors;
}
