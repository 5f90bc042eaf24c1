#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Core/Math.h"

class Mesh;
class MemoryStream;
class PhysicsKitStream;

// The transform-type bit of an odd number of negative scale axes.
constexpr int kCookMirrored = 4;

// The positions and the triangles of a mesh as the kit gets them: all
// sub-meshes (triangle lists and strips) in order, bit-identical positions
// merged. Fails, logged, for meshes the CPU may not read and for sub-meshes of
// lines or points; a mesh without vertices fails silently.
bool ExtractCollisionMeshData(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint32_t>& triangles);

// Cooks the mesh into the stream as a convex or a triangle mesh, its
// vertices moved by `matrix` when `transformFlags` is not 0; a mirrored
// transform flips the triangles of a triangle mesh. One triangle is handed
// over twice (the kit wants two).
bool CookMeshData(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags, PhysicsKitStream& stream);
// A new owning stream with the mesh cooked unmoved; empty when cooking failed.
MemoryStream* CookMeshToNewStream(const Mesh& mesh, bool convex);
// A kit convex or triangle mesh of the SDK, null when cooking fails.
void* CookAndCreateMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags);
