#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// Rules the math value types share: the hash of a component, the vector
// normalising threshold, exact-type equality and the float-to-int
// conversion of script code.
namespace OrvelEngine
{
using Durnex::Ref;

// The 32-bit pattern of a float read as a signed int32.
inline int32_t FloatHash(float value)
{
    return std::bit_cast<int32_t>(value);
}
// Shifts on int32 as script code has them: << drops the high bits, >> is arithmetic.
inline int32_t ShiftLeft(int32_t value, int bits)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value) << bits);
}
inline int32_t ShiftRight(int32_t value, int bits)
{
    return value >> bits;
}

// Below this length a vector has no direction and normalises to zero.
constexpr float kNormalizeEpsilon = 1e-5F;
// The float square of 1e-5: vectors closer than this are ==.
constexpr float kEqualitySquaredDistance = 9.9999994e-11F;

// Float to int32 as script code converts: toward zero, saturating at the
// bounds, NaN gives 0.
inline int32_t SaturatingToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The boxed value of exactly this value class, or null.
template<class V>
const V* UnboxedIfExactly(const Ref<System::Object>& other)
{
    System::Object* object = other.Get();
    if (object == nullptr || Durnex::ObjectClass(object) != Durnex::ClassOf<V>())
        return nullptr;
    return static_cast<const V*>(static_cast<const void*>(reinterpret_cast<const uint8_t*>(object) + 16));
}

inline Ref<System::Object> BoxFloat(float value)
{
    return Durnex::Box(value);
}
} // namespace OrvelEngine
