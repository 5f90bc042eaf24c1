#pragma once
#include "Runtime/Core/Math/Vector3.h"

class Matrix4x4f;

// Nine float32 stored column by column: row r, column c at index r + 3c.
// Acts on column vectors.
class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() { SetIdentity(); }
    explicit Matrix3x3f(const Matrix4x4f& m);   // its upper-left 3x3 part

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }
    Vector3f GetColumn(int column) const { return Vector3f(m_Data + column * 3); }
    void SetColumn(int column, const Vector3f& v);

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& SetScale(const Vector3f& scale);
    // The three vectors become rows 0, 1 and 2.
    Matrix3x3f& SetRows(const Vector3f& row0, const Vector3f& row1, const Vector3f& row2);
    // Rotation about a unit axis by an angle in radians.
    Matrix3x3f& MakeAxisAngle(const Vector3f& axis, float angle);

    // M becomes M x b.
    Matrix3x3f& operator*=(const Matrix3x3f& b);
    Matrix3x3f& Transpose();
    // Through the general 4x4 inverse; a singular matrix becomes all zeros and
    // the result is false.
    bool Invert();
    // Inverse transposed: the matrix that carries normals.
    bool InvertTranspose();

    Vector3f MultiplyVector3(const Vector3f& v) const;
    Vector3f MultiplyPoint3(const Vector3f& v) const { return MultiplyVector3(v); }
};
