#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>

namespace palvic
{
// Four lanes x, y, z, w, aligned as the vector unit wants them.
struct alignas(16) float4
{
    static const char* TypeName() { return "float4"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 16;

    float x = 0, y = 0, z = 0, w = 0;

    float4() = default;
    constexpr float4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}
    bool operator==(const float4&) const = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A transform: translation t (w 0), rotation quaternion q, scale s (w 1).
struct xform
{
    static const char* TypeName() { return "xform"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 48;

    float4 t{0, 0, 0, 0};
    float4 q{0, 0, 0, 1};
    float4 s{1, 1, 1, 1};

    bool operator==(const xform&) const = default;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Lane-wise arithmetic. Written lane by lane so the compiler maps each to one
// vector instruction.
inline float4 operator+(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline float4 operator-(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline float4 operator*(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
inline float4 operator*(const float4& a, float k) { return {a.x * k, a.y * k, a.z * k, a.w * k}; }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }

inline float Dot4(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// -1 when the four-lane dot product of a and b is negative, else +1.
inline float QuatSign(const float4& a, const float4& b) { return Dot4(a, b) < 0 ? -1.0F : 1.0F; }

inline float4 QuatConj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Hamilton product: a ⊗ b applies b first, in the frame of a.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// v over its four-lane length. A vector of no length (or not finite) has no
// direction: it becomes the identity rotation rather than NaN.
inline float4 QuatNormalize(const float4& v)
{
    const float lengthSquared = Dot4(v, v);
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared))
        return {0, 0, 0, 1};
    return v * (1.0F / std::sqrt(lengthSquared));
}

// The rotation q scaled toward identity by w.
inline float4 QuatWeight(const float4& q, float w) { return QuatNormalize({q.x * w, q.y * w, q.z * w, q.w}); }

// v (x, y, z) rotated by the unit quaternion q; w of the result is v.w.
inline float4 QuatRotate(const float4& q, const float4& v)
{
    // t = 2 q.xyz × v; v' = v + q.w t + q.xyz × t
    const float tx = 2 * (q.y * v.z - q.z * v.y);
    const float ty = 2 * (q.z * v.x - q.x * v.z);
    const float tz = 2 * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx), v.w};
}

inline float Dot3(const float4& a, const float4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length3(const float4& v) { return std::sqrt(Dot3(v, v)); }
// x, y, z of a × b; w 0.
inline float4 Cross3(const float4& a, const float4& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}

// The shortest-arc rotation turning the direction of a onto that of b:
// normalize(a × b, a·b + |a||b|). Identity when either has no length or
// they point opposite ways (no single shortest arc), never NaN.
inline float4 QuatFromTo(const float4& a, const float4& b)
{
    const float4 axis = Cross3(a, b);
    const float w = Dot3(a, b) + std::sqrt(Dot3(a, a) * Dot3(b, b));
    const float4 q(axis.x, axis.y, axis.z, w);
    if (!(w > 1e-12F * (Dot3(a, a) + Dot3(b, b))))
        return {0, 0, 0, 1};
    return QuatNormalize(q);
}

// Lane-wise n / d; a lane whose d is 0 keeps `fallback`'s lane, so a zero
// scale never yields inf or NaN.
inline float4 DivideOrKeep(const float4& n, const float4& d, const float4& fallback)
{
    return {d.x != 0 ? n.x / d.x : fallback.x, d.y != 0 ? n.y / d.y : fallback.y, d.z != 0 ? n.z / d.z : fallback.z,
            d.w != 0 ? n.w / d.w : fallback.w};
}

// Parent a composed with child b: t = a.t + rotate(a.q, a.s × b.t),
// q = normalize(a.q ⊗ b.q), s = a.s × b.s.
inline xform XformMul(const xform& a, const xform& b)
{
    xform result;
    result.t = a.t + QuatRotate(a.q, a.s * b.t);
    result.q = QuatNormalize(QuatMul(a.q, b.q));
    result.s = a.s * b.s;
    return result;
}

// The child of parent p whose composition is g (p⁻¹ ∘ g). Where a lane of
// p.s is 0 the result keeps that lane of `previous` (translation and scale).
inline xform XformInvMul(const xform& p, const xform& g, const xform& previous)
{
    xform result;
    result.t = DivideOrKeep(QuatRotate(QuatConj(p.q), g.t - p.t), p.s, previous.t);
    result.q = QuatNormalize(QuatMul(QuatConj(p.q), g.q));
    result.s = DivideOrKeep(g.s, p.s, previous.s);
    return result;
}
} // namespace palvic
