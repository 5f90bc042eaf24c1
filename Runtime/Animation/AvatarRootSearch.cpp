#include "Runtime/Animation/AvatarRootSearch.h"
#include <algorithm>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/BaseObject/GameObjects.h"

Transform* FindChildByPathHash(Transform& parent, uint32_t parentHash, uint32_t id, uint32_t& childHash, int startIndex)
{
    const int count = parent.GetChildrenCount();
    for (int i = 0; i < count; ++i)
    {
        Transform* child = parent.GetChild((startIndex + i) % count);
        if (child == nullptr)
            continue;
        const uint32_t hash = AppendPathHash(parentHash, child->GetName());
        if (hash == id)
        {
            childHash = hash;
            return child;
        }
    }
    return nullptr;
}

int CountHierarchySkeletonMatches(Transform& transform, const palvic::Skeleton& skeleton, int32_t node, uint32_t hash)
{
    int found = 0;
    int sum = 0;
    const palvic::Node* nodes = skeleton.m_Node.Get();
    const uint32_t* ids = skeleton.m_ID.Get();
    if (nodes == nullptr || ids == nullptr || node < 0)
        return 0;
    // Parents come before their children, so the children of `node` lie after it.
    for (uint32_t j = static_cast<uint32_t>(node) + 1; j < skeleton.m_Count; ++j)
    {
        if (nodes[j].m_ParentId != node)
            continue;
        uint32_t childHash = 0;
        Transform* child = FindChildByPathHash(transform, hash, ids[j], childHash, found);
        if (child == nullptr)
            continue;
        sum += 1 + CountHierarchySkeletonMatches(*child, skeleton, static_cast<int32_t>(j), childHash);
        ++found;
    }
    return sum;
}

int CountFlatSkeletonMatches(Transform& transform, const palvic::Skeleton& skeleton, const uint32_t* nameIDs,
                             uint32_t nameIDCount)
{
    // Only the nodes that have a name id count.
    const uint32_t named = nameIDs != nullptr ? std::min(skeleton.m_Count, nameIDCount) : 0;
    int matches = 0;
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
    {
        Transform* child = transform.GetChild(c);
        if (child == nullptr)
            continue;
        const uint32_t hash = AnimationNameHash(child->GetName());
        for (uint32_t i = 0; i < named; ++i)
            matches += nameIDs[i] == hash ? 1 : 0;
    }
    return matches;
}

void CollectHierarchyPreOrder(Transform& transform, DynamicArray<Transform*>& out)
{
    out.PushBack(&transform);
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
    {
        if (Transform* child = transform.GetChild(c))
            CollectHierarchyPreOrder(*child, out);
    }
}

Transform* FindAvatarRoot(const palvic::Skeleton* skeleton, const uint32_t* nameIDs, uint32_t nameIDCount,
                          Transform& start, bool hasTransformHierarchy)
{
    if (skeleton == nullptr)
        return nullptr;
    DynamicArray<Transform*> candidates(kMemTempAlloc);
    candidates.Reserve(std::max<size_t>(2 * static_cast<size_t>(skeleton->m_Count), 1));
    CollectHierarchyPreOrder(start, candidates);
    Transform* best = nullptr;
    int bestScore = 0;
    const size_t count = candidates.Size();
    // By path every skeleton node below the root is found at most once, so
    // no candidate scores more than the node count less one: a candidate
    // that does cannot be beaten. (Name matches of direct children have no
    // such bound: several nodes may share a name.)
    const int perfectScore = hasTransformHierarchy && skeleton->m_Count > 1 ? static_cast<int>(skeleton->m_Count) - 1 : -1;
    for (size_t i = 0; i < count; ++i)
    {
        Transform& candidate = *candidates[i];
        const int score = hasTransformHierarchy ? CountHierarchySkeletonMatches(candidate, *skeleton, 0, 0)
                                                : CountFlatSkeletonMatches(candidate, *skeleton, nameIDs, nameIDCount);
        if (score > bestScore)
        {
            bestScore = score;
            best = &candidate;
        }
        // No candidate left can beat a score as high as their number.
        if (static_cast<size_t>(bestScore) >= count - 1 - i || bestScore == perfectScore)
            break;
    }
    return best;
}
