#pragma once
#include <cstdint>

class Matrix4x4f;

// Two bones per vertex.
struct BoneInfluence2
{
    float weight0;
    float weight1;
    int32_t boneIndex0;
    int32_t boneIndex1;
};
static_assert(sizeof(BoneInfluence2) == 16, "packed influence record");

// Four bones per vertex; a mesh's skin is stored in this form
// ("weight[0]" .. "weight[3]", "boneIndex[0]" .. "boneIndex[3]").
struct BoneInfluence
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneInfluence) == 32, "packed influence record");

// Source and destination vertices share one packed layout: position (12
// bytes), position and normal (24) or position, normal and tangent (40).
// Per vertex the bone matrices are blended with the weights as stored (not
// renormalised; a zero weight still reads its bone) and used for every
// channel; normals and tangents are not renormalised, the tangent's w is copied.
// The influence record is an int32 bone index for one bone, BoneInfluence2
// for two and BoneInfluence for four.
typedef void (*SkinningFunction)(const Matrix4x4f* bones, const void* inVertices, const void* inVerticesEnd,
                                 const void* influences, void* out);

#define ORVEL_DECLARE_SKINNING(name) \
    void name(const Matrix4x4f* bones, const void* inVertices, const void* inVerticesEnd, const void* influences, void* out)

ORVEL_DECLARE_SKINNING(Skin1BoneP);
ORVEL_DECLARE_SKINNING(Skin1BonePN);
ORVEL_DECLARE_SKINNING(Skin1BonePNT);
ORVEL_DECLARE_SKINNING(Skin2BonesP);
ORVEL_DECLARE_SKINNING(Skin2BonesPN);
ORVEL_DECLARE_SKINNING(Skin2BonesPNT);
ORVEL_DECLARE_SKINNING(Skin4BonesP);
ORVEL_DECLARE_SKINNING(Skin4BonesPN);
ORVEL_DECLARE_SKINNING(Skin4BonesPNT);

#undef ORVEL_DECLARE_SKINNING

const int kSkinVertexSizeP = 12;
const int kSkinVertexSizePN = 24;
const int kSkinVertexSizePNT = 40;

// What the skinning job hands over for one mesh.
struct SkinMeshInfo
{
    const Matrix4x4f* bones;
    const void* inVertices;
    const void* influences;
    void* outVertices;
    int vertexCount;
    int bonesPerVertex;
    bool hasNormals;
    bool hasTangents;
};

// Chooses the kernel from the bones per vertex and the channels and runs it.
// A mesh with tangents but no normals is refused (false); a bones-per-vertex
// count other than 1, 2 or 4 does nothing and succeeds.
bool SkinMeshVertices(const SkinMeshInfo& info);
