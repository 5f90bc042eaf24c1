#pragma once
// Three enemies that attack with their own body. Each rides on a walker
// body of the same object, detects the player with two rays ahead of it
// and turns the phases of the attack cycle into movement and animation:
// JumpingAttacker hops at the wind-up and leaps at the strike (a fixed
// leap, or a ballistic one that lands on the player); MeleeWalker stops,
// strikes with up to three strike animations, can dash with each strike,
// and hurts the player through PlayerHit when its strike animation calls
// StrikeHit; ChargingWalker stops, then charges in its facing for the
// cooldown time. Every hook calls the base hook first.
#include "Game/Player/SpriteAnimator.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "ScriptAPI/AudioClasses.h"

class JumpingAttacker : public EnemyBase
{
public:
    float aimTime = 1.0F;
    float hopSpeed = 0.0F;
    float hopHeight = 0.0F;
    float leapSpeed = 0.0F;
    float leapHeight = 0.0F;
    Durnex::Ref<OrvelEngine::AudioClip> leapSound;
    float leapVolume = 1.0F;
    Durnex::Ref<FacingBody2D> facingBody;
    Durnex::Ref<PhysicsBody2D> body;
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<OrvelEngine::Transform> player;

    void Start();
    OrvelEngine::Vector3 FrontPoint();
    bool ShouldAttack() override;
    OrvelEngine::Vector3 AimVelocity();
    void OnActiveChanged(bool on) override;
    void OnAttackStart() override;
    void OnWindUp() override;
    void OnStrike() override;
    void OnRecover() override;
    void OnReady() override;
    void OnStunned(bool stunned);
};

class MeleeWalker : public EnemyBase
{
public:
    float dashSpeed = 0.0F;
    float dashTime = 0.0F;
    Durnex::Ref<OrvelEngine::AudioClip> strikeSound;
    float strikeVolume = 1.0F;
    Durnex::Ref<FacingBody2D> facingBody;
    Durnex::Ref<PhysicsBody2D> body;
    Durnex::Ref<SpriteAnimator> animator;

    void Start();
    OrvelEngine::Vector3 FrontPoint();
    bool ShouldAttack() override;
    void OnActiveChanged(bool on) override;
    void OnAttackStart() override;
    void OnWindUp() override;
    void OnStrike() override;
    void OnRecover() override;
    void OnReady() override;
    void OnStunned(bool stunned);
    // Called by the strike animation's frame event: hurts the player when he
    // is still within reach ahead.
    void StrikeHit();
    Durnex::Enumerator ResumeRoutine();
};

class ChargingWalker : public EnemyBase
{
public:
    float chargeSpeed = 6.0F;
    bool turnAfterCharge = false;
    float recoverSpeed = 0.0F;
    Durnex::Ref<OrvelEngine::AudioClip> chargeSound;
    float chargeVolume = 1.0F;
    Durnex::Ref<FacingBody2D> facingBody;
    Durnex::Ref<PhysicsBody2D> body;
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<OrvelEngine::Transform> player;

    void Start();
    OrvelEngine::Vector3 FrontPoint();
    bool ShouldAttack() override;
    void OnActiveChanged(bool on) override;
    void OnAttackStart() override;
    void OnWindUp() override;
    void OnStrike() override;
    void OnRecover() override;
    void OnReady() override;
    void OnStunned(bool stunned);
    Durnex::Enumerator ChargeRoutine();
};
