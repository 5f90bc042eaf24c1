#pragma once
#include <cstddef>
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

// Sixteen float32 stored column by column: row r, column c at index r + 4c.
// Acts on column vectors (p' = M x p); columns 0 to 2 of the upper 3x3 part
// are the images of the axes and column 3 is the translation.
class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() { MakeIdentity(); }
    explicit Matrix4x4f(const float data[16]);   // copied in storage order
    explicit Matrix4x4f(const Matrix3x3f& m);    // translation 0, bottom row 0, 0, 0, 1

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int index) { return m_Data[index]; }
    const float& operator[](int index) const { return m_Data[index]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector4f GetColumn(int column) const { return Vector4f(m_Data + column * 4); }
    Vector4f GetRow(int row) const { return Vector4f(m_Data[row], m_Data[row + 4], m_Data[row + 8], m_Data[row + 12]); }
    void SetColumn(int column, const Vector4f& v);
    void SetRow(int row, const Vector4f& v);
    Vector3f GetAxisX() const { return Vector3f(m_Data + 0); }
    Vector3f GetAxisY() const { return Vector3f(m_Data + 4); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data + 8); }
    Vector3f GetPosition() const { return Vector3f(m_Data + 12); }
    void SetPosition(const Vector3f& position);

    Matrix4x4f& MakeIdentity();
    Matrix4x4f& MakeZero();
    Matrix4x4f& MakeScale(const Vector3f& scale);
    Matrix4x4f& MakeTranslation(const Vector3f& translation);
    // Rows 0 to 2 of the 3x3 part; translation 0; bottom row 0, 0, 0, 1.
    Matrix4x4f& SetRows(const Vector3f& row0, const Vector3f& row1, const Vector3f& row2);
    // The axes become columns 0 to 2, the position column 3.
    Matrix4x4f& SetPositionAndAxes(const Vector3f& position, const Vector3f& axisX, const Vector3f& axisY, const Vector3f& axisZ);

    // M becomes M x Scale(s).
    Matrix4x4f& PostScale(const Vector3f& scale);
    // M becomes M x Translation(t).
    Matrix4x4f& PostTranslate(const Vector3f& translation);
    // M becomes M x b (the full product of the matrix kernels).
    Matrix4x4f& operator*=(const Matrix4x4f& b);
    Matrix4x4f& Transpose();

    // True when every element differs from the identity's by strictly less than the tolerance.
    bool IsIdentity(float tolerance = 1e-5F) const;
    // The full determinant, evaluated in double precision.
    double GetDeterminant() const;
    // Any matrix; the output may be this matrix itself. A singular matrix
    // writes zeros and returns false.
    bool InvertGeneral(Matrix4x4f& out) const;
    // Affine matrices (bottom row 0, 0, 0, 1); a determinant whose square is
    // below 1e-25 writes zeros and returns false.
    bool InvertAffine(Matrix4x4f& out) const;

    // Projections; each overwrites all 16 elements. Note MakeFrustum takes top before bottom.
    Matrix4x4f& MakeFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    Matrix4x4f& MakeOrthographic(float left, float right, float bottom, float top, float zNear, float zFar);
    // Vertical field of view in degrees.
    Matrix4x4f& MakePerspective(float fieldOfView, float aspect, float zNear, float zFar);
    Matrix4x4f& MakePerspectiveFromCotangent(float cotangent, float zNear, float zFar);

    Matrix4x4f& MakePositionRotation(const Vector3f& position, const Quaternionf& rotation);
    // T x R x S.
    Matrix4x4f& MakePositionRotationScale(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    // The inverse of MakePositionRotation.
    Matrix4x4f& MakeInversePositionRotation(const Vector3f& position, const Quaternionf& rotation);

    Vector3f MultiplyPoint3(const Vector3f& p) const;
    Vector3f MultiplyVector3(const Vector3f& v) const;
    // The point through the full matrix, divided by the resulting w; false
    // (and the origin) when w is 0.
    bool PerspectiveMultiplyPoint3(const Vector3f& p, Vector3f& out) const;

    static Matrix4x4f Identity() { return Matrix4x4f(); }
};

Matrix4x4f operator*(const Matrix4x4f& a, const Matrix4x4f& b);

// Rows 0 to 2 of a x b; the bottom row of the result is 0, 0, 0, 1.
void MultiplyAffineMatrices(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);

// True when all 16 elements differ by strictly less than the tolerance.
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5F);

// Scale classes of a matrix's 3x3 part, the values of the transform types.
enum MatrixScaleClass
{
    kMatrixNoScale = 0,
    kMatrixUniformScale = 1,
    kMatrixNonUniformScale = 2,
};
// From the column lengths of the 3x3 part; the uniform scale (else 1) goes to outScale.
MatrixScaleClass ClassifyMatrixScale(const Matrix4x4f& m, float& outScale, float epsilon);

// Arrays of points and directions; the output may be the input.
void TransformDirections(const Matrix4x4f& m, const Vector3f* in, int count, Vector3f* out);
void TransformPoints(const Matrix4x4f& m, const Vector3f* in, int count, Vector3f* out);
void TransformDirectionsStrided(const Matrix4x4f& m, const void* in, size_t inStride, int count, void* out, size_t outStride);
void TransformPointsStrided(const Matrix4x4f& m, const void* in, size_t inStride, int count, void* out, size_t outStride);
