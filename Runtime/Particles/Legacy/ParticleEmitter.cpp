#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ParticleEmitter, nullptr, true)
