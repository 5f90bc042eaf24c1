/*
 * Runs RegisterClassCallbacks once for the emitters, animator, collider, renderers, wind zone and
 * particle system named below, so that a single call covers them. It keeps no state of its own; a
 * further particle class needs its header included here and its own call in the function.
 */
#include "Runtime/Particles/ParticlesClasses.h"
#include "Runtime/Particles/Legacy/EllipsoidParticleEmitter.h"
#include "Runtime/Particles/Legacy/MeshParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleAnimator.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Particles/Legacy/ParticleRenderer.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/LineRenderer.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/TrailRenderer.h"
#include "Runtime/Particles/WindZone.h"

// The calls are unconditional: running this twice would run each class's registration twice.
void RegisterParticlesClasses()
{
    ParticleAnimator::RegisterClassCallbacks();
    EllipsoidParticleEmitter::RegisterClassCallbacks();
    ParticleRenderer::RegisterClassCallbacks();
    WorldParticleCollider::RegisterClassCallbacks();
    MeshParticleEmitter::RegisterClassCallbacks();
    ParticleEmitter::RegisterClassCallbacks();
    TrailRenderer::RegisterClassCallbacks();
    LineRenderer::RegisterClassCallbacks();
    WindZone::RegisterClassCallbacks();
    ParticleSystem::RegisterClassCallbacks();
    ParticleSystemRenderer::RegisterClassCallbacks();
}
