/*
 * Provides the script-side 4x4 matrix: element access, point and vector transforms, products,
 * comparison, hashing and text, with the heavier builders and inverses passed to the engine
 * through ScriptCall slots. Cell access turns a row and column into a flat index, and the flat
 * accessors do the range check, so column and row access inherit it. The arithmetic reads the
 * fields or Elements() directly and treats vectors as columns. Members taking matrices by value
 * hand the engine the address of their own copy.
 */
#include "ScriptAPI/Matrix4x4.h"
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace Matrix4x4Calls
{
// Structs go in by pointer, matching the & in the text, and a Matrix4x4 result comes back by
// value. Text and C++ signature must stay in step.
SCRIPT_CALL_SLOT ScriptCall<Matrix4x4(Matrix4x4*)> s_Inverse("OrvelEngine.Matrix4x4::INTERNAL_CALL_Inverse(OrvelEngine.Matrix4x4&)");
SCRIPT_CALL_SLOT ScriptCall<Matrix4x4(Matrix4x4*)> s_Transpose("OrvelEngine.Matrix4x4::INTERNAL_CALL_Transpose(OrvelEngine.Matrix4x4&)");
SCRIPT_CALL_SLOT ScriptCall<bool(Matrix4x4*, Matrix4x4*)> s_Invert(
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_Invert(OrvelEngine.Matrix4x4&,OrvelEngine.Matrix4x4&)");
// An instance call, so its text lists no parameters and the matrix itself is the pointer argument.
SCRIPT_CALL_SLOT ScriptCall<bool(const Matrix4x4*)> s_IsIdentity("OrvelEngine.Matrix4x4::get_isIdentity()");
SCRIPT_CALL_SLOT ScriptCall<Matrix4x4(Vector3*, Quaternion*, Vector3*)> s_TRS(
    "OrvelEngine.Matrix4x4::INTERNAL_CALL_TRS(OrvelEngine.Vector3&,OrvelEngine.Quaternion&,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Matrix4x4(float, float, float, float, float, float)> s_Ortho(
    "OrvelEngine.Matrix4x4::Ortho(System.Single,System.Single,System.Single,System.Single,System.Single,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<Matrix4x4(float, float, float, float)> s_Perspective(
    "OrvelEngine.Matrix4x4::Perspective(System.Single,System.Single,System.Single,System.Single)");
} // namespace Matrix4x4Calls

float Matrix4x4::get_Item(int32_t index) const
{
    // The check comes before Elements() is indexed, because the pointer walk has no bounds of its
    // own.
    if (index < 0 || index > 15)
        Durnex::ThrowIndexOutOfRangeException("Invalid matrix index %d", index);
    return Elements()[index];
}

void Matrix4x4::set_Item(int32_t index, float value)
{
    if (index < 0 || index > 15)
        Durnex::ThrowIndexOutOfRangeException("Invalid matrix index %d", index);
    Elements()[index] = value;
}

namespace
{
// The flat index of a cell, counted wide: a huge row or column must not wrap
// round onto a real element. Within 32 bits the flat accessor checks it.
int32_t CellIndex(int32_t row, int32_t column)
{
    // In 32 bits, row 0 with column 1073741824 would multiply out to 2^32 and wrap to element 0;
    // counted in 64 bits it raises. Small pairs are not judged separately: (-1, 1) gives index 3,
    // which is e30.
    const int64_t index = int64_t(row) + int64_t(column) * 4;
    if (index < INT32_MIN || index > INT32_MAX)
        Durnex::ThrowIndexOutOfRangeException("Invalid matrix index (%d, %d)", row, column);
    return static_cast<int32_t>(index);
}
} // namespace

float Matrix4x4::get_Item(int32_t row, int32_t column) const
{
    return get_Item(CellIndex(row, column));
}

void Matrix4x4::set_Item(int32_t row, int32_t column, float value)
{
    // CellIndex guards against wrapping and the flat set_Item checks 0 to 15. Both are needed
    // before the write.
    set_Item(CellIndex(row, column), value);
}

void Matrix4x4::SetColumnAt(int32_t i, Vector4 v)
{
    // Column i starts at flat index 4 * i, so a bad column raises on this first write and leaves
    // the matrix unchanged.
    set_Item(0, i, v.x);
    set_Item(1, i, v.y);
    set_Item(2, i, v.z);
    set_Item(3, i, v.w);
}

void Matrix4x4::SetRowAt(int32_t i, Vector4 v)
{
    // A row is spread through the storage: row i occupies flat indexes i, i + 4, i + 8 and i + 12.
    set_Item(i, 0, v.x);
    set_Item(i, 1, v.y);
    set_Item(i, 2, v.z);
    set_Item(i, 3, v.w);
}

// A w of 0 gives infinities or NaN; nothing is raised.
Vector3 Matrix4x4::ProjectPoint(Vector3 p) const
{
    // The 1 in w makes the fourth column, the translation, take part in the product.
    const Vector4 r = op_MultiplyVector(*this, Vector4{p.x, p.y, p.z, 1.0F});
    const float inverse = 1.0F / r.w;
    // Dividing by w applies the perspective: a product of (4, 2, 6, 2) becomes (2, 1, 3).
    return Vector3{r.x * inverse, r.y * inverse, r.z * inverse};
}

Vector3 Matrix4x4::TransformPointAffine(Vector3 p) const
{
    // Skips the bottom row and the division by w. It agrees with ProjectPoint when that row is 0,
    // 0, 0, 1, and costs less; for a projection matrix the results differ.
    return Vector3{e00 * p.x + e01 * p.y + e02 * p.z + e03, e10 * p.x + e11 * p.y + e12 * p.z + e13,
                   e20 * p.x + e21 * p.y + e22 * p.z + e23};
}

Vector3 Matrix4x4::TransformVectorLinear(Vector3 v) const
{
    // Leaves out the fourth column, so directions are rotated and scaled but not moved.
    return Vector3{e00 * v.x + e01 * v.y + e02 * v.z, e10 * v.x + e11 * v.y + e12 * v.z, e20 * v.x + e21 * v.y + e22 * v.z};
}

Matrix4x4 Matrix4x4::ScalingMatrix(Vector3 v)
{
    // The empty braces zero the whole matrix, so just the diagonal remains to be filled in.
    Matrix4x4 m{};
    m.e00 = v.x;
    m.e11 = v.y;
    m.e22 = v.z;
    m.e33 = 1.0F;
    return m;
}

Matrix4x4 Matrix4x4::get_identityMatrix()
{
    return ScalingMatrix(Vector3{1.0F, 1.0F, 1.0F});
}

Matrix4x4 Matrix4x4::InverseOf(Matrix4x4 m)
{
    // m is this function's own copy, so the address given to the engine does not expose the
    // caller's matrix.
    return Matrix4x4Calls::s_Inverse(&m);
}

Matrix4x4 Matrix4x4::TransposeOf(Matrix4x4 m)
{
    return Matrix4x4Calls::s_Transpose(&m);
}

bool Matrix4x4::TryInvert(Matrix4x4 source, Matrix4x4& destination)
{
    // Source is a copy and destination is the caller's storage, so passing the same matrix for
    // both still gives the engine two separate blocks.
    return Matrix4x4Calls::s_Invert(&source, &destination);
}

bool Matrix4x4::get_isIdentity() const
{
    return Matrix4x4Calls::s_IsIdentity(this);
}

Matrix4x4 Matrix4x4::PositionRotationScale(Vector3 position, Quaternion rotation, Vector3 scale)
{
    // The slot wants addresses, and the by-value parameters provide them for the length of the
    // call.
    return Matrix4x4Calls::s_TRS(&position, &rotation, &scale);
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    return Matrix4x4Calls::s_Ortho(left, right, bottom, top, zNear, zFar);
}

Matrix4x4 Matrix4x4::Perspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    return Matrix4x4Calls::s_Perspective(fieldOfView, aspect, zNear, zFar);
}

Matrix4x4 Matrix4x4::op_Multiply(Matrix4x4 lhs, Matrix4x4 rhs)
{
    // Left uninitialised because the loops write all sixteen cells. Building a separate result
    // also keeps the inputs intact while they are being read.
    Matrix4x4 result;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            const float* l = lhs.Elements();
            const float* r = rhs.Elements();
            // Row of lhs times column of rhs; lhs steps by 4 and rhs by 1, because storage runs
            // down the columns. Row 0, column 1 is l[0]*r[4] + l[4]*r[5] + l[8]*r[6] + l[12]*r[7].
            // Applied to a column vector, the product acts as rhs first and lhs second.
            result.Elements()[row + column * 4] = l[row] * r[column * 4] + l[row + 4] * r[column * 4 + 1] +
                                                  l[row + 8] * r[column * 4 + 2] + l[row + 12] * r[column * 4 + 3];
        }
    }
    return result;
}

Vector4 Matrix4x4::op_MultiplyVector(Matrix4x4 m, Vector4 v)
{
    return Vector4{m.e00 * v.x + m.e01 * v.y + m.e02 * v.z + m.e03 * v.w, m.e10 * v.x + m.e11 * v.y + m.e12 * v.z + m.e13 * v.w,
                   m.e20 * v.x + m.e21 * v.y + m.e22 * v.z + m.e23 * v.w, m.e30 * v.x + m.e31 * v.y + m.e32 * v.z + m.e33 * v.w};
}

bool Matrix4x4::op_Equality(Matrix4x4 a, Matrix4x4 b)
{
    for (int c = 0; c < 4; ++c)
    {
        // Leaves the decision to Vector4's ==, column by column, and stops at the first mismatch.
        // Equals compares through FloatsEqual instead, so a change to one does not carry over to
        // the other.
        if (!(a.ColumnAt(c) == b.ColumnAt(c)))
            return false;
    }
    return true;
}

bool Matrix4x4::Equals(Ref<System::Object> other) const
{
    const Matrix4x4* m = UnboxedIfExactly<Matrix4x4>(other);
    // A null pointer from the unboxing ends the test before m is dereferenced.
    return m != nullptr && Vector4::FloatsEqual(Elements(), m->Elements(), 16);
}

int32_t Matrix4x4::GetHashCode() const
{
    const int32_t h0 = ColumnAt(0).GetHashCode(), h1 = ColumnAt(1).GetHashCode();
    const int32_t h2 = ColumnAt(2).GetHashCode(), h3 = ColumnAt(3).GetHashCode();
    // The different shifts make the order of the columns count, where a plain xor would give the
    // same hash after swapping two columns. Matrices that Equals accepts must hash alike, so keep
    // the two methods in step.
    return h0 ^ ShiftLeft(h1, 2) ^ ShiftRight(h2, 2) ^ ShiftRight(h3, 1);
}

Ref<System::String> Matrix4x4::ToString() const
{
    // The format call takes raw pointers, so this array holds the references to the boxes until it
    // returns.
    Ref<System::Object> boxes[16];
    System::Object* arguments[16];
    for (int i = 0; i < 16; ++i)
    {
        // i / 4 is the row and i % 4 the column: i = 6 reads (1, 2), which is e12 at flat index 9.
        // Walking Elements() in order would print the transpose.
        boxes[i] = BoxFloat(get_Item(i / 4, i % 4)); // row by row
        arguments[i] = boxes[i].Get();
    }
    // The count passed at the end must match the placeholders {0} to {15}. The last row ends with
    // a line break too.
    return Durnex::FormatComposite("{0:F5}\t{1:F5}\t{2:F5}\t{3:F5}\n{4:F5}\t{5:F5}\t{6:F5}\t{7:F5}\n"
                                   "{8:F5}\t{9:F5}\t{10:F5}\t{11:F5}\n{12:F5}\t{13:F5}\t{14:F5}\t{15:F5}\n",
                                   arguments, 16);
}

Ref<System::String> Matrix4x4::ToString(Ref<System::String> format) const
{
    Ref<System::String> texts[16];
    System::Object* arguments[16];
    for (int i = 0; i < 16; ++i)
    {
        // The number format is applied to each element here, so the composite text below needs
        // plain placeholders and its arguments are finished strings.
        texts[i] = Durnex::SingleToString(get_Item(i / 4, i % 4), format.Get());
        arguments[i] = texts[i].Get();
    }
    return Durnex::FormatComposite("{0}\t{1}\t{2}\t{3}\n{4}\t{5}\t{6}\t{7}\n{8}\t{9}\t{10}\t{11}\n{12}\t{13}\t{14}\t{15}\n", arguments,
                                   16);
}

// These share the slots of the public members but take references, so the engine works on the
// caller's storage without a copy.
Matrix4x4 Matrix4x4::INTERNAL_CALL_Inverse(Matrix4x4& m) { return Matrix4x4Calls::s_Inverse(&m); }
Matrix4x4 Matrix4x4::INTERNAL_CALL_Transpose(Matrix4x4& m) { return Matrix4x4Calls::s_Transpose(&m); }
bool Matrix4x4::INTERNAL_CALL_Invert(Matrix4x4& in, Matrix4x4& out) { return Matrix4x4Calls::s_Invert(&in, &out); }
Matrix4x4 Matrix4x4::INTERNAL_CALL_TRS(Vector3& position, Quaternion& rotation, Vector3& scale)
{
    return Matrix4x4Calls::s_TRS(&position, &rotation, &scale);
}

void RegisterMatrix4x4Class(Durnex::Image* image)
{
    using namespace Durnex;
    using Flat = float (Matrix4x4::*)(int32_t) const;
    using Cell = float (Matrix4x4::*)(int32_t, int32_t) const;
    using SetFlat = void (Matrix4x4::*)(int32_t, float);
    using SetCell = void (Matrix4x4::*)(int32_t, int32_t, float);
    using Text = Ref<System::String> (Matrix4x4::*)() const;
    using FormattedText = Ref<System::String> (Matrix4x4::*)(Ref<System::String>) const;
    // Hides the engine entry points from ordinary script code by marking them private.
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<Matrix4x4> builder(image, "OrvelEngine", "Matrix4x4");
    // Fields are listed in storage order, down each column, the same order as in the struct. Keep
    // the two lists aligned when editing.
    builder.Field("e00", &Matrix4x4::e00).Field("e10", &Matrix4x4::e10).Field("e20", &Matrix4x4::e20).Field("e30", &Matrix4x4::e30);
    builder.Field("e01", &Matrix4x4::e01).Field("e11", &Matrix4x4::e11).Field("e21", &Matrix4x4::e21).Field("e31", &Matrix4x4::e31);
    builder.Field("e02", &Matrix4x4::e02).Field("e12", &Matrix4x4::e12).Field("e22", &Matrix4x4::e22).Field("e32", &Matrix4x4::e32);
    builder.Field("e03", &Matrix4x4::e03).Field("e13", &Matrix4x4::e13).Field("e23", &Matrix4x4::e23).Field("e33", &Matrix4x4::e33);
    // The flat and cell accessors share one script name and are told apart by their parameters, as
    // are the two ToString forms. op_MultiplyVector is registered as op_Multiply as well, so
    // scripts see matrix-by-matrix and matrix-by-vector as overloads of one operator.
    builder.Method<static_cast<Flat>(&Matrix4x4::get_Item)>("get_Item")
        .Method<static_cast<SetFlat>(&Matrix4x4::set_Item)>("set_Item")
        .Method<static_cast<Cell>(&Matrix4x4::get_Item)>("get_Item")
        .Method<static_cast<SetCell>(&Matrix4x4::set_Item)>("set_Item")
        .Method<&Matrix4x4::ColumnAt>("ColumnAt")
        .Method<&Matrix4x4::SetColumnAt>("SetColumnAt")
        .Method<&Matrix4x4::RowAt>("RowAt")
        .Method<&Matrix4x4::SetRowAt>("SetRowAt")
        .Method<&Matrix4x4::ProjectPoint>("ProjectPoint")
        .Method<&Matrix4x4::TransformPointAffine>("TransformPointAffine")
        .Method<&Matrix4x4::TransformVectorLinear>("TransformVectorLinear")
        .Method<&Matrix4x4::ScalingMatrix>("ScalingMatrix")
        .Method<&Matrix4x4::get_zeroMatrix>("get_zeroMatrix")
        .Method<&Matrix4x4::get_identityMatrix>("get_identityMatrix")
        .Method<&Matrix4x4::InverseOf>("InverseOf")
        .Method<&Matrix4x4::get_inverseMatrix>("get_inverseMatrix")
        .Method<&Matrix4x4::TransposeOf>("TransposeOf")
        .Method<&Matrix4x4::get_transposed>("get_transposed")
        .Method<&Matrix4x4::TryInvert>("TryInvert")
        .Method<&Matrix4x4::get_isIdentity>("get_isIdentity")
        .Method<&Matrix4x4::PositionRotationScale>("PositionRotationScale")
        .Method<&Matrix4x4::SetPositionRotationScale>("SetPositionRotationScale")
        .Method<&Matrix4x4::Ortho>("Ortho")
        .Method<&Matrix4x4::Perspective>("Perspective")
        .Method<&Matrix4x4::op_Multiply>("op_Multiply")
        .Method<&Matrix4x4::op_MultiplyVector>("op_Multiply")
        .Method<&Matrix4x4::op_Equality>("op_Equality")
        .Method<&Matrix4x4::op_Inequality>("op_Inequality")
        .Method<&Matrix4x4::Equals>("Equals")
        .Method<&Matrix4x4::GetHashCode>("GetHashCode")
        .Method<static_cast<Text>(&Matrix4x4::ToString)>("ToString")
        .Method<static_cast<FormattedText>(&Matrix4x4::ToString)>("ToString")
        .Method<&Matrix4x4::INTERNAL_CALL_Inverse>("INTERNAL_CALL_Inverse", internal)
        .Method<&Matrix4x4::INTERNAL_CALL_Transpose>("INTERNAL_CALL_Transpose", internal)
        .Method<&Matrix4x4::INTERNAL_CALL_Invert>("INTERNAL_CALL_Invert", internal)
        .Method<&Matrix4x4::INTERNAL_CALL_TRS>("INTERNAL_CALL_TRS", internal)
        .Build();
}
} // namespace OrvelEngine
