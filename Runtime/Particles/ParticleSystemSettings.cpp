#include "Runtime/Particles/ParticleSystemSettings.h"

void ParticleSystemSettings::Validate()
{
    // Comparisons a NaN fails fall to the lower bound. A value in range is
    // left as it is, not stored again: this runs before every update too.
    if (!(lengthInSec >= 0.1F))
        lengthInSec = 0.1F;
    else if (lengthInSec > 100000.0F)
        lengthInSec = 100000.0F;
    if (!(startDelay >= 0.0F))
        startDelay = 0.0F;
    if (!(speed >= 0.0F))
        speed = 0.0F;
}
