#include "Runtime/Particles/ParticleSystemSettings.h"
#include <algorithm>

void ParticleSystemSettings::Validate()
{
    // Comparisons a NaN fails fall to the lower bound.
    lengthInSec = lengthInSec >= 0.1F ? std::min(lengthInSec, 100000.0F) : 0.1F;
    startDelay = startDelay >= 0.0F ? startDelay : 0.0F;
    speed = speed >= 0.0F ? speed : 0.0F;
}
