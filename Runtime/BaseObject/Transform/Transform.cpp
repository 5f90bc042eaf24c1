#include "Runtime/BaseObject/Transform/Transform.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/LiveObjectPages.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/Transform/TransformWalkMemo.h"
#include "Runtime/BaseObject/Transform/TransformWalkStack.h"
#include "Runtime/Core/Math.h"

namespace
{
const float kScaleTolerance = 1e-4F;
// Squared distance below which an animated value counts as unchanged: (1e-5)^2 in float32.
const float kUnchangedSqrDistance = 9.9999994e-11F;
// One float32 step below the nearest of 180/pi, and one above the nearest of pi/180.
const float kRadiansToDegrees = 57.295776F;
const float kDegreesToRadians = 0.017453294F;

uint8_t ClassifyScale(const Vector3f& s)
{
    if (std::fabs(s.x - s.y) < kScaleTolerance && std::fabs(s.y - s.z) < kScaleTolerance)
    {
        if (std::fabs(s.x - 1.0F) < kScaleTolerance)
            return kNoScaleTransform;
        return s.x < 0.0F ? kNonUniformScaleTransform | kOddNegativeScaleTransform : kUniformScaleTransform;
    }
    return s.x * s.y * s.z < 0.0F ? kNonUniformScaleTransform | kOddNegativeScaleTransform : kNonUniformScaleTransform;
}
} // namespace

Transform::Transform(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode),
      m_LocalRotation(Quaternionf::Identity()),
      m_LocalPosition(Vector3f::zero),
      m_LocalScale(Vector3f::zero),
      m_CachedType(kNoScaleTransform),
      m_CacheValid(0),
      m_PendingMask(kPositionRotationScaleChanged),
      m_ScaleType(kNoScaleTransform),
      m_InterestFlag(0),
      m_PlainMoveKinds(0),
      m_Children(kMemDynamicArray)
{
    CountPendingRaised();
}

// The children storage goes with the array unless it is borrowed from a
// resource image; detaching from the father is the destroyer's business.
// The address may come back as another transform's.
Transform::~Transform()
{
    CountLinkWrite();
}

void Transform::RegisterClass()
{
    RegisterObjectClass<Transform>(&ProduceObject<Transform>, false);
}

void Transform::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

void Transform::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    InvalidateCachedMatricesOnLoad();
    if ((mode & kAwakeLoadedFromFile) != 0)
        return;
    UpdateLocalScaleType();
    SendTransformChangedOnAwake(kPositionRotationScaleChanged | kAwakeAfterLoadChanged);
}

void Transform::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_LocalRotation = Quaternionf::Identity();
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    UpdateLocalScaleType();
    m_CacheValid = 0;
    if (GetGameObjectPtr() != nullptr)
        SendTransformChanged(kPositionRotationScaleChanged);
}

namespace
{
// The classes of each plain-move role, few and read only when a game
// object's components change.
std::vector<ClassID> s_PlainMoveTakers;
std::vector<ClassID> s_PlainMoveLeavers;
// Relaxed: a walk's handlers run on the thread that started it.
std::atomic<uint32_t> s_ChangeWalkSerial{0};
thread_local uint64_t t_ChangeWalkEnterCount = 0;

bool ListsClass(const std::vector<ClassID>& classes, ClassID classId)
{
    return std::find(classes.begin(), classes.end(), classId) != classes.end();
}
} // namespace

void Transform::RegisterPlainMoveClass(ClassID classId, PlainMoveRole role)
{
    std::vector<ClassID>& classes = role == kTakesOverPlainMoves ? s_PlainMoveTakers : s_PlainMoveLeavers;
    if (!ListsClass(classes, classId))
        classes.push_back(classId);
}

uint32_t Transform::GetChangeWalkSerial()
{
    return s_ChangeWalkSerial.load(std::memory_order_relaxed);
}

uint64_t Transform::GetChangeWalkEnterCount()
{
    return t_ChangeWalkEnterCount;
}

void Transform::RefreshPlainMoveKinds()
{
    m_PlainMoveKinds = 0;
    GameObject* gameObject = GetGameObjectPtr();
    const int messageID = kOnTransformChanged.messageID;
    const MessageRegistry& registry = GetMessageRegistry();
    if (gameObject == nullptr || messageID < 0 || messageID >= registry.MessageCount())
        return;
    uint8_t kinds = kPlainMovesLeft;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const Component* component = gameObject->GetComponentListInternal()[i].component.Resolve();
        if (component == nullptr)
            continue;
        const ClassID classId = component->GetClassID();
        if (ListsClass(s_PlainMoveTakers, classId))
            kinds |= kPlainMoveTakerHere;
        if (registry.HasMessageCallback(classId, messageID) && !ListsClass(s_PlainMoveLeavers, classId))
            kinds &= static_cast<uint8_t>(~kPlainMovesLeft);
    }
    m_PlainMoveKinds = kinds;
}

bool Transform::PlainMoveTakenOverHere(GameObject& gameObject) const
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component* component = gameObject.GetComponentListInternal()[i].component.Resolve();
        if (component != nullptr && ListsClass(s_PlainMoveTakers, component->GetClassID()) &&
            component->TakesOverPlainMovesBelow())
            return true;
    }
    return false;
}

uint32_t Transform::GetMessageInterestMask()
{
    RefreshPlainMoveKinds();
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->WillHandleMessage(kOnTransformChanged) ? 8u : 0u;
}

void Transform::OnMessageInterestChanged(uint32_t newMask)
{
    StoreChangeInterest(static_cast<uint8_t>(newMask & 8u));
}

void Transform::UpdateLocalScaleType()
{
    m_ScaleType = ClassifyScale(m_LocalScale);
}

Vector3f Transform::GetLocalEulerAngles() const
{
    return EulerFromQuaternion(NormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    SendTransformChanged(kPositionChanged);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    m_LocalRotation = NormalizeSafe(rotation);
    SendTransformChanged(kRotationChanged);
}

void Transform::SetLocalEulerAngles(const Vector3f& degrees)
{
    SetLocalRotation(QuaternionFromEuler(degrees * kDegreesToRadians));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    UpdateLocalScaleType();
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalPosition = position;
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalScale = scale;
    UpdateLocalScaleType();
    SendTransformChanged(kPositionRotationScaleChanged);
}

void Transform::SetLocalPositionIfChanged(const Vector3f& position)
{
    if (SqrMagnitude(position - m_LocalPosition) < kUnchangedSqrDistance)
        return;
    SetLocalPositionPending(position);
}

void Transform::SetLocalRotationIfChanged(const Quaternionf& rotation)
{
    // q and -q are the same rotation.
    if (SqrMagnitude(rotation - m_LocalRotation) < kUnchangedSqrDistance ||
        SqrMagnitude(rotation + m_LocalRotation) < kUnchangedSqrDistance)
        return;
    SetLocalRotationPending(rotation);
}

void Transform::SetLocalScaleIfChanged(const Vector3f& scale)
{
    if (SqrMagnitude(scale - m_LocalScale) < kUnchangedSqrDistance)
        return;
    SetLocalScalePending(scale);
}

// Walks down the hierarchy enter a child only when it names this transform as
// its father, and never come back to the transform they started from. A
// consistent tree is walked whole; data read from a file may still list a
// transform under one it does not belong to, or close the hierarchy into a
// loop, until its consistency check has mended it, and a walk run meanwhile
// (a component attached by a repair wakes at once) must still finish.
bool Transform::NextOnWalkAfterChild(const Transform& father, InstanceID fatherId, size_t& index,
                                     const Transform& child, InstanceID childId)
{
    // Handlers below may destroy the father too: its list is gone.
    if (FindLiveObject(fatherId) != &father)
        return false;
    const uintptr_t word = reinterpret_cast<uintptr_t>(&child);
    const TransformList& children = father.m_Children;
    const bool atIndex = index < children.Size() && children[index].GetRawWord() == word;
    // A destroyed child is not looked for by address (a new transform may
    // have it); the entry that took its place comes next.
    if (FindLiveObject(childId) != &child)
    {
        if (atIndex)
            ++index;
        return true;
    }
    if (atIndex)
    {
        ++index;
        return true;
    }
    // Earlier siblings went away or the child moved: on after it wherever
    // it is now; when it left the list, at the entry that took its place.
    for (size_t i = 0; i < children.Size(); ++i)
    {
        if (children[i].GetRawWord() == word)
        {
            index = i + 1;
            return true;
        }
    }
    return true;
}

Transform* Transform::ChildOnWalkFrom(size_t index, const Transform& origin) const
{
    Transform* child = m_Children[index].Resolve();
    if (child == nullptr || child == &origin || child->GetParent() != this)
        return nullptr;
    return child;
}

void Transform::PrefetchWalkFields() const
{
    __builtin_prefetch(&m_PendingMask);
    __builtin_prefetch(&m_Father);
    __builtin_prefetch(&m_Children);
}

void Transform::PrefetchMatrixFields() const
{
    __builtin_prefetch(&m_LocalRotation);
    __builtin_prefetch(&m_CachedLocalToWorld);
    __builtin_prefetch(&m_CachedLocalToWorld.m_Data[15]);
    __builtin_prefetch(&m_Father);
}

namespace
{
// A transform on a walk down whose children are being visited.
template <class Step>
struct DownWalkFrame
{
    Transform* father;
    // The child being visited (with its subtree), until it is done.
    Transform* child;
    size_t index;
    uint64_t withdrawals;
    InstanceID fatherId;
    InstanceID childId;
    bool fatherTracked;
    // What the children are entered with.
    Step step;
    // A jump taken from `father` (-1: none): its one child is the jump's
    // target, and the transforms between are not on the stack.
    int jump;
};

template <class Step>
DownWalkFrame<Step> StartDownWalkFrame(Transform& father, const Step& step)
{
    const InstanceID fatherId = father.GetInstanceID();
    return {&father, nullptr, 0, 0, fatherId, 0, LiveObjectPages::Find(fatherId) == &father, step, -1};
}

// The jumps of a walk that takes none.
struct NoWalkJumps
{
    static int TakeJump() { return -1; }
    static Transform* JumpTarget(int) { return nullptr; }
    static bool JumpStillExact(int) { return true; }
    template <class Visit>
    static void ForEachPathStep(int, Visit&&)
    {
    }
};
} // namespace

template <class Step, class Enter>
void Transform::WalkDown(Step step, Enter&& enter)
{
    NoWalkJumps none;
    WalkDown(step, enter, none);
}

template <class Step, class Enter, class Jumps>
void Transform::WalkDown(Step step, Enter&& enter, Jumps& jumps)
{
    // An enter may also free a transform whose game object lives: a rect
    // transform added to it takes over from the plain one. Nothing below a
    // transform that went is walked.
    const InstanceID selfId = GetInstanceID();
    const uint64_t selfWithdrawals = LiveObjectPages::WithdrawalCount();
    if (!enter(*this, step) ||
        (LiveObjectPages::WithdrawalCount() != selfWithdrawals && FindLiveObject(selfId) != this) ||
        m_Children.Empty())
        return;
    TransformWalkStack<DownWalkFrame<Step>> stack;
    stack.Push(StartDownWalkFrame(*this, step));
    while (!stack.Empty())
    {
        DownWalkFrame<Step>& frame = stack.Top();
        Transform* child = nullptr;
        if (frame.jump >= 0)
        {
            if (frame.child != nullptr)
            {
                // The target's subtree is done. While nothing a jump relies
                // on changed, the transforms it passed have nothing left to
                // walk; otherwise the walk goes on from the frames it would
                // hold had it gone through them.
                const int jump = frame.jump;
                const Step pathStep = frame.step;
                stack.Pop();
                // Not tracked: the way is told as it was before the handlers
                // ran, so each step is looked up again.
                const auto pushStep = [&stack, &pathStep](Transform& father, InstanceID fatherId, Transform& pathChild,
                                                          InstanceID pathChildId, size_t index) {
                    stack.Push({&father, &pathChild, index, 0, fatherId, pathChildId, false, pathStep, -1});
                };
                if (!jumps.JumpStillExact(jump))
                    jumps.ForEachPathStep(jump, pushStep);
                continue;
            }
            // Taken just now: nothing ran since the jump was looked up.
            child = jumps.JumpTarget(frame.jump);
        }
        else
        {
            Transform& father = *frame.father;
            if (frame.child != nullptr)
            {
                const Transform& done = *frame.child;
                frame.child = nullptr;
                // The common case, without looking anything up: nothing left the
                // id table (the father lives) and the child is still at its place.
                const bool inPlace = frame.fatherTracked && LiveObjectPages::WithdrawalCount() == frame.withdrawals &&
                                     frame.index < father.m_Children.Size() &&
                                     father.m_Children[frame.index].GetRawWord() == reinterpret_cast<uintptr_t>(&done);
                if (inPlace)
                    ++frame.index;
                else if (!NextOnWalkAfterChild(father, frame.fatherId, frame.index, done, frame.childId))
                {
                    stack.Pop();
                    continue;
                }
            }
            for (; frame.index < father.m_Children.Size(); ++frame.index)
                if ((child = father.ChildOnWalkFrom(frame.index, *this)) != nullptr)
                    break;
            if (child == nullptr)
            {
                stack.Pop();
                continue;
            }
        }
        const InstanceID childId = child->GetInstanceID();
        const uint64_t withdrawals = LiveObjectPages::WithdrawalCount();
        frame.child = child;
        frame.childId = childId;
        frame.withdrawals = withdrawals;
        Step childStep = frame.step;
        // `frame` is not used past the push.
        if (enter(*child, childStep) &&
            (LiveObjectPages::WithdrawalCount() == withdrawals || FindLiveObject(childId) == child) &&
            !child->m_Children.Empty())
            stack.Push(StartDownWalkFrame(*child, childStep));
        else if (const int jump = jumps.TakeJump(); jump >= 0)
            stack.Push({child, nullptr, 0, withdrawals, childId, 0, false, childStep, jump});
    }
}

namespace
{
// A transform on a walk down without guards, and its next child entry.
struct PlainWalkFrame
{
    Transform* father;
    size_t index;
};
} // namespace

template <class Visit>
void Transform::WalkBelow(Visit&& visit)
{
    if (m_Children.Empty())
        return;
    TransformWalkStack<PlainWalkFrame> stack;
    stack.Push({this, 0});
    while (!stack.Empty())
    {
        PlainWalkFrame& frame = stack.Top();
        if (frame.index >= frame.father->m_Children.Size())
        {
            stack.Pop();
            continue;
        }
        Transform* child = frame.father->ChildOnWalkFrom(frame.index++, *this);
        if (child != nullptr && visit(*child) && !child->m_Children.Empty())
            stack.Push({child, 0});
    }
}

void Transform::SendPendingTransformChanges()
{
    // A change sent covers its whole subtree, pending bits below included.
    if (m_PendingMask != 0)
    {
        SendTransformChanged(m_PendingMask);
        return;
    }
    // Guarded: the handlers of a change may destroy or move the transforms
    // the walk still has to visit, the fathers on its way included.
    WalkDown(0, [](Transform& transform, int&) {
        if (transform.m_PendingMask == 0)
            return true;
        transform.SendTransformChanged(transform.m_PendingMask);
        return false;
    });
}

namespace
{
std::atomic<uint32_t> s_PendingRaisedCount{0};
} // namespace

void Transform::CountPendingRaised()
{
    s_PendingRaisedCount.fetch_add(1, std::memory_order_relaxed);
}

uint32_t Transform::GetPendingRaisedCount()
{
    return s_PendingRaisedCount.load(std::memory_order_relaxed);
}

bool Transform::SendPendingTransformChangesUnheard()
{
    // Checked whole before anything changes: a walk that finds a listener
    // leaves every notice to SendPendingTransformChanges.
    if (!SendPendingUnheardFrom<false>(*this))
        return false;
    SendPendingUnheardFrom<true>(*this);
    return true;
}

bool Transform::ResolvedChildOnWalkFrom(size_t index, const Transform& origin, Transform*& child) const
{
    child = nullptr;
    const LazyRef<Transform>& link = m_Children[index];
    if (link.IsLazy())
        return false;
    Transform* candidate = link.AddressIfResolved();
    if (candidate == nullptr || candidate == &origin)
        return true;
    if (candidate->m_Father.IsLazy())
        return false;
    if (candidate->m_Father.AddressIfResolved() == this)
        child = candidate;
    return true;
}

template <bool kApply>
bool Transform::SendPendingUnheardFrom(const Transform& origin)
{
    if (m_PendingMask != 0)
        return SendChangedUnheardFrom<kApply>(m_PendingMask, *this);
    if (m_Children.Empty())
        return true;
    TransformWalkStack<PlainWalkFrame> stack;
    stack.Push({this, 0});
    while (!stack.Empty())
    {
        PlainWalkFrame& frame = stack.Top();
        if (frame.index >= frame.father->m_Children.Size())
        {
            stack.Pop();
            continue;
        }
        Transform* child = nullptr;
        if (!frame.father->ResolvedChildOnWalkFrom(frame.index++, origin, child))
            return false;
        if (child == nullptr)
            continue;
        if (child->m_PendingMask != 0)
        {
            if (!child->SendChangedUnheardFrom<kApply>(child->m_PendingMask, *child))
                return false;
        }
        else if (!child->m_Children.Empty())
            stack.Push({child, 0});
    }
    return true;
}

namespace
{
// A transform on an unheard change walk, its next child entry and the bits
// its children are entered with.
struct MaskWalkFrame
{
    Transform* father;
    size_t index;
    int inherited;
};
} // namespace

template <bool kApply>
bool Transform::SendChangedUnheardFrom(int mask, const Transform& origin)
{
    TransformWalkStack<MaskWalkFrame> stack;
    Transform* transform = this;
    while (transform != nullptr)
    {
        // The bits SendTransformChangedFrom would send and pass down.
        const int combined = mask | transform->m_PendingMask;
        if (transform->m_InterestFlag != 0 || (combined & (kParentChanged | kSiblingOrderChanged)) != 0)
            return false;
        if (kApply)
        {
            transform->m_PendingMask = 0;
            transform->m_CacheValid = 0;
        }
        if (!transform->m_Children.Empty())
            stack.Push({transform, 0, combined | kPositionChanged | kInheritedChange});
        transform = nullptr;
        while (transform == nullptr && !stack.Empty())
        {
            MaskWalkFrame& frame = stack.Top();
            if (frame.index >= frame.father->m_Children.Size())
            {
                stack.Pop();
                continue;
            }
            if (!frame.father->ResolvedChildOnWalkFrom(frame.index++, origin, transform))
                return false;
            mask = frame.inherited;
        }
    }
    return true;
}

void Transform::SendTransformChanged(int mask)
{
    s_ChangeWalkSerial.fetch_add(1, std::memory_order_relaxed);
    WalkDown(ChangeStep{mask, false}, [this](Transform& transform, ChangeStep& step) {
        return transform.EnterOnChangeWalk(step, *this);
    });
}

bool Transform::EnterOnChangeWalk(ChangeStep& step, const Transform& origin)
{
    ++t_ChangeWalkEnterCount;
    // Bits of its own waiting, or a component that must hear the move: a
    // taken-over move is sent on from here the ordinary way.
    if (step.takenOver && PassesTakenOverMoveBy())
    {
        m_CacheValid = 0;
        return DropLeafCachesOnTakenOverMove(origin);
    }

    const int pending = m_PendingMask;
    m_PendingMask = 0;
    m_CacheValid = 0;

    const int combined = step.mask | pending;
    const int own = pending != 0 ? combined & ~kInheritedChange : combined;
    bool takenOver = false;
    if (m_InterestFlag != 0 || (own & kParentChanged) != 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            // A handler that destroys the game object takes this transform
            // with it: the walk ends there. One that gives the game object a
            // transform of another kind frees this one while it lives on.
            const ObjectLifeCheck selfLife(*this);
            if (m_InterestFlag != 0 &&
                (!gameObject->SendMessageToComponents(kOnTransformChanged, MessageData::FromInt(own)) ||
                 !selfLife.IsAlive()))
                return false;
            if ((own & (kParentChanged | kSiblingOrderChanged)) != 0)
            {
                // Waking the game object runs its scripts, which may destroy it.
                const ObjectLifeCheck gameObjectLife(*gameObject);
                gameObject->RefreshActiveState();
                if (!gameObjectLife.IsAlive() ||
                    !gameObject->SendMessageToComponents(kOnTransformParentChanged, MessageData()) ||
                    !selfLife.IsAlive())
                    return false;
            }
            // Asked after the handlers ran: they decide what they took over.
            takenOver = (m_PlainMoveKinds & kPlainMoveTakerHere) != 0 && IsPlainMove(combined) &&
                        PlainMoveTakenOverHere(*gameObject);
        }
    }

    step.mask = combined | kPositionChanged | kInheritedChange;
    step.takenOver = takenOver;
    return !takenOver || DropLeafCachesOnTakenOverMove(origin);
}

bool Transform::DropLeafCachesOnTakenOverMove(const Transform& origin)
{
    // The leaves (the many of a panel) only drop their cached matrices, in
    // one pass that calls nothing and so can lose nothing; the others then
    // get the guarded walk, in which the leaves done already are quickly passed.
    bool others = false;
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        // The flags and links a few children ahead, which the tests below
        // read, are asked for early: the children lie apart in memory.
        if (i + 8 < m_Children.Size())
            if (const Transform* ahead = m_Children[i + 8].AddressIfResolved())
                ahead->PrefetchWalkFields();
        Transform* child = ChildOnWalkFrom(i, origin);
        if (child == nullptr)
            continue;
        if (child->PassesTakenOverMoveBy() && child->m_Children.Empty())
            child->m_CacheValid = 0;
        else
            others = true;
    }
    return others;
}

void Transform::InvalidateCachedMatrices()
{
    m_CacheValid = 0;
    WalkBelow([](Transform& child) {
        child.m_CacheValid = 0;
        return true;
    });
}

namespace
{
// Relaxed: the counts are compared on the thread whose walks learned under
// them, and the hierarchy a load walks is no other thread's meanwhile.
std::atomic<uint64_t> s_LinkWriteCount{0};
std::atomic<uint64_t> s_CacheFillCount{0};
// Set when the memo below learned something: only the first fill after
// that needs counting, so the matrix walks stay free of a shared write.
std::atomic<bool> s_FillWouldSpoilMemo{false};
// The transforms whose whole subtree (themselves included) has no cached
// matrix. Per thread: each load walks on its own.
thread_local TransformWalkMemo t_ClearedSubtrees;
} // namespace

void Transform::CountLinkWrite()
{
    s_LinkWriteCount.fetch_add(1, std::memory_order_relaxed);
}

void Transform::CountCacheFill()
{
    if (s_FillWouldSpoilMemo.load(std::memory_order_relaxed) &&
        s_FillWouldSpoilMemo.exchange(false, std::memory_order_relaxed))
        s_CacheFillCount.fetch_add(1, std::memory_order_relaxed);
}

uint64_t Transform::LinkWriteCount()
{
    return s_LinkWriteCount.load(std::memory_order_relaxed);
}

uint64_t Transform::CacheFillCount()
{
    return s_CacheFillCount.load(std::memory_order_relaxed);
}

void Transform::InvalidateCachedMatricesOnLoad()
{
    // Every transform of a deep chain wakes: without the memo each would
    // walk everything below it again.
    TransformWalkMemo& cleared = t_ClearedSubtrees;
    cleared.Refresh(LinkWriteCount(), CacheFillCount());
    if (cleared.Knows(*this))
        return;
    m_CacheValid = 0;
    WalkBelow([&cleared](Transform& child) {
        child.m_CacheValid = 0;
        return cleared.Learn(child);
    });
    cleared.Learn(*this);
    s_FillWouldSpoilMemo.store(true, std::memory_order_relaxed);
}

namespace
{
// Listeners added and pending bits written while a memo of quiet subtrees
// may hold them; relaxed as the counts above.
std::atomic<uint64_t> s_QuietSubtreeSpoilCount{0};
// The transforms whose whole subtree (themselves included) has no listener
// of "OnTransformChanged", no pending bits and no cached matrix: an awake's
// change walk there sends nothing and changes nothing. Per thread as above.
thread_local TransformWalkMemo t_QuietSubtrees;

// A jump of an awake's change walk: from a transform that is quiet itself
// and whose children are all quiet subtrees but one, on which the same
// holds, and so on down to the target (the first one on the way that is
// not). The walk from there finds nothing to send or clear until the
// target, and reaches it with the bits it had at the jump's start: a deep
// chain above a listener is passed in one step, not walked once per awake.
struct AwakeJump
{
    // The child the way goes down through, where it stood in the list.
    Transform* child;
    InstanceID childId;
    size_t childIndex;
    Transform* target;
};
typedef std::unordered_map<const Transform*, AwakeJump> AwakeJumpMap;

// The jumps known, under the same counts as the quiet subtrees. A memo
// that forgets starts a new map: a walk still on a jump of the old one
// keeps that map for the way back.
class AwakeJumpMemo
{
public:
    void Refresh(uint64_t spoils, uint64_t fills)
    {
        if (spoils == m_Spoils && fills == m_Fills)
            return;
        m_Spoils = spoils;
        m_Fills = fills;
        m_Map.reset();
    }
    bool KnowsNothing() const { return m_Map == nullptr || m_Map->empty(); }
    const AwakeJump* Find(const Transform& transform) const
    {
        if (m_Map == nullptr)
            return nullptr;
        const AwakeJumpMap::const_iterator found = m_Map->find(&transform);
        return found == m_Map->end() ? nullptr : &found->second;
    }
    void Learn(const Transform& transform, const AwakeJump& jump)
    {
        if (m_Map == nullptr)
            m_Map = std::make_shared<AwakeJumpMap>();
        m_Map->emplace(&transform, jump);
    }
    const std::shared_ptr<const AwakeJumpMap> Map() const { return m_Map; }

private:
    uint64_t m_Spoils = 0;
    uint64_t m_Fills = 0;
    std::shared_ptr<AwakeJumpMap> m_Map;
};
thread_local AwakeJumpMemo t_AwakeJumps;

// The jumps one awake's change walk took (the policy its WalkDown asks).
class AwakeWalkJumps
{
public:
    typedef uint64_t (*Count)();
    AwakeWalkJumps(Count spoils, Count fills) : m_Spoils(spoils), m_Fills(fills) {}

    // Called by the enter that answered false to jump from `from`.
    void Take(Transform& from, const AwakeJump& jump, const AwakeJumpMemo& memo)
    {
        m_Pending = static_cast<int>(m_Taken.size());
        m_Taken.push_back({&from, from.GetInstanceID(), jump.target, memo.Map(), m_Spoils(), m_Fills()});
    }
    int TakeJump()
    {
        const int jump = m_Pending;
        m_Pending = -1;
        return jump;
    }
    Transform* JumpTarget(int jump) const { return m_Taken[jump].target; }
    // Whether the transforms the jump passed are still quiet and linked as
    // they were: none was written, linked, freed or given a listener.
    bool JumpStillExact(int jump) const
    {
        return m_Spoils() == m_Taken[jump].spoils && m_Fills() == m_Taken[jump].fills;
    }
    // The steps of the way, from the jump's start down to the target's
    // father: visit(father, fatherId, child, childId, childIndex).
    template <class Visit>
    void ForEachPathStep(int jump, Visit&& visit) const
    {
        const Taken& taken = m_Taken[jump];
        Transform* father = taken.from;
        InstanceID fatherId = taken.fromId;
        // Each step is a jump known in the same map; the count only bounds
        // a way that could not have been learned.
        for (size_t steps = 0; taken.map != nullptr && steps <= taken.map->size(); ++steps)
        {
            const AwakeJumpMap::const_iterator found = taken.map->find(father);
            if (found == taken.map->end())
                return;
            const AwakeJump& step = found->second;
            visit(*father, fatherId, *step.child, step.childId, step.childIndex);
            if (step.child == taken.target)
                return;
            father = step.child;
            fatherId = step.childId;
        }
    }

private:
    struct Taken
    {
        Transform* from;
        InstanceID fromId;
        Transform* target;
        std::shared_ptr<const AwakeJumpMap> map;
        uint64_t spoils;
        uint64_t fills;
    };
    Count m_Spoils;
    Count m_Fills;
    std::vector<Taken> m_Taken;
    int m_Pending = -1;
};

// How an awake's change walk met a transform.
enum class AwakeWalkMeeting : uint8_t
{
    kEntered,
    // Passed as a known quiet subtree.
    kPassed,
    // Below a component that took the move over: the walk may leave some
    // of its children out, so what it found says nothing of them.
    kTakenOver,
    // Jumped from: the next entry deeper is the jump's target.
    kJumped,
};

// A transform met by an awake's change walk, in the order met.
struct AwakeWalkEntry
{
    Transform* transform;
    uint32_t depth;
    AwakeWalkMeeting meeting;
    // Entered, and its children walked.
    bool walkedBelow;
};

// Whether the transform itself (for a passed one: its subtree) is quiet.
bool QuietAfterWalk(const AwakeWalkEntry& entry, const TransformWalkMemo& quiet)
{
    const Transform& transform = *entry.transform;
    switch (entry.meeting)
    {
        case AwakeWalkMeeting::kPassed:
            return quiet.Knows(transform);
        case AwakeWalkMeeting::kEntered:
            // Read now, not when met: a later handler of the walk may have
            // cached its matrix, written its bits or added a listener.
            return entry.walkedBelow && !transform.HasChangeInterest() && transform.GetPendingMask() == 0 &&
                   !transform.HasValidMatrixCache();
        case AwakeWalkMeeting::kTakenOver:
        case AwakeWalkMeeting::kJumped:
            break;
    }
    return false;
}

// Learns every transform of a finished walk whose whole subtree is quiet,
// and every one it entered that a jump can pass. The entries come fathers
// before children, a subtree being the entries after its top that lie
// deeper than it.
void LearnAwakeWalk(const std::vector<AwakeWalkEntry>& entries, TransformWalkMemo& quiet, AwakeJumpMemo& jumps)
{
    struct Open
    {
        const AwakeWalkEntry* entry;
        bool selfQuiet;
        bool allQuiet;
        // The children whose subtrees are not quiet, the last of them and
        // where a walk reaching it would jump to.
        int unquiet;
        Transform* unquietChild;
        Transform* unquietTarget;
    };
    std::vector<Open> open;
    open.reserve(entries.size());
    const auto close = [&open, &quiet, &jumps]() {
        const Open done = open.back();
        open.pop_back();
        Transform& transform = *done.entry->transform;
        if (done.allQuiet)
        {
            quiet.Learn(transform);
            return;
        }
        Transform* target = &transform;
        if (done.entry->meeting == AwakeWalkMeeting::kJumped)
        {
            if (const AwakeJump* known = jumps.Find(transform))
                target = known->target;
        }
        else if (done.entry->meeting == AwakeWalkMeeting::kEntered && done.selfQuiet && done.unquiet == 1)
        {
            const int slot = transform.FindChildSlot(done.unquietChild);
            if (slot < transform.GetChildrenCount())
            {
                const InstanceID childId = done.unquietChild->GetInstanceID();
                jumps.Learn(transform, {done.unquietChild, childId, static_cast<size_t>(slot), done.unquietTarget});
                target = done.unquietTarget;
            }
        }
        if (open.empty())
            return;
        Open& father = open.back();
        father.allQuiet = false;
        ++father.unquiet;
        father.unquietChild = &transform;
        father.unquietTarget = target;
    };
    for (const AwakeWalkEntry& entry : entries)
    {
        while (!open.empty() && open.back().entry->depth >= entry.depth)
            close();
        const bool selfQuiet = QuietAfterWalk(entry, quiet);
        open.push_back({&entry, selfQuiet, selfQuiet, 0, nullptr, nullptr});
    }
    while (!open.empty())
        close();
}

// The outermost awake walk of the thread records; those its handlers start
// only use what is known. The storage is kept: the awakes of one pass
// over a deep chain walk it deep one after the other.
thread_local std::vector<AwakeWalkEntry> t_AwakeWalkEntries;
thread_local bool t_RecordingAwakeWalk = false;
} // namespace

std::atomic<bool> Transform::s_PendingWriteSpoilsMemo{false};

void Transform::CountPendingWriteUnderMemo()
{
    if (s_PendingWriteSpoilsMemo.exchange(false, std::memory_order_relaxed))
        s_QuietSubtreeSpoilCount.fetch_add(1, std::memory_order_relaxed);
}

void Transform::StoreChangeInterest(uint8_t flag)
{
    // Losing a listener leaves a quiet subtree quiet.
    if (m_InterestFlag == 0 && flag != 0)
        s_QuietSubtreeSpoilCount.fetch_add(1, std::memory_order_relaxed);
    m_InterestFlag = flag;
}

uint64_t Transform::QuietSubtreeSpoilCount()
{
    // Both only grow, so the sum moves whenever either does.
    return LinkWriteCount() + s_QuietSubtreeSpoilCount.load(std::memory_order_relaxed);
}

void Transform::ArmQuietSubtreeSpoilers()
{
    s_PendingWriteSpoilsMemo.store(true, std::memory_order_relaxed);
    s_FillWouldSpoilMemo.store(true, std::memory_order_relaxed);
}

void Transform::SendTransformChangedOnAwake(int mask)
{
    s_ChangeWalkSerial.fetch_add(1, std::memory_order_relaxed);
    TransformWalkMemo& quiet = t_QuietSubtrees;
    AwakeJumpMemo& jumps = t_AwakeJumps;
    const auto refresh = [&quiet, &jumps]() {
        const uint64_t spoils = QuietSubtreeSpoilCount();
        const uint64_t fills = CacheFillCount();
        quiet.Refresh(spoils, fills);
        jumps.Refresh(spoils, fills);
    };
    refresh();
    // Only the subtree's own pending bits would reach the mask: none.
    if (quiet.Knows(*this))
        return;

    const bool record = !t_RecordingAwakeWalk;
    std::vector<AwakeWalkEntry>& entries = t_AwakeWalkEntries;
    if (record)
    {
        t_RecordingAwakeWalk = true;
        entries.clear();
        // A handler of the walk may cache a matrix or write pending bits.
        ArmQuietSubtreeSpoilers();
    }
    const uint64_t linkWritesBefore = LinkWriteCount();
    // Met again below only when the fathers close a loop through this one.
    const Transform* father = GetParent();
    bool closesLoop = false;
    // Nothing is learned before the walk ends: with nothing known yet
    // there is nothing to look up on the way.
    const bool anyKnown = !quiet.KnowsNothing() || !jumps.KnowsNothing();
    AwakeWalkJumps taken(&QuietSubtreeSpoilCount, &CacheFillCount);
    const auto enter = [&](Transform& transform, ChangeStep& step) {
        const uint32_t depth = step.depth;
        step.depth = depth + 1;
        closesLoop = closesLoop || &transform == father;
        // A father change or a move a component took over is heard or
        // handled below whatever the listeners.
        if (anyKnown && &transform != this && !step.takenOver && (step.mask & kParentChanged) == 0)
        {
            // Handlers earlier on the walk may have spoiled what is known.
            refresh();
            if (quiet.Knows(transform))
            {
                if (record)
                    entries.push_back({&transform, depth, AwakeWalkMeeting::kPassed, false});
                return false;
            }
            if (const AwakeJump* jump = jumps.Find(transform))
            {
                if (record)
                    entries.push_back({&transform, depth, AwakeWalkMeeting::kJumped, false});
                taken.Take(transform, *jump, jumps);
                return false;
            }
        }
        const size_t entry = entries.size();
        if (record)
            entries.push_back({&transform, depth,
                               step.takenOver ? AwakeWalkMeeting::kTakenOver : AwakeWalkMeeting::kEntered, false});
        const bool below = transform.EnterOnChangeWalk(step, *this);
        // The walks the handlers start record nothing.
        if (record)
            entries[entry].walkedBelow = below;
        return below;
    };
    WalkDown(ChangeStep{mask, false, 0}, enter, taken);
    if (!record)
        return;
    t_RecordingAwakeWalk = false;
    // The entries name live transforms only while nothing was freed and
    // the links they were met by still hold.
    if (!closesLoop && LinkWriteCount() == linkWritesBefore)
    {
        // What was known before may not hold after the handlers.
        refresh();
        LearnAwakeWalk(entries, quiet, jumps);
    }
    entries.clear();
    ArmQuietSubtreeSpoilers();
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    // A handler that destroys the game object takes this transform and its
    // children with it: nothing below is sent to.
    WalkDown(0, [&](Transform& transform, int&) {
        GameObject* gameObject = transform.GetGameObjectPtr();
        return gameObject == nullptr || gameObject->SendMessageToComponents(message, data);
    });
}
