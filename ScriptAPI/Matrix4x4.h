/*
 * Declares the script matrix as a plain block of sixteen floats that the engine can read as its
 * own type, together with its access, transform and operator members. Cell, row and column access
 * go through get_Item and set_Item, while Elements() exposes the same floats as one array for the
 * arithmetic. The small wrappers are inline and lead to the static functions, so each such
 * operation has a single implementation.
 */
#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

// A declaration is enough, since the struct below just names the type in a typedef.
class Matrix4x4f;

namespace OrvelEngine
{
// OrvelEngine.Matrix4x4: sixteen float32 stored column by column, laid out
// like the engine's Matrix4x4f; element (row, column) sits at row + 4 * column.
struct Matrix4x4
{
    // Passed to and from the engine as its Matrix4x4f.
    typedef ::Matrix4x4f NativeValueType;

    // The digits are row, then column, so a line here is one column of the matrix. The order is
    // fixed by Elements() and by the engine layout; do not reorder the fields or add others
    // between them.
    float e00, e10, e20, e30;
    float e01, e11, e21, e31;
    float e02, e12, e22, e32;
    // TransformPointAffine adds e03, e13 and e23 as the translation.
    float e03, e13, e23, e33;

    // Valid indexes are 0 to 15; others raise an index-out-of-range exception.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    // Only the flat index is range-checked: (4, 0) reads index 4. A pair whose
    // flat index lies beyond the 32-bit range raises like any other.
    float get_Item(int32_t row, int32_t column) const;
    void set_Item(int32_t row, int32_t column, float value);

    Vector4 ColumnAt(int32_t i) const { return Vector4{get_Item(0, i), get_Item(1, i), get_Item(2, i), get_Item(3, i)}; }
    void SetColumnAt(int32_t i, Vector4 v);
    Vector4 RowAt(int32_t i) const { return Vector4{get_Item(i, 0), get_Item(i, 1), get_Item(i, 2), get_Item(i, 3)}; }
    void SetRowAt(int32_t i, Vector4 v);

    // ProjectPoint divides by w, TransformPointAffine ignores the bottom row, and
    // TransformVectorLinear ignores the translation as well. Choose by whether the matrix projects
    // and whether the input is a position or a direction.
    Vector3 ProjectPoint(Vector3 p) const;
    Vector3 TransformPointAffine(Vector3 p) const;
    Vector3 TransformVectorLinear(Vector3 v) const;
    static Matrix4x4 ScalingMatrix(Vector3 v);
    static Matrix4x4 get_zeroMatrix() { return Matrix4x4{}; }
    static Matrix4x4 get_identityMatrix();

    static Matrix4x4 InverseOf(Matrix4x4 m);
    Matrix4x4 get_inverseMatrix() const { return InverseOf(*this); }
    static Matrix4x4 TransposeOf(Matrix4x4 m);
    Matrix4x4 get_transposed() const { return TransposeOf(*this); }
    static bool TryInvert(Matrix4x4 source, Matrix4x4& destination);
    bool get_isIdentity() const;
    static Matrix4x4 PositionRotationScale(Vector3 position, Quaternion rotation, Vector3 scale);
    // Replaces all sixteen elements; nothing of the old matrix is kept.
    void SetPositionRotationScale(Vector3 position, Quaternion rotation, Vector3 scale)
    {
        *this = PositionRotationScale(position, rotation, scale);
    }
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fieldOfView, float aspect, float zNear, float zFar);

    static Matrix4x4 op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs);
    static Vector4 op_MultiplyVector(Matrix4x4 m, Vector4 v);
    static bool op_Equality(Matrix4x4 a, Matrix4x4 b);
    // Defined as the negation of op_Equality, so the two cannot disagree.
    static bool op_Inequality(Matrix4x4 a, Matrix4x4 b) { return !op_Equality(a, b); }

    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;
    Ref<System::String> ToString() const;
    Ref<System::String> ToString(Ref<System::String> format) const;

    // The script calls behind the members above.
    static Matrix4x4 INTERNAL_CALL_Inverse(Matrix4x4& m);
    static Matrix4x4 INTERNAL_CALL_Transpose(Matrix4x4& m);
    static bool INTERNAL_CALL_Invert(Matrix4x4& in, Matrix4x4& out);
    static Matrix4x4 INTERNAL_CALL_TRS(Vector3& position, Quaternion& rotation, Vector3& scale);

    // Indexing from e00 reaches the other fields because they are sixteen consecutive floats. The
    // pointer is valid as long as the matrix it came from.
    const float* Elements() const { return &e00; }
    float* Elements() { return &e00; }
};

// Lets C++ code use the operators while scripts use the op_ names, both through the same
// functions.
inline Matrix4x4 operator*(Matrix4x4 lhs, Matrix4x4 rhs) { return Matrix4x4::op_Multiply(lhs, rhs); }
inline Vector4 operator*(Matrix4x4 m, Vector4 v) { return Matrix4x4::op_MultiplyVector(m, v); }
inline bool operator==(Matrix4x4 a, Matrix4x4 b) { return Matrix4x4::op_Equality(a, b); }
inline bool operator!=(Matrix4x4 a, Matrix4x4 b) { return Matrix4x4::op_Inequality(a, b); }

void RegisterMatrix4x4Class(Durnex::Image* image);
} // namespace OrvelEngine
