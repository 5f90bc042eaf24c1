#pragma once
#include <cstdint>
#include <unordered_set>

class Transform;

// What earlier walks over a hierarchy found out about some of its
// transforms, so that a batch of walks over the same chain (one per
// transform of a load) costs as much as one walk. What it knows holds
// only under the counts it was learned under: a count that moved since
// (links written, transforms freed, matrices cached) makes it forget.
class TransformWalkMemo
{
public:
    void Refresh(uint64_t linkWrites, uint64_t cacheFills)
    {
        if (linkWrites == m_LinkWrites && cacheFills == m_CacheFills)
            return;
        m_LinkWrites = linkWrites;
        m_CacheFills = cacheFills;
        // Freed, not only emptied: a large scene leaves many entries behind.
        if (!m_Known.empty())
            std::unordered_set<const Transform*>().swap(m_Known);
    }
    bool Knows(const Transform& transform) const { return m_Known.count(&transform) != 0; }
    bool KnowsNothing() const { return m_Known.empty(); }
    // True when the transform was not known yet.
    bool Learn(const Transform& transform) { return m_Known.insert(&transform).second; }

private:
    uint64_t m_LinkWrites = 0;
    uint64_t m_CacheFills = 0;
    std::unordered_set<const Transform*> m_Known;
};
