// Native bodies of OrvelEngine.Quaternion. Angles arrive in radians, except
// the angle-axis call's, which arrives in degrees.
#include <cmath>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

// Builds, blends and converts rotations for scripts without keeping any state; quaternions cross
// as x, y, z, w, four floats returned by value, which the check here guards. Input that defines no
// rotation, such as an axis, view direction or quaternion of almost no length, gives the identity
// (0, 0, 0, 1) instead of a division by nearly zero.
static_assert(sizeof(Quaternionf) == 16 && kCrossesByValue<Quaternionf>, "Quaternion crosses as four floats");

namespace
{
Quaternionf Quaternion_AngleAxis(float angle, const Vector3f* axis)
{
    const float length = Magnitude(*axis);
    // Written as a negated "greater than" so that a NaN length also ends in the identity.
    if (!(length > 1e-6F))
        return Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
    // Degrees to half the angle in radians: 90 becomes about 0.785, and around +z the result is
    // about (0, 0, 0.707, 0.707).
    const float half = angle / 360.0F * 2.0F * 3.1415927F * 0.5F;
    const Vector3f unit = *axis / length;
    const float s = std::sin(half);
    return Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(half));
}

Quaternionf Quaternion_LookRotation(const Vector3f* forward, const Vector3f* up)
{
    Quaternionf result(0.0F, 0.0F, 0.0F, 1.0F);
    if (QuaternionFromLook(*forward, *up, result))
        return result;
    // The length of forward tells the two failures apart: above 1e-5 there is still a direction to
    // look along, otherwise only the message and the identity remain.
    const float length = Magnitude(*forward);
    if (length > 1e-5F)
    {
        // Up along the view: still look along it, by the shortest arc from +z.
        Matrix3x3f m;
        FromToRotation(Vector3f(0.0F, 0.0F, 1.0F), *forward / length, m);
        return QuaternionFromRotationMatrix(m);
    }
    LogMessage("Look rotation viewing vector is zero", 0, "", 70, 4, 0, 0);
    return Quaternionf(0.0F, 0.0F, 0.0F, 1.0F);
}

Quaternionf Quaternion_Slerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    // The clamp is the only difference from Quaternion_UnclampedSlerp, which passes t on as it is.
    return Slerp(*a, *b, ClampBlendParameter(t));
}

Quaternionf Quaternion_UnclampedSlerp(const Quaternionf* a, const Quaternionf* b, float t)
{
    return Slerp(*a, *b, t);
}

Quaternionf Quaternion_Inverse(const Quaternionf* q)
{
    // The conjugate equals the inverse for unit quaternions only, so callers must pass one of
    // length 1.
    return Conjugate(*q);
}

Vector3f Quaternion_Internal_ToEulerRad(const Quaternionf* q)
{
    const float length = Magnitude(*q);
    // Scaled to length 1 before the angles are taken: (0, 0, 0, 2) becomes (0, 0, 0, 1).
    const Quaternionf unit = length < 1e-5F ? Quaternionf(0.0F, 0.0F, 0.0F, 1.0F) : *q / length;
    return EulerFromQuaternion(unit);
}

Quaternionf Quaternion_Internal_FromEulerRad(const Vector3f* euler)
{
    return QuaternionFromEuler(*euler);
}
} // namespace

void RegisterOrvelEngineQuaternionBindings()
{
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_AngleAxis", &Quaternion_AngleAxis);
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_LookRotation", &Quaternion_LookRotation);
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_Slerp", &Quaternion_Slerp);
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp", &Quaternion_UnclampedSlerp);
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_Inverse", &Quaternion_Inverse);
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad",
                         &Quaternion_Internal_ToEulerRad);
    RegisterInternalCall("OrvelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad",
                         &Quaternion_Internal_FromEulerRad);
}
