/*
 * Defines a two-component value type whose arithmetic is inline and works on copies. Apart from
 * direct writes to the fields, a vector changes only through ctor, set_Item and NormalizeInPlace;
 * the other functions return new values. The C++ operators at the end forward to the op_
 * functions, which are also the ones registered for scripts, so both sides share one arithmetic.
 */
#pragma once
#include <cmath>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector3.h"

struct Vector2f;

namespace OrvelEngine
{
// OrvelEngine.Vector2: two float32, laid out like the engine's Vector2f.
struct Vector2
{
    // Passed to and from the engine as its Vector2f.
    typedef ::Vector2f NativeValueType;

    // The order and the float type are part of the layout shared with the engine's struct; another
    // field or a swap would break passing it across.
    float x, y;

    void ctor(float inX, float inY)
    {
        x = inX;
        y = inY;
    }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static Vector2 MultiplyComponents(Vector2 a, Vector2 b) { return Vector2{a.x * b.x, a.y * b.y}; }
    void NormalizeInPlace() { *this = get_unitDirection(); }
    Vector2 get_unitDirection() const
    {
        const float length = get_length();
        // (3, 4) has length 5 and gives (0.6, 0.8). The test also keeps a zero vector from being
        // divided by zero.
        if (length > kNormalizeEpsilon)
            return Vector2{x / length, y / length};
        return Vector2{0.0F, 0.0F};
    }
    static float DotProduct(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    float get_length() const { return std::sqrt(x * x + y * y); }
    float get_lengthSquared() const { return x * x + y * y; }
    static float LengthSquaredOf(Vector2 v) { return v.x * v.x + v.y * v.y; }
    static float AngleBetween(Vector2 from, Vector2 to);

    static Vector2 get_zeroVector() { return Vector2{0.0F, 0.0F}; }
    static Vector2 get_allOnes() { return Vector2{1.0F, 1.0F}; }
    static Vector2 get_axisX() { return Vector2{1.0F, 0.0F}; }
    static Vector2 get_axisY() { return Vector2{0.0F, 1.0F}; }

    static Vector2 op_Addition(Vector2 a, Vector2 b) { return Vector2{a.x + b.x, a.y + b.y}; }
    static Vector2 op_Subtraction(Vector2 a, Vector2 b) { return Vector2{a.x - b.x, a.y - b.y}; }
    static Vector2 op_UnaryNegation(Vector2 a) { return Vector2{-a.x, -a.y}; }
    static Vector2 op_Multiply(Vector2 v, float s) { return Vector2{v.x * s, v.y * s}; }
    // There is no zero check: a zero divisor follows float rules and yields infinities or NaN
    // instead of raising.
    static Vector2 op_Division(Vector2 v, float s) { return Vector2{v.x / s, v.y / s}; }
    // Compares squared distances, which saves the root. (0, 0) and (0.000005, 0) are 2.5e-11 apart
    // in squares and count as equal; with 0.00002 it is 4e-10 and they do not. op_Inequality uses
    // the same bound, so change the two together.
    static bool op_Equality(Vector2 a, Vector2 b) { return LengthSquaredOf(op_Subtraction(a, b)) < kEqualitySquaredDistance; }
    static bool op_Inequality(Vector2 a, Vector2 b) { return LengthSquaredOf(op_Subtraction(a, b)) >= kEqualitySquaredDistance; }

    // z is dropped, so (1, 2, 3) comes back from a round trip through ToVector3 as (1, 2, 0).
    static Vector2 FromVector3(Vector3 v) { return Vector2{v.x, v.y}; }
    static Vector3 ToVector3(Vector2 v) { return Vector3{v.x, v.y, 0.0F}; }

    bool Equals(Ref<System::Object> other) const;
    // The shift makes the order of the components count: (1, 2) hashes to 0x3F800000 and (2, 1) to
    // 0xBE000000.
    int32_t GetHashCode() const { return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2); }
    Ref<System::String> ToString() const;
};

inline Vector2 operator+(Vector2 a, Vector2 b) { return Vector2::op_Addition(a, b); }
inline Vector2 operator-(Vector2 a, Vector2 b) { return Vector2::op_Subtraction(a, b); }
inline Vector2 operator-(Vector2 a) { return Vector2::op_UnaryNegation(a); }
inline Vector2 operator*(Vector2 v, float s) { return Vector2::op_Multiply(v, s); }
inline Vector2 operator/(Vector2 v, float s) { return Vector2::op_Division(v, s); }
inline bool operator==(Vector2 a, Vector2 b) { return Vector2::op_Equality(a, b); }
inline bool operator!=(Vector2 a, Vector2 b) { return Vector2::op_Inequality(a, b); }

void RegisterVector2Class(Durnex::Image* image);
} // namespace OrvelEngine
