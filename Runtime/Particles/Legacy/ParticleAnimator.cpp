#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ParticleAnimator, &ProduceObject<ParticleAnimator>, false)
