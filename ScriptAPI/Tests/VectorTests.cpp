// Vectors and Mathf as script code computes with them.
#include <cfloat>
#include <climits>
#include <cmath>
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

namespace VectorTests
{
using OrvelEngine::Mathf;
using OrvelEngine::Quaternion;
using OrvelEngine::Vector2;
using OrvelEngine::Vector3;
using OrvelEngine::Vector4;
using Durnex::Box;

namespace
{
// Calls the vector types and Mathf with fixed inputs and compares what comes back, exactly where
// the result has to be one particular float and with a tolerance where rounding may enter. The
// inputs sit at the edges of each rule: zero and very short vectors, NaN, infinities, reversed
// ranges and indexes just outside a vector. Boxed values take the path script code takes for
// Equals and ToString, and RaisedBy turns a raised script exception into a pointer the test can
// inspect. The tests share nothing but the NaN constant, so they can run in any order.
class VectorTest : public EngineImageTest::EngineImageFixture
{
};

// NaN compares false with everything, itself included, so it shows which way round a comparison in
// the tested code is written. A result expected to be NaN has to be checked with std::isnan, since
// EXPECT_EQ would fail on it.
const float kNaN = std::nanf("");
} // namespace

TEST_F(VectorTest, LengthsAndTheNormalisingThreshold)
{
    // 9 + 16 = 25 and the root of 25 is exactly 5 in float, so plain equality is right here.
    EXPECT_EQ((Vector2{3, 4}).get_length(), 5.0F);
    EXPECT_EQ((Vector3{3, 4, 0}).get_length(), 5.0F);
    EXPECT_EQ((Vector4{3, 4, 0, 0}).get_length(), 5.0F);
    EXPECT_EQ(Vector3::LengthSquaredOf(Vector3{3, 4, 0}), 25.0F);

    // A length of 1e-6 is under the normalising threshold, and the result is the zero vector
    // instead of a division by a tiny length. The NaN case below must end the same way: its length
    // passes no "greater than" comparison, so it has to land on the zero branch too.
    const Vector3 tiny = Vector3::UnitDirectionOf(Vector3{1e-6F, 0, 0});
    EXPECT_EQ(tiny.x, 0.0F);
    EXPECT_EQ((Vector2{1e-6F, 0}).get_unitDirection().x, 0.0F);
    EXPECT_EQ(Vector3::UnitDirectionOf(Vector3{kNaN, 0, 0}).x, 0.0F);
    Vector3 v{0, 0, 2};
    v.NormalizeInPlace();
    EXPECT_EQ(v.z, 1.0F);
    // Clamping keeps short vectors and shortens long ones.
    EXPECT_EQ(Vector3::ClampLength(Vector3{3, 4, 0}, 10).x, 3.0F);
    // Shortening (3,4,0) to length 1 gives 0.6 and 0.8, which float can't hold exactly, hence the
    // tolerance here and not for the untouched vector above.
    EXPECT_FLOAT_EQ(Vector3::ClampLength(Vector3{3, 4, 0}, 1).get_length(), 1.0F);
}

TEST_F(VectorTest, OperatorEqualityIsWithinTheSquaredDistanceThreshold)
{
    const Vector3 a{1, 2, 3};
    // 1 + 1e-6F is stored as about 1 + 9.5e-7, a squared distance near 9.1e-13, which counts as
    // equal. The 1e-5 cases give about 1e-10 and count as different, so the threshold lies between
    // those two.
    EXPECT_TRUE(a == (Vector3{1 + 1e-6F, 2, 3}));
    EXPECT_FALSE(a != (Vector3{1 + 1e-6F, 2, 3}));
    // A difference of 1e-5 in one component gives a squared distance that is not below the threshold.
    EXPECT_FALSE((Vector3{0, 0, 0}) == (Vector3{1e-5F, 0, 0}));
    EXPECT_TRUE((Vector3{0, 0, 0}) != (Vector3{1e-5F, 0, 0}));
    EXPECT_FALSE((Vector2{0, 0}) == (Vector2{1e-5F, 0}));
    EXPECT_TRUE((Vector2{0, 0}) != (Vector2{1e-5F, 0}));
    // The difference sits in w alone, so this fails if the fourth component is left out of the
    // distance.
    EXPECT_FALSE((Vector4{0, 0, 0, 0}) == (Vector4{0, 0, 0, 1e-5F}));
    // NaN: neither == nor !=.
    EXPECT_FALSE((Vector3{kNaN, 0, 0}) == (Vector3{kNaN, 0, 0}));
    // Because both operators are false for a NaN distance, != can't be written as the negation of
    // ==; each needs a comparison of its own.
    EXPECT_FALSE((Vector3{kNaN, 0, 0}) != (Vector3{kNaN, 0, 0}));
    EXPECT_FALSE((Vector2{kNaN, 0}) != (Vector2{0, 0}));
}

TEST_F(VectorTest, EqualsTakesOnlyItsOwnTypeWithTheLibrarysFloatEquality)
{
    const Vector3 a{1, 2, 0};
    // The boxed type is compared before the components: x and y match here, yet a Vector2 is never
    // equal to a Vector3.
    EXPECT_FALSE(a.Equals(Box(Vector2{1, 2})));
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(a.Equals(Box(Vector3{1, 2, 0})));
    // Equals has no threshold. The 1e-6 difference that operator== would accept is refused.
    EXPECT_FALSE(a.Equals(Box(Vector3{1, 2, 1e-6F})));
    // Unlike operator==, the component equality used here treats NaN as equal to NaN, and the next
    // line shows 0 and -0 equal although their bits differ. Swapping Equals for == would break
    // both.
    EXPECT_TRUE((Vector3{kNaN, 1, 2}).Equals(Box(Vector3{kNaN, 1, 2})));
    EXPECT_TRUE((Vector3{0.0F, 0, 0}).Equals(Box(Vector3{-0.0F, 0, 0})));
    EXPECT_TRUE((Vector2{kNaN, 1}).Equals(Box(Vector2{kNaN, 1})));
    EXPECT_FALSE((Vector2{1, 2}).Equals(Box(Vector3{1, 2, 0})));
    EXPECT_TRUE((Vector4{kNaN, 1, 2, 3}).Equals(Box(Vector4{kNaN, 1, 2, 3})));
    // The same four floats in a Quaternion still don't match, for the type decides first.
    EXPECT_FALSE((Vector4{1, 1, 2, 3}).Equals(Box(Quaternion{1, 1, 2, 3})));
}

TEST_F(VectorTest, HashesCombineTheComponentBitPatterns)
{
    const auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
    const Vector3 v{-1.5F, 2.0F, -3.0F};
    // The left shift goes through uint32_t so bits pushed past the top are simply dropped. The
    // right shift stays signed and copies the sign bit: -3.0F is 0xC0400000 and becomes
    // 0xF0100000, where an unsigned shift would give 0x30100000 and another hash.
    const int32_t expected3 = bits(-1.5F) ^ static_cast<int32_t>(static_cast<uint32_t>(bits(2.0F)) << 2) ^ (bits(-3.0F) >> 2);
    EXPECT_EQ(v.GetHashCode(), expected3);
    EXPECT_EQ((Vector2{-1.5F, 2.0F}).GetHashCode(), bits(-1.5F) ^ static_cast<int32_t>(static_cast<uint32_t>(bits(2.0F)) << 2));
    // The fourth component is shifted by one, not two, and combined with the three-component hash.
    EXPECT_EQ((Vector4{-1.5F, 2.0F, -3.0F, -4.0F}).GetHashCode(), expected3 ^ (bits(-4.0F) >> 1));
}

TEST_F(VectorTest, IndexersCoverTheComponentsAndRaiseOutsideThem)
{
    Vector3 v{1, 2, 3};
    EXPECT_EQ(v.get_Item(2), 3.0F);
    v.set_Item(0, 9);
    EXPECT_EQ(v.x, 9.0F);
    Vector4 w{1, 2, 3, 4};
    EXPECT_EQ(w.get_Item(3), 4.0F);
    // Each call is one step outside its valid range, below 0 or at the component count, for reads
    // and writes alike.
    System::Exception* raised[] = {
        RaisedBy([&] { v.get_Item(3); }),
        RaisedBy([&] { v.set_Item(-1, 0); }),
        RaisedBy([&] { (Vector2{1, 2}).get_Item(-1); }),
        RaisedBy([&] { (Vector2{1, 2}).get_Item(2); }),
        RaisedBy([&] { w.get_Item(-1); }),
        RaisedBy([&] { w.set_Item(4, 0); }),
    };
    for (System::Exception* exception : raised)
    {
        // ASSERT ends the test on a null pointer, so ClassNameOf is not handed one.
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ClassNameOf(exception), "System.IndexOutOfRangeException");
    }
}

TEST_F(VectorTest, TextFormsGoThroughTheLibrarysFormatting)
{
    EXPECT_EQ(StringToUtf8((Vector3{1.04F, -2, 0}).ToString()), "(1.0, -2.0, 0.0)");
    EXPECT_EQ(StringToUtf8((Vector3{1.04F, -2, 0}).ToString(Durnex::NewString("F3"))), "(1.040, -2.000, 0.000)");
    // 0.25 is exact in binary, so this is a true tie: it goes to 0.3, away from zero, and not to
    // the even 0.2.
    EXPECT_EQ(StringToUtf8((Vector2{0.25F, 8}).ToString()), "(0.3, 8.0)");
    EXPECT_EQ(StringToUtf8((Vector4{1, 2, 3, 4}).ToString()), "(1.0, 2.0, 3.0, 4.0)");
    // A boxed vector formats through its own text form.
    EXPECT_EQ(StringToUtf8(Box(Vector3{1, 2, 3})->ToString()), "(1.0, 2.0, 3.0)");
}

TEST_F(VectorTest, AngleBetweenOfAZeroVectorIsNinety)
{
    // A zero vector has no direction, so its dot product with anything is 0, and the arc cosine of
    // 0 is 90 degrees.
    EXPECT_FLOAT_EQ(Vector2::AngleBetween(Vector2{1, 0}, Vector2{0, 0}), 90.0F);
    EXPECT_FLOAT_EQ(Vector2::AngleBetween(Vector2{1, 0}, Vector2{-2, 0}), 180.0F);
    EXPECT_FLOAT_EQ(Vector2::AngleBetween(Vector2{1, 0}, Vector2{0, 3}), 90.0F);
}

// Rounding can push the dot product of two unit vectors just past 1 or -1;
// the angle must still be 0 or 180, never NaN.
TEST_F(VectorTest, AngleBetweenStaysInRangeAtBothEnds)
{
    struct AngleCase
    {
        Vector2 from, to;
        float degrees;
    };
    const Vector2 rounding{0.1F, 0.6F}; // normalises to a dot product with itself above 1
    // The third pair is parallel with different lengths, so length must not influence the angle.
    // The last two have a side too short to normalise and give 90 even though the directions look
    // equal.
    const AngleCase cases[] = {
        {rounding, rounding, 0.0F},
        {rounding, -rounding, 180.0F},
        {Vector2{3, 7}, Vector2{6, 14}, 0.0F},
        {Vector2{0, 0}, Vector2{0, 0}, 90.0F},
        {Vector2{1e-6F, 0}, Vector2{1, 0}, 90.0F}, // below the normalising threshold
    };
    for (const AngleCase& c : cases)
    {
        const float angle = Vector2::AngleBetween(c.from, c.to);
        // The tolerance is narrow on purpose of the clamp being exercised: one float step below a
        // dot product of 1 is already about 0.02 degrees. NaN fails as well, since EXPECT_NEAR
        // needs its comparison to be true.
        EXPECT_NEAR(angle, c.degrees, 1e-3F) << c.from.x << "," << c.from.y << " to " << c.to.x << "," << c.to.y;
    }
}

// The interpolation parameter is clamped to 0..1 (NaN counts as above 1).
TEST_F(VectorTest, InterpolateClampedClampsTheParameter)
{
    struct LerpCase
    {
        float t, expected;
    };
    // Between 2 and 6, a parameter of 0.25 gives 2 + 4 * 0.25 = 3; the parameters outside 0..1
    // give one of the two ends exactly.
    const LerpCase cases[] = {{-1.0F, 2.0F}, {0.0F, 2.0F}, {0.25F, 3.0F}, {1.0F, 6.0F}, {2.0F, 6.0F}, {INFINITY, 6.0F}, {kNaN, 6.0F}};
    for (const LerpCase& c : cases)
    {
        const Vector3 v = Vector3::InterpolateClamped(Vector3{2, -2, 0}, Vector3{6, 2, 0}, c.t);
        EXPECT_EQ(v.x, c.expected) << c.t;
        // y runs from -2 to 2 and so stays 4 below x, which lets one expected value serve both
        // components.
        EXPECT_EQ(v.y, c.expected - 4.0F) << c.t;
        EXPECT_EQ(Mathf::InterpolateClamped(2, 6, c.t), c.expected) << c.t;
    }
}

TEST_F(VectorTest, SphericalInterpolationClampsAndTurnsAlongTheArc)
{
    // The vectors are perpendicular with lengths 2 and 4, so halfway is length 3 at 45 degrees,
    // with x and y equal at about 2.12.
    const Vector3 a{2, 0, 0}, b{0, 4, 0};
    const Vector3 atOne = Vector3::SphericalInterpolate(a, b, 1);
    const Vector3 atTwo = Vector3::SphericalInterpolate(a, b, 2);
    // Compared with the result for 1 and not with b itself, because turning along the arc may
    // leave a rounding error in the end point.
    EXPECT_EQ(atTwo.x, atOne.x);
    EXPECT_EQ(atTwo.y, atOne.y);
    EXPECT_EQ(Vector3::SphericalInterpolate(a, b, -1).x, 2.0F);
    const Vector3 half = Vector3::SphericalInterpolate(a, b, 0.5F);
    EXPECT_NEAR(half.get_length(), 3.0F, 1e-5F); // lengths blend linearly
    EXPECT_NEAR(half.x, half.y, 1e-5F);
    // Opposite vectors: length 1, perpendicular to both.
    const Vector3 across = Vector3::SphericalInterpolate(Vector3{1, 0, 0}, Vector3{-1, 0, 0}, 0.5F);
    // Opposite vectors share no single plane, so the test fixes length and perpendicularity and
    // leaves the chosen axis open.
    EXPECT_NEAR(across.get_length(), 1.0F, 1e-5F);
    EXPECT_NEAR(Vector3::DotProduct(across, Vector3{1, 0, 0}), 0.0F, 1e-5F);
}

TEST_F(VectorTest, SmoothApproachIsCriticallyDampedAndNeverOvershoots)
{
    // smoothTime 0 behaves as 1e-4.
    Vector3 v1{0, 0, 0}, v2{0, 0, 0};
    // The velocity is read and written back by the call, so the two runs need a variable each;
    // sharing one would start the second run from the first one's result.
    const Vector3 zeroTime = Vector3::SmoothApproach(Vector3{0, 0, 0}, Vector3{10, 0, 0}, v1, 0, INFINITY, 1.0F / 60);
    const Vector3 minimum = Vector3::SmoothApproach(Vector3{0, 0, 0}, Vector3{10, 0, 0}, v2, 1e-4F, INFINITY, 1.0F / 60);
    EXPECT_EQ(zeroTime.x, minimum.x);
    EXPECT_EQ(v1.x, v2.x);
    // A step that would pass the target stops on it with no velocity left.
    Vector3 fast{1000, 0, 0};
    const Vector3 stopped = Vector3::SmoothApproach(Vector3{0, 0, 0}, Vector3{10, 0, 0}, fast, 1.0F, INFINITY, 1.0F);
    EXPECT_EQ(stopped.x, 10.0F);
    EXPECT_EQ(fast.x, 0.0F);

    // maxSpeed 0 and no velocity: nothing moves.
    Vector3 still{0, 0, 0};
    const Vector3 stay = Vector3::SmoothApproach(Vector3{1, 2, 3}, Vector3{5, 5, 5}, still, 0.3F, 0, 0.1F);
    EXPECT_TRUE(stay.Equals(Box(Vector3{1, 2, 3})));
    EXPECT_TRUE(still.Equals(Box(Vector3{0, 0, 0})));

    // maxSpeed 0 and a velocity: current + velocity * deltaTime * k.
    const float smoothTime = 0.5F, dt = 0.1F;
    const float omega = 2.0F / smoothTime, x = omega * dt;
    // k approximates exp(-x). Here omega is 4 and x is 0.4, so the divisor is about 1.4918 and k
    // about 0.6703, and the expected position is about 1.134.
    const float k = 1.0F / (1.0F + x + 0.48F * x * x + 0.235F * x * x * x);
    Vector3 moving{2, 0, 0};
    const Vector3 drifted = Vector3::SmoothApproach(Vector3{1, 0, 0}, Vector3{1, 0, 0}, moving, smoothTime, 0, dt);
    EXPECT_FLOAT_EQ(drifted.x, 1.0F + 2.0F * dt * k);

    // A normal step approaches without reaching.
    Vector3 velocity{0, 0, 0};
    const Vector3 step = Vector3::SmoothApproach(Vector3{0, 0, 0}, Vector3{10, 0, 0}, velocity, 1.0F, INFINITY, 0.1F);
    EXPECT_GT(step.x, 0.0F);
    EXPECT_LT(step.x, 10.0F);
    EXPECT_GT(velocity.x, 0.0F);
}

// The short form takes the frame step from the time script call; with no
// time manager loaded that step is 0, so nothing moves.
TEST_F(VectorTest, ShortSmoothApproachUsesTheFrameTimeStep)
{
    Vector3 velocity{1, 0, 0};
    const Vector3 out = Vector3::SmoothApproach(Vector3{1, 2, 3}, Vector3{4, 5, 6}, velocity, 0.5F);
    EXPECT_TRUE(out.Equals(Box(Vector3{1, 2, 3})));
    // Dividing no movement by a step of 0 would give NaN, which differs from 1 and would fail
    // here.
    EXPECT_TRUE(velocity.Equals(Box(Vector3{1, 0, 0})));
}

TEST_F(VectorTest, MathfSmoothApproachSnapsOnlyAgainstTheVelocity)
{
    // Equal current and target: a negative velocity snaps, a positive one carries past.
    float negative = -1.0F;
    // Both calls start on the target, so the sign of the velocity alone decides between stopping
    // at 5 with velocity 0 and moving on beyond 5.
    EXPECT_EQ(Mathf::SmoothApproach(5, 5, negative, 0.3F, INFINITY, 0.1F), 5.0F);
    EXPECT_EQ(negative, 0.0F);
    float positive = 1.0F;
    EXPECT_GT(Mathf::SmoothApproach(5, 5, positive, 0.3F, INFINITY, 0.1F), 5.0F);
    float velocity = 0.0F;
    const float out = Mathf::SmoothApproach(0, 10, velocity, 1.0F, 2.0F, 0.1F);
    EXPECT_GT(out, 0.0F);
    EXPECT_LT(out, 10.0F);
}

// A paused frame (no time passes) with the value at rest on its target: the
// velocity stays a number, so the next frame's step moves towards a new
// target instead of giving a value that is no number.
TEST_F(VectorTest, MathfSmoothApproachThroughAPausedFrameKeepsTheVelocityANumber)
{
    // At rest, moving down and moving up: each start must end the zero-length frame with velocity
    // 0, not with the 0/0 that dividing by the step would give.
    for (const float startVelocity : {0.0F, -3.0F, 3.0F})
    {
        float velocity = startVelocity;
        EXPECT_EQ(Mathf::SmoothApproach(5, 5, velocity, 0.3F, INFINITY, 0.0F), 5.0F) << startVelocity;
        EXPECT_EQ(velocity, 0.0F) << startVelocity;
        // Uses the velocity the paused frame left behind. Had it been NaN, next would be NaN too,
        // and both range checks would fail.
        const float next = Mathf::SmoothApproach(5, 6, velocity, 0.3F, INFINITY, 1.0F / 60);
        EXPECT_GT(next, 5.0F) << startVelocity;
        EXPECT_LT(next, 6.0F) << startVelocity;
        EXPECT_GT(velocity, 0.0F) << startVelocity;
    }
}

TEST_F(VectorTest, MathfRoundingClampingAndRanges)
{
    struct Case
    {
        float in;
        float halfEven;
    };
    // Ties go to the even neighbour, so 2.5 gives 2 while 3.5 gives 4; 1.4 and -1.6 are no ties
    // and go to the nearest.
    for (const Case c : {Case{2.5F, 2}, Case{3.5F, 4}, Case{-2.5F, -2}, Case{-3.5F, -4}, Case{1.4F, 1}, Case{-1.6F, -2}, Case{0.5F, 0}})
        EXPECT_EQ(Mathf::RoundHalfEven(c.in), c.halfEven) << c.in;
    EXPECT_EQ(Mathf::RoundHalfEvenToInt(-0.5F), 0);
    EXPECT_EQ(Mathf::RoundHalfEvenToInt(1.5F), 2);
    EXPECT_EQ(Mathf::RoundUpToInt(-0.5F), 0);
    EXPECT_EQ(Mathf::RoundDownToInt(-0.5F), -1);
    EXPECT_EQ(Mathf::RoundDown(-0.5F), -1.0F);
    // Float to int saturates, NaN gives 0.
    EXPECT_EQ(Mathf::RoundDownToInt(3e9F), INT_MAX);
    // 3e9 is beyond the int range, where a plain C++ cast is undefined, so the conversion has to
    // test the range first.
    EXPECT_EQ(Mathf::RoundUpToInt(-3e9F), INT_MIN);
    EXPECT_EQ(Mathf::RoundHalfEvenToInt(INFINITY), INT_MAX);
    EXPECT_EQ(Mathf::RoundHalfEvenToInt(kNaN), 0);
    EXPECT_EQ(Mathf::RoundDownToInt(kNaN), 0);

    EXPECT_EQ(Mathf::SignOf(0.0F), 1.0F);
    // -0 compares equal to 0 and so counts as positive, while NaN fails that comparison and gives
    // -1.
    EXPECT_EQ(Mathf::SignOf(-0.0F), 1.0F);
    EXPECT_EQ(Mathf::SignOf(-3.0F), -1.0F);
    EXPECT_EQ(Mathf::SignOf(kNaN), -1.0F);
    EXPECT_EQ(Mathf::ClampFloat(5, 10, 0), 10.0F); // min is tested first
    EXPECT_EQ(Mathf::ClampInt(5, 10, 0), 10);
    EXPECT_EQ(Mathf::ClampToUnitRange(1.5F), 1.0F);
    EXPECT_EQ(Mathf::InterpolateClamped(2, 4, 3), 4.0F);
    // The positive counterpart of INT_MIN does not fit in an int, so the value comes back
    // unchanged and still negative.
    EXPECT_EQ(Mathf::AbsInt(INT_MIN), INT_MIN);
    EXPECT_EQ(Mathf::AbsInt(-7), 7);

    // Equal ends would divide by zero; the answer is 0 whatever the value is.
    EXPECT_EQ(Mathf::InverseInterpolate(2, 2, 7), 0.0F);
    EXPECT_EQ(Mathf::InverseInterpolate(0, 10, 5), 0.5F);
    EXPECT_EQ(Mathf::InverseInterpolate(0, 10, -1), 0.0F);
    // With descending ends, (2.5 - 10) / (0 - 10) = 0.75. Values past either end are clamped: 11
    // lies beyond the start and gives 0, -1 beyond the end and gives 1.
    EXPECT_EQ(Mathf::InverseInterpolate(10, 0, 2.5F), 0.75F);
    EXPECT_EQ(Mathf::InverseInterpolate(10, 0, 11), 0.0F);
    EXPECT_EQ(Mathf::InverseInterpolate(10, 0, -1), 1.0F);

    // Wrapping rounds the quotient down, not towards zero: -1 / 3 goes to -1, and -1 + 3 = 2.
    EXPECT_EQ(Mathf::WrapIntoRange(-1, 3), 2.0F);
    EXPECT_EQ(Mathf::WrapIntoRange(7, 3), 1.0F);

    // Near 1 the tolerance lies between 5e-7 and 5e-6. Near zero a tolerance relative to the
    // values would shrink with them, so a small fixed one must take over, between 1e-38 and 1e-36.
    EXPECT_TRUE(Mathf::NearlyEqual(1.0F, 1.0F + 5e-7F));
    EXPECT_FALSE(Mathf::NearlyEqual(1.0F, 1.0F + 5e-6F));
    EXPECT_TRUE(Mathf::NearlyEqual(0.0F, 1e-38F));
    EXPECT_FALSE(Mathf::NearlyEqual(0.0F, 1e-36F));

    EXPECT_FLOAT_EQ(Mathf::LogInBase(8, 2), 3.0F);
    // The logarithm of 1 is 0, and a bare division by it would give infinity; base 1 is a case of
    // its own with NaN as its result.
    EXPECT_TRUE(std::isnan(Mathf::LogInBase(8, 1)));
    EXPECT_FLOAT_EQ(Mathf::ArcTangent2(1, 1), 0.7853982F);
    EXPECT_EQ(Mathf::Infinity, INFINITY);
}
} // namespace VectorTests
