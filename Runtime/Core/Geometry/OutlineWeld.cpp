#include "Runtime/Core/Geometry/OutlineWeld.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Below this many points the plain search is quicker than keeping a grid.
const size_t kSearchLimit = 128;
const uint32_t kNone = 0xffffffffu;

inline bool Within(const Vector2f& a, const Vector2f& b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

uint32_t SearchAll(const Vector2f& point, float tolerance, const DynamicArray<Vector2f>& vertices)
{
    for (uint32_t i = 0; i < vertices.Size(); ++i)
        if (Within(vertices[i], point, tolerance))
            return i;
    return kNone;
}

// Vertices by square cells several tolerances wide, in a table with open
// addressing. A point's tolerance box overlaps one cell per axis or two, so
// few cells are looked at; within a cell vertices are chained in index order.
class WeldGrid
{
public:
    explicit WeldGrid(float tolerance)
        : m_Tolerance(tolerance), m_CellSize(tolerance > 0 ? static_cast<double>(tolerance) * 8.0 : 1.0),
          // A little wider than the tolerance: float differences round.
          m_Reach(static_cast<double>(tolerance) * 1.01)
    {
        m_Slots.resize(64);
    }

    void Add(const Vector2f& vertex, uint32_t index)
    {
        if (m_Next.size() <= index)
            m_Next.resize(std::max<size_t>(index + 1, m_Next.size() * 2), kNone);
        m_Next[index] = kNone;
        Slot& slot = FindSlot(CellOf(vertex.x), CellOf(vertex.y));
        if (slot.first == kNone)
        {
            slot.first = index;
            slot.last = index;
            if (++m_Used * 2 > m_Slots.size())
                Grow();
            return;
        }
        m_Next[slot.last] = index;
        slot.last = index;
    }

    // The lowest index within the tolerance, or kNone.
    uint32_t Find(const Vector2f& point, const DynamicArray<Vector2f>& vertices)
    {
        const int64_t x0 = CellOf(point.x - m_Reach), x1 = CellOf(point.x + m_Reach);
        const int64_t y0 = CellOf(point.y - m_Reach), y1 = CellOf(point.y + m_Reach);
        uint32_t best = kNone;
        for (int64_t y = y0; y <= y1; ++y)
        {
            for (int64_t x = x0; x <= x1; ++x)
            {
                const Slot& slot = FindSlot(x, y);
                for (uint32_t i = slot.first; i != kNone && i < best; i = m_Next[i])
                {
                    if (Within(vertices[i], point, m_Tolerance))
                    {
                        best = i;
                        break;
                    }
                }
            }
        }
        return best;
    }

private:
    struct Slot
    {
        int64_t x = 0, y = 0;
        uint32_t first = kNone, last = kNone;
    };

    // Far-out coordinates share the outermost cells: slower, never wrong.
    int64_t CellOf(double coordinate) const
    {
        const double cell = std::floor(coordinate / m_CellSize);
        return static_cast<int64_t>(std::clamp(cell, -4.0e18, 4.0e18));
    }

    static size_t Hash(int64_t x, int64_t y)
    {
        uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }

    // The cell's slot, or the empty slot where it would go (an empty slot is
    // one without a chain, whatever key a lookup left in it).
    Slot& FindSlot(int64_t x, int64_t y)
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Hash(x, y) & mask;; i = (i + 1) & mask)
        {
            Slot& slot = m_Slots[i];
            if (slot.first == kNone || (slot.x == x && slot.y == y))
            {
                slot.x = x;
                slot.y = y;
                return slot;
            }
        }
    }

    void Grow()
    {
        std::vector<Slot> old(m_Slots.size() * 2);
        old.swap(m_Slots);
        for (const Slot& slot : old)
            if (slot.first != kNone)
                FindSlot(slot.x, slot.y) = slot;
    }

    float m_Tolerance;
    double m_CellSize;
    double m_Reach;
    std::vector<Slot> m_Slots;
    size_t m_Used = 0;
    std::vector<uint32_t> m_Next;
};

void AppendIndex(uint32_t index, const Vector2f& point, DynamicArray<Vector2f>& vertices, DynamicArray<uint32_t>& indices,
                 WeldGrid* grid)
{
    if (index == kNone)
    {
        index = static_cast<uint32_t>(vertices.Size());
        vertices.PushBack(point);
        if (grid != nullptr)
            grid->Add(point, index);
    }
    indices.PushBack(index);
}
} // namespace

void WeldOutlineCorners(const Vector2f* points, size_t count, float tolerance, DynamicArray<Vector2f>& vertices,
                        DynamicArray<uint32_t>& indices)
{
    if (count + vertices.Size() <= kSearchLimit)
    {
        for (size_t i = 0; i < count; ++i)
            AppendIndex(SearchAll(points[i], tolerance, vertices), points[i], vertices, indices, nullptr);
        return;
    }
    WeldGrid grid(tolerance);
    for (size_t i = 0; i < vertices.Size(); ++i)
        grid.Add(vertices[i], static_cast<uint32_t>(i));
    for (size_t i = 0; i < count; ++i)
        AppendIndex(grid.Find(points[i], vertices), points[i], vertices, indices, &grid);
}
