#pragma once
// What the light code of this module (lights, their culling and the forward
// renderer's light lists) shares.
#include "Runtime/Core/Math.h"

// The error for a light whose type the renderer does not draw.
inline constexpr const char* kUnsupportedLightType = "Unsupported light type";

// How bright a light's colour counts when lights are ranked by importance.
inline float LightColorLuminance(const ColorRGBA& c)
{
    return 0.3F * c.r + 0.59F * c.g + 0.11F * c.b;
}
