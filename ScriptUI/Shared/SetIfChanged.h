#pragma once
#include <cmath>
#include <cstring>
#include <type_traits>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "ScriptAPI/MathValues.h"

// The set-if-changed operations through which UI property setters store a
// value: each stores only when the value differs and answers whether it
// stored, so a setter acts only on a real change.
namespace ScriptUI
{
// Colours: any channel differs (exact comparison).
inline bool SetIfChanged(OrvelEngine::Color& stored, OrvelEngine::Color value)
{
    if (stored.r == value.r && stored.g == value.g && stored.b == value.b && stored.a == value.a)
        return false;
    stored = value;
    return true;
}

// References: none to none is no change; otherwise the stored object's own
// equality decides.
template<class T>
bool SetIfChanged(Durnex::Ref<T>& stored, Durnex::Ref<T> value)
{
    System::Object* current = stored.Get();
    System::Object* next = value.Get();
    if (current == nullptr && next == nullptr)
        return false;
    if (current != nullptr && current->Equals(next))
        return false;
    stored = value;
    return true;
}

namespace Detail
{
template<class T>
bool SameValue(const T& a, const T& b)
{
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
        return a == b;
    else if constexpr (std::is_same_v<T, OrvelEngine::Vector2>)
        return a.x == b.x && a.y == b.y; // component by component, exactly
    else if constexpr (requires { a == b; })
        return a == b;
    else
    {
        static_assert(std::is_trivially_copyable_v<T>, "records compare field by field");
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
}
} // namespace Detail

// Values: bool, integers, floats (NaN equals NaN), enumerations and value
// records (as whole values).
template<class T>
    requires(!std::is_same_v<T, OrvelEngine::Color>)
bool SetIfChanged(T& stored, T value)
{
    if (Detail::SameValue(stored, value))
        return false;
    stored = value;
    return true;
}

// The layout groups' form: a change is stored and marks the group's layout dirty.
template<class Group, class T>
void SetLayoutProperty(Group& group, T& stored, T value)
{
    if (SetIfChanged(stored, value))
        group.MarkLayoutDirty();
}
} // namespace ScriptUI
