/*
 * Checks rotation maths by computing the same result along two routes, such as a quaternion
 * against its matrix, Euler angles against a product of axis turns, or a slerp against a known
 * angle. Small helpers build a turn about one axis and compare quaternions regardless of sign,
 * since q and -q are one rotation. Where a function must hit a fallback, a constant or a
 * particular code path, the comparison is exact; elsewhere it allows a small tolerance. Several
 * cases sit right at a limit: vectors too short to normalise, the poles of the Euler angles, and
 * the dot product at which Slerp changes its method.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Core/Math/EulerAngles.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rotations.h"
#include "Runtime/Core/Math/VectorUtility.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
const float kPi = 3.1415927F;
const float kHalfPi = 1.5707964F;

// Puts the sine of half the angle on the chosen axis and its cosine in w, which gives unit length.
// A quarter turn about z is (0, 0, 0.7071, 0.7071). The axis must be 0 to 2, as index 3 would
// overwrite w.
Quaternionf AxisRotation(int axis, float angle)
{
    Quaternionf q(0.0F, 0.0F, 0.0F, std::cos(angle * 0.5F));
    q[axis] = std::sin(angle * 0.5F);
    return q;
}

Matrix3x3f MatrixOf(const Quaternionf& q)
{
    Matrix3x3f m;
    RotationMatrix3x3FromQuaternion(q, m);
    return m;
}

::testing::AssertionResult SameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-5F)
{
    // The absolute value accepts q and -q alike. For unit quaternions the dot product is the
    // cosine of half the angle between them, so a tolerance of 1e-5 lets through about 0.009
    // radians.
    if (std::fabs(std::fabs(Dot(expected, actual)) - 1.0F) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << ", " << expected.z
                                         << ", " << expected.w << ") got (" << actual.x << ", " << actual.y << ", "
                                         << actual.z << ", " << actual.w << ")";
}
} // namespace

TEST(QuaternionTest, ProductAppliesTheRightFactorFirst)
{
    const Quaternionf x90 = AxisRotation(0, kHalfPi);
    const Quaternionf z90 = AxisRotation(2, kHalfPi);
    // z first: (1, 0, 0) -> (0, 1, 0), then x: -> (0, 0, 1).
    EXPECT_TRUE(Near(Vector3f(0, 0, 1), RotateVectorByQuat(x90 * z90, Vector3f(1, 0, 0)), 1e-6F));
    // With the factors swapped, x goes first and leaves (1, 0, 0) where it is; z then takes it to
    // (0, 1, 0).
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), RotateVectorByQuat(z90 * x90, Vector3f(1, 0, 0)), 1e-6F));
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), RotateVectorByQuat(Conjugate(z90) * z90, Vector3f(1, 0, 0)), 1e-6F));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), NormalizeSafe(Quaternionf(0, 0, 0, 0)));
    // A length of 0.000009 already counts as too short, so the result is the identity and not a
    // half turn about z.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), NormalizeSafe(Quaternionf(0, 0, 0.000009F, 0)));
    EXPECT_TRUE(SameRotation(z90, NormalizeSafe(z90 * 3.0F)));
}

TEST(QuaternionTest, RotationMatrixColumnsAreTheRotatedAxes)
{
    RandomSource random(41);
    for (int i = 0; i < 10; ++i)
    {
        const Quaternionf q = random.NextRotation();
        const Matrix3x3f m = MatrixOf(q);
        Matrix4x4f m4;
        // Filled with a scale and a position first, so the last column and bottom row come out
        // right only if the conversion overwrites the whole matrix.
        m4.MakeScale(Vector3f(9, 9, 9));
        m4.SetPosition(Vector3f(1, 2, 3));
        RotationMatrix4x4FromQuaternion(q, m4);
        for (int axis = 0; axis < 3; ++axis)
        {
            Vector3f unit;
            unit[axis] = 1.0F;
            EXPECT_TRUE(Near(RotateVectorByQuat(q, unit), m.GetColumn(axis), 1e-5F));
            // Compared exactly: both conversions have to give equal values, not merely close ones.
            EXPECT_EQ(m.GetColumn(axis), m4.GetColumn(axis).GetXYZ());
            EXPECT_EQ(0.0F, m4.Get(3, axis));
        }
        EXPECT_EQ(Vector4f(0, 0, 0, 1), m4.GetColumn(3));
    }
}

// The trace of a rotation is 1 + 2 cos(angle): about 2.91 for 0.3 radians, but -0.98 for 3.0,
// which leaves the choice to the diagonal. The two mixed quaternions have a small w, so their
// traces are negative too, with x and then z as the largest component.
TEST(QuaternionTest, QuaternionFromRotationMatrixTakesEveryBranch)
{
    // Trace above 0, then the largest diagonal element in x, y and z.
    const Quaternionf cases[] = {
        AxisRotation(1, 0.3F),
        AxisRotation(0, 3.0F),
        AxisRotation(1, 3.0F),
        AxisRotation(2, 3.0F),
        Normalize(Quaternionf(0.7F, -0.6F, 0.3F, 0.1F)),
        Normalize(Quaternionf(0.1F, 0.2F, -0.9F, 0.05F)),
    };
    for (const Quaternionf& q : cases)
    {
        const Quaternionf back = QuaternionFromRotationMatrix(MatrixOf(q));
        EXPECT_TRUE(SameRotation(q, back));
        // Checked apart from SameRotation, whose tolerance is ten times wider.
        EXPECT_NEAR(1.0F, Magnitude(back), 1e-6F);
    }
}

// Quarter turns send axes to axes, so a wrong order shows up as a different axis and not as a
// small error.
TEST(QuaternionTest, EulerAnglesApplyZThenXThenY)
{
    struct Case
    {
        Vector3f euler;
        Vector3f in;
        Vector3f expected;
    };
    const Case cases[] = {
        {Vector3f(0, 0, kHalfPi), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // z first turns x into y, then x turns y into z.
        {Vector3f(kHalfPi, 0, kHalfPi), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        // y last: y does not move (0, 1, 0).
        {Vector3f(0, kHalfPi, kHalfPi), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        // x before y: z goes to -y under x, and y leaves it there.
        {Vector3f(kHalfPi, kHalfPi, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
        {Vector3f(0, kHalfPi, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const Quaternionf q = QuaternionFromEuler(c.euler);
        EXPECT_TRUE(Near(c.expected, RotateVectorByQuat(q, c.in), 1e-6F))
            << c.euler.x << " " << c.euler.y << " " << c.euler.z;
        // Read from right to left: z, then x, then y. Comparing whole rotations also catches
        // errors that the single input vector would miss.
        const Quaternionf composed =
            AxisRotation(1, c.euler.y) * AxisRotation(0, c.euler.x) * AxisRotation(2, c.euler.z);
        EXPECT_TRUE(SameRotation(composed, q));
    }
}

// Each x, once wrapped, lies within a quarter turn of zero; 5.5 stands for -0.78. Beyond that, (pi
// - x, y + pi, z + pi) describes the same rotation, and the angles that come back need not be the
// ones put in.
TEST(QuaternionTest, EulerRoundTripAwayFromThePoles)
{
    const Vector3f cases[] = {
        Vector3f(0.1F, 0.2F, 0.3F), Vector3f(1.0F, 5.0F, 6.0F), Vector3f(5.5F, 0.5F, 3.0F),
        Vector3f(-0.5F, -1.0F, -2.0F), Vector3f(1.4F, 3.2F, 0.0F),
    };
    for (const Vector3f& euler : cases)
    {
        const Vector3f back = EulerFromQuaternion(QuaternionFromEuler(euler));
        Vector3f expected;
        for (int i = 0; i < 3; ++i)
        {
            // Negative inputs come back one full turn higher: -0.5 becomes 5.7832.
            expected[i] = euler[i] < 0.0F ? euler[i] + 2.0F * kPi : euler[i];
            EXPECT_GE(back[i], -0.0001F);
            EXPECT_LE(back[i], 2.0F * kPi - 0.0001F);
        }
        EXPECT_TRUE(Near(expected, back, 1e-4F)) << euler.x << " " << euler.y << " " << euler.z;
    }
}

TEST(QuaternionTest, EulerFromMatrixAtThePolesAndTheWrapTolerance)
{
    Vector3f euler;
    // -90 degrees about x: not unique, x = 3 pi / 2 and z = 0.
    EXPECT_FALSE(EulerFromRotationMatrix(MatrixOf(AxisRotation(0, -kHalfPi)), euler));
    // -pi / 2 wrapped by a full turn is 3 pi / 2, or 4.712389. The angles are filled in even
    // though the function returns false.
    EXPECT_FLOAT_EQ(4.712389F, euler.x);
    EXPECT_EQ(0.0F, euler.z);
    // +90 degrees about x with a turn about y folded into y.
    EXPECT_FALSE(EulerFromRotationMatrix(MatrixOf(AxisRotation(1, 0.5F) * AxisRotation(0, kHalfPi)), euler));
    // With x at a quarter turn, y and z turn about the same line, so only their combination is
    // fixed. It all goes to y, and z is set to 0.
    EXPECT_FLOAT_EQ(kHalfPi, euler.x);
    EXPECT_NEAR(0.5F, euler.y, 1e-3F);
    EXPECT_EQ(0.0F, euler.z);

    EXPECT_TRUE(EulerFromRotationMatrix(MatrixOf(AxisRotation(1, 0.17453292F)), euler));
    EXPECT_NEAR(0.1745F, euler.y, 1e-4F);
    EXPECT_NEAR(0.0F, euler.x, 1e-4F);
    EXPECT_NEAR(0.0F, euler.z, 1e-4F);

    // Within the tolerance below zero an angle is not wrapped; beyond it, it is.
    EXPECT_TRUE(EulerFromRotationMatrix(MatrixOf(AxisRotation(2, -0.00005F)), euler));
    // Without the tolerance, rounding noise just below zero would jump to almost a full turn.
    EXPECT_NEAR(-0.00005F, euler.z, 1e-6F);
    EXPECT_TRUE(EulerFromRotationMatrix(MatrixOf(AxisRotation(2, -0.001F)), euler));
    EXPECT_NEAR(2.0F * kPi - 0.001F, euler.z, 1e-5F);
}

TEST(QuaternionTest, SlerpTakesTheShorterArc)
{
    RandomSource random(42);
    const Quaternionf q = random.NextRotation();
    for (float t : {0.0F, 0.3F, 1.0F})
        EXPECT_TRUE(SameRotation(q, Slerp(q, -q, t), 1e-6F)) << t;

    const Quaternionf a = AxisRotation(2, 0.0F);
    const Quaternionf b = AxisRotation(2, 2.0F);
    // The dot product of a and b is cos(1), about 0.54, and negating b makes it negative. Slerp
    // has to flip one end to reach 1 radian, halfway along the shorter arc.
    const Quaternionf half = Slerp(a, -b, 0.5F);
    EXPECT_TRUE(SameRotation(AxisRotation(2, 1.0F), half));
    // Constant angular speed: a quarter of the way is a quarter of the angle.
    EXPECT_NEAR(0.5F, AngleBetweenRotations(a, Slerp(a, b, 0.25F)), 1e-5F);
}

TEST(QuaternionTest, SlerpAtDotProduct0_95TakesTheNormalisedLinearPath)
{
    const Quaternionf q1(0.0F, 0.0F, 0.0F, 1.0F);
    const Quaternionf q2(std::sqrt(1.0F - 0.95F * 0.95F), 0.0F, 0.0F, 0.95F);
    // An assertion, because if rounding moved the dot product off 0.95 the test would no longer
    // sit on the limit it is about.
    ASSERT_EQ(0.95F, Dot(q1, q2));
    const float t = 0.25F;
    Quaternionf linear = q1 + (q2 - q1) * t;
    linear = linear / Magnitude(linear);
    const Quaternionf result = Slerp(q1, q2, t);
    // Compared bit for bit, so Slerp has to do this arithmetic in an equivalent way; a reordered
    // formula may fail here although it is as accurate.
    EXPECT_TRUE(SameBits(linear.GetPtr(), result.GetPtr(), 4));
    // ... which is measurably off the spherical path at this angle.
    const float angle = std::acos(0.95F);
    const Quaternionf spherical = (q1 * std::sin((1 - t) * angle) + q2 * std::sin(t * angle)) / std::sin(angle);
    // The x components are about 0.0788 on the linear path and 0.0793 on the spherical one, so the
    // gap is far above rounding error.
    EXPECT_GT(std::fabs(spherical.x - result.x), 1e-5F);
}

TEST(QuaternionTest, AngleBetweenRotations)
{
    EXPECT_NEAR(1.0F, AngleBetweenRotations(AxisRotation(0, 0.25F), AxisRotation(0, 1.25F)), 1e-5F);
    const Quaternionf identity(0, 0, 0, 1);
    // Opposite signs mean the same rotation, so the angle must be 0 and not a full turn.
    EXPECT_EQ(0.0F, AngleBetweenRotations(identity, -identity));
    // A dot product a little above 1 is clamped rather than taken to acos.
    const Quaternionf q = AxisRotation(1, 0.7F);
    EXPECT_EQ(0.0F, AngleBetweenRotations(q, q * 1.00001F));
}

TEST(QuaternionTest, LookRotation)
{
    Matrix3x3f m;
    ASSERT_TRUE(RotationMatrixFromLook(Vector3f(0, 0, 5), Vector3f(0, 1, 0), m));
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), m.GetColumn(0)));
    ASSERT_TRUE(RotationMatrixFromLook(Vector3f(1, 0, 0), Vector3f(0, 1, 0), m));
    // The columns are right, up and forward. Looking along x with y up puts right at y cross x,
    // which is -z.
    EXPECT_TRUE(Near(Vector3f(0, 0, -1), m.GetColumn(0)));
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), m.GetColumn(1)));
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), m.GetColumn(2)));

    // Along the up vector, or no direction at all: identity and false.
    for (const Vector3f& direction : {Vector3f(0, 3, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 0)})
    {
        // Overwritten before each call, so an identity found afterwards was written by the failing
        // call and not left from earlier.
        m.SetScale(Vector3f(4, 4, 4));
        EXPECT_FALSE(RotationMatrixFromLook(direction, Vector3f(0, 1, 0), m));
        EXPECT_EQ(Vector3f(1, 0, 0), m.GetColumn(0));
        EXPECT_EQ(Vector3f(0, 0, 1), m.GetColumn(2));
    }

    Quaternionf q(1, 2, 3, 4);
    EXPECT_FALSE(QuaternionFromLook(Vector3f(0, 1, 0), Vector3f(0, 1, 0), q));
    // On failure the quaternion version leaves its output alone, unlike the matrix version, which
    // writes the identity.
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), q);
    ASSERT_TRUE(QuaternionFromLook(Vector3f(1, 0, 0), Vector3f(0, 1, 0), q));
    EXPECT_TRUE(Near(Vector3f(1, 0, 0), RotateVectorByQuat(q, Vector3f(0, 0, 1)), 1e-6F));
}

TEST(QuaternionTest, FromToRotationTurnsFromIntoTo)
{
    struct Case
    {
        Vector3f from, to;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0)},   // opposite: the left axis comes from y
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-3, 0.5F, 1))},
        {Vector3f(0, 1, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        FromToRotation(c.from, c.to, m);
        EXPECT_TRUE(Near(c.to, m.MultiplyVector3(c.from), 1e-5F));
        Matrix3x3f inverse = m;
        // The transpose of a rotation is its inverse, so comparing the two exposes scale or shear
        // that one mapped vector would not show.
        ASSERT_TRUE(inverse.Invert());
        Matrix3x3f transposed = m;
        transposed.Transpose();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(transposed[i], inverse[i], 1e-5F) << "not a rotation";
    }
    // The half turn about the up axis keeps y and flips x and z.
    Matrix3x3f m;
    FromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), m);
    // A half turn about z would also take x to -x. These two checks settle that the axis is y.
    EXPECT_EQ(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(0, 1, 0)));
    EXPECT_EQ(Vector3f(0, 0, -1), m.MultiplyVector3(Vector3f(0, 0, 1)));
}

TEST(QuaternionTest, OrthoNormalVectorsAndNormalisation)
{
    for (const Vector3f& n : {Vector3f(0, 0, 1), Vector3f(1, 0, 0), Normalize(Vector3f(0.1F, 0.2F, 0.9F)),
                              Normalize(Vector3f(-1, 2, 0.5F))})
    {
        const Vector3f o = OrthoNormalVector(n);
        EXPECT_NEAR(0.0F, Dot(n, o), 1e-6F);
        EXPECT_NEAR(1.0F, Magnitude(o), 1e-6F);
    }
    // Many unit vectors are perpendicular to the input; these two lines fix which one is returned.
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVector(Vector3f(0, 0, 1)));
    EXPECT_EQ(Vector3f(0, 1, 0), OrthoNormalVector(Vector3f(1, 0, 0)));

    Vector3f a(3, 0, 0), b(1, 2, 0);
    OrthoNormalize(a, b);
    EXPECT_EQ(Vector3f(1, 0, 0), a);
    // Taking the part along a out of (1, 2, 0) leaves (0, 2, 0), which normalises to y.
    EXPECT_EQ(Vector3f(0, 1, 0), b);
    a = Vector3f(0, 0, 0.000001F);
    b = Vector3f(5, 0, 0);
    OrthoNormalize(a, b);
    // a is too short to give a direction and falls back to x. b is then parallel to it, so nothing
    // is left after the projection and a perpendicular is chosen.
    EXPECT_EQ(Vector3f(1, 0, 0), a);
    EXPECT_EQ(OrthoNormalVector(Vector3f(1, 0, 0)), b);
}

TEST(QuaternionTest, NormalizeRobustDividesByTheLargestComponentFirst)
{
    struct Case
    {
        Vector3f in;
        Vector3f expected;
        float expectedInverseLength;
    };
    // For (3e30, 4e30, 0), dividing by 4e30 gives (0.75, 1, 0) of length 1.25, so the full length
    // is 5e30 and its inverse 2e-31. Squaring 3e30 directly would pass the largest float. In the
    // last row the tiny y has to be dropped, since 0.000009 is beyond the 1e-6 tolerance.
    const Case cases[] = {
        {Vector3f(0.000001F, 0, 0), Vector3f(0, 1, 0), 0.0F},
        {Vector3f(-3, 4, 0), Vector3f(-0.6F, 0.8F, 0), 0.2F},
        {Vector3f(0, 0, -2), Vector3f(0, 0, -1), 0.5F},
        {Vector3f(2, 2, 1), Vector3f(2.0F / 3, 2.0F / 3, 1.0F / 3), 1.0F / 3},
        // Squares would overflow and underflow here.
        {Vector3f(3e30F, 4e30F, 0), Vector3f(0.6F, 0.8F, 0), 2e-31F},
        {Vector3f(3e-3F, 0, 4e-3F), Vector3f(0.6F, 0, 0.8F), 200.0F},
        {Vector3f(1, 0.000009F, 0), Vector3f(1, 0, 0), 1.0F},
    };
    for (const Case& c : cases)
    {
        // No expected inverse length is negative, so a call that fails to write the value is
        // noticed.
        float inverseLength = -1.0F;
        const Vector3f result = NormalizeRobust(c.in, inverseLength);
        EXPECT_TRUE(Near(c.expected, result, 1e-6F)) << c.in.x << " " << c.in.y << " " << c.in.z;
        // The tolerance scales with the expected value because the inverse lengths run from 2e-31
        // to 200. For the too-short vector it becomes zero, so the result has to be exactly 0.
        EXPECT_NEAR(c.expectedInverseLength, inverseLength, c.expectedInverseLength * 1e-6F);
    }
}

TEST(QuaternionTest, SlerpVector3InterpolatesDirectionAndLengthApart)
{
    const Vector3f half = SlerpVector3(Vector3f(2, 0, 0), Vector3f(0, 4, 0), 0.5F);
    // The lengths 2 and 4 blend to 3. A straight blend would give (1, 2, 0), which is shorter and
    // points nearer to y.
    EXPECT_NEAR(3.0F, Magnitude(half), 1e-5F);
    EXPECT_TRUE(Near(Normalize(Vector3f(1, 1, 0)), Normalize(half), 1e-6F));
    // Opposite vectors turn about a perpendicular by half a turn.
    const Vector3f opposite = SlerpVector3(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5F);
    // A straight blend of opposite vectors would pass through zero here; the turn keeps the length
    // at 1.
    EXPECT_NEAR(1.0F, Magnitude(opposite), 1e-6F);
    EXPECT_NEAR(0.0F, opposite.x, 1e-6F);
    // Too short or parallel: the straight blend.
    EXPECT_EQ(Vector3f(0.5F, 1, 0), SlerpVector3(Vector3f(0, 0, 0), Vector3f(1, 2, 0), 0.5F));
    EXPECT_EQ(Vector3f(2, 0, 0), SlerpVector3(Vector3f(1, 0, 0), Vector3f(3, 0, 0), 0.5F));
}
