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
Transform::~Transform() = default;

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
    InvalidateCachedMatrices();
    if ((mode & kAwakeLoadedFromFile) != 0)
        return;
    UpdateLocalScaleType();
    SendTransformChanged(kPositionRotationScaleChanged | kAwakeAfterLoadChanged);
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
    m_InterestFlag = static_cast<uint8_t>(newMask & 8u);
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

template <class Visit>
void Transform::WalkChildrenFrom(const Transform& origin, Visit&& visit)
{
    if (m_Children.Empty())
        return;
    const InstanceID selfId = GetInstanceID();
    const bool selfTracked = LiveObjectPages::Find(selfId) == this;
    for (size_t i = 0; i < m_Children.Size();)
    {
        Transform* child = ChildOnWalkFrom(i, origin);
        if (child == nullptr)
        {
            ++i;
            continue;
        }
        const InstanceID childId = child->GetInstanceID();
        const uint64_t withdrawals = LiveObjectPages::WithdrawalCount();
        visit(*child);
        // The common case, without looking anything up: nothing left the id
        // table (this transform lives) and the child is still at its place.
        if (selfTracked && LiveObjectPages::WithdrawalCount() == withdrawals && i < m_Children.Size() &&
            m_Children[i].GetRawWord() == reinterpret_cast<uintptr_t>(child))
        {
            ++i;
            continue;
        }
        if (!NextOnWalkAfterChild(*this, selfId, i, *child, childId))
            return;
    }
}

void Transform::SendPendingTransformChanges()
{
    SendPendingTransformChangesFrom(*this);
}

void Transform::SendPendingTransformChangesFrom(const Transform& origin)
{
    if (m_PendingMask != 0)
    {
        // Covers the whole subtree, pending bits below included.
        SendTransformChanged(m_PendingMask);
        return;
    }
    // Sizes are read again each step: a message handler may change the children.
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        if (Transform* child = ChildOnWalkFrom(i, origin))
            child->SendPendingTransformChangesFrom(origin);
    }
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
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        Transform* child = nullptr;
        if (!ResolvedChildOnWalkFrom(i, origin, child))
            return false;
        if (child != nullptr && !child->SendPendingUnheardFrom<kApply>(origin))
            return false;
    }
    return true;
}

template <bool kApply>
bool Transform::SendChangedUnheardFrom(int mask, const Transform& origin)
{
    // The bits SendTransformChangedFrom would send and pass down.
    const int combined = mask | m_PendingMask;
    if (m_InterestFlag != 0 || (combined & (kParentChanged | kSiblingOrderChanged)) != 0)
        return false;
    if (kApply)
    {
        m_PendingMask = 0;
        m_CacheValid = 0;
    }
    const int inherited = combined | kPositionChanged | kInheritedChange;
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        Transform* child = nullptr;
        if (!ResolvedChildOnWalkFrom(i, origin, child))
            return false;
        if (child != nullptr && !child->SendChangedUnheardFrom<kApply>(inherited, origin))
            return false;
    }
    return true;
}

void Transform::SendTransformChanged(int mask)
{
    s_ChangeWalkSerial.fetch_add(1, std::memory_order_relaxed);
    SendTransformChangedFrom(mask, *this);
}

void Transform::SendTransformChangedFrom(int mask, const Transform& origin)
{
    const int pending = m_PendingMask;
    m_PendingMask = 0;
    m_CacheValid = 0;

    const int combined = mask | pending;
    const int own = pending != 0 ? combined & ~kInheritedChange : combined;
    bool takenOver = false;
    if (m_InterestFlag != 0 || (own & kParentChanged) != 0)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
        {
            // A handler that destroys the game object takes this transform
            // with it: the walk ends there.
            if (m_InterestFlag != 0 &&
                !gameObject->SendMessageToComponents(kOnTransformChanged, MessageData::FromInt(own)))
                return;
            if ((own & (kParentChanged | kSiblingOrderChanged)) != 0)
            {
                gameObject->RefreshActiveState();
                if (!gameObject->SendMessageToComponents(kOnTransformParentChanged, MessageData()))
                    return;
            }
            // Asked after the handlers ran: they decide what they took over.
            takenOver = (m_PlainMoveKinds & kPlainMoveTakerHere) != 0 && IsPlainMove(combined) &&
                        PlainMoveTakenOverHere(*gameObject);
        }
    }

    const int inherited = combined | kPositionChanged | kInheritedChange;
    if (takenOver)
        SendTakenOverMoveToChildrenFrom(inherited, origin);
    else
        WalkChildrenFrom(origin, [&](Transform& child) { child.SendTransformChangedFrom(inherited, origin); });
}

void Transform::SendTakenOverMoveFrom(int mask, const Transform& origin)
{
    // Bits of its own waiting, or a component that must hear the move: the
    // ordinary walk from here, which sends them.
    if (!PassesTakenOverMoveBy())
    {
        SendTransformChangedFrom(mask, origin);
        return;
    }
    m_CacheValid = 0;
    SendTakenOverMoveToChildrenFrom(mask, origin);
}

void Transform::SendTakenOverMoveToChildrenFrom(int mask, const Transform& origin)
{
    // Children that pass the move by and have no children of their own (the
    // many leaves of a panel) only drop their cached matrices, in one pass
    // that calls nothing and so can lose nothing; the others then get the
    // guarded walk, in which the leaves done already are quickly passed.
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
    if (others)
        WalkChildrenFrom(origin, [&](Transform& child) { child.SendTakenOverMoveFrom(mask, origin); });
}

void Transform::InvalidateCachedMatrices()
{
    InvalidateCachedMatricesFrom(*this);
}

void Transform::InvalidateCachedMatricesFrom(const Transform& origin)
{
    m_CacheValid = 0;
    for (size_t i = 0; i < m_Children.Size(); ++i)
    {
        if (Transform* child = ChildOnWalkFrom(i, origin))
            child->InvalidateCachedMatricesFrom(origin);
    }
}

void Transform::SendMessageToHierarchy(const MessageIdentifier& message, MessageData& data)
{
    SendMessageToHierarchyFrom(message, data, *this);
}

void Transform::SendMessageToHierarchyFrom(const MessageIdentifier& message, MessageData& data, const Transform& origin)
{
    // A handler that destroys the game object takes this transform and its
    // children with it: nothing below is sent to.
    if (GameObject* gameObject = GetGameObjectPtr())
        if (!gameObject->SendMessageToComponents(message, data))
            return;
    WalkChildrenFrom(origin, [&](Transform& child) { child.SendMessageToHierarchyFrom(message, data, origin); });
}
