#pragma once
// Four enemies that fire a projectile prefab instead of striking:
// TriggeredShooter stands still and fires left or right when one of its
// trigger entry points is called; DirectionalShooter watches a direction
// (or toward the player) with two rays and fires along it; FlyingShooter
// rides on a HomingFlyer, stops when the player comes within its circle
// and fires from a muzzle mirrored to the player's side; WalkingShooter
// rides on a walker, stops when the player is ahead and fires in its
// facing. Every hook calls the base hook first.
#include "Game/Player/SpriteAnimator.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/HomingFlyer.h"
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

enum class FireDirection : int32_t
{
    Up = 0,
    Down = 1,
    Left = 2,
    Right = 3,
    TowardPlayer = 4,
};

class TriggeredShooter : public EnemyBase
{
public:
    Durnex::Ref<OrvelEngine::GameObject> projectilePrefab;
    bool fireRight = false;
    bool fireLeft = false;
    Durnex::Ref<OrvelEngine::Transform> muzzle;
    bool triggered = false;
    bool prefabHasBody = false;
    float direction = 1.0F;

    void Start();
    bool ShouldAttack() override { return triggered; }
    void OnStrike() override;
    void TriggerLeft();
    void TriggerRight();
    // The base's watch sees one frame of `triggered`.
    Durnex::Enumerator TriggerRoutine();
};

class DirectionalShooter : public EnemyBase
{
public:
    Durnex::Ref<OrvelEngine::GameObject> projectilePrefab;
    FireDirection fireDirection = FireDirection::Up;
    Durnex::Ref<OrvelEngine::Transform> muzzle;
    Durnex::Ref<OrvelEngine::Transform> player;
    bool prefabHasBody = false;
    OrvelEngine::Vector2 aim{0.0F, 0.0F};

    void Start();
    void CachePlayer();
    void UpdateAim();
    bool ShouldAttack() override;
    void OnStrike() override;
};

class FlyingShooter : public EnemyBase
{
public:
    Durnex::Ref<OrvelEngine::GameObject> projectilePrefab;
    Durnex::Ref<OrvelEngine::Transform> muzzle;
    Durnex::Ref<HomingFlyer> flyer;
    Durnex::Ref<SpriteAnimator> animator;

    void Start();
    OrvelEngine::Vector3 SpawnPoint();
    bool ShouldAttack() override;
    void OnActiveChanged(bool on) override;
    void OnAttackStart() override;
    void OnWindUp() override;
    void OnStrike() override;
    void OnRecover() override;
    void OnStunned(bool stunned);
    void OnPlayerNear(bool near);
    Durnex::Enumerator ResumeRoutine();
};

class WalkingShooter : public EnemyBase
{
public:
    Durnex::Ref<OrvelEngine::GameObject> projectilePrefab;
    Durnex::Ref<FacingBody2D> facingBody;
    Durnex::Ref<PhysicsBody2D> body;
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<OrvelEngine::Transform> muzzle;
    bool prefabHasBody = false;

    void Start();
    OrvelEngine::Vector3 FrontPoint();
    OrvelEngine::Vector3 SpawnPoint();
    bool ShouldAttack() override;
    void OnActiveChanged(bool on) override;
    void OnAttackStart() override;
    void OnWindUp() override;
    void OnStrike() override;
    void OnRecover() override;
    void OnStunned(bool stunned);
};
