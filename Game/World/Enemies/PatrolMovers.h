#pragma once
// How enemies move when they are not attacking. Each stays still until it
// receives SetActivated(true):
// PatrolWalker walks in its facing and turns at walls; without gravity it
// also turns at ledges; with gravity (and without the start snap) it can
// jump a low wall. PatrolHopper paces within a range around an anchor
// while keeping its facing (walking backwards on one leg), re-anchors
// where it sees its target and turns toward the player behind it after a
// delay. WaveFlyer flies in its facing along a cosine wave and removes
// itself once far behind the player. PlayerWatcher stands and turns toward
// the player after a delay.
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "ScriptAPI/MathValues.h"

class PatrolWalker : public PhysicsBody2D
{
public:
    bool canJump = false;
    Durnex::Ref<OrvelEngine::Transform> jumpProbe;

    void Awake() override;
    void Start() override;
    void SetActivated(bool on);
    Vector3 ProbePoint();
    Durnex::Enumerator MoveRoutine();
    // One frame of the routine: the step and the wall and ledge probes.
    void Patrol();

private:
    Durnex::Ref<System::String> m_MoveRoutineName;
};

class PatrolHopper : public PhysicsBody2D
{
public:
    OrvelEngine::LayerMask sightMask{0};
    float turnDelay = 1.0F;
    float patrolRange = 1.0F;
    float sightDistance = 4.0F;
    bool turnToPlayer = true;
    Vector3 anchor{0.0F, 0.0F, 0.0F};
    int32_t walkDirection = 1;
    Durnex::Ref<OrvelEngine::Transform> player;
    bool paused = false;
    bool turning = false;
    bool patrolEnabled = true;

    void Awake() override;
    void Start() override;
    void SetActivated(bool on);
    bool PlayerBehind();
    void Pause() { paused = true; }
    void Resume() { paused = false; }
    void OnStunned(bool on);
    Durnex::Enumerator MoveRoutine();
    Durnex::Enumerator TurnRoutine();

private:
    void WalkOn() { SetVelocityX(moveSpeed * static_cast<float>(walkDirection * facing)); }
    Vector3 Bottom();
};

class WaveFlyer : public PhysicsBody2D
{
public:
    float amplitude = 0.0F;
    float frequency = 0.0F;
    float phase = 0.0F;
    bool started = false;
    Durnex::Ref<OrvelEngine::Transform> player;
    float despawnDistance = 10.0F;
    Vector3 startPosition{0.0F, 0.0F, 0.0F};
    float startTime = 0.0F;
    float pausedElapsed = 0.0F;
    bool paused = false;

    void Awake() override;
    void Start() override;
    void SetActivated(bool on);
    void Pause(bool on);
    void Remove();
    void CheckBehind();
    Durnex::Enumerator MoveRoutine();
};

class PlayerWatcher : public FacingBody2D
{
public:
    bool startFacingRight = true;
    bool turnToPlayer = false;
    float turnDelay = 1.0F;
    bool snapToGround = false;
    float stunTime = 0.0F;
    Durnex::Ref<OrvelEngine::Transform> player;

    void Awake() override;
    void Start();
    void SetActivated(bool on);
    void Stun(float seconds);
    Durnex::Enumerator FaceRoutine();
    Durnex::Enumerator StunRoutine();

private:
    void SendStunned(bool on);
};
