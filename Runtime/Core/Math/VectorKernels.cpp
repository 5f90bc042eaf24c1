/*
 * Forwards the public matrix multiply, stream, sprite and skinning calls to one of two kernel
 * sets, portable or fma. The processor is asked once, during static initialisation, and
 * ActiveVectorKernels reads that answer on every call, so a caller may keep a pointer to a public
 * function whichever set is in use. The stream and skinning wrappers come from macros that fix a
 * row and column of the set's function tables. TransposeMatrix4x4 does its work here without a
 * kernel, and SkinMeshVertices picks its kernel from the mesh description at run time.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VectorKernelSet.h"

bool CpuSupportsFmaKernels()
{
#if ORVEL_VECTOR_KERNELS_FMA_VARIANT
    // Also safe from static initialisers, before the runtime has looked.
    __builtin_cpu_init();
    // The fma instructions work on AVX registers, so both features must be present; either one
    // missing selects the portable set.
    return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx");
#else
    return false;
#endif
}

namespace
{
// Until this is initialised it reads false, so a kernel called from another
// static initialiser takes the portable set, which gives the same results.
const bool gUseFmaKernels = CpuSupportsFmaKernels();
}

const VectorKernelSet& ActiveVectorKernels()
{
#if ORVEL_VECTOR_KERNELS_FMA_VARIANT
    // kFmaVectorKernels is declared only when the variant is built, so this test has to stay
    // inside the #if.
    if (gUseFmaKernels)
        return kFmaVectorKernels;
#endif
    return kPortableVectorKernels;
}

void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    // Collecting into a temporary lets source and destination be the same matrix: written in
    // place, element 6 would be overwritten by element 9 before it was read for its own new place
    // at 9.
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[c + 4 * r] = source.m_Data[r + 4 * c];
    for (int i = 0; i < 16; ++i)
        destination.m_Data[i] = t[i];
}

// This and the three multiply wrappers below add only the lookup of the set and an indirect call.
// Arguments pass through unchecked, so what a kernel demands of them is demanded of the caller
// too.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination)
{
    ActiveVectorKernels().multiplyMatrices4x4(a, b, destination);
}

void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination)
{
    ActiveVectorKernels().multiplyAffineMatrices(a, b, destination);
}

void MultiplyMatrixArray(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* destination, int count)
{
    ActiveVectorKernels().multiplyMatrixArray(a, b, destination, count);
}

void MultiplyMatrixArrayWithBase(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                 Matrix4x4f* destination, int count)
{
    ActiveVectorKernels().multiplyMatrixArrayWithBase(base, a, b, destination, count);
}

// Each expansion is an ordinary function with a fixed address, so it can sit in a constant table
// while the choice of kernel set still happens inside the call.
#define ORVEL_DEFINE_STREAM_TRANSFORM(name, row, column)                                                          \
    void name(const void* inPositions, const void* inPositionsEnd, const void* inExtraBytes, const Matrix4x4f& matrix, \
              void* out, int stride, const void* inTangents)                                                       \
    {                                                                                                              \
        ActiveVectorKernels().stream[row][column](inPositions, inPositionsEnd, inExtraBytes, matrix, out, stride,  \
                                                  inTangents);                                                     \
    }

// The number ending a name is four times its column, and P, PN, PNT are rows 0, 1, 2:
// TransformStreamPN12 runs stream[1][3]. StreamTransformTable below must list the wrappers at the
// same positions, or a lookup there would run a different kernel.
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamP0, 0, 0)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamP4, 0, 1)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamP8, 0, 2)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamP12, 0, 3)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamP16, 0, 4)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamP20, 0, 5)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPN0, 1, 0)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPN4, 1, 1)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPN8, 1, 2)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPN12, 1, 3)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPN16, 1, 4)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPN20, 1, 5)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPNT0, 2, 0)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPNT4, 2, 1)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPNT8, 2, 2)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPNT12, 2, 3)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPNT16, 2, 4)
ORVEL_DEFINE_STREAM_TRANSFORM(TransformStreamPNT20, 2, 5)

#undef ORVEL_DEFINE_STREAM_TRANSFORM

const StreamTransformFunction StreamTransformTable[kStreamTransformRowCount][kStreamTransformColumnCount] = {
    {TransformStreamP0, TransformStreamP4, TransformStreamP8, TransformStreamP12, TransformStreamP16, TransformStreamP20},
    {TransformStreamPN0, TransformStreamPN4, TransformStreamPN8, TransformStreamPN12, TransformStreamPN16,
     TransformStreamPN20},
    {TransformStreamPNT0, TransformStreamPNT4, TransformStreamPNT8, TransformStreamPNT12, TransformStreamPNT16,
     TransformStreamPNT20},
};

void TransformSpriteVertices(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                             PackedColorRGBA color)
{
    ActiveVectorKernels().sprite[0](inVertices, inVerticesEnd, matrix, out, color);
}

void TransformSpriteVerticesN(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                              PackedColorRGBA color)
{
    ActiveVectorKernels().sprite[1](inVertices, inVerticesEnd, matrix, out, color);
}

void TransformSpriteVerticesNT(const void* inVertices, const void* inVerticesEnd, const Matrix4x4f& matrix, void* out,
                               PackedColorRGBA color)
{
    ActiveVectorKernels().sprite[2](inVertices, inVerticesEnd, matrix, out, color);
}

// Returns a public wrapper, not a pointer out of the active set, so the result stays valid to keep
// and compare.
SpriteVertexTransformFunction SelectSpriteVertexTransform(uint32_t channelMask)
{
    const uint32_t kNormalBit = 1u << 1;
    const uint32_t kTangentBit = 1u << 5;
    // Both bits are tested first because the normal test below would also accept a mask that has
    // the tangent bit. 0x22 gives the NT version, 0x02 the N version, and 0x20, tangents without
    // normals, falls through to the plain one.
    if ((channelMask & kNormalBit) && (channelMask & kTangentBit))
        return TransformSpriteVerticesNT;
    if (channelMask & kNormalBit)
        return TransformSpriteVerticesN;
    return TransformSpriteVertices;
}

// The bones argument is a table row, not a bone count: rows 0, 1 and 2 stand for 1, 2 and 4 bones,
// so Skin4BonesPN runs skin[2][1].
#define ORVEL_DEFINE_SKINNING(name, bones, channels)                                                             \
    void name(const Matrix4x4f* bonePalette, const void* inVertices, const void* inVerticesEnd, const void* influences, \
              void* out)                                                                                           \
    {                                                                                                              \
        ActiveVectorKernels().skin[bones][channels](bonePalette, inVertices, inVerticesEnd, influences, out);      \
    }

ORVEL_DEFINE_SKINNING(Skin1BoneP, 0, 0)
ORVEL_DEFINE_SKINNING(Skin1BonePN, 0, 1)
ORVEL_DEFINE_SKINNING(Skin1BonePNT, 0, 2)
ORVEL_DEFINE_SKINNING(Skin2BonesP, 1, 0)
ORVEL_DEFINE_SKINNING(Skin2BonesPN, 1, 1)
ORVEL_DEFINE_SKINNING(Skin2BonesPNT, 1, 2)
ORVEL_DEFINE_SKINNING(Skin4BonesP, 2, 0)
ORVEL_DEFINE_SKINNING(Skin4BonesPN, 2, 1)
ORVEL_DEFINE_SKINNING(Skin4BonesPNT, 2, 2)

#undef ORVEL_DEFINE_SKINNING

bool SkinMeshVertices(const SkinMeshInfo& info)
{
    // No kernel handles tangents without normals. This is the only case that returns false, and it
    // is decided before any output is written.
    if (info.hasTangents && !info.hasNormals)
        return false;
    int bonesColumn;
    switch (info.bonesPerVertex)
    {
        case 1: bonesColumn = 0; break;
        case 2: bonesColumn = 1; break;
        case 4: bonesColumn = 2; break;
        default: return true;
    }
    // Tangents imply normals from here on, so one number can serve both as the kernel column and
    // as the choice of vertex size. The two must agree, since the kernel is told where the input
    // ends only by a pointer computed from that size.
    const int channels = info.hasTangents ? 2 : (info.hasNormals ? 1 : 0);
    const int vertexSize = channels == 2 ? kSkinVertexSizePNT : (channels == 1 ? kSkinVertexSizePN : kSkinVertexSizeP);
    // This must come before the conversion to size_t below, where a negative count would turn into
    // a huge one.
    if (info.vertexCount <= 0)
        return true;
    // Both factors are widened before multiplying so that a large mesh does not overflow int. The
    // result points one past the last vertex.
    const void* end = static_cast<const char*>(info.inVertices) + size_t(info.vertexCount) * size_t(vertexSize);
    ActiveVectorKernels().skin[bonesColumn][channels](info.bones, info.inVertices, end, info.influences,
                                                      info.outVertices);
    return true;
}
