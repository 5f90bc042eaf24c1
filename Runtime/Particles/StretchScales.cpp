/*
 * Sets non-finite factors to 0 through the caller's references in a first pass, then logs one
 * error per changed factor in a second.
 */
#include "Runtime/Particles/StretchScales.h"
#include <cmath>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

void TakeNonFiniteStretchScalesAsZero(const char* rendererClass, InstanceID renderer, float& cameraVelocityScale,
                                      float& velocityScale, float& lengthScale)
{
    const struct
    {
        float* value;
        const char* name;
    } scales[] = {{&cameraVelocityScale, "m_CameraVelocityScale"},
                  {&velocityScale, "m_VelocityScale"},
                  {&lengthScale, "m_LengthScale"}};
    // All are mended before the first error: a script log handler may
    // destroy the renderer that holds them.
    const char* mended[3];
    // Number of used entries in mended; if just the velocity scale is NaN it ends at 1 and one
    // error follows.
    int mendedCount = 0;
    for (const auto& scale : scales)
    {
        if (std::isfinite(*scale.value))
            continue;
        *scale.value = 0.0F;
        mended[mendedCount++] = scale.name;
    }
    // From here on the three references are not read, just the id and the collected names.
    for (int i = 0; i < mendedCount; ++i)
        ErrorStringObject(FormatString("%s: %s is not a finite number; it is taken as 0", rendererClass, mended[i]),
                          renderer);
}
