#include "Runtime/BaseObject/Transform/Transform.h"
#include <vector>
#include "Runtime/BaseObject/HierarchyConstants.h"
#include "Runtime/BaseObject/ObjectLookup.h"

namespace
{
RectTransformAnchoredPositionFunction gSetAnchoredPosition = nullptr;
} // namespace

void SetRectTransformAnchoredPositionCall(RectTransformAnchoredPositionFunction setAnchoredPosition)
{
    gSetAnchoredPosition = setAnchoredPosition;
}

void Transform::TakeOverFrom(Transform& source, bool withValues)
{
    if (&source == this)
        return;
    CountLinkWrite();
    m_InterestFlag = source.m_InterestFlag;
    m_PlainMoveKinds = source.m_PlainMoveKinds;

    if (Transform* father = source.m_Father.Resolve())
    {
        source.m_Father = nullptr;
        const int slot = father->FindChildSlot(&source);
        // Damaged data may have linked the source under its own successor.
        const bool takeSlot = m_Father.Resolve() == nullptr && father != this && slot < father->GetChildrenCount();
        if (takeSlot)
        {
            father->m_Children[slot] = LazyRef<Transform>(this);
            m_Father = father;
        }
        // Damaged data may list the source more than once: no entry may stay.
        father->RemoveEveryEntryOf(&source);
    }

    for (size_t i = 0; i < source.m_Children.Size(); ++i)
    {
        Transform* child = source.m_Children[i].Resolve();
        if (child == nullptr || child == this)
            continue;
        if (FindChildSlot(child) == GetChildrenCount())
        {
            child->m_Father = this;
            m_Children.PushBack(LazyRef<Transform>(child));
        }
        else if (child->m_Father.Resolve() == &source)
        {
            // Damaged data listed it under both: it keeps its place here,
            // and no longer names the source, which is going.
            child->m_Father = this;
        }
    }
    source.m_Children.Clear();
    // Damaged data may also have listed the source under this one, or put
    // this one under the source.
    RemoveEveryEntryOf(&source);
    if (m_Father.Resolve() == &source)
        m_Father = nullptr;

    if (withValues)
    {
        m_LocalPosition = source.m_LocalPosition;
        if (GetClassID() == kRectTransformClassID && gSetAnchoredPosition != nullptr)
            gSetAnchoredPosition(*this, m_LocalPosition.x, m_LocalPosition.y);
        m_LocalRotation = source.m_LocalRotation;
        m_LocalScale = source.m_LocalScale;
        m_PendingMask |= kPositionRotationScaleChanged;
        CountPendingRaised();
        UpdateLocalScaleType();
    }
    InvalidateCachedMatrices();
}

void Transform::TakeOverUnlistedChildrenOf(const Transform& source)
{
    if (&source == this)
        return;
    CountLinkWrite();
    std::vector<Object*> transforms;
    FindAllObjectsOfClass(Transform::kClassID, &transforms, false);
    const uintptr_t sourceAddress = reinterpret_cast<uintptr_t>(&source);
    const InstanceID sourceId = source.GetInstanceID();
    for (Object* object : transforms)
    {
        Transform& other = static_cast<Transform&>(*object);
        if (&other == &source || &other == this)
            continue;
        const LazyRef<Transform>& link = other.m_Father;
        if (link.IsLazy() ? link.GetInstanceID() == sourceId : link.GetRawWord() == sourceAddress)
            other.m_Father = this;
    }
}
