/*
 * Checks the 4x4 and 3x3 matrices: storage layout, multiplication order, inverses, scale
 * classification, projections and array transforms. Small helpers build matrices from row
 * literals, scales, translations and quaternions, and serve as the independent side of a
 * comparison. Exact checks are used where values are representable or two paths must round alike;
 * tolerances are used elsewhere. Each random test seeds its own source, so tests do not depend on
 * the order they run in.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rotations.h"
#include "Runtime/Core/Tests/MathTestSupport.h"

using namespace MathTest;

namespace
{
Matrix4x4f FromRows(const float rows[4][4])
{
    Matrix4x4f m;
    // Goes through Get(row, column), so literals can be written as they read on paper although
    // storage runs by column.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

bool IsZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0F)
            return false;
    return true;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.MakeScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translation(const Vector3f& t)
{
    Matrix4x4f m;
    m.MakeTranslation(t);
    return m;
}

Matrix4x4f Rotation(const Quaternionf& q)
{
    Matrix4x4f m;
    RotationMatrix4x4FromQuaternion(q, m);
    return m;
}
} // namespace

TEST(MatrixTest, StorageIsColumnByColumn)
{
    const float data[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const Matrix4x4f m(data);
    // Element (r, c) sits at index r + 4c: (0, 1) is 4 and (1, 3) is 1 + 12 = 13. The position is
    // the top of the last column, indices 12 to 14.
    EXPECT_EQ(4.0F, m.Get(0, 1));
    EXPECT_EQ(13.0F, m.Get(1, 3));
    EXPECT_EQ(Vector3f(12, 13, 14), m.GetPosition());
    const Matrix4x4f t = Translation(Vector3f(1, 2, 3));
    // A point picks up the translation; a direction must not.
    EXPECT_EQ(Vector3f(11, 12, 13), t.MultiplyPoint3(Vector3f(10, 10, 10)));
    EXPECT_EQ(Vector3f(10, 10, 10), t.MultiplyVector3(Vector3f(10, 10, 10)));
}

TEST(MatrixTest, RowAndAxisSettersPlaceVectorsWhereNamed)
{
    Matrix4x4f m;
    // Only nine values are given, so the fourth row and column must come out as those of the
    // identity.
    m.SetRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(2.0F, m.Get(0, 1));
    EXPECT_EQ(7.0F, m.Get(2, 0));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), m.GetRow(3));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), m.GetColumn(3));

    // Axes fill columns 0 to 2 with a last element of 0, and the position fills column 3 with 1.
    m.SetPositionAndAxes(Vector3f(10, 11, 12), Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(Vector4f(4, 5, 6, 0), m.GetColumn(1));
    EXPECT_EQ(Vector4f(10, 11, 12, 1), m.GetColumn(3));

    Matrix3x3f r;
    r.SetRows(Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9));
    EXPECT_EQ(Vector3f(1, 4, 7), r.GetColumn(0));
    const Matrix4x4f embedded(r);
    // Row 1 is (4, 5, 6), so (1, 2) is 6; a transposed copy would give 8.
    EXPECT_EQ(6.0F, embedded.Get(1, 2));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), embedded.GetColumn(3));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), embedded.GetRow(3));
}

TEST(MatrixTest, PostScaleAndPostTranslateMultiplyOnTheRight)
{
    RandomSource random(31);
    // All sixteen elements are random, so the bottom row must be scaled and translated as well,
    // not assumed to be (0, 0, 0, 1).
    const Matrix4x4f m = random.NextMatrix();
    const Vector3f s(2.0F, -3.0F, 0.5F);
    const Vector3f t(1.5F, 4.0F, -2.0F);
    Matrix4x4f scaled = m;
    scaled.PostScale(s);
    EXPECT_TRUE(Near(m * Scale(s.x, s.y, s.z), scaled));
    Matrix4x4f translated = m;
    translated.PostTranslate(t);
    EXPECT_TRUE(Near(m * Translation(t), translated, 1e-5F));
}

TEST(MatrixTest, ProductOperatorsMultiplyOnTheRight)
{
    const Matrix4x4f t = Translation(Vector3f(1, 0, 0));
    // The point (1, 1, 1) scales to (2, 2, 2), then moves to (3, 2, 2). The reverse order would
    // give (4, 2, 2).
    const Matrix4x4f s = Scale(2, 2, 2);
    // T x S scales first.
    EXPECT_EQ(Vector3f(3, 2, 2), (t * s).MultiplyPoint3(Vector3f(1, 1, 1)));
    Matrix4x4f m = t;
    m *= s;
    EXPECT_EQ(Vector3f(3, 2, 2), m.MultiplyPoint3(Vector3f(1, 1, 1)));

    Matrix3x3f a, b;
    a.SetScale(Vector3f(2, 3, 4));
    // This matrix swaps x and y. Multiplying on the wrong side would scale x by 2 before the swap
    // and give (0, 2, 0) instead of (0, 3, 0).
    b.SetRows(Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1));
    a *= b;
    // (S x P)(1, 0, 0) = S (0, 1, 0).
    EXPECT_EQ(Vector3f(0, 3, 0), a.MultiplyVector3(Vector3f(1, 0, 0)));
}

TEST(MatrixTest, AffineProductComputesThreeRowsAndFixesTheBottomRow)
{
    RandomSource random(32);
    // The bottom rows are deliberately not affine: the upper three rows of the result still depend
    // on the fourth row of b, and only the bottom row of the output is fixed.
    Matrix4x4f a = random.NextMatrix();
    Matrix4x4f b = random.NextMatrix();
    Matrix4x4f out;
    MultiplyAffineMatrices(a, b, out);
    const Matrix4x4f full = a * b;
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(full.Get(r, c), out.Get(r, c));
        EXPECT_EQ(c == 3 ? 1.0F : 0.0F, out.Get(3, c));
    }
    // The output may be the first input, so no element of it may be overwritten while still
    // needed.
    MultiplyAffineMatrices(a, b, a);
    EXPECT_TRUE(SameBits(out, a));
}

TEST(MatrixTest, ComparisonsAreStrictlyWithinTheTolerance)
{
    Matrix4x4f m;
    EXPECT_TRUE(m.IsIdentity(1e-6F));
    // 0.25 is exact in binary, so the difference equals the tolerance exactly and must be
    // rejected; the next tolerance is barely larger and accepts it.
    m.Get(2, 1) = 0.25F;
    EXPECT_FALSE(m.IsIdentity(0.25F));
    EXPECT_TRUE(m.IsIdentity(0.2500001F));
    const Matrix4x4f identity;
    EXPECT_FALSE(CompareApproximately(identity, m, 0.25F));
    EXPECT_TRUE(CompareApproximately(identity, m, 0.26F));
}

TEST(MatrixTest, DeterminantIsEvaluatedInDoublePrecision)
{
    EXPECT_EQ(24.0, Scale(2, 3, 4).GetDeterminant());
    // Exchanging two rows of the identity flips the sign of its determinant.
    const float swapRows[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(-1.0, FromRows(swapRows).GetDeterminant());
    // 3^-1 x 3 x 7^-1 x 7 in float elements: the product of the float values
    // is not exactly 1, and only a double keeps the difference.
    const float third = 1.0F / 3.0F, seventh = 1.0F / 7.0F;
    // As a float, third is about 0.33333334; three times that is about 1.00000003 in double but
    // rounds to 1 in float. The factors need at most 24 + 2 + 24 + 3 = 53 bits, which a double
    // holds, so exact equality is fair.
    const double expected = double(third) * 3.0 * double(seventh) * 7.0;
    EXPECT_EQ(expected, Scale(third, 3.0F, seventh).GetDeterminant() * 7.0);
    RandomSource random(33);
    const Matrix4x4f a = random.NextMatrix(), b = random.NextMatrix();
    // The elements of a * b are already rounded to float, so the product rule holds only within a
    // tolerance.
    EXPECT_NEAR(a.GetDeterminant() * b.GetDeterminant(), (a * b).GetDeterminant(), 1e-4);
}

TEST(MatrixTest, GeneralInverseOfInvertibleMatrices)
{
    RandomSource random(34);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f m = random.NextMatrix();
        Matrix4x4f inverse;
        ASSERT_TRUE(m.InvertGeneral(inverse));
        // The tolerance is wide because inverting an arbitrary matrix can magnify rounding errors.
        // A default-constructed matrix is the identity.
        EXPECT_TRUE(Near(Matrix4x4f(), m * inverse, 1e-3F)) << i;
        Matrix4x4f inPlace = m;
        // Source and destination are the same object; the result must match the separate-output
        // call bit for bit.
        EXPECT_TRUE(inPlace.InvertGeneral(inPlace));
        EXPECT_TRUE(SameBits(inverse, inPlace));
    }
}

TEST(MatrixTest, GeneralInverseOfAPermutationIsItsTranspose)
{
    // The top-left element is 0, so elimination has to exchange rows before it can divide by a
    // pivot.
    const float rows[4][4] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 0, 0}};
    const Matrix4x4f m = FromRows(rows);
    Matrix4x4f inverse;
    ASSERT_TRUE(m.InvertGeneral(inverse));
    Matrix4x4f transposed = m;
    transposed.Transpose();
    // A bitwise match also demands that the zeros be positive, as -0.0 would differ.
    EXPECT_TRUE(SameBits(transposed, inverse));
}

TEST(MatrixTest, GeneralInverseOfSingularMatricesIsFalseAndZero)
{
    // Three ways to be singular: an empty second column, two equal rows, and nothing but zeros.
    const float zeroColumn[4][4] = {{1, 0, 2, 3}, {4, 0, 5, 6}, {7, 0, 8, 9}, {1, 0, 1, 1}};
    const float equalRows[4][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    const float zero[4][4] = {};
    for (const auto* rows : {zeroColumn, equalRows, zero})
    {
        // Starts non-zero so that an output left untouched on failure is noticed.
        Matrix4x4f out = Scale(5, 5, 5);
        EXPECT_FALSE(FromRows(rows).InvertGeneral(out));
        EXPECT_TRUE(IsZero(out));
    }
}

TEST(MatrixTest, ThreeByThreeInverseGoesThroughTheGeneralInverse)
{
    Matrix3x3f m;
    // Maps (x, y, z) to (2x, 4z, -y), so (1, 2, 3) becomes (2, 12, -2) and the inverse must bring
    // it back. The matrix is not symmetric, so a transposed inverse would show.
    m.SetRows(Vector3f(2, 0, 0), Vector3f(0, 0, 4), Vector3f(0, -1, 0));
    Matrix3x3f inverse = m;
    ASSERT_TRUE(inverse.Invert());
    const Vector3f v(1, 2, 3);
    EXPECT_TRUE(Near(v, inverse.MultiplyVector3(m.MultiplyVector3(v))));

    // The normal matrix keeps normals perpendicular to transformed tangents.
    Matrix3x3f normalMatrix = m;
    ASSERT_TRUE(normalMatrix.InvertTranspose());
    // The tangent becomes (2, 0, -1) and the normal (0.5, 0, 1), whose dot product is 1 - 1 = 0.
    // Using m for the normal as well would give (2, 0, 1) and a dot product of 3.
    const Vector3f tangent(1, 1, 0), normal(1, -1, 0);
    EXPECT_NEAR(0.0F, Dot(m.MultiplyVector3(tangent), normalMatrix.MultiplyVector3(normal)), 1e-6F);

    Matrix3x3f singular;
    // The second row is twice the first. A failed inversion must leave zeros, not the original
    // elements.
    singular.SetRows(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(0, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (float e : singular.m_Data)
        EXPECT_EQ(0.0F, e);
}

TEST(MatrixTest, AffineInverseThresholds)
{
    struct Case
    {
        float scale;
        bool inverts;
    };
    // Determinant 1e-15 (squared below 1e-25) fails, 1e-9 inverts.
    const Case cases[] = {{0.00001F, false}, {0.001F, true}, {1.0F, true}, {0.0F, false}};
    for (const Case& c : cases)
    {
        Matrix4x4f m = Scale(c.scale, c.scale, c.scale);
        // A translation is set so that failure must clear the last column too, and success must
        // undo it.
        m.SetPosition(Vector3f(1, 2, 3));
        Matrix4x4f out = Scale(7, 7, 7);
        EXPECT_EQ(c.inverts, m.InvertAffine(out)) << c.scale;
        if (c.inverts)
        {
            EXPECT_TRUE(Near(Matrix4x4f(), m * out, 1e-4F)) << c.scale;
        }
        else
        {
            EXPECT_TRUE(IsZero(out)) << c.scale;
        }
    }
}

TEST(MatrixTest, AffineInverseMatchesTheGeneralOne)
{
    RandomSource random(35);
    for (int i = 0; i < 10; ++i)
    {
        Matrix4x4f m;
        // Unequal scales mean the inverse is not simply the transposed rotation with the position
        // negated.
        m.MakePositionRotationScale(random.NextVector(10), random.NextRotation(), Vector3f(1.5F, 0.5F, 2.0F));
        Matrix4x4f affine, general;
        ASSERT_TRUE(m.InvertAffine(affine));
        ASSERT_TRUE(m.InvertGeneral(general));
        EXPECT_TRUE(Near(general, affine, 1e-4F));
        // Exact, because the affine inverse has a known bottom row and should not pick up rounding
        // there.
        EXPECT_EQ(Vector4f(0, 0, 0, 1), affine.GetRow(3));
    }
}

TEST(MatrixTest, ScaleClassification)
{
    struct Case
    {
        Vector3f columnLengths;
        MatrixScaleClass expected;
        float expectedScale;
    };
    // Lengths 0.000005 away from 1 still count as unscaled, while 0.001 is too much. Three zero
    // lengths are equal yet classed as non-uniform. Non-uniform matrices report a scale of 1.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kMatrixNoScale, 1.0F},
        {Vector3f(1.000005F, 0.999995F, 1), kMatrixNoScale, 1.0F},
        {Vector3f(2, 2, 2), kMatrixUniformScale, 2.0F},
        {Vector3f(0.5F, 0.5F, 0.5F), kMatrixUniformScale, 0.5F},
        {Vector3f(2, 2, 3), kMatrixNonUniformScale, 1.0F},
        {Vector3f(0, 0, 0), kMatrixNonUniformScale, 1.0F},
        {Vector3f(1, 1, 1.001F), kMatrixNonUniformScale, 1.0F},
    };
    RandomSource random(36);
    for (const Case& c : cases)
    {
        // Lengths on rotated axes: only the lengths matter.
        Matrix4x4f m;
        m.MakePositionRotationScale(random.NextVector(), random.NextRotation(), c.columnLengths);
        // No case expects -1, so a class that fails to write the scale is caught.
        float scale = -1.0F;
        EXPECT_EQ(c.expected, ClassifyMatrixScale(m, scale, 0.00001F))
            << c.columnLengths.x << " " << c.columnLengths.y << " " << c.columnLengths.z;
        EXPECT_NEAR(c.expectedScale, scale, 1e-5F);
    }
}

TEST(MatrixTest, FrustumTakesTopBeforeBottom)
{
    Matrix4x4f m;
    // Arguments are left, right, top, bottom, near, far. Element (1, 1) is 2 x near / (top -
    // bottom) = 2 / 3, and would turn negative if top and bottom were exchanged.
    m.MakeFrustum(-1.0F, 3.0F, 2.0F, -1.0F, 1.0F, 10.0F);
    EXPECT_FLOAT_EQ(0.5F, m.Get(0, 0));
    // The window is off centre, which gives the third column its offsets: (3 + -1) / (3 - -1) =
    // 0.5 here and (2 + -1) / 3 vertically.
    EXPECT_FLOAT_EQ(0.5F, m.Get(0, 2));
    EXPECT_FLOAT_EQ(2.0F / 3.0F, m.Get(1, 1));
    EXPECT_FLOAT_EQ(1.0F / 3.0F, m.Get(1, 2));
    EXPECT_FLOAT_EQ(-11.0F / 9.0F, m.Get(2, 2));
    EXPECT_FLOAT_EQ(-20.0F / 9.0F, m.Get(2, 3));
    // This row makes w equal to -z, the divisor of the perspective step.
    EXPECT_EQ(-1.0F, m.Get(3, 2));
    EXPECT_EQ(0.0F, m.Get(3, 3));
    // The near plane's top-right corner (right, top, -near) lands on (1, 1, -1).
    Vector3f clip;
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(3.0F, 2.0F, -1.0F), clip));
    EXPECT_TRUE(Near(Vector3f(1, 1, -1), clip));
    // The far plane is ten times as distant as the near one, so its bottom-left corner is (-1, -1)
    // times 10. There z is 110/9 - 20/9 = 10, and dividing by w = 10 gives 1.
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(-10.0F, -10.0F, -10.0F), clip));
    EXPECT_TRUE(Near(Vector3f(-1, -1, 1), clip));
}

TEST(MatrixTest, OrthographicMapsTheBoxToTheClipCube)
{
    Matrix4x4f m;
    // Bottom comes before top here, the opposite of MakeFrustum. Near and far are distances along
    // -z, so the box runs from z = -0.5 to z = -4.5.
    m.MakeOrthographic(-2.0F, 6.0F, 1.0F, 3.0F, 0.5F, 4.5F);
    EXPECT_TRUE(Near(Vector3f(-1, -1, -1), m.MultiplyPoint3(Vector3f(-2, 1, -0.5F))));
    EXPECT_TRUE(Near(Vector3f(1, 1, 1), m.MultiplyPoint3(Vector3f(6, 3, -4.5F))));
    EXPECT_EQ(Vector4f(0, 0, 0, 1), m.GetRow(3));
}

TEST(MatrixTest, PerspectiveTakesItsFieldOfViewInDegrees)
{
    Matrix4x4f m;
    m.MakePerspective(90.0F, 2.0F, 1.0F, 100.0F);
    // Half of 90 degrees has a cotangent of 1, which is the vertical factor; the aspect ratio of 2
    // halves the horizontal one.
    EXPECT_NEAR(1.0F, m.Get(1, 1), 1e-6F);
    EXPECT_NEAR(0.5F, m.Get(0, 0), 1e-6F);
    EXPECT_FLOAT_EQ(101.0F / -99.0F, m.Get(2, 2));
    EXPECT_FLOAT_EQ(200.0F / -99.0F, m.Get(2, 3));
    Vector3f clip;
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), clip));
    EXPECT_NEAR(-1.0F, clip.z, 1e-6F);
    ASSERT_TRUE(m.PerspectiveMultiplyPoint3(Vector3f(0, 0, -100), clip));
    EXPECT_NEAR(1.0F, clip.z, 1e-5F);

    Matrix4x4f fromCotangent;
    // The cotangent is that of half the angle: 0.5 radians here, so the full angle is 1 radian, or
    // 57.29578 degrees. There is no aspect argument, hence the comparison with an aspect of 1.
    fromCotangent.MakePerspectiveFromCotangent(1.0F / std::tan(0.5F), 1.0F, 100.0F);
    Matrix4x4f square;
    square.MakePerspective(57.29578F, 1.0F, 1.0F, 100.0F);
    EXPECT_TRUE(Near(square, fromCotangent, 1e-5F));
}

TEST(MatrixTest, PositionRotationScaleIsTranslationRotationScale)
{
    RandomSource random(37);
    const Vector3f position = random.NextVector(5);
    const Quaternionf rotation = random.NextRotation();
    // The negative y mirrors the axis, so the sign of the scale has to survive.
    const Vector3f scale(2.0F, -1.0F, 0.5F);
    Matrix4x4f trs;
    trs.MakePositionRotationScale(position, rotation, scale);
    // Read from the right: scale, then rotate, then translate.
    EXPECT_TRUE(Near(Translation(position) * Rotation(rotation) * Scale(scale.x, scale.y, scale.z), trs, 1e-5F));

    Matrix4x4f tr, inverse;
    tr.MakePositionRotation(position, rotation);
    EXPECT_TRUE(Near(Translation(position) * Rotation(rotation), tr, 1e-5F));
    inverse.MakeInversePositionRotation(position, rotation);
    // Checked on both sides with the same position and rotation as the forward matrix.
    EXPECT_TRUE(Near(Matrix4x4f(), inverse * tr, 1e-5F));
    EXPECT_TRUE(Near(Matrix4x4f(), tr * inverse, 1e-5F));
}

TEST(MatrixTest, AxisAngleRotatesCounterClockwiseAboutTheAxis)
{
    Matrix3x3f m;
    // The angle is in radians, a quarter turn here, unlike the degrees of MakePerspective.
    m.MakeAxisAngle(Vector3f(0, 0, 1), 1.5707964F);
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(1, 0, 0)), 1e-6F));
    const Vector3f axis = Normalize(Vector3f(1, 1, 1));
    m.MakeAxisAngle(axis, 2.0943952F);   // a third of a turn cycles the axes
    // x goes to y; a clockwise turn would send it to z instead.
    EXPECT_TRUE(Near(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(1, 0, 0)), 1e-5F));
    EXPECT_TRUE(Near(axis, m.MultiplyVector3(axis), 1e-6F));
}

TEST(MatrixTest, ArrayTransformsPlainAndStrided)
{
    RandomSource random(38);
    Matrix4x4f m;
    m.MakePositionRotationScale(random.NextVector(), random.NextRotation(), Vector3f(1, 2, 3));
    std::vector<Vector3f> in;
    for (int i = 0; i < 5; ++i)
        in.push_back(random.NextVector());
    // Outputs are sized beforehand because the transforms write through raw pointers.
    std::vector<Vector3f> points(5), directions(5);
    TransformPoints(m, in.data(), 5, points.data());
    TransformDirections(m, in.data(), 5, directions.data());

    struct Strided
    {
        float pad;
        Vector3f v;
    };
    // Strides are byte distances from one vector to the next, so the walk steps over pad.
    std::vector<Strided> stridedIn(5), stridedOut(5);
    for (int i = 0; i < 5; ++i)
        stridedIn[i].v = in[i];
    for (int i = 0; i < 5; ++i)
    {
        // These checks must come before the next call, which overwrites in with the transformed
        // points.
        EXPECT_EQ(m.MultiplyPoint3(in[i]), points[i]);
        EXPECT_EQ(m.MultiplyVector3(in[i]), directions[i]);
    }
    TransformPointsStrided(m, &stridedIn[0].v, sizeof(Strided), 5, in.data(), sizeof(Vector3f));
    EXPECT_TRUE(points == in);
    // stridedIn still holds the original vectors, so the directions computed earlier remain the
    // expected values.
    TransformDirectionsStrided(m, &stridedIn[0].v, sizeof(Strided), 5, &stridedOut[0].v, sizeof(Strided));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(directions[i], stridedOut[i].v);
    // In place.
    TransformPoints(m, in.data(), 5, in.data());
    // By now in held the transformed points, so the in-place pass applies m a second time, to
    // points[0].
    EXPECT_EQ(m.MultiplyPoint3(points[0]), in[0]);
}
