#pragma once
// A stationary gun that fires ballistic projectiles from its "Muzzle"
// child, singly or in bursts, while it is activated. A burst already
// running finishes when the gun is switched off.
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"

class Shooter : public OrvelEngine::DurnexBehaviour
{
public:
    // Carries a BallisticProjectile.
    Durnex::Ref<OrvelEngine::GameObject> projectilePrefab;
    bool shootRight = false;
    float fireInterval = 0.0F;
    bool burstMode = false;
    int32_t burstCount = 1;
    float burstSpacing = 0.1F;
    float startDelay = 0.0F;
    Durnex::Ref<OrvelEngine::Transform> muzzle;
    Durnex::Ref<SpriteAnimator> animator;

    void Awake() { SetUp(); }
    void SetUp();
    void SetActivated(bool on);
    void Fire();
    Durnex::Enumerator FireLoop();
    Durnex::Enumerator BurstRoutine();
};
