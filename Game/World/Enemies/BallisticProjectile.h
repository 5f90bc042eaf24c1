#pragma once
// The thrown projectile of the game: a gravity body launched in a fixed arc
// or aimed to land on the player after a set flight time. It bounces on the
// ground lower each time, turns at walls (or explodes on them) and ends by
// detonating: the "Explode" message to its own object, a sound and a pooled
// effect.
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "ScriptAPI/AudioClasses.h"

class BallisticProjectile : public PhysicsBody2D
{
public:
    float arcHeight = 2.0F;
    float arcSpeed = 2.0F;
    float bounceHeight = 0.5F;
    float wallBounceSpeed = 1.0F;
    float bounceFactor = 0.5F;
    bool moveHorizontally = true;
    bool explodeOnGround = false;
    bool explodeOnWall = false;
    bool useFuse = false;
    float fuseTime = 2.0F;
    bool deflectable = false;
    bool aimAtPlayer = false;
    float flightTime = 1.0F;
    Durnex::Ref<OrvelEngine::AudioClip> launchSound;
    Durnex::Ref<OrvelEngine::AudioClip> detonateSound;
    float soundVolume = 1.0F;
    Durnex::Ref<System::String> detonateEffect;
    int32_t bounces = 0;
    int32_t maxBounces = 3;
    Durnex::Ref<OrvelEngine::Transform> player;

    void Start() override;
    void Update();
    Vector3 AimVelocity();
    Vector3 ProbeOrigin();
    void Detonate(float delay);
    void DetonateNow() { Detonate(0.0F); }
    void Deflect();

private:
    // Set by the first detonation: a wall, the fuse and the ground can all end it in one step.
    bool m_Detonated = false;
};
