#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include "Runtime/BaseObject/Objects.h"

// Helpers shared by the binding files.

// The camera's class, looked up by the camera shortcuts of components and
// game objects.
inline constexpr ClassID kCameraClassID = 20;

// Script time parameters of the clamped blends: above 1 gives 1, then below
// 0 gives 0; NaN passes unchanged.
inline float ClampBlendParameter(float t)
{
    if (t > 1.0F)
        t = 1.0F;
    if (t < 0.0F)
        t = 0.0F;
    return t;
}

// Values cross the boundary in the script layout: plain data only.
template<class T>
constexpr bool kCrossesByValue = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T>;

// Engine names (of objects, components, layers) are C strings and never hold
// a NUL. A name a script looks up with one inside names nothing: the lookup
// must not find what comes before the NUL instead.
inline bool LookupNameHoldsNul(std::string_view name)
{
    return name.find('\0') != std::string_view::npos;
}
