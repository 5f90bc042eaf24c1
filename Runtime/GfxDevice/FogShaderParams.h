#pragma once
// The fog parameters shaders read, the same on every device: the exponential
// densities (over ln 2 and its root) and, for linear fog, the scale and
// offset of saturate(depth * z + w).
#include <cmath>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

inline Vector4f FogShaderParams(const GfxFogParams& fog, int mode)
{
    float z = 0.0F;
    float w = 0.0F;
    if (mode == 1)
    {
        const float range = fog.end - fog.start;
        const float inverse = std::fabs(range) > 0.0001F ? 1.0F / range : 0.0F;
        z = -inverse;
        // An endless range fogs nothing; end x 0 would be NaN in the shader.
        w = std::isinf(fog.end) && std::isfinite(fog.start) ? 1.0F : fog.end * inverse;
        // Ends that are no number, or endless on both sides, fog nothing too.
        if (std::isnan(range) || !std::isfinite(z) || !std::isfinite(w))
        {
            z = 0.0F;
            w = 1.0F;
        }
    }
    return Vector4f(fog.density * 1.2011224F, fog.density * 1.442695F, z, w);
}
