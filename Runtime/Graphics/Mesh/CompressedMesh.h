#pragma once
// A mesh stored as quantised, bit-packed arrays: positions, texture
// coordinates, normals and tangents (x and y, with the signs of z and w),
// colours, bone weights in 31sts and indices in as many bits as they need.
#include <cstddef>
#include "Runtime/Serialize/PackedBitVector.h"

class Mesh;

struct CompressedMesh
{
    static const char* TypeName() { return "CompressedMesh"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 11 * 12;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_BindPoses;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    PackedIntVector m_Colors;

    // Level 1-3; another level packs every float column with 0 base bits.
    void Compress(Mesh& mesh, int level);
    // Null when every vector holds the bytes its items need in a bit size up
    // to 32 and the decoded mesh is consistent; else what is wrong, and the
    // mesh is not touched.
    const char* FindInconsistency() const;
    void Decompress(Mesh& mesh) const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Bits per column of a compression level: positions, texture coordinates
// (before the range adjustment), normals and tangents.
struct MeshCompressionBits
{
    int position;
    int uv;
    int normal;
};
MeshCompressionBits GetMeshCompressionBits(int level);
