/*
 * Builds projection matrices in place for a view that looks down negative z: each maker clears the
 * matrix, fills in the non-zero elements and returns it for chaining. The perspective forms put -1
 * in row 3, column 2, so w becomes -z and the later divide shrinks distant points. Opposite
 * extents must differ, as must near and far, because their differences are divisors.
 */
#include <cmath>
#include "Runtime/Core/Math/Matrix4x4.h"

// Top comes before bottom in the argument list.
Matrix4x4f& Matrix4x4f::MakeFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    MakeZero();
    Get(0, 0) = 2.0F * zNear / (right - left);
    Get(0, 2) = (right + left) / (right - left);
    Get(1, 1) = 2.0F * zNear / (top - bottom);
    Get(1, 2) = (top + bottom) / (top - bottom);
    // Near 1 and far 3 give -2 here and -3 below: z = -1 becomes -1 / 1 = -1 and z = -3 becomes 3
    // / 3 = 1.
    Get(2, 2) = -(zFar + zNear) / (zFar - zNear);
    Get(2, 3) = -2.0F * zFar * zNear / (zFar - zNear);
    Get(3, 2) = -1.0F;
    return *this;
}

// Depth maps to -1 .. 1.
Matrix4x4f& Matrix4x4f::MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar)
{
    MakeZero();
    Get(0, 0) = 2.0F / (right - left);
    Get(0, 3) = -(right + left) / (right - left);
    Get(1, 1) = 2.0F / (top - bottom);
    Get(1, 3) = -(top + bottom) / (top - bottom);
    Get(2, 2) = -2.0F / (zFar - zNear);
    Get(2, 3) = -(zFar + zNear) / (zFar - zNear);
    Get(3, 3) = 1.0F;
    return *this;
}

// fieldOfView is the full vertical angle in degrees; 90 gives a cotangent of 1. The aspect scales
// x only.
Matrix4x4f& Matrix4x4f::MakePerspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    // Half the angle, in radians.
    const float halfAngle = fieldOfView * 0.5F / 360.0F * 2.0F * 3.1415927F;
    const float cotangent = 1.0F / std::tan(halfAngle);
    MakeZero();
    Get(0, 0) = cotangent / aspect;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0F * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0F;
    return *this;
}

// Matches MakePerspective with an aspect of 1 when the cotangent is that of half the angle.
Matrix4x4f& Matrix4x4f::MakePerspectiveFromCotangent(float cotangent, float zNear, float zFar)
{
    MakeZero();
    Get(0, 0) = cotangent;
    Get(1, 1) = cotangent;
    Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    Get(2, 3) = 2.0F * zNear * zFar / (zNear - zFar);
    Get(3, 2) = -1.0F;
    return *this;
}
