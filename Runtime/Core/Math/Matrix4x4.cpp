/*
 * Builds 4x4 transforms, multiplies them and applies them to points and directions. The builders
 * overwrite the matrix and return it for chaining; the composite ones start from a rotation or an
 * identity and then fill in scale and translation. Full products and transposes go to the matrix
 * kernels, and the array functions share one strided loop that applies the single-point or
 * single-vector method to each element.
 */
#include "Runtime/Core/Math/Matrix4x4.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Math/MatrixKernels.h"
#include "Runtime/Core/Math/Rotations.h"

Matrix4x4f::Matrix4x4f(const float data[16])
{
    std::memcpy(m_Data, data, sizeof(m_Data));
}

Matrix4x4f::Matrix4x4f(const Matrix3x3f& m)
{
    // The identity supplies the last row and column, which the loop does not touch.
    MakeIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

void Matrix4x4f::SetColumn(int column, const Vector4f& v)
{
    for (int r = 0; r < 4; ++r)
        Get(r, column) = v[r];
}

void Matrix4x4f::SetRow(int row, const Vector4f& v)
{
    for (int c = 0; c < 4; ++c)
        Get(row, c) = v[c];
}

// Writes three elements and leaves Get(3, 3) alone, so the bottom row must already be valid.
void Matrix4x4f::SetPosition(const Vector3f& position)
{
    Get(0, 3) = position.x;
    Get(1, 3) = position.y;
    Get(2, 3) = position.z;
}

Matrix4x4f& Matrix4x4f::MakeZero()
{
    for (float& e : m_Data)
        e = 0.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeIdentity()
{
    MakeZero();
    // With index r + 4c the diagonal falls on 0, 5, 10 and 15.
    m_Data[0] = m_Data[5] = m_Data[10] = m_Data[15] = 1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeScale(const Vector3f& scale)
{
    MakeZero();
    m_Data[0] = scale.x;
    m_Data[5] = scale.y;
    m_Data[10] = scale.z;
    m_Data[15] = 1.0F;
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeTranslation(const Vector3f& translation)
{
    MakeIdentity();
    SetPosition(translation);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetRows(const Vector3f& row0, const Vector3f& row1, const Vector3f& row2)
{
    MakeIdentity();
    const Vector3f* rows[3] = {&row0, &row1, &row2};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPositionAndAxes(const Vector3f& position, const Vector3f& axisX, const Vector3f& axisY,
                                           const Vector3f& axisZ)
{
    // The fourth component is 0 for the axes and 1 for the position, which makes the bottom row 0,
    // 0, 0, 1. All 16 elements are written, so the previous contents do not matter.
    SetColumn(0, Vector4f(axisX, 0.0F));
    SetColumn(1, Vector4f(axisY, 0.0F));
    SetColumn(2, Vector4f(axisZ, 0.0F));
    SetColumn(3, Vector4f(position, 1.0F));
    return *this;
}

Matrix4x4f& Matrix4x4f::PostScale(const Vector3f& scale)
{
    // Scaling on the right multiplies whole columns, bottom row included, and leaves the
    // translation column as it was.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            Get(r, c) *= scale[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::PostTranslate(const Vector3f& t)
{
    // The offset passes through the matrix's own axes before it is added: with a uniform scale of
    // 2, t = (1, 0, 0) moves column 3 by (2, 0, 0). Just column 3 is written and the other columns
    // are read, so no temporary is needed.
    for (int r = 0; r < 4; ++r)
        Get(r, 3) = Get(r, 3) + (Get(r, 0) * t.x + Get(r, 1) * t.y + Get(r, 2) * t.z);
    return *this;
}

Matrix4x4f& Matrix4x4f::operator*=(const Matrix4x4f& b)
{
    // The output is also the left operand, so this relies on the kernel accepting that overlap.
    MultiplyMatrices4x4(*this, b, *this);
    return *this;
}

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f result;
    MultiplyMatrices4x4(a, b, result);
    return result;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    // Source and destination are the same matrix here too, which the kernel has to allow.
    TransposeMatrix4x4(*this, *this);
    return *this;
}

bool Matrix4x4f::IsIdentity(float tolerance) const
{
    return CompareApproximately(*this, Matrix4x4f(), tolerance);
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
    {
        // The negated comparison makes a NaN difference count as a mismatch. Because the test is
        // strict, a tolerance of 0 rejects even equal matrices.
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) < tolerance))
            return false;
    }
    return true;
}

double Matrix4x4f::GetDeterminant() const
{
    // Widened first, because the minors subtract products that may nearly cancel.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Get(r, c);
    // Expansion by the 2x2 minors of the top two and the bottom two rows.
    const double s0 = m[0][0] * m[1][1] - m[1][0] * m[0][1];
    const double s1 = m[0][0] * m[1][2] - m[1][0] * m[0][2];
    const double s2 = m[0][0] * m[1][3] - m[1][0] * m[0][3];
    const double s3 = m[0][1] * m[1][2] - m[1][1] * m[0][2];
    const double s4 = m[0][1] * m[1][3] - m[1][1] * m[0][3];
    const double s5 = m[0][2] * m[1][3] - m[1][2] * m[0][3];
    const double c5 = m[2][2] * m[3][3] - m[3][2] * m[2][3];
    const double c4 = m[2][1] * m[3][3] - m[3][1] * m[2][3];
    const double c3 = m[2][1] * m[3][2] - m[3][1] * m[2][2];
    const double c2 = m[2][0] * m[3][3] - m[3][0] * m[2][3];
    const double c1 = m[2][0] * m[3][2] - m[3][0] * m[2][2];
    const double c0 = m[2][0] * m[3][1] - m[3][0] * m[2][1];
    // Each minor of the top rows pairs with the one over the two remaining columns below, with
    // alternating signs from the expansion. For MakeScale(2, 3, 4), s0 is 6 and c5 is 4, the other
    // products vanish and the result is 24.
    return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
}

Matrix4x4f& Matrix4x4f::MakePositionRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // The position goes in after the rotation call, which is also relied on for the bottom row,
    // since SetPosition does not write it.
    RotationMatrix4x4FromQuaternion(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakePositionRotationScale(const Vector3f& position, const Quaternionf& rotation,
                                                  const Vector3f& scale)
{
    RotationMatrix4x4FromQuaternion(rotation, *this);
    // Multiplying column c by scale[c] gives R x S, so the scale acts along the local axes before
    // the rotation.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= scale[c];
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::MakeInversePositionRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of T x R is R^-1 x T^-1, and for a unit quaternion the conjugate is the inverse
    // rotation. Post-translating by -position therefore stores the rotated negative: position (1,
    // 0, 0) with a quarter turn carrying x to y gives column 3 = (0, 1, 0).
    RotationMatrix4x4FromQuaternion(Conjugate(rotation), *this);
    PostTranslate(-position);
    return *this;
}

// Treats p as having w = 1 and ignores the bottom row, so a projection needs
// PerspectiveMultiplyPoint3 instead.
Vector3f Matrix4x4f::MultiplyPoint3(const Vector3f& p) const
{
    return Vector3f(Get(0, 0) * p.x + Get(0, 1) * p.y + Get(0, 2) * p.z + Get(0, 3),
                    Get(1, 0) * p.x + Get(1, 1) * p.y + Get(1, 2) * p.z + Get(1, 3),
                    Get(2, 0) * p.x + Get(2, 1) * p.y + Get(2, 2) * p.z + Get(2, 3));
}

// Leaves out column 3, since directions do not move with the translation.
Vector3f Matrix4x4f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
                    Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
                    Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
}

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const
{
    const float w = Get(3, 0) * p.x + Get(3, 1) * p.y + Get(3, 2) * p.z + Get(3, 3);
    // Only an exact zero is refused; a tiny w gives very large coordinates and a negative w flips
    // the signs.
    if (w == 0.0F)
    {
        out = Vector3f::zero;
        return false;
    }
    // With w = 2 the transformed point is halved. Since w is taken before out is written, out may
    // be the same object as p.
    out = MultiplyPoint3(p) * (1.0F / w);
    return true;
}

namespace
{
// Strides are in bytes, and whatever lies between the elements of the output is left untouched. A
// count of zero or less does nothing.
template<bool kTranslate>
void TransformArray(const Matrix4x4f& m, const void* in, size_t inStride, int count, void* out, size_t outStride)
{
    const char* src = static_cast<const char*>(in);
    char* dst = static_cast<char*>(out);
    for (int i = 0; i < count; ++i, src += inStride, dst += outStride)
    {
        Vector3f v;
        // Each element is copied to a local before its result is stored, which permits in-place
        // use with equal strides. The memcpy also lifts any alignment demand on interleaved data.
        std::memcpy(&v, src, sizeof(v));
        const Vector3f result = kTranslate ? m.MultiplyPoint3(v) : m.MultiplyVector3(v);
        std::memcpy(dst, &result, sizeof(result));
    }
}
} // namespace

void TransformDirections(const Matrix4x4f& m, const Vector3f* in, int count, Vector3f* out)
{
    TransformArray<false>(m, in, sizeof(Vector3f), count, out, sizeof(Vector3f));
}

void TransformPoints(const Matrix4x4f& m, const Vector3f* in, int count, Vector3f* out)
{
    TransformArray<true>(m, in, sizeof(Vector3f), count, out, sizeof(Vector3f));
}

void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, int count, void* out,
                                size_t outStride)
{
    TransformArray<false>(m, in, inStride, count, out, outStride);
}

void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, int count, void* out, size_t outStride)
{
    TransformArray<true>(m, in, inStride, count, out, outStride);
}
