#pragma once
// Chooses the hero's sprite animation: idle, run and fall from the body's
// contact state and velocity each frame, one-shots (strike, shot, jump, air
// jump, death, bounce) on call. While a strike or shot shows, the per-frame
// choice waits until the animator has moved on from it.
#include "Game/Player/RaycastMover2D.h"
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class PlayerController;

class PlayerAnimationDriver : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<SpriteAnimator> animator;
    Durnex::Ref<RaycastMover2D> mover;
    Durnex::Ref<PlayerController> controller;
    bool striking = false;
    bool shooting = false;
    bool falling = false;
    bool bounced = false;

    PlayerAnimationDriver();

    // Engine callbacks.
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();

    bool get_Striking() const { return striking; }
    bool get_Shooting() const { return shooting; }
    void StartStrike();
    void StartShoot();
    void PlayJump();
    void PlaySprint();
    void PlayDoubleJump();
    void PlayDeath();
    void OnBounce();

    Durnex::Enumerator StrikeWatch();
    Durnex::Enumerator ShotWatch();

private:
    void PlayOnce(const Durnex::Ref<System::String>& name);

    Durnex::Ref<System::String> m_Idle;
    Durnex::Ref<System::String> m_Sprint;
    Durnex::Ref<System::String> m_Fall;
    Durnex::Ref<System::String> m_Jump;
    Durnex::Ref<System::String> m_AirJump;
    Durnex::Ref<System::String> m_Strike;
    Durnex::Ref<System::String> m_Shoot;
    Durnex::Ref<System::String> m_Death;
    Durnex::Ref<Durnex::Delegate<void()>> m_DeathHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_BounceHandler;
};
