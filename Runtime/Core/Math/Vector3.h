/*
 * A three-float vector with part-by-part arithmetic, products, length and interpolation helpers,
 * and shared constants for zero, one and the axes. The length functions build on Dot, and the
 * normalising ones divide by the resulting Magnitude. Rotation and four-component vector code
 * builds on this type, so its member order and the sign of Cross matter beyond this header.
 */
#pragma once
#include <cmath>

// Three float32 components; points and directions alike.
struct Vector3f
{
    float x, y, z;

    constexpr Vector3f() : x(0.0F), y(0.0F), z(0.0F) {}
    constexpr Vector3f(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}
    // Reads three consecutive floats, so v must point to at least that many. Being explicit, it
    // stops a bare pointer from turning into a vector unnoticed.
    explicit constexpr Vector3f(const float* v) : x(v[0]), y(v[1]), z(v[2]) {}

    void Set(float inX, float inY, float inZ) { x = inX; y = inY; z = inZ; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    // Steps from x, so 0 to 2 mean x, y, z; reordering the members would break indexed loops. i is
    // not range checked.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector3f& operator+=(const Vector3f& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3f& operator-=(const Vector3f& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3f& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3f& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    Vector3f operator-() const { return Vector3f(-x, -y, -z); }

    // Exact comparison; CompareApproximately is the one with a tolerance.
    bool operator==(const Vector3f& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vector3f& v) const { return !(*this == v); }

    // Only declared here, because the type is still incomplete inside its own body; the values
    // follow the struct.
    static const Vector3f zero;
    static const Vector3f one;
    static const Vector3f xAxis;
    static const Vector3f yAxis;
    static const Vector3f zAxis;
};

// Being inline, these definitions can sit in a header included by many sources and still name one
// object each.
inline const Vector3f Vector3f::zero(0.0F, 0.0F, 0.0F);
inline const Vector3f Vector3f::one(1.0F, 1.0F, 1.0F);
inline const Vector3f Vector3f::xAxis(1.0F, 0.0F, 0.0F);
inline const Vector3f Vector3f::yAxis(0.0F, 1.0F, 0.0F);
inline const Vector3f Vector3f::zAxis(0.0F, 0.0F, 1.0F);

inline Vector3f operator+(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x + b.x, a.y + b.y, a.z + b.z); }
inline Vector3f operator-(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x - b.x, a.y - b.y, a.z - b.z); }
inline Vector3f operator*(const Vector3f& v, float s) { return Vector3f(v.x * s, v.y * s, v.z * s); }
inline Vector3f operator*(float s, const Vector3f& v) { return Vector3f(s * v.x, s * v.y, s * v.z); }
inline Vector3f operator/(const Vector3f& v, float s) { return Vector3f(v.x / s, v.y / s, v.z / s); }

inline float Dot(const Vector3f& a, const Vector3f& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The result is perpendicular to both inputs, and xAxis crossed with yAxis gives zAxis. Swapping
// the operands flips the sign; parallel inputs give zero.
inline Vector3f Cross(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// Component-wise product.
inline Vector3f Scale(const Vector3f& a, const Vector3f& b) { return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z); }
inline float SqrMagnitude(const Vector3f& v) { return Dot(v, v); }
inline float Magnitude(const Vector3f& v) { return std::sqrt(Dot(v, v)); }
// Needs a non-zero length; NormalizeSafe handles short vectors.
inline Vector3f Normalize(const Vector3f& v) { return v / Magnitude(v); }
// Directions too short to carry one come back as `fallback`.
inline Vector3f NormalizeSafe(const Vector3f& v, const Vector3f& fallback = Vector3f::zero)
{
    const float length = Magnitude(v);
    // A NaN length fails the comparison and so also returns the fallback.
    return length > 1e-5F ? v / length : fallback;
}
inline Vector3f Abs(const Vector3f& v) { return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }
// Works on each component separately, so the result may equal neither input: (1, 5, 0) and (2, 3,
// 4) give (1, 3, 0). If either component is NaN, b's is taken.
inline Vector3f Min(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
inline Vector3f Max(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}
// Finite inputs give from at t = 0 and to at t = 1; t is not clamped.
inline Vector3f Lerp(const Vector3f& from, const Vector3f& to, float t) { return from * (1.0F - t) + to * t; }
inline bool CompareApproximately(const Vector3f& a, const Vector3f& b, float maxDistance = 1e-5F)
{
    // Comparing squares avoids a square root. The limit is a straight-line distance, not a
    // per-component one, and is inclusive.
    return SqrMagnitude(b - a) <= maxDistance * maxDistance;
}
