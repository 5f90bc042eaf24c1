#include <algorithm>
#include <cmath>
#include <unordered_map>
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

// How often each id is listed from some entry of a children list on. A
// wide list (many tiles under one root, or damaged data naming one child
// thousands of times) then looks for a child's extra links only when it
// has some, instead of scanning the rest of the list for every child. Short
// lists are scanned as they are: counting would cost them more.
class LaterChildEntries
{
public:
    explicit LaterChildEntries(const Transform::TransformList& children) : m_Children(children) {}

    // Whether an entry from `index` on may list `id`: false only when the
    // counts say so. They are taken again after a handler may have changed
    // the list, and when a link write or a change of size says it changed.
    bool MayHold(InstanceID id, size_t index, uint64_t linkWrites)
    {
        if (m_Children.Size() - index <= kScannedListSize)
            return true;
        if (m_Stale || m_Size != m_Children.Size() || m_LinkWrites != linkWrites)
            Count(index, linkWrites);
        const std::unordered_map<InstanceID, size_t>::const_iterator found = m_Counts.find(id);
        return found != m_Counts.end() && found->second != 0;
    }
    // The first of the counted entries is passed: it counts no more.
    void Pass(const LazyRef<Transform>& entry)
    {
        if (m_Counts.empty())
            return;
        const std::unordered_map<InstanceID, size_t>::iterator found = m_Counts.find(entry.GetInstanceID());
        if (found != m_Counts.end() && found->second != 0)
            --found->second;
    }
    // No entry after the passed ones lists `id` any more.
    void Forget(InstanceID id) { m_Counts.erase(id); }
    void ExpectSize(size_t size) { m_Size = size; }
    // A log handler ran: it may have changed anything.
    void MarkStale() { m_Stale = true; }

private:
    static constexpr size_t kScannedListSize = 64;

    void Count(size_t from, uint64_t linkWrites)
    {
        m_Counts.clear();
        for (size_t i = from; i < m_Children.Size(); ++i)
            ++m_Counts[m_Children[i].GetInstanceID()];
        m_Size = m_Children.Size();
        m_LinkWrites = linkWrites;
        m_Stale = false;
    }

    const Transform::TransformList& m_Children;
    std::unordered_map<InstanceID, size_t> m_Counts;
    size_t m_Size = 0;
    uint64_t m_LinkWrites = 0;
    bool m_Stale = true;
};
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

    LaterChildEntries later(m_Children);
    for (size_t i = 0; i < m_Children.Size();)
    {
        later.Pass(m_Children[i]);
        Transform* child = m_Children[i].Resolve();
        if (child == nullptr)
        {
            m_Children.Erase(m_Children.begin() + i);
            later.ExpectSize(m_Children.Size());
            ErrorStringObject("CheckConsistency: Transform child can't be loaded", GetInstanceID());
            if (!selfLife.IsAlive())
                return;
            later.MarkStale();
            continue;
        }
        if (child->GetParent() != this)
        {
            m_Children.Erase(m_Children.begin() + i);
            later.ExpectSize(m_Children.Size());
            ErrorStringObject("CheckConsistency: Transform child has another parent", child->GetInstanceID());
            if (!selfLife.IsAlive())
                return;
            later.MarkStale();
            continue;
        }
        // Compared by id: later entries are not loaded just to be compared.
        // Every later entry of the child goes in one pass, however many.
        const InstanceID childId = child->GetInstanceID();
        bool removedLinks = false;
        if (later.MayHold(childId, i + 1, LinkWriteCount()))
        {
            const TransformList::iterator kept =
                std::remove_if(m_Children.begin() + i + 1, m_Children.end(),
                               [childId](const LazyRef<Transform>& entry) { return entry.GetInstanceID() == childId; });
            removedLinks = kept != m_Children.end();
            m_Children.Erase(kept, m_Children.end());
            later.Forget(childId);
            later.ExpectSize(m_Children.Size());
        }
        ++i;
        if (removedLinks)
        {
            ErrorStringObject(
                "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent",
                childId);
            if (!selfLife.IsAlive())
                return;
            later.MarkStale();
        }
    }
}
