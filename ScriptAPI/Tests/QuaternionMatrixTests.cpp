// Rotations and matrices from script code, through their script calls to
// the engine's kernels.
#include <cmath>
#include <cstdint>
#include <string>
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace QuaternionMatrixTests
{
using OrvelEngine::Matrix4x4;
using OrvelEngine::Quaternion;
using OrvelEngine::Vector3;
using OrvelEngine::Vector4;
using Durnex::Box;

namespace
{
// Adds nothing to the engine image fixture but a name to group the tests. The log capture it
// inherits is switched on only by the tests that read the log.
class QuaternionMatrixTest : public EngineImageTest::EngineImageFixture
{
};

const float kNaN = std::nanf("");
// Half of a 90 degree turn is 45 degrees, where sine and cosine are equal. The same number
// therefore stands for both the axis part and w.
const float kSin45 = std::sin(3.1415927F / 4.0F);

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Compares exactly: the callers expect the identity itself as the fallback, not a computed value
// close to it.
void ExpectIdentity(Quaternion q)
{
    EXPECT_EQ(q.x, 0.0F);
    EXPECT_EQ(q.y, 0.0F);
    EXPECT_EQ(q.z, 0.0F);
    EXPECT_EQ(q.w, 1.0F);
}
} // namespace

TEST_F(QuaternionMatrixTest, AngleAxisTakesDegreesAndNormalisesTheAxis)
{
    // The axis has length 2. Normalised, it gives y = sin 45 = 0.7071; used as it is, it would
    // give 1.414 and a quaternion that is not of unit length.
    const Quaternion q = Quaternion::FromAngleAxis(90, Vector3{0, 2, 0});
    EXPECT_EQ(q.x, 0.0F);
    EXPECT_NEAR(q.y, kSin45, 1e-6F);
    EXPECT_EQ(q.z, 0.0F);
    EXPECT_NEAR(q.w, kSin45, 1e-6F);
    // An axis of zero length has no direction to turn about, so the angle is ignored. The next
    // line shows that a length of 1e-7 is treated the same way.
    ExpectIdentity(Quaternion::FromAngleAxis(90, Vector3{0, 0, 0}));
    ExpectIdentity(Quaternion::FromAngleAxis(45, Vector3{1e-7F, 0, 0}));
}

TEST_F(QuaternionMatrixTest, LookRotationOfAZeroForwardLogsAPlainEntryAndGivesTheIdentity)
{
    // The capture has to be running before the call, or its entry would be missed.
    m_Log.emplace();
    ExpectIdentity(Quaternion::LookAlong(Vector3{0, 0, 0}));
    bool found = false;
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
    {
        // Other entries may be in the log, so they are passed over and not counted as failures.
        if (entry.message != "Look rotation viewing vector is zero")
            continue;
        found = true;
        EXPECT_EQ(entry.mode, 4);
        EXPECT_EQ(entry.line, 70);
        EXPECT_EQ(entry.file, "");
        EXPECT_EQ(entry.kind, kLogKindLog);
    }
    // Without this the test would pass when nothing was logged, as the checks in the loop would
    // not run.
    EXPECT_TRUE(found);
}

TEST_F(QuaternionMatrixTest, LookRotationAlongUpTakesTheShortestArcFromForwardZ)
{
    m_Log.emplace();
    // Forward and up are parallel here, so their cross product is zero and gives no side axis to
    // build a rotation from.
    const Quaternion q = Quaternion::LookAlong(Vector3{0, 1, 0}, Vector3{0, 1, 0});
    ExpectNear(q * Vector3{0, 0, 1}, Vector3{0, 1, 0});
    // The shortest arc turns about x only: the x axis stays.
    ExpectNear(q * Vector3{1, 0, 0}, Vector3{1, 0, 0});
    // Turning z onto y is -90 degrees about x, so x is -sin 45 and w is cos 45.
    EXPECT_NEAR(q.x, -kSin45, 1e-6F);
    EXPECT_NEAR(q.w, kSin45, 1e-6F);
    // The forward vector is not zero, so this special case must not be reported as if it were.
    EXPECT_EQ(m_Log->CountContaining("Look rotation"), 0u);
    // An ordinary look: z turns onto forward, y stays up.
    const Quaternion look = Quaternion::LookAlong(Vector3{3, 0, 0});
    // Forward was given with length 3. Only its direction counts, since a rotation keeps the
    // length of the unit vector it turns.
    ExpectNear(look * Vector3{0, 0, 1}, Vector3{1, 0, 0});
    ExpectNear(look * Vector3{0, 1, 0}, Vector3{0, 1, 0});
}

TEST_F(QuaternionMatrixTest, SlerpClampsWhileTheUnclampedFormExtrapolates)
{
    const Quaternion a = Quaternion::get_identityRotation();
    const Quaternion b = Quaternion::FromAngleAxis(60, Vector3{0, 0, 1});
    const Quaternion atOne = Quaternion::SphericalInterpolate(a, b, 1);
    const Quaternion atTwo = Quaternion::SphericalInterpolate(a, b, 2);
    // Exact, because a factor of 2 is cut to 1 before any arithmetic and both calls then do the
    // same work.
    EXPECT_EQ(atTwo.z, atOne.z);
    EXPECT_EQ(atTwo.w, atOne.w);
    const Quaternion beyond = Quaternion::SphericalInterpolateUnclamped(a, b, 2);
    // Twice the 60 degrees from a to b. The clamped form at 0.5 gives half of them, 30.
    EXPECT_NEAR(Quaternion::AngleBetween(a, beyond), 120.0F, 1e-3F);
    EXPECT_NEAR(Quaternion::AngleBetween(a, Quaternion::SphericalInterpolate(a, b, 0.5F)), 30.0F, 1e-3F);
    // The clamp lets NaN through.
    EXPECT_TRUE(std::isnan(Quaternion::SphericalInterpolate(a, b, kNaN).w));
    EXPECT_TRUE(std::isnan(Vector3::SphericalInterpolate(Vector3{1, 0, 0}, Vector3{0, 1, 0}, kNaN).x));
}

TEST_F(QuaternionMatrixTest, EulerConversionsRoundTripThroughDegrees)
{
    // The zero quaternion normalises to the identity first.
    Quaternion zero{0, 0, 0, 0};
    const Vector3 euler = zero.get_eulerDegrees();
    EXPECT_EQ(euler.x, 0.0F);
    EXPECT_EQ(euler.y, 0.0F);
    EXPECT_EQ(euler.z, 0.0F);
    // The call beneath the property, asked directly, also copes with the zero quaternion and gives
    // 0 instead of NaN.
    EXPECT_EQ(Quaternion::INTERNAL_CALL_Internal_ToEulerRad(zero).x, 0.0F);

    ExpectNear(Quaternion::FromEulerDegrees(0, 90, 0) * Vector3{0, 0, 1}, Vector3{1, 0, 0});
    // The same rotation can be written as (150, 20, 170). The triple comes back unchanged because
    // its x lies within 90 degrees of zero. The wider tolerance allows for the trigonometry in
    // both directions.
    const Quaternion q = Quaternion::FromEulerDegrees(Vector3{30, 200, 350});
    const Vector3 back = q.get_eulerDegrees();
    ExpectNear(back, Vector3{30, 200, 350}, 2e-3F);
    // Z first, then x, then y.
    const Quaternion composed = Quaternion::FromEulerDegrees(0, 90, 0) * Quaternion::FromEulerDegrees(90, 0, 0) *
                                Quaternion::FromEulerDegrees(0, 0, 90);
    const Quaternion direct = Quaternion::FromEulerDegrees(90, 90, 90);
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1. The
    // absolute value accepts both.
    EXPECT_NEAR(std::fabs(Quaternion::DotProduct(composed, direct)), 1.0F, 1e-5F);
    // Every angle lies in 0..360 within the tolerance.
    const Vector3 negative = Quaternion::FromEulerDegrees(-10, -20, -30).get_eulerDegrees();
    // The -10 given for x has to come back as a positive angle, 350, which describes the same
    // turn.
    EXPECT_GT(negative.x, 0.0F);
    EXPECT_LT(negative.y, 360.0F);
}

TEST_F(QuaternionMatrixTest, InequalityIsByTheDotProductAndOnlyInequalityExists)
{
    const Quaternion q = Quaternion::FromAngleAxis(40, Vector3{1, 2, 3});
    const Quaternion negated{-q.x, -q.y, -q.z, -q.w};
    EXPECT_FALSE(q != q);
    // The dot product of q with its negative is -1, far from 1, so the operator calls them
    // different although they are the same rotation. AngleBetween ignores the sign and gives 0 for
    // the pair below.
    EXPECT_TRUE(q != negated);
    // The dot product is NaN here, and an ordered comparison with NaN is false. The operator
    // therefore does not report the two as different.
    EXPECT_FALSE((Quaternion{kNaN, 0, 0, 1}) != (Quaternion{0, 0, 0, 1}));
    EXPECT_NEAR(Quaternion::AngleBetween(q, negated), 0.0F, 1e-3F);
    // TurnTowards an equal rotation gives it back whatever the step.
    const Quaternion turned = Quaternion::TurnTowards(q, q, -50);
    EXPECT_EQ(turned.x, q.x);
    EXPECT_EQ(turned.w, q.w);
    // A step of at most maxDegrees.
    const Quaternion step = Quaternion::TurnTowards(Quaternion::get_identityRotation(), Quaternion::FromAngleAxis(90, Vector3{0, 1, 0}), 30);
    // The whole turn is 90 degrees, so a limit of 30 stops a third of the way.
    EXPECT_NEAR(Quaternion::AngleBetween(Quaternion::get_identityRotation(), step), 30.0F, 1e-3F);
    // The inverse is the conjugate, not normalised.
    const Quaternion inverse = Quaternion::InverseOf(Quaternion{1, 2, 3, 4});
    EXPECT_EQ(inverse.x, -1.0F);
    EXPECT_EQ(inverse.y, -2.0F);
    EXPECT_EQ(inverse.z, -3.0F);
    EXPECT_EQ(inverse.w, 4.0F);
    EXPECT_TRUE(q.Equals(Box(q)));
    // The components are equal but the boxed type is not, and the type decides. The hash, checked
    // next, is nevertheless the same as that of the Vector4.
    EXPECT_FALSE(q.Equals(Box(Vector4{q.x, q.y, q.z, q.w})));
    EXPECT_EQ(q.GetHashCode(), (Vector4{q.x, q.y, q.z, q.w}).GetHashCode());
    EXPECT_EQ(StringToUtf8((Quaternion{0, 0, 0, 1}).ToString()), "(0.0, 0.0, 0.0, 1.0)");
}

// A dot product past 1 (rounding, or quaternions that are not unit length)
// clamps to an angle of 0 rather than giving NaN.
TEST_F(QuaternionMatrixTest, AngleBetweenClampsTheDotProduct)
{
    struct QuaternionAngleCase
    {
        Quaternion a, b;
        float degrees;
    };
    const Quaternion turned = Quaternion::FromAngleAxis(90, Vector3{0, 1, 0});
    // The first two pairs have dot products of 4 and -4, whose arc cosine would be NaN without the
    // clamp. For the last pair the dot product is 0, and twice the arc cosine of 0 is 180 degrees.
    const QuaternionAngleCase cases[] = {
        {Quaternion{0, 0, 0, 2}, Quaternion{0, 0, 0, 2}, 0.0F},
        {Quaternion{0, 0, 0, 2}, Quaternion{0, 0, 0, -2}, 0.0F},
        {Quaternion{0.5F, 0.5F, 0.5F, 0.5F}, Quaternion{-0.5F, -0.5F, -0.5F, -0.5F}, 0.0F},
        {Quaternion::get_identityRotation(), turned, 90.0F},
        {Quaternion::get_identityRotation(), Quaternion{0, 1, 0, 0}, 180.0F},
    };
    for (const QuaternionAngleCase& c : cases)
    {
        EXPECT_NEAR(Quaternion::AngleBetween(c.a, c.b), c.degrees, 1e-3F) << c.a.w << " " << c.b.w;
    }
    // Quaternions that are not unit length turn straight to the target.
    const Quaternion big{0, 0, 0, 2};
    const Quaternion same = Quaternion::TurnTowards(big, big, 10);
    // The length of 2 survives: the target is handed back as it is, without being normalised.
    EXPECT_EQ(same.w, 2.0F);
}

TEST_F(QuaternionMatrixTest, TheRowColumnAccessorChecksOnlyTheFlatIndex)
{
    // Each cell is given its own flat index as its value, so a value read back names the cell it
    // came from. The flat index is row + 4 * column: (1, 2) is 1 + 8 = 9.
    Matrix4x4 m{};
    for (int i = 0; i < 16; ++i)
        m.set_Item(i, static_cast<float>(i));
    EXPECT_EQ(m.get_Item(4, 0), 4.0F); // flat index 4 is e01
    EXPECT_EQ(m.e01, 4.0F);
    EXPECT_EQ(m.get_Item(1, 2), 9.0F);
    // Row 0 of column 4 is flat index 16, one past the last cell.
    System::Exception* raised = RaisedBy([&] { m.get_Item(0, 4); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassNameOf(raised), "System.IndexOutOfRangeException");
    EXPECT_NE(RaisedBy([&] { m.set_Item(-1, 0.0F); }), nullptr);
    // Row 1 holds cells 1, 5, 9 and 13, so y is 5. Column 1 holds cells 4 to 7, so x is 4.
    EXPECT_EQ(m.RowAt(1).y, 5.0F);
    EXPECT_EQ(m.ColumnAt(1).x, 4.0F);
    m.SetRowAt(3, Vector4{0, 0, 0, 1});
    EXPECT_EQ(m.e33, 1.0F);
    // This cell held 11 before the row was set, so 0 shows that it was overwritten.
    EXPECT_EQ(m.e32, 0.0F);
}

// A row or column so large that the flat index leaves the 32-bit range
// raises; it must not wrap round onto a real cell. Called as scripts call
// them, through the script methods.
TEST_F(QuaternionMatrixTest, HugeRowsAndColumnsRaiseInsteadOfWrappingOntoACell)
{
    // The parameter count picks the overloads that take a row and a column. The ones that take a
    // flat index have one parameter fewer.
    Durnex::Method* getCell = Durnex::FindMethod(EngineClass("Matrix4x4"), "get_Item", 2, 0);
    Durnex::Method* setCell = Durnex::FindMethod(EngineClass("Matrix4x4"), "set_Item", 3, 0);
    Durnex::Method* column = Durnex::FindMethod(EngineClass("Matrix4x4"), "ColumnAt", 1, 0);
    ASSERT_TRUE(getCell != nullptr && setCell != nullptr && column != nullptr);
    // Gives a readable text when nothing was raised, so that the comparison fails with a message
    // and does not follow a null pointer.
    const auto raisedName = [](System::Object* exception) {
        return exception != nullptr ? ClassNameOf(static_cast<System::Exception*>(exception)) : std::string("(none)");
    };
    struct Cell
    {
        int32_t row;
        int32_t column;
    };
    // Each would wrap to flat index 1 (or a column of them) in 32 bits.
    const Cell hugeCells[] = {{1, 0x40000000}, {INT32_MAX, INT32_MAX}, {1, INT32_MIN / 4 * 2}, {INT32_MIN, -1}};
    for (const Cell& cell : hugeCells)
    {
        Matrix4x4 m{};
        // Cells hold 1 to 16, so none equals the -7 that the write attempts below, and a stray
        // write would show.
        for (int i = 0; i < 16; ++i)
            m.set_Item(i, static_cast<float>(i + 1));
        // Copies, because the argument array takes the addresses of variables that are not const.
        int32_t row = cell.row;
        int32_t col = cell.column;
        float value = -7.0F;
        System::Object* exception = nullptr;
        void* readArguments[] = {&row, &col};
        // A call that raises has no result, so the returned object is null.
        EXPECT_EQ(Durnex::Invoke(getCell, &m, readArguments, &exception), nullptr) << cell.row << ", " << cell.column;
        EXPECT_EQ(raisedName(exception), "System.IndexOutOfRangeException");
        void* writeArguments[] = {&row, &col, &value};
        Durnex::Invoke(setCell, &m, writeArguments, &exception);
        EXPECT_EQ(raisedName(exception), "System.IndexOutOfRangeException");
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m.get_Item(i), static_cast<float>(i + 1)) << "no cell changed: " << i;
        void* columnArgument[] = {&col};
        Durnex::Invoke(column, &m, columnArgument, &exception);
        EXPECT_EQ(raisedName(exception), "System.IndexOutOfRangeException") << col;
    }
    // Within 32 bits only the flat index counts, as before: (4, 0) is index 4, (-3, 1) index 1.
    Matrix4x4 m{};
    m.set_Item(1, 5.0F);
    EXPECT_EQ(m.get_Item(-3, 1), 5.0F);
}

TEST_F(QuaternionMatrixTest, ASingularMatrixInvertsToZeroAndTryInvertFails)
{
    Matrix4x4 singular = Matrix4x4::get_identityMatrix();
    // A zero on the diagonal makes the determinant 0.
    singular.e22 = 0.0F;
    const Matrix4x4 inverse = Matrix4x4::InverseOf(singular);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse.get_Item(i), 0.0F) << i;
    EXPECT_EQ(singular.get_inverseMatrix().e00, 0.0F);
    // Starts as the identity, so that the 0 read after the call proves that a failed inversion
    // overwrites the destination and does not leave it alone.
    Matrix4x4 destination = Matrix4x4::get_identityMatrix();
    EXPECT_FALSE(Matrix4x4::TryInvert(singular, destination));
    EXPECT_EQ(destination.e00, 0.0F);
    // A regular one inverts.
    const Matrix4x4 trs = Matrix4x4::PositionRotationScale(Vector3{1, 2, 3}, Quaternion::FromAngleAxis(30, Vector3{0, 1, 0}), Vector3{2, 2, 2});
    // The product is compared with the tolerance of get_isIdentity, so rounding in the inverse is
    // allowed for.
    EXPECT_TRUE((trs * trs.get_inverseMatrix()).get_isIdentity());
}

TEST_F(QuaternionMatrixTest, IsIdentityUsesAStrictToleranceOfOneHundredThousandth)
{
    Matrix4x4 m = Matrix4x4::get_identityMatrix();
    EXPECT_TRUE(m.get_isIdentity());
    // Floats near 1 are about 1.2e-7 apart, so the sum lands slightly above the tolerance, at
    // about 1.0014e-5 from 1.
    m.e00 += 0.00001F;
    EXPECT_FALSE(m.get_isIdentity());
    m.e00 = 1.0F + 0.000009F;
    EXPECT_TRUE(m.get_isIdentity());
    m = Matrix4x4::get_identityMatrix();
    // Starting from 0 there is no rounding, and the difference is exactly the tolerance. That it
    // fails shows that the comparison is strict.
    m.e23 = 0.00001F;
    EXPECT_FALSE(m.get_isIdentity());
}

TEST_F(QuaternionMatrixTest, TransformsProductsAndProjections)
{
    const Matrix4x4 trs = Matrix4x4::PositionRotationScale(Vector3{1, 2, 3}, Quaternion::FromAngleAxis(90, Vector3{0, 0, 1}), Vector3{2, 3, 4});
    // Scale, then rotation, then position: (1, 0, 0) becomes (2, 0, 0), then (0, 2, 0), then (1,
    // 4, 3). The vector form on the next line leaves out the position.
    ExpectNear(trs.TransformPointAffine(Vector3{1, 0, 0}), Vector3{1, 4, 3});
    ExpectNear(trs.TransformVectorLinear(Vector3{1, 0, 0}), Vector3{0, 2, 0});
    // (0, 1, 0) becomes (0, 3, 0), then (-3, 0, 0), then (-2, 2, 3). The last row of such a matrix
    // gives w = 1, so the division changes nothing.
    ExpectNear(trs.ProjectPoint(Vector3{0, 1, 0}), Vector3{-2, 2, 3});
    Matrix4x4 set{};
    set.SetPositionRotationScale(Vector3{1, 2, 3}, Quaternion::FromAngleAxis(90, Vector3{0, 0, 1}), Vector3{2, 3, 4});
    EXPECT_TRUE(set == trs);
    EXPECT_TRUE(Matrix4x4::TransposeOf(trs).e30 == trs.e03);
    // The product applies the right matrix first.
    const Matrix4x4 move = Matrix4x4::PositionRotationScale(Vector3{5, 0, 0}, Quaternion::get_identityRotation(), Vector3{1, 1, 1});
    const Matrix4x4 scale = Matrix4x4::ScalingMatrix(Vector3{2, 2, 2});
    // Doubled to 2 and then moved by 5 gives 7. In the other order it would be (1 + 5) * 2 = 12.
    ExpectNear((move * scale).TransformPointAffine(Vector3{1, 0, 0}), Vector3{7, 0, 0});
    const Vector4 mv = move * Vector4{1, 0, 0, 1};
    // With w = 1 the move applies, 1 + 5 = 6.
    EXPECT_EQ(mv.x, 6.0F);

    // Ortho maps depth to -1..1; division by zero gives infinities.
    const Matrix4x4 ortho = Matrix4x4::Ortho(0, 4, 0, 2, 1, 3);
    // The width is 4, so e00 is 2 / 4 and e03 is -(4 + 0) / 4. For depth, z = -1 gives 1 - 2 = -1
    // at the near plane and z = -3 gives 3 - 2 = 1 at the far one.
    EXPECT_EQ(ortho.e00, 0.5F);
    EXPECT_EQ(ortho.e03, -1.0F);
    EXPECT_EQ(ortho.e22, -1.0F);
    EXPECT_EQ(ortho.e23, -2.0F);
    EXPECT_EQ(ortho.e33, 1.0F);
    EXPECT_TRUE(std::isinf(Matrix4x4::Ortho(1, 1, 0, 2, 1, 3).e00));
    const Matrix4x4 perspective = Matrix4x4::Perspective(90, 2, 1, 3);
    // The cotangent of half of 90 degrees is 1, and the aspect of 2 halves it for x. With w = -z,
    // the near plane gives (2 - 3) / 1 = -1 and the far plane (6 - 3) / 3 = 1.
    EXPECT_NEAR(perspective.e00, 0.5F, 1e-6F);
    EXPECT_NEAR(perspective.e11, 1.0F, 1e-6F);
    EXPECT_EQ(perspective.e22, -2.0F);
    EXPECT_EQ(perspective.e23, -3.0F);
    EXPECT_EQ(perspective.e32, -1.0F);
    EXPECT_EQ(perspective.e33, 0.0F);
    EXPECT_TRUE(std::isinf(Matrix4x4::Perspective(90, 0, 1, 3).e00));
    EXPECT_TRUE(std::isinf(Matrix4x4::Perspective(0, 1, 1, 3).e11));
    // A w of 0 gives infinities or NaN, never an exception.
    const Vector3 flat = Matrix4x4::get_zeroMatrix().ProjectPoint(Vector3{1, 1, 1});
    // Accepts both infinity and NaN, since either may come out of a division by a w of 0.
    EXPECT_FALSE(std::isfinite(flat.x));
}

TEST_F(QuaternionMatrixTest, EqualityHashAndText)
{
    Matrix4x4 a = Matrix4x4::get_identityMatrix();
    Matrix4x4 b = a;
    // A difference of 1e-6 still counts as equal and the 1e-5 set further down does not, so the
    // operator works with a tolerance in between.
    b.e12 += 1e-6F;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.e12 = 1e-5F;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a.Equals(Box(b)));
    Matrix4x4 nan = a;
    nan.e31 = kNaN;
    // Equals finds a NaN cell equal to itself while the operator does not, so the two cannot stand
    // in for each other.
    EXPECT_TRUE(nan.Equals(Box(nan)));
    EXPECT_FALSE(nan == nan);
    const int32_t h0 = a.ColumnAt(0).GetHashCode(), h1 = a.ColumnAt(1).GetHashCode();
    const int32_t h2 = a.ColumnAt(2).GetHashCode(), h3 = a.ColumnAt(3).GetHashCode();
    // The left shift goes through an unsigned type so that a large hash cannot overflow a signed
    // one. The right shifts stay signed and carry the sign bit along.
    EXPECT_EQ(a.GetHashCode(), h0 ^ static_cast<int32_t>(static_cast<uint32_t>(h1) << 2) ^ (h2 >> 2) ^ (h3 >> 1));
    Matrix4x4 rows{};
    rows.e01 = 2.0F; // row 0, column 1
    const std::string text = StringToUtf8(rows.ToString());
    // Cells are separated by tabs and rows by line breaks. The 2 appears in the first line, second
    // place; written column by column it would be in the second line.
    EXPECT_EQ(text.substr(0, text.find('\n')), "0.00000\t2.00000\t0.00000\t0.00000");
    // The format given applies to each cell, in place of the five decimals used without one.
    const std::string formatted = StringToUtf8(rows.ToString(Durnex::NewString("F1")));
    EXPECT_EQ(formatted.substr(0, formatted.find('\n')), "0.0\t2.0\t0.0\t0.0");
}
} // namespace QuaternionMatrixTests
