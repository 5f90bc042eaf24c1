// The four-lane and transform arithmetic against its formulas written out
// lane by lane: the vector forms must give the very same bits, signed zeros,
// zero scales and lengths that round included.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include "Runtime/Animation/Palvic/Float4.h"

using namespace palvic;

namespace
{
::testing::AssertionResult SameBits(const float4& actual, const float4& expected)
{
    // Comparing bytes tells -0 from +0 and lets a NaN equal a NaN of the same bits, where the
    // float comparison would do neither.
    if (std::memcmp(&actual, &expected, sizeof(float4)) == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", "
                                         << actual.w << ") differs from (" << expected.x << ", " << expected.y
                                         << ", " << expected.z << ", " << expected.w << ")";
}

::testing::AssertionResult SameBits(const xform& actual, const xform& expected)
{
    for (const auto& [a, e] : {std::pair{actual.t, expected.t}, {actual.q, expected.q}, {actual.s, expected.s}})
    {
        // Compares position, rotation and scale in that order and returns the first difference, so
        // the failure text shows the part that is off.
        const ::testing::AssertionResult lane = SameBits(a, e);
        if (!lane)
            return lane;
    }
    return ::testing::AssertionSuccess();
}

// The formulas, one lane at a time, evaluated left to right.
float4 FormulaQuatMul(const float4& a, const float4& b)
{
    // The order of the terms is part of the expected result. Float addition is not associative, so
    // regrouping these sums can change the last bit, and the comparison is by bits.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

float4 FormulaQuatRotate(const float4& q, const float4& v)
{
    // With u the xyz part of q, t is 2 * cross(u, v) and the result v + w * t + cross(u, t). The
    // parentheses fix the order of rounding, and v.w passes through unchanged.
    const float tx = 2 * (q.y * v.z - q.z * v.y);
    const float ty = 2 * (q.z * v.x - q.x * v.z);
    const float tz = 2 * (q.x * v.y - q.y * v.x);
    return {v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
            v.z + q.w * tz + (q.x * ty - q.y * tx), v.w};
}

float4 FormulaNormalize(const float4& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    // The negated test catches a length of zero and a NaN alike, since a comparison with NaN is
    // false. The second test catches a sum that overflowed: 3e19 squared is 9e38, past the largest
    // float of about 3.4e38. These inputs give the identity rotation.
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared))
        return {0, 0, 0, 1};
    // Multiplying by the reciprocal rounds twice where a division would round once, so replacing
    // it with v / length could change the bits.
    const float k = 1.0F / std::sqrt(lengthSquared);
    return {v.x * k, v.y * k, v.z * k, v.w * k};
}

// A transform of the given parts with the rotation normalized by formula.
xform MakeXform(float4 t, float4 q, float4 s)
{
    xform x;
    x.t = t;
    x.q = FormulaNormalize(q);
    x.s = s;
    return x;
}

float4 FormulaDivideOrKeep(const float4& n, const float4& d, const float4& fallback)
{
    // A divisor of -0 compares equal to 0 and keeps the fallback too. A NaN divisor does not, so
    // that lane is divided and becomes NaN.
    return {d.x != 0 ? n.x / d.x : fallback.x, d.y != 0 ? n.y / d.y : fallback.y, d.z != 0 ? n.z / d.z : fallback.z,
            d.w != 0 ? n.w / d.w : fallback.w};
}

float4 FormulaAdd(const float4& a, const float4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
float4 FormulaSub(const float4& a, const float4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
float4 FormulaMul(const float4& a, const float4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
// Negation turns 0 into -0. Writing 0 - x instead would give +0 and fail the comparison of bits.
float4 FormulaConj(const float4& q) { return {-q.x, -q.y, -q.z, q.w}; }

xform FormulaXformMul(const xform& a, const xform& b)
{
    xform r;
    // The child's position is scaled by the parent, then rotated, then moved by the parent's
    // position. The inverse below takes the same steps back in the opposite order.
    r.t = FormulaAdd(a.t, FormulaQuatRotate(a.q, FormulaMul(a.s, b.t)));
    r.q = FormulaNormalize(FormulaQuatMul(a.q, b.q));
    r.s = FormulaMul(a.s, b.s);
    return r;
}

xform FormulaXformInvMul(const xform& p, const xform& g, const xform& previous)
{
    xform r;
    // Where the parent's scale is zero in a lane, the child's value there cannot be recovered, so
    // the lane is taken from the previous transform. The scale below follows the same rule.
    r.t = FormulaDivideOrKeep(FormulaQuatRotate(FormulaConj(p.q), FormulaSub(g.t, p.t)), p.s, previous.t);
    r.q = FormulaNormalize(FormulaQuatMul(FormulaConj(p.q), g.q));
    r.s = FormulaDivideOrKeep(g.s, p.s, previous.s);
    return r;
}

struct LanePair
{
    const char* what;
    float4 a, b;
};

// The rows cover ordinary values, zeros of both signs, and squared lengths that vanish or
// overflow. In the fifth row two lanes of 3e19 make the length infinite, so normalizing must fall
// back to the identity.
const LanePair kLanePairs[] = {
    {"plain", {0.1F, -0.7F, 0.3F, 0.6F}, {-0.2F, 0.5F, 0.8F, -0.1F}},
    {"signed zeros", {-0.0F, 0.0F, -0.0F, 1.0F}, {0.0F, -0.0F, 0.0F, -1.0F}},
    {"wide magnitudes", {1e-20F, 3e19F, -2.0F, 0.5F}, {7.0F, -1e-3F, 1e10F, 2.0F}},
    {"no length", {0, 0, 0, 0}, {1, 2, 3, 4}},
    {"overflowing length", {3e19F, 3e19F, 1, 1}, {0.25F, 0.5F, 0.125F, 1}},
    {"rounding", {1.0F / 3, 2.0F / 7, -5.0F / 11, 0.1F}, {0.7F, -0.3F, 1.0F / 9, 0.9F}},
};

TEST(PalvicFloat4Test, LaneOperationsGiveTheirFormulasBits)
{
    for (const LanePair& c : kLanePairs)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(SameBits(c.a + c.b, FormulaAdd(c.a, c.b)));
        EXPECT_TRUE(SameBits(c.a - c.b, FormulaSub(c.a, c.b)));
        EXPECT_TRUE(SameBits(c.a * c.b, FormulaMul(c.a, c.b)));
        // Multiplying by a single number must match multiplying by a vector that holds it in all
        // four lanes.
        EXPECT_TRUE(SameBits(c.a * c.b.y, FormulaMul(c.a, float4(c.b.y, c.b.y, c.b.y, c.b.y))));
        const float dot = Dot4(c.a, c.b);
        const float expectedDot = c.a.x * c.b.x + c.a.y * c.b.y + c.a.z * c.b.z + c.a.w * c.b.w;
        EXPECT_EQ(std::memcmp(&dot, &expectedDot, sizeof(float)), 0);
        EXPECT_TRUE(SameBits(QuatMul(c.a, c.b), FormulaQuatMul(c.a, c.b)));
        // The quaternion product depends on the order of its operands, so both orders are checked.
        EXPECT_TRUE(SameBits(QuatMul(c.b, c.a), FormulaQuatMul(c.b, c.a)));
        EXPECT_TRUE(SameBits(QuatRotate(c.a, c.b), FormulaQuatRotate(c.a, c.b)));
        EXPECT_TRUE(SameBits(QuatNormalize(c.a), FormulaNormalize(c.a)));
        EXPECT_TRUE(SameBits(QuatNormalize(c.b), FormulaNormalize(c.b)));
    }
}

TEST(PalvicFloat4Test, DivisionKeepsTheFallbackExactlyWhereTheDivisorIsZero)
{
    // Four different values, so a fallback put in the wrong lane is noticed. For the second case
    // the result is (9, -9, 1, -8): only z is divided, 3 / 3.
    const float4 fallback(9, -9, 8, -8);
    const struct
    {
        const char* what;
        float4 n, d;
    } cases[] = {
        {"no zero", {1, 2, 3, 4}, {2, 4, 0.5F, -1}},
        {"zero and negative zero", {1, 2, 3, 4}, {0.0F, -0.0F, 3, 0.0F}},
        {"all zero", {1, -2, 0, 5}, {0, 0, 0, 0}},
        {"zero over non-zero", {0.0F, -0.0F, 0.0F, -0.0F}, {-2, 2, 1e-30F, -1e30F}},
        {"infinite quotient", {3e38F, -3e38F, 1, 1}, {1e-30F, 1e-30F, 3, 7}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // In the last case 3e38 / 1e-30 overflows to infinity. The divisor is not zero, so the
        // infinity must stand and not be replaced by the fallback.
        EXPECT_TRUE(SameBits(DivideOrKeep(c.n, c.d, fallback), FormulaDivideOrKeep(c.n, c.d, fallback)));
    }
}

TEST(PalvicFloat4Test, CompositionsGiveTheirFormulasBits)
{
    const xform transforms[] = {
        xform(),
        MakeXform({1, -2, 0.5F, 0}, {0.1F, 0.7F, -0.2F, 0.6F}, {1, 1, 1, 1}),
        MakeXform({-0.3F, 4, 2, 0}, {-0.5F, 0.1F, 0.3F, -0.8F}, {2, 0.5F, 3, 1}),
        MakeXform({0.0F, -0.0F, 7, 0}, {0, 1, 0, 0}, {0, 1, -0.0F, 1}),
        MakeXform({1e6F, -1e-6F, 3, 0}, {0.3F, 0.3F, 0.3F, 0.3F}, {1e-3F, 1e3F, 1, 1}),
    };
    for (const xform& a : transforms)
    {
        for (const xform& b : transforms)
        {
            EXPECT_TRUE(SameBits(XformMul(a, b), FormulaXformMul(a, b)));
            // transforms[2] supplies the lanes that cannot be divided. With transforms[3] as the
            // parent, whose scale is zero in x and z, the result keeps -0.3 and 2 in the position
            // and 2 and 3 in the scale.
            EXPECT_TRUE(SameBits(XformInvMul(a, b, transforms[2]), FormulaXformInvMul(a, b, transforms[2])));
        }
    }
}

// A scaled composition gives the bits of composing with the position scaled
// first wherever that stays finite; where it overflows from finite parts
// (a position or scale near the largest float) each lane is the position
// worked out exactly, or the largest float of its sign past the float range.
TEST(PalvicFloat4Test, ScaledCompositionsKeepTheirBitsAndStayFiniteNearTheFloatRange)
{
    const xform turned = MakeXform({1, -2, 0.5F, 0}, {0.1F, 0.7F, -0.2F, 0.6F}, {2, 0.5F, 3, 1});
    const xform moved = MakeXform({-0.3F, 4, 2, 0}, {-0.5F, 0.1F, 0.3F, -0.8F}, {1, 1, 1, 1});
    for (float k : {1.0F, 0.5F, 1.25F, -3.0F, 1e30F})
    {
        xform scaled = moved;
        // The factor applies to the position alone; rotation and scale are composed as they are.
        // Even at 1e30 the largest lane is 4e30, far inside the float range, so the plain formula
        // still holds.
        scaled.t = FormulaMul(moved.t, {k, k, k, k});
        EXPECT_TRUE(SameBits(XformMulScaled(turned, moved, k), FormulaXformMul(turned, scaled))) << k;
    }
    // Straight on: a.t + k b.t, past the float range in z (whose float steps
    // overflow) and back within it in x.
    const xform at = MakeXform({1e38F, 0, 3e38F, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
    const xform far = MakeXform({-3e38F, 1, 2e38F, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
    const xform r = XformMulScaled(at, far, 1.25F);
    // 1.25 * -3e38 = -3.75e38 is already out of range on its own, yet adding 1e38 brings it back
    // to -2.75e38. In z, 3e38 + 2.5e38 = 5.5e38 stays out of range and becomes FLT_MAX.
    EXPECT_FLOAT_EQ(r.t.x, -2.75e38F);
    EXPECT_EQ(r.t.y, 1.25F);
    EXPECT_EQ(r.t.z, FLT_MAX);
    // The factor must not touch the rotation, even when the position had to be worked out the
    // other way.
    EXPECT_TRUE(SameBits(r.q, XformMul(at, far).q));
    // Half a turn about y: x and z change sign, and 2.5e38 - 2e38 is in range.
    const xform halfTurn = MakeXform({2.5e38F, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 1, 1});
    const xform ahead = MakeXform({2e38F, 0, 3e38F, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
    // Here the rotation itself overflows: its formula doubles 2e38 and 3e38 on the way, although
    // both results fit in a float.
    const xform back = XformMulScaled(halfTurn, ahead, 1);
    EXPECT_FLOAT_EQ(back.t.x, 0.5e38F);
    EXPECT_EQ(back.t.z, -3e38F);
}

// Normalizing several vectors together, in batches of four and a last one
// alone, gives each the bits normalizing it alone gives: lengths that round,
// vectors of no length, of infinite or NaN lanes, the identity fallback.
template<int N>
void ExpectEachNormalizedAlone(const float4 (&vectors)[6])
{
    // Only the first N of the six vectors are loaded, so each size tests a different split between
    // batches and remainder.
    lanes::v4 batch[N];
    for (int i = 0; i < N; ++i)
        batch[i] = lanes::Load(vectors[i]);
    lanes::QuatNormalizeEach<N>(batch);
    for (int i = 0; i < N; ++i)
    {
        // Checked against the single-vector function and then against the formula, so an error
        // common to both vector forms would still be noticed.
        EXPECT_TRUE(SameBits(lanes::Store(batch[i]), QuatNormalize(vectors[i]))) << N << " together, vector " << i;
        EXPECT_TRUE(SameBits(lanes::Store(batch[i]), FormulaNormalize(vectors[i]))) << N << " together, vector " << i;
    }
}

TEST(PalvicFloat4Test, RotationsNormalizedTogetherGiveTheirOwnBits)
{
    // The lengths sit near the limits. Two lanes of 1e19 give 2e38, which is still finite, while
    // 1e-45 squared vanishes to zero and must give the identity. Special vectors stand next to
    // ordinary ones, so a fallback leaking into a neighbour would be noticed.
    const float4 sets[][6] = {
        {{0.1F, 0.7F, -0.2F, 0.6F}, {0, 0, 0, 0}, {3, -4, 12, 0.5F}, {1e-20F, 0, 0, 1e-20F},
         {HUGE_VALF, 0, 0, 1}, {-0.5F, 0.1F, 0.3F, -0.8F}},
        {{std::nanf(""), 0, 0, 1}, {1e19F, 1e19F, 0, 0}, {-0.0F, 0, -0.0F, 0}, {0.3F, 0.3F, 0.3F, 0.3F},
         {2, 0, 0, 0}, {1e-45F, 0, 0, 0}},
    };
    for (const auto& vectors : sets)
    {
        // The count is a template argument and has to be a constant, which is why the sizes are
        // written out and not looped over.
        ExpectEachNormalizedAlone<1>(vectors);
        ExpectEachNormalizedAlone<2>(vectors);
        ExpectEachNormalizedAlone<3>(vectors);
        ExpectEachNormalizedAlone<4>(vectors);
        ExpectEachNormalizedAlone<5>(vectors);
        ExpectEachNormalizedAlone<6>(vectors);
    }
}

// Parents of scale exactly 1 skip the divisions: the same bits as dividing,
// for children with signed zeros, subnormals, infinities and NaNs (a
// signalling NaN in the scale quieted as the division quiets it).
TEST(PalvicFloat4Test, UnitScaleInverseCompositionsGiveTheDividingOnesBits)
{
    const float quietNaN = std::nanf("");
    float signallingNaN;
    const uint32_t signallingBits = 0x7FA00001u;
    // The bits are copied in rather than computed, since arithmetic on a signalling NaN would
    // quiet it before the test could use it.
    std::memcpy(&signallingNaN, &signallingBits, sizeof(signallingNaN));
    const float inf = HUGE_VALF;
    // Every parent here has a scale of exactly 1, which the unit-scale functions require. The
    // positions still include a subnormal, an infinity and a NaN.
    const xform parents[] = {
        xform(),
        MakeXform({1, -2, 0.5F, 0}, {0.1F, 0.7F, -0.2F, 0.6F}, {1, 1, 1, 1}),
        MakeXform({-0.0F, 1e-40F, -3e38F, 0}, {0, 1, 0, 0}, {1, 1, 1, 1}),
        MakeXform({inf, 2, quietNaN, 0}, {-0.5F, 0.1F, 0.3F, -0.8F}, {1, 1, 1, 1}),
    };
    // Filled in directly and not through MakeXform, whose normalizing would replace the NaN
    // rotation by the identity.
    xform odd;
    odd.t = {-0.0F, 1e-41F, inf, 0};
    odd.q = {quietNaN, 0, -0.0F, 1};
    odd.s = {signallingNaN, -0.0F, 1e-42F, -inf};
    const xform children[] = {
        xform(),
        MakeXform({0.3F, 4, -2, 0}, {0.2F, -0.4F, 0.1F, 0.9F}, {2, 0.5F, 3, 1}),
        MakeXform({1e6F, -1e-6F, 3, 0}, {0.3F, 0.3F, 0.3F, 0.3F}, {0, 1, -0.0F, 1}),
        odd,
    };
    constexpr int kCount = 4;
    for (const xform& p : parents)
    {
        // One parent is repeated across the batch while the children differ, so each result
        // depends on its own child alone.
        const xform* sameParent[kCount] = {&p, &p, &p, &p};
        const xform* childList[kCount] = {&children[0], &children[1], &children[2], &children[3]};
        xform unit[kCount];
        xform divided[kCount];
        xform* const unitOut[kCount] = {&unit[0], &unit[1], &unit[2], &unit[3]};
        xform* const dividedOut[kCount] = {&divided[0], &divided[1], &divided[2], &divided[3]};
        XformInvMulUnitScaleEach<kCount>(sameParent, childList, unitOut);
        XformInvMulEach<kCount>(sameParent, childList, dividedOut);
        for (int i = 0; i < kCount; ++i)
        {
            EXPECT_TRUE(SameBits(unit[i], divided[i])) << "child " << i;
            // The child itself serves as the previous transform. With a parent scale of 1 no
            // divisor is zero, so the fallback is not used and cannot hide a difference.
            EXPECT_TRUE(SameBits(XformInvMulUnitScale(p, children[i]), XformInvMul(p, children[i], children[i])))
                << "child " << i;
        }
    }
}
} // namespace
