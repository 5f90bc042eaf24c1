#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(EllipsoidParticleEmitter, &ProduceObject<EllipsoidParticleEmitter>, false)
