/*
 * Implements the rotation members that need the engine's maths and describes the Quaternion struct
 * to the script runtime. The public members convert between degrees and radians where the call
 * needs it, pass addresses of local copies and go through the slots in QuaternionCalls; the
 * INTERNAL_CALL members use the same slots with the caller's own storage. TurnTowards is built
 * from AngleBetween and SphericalInterpolateUnclamped, so a change to either one shifts its
 * result.
 */
#include "ScriptAPI/Quaternion.h"
#include <cmath>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/AngleUnits.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace QuaternionCalls
{
// A pointer parameter in the template matches an & in the name text, so the two have to be edited
// together.
SCRIPT_CALL_SLOT ScriptCall<Quaternion(float, Vector3*)> s_AngleAxis("OrvelEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Quaternion(Vector3*, Vector3*)> s_LookRotation(
    "OrvelEngine.Quaternion::INTERNAL_CALL_LookRotation(OrvelEngine.Vector3&,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<Quaternion(Quaternion*, Quaternion*, float)> s_Slerp(
    "OrvelEngine.Quaternion::INTERNAL_CALL_Slerp(OrvelEngine.Quaternion&,OrvelEngine.Quaternion&,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<Quaternion(Quaternion*, Quaternion*, float)> s_UnclampedSlerp(
    "OrvelEngine.Quaternion::INTERNAL_CALL_UnclampedSlerp(OrvelEngine.Quaternion&,OrvelEngine.Quaternion&,System.Single)");
SCRIPT_CALL_SLOT ScriptCall<Quaternion(Quaternion*)> s_Inverse("OrvelEngine.Quaternion::INTERNAL_CALL_Inverse(OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT ScriptCall<Vector3(Quaternion*)> s_ToEulerRad("OrvelEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(OrvelEngine.Quaternion&)");
SCRIPT_CALL_SLOT ScriptCall<Quaternion(Vector3*)> s_FromEulerRad("OrvelEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(OrvelEngine.Vector3&)");
} // namespace QuaternionCalls

Quaternion Quaternion::FromAngleAxis(float angle, Vector3 axis)
{
    // The angle goes through unconverted, unlike in the Euler members, because this call expects
    // degrees.
    return QuaternionCalls::s_AngleAxis(angle, &axis);
}

Quaternion Quaternion::LookAlong(Vector3 forward, Vector3 up)
{
    return QuaternionCalls::s_LookRotation(&forward, &up);
}

Quaternion Quaternion::LookAlong(Vector3 forward)
{
    // +Y serves as up when the caller gives none; it sits in a local because the call takes an
    // address.
    Vector3 up{0.0F, 1.0F, 0.0F};
    return QuaternionCalls::s_LookRotation(&forward, &up);
}

Quaternion Quaternion::SphericalInterpolate(const Quaternion& a, const Quaternion& b, float t)
{
    // The slot takes non-const pointers, so the const references are copied and the caller's
    // rotations stay out of the call's reach.
    Quaternion from = a, to = b;
    return QuaternionCalls::s_Slerp(&from, &to, t);
}

Quaternion Quaternion::SphericalInterpolateUnclamped(const Quaternion& a, const Quaternion& b, float t)
{
    // Here t may lie outside 0 to 1 and extrapolates, which TurnTowards relies on for negative
    // steps.
    Quaternion from = a, to = b;
    return QuaternionCalls::s_UnclampedSlerp(&from, &to, t);
}

// A negative maxDegrees turns away from `to`.
Quaternion Quaternion::TurnTowards(const Quaternion& from, const Quaternion& to, float maxDegrees)
{
    const float angle = AngleBetween(from, to);
    // Guards the division below. The angle is also 0 for q against -q, which are the same
    // rotation, and the result then takes the sign of `to`.
    if (angle == 0.0F)
        return to;
    const float ratio = maxDegrees / angle;
    // The cap at 1 stops the turn at `to`, and there is no lower limit. With 90 degrees between
    // the two, a maxDegrees of 30 gives 1/3, 180 gives 2 and is cut to 1, and -30 gives -1/3,
    // which the clamped call would not honour.
    return SphericalInterpolateUnclamped(from, to, ratio < 1.0F ? ratio : 1.0F);
}

Quaternion Quaternion::InverseOf(const Quaternion& q)
{
    Quaternion copy = q;
    return QuaternionCalls::s_Inverse(&copy);
}

float Quaternion::AngleBetween(Quaternion a, Quaternion b)
{
    // q and -q are the same rotation, so the sign is dropped, which keeps the angle within 0 to
    // 180 degrees.
    const float d = std::fabs(DotProduct(a, b));
    // For unit rotations the dot product is the cosine of half the angle, hence the doubling:
    // identity against a quarter turn gives about 0.7071, whose acos is 45 degrees, so the result
    // is 90. The cap keeps a product rounded to just above 1 from turning acos into NaN.
    return std::acos(d < 1.0F ? d : 1.0F) * 2.0F * kDegreesPerRadian;
}

Vector3 Quaternion::get_eulerDegrees() const
{
    Quaternion self = *this;
    // The call answers in radians and the whole vector is scaled, so pi / 2 comes out as 90.
    return QuaternionCalls::s_ToEulerRad(&self) * kDegreesPerRadian;
}

Quaternion Quaternion::FromEulerDegrees(float x, float y, float z)
{
    Vector3 radians{x * kRadiansPerDegree, y * kRadiansPerDegree, z * kRadiansPerDegree};
    return QuaternionCalls::s_FromEulerRad(&radians);
}

Quaternion Quaternion::FromEulerDegrees(Vector3 euler)
{
    // Converted before the call: (0, 180, 0) goes in as about (0, 3.1416, 0).
    Vector3 radians = euler * kRadiansPerDegree;
    return QuaternionCalls::s_FromEulerRad(&radians);
}

bool Quaternion::Equals(Ref<System::Object> other) const
{
    const Quaternion* q = UnboxedIfExactly<Quaternion>(other);
    // The null test must come first, as q is null when the types do not match. FloatsEqual gets
    // the address of x and a count of 4, so x, y, z and w must stay adjacent and in this order.
    return q != nullptr && Vector4::FloatsEqual(&x, &q->x, 4);
}

// These members forward the addresses they are given, with no local copy and no unit conversion.
Quaternion Quaternion::INTERNAL_CALL_AngleAxis(float angle, Vector3& axis) { return QuaternionCalls::s_AngleAxis(angle, &axis); }
Quaternion Quaternion::INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& up) { return QuaternionCalls::s_LookRotation(&forward, &up); }
Quaternion Quaternion::INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t) { return QuaternionCalls::s_Slerp(&a, &b, t); }
Quaternion Quaternion::INTERNAL_CALL_UnclampedSlerp(Quaternion& a, Quaternion& b, float t) { return QuaternionCalls::s_UnclampedSlerp(&a, &b, t); }
Quaternion Quaternion::INTERNAL_CALL_Inverse(Quaternion& q) { return QuaternionCalls::s_Inverse(&q); }
Vector3 Quaternion::INTERNAL_CALL_Internal_ToEulerRad(Quaternion& q) { return QuaternionCalls::s_ToEulerRad(&q); }
Quaternion Quaternion::INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler) { return QuaternionCalls::s_FromEulerRad(&euler); }

void RegisterQuaternionClass(Durnex::Image* image)
{
    using namespace Durnex;
    using Look = Quaternion (*)(Vector3, Vector3);
    using LookForward = Quaternion (*)(Vector3);
    using EulerFloats = Quaternion (*)(float, float, float);
    using EulerVector = Quaternion (*)(Vector3);
    // Registers the INTERNAL_CALL members as private, which leaves scripts the public members.
    const MemberOptions internal{.flags = kMethodPrivate};
    // LookAlong and FromEulerDegrees are overloaded, and the casts pick the overload each entry
    // registers. op_MultiplyVector also goes in as op_Multiply, so rotation times rotation and
    // rotation times vector are overloads of one script operator, told apart by parameter types.
    ClassBuilder<Quaternion>(image, "OrvelEngine", "Quaternion")
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Constructor<&Quaternion::ctor>()
        .Method<&Quaternion::get_identityRotation>("get_identityRotation")
        .Method<&Quaternion::DotProduct>("DotProduct")
        .Method<&Quaternion::FromAngleAxis>("FromAngleAxis")
        .Method<static_cast<Look>(&Quaternion::LookAlong)>("LookAlong")
        .Method<static_cast<LookForward>(&Quaternion::LookAlong)>("LookAlong")
        .Method<&Quaternion::SphericalInterpolate>("SphericalInterpolate")
        .Method<&Quaternion::SphericalInterpolateUnclamped>("SphericalInterpolateUnclamped")
        .Method<&Quaternion::TurnTowards>("TurnTowards")
        .Method<&Quaternion::InverseOf>("InverseOf")
        .Method<&Quaternion::AngleBetween>("AngleBetween")
        .Method<&Quaternion::get_eulerDegrees>("get_eulerDegrees")
        .Method<static_cast<EulerFloats>(&Quaternion::FromEulerDegrees)>("FromEulerDegrees")
        .Method<static_cast<EulerVector>(&Quaternion::FromEulerDegrees)>("FromEulerDegrees")
        .Method<&Quaternion::op_Multiply>("op_Multiply")
        .Method<&Quaternion::op_MultiplyVector>("op_Multiply")
        .Method<&Quaternion::op_Inequality>("op_Inequality")
        .Method<&Quaternion::Equals>("Equals")
        .Method<&Quaternion::GetHashCode>("GetHashCode")
        .Method<&Quaternion::ToString>("ToString")
        .Method<&Quaternion::INTERNAL_CALL_AngleAxis>("INTERNAL_CALL_AngleAxis", internal)
        .Method<&Quaternion::INTERNAL_CALL_LookRotation>("INTERNAL_CALL_LookRotation", internal)
        .Method<&Quaternion::INTERNAL_CALL_Slerp>("INTERNAL_CALL_Slerp", internal)
        .Method<&Quaternion::INTERNAL_CALL_UnclampedSlerp>("INTERNAL_CALL_UnclampedSlerp", internal)
        .Method<&Quaternion::INTERNAL_CALL_Inverse>("INTERNAL_CALL_Inverse", internal)
        .Method<&Quaternion::INTERNAL_CALL_Internal_ToEulerRad>("INTERNAL_CALL_Internal_ToEulerRad", internal)
        .Method<&Quaternion::INTERNAL_CALL_Internal_FromEulerRad>("INTERNAL_CALL_Internal_FromEulerRad", internal)
        .Build();
}
} // namespace OrvelEngine
