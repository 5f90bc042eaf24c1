#include <cmath>
#include <unordered_set>
#include <vector>
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/BaseObject/Transform/TransformWalkMemo.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Infinity or NaN read from a file becomes 0.
bool ReplaceNonFinite(float& value)
{
    if (std::isfinite(value))
        return false;
    value = 0.0F;
    return true;
}

// The transforms whose father chain ends at a root. Per thread: each load
// checks on its own.
thread_local TransformWalkMemo t_ReachesRoot;

// Whether the father chain of `start` ends at a root; it and every
// transform passed are learned. A load checks each transform of a chain,
// so a walk stops where an earlier one went on to the root.
bool ChainReachesRoot(const Transform& start, TransformWalkMemo& reachesRoot)
{
    if (reachesRoot.Knows(start))
        return true;
    // Most transforms are roots or hang below one checked before.
    const Transform* father = start.GetParent();
    if (father == nullptr || (father != &start && reachesRoot.Knows(*father)))
    {
        reachesRoot.Learn(start);
        return true;
    }
    std::vector<const Transform*> path;
    std::unordered_set<const Transform*> onPath;
    for (const Transform* walk = &start; walk != nullptr && !reachesRoot.Knows(*walk); walk = walk->GetParent())
    {
        if (!onPath.insert(walk).second)
            return false;
        path.push_back(walk);
    }
    for (const Transform* passed : path)
        reachesRoot.Learn(*passed);
    return true;
}
} // namespace

void Transform::OpenFatherLoop()
{
    TransformWalkMemo& reachesRoot = t_ReachesRoot;
    // Cached matrices tell nothing about the fathers.
    reachesRoot.Refresh(LinkWriteCount(), 0);
    if (ChainReachesRoot(*this, reachesRoot))
        return;
    // The walk to the root stops on the transform that closes the loop; that
    // one loses its father.
    Transform& top = GetRoot();
    if (Transform* loopFather = top.GetParent())
    {
        // Mended before it is logged: a script log handler may change or
        // destroy what is logged about.
        loopFather->RemoveEveryEntryOf(&top);
        CountLinkWrite();
        top.m_Father = nullptr;
        top.m_CacheValid = 0;
        ErrorStringObject("CheckConsistency: Transform hierarchy has a cycle; detached from its parent",
                          top.GetInstanceID());
    }
}

void Transform::CheckConsistency()
{
    // A father cycle in the file would make every walk up the chain endless.
    // This and the values come before the component's own check, which may
    // add this transform to its game object and so wake it: a waking rect
    // transform reads its father's rectangle, and that one its father's.
    // The checks log, and a script log handler may destroy this transform
    // or change its children: each entry is erased before its error goes
    // out, and nothing is touched once this transform went.
    const ObjectLifeCheck selfLife(*this);
    OpenFatherLoop();
    if (!selfLife.IsAlive())
        return;

    for (int i = 0; i < 4; ++i)
        ReplaceNonFinite(m_LocalRotation[i]);
    bool scaleReplaced = false;
    for (int i = 0; i < 3; ++i)
    {
        ReplaceNonFinite(m_LocalPosition[i]);
        scaleReplaced |= ReplaceNonFinite(m_LocalScale[i]);
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    if (scaleReplaced)
        UpdateLocalScaleType();

    Component::CheckConsistency();
    if (!selfLife.IsAlive())
        return;

    if (Transform* father = GetParent())
    {
        if (father->FindChildSlot(this) == father->GetChildrenCount())
        {
            CountLinkWrite();
            father->m_Children.PushBack(LazyRef<Transform>(this));
        }
    }

    for (size_t i = 0; i < m_Children.Size();)
    {
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
        {
            m_Children.Erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            if (!selfLife.IsAlive())
                return;
            continue;
        }
        if (child->GetParent() != this)
        {
            m_Children.Erase(m_Children.begin() + i);
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            if (!selfLife.IsAlive())
                return;
            continue;
        }
        // Compared by id: later entries are not loaded just to be compared.
        const InstanceID childId = child->GetInstanceID();
        bool removedLinks = false;
        for (size_t j = i + 1; j < m_Children.Size();)
        {
            if (m_Children[j].GetInstanceID() == childId)
            {
                m_Children.Erase(m_Children.begin() + j);
                removedLinks = true;
            }
            else
            {
                ++j;
            }
        }
        if (removedLinks)
        {
            ErrorStringObject(
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                childId);
            if (!selfLife.IsAlive())
                return;
        }
        ++i;
    }
}
