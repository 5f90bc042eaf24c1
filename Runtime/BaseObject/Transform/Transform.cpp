#include "Runtime/BaseObject/Transform/Transform.h"
#include <algorithm>
#include <atomic>
#include <cmath>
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
};

template <class Step>
DownWalkFrame<Step> StartDownWalkFrame(Transform& father, const Step& step)
{
    const InstanceID fatherId = father.GetInstanceID();
    return {&father, nullptr, 0, 0, fatherId, 0, LiveObjectPages::Find(fatherId) == &father, step};
}
} // namespace

template <class Step, class Enter>
void Transform::WalkDown(Step step, Enter&& enter)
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
        Transform* child = nullptr;
        for (; frame.index < father.m_Children.Size(); ++frame.index)
            if ((child = father.ChildOnWalkFrom(frame.index, *this)) != nullptr)
                break;
        if (child == nullptr)
        {
            stack.Pop();
            continue;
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

// How an awake's change walk met a transform.
enum class AwakeWalkMeeting : uint8_t
{
    kEntered,
    // Passed as a known quiet subtree.
    kPassed,
    // Below a component that took the move over: the walk may leave some
    // of its children out, so what it found says nothing of them.
    kTakenOver,
};

// A transform met by an awake's change walk, in the order met.
struct AwakeWalkEntry
{
    Transform* transform;
    uint32_t depth;
    AwakeWalkMeeting meeting;
};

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
            return !transform.HasChangeInterest() && transform.GetPendingMask() == 0 &&
                   !transform.HasValidMatrixCache();
        case AwakeWalkMeeting::kTakenOver:
            break;
    }
    return false;
}

// Learns every transform of a finished walk whose whole subtree is quiet.
// The entries come fathers before children, a subtree being the entries
// after its top that lie deeper than it.
void LearnQuietSubtrees(const std::vector<AwakeWalkEntry>& entries, TransformWalkMemo& quiet)
{
    struct Open
    {
        Transform* transform;
        uint32_t depth;
        bool allQuiet;
    };
    std::vector<Open> open;
    open.reserve(entries.size());
    const auto close = [&open, &quiet]() {
        const Open done = open.back();
        open.pop_back();
        if (done.allQuiet)
            quiet.Learn(*done.transform);
        else if (!open.empty())
            open.back().allQuiet = false;
    };
    for (const AwakeWalkEntry& entry : entries)
    {
        while (!open.empty() && open.back().depth >= entry.depth)
            close();
        open.push_back({entry.transform, entry.depth, QuietAfterWalk(entry, quiet)});
    }
    while (!open.empty())
        close();
}

// Whether the walk went straight down to a listener: its every transform
// is above that one, so none has a quiet subtree.
bool EndsChainToListener(const std::vector<AwakeWalkEntry>& entries)
{
    return !entries.empty() && entries.back().depth + 1 == entries.size() &&
           entries.back().meeting == AwakeWalkMeeting::kEntered && entries.back().transform->HasChangeInterest();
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
    quiet.Refresh(QuietSubtreeSpoilCount(), CacheFillCount());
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
    const bool anyKnown = !quiet.KnowsNothing();
    WalkDown(ChangeStep{mask, false, 0}, [&](Transform& transform, ChangeStep& step) {
        const uint32_t depth = step.depth;
        step.depth = depth + 1;
        closesLoop = closesLoop || &transform == father;
        // A father change or a move a component took over is heard or
        // handled below whatever the listeners.
        if (anyKnown && &transform != this && !step.takenOver && (step.mask & kParentChanged) == 0)
        {
            // Handlers earlier on the walk may have spoiled what is known.
            quiet.Refresh(QuietSubtreeSpoilCount(), CacheFillCount());
            if (quiet.Knows(transform))
            {
                if (record)
                    entries.push_back({&transform, depth, AwakeWalkMeeting::kPassed});
                return false;
            }
        }
        if (record)
            entries.push_back({&transform, depth,
                               step.takenOver ? AwakeWalkMeeting::kTakenOver : AwakeWalkMeeting::kEntered});
        return transform.EnterOnChangeWalk(step, *this);
    });
    if (!record)
        return;
    t_RecordingAwakeWalk = false;
    // The entries name live transforms only while nothing was freed and
    // the links they were met by still hold. A walk straight down a chain
    // to a listener leaves nothing quiet to learn.
    if (!closesLoop && LinkWriteCount() == linkWritesBefore && !EndsChainToListener(entries))
    {
        // What was known before may not hold after the handlers.
        quiet.Refresh(QuietSubtreeSpoilCount(), CacheFillCount());
        LearnQuietSubtrees(entries, quiet);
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
