#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The triangle pattern of a terrain patch of 17 x 17 vertices (vertex 17x + z)
// for an edge mask: bit i set draws side i at full resolution, clear stitches
// it to a coarser neighbour using only the edge's even vertices. Sides: 0 -x,
// 1 +x, 2 +z, 3 -z. All triangles wind as (v(x, z), v(x, z+1), v(x+1, z+1)).
std::vector<uint32_t> BuildPatchTriangles(int edgeMask);

struct PatchIndexStripView
{
    const uint16_t* indices = nullptr;
    size_t count = 0;
};

// The pattern of the mask as one triangle strip, built on first use and shared
// by every terrain (main thread). Masks outside 0-15 are taken modulo 16.
PatchIndexStripView PatchIndexStrip(int edgeMask);
