#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

struct Quaternionf;

namespace OrvelEngine
{
// OrvelEngine.Quaternion: x, y, z, w as float32, laid out like the engine's
// Quaternionf. Angles are degrees here; the script calls take radians
// (the angle-axis call takes degrees). It has != but no ==.
struct Quaternion
{
    // Passed to and from the engine as its Quaternionf.
    typedef ::Quaternionf NativeValueType;

    float x, y, z, w;

    void ctor(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }

    static Quaternion get_identityRotation() { return Quaternion{0.0F, 0.0F, 0.0F, 1.0F}; }
    static float DotProduct(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static Quaternion FromAngleAxis(float angle, Vector3 axis);
    static Quaternion LookAlong(Vector3 forward, Vector3 up);
    static Quaternion LookAlong(Vector3 forward);
    // Rotations that go on to a script call arrive by reference: the local
    // copy handed over is then made in one piece, which the native side reads
    // back in one piece (a copy assembled from register halves stalls that read).
    static Quaternion SphericalInterpolate(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion SphericalInterpolateUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion TurnTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
    static Quaternion InverseOf(const Quaternion& q);
    static float AngleBetween(Quaternion a, Quaternion b);
    Vector3 get_eulerDegrees() const;
    static Quaternion FromEulerDegrees(float x, float y, float z);
    static Quaternion FromEulerDegrees(Vector3 euler);

    static Quaternion op_Multiply(Quaternion l, Quaternion r)
    {
        return Quaternion{l.w * r.x + l.x * r.w + l.y * r.z - l.z * r.y, l.w * r.y + l.y * r.w + l.z * r.x - l.x * r.z,
                          l.w * r.z + l.z * r.w + l.x * r.y - l.y * r.x, l.w * r.w - l.x * r.x - l.y * r.y - l.z * r.z};
    }
    // The vector turned by the rotation; a non-unit quaternion also scales.
    static Vector3 op_MultiplyVector(Quaternion q, Vector3 v)
    {
        const float X = q.x * 2.0F, Y = q.y * 2.0F, Z = q.z * 2.0F;
        const float xx = q.x * X, yy = q.y * Y, zz = q.z * Z;
        const float xy = q.x * Y, xz = q.x * Z, yz = q.y * Z;
        const float wx = q.w * X, wy = q.w * Y, wz = q.w * Z;
        return Vector3{(1.0F - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
                       (xy + wz) * v.x + (1.0F - (xx + zz)) * v.y + (yz - wx) * v.z,
                       (xz - wy) * v.x + (yz + wx) * v.y + (1.0F - (xx + yy)) * v.z};
    }
    static bool op_Inequality(Quaternion a, Quaternion b) { return DotProduct(a, b) <= 0.999999F; }

    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return Vector4::HashOf(x, y, z, w); }
    Ref<System::String> ToString() const { return Vector4::TextOf(x, y, z, w); }

    // The script calls behind the members above.
    static Quaternion INTERNAL_CALL_AngleAxis(float angle, Vector3& axis);
    static Quaternion INTERNAL_CALL_LookRotation(Vector3& forward, Vector3& up);
    static Quaternion INTERNAL_CALL_Slerp(Quaternion& a, Quaternion& b, float t);
    static Quaternion INTERNAL_CALL_UnclampedSlerp(Quaternion& a, Quaternion& b, float t);
    static Quaternion INTERNAL_CALL_Inverse(Quaternion& q);
    static Vector3 INTERNAL_CALL_Internal_ToEulerRad(Quaternion& q);
    static Quaternion INTERNAL_CALL_Internal_FromEulerRad(Vector3& euler);
};

inline Quaternion operator*(Quaternion l, Quaternion r) { return Quaternion::op_Multiply(l, r); }
inline Vector3 operator*(Quaternion q, Vector3 v) { return Quaternion::op_MultiplyVector(q, v); }
inline bool operator!=(Quaternion a, Quaternion b) { return Quaternion::op_Inequality(a, b); }
// Only != exists for rotations.
bool operator==(Quaternion, Quaternion) = delete;

void RegisterQuaternionClass(Durnex::Image* image);
} // namespace OrvelEngine
