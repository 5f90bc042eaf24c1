#pragma once
#include <cstdint>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Particles/Legacy/LegacyParticle.h"

// Bounces the legacy emitter's particles off the scene's 3D colliders: each
// moving particle's last step is cast as a ray; a hit puts it back on the
// surface, reflects and scales its velocity, optionally tells both game
// objects ("OnParticleCollision"), takes energy, and may kill it.
class WorldParticleCollider : public Component
{
    ORVEL_OBJECT_CLASS(WorldParticleCollider, Component, 76)
    ORVEL_OBJECT_TRANSFERS()
public:
    WorldParticleCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ResetToDefaults() override;

    // False when a collision message handler destroyed the emitter, its game
    // object or this collider: the caller must not touch them any more.
    bool UpdateParticleCollisions(LegacyParticleArray& particles, ParticleEmitterInfo& info, float dt);

    float bounceFactor = 0.5F;
    float collisionEnergyLoss = 0.0F;
    uint32_t collidesWith = 0xFFFFFFFFu;
    bool sendCollisionMessage = false;
    float minKillVelocity = 0.0F;
};
