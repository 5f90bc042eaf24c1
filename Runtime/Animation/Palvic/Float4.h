#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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

// The vector unit's view of four lanes. Every operation below does, lane by
// lane, the same single-precision operations in the same order as written
// out per lane, so the results are those of the scalar formulas bit for bit
// (floating-point contraction is off in every build).
namespace lanes
{
typedef float v4 __attribute__((vector_size(16)));
typedef int32_t i4 __attribute__((vector_size(16)));

// One 16-byte move each way (float4 is aligned as v4 is).
inline v4 Load(const float4& a)
{
    static_assert(sizeof(float4) == sizeof(v4) && alignof(float4) == alignof(v4), "float4 is one vector");
    v4 v;
    __builtin_memcpy(&v, &a, sizeof(v));
    return v;
}

inline float4 Store(v4 v)
{
    float4 a;
    __builtin_memcpy(static_cast<void*>(&a), &v, sizeof(a));
    return a;
}

template<int X, int Y, int Z, int W>
inline v4 Shuffle(v4 v)
{
    return __builtin_shufflevector(v, v, X, Y, Z, W);
}

inline v4 Splat(float k) { return v4{k, k, k, k}; }

// Lanes of a with the sign of the lanes selected by the mask flipped.
inline v4 FlipSigns(v4 a, i4 mask)
{
    i4 bits;
    __builtin_memcpy(&bits, &a, sizeof(bits));
    bits ^= mask;
    v4 result;
    __builtin_memcpy(&result, &bits, sizeof(result));
    return result;
}

inline float Dot4(v4 a, v4 b)
{
    const v4 p = a * b;
    return ((p[0] + p[1]) + p[2]) + p[3];
}

// Hamilton product, per lane ((a.w·b.i + a.i·b.w) + a.j·b.k) - a.k·b.j and
// ((a.w·b.w - a.x·b.x) - a.y·b.y) - a.z·b.z: a difference is the sum with
// the negated product, exactly.
inline v4 QuatMul(v4 a, v4 b)
{
    const i4 signW = {0, 0, 0, static_cast<int32_t>(0x80000000u)};
    const v4 p1 = Shuffle<3, 3, 3, 3>(a) * b;
    const v4 p2 = FlipSigns(Shuffle<0, 1, 2, 0>(a) * Shuffle<3, 3, 3, 0>(b), signW);
    const v4 p3 = FlipSigns(Shuffle<1, 2, 0, 1>(a) * Shuffle<2, 0, 1, 1>(b), signW);
    const v4 p4 = Shuffle<2, 0, 1, 2>(a) * Shuffle<1, 2, 0, 2>(b);
    return ((p1 + p2) + p3) - p4;
}

inline v4 QuatNormalize(v4 v)
{
    const float lengthSquared = Dot4(v, v);
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared))
        return v4{0, 0, 0, 1};
    return v * Splat(1.0F / std::sqrt(lengthSquared));
}

// The lanes of a where the mask is set, else those of b.
inline v4 Select(i4 mask, v4 a, v4 b)
{
    i4 ia, ib;
    __builtin_memcpy(&ia, &a, sizeof(ia));
    __builtin_memcpy(&ib, &b, sizeof(ib));
    const i4 bits = (ia & mask) | (ib & ~mask);
    v4 result;
    __builtin_memcpy(&result, &bits, sizeof(result));
    return result;
}

// The square root of each lane, correctly rounded as std::sqrt gives it.
inline v4 Sqrt(v4 v)
{
#if defined(__SSE__)
    return _mm_sqrt_ps(v);
#else
    return v4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Each of the N vectors normalized as QuatNormalize does it, four at a
// time: the four squared lengths summed lane by lane in the same order as
// Dot4 sums one, then one square root, one division and one test of the
// four lengths for the fallback.
template<int N>
inline void QuatNormalizeEach(v4* v)
{
    for (int first = 0; first < N; first += 4)
    {
        // A last vector alone is normalized on its own, as QuatNormalize
        // does it (the same sum, root, division and test).
        if (N - first == 1)
        {
            v[first] = QuatNormalize(v[first]);
            break;
        }
        v4 p[4];
        for (int j = 0; j < 4; ++j)
            p[j] = first + j < N ? v[first + j] * v[first + j] : Splat(1);
        const v4 xy01 = __builtin_shufflevector(p[0], p[1], 0, 4, 1, 5);
        const v4 xy23 = __builtin_shufflevector(p[2], p[3], 0, 4, 1, 5);
        const v4 zw01 = __builtin_shufflevector(p[0], p[1], 2, 6, 3, 7);
        const v4 zw23 = __builtin_shufflevector(p[2], p[3], 2, 6, 3, 7);
        const v4 xs = __builtin_shufflevector(xy01, xy23, 0, 1, 4, 5);
        const v4 ys = __builtin_shufflevector(xy01, xy23, 2, 3, 6, 7);
        const v4 zs = __builtin_shufflevector(zw01, zw23, 0, 1, 4, 5);
        const v4 ws = __builtin_shufflevector(zw01, zw23, 2, 3, 6, 7);
        const v4 lengthSquared = ((xs + ys) + zs) + ws;
        const v4 inverse = Splat(1.0F) / Sqrt(lengthSquared);
        // Positive and finite (NaN fails both tests).
        const i4 held = (lengthSquared > Splat(0)) & (lengthSquared < Splat(HUGE_VALF));
        for (int j = 0; j < 4 && first + j < N; ++j)
        {
            const int32_t h = held[j];
            v[first + j] = Select(i4{h, h, h, h}, v[first + j] * Splat(inverse[j]), v4{0, 0, 0, 1});
        }
    }
}

// v rotated by q; the w lane keeps v's.
inline v4 QuatRotate(v4 q, v4 v)
{
    const v4 qyzx = Shuffle<1, 2, 0, 3>(q);
    const v4 qzxy = Shuffle<2, 0, 1, 3>(q);
    const v4 t = Splat(2) * (qyzx * Shuffle<2, 0, 1, 3>(v) - qzxy * Shuffle<1, 2, 0, 3>(v));
    const v4 r = (v + Shuffle<3, 3, 3, 3>(q) * t) + (qyzx * Shuffle<2, 0, 1, 3>(t) - qzxy * Shuffle<1, 2, 0, 3>(t));
    return __builtin_shufflevector(r, v, 0, 1, 2, 7);
}

// n / d per lane, fallback's lane where d is 0; no lane divides by 0.
inline v4 DivideOrKeep(v4 n, v4 d, v4 fallback)
{
    const i4 divides = d != Splat(0);
    return Select(divides, n / Select(divides, d, Splat(1)), fallback);
}
} // namespace lanes

// Lane-wise arithmetic.
inline float4 operator+(const float4& a, const float4& b) { return lanes::Store(lanes::Load(a) + lanes::Load(b)); }
inline float4 operator-(const float4& a, const float4& b) { return lanes::Store(lanes::Load(a) - lanes::Load(b)); }
inline float4 operator*(const float4& a, const float4& b) { return lanes::Store(lanes::Load(a) * lanes::Load(b)); }
inline float4 operator*(const float4& a, float k) { return lanes::Store(lanes::Load(a) * lanes::Splat(k)); }
inline float4& operator+=(float4& a, const float4& b) { return a = a + b; }

inline float Dot4(const float4& a, const float4& b) { return lanes::Dot4(lanes::Load(a), lanes::Load(b)); }

// -1 when the four-lane dot product of a and b is negative, else +1.
inline float QuatSign(const float4& a, const float4& b) { return Dot4(a, b) < 0 ? -1.0F : 1.0F; }

inline float4 QuatConj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Hamilton product: a ⊗ b applies b first, in the frame of a.
inline float4 QuatMul(const float4& a, const float4& b)
{
    return lanes::Store(lanes::QuatMul(lanes::Load(a), lanes::Load(b)));
}

// v over its four-lane length. A vector of no length (or not finite) has no
// direction: it becomes the identity rotation rather than NaN.
inline float4 QuatNormalize(const float4& v) { return lanes::Store(lanes::QuatNormalize(lanes::Load(v))); }

// The rotation q scaled toward identity by w. A weight so large that the
// scaled rotation's length passes the float range (an additive layer
// weighted 1e19 or more) normalizes it in double: the rotation turns as far
// as such a weight says, all but half a turn about q's axis, instead of
// falling back to no turn at all.
inline float4 QuatWeight(const float4& q, float w)
{
    const float4 v{q.x * w, q.y * w, q.z * w, q.w};
    const bool lanesFinite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
    if (!lanesFinite || std::isfinite(Dot4(v, v)))
        return QuatNormalize(v);
    const double x = v.x, y = v.y, z = v.z, s = v.w;
    const double length = std::sqrt(x * x + y * y + z * z + s * s);
    return {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length),
            static_cast<float>(s / length)};
}

// v (x, y, z) rotated by the unit quaternion q; w of the result is v.w:
// t = 2 q.xyz × v; v' = v + q.w t + q.xyz × t.
inline float4 QuatRotate(const float4& q, const float4& v)
{
    return lanes::Store(lanes::QuatRotate(lanes::Load(q), lanes::Load(v)));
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
    return lanes::Store(lanes::DivideOrKeep(lanes::Load(n), lanes::Load(d), lanes::Load(fallback)));
}

// Parent a composed with child b: t = a.t + rotate(a.q, a.s × b.t),
// q = normalize(a.q ⊗ b.q), s = a.s × b.s.
inline xform XformMul(const xform& a, const xform& b)
{
    using namespace lanes;
    const v4 as = Load(a.s);
    const v4 aq = Load(a.q);
    xform result;
    result.t = Store(Load(a.t) + QuatRotate(aq, as * Load(b.t)));
    result.q = Store(QuatNormalize(QuatMul(aq, Load(b.q))));
    result.s = Store(as * Load(b.s));
    return result;
}

// XformMul(a, b) with b's position first scaled by k (an additive weight,
// the human scale). Where the float steps overflow although a, b's position
// and k are finite (a position or weight near the largest float) the
// position is worked out in double, and a lane past the float range is the
// largest float of its sign instead of infinity or no number. Otherwise the
// result is the float steps' own; rotation and scale always are.
inline xform XformMulScaled(const xform& a, const xform& b, float k)
{
    xform scaled = b;
    scaled.t = b.t * float4(k, k, k, k);
    xform result = XformMul(a, scaled);
    const auto finite = [](const float4& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
    };
    if (finite(result.t) || !finite(a.t) || !finite(a.q) || !finite(a.s) || !finite(b.t) || !std::isfinite(k))
        return result;
    const double v[3] = {static_cast<double>(a.s.x) * k * b.t.x, static_cast<double>(a.s.y) * k * b.t.y,
                         static_cast<double>(a.s.z) * k * b.t.z};
    const double q[4] = {a.q.x, a.q.y, a.q.z, a.q.w};
    // t = 2 q.xyz × v; v' = v + q.w t + q.xyz × t.
    const double t[3] = {2 * (q[1] * v[2] - q[2] * v[1]), 2 * (q[2] * v[0] - q[0] * v[2]),
                         2 * (q[0] * v[1] - q[1] * v[0])};
    const double sum[3] = {a.t.x + v[0] + q[3] * t[0] + (q[1] * t[2] - q[2] * t[1]),
                           a.t.y + v[1] + q[3] * t[1] + (q[2] * t[0] - q[0] * t[2]),
                           a.t.z + v[2] + q[3] * t[2] + (q[0] * t[1] - q[1] * t[0])};
    const auto narrow = [](double lane) {
        constexpr double kLargest = FLT_MAX;
        return static_cast<float>(lane < -kLargest ? -kLargest : lane > kLargest ? kLargest : lane);
    };
    const double w = a.t.w + static_cast<double>(a.s.w) * k * b.t.w;
    result.t = float4(narrow(sum[0]), narrow(sum[1]), narrow(sum[2]), narrow(w));
    return result;
}

// out[i] = XformMul(*a[i], *b[i]) for N pairs, normalizing the rotations
// together; out may be a or b.
template<int N>
inline void XformMulEach(const xform* const* a, const xform* const* b, xform* const* out)
{
    using namespace lanes;
    v4 t[N], q[N], s[N];
    for (int i = 0; i < N; ++i)
    {
        const v4 as = Load(a[i]->s);
        const v4 aq = Load(a[i]->q);
        t[i] = Load(a[i]->t) + QuatRotate(aq, as * Load(b[i]->t));
        q[i] = QuatMul(aq, Load(b[i]->q));
        s[i] = as * Load(b[i]->s);
    }
    QuatNormalizeEach<N>(q);
    for (int i = 0; i < N; ++i)
    {
        out[i]->t = Store(t[i]);
        out[i]->q = Store(q[i]);
        out[i]->s = Store(s[i]);
    }
}

// The child of parent p whose composition is g (p⁻¹ ∘ g). Where a lane of
// p.s is 0 the result keeps that lane of `previous` (translation and scale).
inline xform XformInvMul(const xform& p, const xform& g, const xform& previous)
{
    using namespace lanes;
    const v4 conj = FlipSigns(Load(p.q), i4{static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000000u),
                                            static_cast<int32_t>(0x80000000u), 0});
    const v4 ps = Load(p.s);
    xform result;
    result.t = Store(DivideOrKeep(QuatRotate(conj, Load(g.t) - Load(p.t)), ps, Load(previous.t)));
    result.q = Store(QuatNormalize(QuatMul(conj, Load(g.q))));
    result.s = Store(DivideOrKeep(Load(g.s), ps, Load(previous.s)));
    return result;
}

// out[i] = XformInvMul(*p[i], *g[i], *g[i]) for N pairs (a lane of a zero
// scale keeps g's), normalizing the rotations together; out may be g.
//
// With kUnitScale, for parents whose scale is exactly (1, 1, 1, 1), with the
// same bits and no division: a translation lane divided by 1 is itself (it
// comes out of arithmetic, so it is never a signalling NaN), and the scale
// multiplied by the parent's 1 is what dividing it by 1 gives, a signalling
// NaN quieted alike (a literal 1 the compiler would fold away).
template<int N, bool kUnitScale = false>
inline void XformInvMulEach(const xform* const* p, const xform* const* g, xform* const* out)
{
    using namespace lanes;
    const i4 signXYZ{static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000000u),
                     static_cast<int32_t>(0x80000000u), 0};
    v4 t[N], q[N], s[N];
    for (int i = 0; i < N; ++i)
    {
        const v4 conj = FlipSigns(Load(p[i]->q), signXYZ);
        const v4 rotated = QuatRotate(conj, Load(g[i]->t) - Load(p[i]->t));
        q[i] = QuatMul(conj, Load(g[i]->q));
        if constexpr (kUnitScale)
        {
            t[i] = rotated;
            s[i] = Load(g[i]->s) * Load(p[i]->s);
        }
        else
        {
            const v4 ps = Load(p[i]->s);
            t[i] = DivideOrKeep(rotated, ps, Load(g[i]->t));
            s[i] = DivideOrKeep(Load(g[i]->s), ps, Load(g[i]->s));
        }
    }
    QuatNormalizeEach<N>(q);
    for (int i = 0; i < N; ++i)
    {
        out[i]->t = Store(t[i]);
        out[i]->q = Store(q[i]);
        out[i]->s = Store(s[i]);
    }
}

template<int N>
inline void XformInvMulUnitScaleEach(const xform* const* p, const xform* const* g, xform* const* out)
{
    XformInvMulEach<N, true>(p, g, out);
}

// XformInvMul(p, g, g) for a parent p of scale exactly (1, 1, 1, 1).
inline xform XformInvMulUnitScale(const xform& p, const xform& g)
{
    const xform* parents[1] = {&p};
    const xform* children[1] = {&g};
    xform result;
    xform* const out[1] = {&result};
    XformInvMulUnitScaleEach<1>(parents, children, out);
    return result;
}
} // namespace palvic
