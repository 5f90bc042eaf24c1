/*
 * Stores a rotation as four floats and supplies the arithmetic to combine, invert, normalise and
 * compare rotations and to apply one to a vector. The operators work part by part, except the
 * product of two quaternions, which composes rotations. Products do not renormalise, so a long
 * chain drifts from unit length and needs Normalize or NormalizeSafe before code that relies on
 * it, such as RotateVectorByQuat.
 */
#pragma once
#include <cmath>
#include "Runtime/Core/Math/Vector3.h"

// x, y, z then the scalar part w; a unit quaternion is a rotation.
struct Quaternionf
{
    float x, y, z, w;

    // The default is the identity rotation, not all zeros.
    constexpr Quaternionf() : x(0.0F), y(0.0F), z(0.0F), w(1.0F) {}
    constexpr Quaternionf(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    void Set(float inX, float inY, float inZ, float inW) { x = inX; y = inY; z = inZ; w = inW; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Indexes from x, so 0 to 3 mean x, y, z, w. The members must stay adjacent and in this order;
    // i is not range checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Quaternionf& operator+=(const Quaternionf& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    Quaternionf& operator-=(const Quaternionf& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    Quaternionf& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    Quaternionf& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    Quaternionf operator-() const { return Quaternionf(-x, -y, -z, -w); }

    // Exact comparison: q and -q differ here although they rotate alike.
    bool operator==(const Quaternionf& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternionf& q) const { return !(*this == q); }

    static Quaternionf Identity() { return Quaternionf(0.0F, 0.0F, 0.0F, 1.0F); }
};

inline Quaternionf operator+(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Quaternionf operator-(const Quaternionf& a, const Quaternionf& b) { return Quaternionf(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Quaternionf operator*(const Quaternionf& q, float s) { return Quaternionf(q.x * s, q.y * s, q.z * s, q.w * s); }
inline Quaternionf operator*(float s, const Quaternionf& q) { return q * s; }
inline Quaternionf operator/(const Quaternionf& q, float s) { return Quaternionf(q.x / s, q.y / s, q.z / s, q.w / s); }

// Hamilton product: rotating by a * b applies b first, then a.
inline Quaternionf operator*(const Quaternionf& a, const Quaternionf& b)
{
    return Quaternionf(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                       a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                       a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                       a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

inline float Dot(const Quaternionf& a, const Quaternionf& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
inline float SqrMagnitude(const Quaternionf& q) { return Dot(q, q); }
inline float Magnitude(const Quaternionf& q) { return std::sqrt(Dot(q, q)); }
// Needs a non-zero length: an all-zero quaternion divides 0 by 0 and gives NaN parts.
inline Quaternionf Normalize(const Quaternionf& q) { return q / Magnitude(q); }
// A quaternion too short to name a rotation (length below 1e-5) becomes the identity.
inline Quaternionf NormalizeSafe(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < 1e-5F ? Quaternionf::Identity() : q / length;
}
inline Quaternionf Conjugate(const Quaternionf& q) { return Quaternionf(-q.x, -q.y, -q.z, q.w); }
// Dividing by the squared length makes this hold for non-unit quaternions too; at unit length
// Conjugate alone is enough.
inline Quaternionf Inverse(const Quaternionf& q) { return Conjugate(q) / SqrMagnitude(q); }

// v rotated by the unit quaternion q (q v q*, expanded).
inline Vector3f RotateVectorByQuat(const Quaternionf& q, const Vector3f& v)
{
    // A quarter turn about z (z = w = 0.7071) on (1, 0, 0) gives t = (0, 1.414, 0), then (1, 0, 0)
    // + (0, 1, 0) + (-1, 0, 0) = (0, 1, 0).
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0F;
    return v + t * q.w + Cross(u, t);
}

// Equal rotations: q and -q name the same one.
inline bool CompareApproximately(const Quaternionf& a, const Quaternionf& b, float epsilon = 1e-5F)
{
    // For unit quaternions this is the cosine of half the angle between the rotations, so epsilon
    // is not an angle: 1e-5 accepts rotations up to about 0.009 radians (half a degree) apart.
    const float d = std::fabs(Dot(a, b));
    return d > 1.0F - epsilon;
}
