#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Particles/MeshNormalReader.h"

class Mesh;

// What mesh emission reads of a mesh: the vertices and the 16-bit indices of
// its first sub-mesh. The pointers stay valid while the mesh is unchanged.
struct ParticleMeshSource
{
    enum Topology : int32_t
    {
        kTriangles = 0,
        kStrip = 1,
        kLines = 3,
        kPoints = 5,
    };

    StridedPointer<const Vector3f> positions;
    MeshNormalReader normals;                      // false: no normals
    StridedPointer<const PackedColorRGBA> colors;  // null: no colours
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t indexCount = 0;
    int32_t topology = kTriangles;
};

// False when the mesh has no sub-mesh, no positions, or channels in a form
// emission cannot read (compressed positions, colours not in bytes).
bool ReadParticleMeshSource(const Mesh& mesh, ParticleMeshSource& out);
