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

// A lone half of a UTF-16 surrogate pair converts to three bytes that are no
// UTF-8 (ED A0..BF xx): a text kept with them would not convert back to a
// script string and would come back empty. Each such sequence becomes
// U+FFFD, which has the same length.
inline void ReplaceLoneSurrogates(std::string& text)
{
    for (size_t i = 0; i + 2 < text.size(); ++i)
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        const auto second = static_cast<unsigned char>(text[i + 1]);
        const auto third = static_cast<unsigned char>(text[i + 2]);
        if (lead == 0xED && second >= 0xA0 && second <= 0xBF && third >= 0x80 && third <= 0xBF)
        {
            text[i] = static_cast<char>(0xEF);
            text[i + 1] = static_cast<char>(0xBF);
            text[i + 2] = static_cast<char>(0xBD);
            i += 2;
        }
    }
}

// Engine names (of objects, components, layers) are C strings and never hold
// a NUL. A name a script looks up with one inside names nothing: the lookup
// must not find what comes before the NUL instead.
inline bool LookupNameHoldsNul(std::string_view name)
{
    return name.find('\0') != std::string_view::npos;
}
