#pragma once
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector3.h"

class Mesh;

// What mesh emission reads of a mesh: the vertices of its first sub-mesh
// and that sub-mesh's 16-bit indices. The pointers stay valid while the mesh
// is unchanged.
struct ParticleMeshSource
{
    enum Topology : int32_t
    {
        kTriangles = 0,
        kStrip = 1,
        kLines = 3,
        kPoints = 5,
    };

    const Vector3f* positions = nullptr;
    const Vector3f* normals = nullptr;        // null: no normals
    const PackedColorRGBA* colors = nullptr;  // null: no colours
    size_t vertexCount = 0;
    const uint16_t* indices = nullptr;
    size_t indexCount = 0;
    int32_t topology = kTriangles;
};

// The mesh code hands its vertex data to the particle system through this
// reader; without one, or when it answers false, a mesh offers nothing to emit from.
typedef bool (*ParticleMeshReader)(Mesh& mesh, ParticleMeshSource& out);
void SetParticleMeshReader(ParticleMeshReader reader);
bool ReadParticleMeshSource(Mesh& mesh, ParticleMeshSource& out);
