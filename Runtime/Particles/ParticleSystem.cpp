#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ParticleSystem, &ProduceObject<ParticleSystem>, false)
