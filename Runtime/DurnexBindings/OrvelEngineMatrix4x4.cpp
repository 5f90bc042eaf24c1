// Native bodies of OrvelEngine.Matrix4x4 (stored column by column).
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

// Matrix calls from scripts land here as small functions that keep no state: a matrix is read
// through a pointer, and the result goes back by value or through an out pointer with a success
// flag. Scripts can reach them once the register function at the end has tied each one to its
// script name. The check fixes the layout both sides share: 16 floats of 4 bytes, 64 bytes in all.
static_assert(sizeof(Matrix4x4f) == 64 && std::is_trivially_copyable_v<Matrix4x4f>, "Matrix4x4 crosses as sixteen floats");

namespace
{
Matrix4x4f Matrix4x4_Inverse(const Matrix4x4f* m)
{
    // A singular matrix leaves the zero matrix behind.
    Matrix4x4f result = *m;
    // The copy is source and destination at once. Whether an inverse existed is not reported from
    // here; Matrix4x4_Invert returns that flag.
    result.InvertGeneral(result);
    return result;
}

Matrix4x4f Matrix4x4_Transpose(const Matrix4x4f* m)
{
    // Works on a copy, because Transpose changes the matrix in place and the caller's one is
    // const.
    Matrix4x4f result = *m;
    result.Transpose();
    return result;
}

bool Matrix4x4_Invert(const Matrix4x4f* in, Matrix4x4f* out)
{
    return in->InvertGeneral(*out);
}

bool Matrix4x4_get_isIdentity(const Matrix4x4f* self)
{
    return self->IsIdentity(1e-5F);
}

Matrix4x4f Matrix4x4_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale)
{
    Matrix4x4f result;
    result.MakePositionRotationScale(*position, *rotation, *scale);
    return result;
}

Matrix4x4f Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.MakeOrthographic(left, right, bottom, top, zNear, zFar);
    return result;
}

Matrix4x4f Matrix4x4_Perspective(float fieldOfView, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.MakePerspective(fieldOfView, aspect, zNear, zFar);
    return result;
}
} // namespace

void RegisterOrvelEngineMatrix4x4Bindings()
{
    RegisterInternalCall("OrvelEngine.Matrix4x4::INTERNAL_CALL_Inverse", &Matrix4x4_Inverse);
    RegisterInternalCall("OrvelEngine.Matrix4x4::INTERNAL_CALL_Transpose", &Matrix4x4_Transpose);
    RegisterInternalCall("OrvelEngine.Matrix4x4::INTERNAL_CALL_Invert", &Matrix4x4_Invert);
    RegisterInternalCall("OrvelEngine.Matrix4x4::get_isIdentity", &Matrix4x4_get_isIdentity);
    RegisterInternalCall("OrvelEngine.Matrix4x4::INTERNAL_CALL_TRS", &Matrix4x4_TRS);
    RegisterInternalCall("OrvelEngine.Matrix4x4::Ortho", &Matrix4x4_Ortho);
    RegisterInternalCall("OrvelEngine.Matrix4x4::Perspective", &Matrix4x4_Perspective);
}
