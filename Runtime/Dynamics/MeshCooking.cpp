/*
 * Turns an engine mesh into cooked kit data, and from that into kit mesh objects. Positions and
 * triangles are read from the collision source, checked and welded, then moved by the matrix if
 * asked and cooked into a stream. CookMeshData is the common path: one caller hands the stream
 * out, the other has the SDK build a mesh from it.
 */
#include "Runtime/Dynamics/MeshCooking.h"
#include <bit>
#include <cstring>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/CollisionMeshSource.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace
{
// Hashes the raw bits, as SameBits compares them, so positions equal there start probing at the
// same slot. The products may wrap, which unsigned arithmetic allows.
uint32_t HashPosition(const Vector3f& p)
{
    uint32_t bits[3];
    std::memcpy(bits, &p, sizeof(bits));
    uint32_t h = bits[0] * 73856093u;
    h ^= bits[1] * 19349663u;
    h ^= bits[2] * 83492791u;
    return h;
}

// Compares bits, not values: 0.0 and -0.0 stay two vertices, while NaNs of the same bits merge.
bool SameBits(const Vector3f& a, const Vector3f& b)
{
    return std::memcmp(&a, &b, sizeof(Vector3f)) == 0;
}

// Merges bit-identical positions into their first occurrence and remaps the
// triangles, through an open table of the next power of two.
void WeldVertices(std::vector<Vector3f>& vertices, std::vector<uint32_t>& triangles)
{
    // At least twice as many slots as vertices, so a free one is left to end the probe below; 5
    // vertices give 16 slots and mask 15.
    const uint32_t size = std::bit_ceil(static_cast<uint32_t>(vertices.size()) * 2u);
    const uint32_t mask = size - 1;
    std::vector<uint32_t> table(size, UINT32_MAX);
    std::vector<uint32_t> remap(vertices.size());
    std::vector<Vector3f> kept;
    kept.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
    {
        uint32_t slot = HashPosition(vertices[i]) & mask;
        while (table[slot] != UINT32_MAX && !SameBits(kept[table[slot]], vertices[i]))
            slot = (slot + 1) & mask;
        if (table[slot] == UINT32_MAX)
        {
            table[slot] = static_cast<uint32_t>(kept.size());
            kept.push_back(vertices[i]);
        }
        remap[i] = table[slot];
    }
    // Positions A, B, A keep A, B and remap to 0, 1, 0, so triangle 0, 1, 2 becomes 0, 1, 0. Such
    // collapsed triangles stay in the list.
    for (uint32_t& index : triangles)
        index = remap[index];
    vertices.swap(kept);
}
} // namespace

bool ExtractCollisionMeshData(const Mesh& mesh, std::vector<Vector3f>& vertices, std::vector<uint32_t>& triangles)
{
    // Cleared first, so that a failure at any point leaves both lists empty.
    vertices.clear();
    triangles.clear();
    const CollisionMeshSource* data = ReadCollisionMeshSource(mesh);
    if (data == nullptr || data->vertices.empty())
        return false;
    ORVEL_GUARD_OBJECT(data->readable,
                       "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible",
                       mesh.GetInstanceID(), false);
    vertices = data->vertices;
    for (const CollisionSubMesh& subMesh : data->subMeshes)
    {
        if (!AppendSubMeshTriangles(subMesh, triangles))
        {
            ErrorString("Failed to extract collision data: non-triangle mesh.");
            triangles.clear();
            vertices.clear();
            return false;
        }
    }
    // Indices the vertex list does not hold would let the kit read past it.
    for (uint32_t index : triangles)
    {
        if (index >= vertices.size())
        {
            ErrorString("Failed to extract collision data: an index is beyond the vertices.");
            triangles.clear();
            vertices.clear();
            return false;
        }
    }
    // Must follow the range check: the weld looks each index up in a table with one entry per
    // vertex.
    WeldVertices(vertices, triangles);
    return true;
}

bool CookMeshData(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags, PhysicsKitStream& stream)
{
    std::vector<Vector3f> vertices;
    std::vector<uint32_t> triangles;
    if (!ExtractCollisionMeshData(mesh, vertices, triangles))
        return false;
    // The weld came before this move, so positions that only the matrix makes equal stay separate.
    if (transformFlags != 0)
    {
        for (Vector3f& vertex : vertices)
            vertex = matrix.MultiplyPoint3(vertex);
    }
    if (triangles.size() == 3)
        triangles.insert(triangles.end(), triangles.begin(), triangles.end());
    if (convex)
    {
        // The convex cook gets points alone: triangles and the mirrored bit have no effect here,
        // though a sub-mesh of lines has already failed the call.
        PhysicsKitConvexMeshDesc desc;
        desc.vertexCount = static_cast<uint32_t>(vertices.size());
        desc.vertices = vertices.data();
        return CookPhysicsKitConvexMesh(desc, stream);
    }
    // 16-bit indices while they reach every vertex; larger meshes keep 32 bits.
    std::vector<uint16_t> shortIndices;
    // The highest index is one below the count: 65536 vertices end at index 65535, the largest 16
    // bits hold.
    const bool sixteenBit = vertices.size() <= 65536;
    if (sixteenBit)
        shortIndices.assign(triangles.begin(), triangles.end());
    PhysicsKitTriangleMeshDesc desc;
    desc.vertexCount = static_cast<uint32_t>(vertices.size());
    desc.vertices = vertices.data();
    desc.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    desc.sixteenBitIndices = sixteenBit;
    desc.indices = sixteenBit ? static_cast<const void*>(shortIndices.data()) : static_cast<const void*>(triangles.data());
    desc.flipNormals = (transformFlags & kCookMirrored) != 0;
    return CookPhysicsKitTriangleMesh(desc, stream);
}

MemoryStream* CookMeshToNewStream(const Mesh& mesh, bool convex)
{
    auto* stream = new MemoryStream(0u);
    // Flags of 0 make the cook skip the matrix.
    CookMeshData(mesh, convex, Matrix4x4f(), 0, *stream);
    return stream;
}

void* CookAndCreateMesh(const Mesh& mesh, bool convex, const Matrix4x4f& matrix, int transformFlags)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    MemoryStream stream(0u);
    if (!CookMeshData(mesh, convex, matrix, transformFlags, stream))
        return nullptr;
    if (convex)
        return sdk->CreateConvexMesh(stream);
    return sdk->CreateTriangleMesh(stream);
}
