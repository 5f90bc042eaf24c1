/*
 * Converts between Euler angles and rotations. The way back from a quaternion goes through a 3x3
 * matrix, whose elements yield the angles, and drops the flag telling whether they are unique.
 */
#include "Runtime/Core/Math/EulerAngles.h"
#include <cmath>
#include "Runtime/Core/Math/Rotations.h"

namespace
{
const float kTwoPi = 6.2831855F;

// Adds or removes one turn at most, enough for the asin and atan2 results passed in. Tiny
// negatives stay, so rounding noise around 0 does not jump to almost a full turn.
float WrapAngle(float angle)
{
    if (angle < -0.0001F)
        return angle + kTwoPi;
    if (angle > 6.2830853F)
        return angle - kTwoPi;
    return angle;
}
} // namespace

Quaternionf QuaternionFromEuler(const Vector3f& euler)
{
    const Quaternionf qx(std::sin(euler.x * 0.5F), 0.0F, 0.0F, std::cos(euler.x * 0.5F));
    const Quaternionf qy(0.0F, std::sin(euler.y * 0.5F), 0.0F, std::cos(euler.y * 0.5F));
    const Quaternionf qz(0.0F, 0.0F, std::sin(euler.z * 0.5F), std::cos(euler.z * 0.5F));
    return (qy * qx) * qz;
}

bool EulerFromRotationMatrix(const Matrix3x3f& m, Vector3f& euler)
{
    // In Ry x Rx x Rz this element is -sin x. Away from the poles cos x is positive and cancels
    // inside both atan2 calls; near them it shrinks towards 0, hence the separate cases.
    const float s = m.Get(1, 2);
    bool unique;
    if (s < 0.999F && s > -0.999F)
    {
        euler.x = std::asin(-s);
        euler.y = std::atan2(m.Get(0, 2), m.Get(2, 2));
        euler.z = std::atan2(m.Get(1, 0), m.Get(1, 1));
        unique = true;
    }
    else if (s <= -0.999F)
    {
        // x at +90 degrees: only y + z is known; all of it goes to y.
        euler.x = 1.5707964F;
        euler.y = std::atan2(m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0F;
        unique = false;
    }
    else
    {
        // x at -90 degrees, already wrapped to 3 pi / 2.
        euler.x = 4.712389F;
        euler.y = std::atan2(-m.Get(0, 1), m.Get(0, 0));
        euler.z = 0.0F;
        unique = false;
    }
    euler.x = WrapAngle(euler.x);
    euler.y = WrapAngle(euler.y);
    euler.z = WrapAngle(euler.z);
    return unique;
}

Vector3f EulerFromQuaternion(const Quaternionf& q)
{
    Matrix3x3f m;
    RotationMatrix3x3FromQuaternion(q, m);
    Vector3f euler;
    EulerFromRotationMatrix(m, euler);
    return euler;
}
