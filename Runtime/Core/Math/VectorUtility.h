#pragma once
#include "Runtime/Core/Math/Vector3.h"

// A unit vector perpendicular to the unit vector n.
Vector3f OrthoNormalVector(const Vector3f& n);
// a is normalised ((1, 0, 0) when it has no length); b loses its part along a
// and is normalised (a perpendicular of a when nothing is left).
void OrthoNormalize(Vector3f& a, Vector3f& b);
// Normalises without overflow or underflow by dividing by the largest
// component first; components below 1e-5 count as 0. A vector with nothing
// left gives (0, 1, 0) and an inverse length of 0.
Vector3f NormalizeRobust(const Vector3f& v, float& outInverseLength);
// Interpolates direction (by rotation) and length separately.
Vector3f SlerpVector3(const Vector3f& a, const Vector3f& b, float t);
