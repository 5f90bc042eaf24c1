#pragma once
// The CPU deformation of one skinned renderer for one pass: blend shapes
// first, then skinning with 1, 2 or 4 bones per vertex. The record is filled
// on the main thread and read by a worker; the job writes only its output.
#include <cstddef>
#include <cstdint>

class GPUSkinningInfo;
class Matrix4x4f;
struct BlendShapeData;
struct SkinMeshRecord;

struct SkinJob
{
    int32_t bonesPerVertex;
    int32_t boneCount; // skin matrices; 0 = no skinning
    // 1 bone: int32 index; 2: two weights then two indices; 4: four and four.
    const void* influences;
    const void* sourceVertices;
    int32_t inputStride;
    int32_t outputStride;
    int32_t normalOffset;
    int32_t tangentOffset;
    int32_t vertexCount;
    int32_t activeBlendShapeCount;
    bool hasNormals;
    bool hasTangents;
    bool onGPU;
    // One 64-byte aligned block: boneCount matrices, then the active weights.
    void* workBuffer;
    Matrix4x4f* skinMatrices;
    float* blendShapeWeights;
    const BlendShapeData* blendShapes;
    GPUSkinningInfo* gpuInfo;
};

// Allocates the work buffer for the record's bone and blend-shape counts and
// points the matrices and weights into it; FreeSkinJobBuffer releases it.
void AllocateSkinJobBuffer(SkinJob& job);
void FreeSkinJobBuffer(SkinJob& job);

// Deforms the record's source vertices into `output` (stride x count bytes).
void DeformSkinnedMesh(const SkinJob& job, void* output);

// The record the device queues: the job inside, the mapped output beside it.
SkinJob& SkinJobOf(SkinMeshRecord& record);
// The device's job and release functions for records built from SkinJob;
// installed with the skinned renderer's class.
void* DeformSkinMeshRecord(void* record);
void ReleaseSkinMeshRecord(SkinMeshRecord& record);

// One frame of a channel with the factor it is applied with.
struct BlendShapeFrameFactor
{
    int32_t frame; // index among the channel's frames
    float factor;
};

// Which frames of a channel (full weights ascending, frameCount of them) a
// weight applies and how strongly; returns how many entries of `out` (0-2)
// it filled. Factors above 1 are capped, factors up to 0.0001 dropped.
int ComputeBlendShapeFrameFactors(float weight, const float* fullWeights, int frameCount, BlendShapeFrameFactor out[2]);

// Adds the weighted offsets of the first `channelCount` channels to the
// interleaved vertices in place.
void ApplyBlendShapes(const BlendShapeData& shapes, const float* weights, int channelCount, uint8_t* vertices, int stride,
                      int vertexCount, int normalOffset, int tangentOffset, bool hasNormals, bool hasTangents);
