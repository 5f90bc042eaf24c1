/*
 * Builds, combines and inverts 3x3 matrices in place. Most operations return the matrix itself so
 * that calls can be chained, while the two inversions return whether they succeeded. Inversion is
 * delegated to the 4x4 class by a round trip through a temporary.
 */
#include "Runtime/Core/Math/Matrix3x3.h"
#include <cmath>
#include <utility>
#include "Runtime/Core/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
}

void Matrix3x3f::SetColumn(int column, const Vector3f& v)
{
    Get(0, column) = v.x;
    Get(1, column) = v.y;
    Get(2, column) = v.z;
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    SetZero();
    // With index r + 3c the diagonal falls on 0, 4 and 8.
    m_Data[0] = m_Data[4] = m_Data[8] = 1.0F;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& e : m_Data)
        e = 0.0F;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetScale(const Vector3f& scale)
{
    SetZero();
    m_Data[0] = scale.x;
    m_Data[4] = scale.y;
    m_Data[8] = scale.z;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetRows(const Vector3f& row0, const Vector3f& row1, const Vector3f& row2)
{
    const Vector3f* rows[3] = {&row0, &row1, &row2};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = (*rows[r])[c];
    return *this;
}

// Rodrigues' formula. For the axis (0, 0, 1) and a quarter turn, c is 0 and s is 1, so column 0
// becomes (0, 1, 0) and x is carried to y. An axis that is not of unit length does not give a
// rotation.
Matrix3x3f& Matrix3x3f::MakeAxisAngle(const Vector3f& axis, float angle)
{
    const float x = axis.x, y = axis.y, z = axis.z;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0F - c;
    Get(0, 0) = c + t * x * x;
    Get(0, 1) = t * x * y - s * z;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 0) = t * x * y + s * z;
    Get(1, 1) = c + t * y * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 0) = t * x * z - s * y;
    Get(2, 1) = t * y * z + s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& b)
{
    // The product is gathered in a temporary because each result element needs a whole row of the
    // old matrix; this also allows b to be this same matrix.
    Matrix3x3f result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.Get(r, c) = Get(r, 0) * b.Get(0, c) + Get(r, 1) * b.Get(1, c) + Get(r, 2) * b.Get(2, c);
    *this = result;
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Swapping the three pairs above and below the diagonal is enough, as the diagonal stays put.
    std::swap(Get(0, 1), Get(1, 0));
    std::swap(Get(0, 2), Get(2, 0));
    std::swap(Get(1, 2), Get(2, 1));
    return *this;
}

bool Matrix3x3f::Invert()
{
    // The 4x4 form adds no translation and a bottom row of 0, 0, 0, 1, so the upper-left part of
    // its inverse is exactly the 3x3 inverse.
    Matrix4x4f m(*this);
    const bool inverted = m.InvertGeneral(m);
    // Copied back either way: a failed inversion leaves zeros.
    *this = Matrix3x3f(m);
    return inverted;
}

bool Matrix3x3f::InvertTranspose()
{
    // For a scale of (2, 1, 1) this yields (0.5, 1, 1), which keeps normals perpendicular to the
    // stretched surface. After a failure the transpose merely rearranges zeros.
    const bool inverted = Invert();
    Transpose();
    return inverted;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(Get(0, 0) * v.x + Get(0, 1) * v.y + Get(0, 2) * v.z,
                    Get(1, 0) * v.x + Get(1, 1) * v.y + Get(1, 2) * v.z,
                    Get(2, 0) * v.x + Get(2, 1) * v.y + Get(2, 2) * v.z);
}
