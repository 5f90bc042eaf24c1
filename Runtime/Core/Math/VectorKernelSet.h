#pragma once
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Skinning.h"
#include "Runtime/Core/Math/SpriteVertexTransform.h"
#include "Runtime/Core/Math/StreamTransform.h"

// The kernels are built twice from one body: a portable set, and on x86 a set
// compiled for the fused multiply-add instructions, chosen at start when the
// processor has them. Both follow the same evaluation order and fma is exact,
// so the two give bit-identical results; the second is only faster.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ORVEL_VECTOR_KERNELS_FMA_VARIANT 1
#else
#define ORVEL_VECTOR_KERNELS_FMA_VARIANT 0
#endif

struct VectorKernelSet
{
    void (*multiplyMatrices4x4)(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination);
    void (*multiplyAffineMatrices)(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& destination);
    void (*multiplyMatrixArray)(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* destination, int count);
    void (*multiplyMatrixArrayWithBase)(const Matrix4x4f& base, const Matrix4x4f* a, const Matrix4x4f* b,
                                        Matrix4x4f* destination, int count);
    StreamTransformFunction stream[kStreamTransformRowCount][kStreamTransformColumnCount];
    SpriteVertexTransformFunction sprite[3];   // plain, N, NT
    SkinningFunction skin[3][3];               // 1, 2, 4 bones by P, PN, PNT
};

extern const VectorKernelSet kPortableVectorKernels;
#if ORVEL_VECTOR_KERNELS_FMA_VARIANT
extern const VectorKernelSet kFmaVectorKernels;
#endif

// True when the processor (and the system) can run the fma set.
bool CpuSupportsFmaKernels();
// The set the public kernels run.
const VectorKernelSet& ActiveVectorKernels();
