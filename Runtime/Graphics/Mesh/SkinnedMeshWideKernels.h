#pragma once
// Wide skinning of packed position-normal-tangent streams (40 bytes a
// vertex); false when the processor lacks the instructions or the bones per
// vertex are not 1, 2 or 4, and the caller then uses the general kernels.
#include <cstdint>

class Matrix4x4f;

bool SkinPackedPNTWide(const Matrix4x4f* bones, const void* source, const void* influences, int bonesPerVertex, void* output,
                       int vertexCount);
// Turns the wide path on or off (it stays off without processor support);
// returns whether it was on. For comparing the paths.
bool EnableWideSkinningKernels(bool enable);
