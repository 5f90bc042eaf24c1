#pragma once
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

// Euler angles (x, y, z) are radians and mean: rotate about z by z, then
// about x by x, then about y by y; as matrices Ry x Rx x Rz.
Quaternionf QuaternionFromEuler(const Vector3f& euler);
// Angles come back wrapped into [-0.0001, 2 pi - 0.0001].
Vector3f EulerFromQuaternion(const Quaternionf& q);
// False when the angles are not unique (x at +-90 degrees; z is then 0).
bool EulerFromRotationMatrix(const Matrix3x3f& m, Vector3f& euler);
