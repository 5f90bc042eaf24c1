/*
 * Compiles the shared kernel bodies for the build's default instructions; constinit makes the set
 * ready before static initialisers run.
 */
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/VectorKernelSet.h"

namespace PortableVectorKernels
{
#include "Runtime/Core/Math/VectorKernelBodies.inl"
}

constinit const VectorKernelSet kPortableVectorKernels = PortableVectorKernels::kKernelSet;
