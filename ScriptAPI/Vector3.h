/*
 * Defines the script-side three-float vector as a plain aggregate whose operations mostly take
 * their arguments by value and return a new vector. Lengths, distances and normalization build on
 * one another through a few static helpers, and the C++ operators at the end forward to the op_
 * methods, so the arithmetic is written in one place. There is no shared state, and no call order
 * is needed beyond filling the fields.
 */
#pragma once
#include <cmath>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/ValueTypeSupport.h"

// The forward declaration is enough for the typedef below, which needs no complete type.
struct Vector3f;

namespace OrvelEngine
{
// OrvelEngine.Vector3: three float32, laid out like the engine's Vector3f.
// Script code builds one with Vector3{x, y, z}.
struct Vector3
{
    // Passed to and from the engine as its Vector3f.
    typedef ::Vector3f NativeValueType;

    float x, y, z;

    // An ordinary method, not a C++ constructor, so the struct stays an aggregate and Vector3{x,
    // y, z} keeps working. Declaring a real constructor would end that.
    void ctor(float inX, float inY, float inZ)
    {
        x = inX;
        y = inY;
        z = inZ;
    }
    void ctor(float inX, float inY) { ctor(inX, inY, 0.0F); }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector3 InterpolateClamped(Vector3 a, Vector3 b, float t);
    static Vector3 SphericalInterpolate(Vector3 a, Vector3 b, float t);
    static Vector3 SmoothApproach(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime);
    // velocity is taken by non-const reference, so the call can write back into the caller's
    // variable, while the other arguments are copies.
    static Vector3 SmoothApproach(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed, float deltaTime);
    static Vector3 MultiplyComponents(Vector3 a, Vector3 b) { return Vector3{a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 UnitDirectionOf(Vector3 v)
    {
        const float length = LengthOf(v);
        // Tiny and zero vectors skip the division, so a zero length never reaches it. For (3, 0,
        // 4) the length is 5 and the result (0.6, 0, 0.8), provided 5 exceeds the epsilon.
        if (length > kNormalizeEpsilon)
            return Vector3{v.x / length, v.y / length, v.z / length};
        // The fallback has length 0, so callers cannot assume that a direction always has length
        // 1.
        return Vector3{0.0F, 0.0F, 0.0F};
    }
    // The argument is a copy of this vector, so no field is overwritten while the length or a
    // quotient still needs it.
    void NormalizeInPlace() { *this = UnitDirectionOf(*this); }
    Vector3 get_unitDirection() const { return UnitDirectionOf(*this); }
    static float DotProduct(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // For (1, 2, 3) and (1, 5, 7) the difference is (0, -3, -4), whose length is 5.
    static float DistanceBetween(Vector3 a, Vector3 b) { return LengthOf(Vector3{a.x - b.x, a.y - b.y, a.z - b.z}); }
    static Vector3 ClampLength(Vector3 v, float maxLength);
    static float LengthOf(Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
    float get_length() const { return LengthOf(*this); }
    // Leaves out the square root, so the result must be compared with a squared limit: 25, not 5.
    static float LengthSquaredOf(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
    float get_lengthSquared() const { return LengthSquaredOf(*this); }
    static Vector3 ComponentMin(Vector3 a, Vector3 b)
    {
        // Chooses per component, so the result may equal neither input: (1, 5, 3) and (4, 2, 3)
        // give (1, 2, 3). A comparison that is false, as with a tie or a NaN, takes b's component.
        return Vector3{a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static Vector3 ComponentMax(Vector3 a, Vector3 b)
    {
        return Vector3{a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }

    static Vector3 get_zeroVector() { return Vector3{0.0F, 0.0F, 0.0F}; }
    static Vector3 get_allOnes() { return Vector3{1.0F, 1.0F, 1.0F}; }
    static Vector3 get_axisX() { return Vector3{1.0F, 0.0F, 0.0F}; }
    static Vector3 get_negativeX() { return Vector3{-1.0F, 0.0F, 0.0F}; }
    static Vector3 get_up() { return Vector3{0.0F, 1.0F, 0.0F}; }
    static Vector3 get_negativeY() { return Vector3{0.0F, -1.0F, 0.0F}; }
    static Vector3 get_axisZ() { return Vector3{0.0F, 0.0F, 1.0F}; }
    static Vector3 get_negativeZ() { return Vector3{0.0F, 0.0F, -1.0F}; }

    static Vector3 op_Addition(Vector3 a, Vector3 b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 op_Subtraction(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 op_UnaryNegation(Vector3 a) { return Vector3{-a.x, -a.y, -a.z}; }
    static Vector3 op_Multiply(Vector3 v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }
    static Vector3 op_MultiplyScalarFirst(float s, Vector3 v) { return Vector3{v.x * s, v.y * s, v.z * s}; }
    // The divisor is not checked: under IEEE rules a zero s turns nonzero components into
    // infinities and zero components into NaN.
    static Vector3 op_Division(Vector3 v, float s) { return Vector3{v.x / s, v.y / s, v.z / s}; }
    // Equality within a tolerance, measured as squared distance. It is not transitive: a can equal
    // b and b equal c while a and c lie too far apart, so it does not suit grouping or keys.
    static bool op_Equality(Vector3 a, Vector3 b) { return LengthSquaredOf(op_Subtraction(a, b)) < kEqualitySquaredDistance; }
    // Uses the same limit as op_Equality with the opposite comparison; the two must change
    // together, or a pair could be both equal and unequal.
    static bool op_Inequality(Vector3 a, Vector3 b) { return LengthSquaredOf(op_Subtraction(a, b)) >= kEqualitySquaredDistance; }

    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const;
    Ref<System::String> ToString() const;
    Ref<System::String> ToString(Ref<System::String> format) const;

    // The script call behind SphericalInterpolate.
    static Vector3 INTERNAL_CALL_Slerp(Vector3& from, Vector3& to, float t);
};

inline Vector3 operator+(Vector3 a, Vector3 b) { return Vector3::op_Addition(a, b); }
inline Vector3 operator-(Vector3 a, Vector3 b) { return Vector3::op_Subtraction(a, b); }
inline Vector3 operator-(Vector3 a) { return Vector3::op_UnaryNegation(a); }
inline Vector3 operator*(Vector3 v, float s) { return Vector3::op_Multiply(v, s); }
inline Vector3 operator*(float s, Vector3 v) { return Vector3::op_MultiplyScalarFirst(s, v); }
inline Vector3 operator/(Vector3 v, float s) { return Vector3::op_Division(v, s); }
inline bool operator==(Vector3 a, Vector3 b) { return Vector3::op_Equality(a, b); }
inline bool operator!=(Vector3 a, Vector3 b) { return Vector3::op_Inequality(a, b); }

void RegisterVector3Class(Durnex::Image* image);
} // namespace OrvelEngine
