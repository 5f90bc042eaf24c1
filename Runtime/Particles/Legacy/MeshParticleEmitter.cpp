#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MeshParticleEmitter, &ProduceObject<MeshParticleEmitter>, false)
