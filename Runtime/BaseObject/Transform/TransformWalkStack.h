#pragma once
#include <cstddef>
#include <vector>

// The stack of a walk down a transform hierarchy. Scripts can hang
// transforms hundreds of thousands deep, beyond what a call per level
// survives, so the walks loop over this instead. The first levels sit in a
// fixed buffer (an ordinary tree allocates nothing); deeper ones go to the heap.
template <class Frame, size_t kFixedDepth = 32>
class TransformWalkStack
{
public:
    bool Empty() const { return m_Depth == 0; }
    size_t Depth() const { return m_Depth; }
    // Valid until the next Push.
    Frame& Top() { return m_Depth <= kFixedDepth ? m_Fixed[m_Depth - 1] : m_Deeper[m_Depth - 1 - kFixedDepth]; }
    void Push(const Frame& frame)
    {
        if (m_Depth < kFixedDepth)
            m_Fixed[m_Depth] = frame;
        else
            m_Deeper.push_back(frame);
        ++m_Depth;
    }
    void Pop()
    {
        --m_Depth;
        if (m_Depth >= kFixedDepth)
            m_Deeper.pop_back();
    }

private:
    Frame m_Fixed[kFixedDepth];
    std::vector<Frame> m_Deeper;
    size_t m_Depth = 0;
};
