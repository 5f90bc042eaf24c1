#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(WorldParticleCollider, &ProduceObject<WorldParticleCollider>, false)
