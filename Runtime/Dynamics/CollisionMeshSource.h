#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

class Mesh;

// What 3D physics reads of a Mesh: whether the CPU may read it, the vertex
// positions, the sub-meshes with their topology and the texture-coordinate
// sets. The module's start installs the reader of the engine's Mesh unless a
// reader is installed already (a stand-in); while none is installed every
// mesh answers null and gives no collision data.
struct CollisionSubMesh
{
    enum Topology : int32_t
    {
        kTriangles = 0,
        kTriangleStrip = 1,
        kLines = 3,
        kPoints = 5,
    };
    int32_t topology = kTriangles;
    std::vector<uint32_t> indices;
};

struct CollisionMeshSource
{
    bool readable = true;
    std::vector<Vector3f> vertices;
    std::vector<CollisionSubMesh> subMeshes;
    std::vector<Vector2f> uv0;
    std::vector<Vector2f> uv1;
};

typedef const CollisionMeshSource* (*CollisionMeshSourceReader)(const Mesh& mesh);
void SetCollisionMeshSourceReader(CollisionMeshSourceReader reader);
CollisionMeshSourceReader GetCollisionMeshSourceReader();
// Null without a reader or when the reader has nothing for the mesh.
const CollisionMeshSource* ReadCollisionMeshSource(const Mesh& mesh);

// The triangles of one sub-mesh, three indices each: a strip's triangles
// with degenerate ones skipped and every other one turned to keep its
// winding. False for other topologies.
bool AppendSubMeshTriangles(const CollisionSubMesh& subMesh, std::vector<uint32_t>& triangles);
// The three vertex indices of triangle `face` over all sub-meshes in order;
// false when the mesh has fewer triangles or a sub-mesh is not triangles.
bool FindMeshTriangle(const CollisionMeshSource& data, uint32_t face, uint32_t& i0, uint32_t& i1, uint32_t& i2);
