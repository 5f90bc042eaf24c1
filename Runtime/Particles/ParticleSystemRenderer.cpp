#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ParticleSystemRenderer, &ProduceObject<ParticleSystemRenderer>, false)
