/*
 * Reads mesh data through one registered reader and flattens sub-meshes into triangle lists. Until
 * a reader is set, reading gives null. Face numbers count the triangles AppendSubMeshTriangles
 * emits, sub-mesh by sub-mesh, so changing what it skips renumbers the faces FindMeshTriangle
 * looks up.
 */
#include "Runtime/Dynamics/CollisionMeshSource.h"
#include <cstddef>
#include <utility>

namespace
{
CollisionMeshSourceReader s_Reader = nullptr;
}

void SetCollisionMeshSourceReader(CollisionMeshSourceReader reader)
{
    s_Reader = reader;
}

CollisionMeshSourceReader GetCollisionMeshSourceReader()
{
    return s_Reader;
}

const CollisionMeshSource* ReadCollisionMeshSource(const Mesh& mesh)
{
    return s_Reader != nullptr ? s_Reader(mesh) : nullptr;
}

bool AppendSubMeshTriangles(const CollisionSubMesh& subMesh, std::vector<uint32_t>& triangles)
{
    const std::vector<uint32_t>& indices = subMesh.indices;
    if (subMesh.topology == CollisionSubMesh::kTriangles)
    {
        // An incomplete last triangle is dropped: 8 indices append 6.
        triangles.insert(triangles.end(), indices.begin(), indices.end() - static_cast<std::ptrdiff_t>(indices.size() % 3));
        return true;
    }
    if (subMesh.topology != CollisionSubMesh::kTriangleStrip)
        return false;
    // The strip 0 1 2 3 gives (0, 1, 2) and (2, 1, 3).
    for (size_t i = 2; i < indices.size(); ++i)
    {
        uint32_t a = indices[i - 2], b = indices[i - 1];
        const uint32_t c = indices[i];
        // A skipped degenerate triangle still advances i, which keeps the winding of later ones
        // right.
        if (a == b || b == c || a == c)
            continue;
        // Every second triangle of a strip runs the other way round.
        if ((i & 1) != 0)
            std::swap(a, b);
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    }
    return true;
}

bool FindMeshTriangle(const CollisionMeshSource& data, uint32_t face, uint32_t& i0, uint32_t& i1, uint32_t& i2)
{
    std::vector<uint32_t> triangles;
    for (const CollisionSubMesh& subMesh : data.subMeshes)
    {
        if (!AppendSubMeshTriangles(subMesh, triangles))
            return false;
        // Sub-meshes after the one holding the face are not converted, so their topology cannot
        // fail the lookup.
        if (triangles.size() / 3 > face)
            break;
    }
    if (triangles.size() / 3 <= face)
        return false;
    i0 = triangles[face * 3];
    i1 = triangles[face * 3 + 1];
    i2 = triangles[face * 3 + 2];
    // The outputs are already written even when an index lies past the vertices and the result is
    // false.
    return i0 < data.vertices.size() && i1 < data.vertices.size() && i2 < data.vertices.size();
}
