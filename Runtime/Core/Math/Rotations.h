#pragma once
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

// Rotation matrices of a unit quaternion; the 4x4 form has no translation.
void RotationMatrix3x3FromQuaternion(const Quaternionf& q, Matrix3x3f& out);
void RotationMatrix4x4FromQuaternion(const Quaternionf& q, Matrix4x4f& out);
// The unit quaternion of a rotation matrix.
Quaternionf QuaternionFromRotationMatrix(const Matrix3x3f& m);

// A frame whose z axis looks along `direction` with `up` giving the y side.
// A zero direction, or one along the up vector, writes the identity and
// returns false; a frame that comes out not orthonormal returns false and
// writes nothing.
bool RotationMatrixFromLook(const Vector3f& direction, const Vector3f& up, Matrix3x3f& out);
// The same as a quaternion; `out` is left alone when the look fails.
bool QuaternionFromLook(const Vector3f& direction, const Vector3f& up, Quaternionf& out);

// The rotation that turns the unit vector `from` into the unit vector `to`.
void FromToRotation(const Vector3f& from, const Vector3f& to, Matrix3x3f& out);

// Spherical interpolation along the shorter arc.
Quaternionf Slerp(const Quaternionf& q1, const Quaternionf& q2, float t);
// The angle in radians that turns one rotation into the other.
float AngleBetweenRotations(const Quaternionf& q1, const Quaternionf& q2);
