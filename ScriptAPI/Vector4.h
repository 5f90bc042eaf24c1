/*
 * Defines the script-side four-float vector as an aggregate, with most of its small operations
 * inline. Length, squared length and tolerant equality all come down to DotProduct, so a change
 * there reaches each of them. The hash, text and comparison helpers are static and take loose
 * floats, which lets other types made of four floats call them without building a Vector4.
 */
#pragma once
#include <cmath>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector3.h"

struct Vector4f;

namespace OrvelEngine
{
// OrvelEngine.Vector4: four float32, laid out like the engine's Vector4f.
// It has == but no !=.
struct Vector4
{
    // Passed to and from the engine as its Vector4f.
    typedef ::Vector4f NativeValueType;

    // The order matters twice: indexed access counts from x, and the brace initializers below fill
    // the fields by position.
    float x, y, z, w;

    void ctor(float inX, float inY, float inZ, float inW)
    {
        x = inX;
        y = inY;
        z = inZ;
        w = inW;
    }
    // Leaves no field unset: z and w become 0.
    void ctor(float inX, float inY) { ctor(inX, inY, 0.0F, 0.0F); }

    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);

    static float DotProduct(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static float LengthSquaredOf(Vector4 v) { return DotProduct(v, v); }
    float get_length() const { return std::sqrt(LengthSquaredOf(*this)); }
    float get_lengthSquared() const { return LengthSquaredOf(*this); }
    static Vector4 get_zeroVector() { return Vector4{0.0F, 0.0F, 0.0F, 0.0F}; }

    static Vector4 op_Subtraction(Vector4 a, Vector4 b) { return Vector4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
    static Vector4 op_Division(Vector4 v, float s) { return Vector4{v.x / s, v.y / s, v.z / s, v.w / s}; }
    // The w difference counts as much as the other three, and the limit is a squared distance,
    // shared by name with Vector3.
    static bool op_Equality(Vector4 a, Vector4 b) { return LengthSquaredOf(op_Subtraction(a, b)) < kEqualitySquaredDistance; }
    // Drops w without dividing by it, so (2, 4, 6, 2) becomes (2, 4, 6).
    static Vector3 ToVector3(Vector4 v) { return Vector3{v.x, v.y, v.z}; }

    bool Equals(Ref<System::Object> other) const;
    int32_t GetHashCode() const { return HashOf(x, y, z, w); }
    Ref<System::String> ToString() const { return TextOf(x, y, z, w); }

    // The hash and the text form that the four-float types share.
    static int32_t HashOf(float x, float y, float z, float w)
    {
        // The different shifts make the order of the components matter, so swapped values usually
        // hash differently. If the component hashes were 8, 1, 4 and 2, the terms would be 8, 4, 1
        // and 1, and the result 12.
        return FloatHash(x) ^ ShiftLeft(FloatHash(y), 2) ^ ShiftRight(FloatHash(z), 2) ^ ShiftRight(FloatHash(w), 1);
    }
    static Ref<System::String> TextOf(float x, float y, float z, float w);
    static bool FloatsEqual(const float* a, const float* b, int count)
    {
        // Stops at the first pair that differs; a count of 0 gives true. Both arrays must hold at
        // least count floats.
        for (int i = 0; i < count; ++i)
        {
            if (!Durnex::SingleEquals(a[i], b[i]))
                return false;
        }
        return true;
    }
};

inline Vector4 operator-(Vector4 a, Vector4 b) { return Vector4::op_Subtraction(a, b); }
inline Vector4 operator/(Vector4 v, float s) { return Vector4::op_Division(v, s); }
inline bool operator==(Vector4 a, Vector4 b) { return Vector4::op_Equality(a, b); }
// Vector4 has no != of its own (and none rewritten from ==).
bool operator!=(Vector4, Vector4) = delete;

void RegisterVector4Class(Durnex::Image* image);
} // namespace OrvelEngine
