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
    for (const auto& scale : scales)
    {
        if (std::isfinite(*scale.value))
            continue;
        ErrorStringObject(FormatString("%s: %s is not a finite number; it is taken as 0", rendererClass, scale.name),
                          renderer);
        *scale.value = 0.0F;
    }
}
