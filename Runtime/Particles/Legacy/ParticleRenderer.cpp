#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ParticleRenderer, &ProduceObject<ParticleRenderer>, false)
