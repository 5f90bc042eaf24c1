#include "Runtime/Terrain/PatchIndices.h"
#include <array>
#include "Runtime/Core/Geometry.h"

namespace
{
constexpr int kPatchEdge = 16;

// Carries a point of the -x side (or of the (-x, +z) corner) onto another
// side by a rotation of the square, which keeps the winding.
struct PatchRotation
{
    int turn; // 0: identity, 1: -x onto +z, 2: -x onto +x, 3: -x onto -z
    void Apply(int& x, int& z) const
    {
        const int px = x, pz = z;
        switch (turn)
        {
            case 1: x = pz; z = kPatchEdge - px; break;
            case 2: x = kPatchEdge - px; z = kPatchEdge - pz; break;
            case 3: x = kPatchEdge - pz; z = px; break;
            default: break;
        }
    }
};

struct PatchTriangleList
{
    std::vector<uint32_t> indices;
    PatchRotation rotation{0};
    void Add(std::array<int, 6> corners)
    {
        for (int i = 0; i < 6; i += 2)
        {
            int x = corners[size_t(i)], z = corners[size_t(i + 1)];
            rotation.Apply(x, z);
            indices.push_back(uint32_t(17 * x + z));
        }
    }
};

// The turn that carries side 0 onto each side.
constexpr int kSideTurn[4] = {0, 2, 1, 3};
} // namespace

std::vector<uint32_t> BuildPatchTriangles(int edgeMask)
{
    const auto full = [edgeMask](int side) { return (edgeMask & (1 << side)) != 0; };
    PatchTriangleList list;
    for (int side = 0; side < 4; ++side)
    {
        if (full(side))
            continue;
        list.rotation = PatchRotation{kSideTurn[side]};
        for (int d = 0; d <= 10; d += 2)
        {
            list.Add({1, d + 2, 0, d + 2, 1, d + 3});
            list.Add({0, d + 2, 0, d + 4, 1, d + 3});
            list.Add({0, d + 4, 1, d + 4, 1, d + 3});
        }
    }
    // Corners (-x, +z), (+x, +z), (-x, -z), (+x, -z): the turn that carries
    // (-x, +z) there, the side in the role of -x and the side in the role of +z.
    struct Corner
    {
        int turn, minusX, plusZ;
    };
    const Corner corners[4] = {{0, 0, 2}, {1, 2, 1}, {3, 3, 0}, {2, 1, 3}};
    for (const Corner& corner : corners)
    {
        const bool sideFull = full(corner.minusX);
        const bool topFull = full(corner.plusZ);
        if (sideFull && topFull)
            continue;
        list.rotation = PatchRotation{corner.turn};
        if (!sideFull && !topFull)
        {
            list.Add({0, 14, 1, 15, 1, 14});
            list.Add({1, 15, 2, 16, 2, 15});
            list.Add({0, 16, 1, 15, 0, 14});
            list.Add({2, 16, 1, 15, 0, 16});
        }
        else if (!topFull)
        {
            list.Add({0, 16, 1, 15, 0, 15});
            list.Add({1, 15, 2, 16, 2, 15});
            list.Add({2, 16, 1, 15, 0, 16});
        }
        else
        {
            list.Add({1, 15, 1, 14, 0, 14});
            list.Add({0, 16, 1, 15, 0, 14});
            list.Add({1, 15, 0, 16, 1, 16});
        }
    }
    list.rotation = PatchRotation{0};
    const int zBegin = full(3) ? 0 : 1, zEnd = full(2) ? 15 : 14;
    const int xBegin = full(0) ? 0 : 1, xEnd = full(1) ? 15 : 14;
    for (int z = zBegin; z <= zEnd; ++z)
    {
        for (int x = xBegin; x <= xEnd; ++x)
        {
            list.Add({x, z, x, z + 1, x + 1, z + 1});
            list.Add({x, z, x + 1, z + 1, x + 1, z});
        }
    }
    return list.indices;
}

PatchIndexStripView PatchIndexStrip(int edgeMask)
{
    static std::array<std::vector<uint16_t>, 16> s_Strips;
    std::vector<uint16_t>& strip = s_Strips[size_t(edgeMask & 15)];
    if (strip.empty())
    {
        const std::vector<uint32_t> triangles = BuildPatchTriangles(edgeMask & 15);
        DynamicArray<uint32_t> built(kMemTempAlloc);
        if (BuildTriangleStrip(triangles.data(), triangles.size(), built))
            strip.assign(built.begin(), built.end());
    }
    return PatchIndexStripView{strip.data(), strip.size()};
}
