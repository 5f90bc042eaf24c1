#pragma once
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

// Frustum corners come in ring order: 0 to 3 the near face, 4 to 7 the far
// face, each (-,-), (+,-), (+,+), (-,+) in its two lateral axes.

// The cube [-1, 1]^3 taken through the matrix with division by w; given the
// inverse of a camera's world-to-clip matrix these are the frustum's corners
// in world space. A corner whose |w| is not above 1e-7 becomes the origin.
void FrustumCornersFromMatrix(const Matrix4x4f& m, Vector3f outCorners[8]);
// The slice between the depth fractions t0 and t1 (0 the near face, 1 the far face).
void FrustumSliceCorners(const Vector3f corners[8], float t0, float t1, Vector3f outCorners[8]);
// A sphere around corners 0, 3, 5 and 7 of a slice.
void BoundingSphereOfFrustumSlice(const Vector3f corners[8], Vector3f& outCenter, float& outRadius);
// The sphere through four points. Points all in one plane have none: they
// get the sphere around their mean that holds them.
void CircumsphereOf4Points(const Vector3f points[4], Vector3f& outCenter, float& outRadius);
