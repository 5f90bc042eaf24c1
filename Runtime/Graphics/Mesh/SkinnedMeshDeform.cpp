// Runs one skin record: blend shapes into a temporary copy, then the bones.
// Packed streams (position, position-normal or position-normal-tangent) go
// through the vector kernels; any other layout through the portable loop,
// which leaves the bytes of other channels as the source has them.
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include <cstring>
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/GfxDevice/SkinMeshRecord.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshWideKernels.h"

// Turns a filled skin job into deformed vertices in the output it is given. The job sits inside
// the device's record; DeformSkinMeshRecord takes it out and passes it to DeformSkinnedMesh, which
// chooses between a plain copy, a vector kernel and the portable loop. Matrices and blend-shape
// weights share one heap block, made by AllocateSkinJobBuffer, which must stay alive until the
// deformation has run. ReleaseSkinMeshRecord gives that block back. The source vertices are only
// read, since shapes are added to a temporary copy.
static_assert(sizeof(SkinJob) <= sizeof(SkinMeshRecord::jobData), "a skin job fits the device's record");

namespace
{
// Widens both factors before multiplying: 40 bytes times 60,000,000 vertices is 2,400,000,000,
// more than a 32-bit int holds. A zero or negative stride or count gives 0.
size_t StreamBytes(int stride, int vertexCount)
{
    return stride > 0 && vertexCount > 0 ? static_cast<size_t>(stride) * static_cast<size_t>(vertexCount) : 0;
}

// The kernels are passed no channel offsets, so a stream qualifies only with its normal at byte
// 12, its tangent at byte 24 and a stride equal to the matching packed size.
bool IsPackedForKernels(const SkinJob& job)
{
    if (job.inputStride != job.outputStride || (job.hasTangents && !job.hasNormals))
        return false;
    if (!job.hasNormals)
        return job.inputStride == kSkinVertexSizeP;
    if (job.normalOffset != 12)
        return false;
    if (!job.hasTangents)
        return job.inputStride == kSkinVertexSizePN;
    return job.tangentOffset == 24 && job.inputStride == kSkinVertexSizePNT;
}

// The skin matrix of one vertex: its bone's, or the weighted sum of its bones'.
void BlendedMatrix(const SkinJob& job, int vertex, float m[16])
{
    const uint8_t* influences = static_cast<const uint8_t*>(job.influences);
    if (job.bonesPerVertex == 1)
    {
        // With one bone the influence is a bare 4-byte index without a weight: vertex 3 reads
        // bytes 12 to 15.
        int32_t bone;
        std::memcpy(&bone, influences + static_cast<size_t>(vertex) * 4, 4);
        std::memcpy(m, job.skinMatrices[bone].m_Data, 64);
        return;
    }
    const int count = job.bonesPerVertex == 2 ? 2 : 4;
    float weights[4];
    int32_t bones[4];
    // A record takes 8 bytes per bone, all weights first and then all indices. With 2 bones,
    // vertex 3 starts at byte 48, its weights fill bytes 48 to 55 and its indices bytes 56 to 63.
    const uint8_t* record = influences + static_cast<size_t>(vertex) * static_cast<size_t>(count) * 8;
    std::memcpy(weights, record, static_cast<size_t>(count) * 4);
    std::memcpy(bones, record + count * 4, static_cast<size_t>(count) * 4);
    for (int e = 0; e < 16; ++e)
        m[e] = 0.0F;
    // Weights are applied as stored, without normalising: a sum other than 1 also scales the
    // vertex.
    for (int b = 0; b < count; ++b)
    {
        const float* bone = job.skinMatrices[bones[b]].m_Data;
        for (int e = 0; e < 16; ++e)
            m[e] += bone[e] * weights[b];
    }
}

void SkinPortable(const SkinJob& job, const uint8_t* source, uint8_t* output)
{
    // Other channels keep their source bytes; a stream without normals is
    // position only.
    const bool normals = job.hasNormals;
    const bool tangents = job.hasNormals && job.hasTangents;
    const size_t inStride = static_cast<size_t>(job.inputStride);
    const size_t outStride = static_cast<size_t>(job.outputStride);
    // The smaller stride bounds the copy, so it neither reads into the next source vertex nor
    // writes into the next output vertex.
    const size_t copied = inStride < outStride ? inStride : outStride;
    for (int v = 0; v < job.vertexCount; ++v)
    {
        const uint8_t* in = source + static_cast<size_t>(v) * inStride;
        uint8_t* out = output + static_cast<size_t>(v) * outStride;
        float m[16];
        BlendedMatrix(job, v, m);
        float p[3], n[3], t[4];
        // The inputs are loaded before anything is written to the output, which keeps the loop
        // correct when both pointers are the same.
        std::memcpy(p, in, 12);
        if (normals)
            std::memcpy(n, in + job.normalOffset, 12);
        if (tangents)
            std::memcpy(t, in + job.tangentOffset, 16);
        if (in != out)
            std::memmove(out, in, copied);
        float r[4];
        // Matrices are stored by columns with the translation in elements 12 to 14: an identity
        // matrix moved by (5, 0, 0) takes (1, 2, 3) to (6, 2, 3).
        for (int i = 0; i < 3; ++i)
            r[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2] + m[12 + i];
        std::memcpy(out, r, 12);
        if (normals)
        {
            // Directions leave out the translation column. The result is not renormalised, so a
            // scaling bone changes its length.
            for (int i = 0; i < 3; ++i)
                r[i] = m[i] * n[0] + m[4 + i] * n[1] + m[8 + i] * n[2];
            std::memcpy(out + job.normalOffset, r, 12);
        }
        if (tangents)
        {
            for (int i = 0; i < 3; ++i)
                r[i] = m[i] * t[0] + m[4 + i] * t[1] + m[8 + i] * t[2];
            // The fourth tangent component is a handedness sign, not a direction, and passes
            // through unchanged.
            r[3] = t[3];
            std::memcpy(out + job.tangentOffset, r, 16);
        }
    }
}
} // namespace

void AllocateSkinJobBuffer(SkinJob& job)
{
    // Frees an earlier block first, so workBuffer must be null or valid on entry; a fresh job has
    // to be zeroed before this call. With both counts 0 all three pointers stay null.
    FreeSkinJobBuffer(job);
    const size_t matrixBytes = static_cast<size_t>(job.boneCount > 0 ? job.boneCount : 0) * sizeof(Matrix4x4f);
    const size_t weightBytes = static_cast<size_t>(job.activeBlendShapeCount > 0 ? job.activeBlendShapeCount : 0) * sizeof(float);
    const size_t bytes = matrixBytes + weightBytes;
    if (bytes == 0)
        return;
    // The device frees it, on the render thread when the device client is
    // threaded: not the allocating thread's scratch stack, which no other
    // thread can give back.
    job.workBuffer = ORVEL_MALLOC_ALIGNED(kMemSkinning, bytes, 64);
    // Matrices come first because they need the block's alignment. With 64-byte matrices, 3 bones
    // and 2 weights take 200 bytes, the weights starting at byte 192.
    uint8_t* block = static_cast<uint8_t*>(job.workBuffer);
    job.skinMatrices = matrixBytes != 0 ? reinterpret_cast<Matrix4x4f*>(block) : nullptr;
    job.blendShapeWeights = weightBytes != 0 ? reinterpret_cast<float*>(block + matrixBytes) : nullptr;
}

void FreeSkinJobBuffer(SkinJob& job)
{
    if (job.workBuffer != nullptr)
        ORVEL_FREE(kMemSkinning, job.workBuffer);
    // Clearing all three pointers makes a second call harmless and leaves no pointer into the
    // freed block.
    job.workBuffer = nullptr;
    job.skinMatrices = nullptr;
    job.blendShapeWeights = nullptr;
}

void DeformSkinnedMesh(const SkinJob& job, void* output)
{
    if (output == nullptr || job.sourceVertices == nullptr || job.vertexCount <= 0)
        return;
    const size_t inputBytes = StreamBytes(job.inputStride, job.vertexCount);
    const bool blend = job.activeBlendShapeCount > 0 && job.blendShapes != nullptr && job.blendShapeWeights != nullptr;
    // Other bone counts are refused here because BlendedMatrix reads anything but 1 or 2 as four
    // bones and would use the wrong record size.
    const bool skin = job.boneCount > 0 && job.skinMatrices != nullptr && job.influences != nullptr &&
                      (job.bonesPerVertex == 1 || job.bonesPerVertex == 2 || job.bonesPerVertex == 4);
    if (!blend && !skin)
    {
        // Reached for a blend-shape mesh whose weights are all inactive: the undeformed vertices
        // replace what the last pass wrote. With differing strides nothing is written.
        if (job.inputStride == job.outputStride)
            std::memcpy(output, job.sourceVertices, inputBytes);
        return;
    }

    const uint8_t* source = static_cast<const uint8_t*>(job.sourceVertices);
    uint8_t* shaped = nullptr;
    if (blend)
    {
        shaped = static_cast<uint8_t*>(ORVEL_MALLOC_ALIGNED(kMemTempAlloc, inputBytes, 16));
        if (shaped != nullptr)
        {
            std::memcpy(shaped, source, inputBytes);
            ApplyBlendShapes(*job.blendShapes, job.blendShapeWeights, job.activeBlendShapeCount, shaped,
                             job.inputStride, job.vertexCount, job.normalOffset, job.tangentOffset, job.hasNormals,
                             job.hasTangents);
            source = shaped;
        }
        // Without room for the shaped copy (the allocator has reported it)
        // the mesh goes on without its blend shapes.
        if (!skin && job.inputStride == job.outputStride)
            std::memcpy(output, source, inputBytes);
    }
    if (skin)
    {
        const bool packedPNT = job.hasNormals && job.hasTangents && job.inputStride == kSkinVertexSizePNT && IsPackedForKernels(job);
        // The wide kernel may decline by returning false; the job then falls through to the
        // ordinary kernel, which accepts the same layout.
        const bool wide =
            packedPNT && SkinPackedPNTWide(job.skinMatrices, source, job.influences, job.bonesPerVertex, output, job.vertexCount);
        if (wide)
        {
            // Done by the wide kernel.
        }
        else if (IsPackedForKernels(job))
        {
            SkinMeshInfo info = {};
            info.bones = job.skinMatrices;
            info.inVertices = source;
            info.influences = job.influences;
            info.outVertices = output;
            info.vertexCount = job.vertexCount;
            info.bonesPerVertex = job.bonesPerVertex;
            info.hasNormals = job.hasNormals;
            info.hasTangents = job.hasTangents;
            SkinMeshVertices(info);
        }
        else
            SkinPortable(job, source, static_cast<uint8_t*>(output));
    }
    // Freed only now, because source may point at this copy throughout the skinning above.
    if (shaped != nullptr)
        ORVEL_FREE(kMemTempAlloc, shaped);
}

SkinJob& SkinJobOf(SkinMeshRecord& record)
{
    return *reinterpret_cast<SkinJob*>(record.jobData);
}

// Has the plain pointer signature of a job callback, so the device can run it on a worker; the
// result carries nothing.
void* DeformSkinMeshRecord(void* record)
{
    SkinMeshRecord& skin = *static_cast<SkinMeshRecord*>(record);
    DeformSkinnedMesh(SkinJobOf(skin), skin.outVertices);
    return nullptr;
}

void ReleaseSkinMeshRecord(SkinMeshRecord& record)
{
    FreeSkinJobBuffer(SkinJobOf(record));
}
