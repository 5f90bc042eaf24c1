#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VectorKernelSet.h"

#if ORVEL_VECTOR_KERNELS_FMA_VARIANT

// Everything below is compiled for the fma instructions (which imply AVX), so
// std::fma becomes one instruction instead of a library call and the
// four-lane loops become vector fused multiply-adds.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("fma")
#endif

namespace FmaVectorKernels
{
#include "Runtime/Core/Math/VectorKernelBodies.inl"
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

constinit const VectorKernelSet kFmaVectorKernels = FmaVectorKernels::kKernelSet;

#endif
