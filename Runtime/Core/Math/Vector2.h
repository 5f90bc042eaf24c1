/*
 * A two-float vector with part-by-part arithmetic and the usual length, dot product and
 * interpolation helpers. The compound operators change the vector in place, while the free
 * functions return new values.
 */
#pragma once
#include <cmath>

struct Vector2f
{
    float x, y;

    constexpr Vector2f() : x(0.0F), y(0.0F) {}
    constexpr Vector2f(float inX, float inY) : x(inX), y(inY) {}

    void Set(float inX, float inY) { x = inX; y = inY; }
    float* GetPtr() { return &x; }
    const float* GetPtr() const { return &x; }
    /* Index 0 is x and 1 is y, reached by stepping from x, so the members must stay adjacent; i is
       not range checked. */
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }

    Vector2f& operator+=(const Vector2f& v) { x += v.x; y += v.y; return *this; }
    Vector2f& operator-=(const Vector2f& v) { x -= v.x; y -= v.y; return *this; }
    Vector2f& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2f& operator/=(float s) { x /= s; y /= s; return *this; }
    Vector2f operator-() const { return Vector2f(-x, -y); }

    /* Exact comparison with no tolerance; a NaN part makes a vector unequal even to itself. */
    bool operator==(const Vector2f& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vector2f& v) const { return !(*this == v); }
};

inline Vector2f operator+(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x + b.x, a.y + b.y); }
inline Vector2f operator-(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x - b.x, a.y - b.y); }
inline Vector2f operator*(const Vector2f& v, float s) { return Vector2f(v.x * s, v.y * s); }
inline Vector2f operator*(float s, const Vector2f& v) { return Vector2f(s * v.x, s * v.y); }
inline Vector2f operator/(const Vector2f& v, float s) { return Vector2f(v.x / s, v.y / s); }

inline float Dot(const Vector2f& a, const Vector2f& b) { return a.x * b.x + a.y * b.y; }
inline Vector2f Scale(const Vector2f& a, const Vector2f& b) { return Vector2f(a.x * b.x, a.y * b.y); }
inline float SqrMagnitude(const Vector2f& v) { return Dot(v, v); }
inline float Magnitude(const Vector2f& v) { return std::sqrt(Dot(v, v)); }
/* Needs a non-zero length, as 0 / 0 gives NaN. */
inline Vector2f Normalize(const Vector2f& v) { return v / Magnitude(v); }
/* t is not clamped, so values outside 0 to 1 extrapolate. From (0, 0) to (10, 20) with t = 0.25
   gives (2.5, 5). */
inline Vector2f Lerp(const Vector2f& from, const Vector2f& to, float t) { return from * (1.0F - t) + to * t; }
