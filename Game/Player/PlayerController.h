#pragma once
// The hero's controller: each frame it reads the game's commands, turns
// (never during an attack cooldown), jumps, makes the air jump, drops
// through one-way ground, starts strikes and shots, plays footsteps and the
// landing sound, and eases the run speed toward the target with the ground
// or air rate of its MoveSettings. Death hides the sprite and hops the body;
// the end of a level hands the hero over to a run to the right.
#include <cstdint>
#include "Game/Player/MoveSettings.h"
#include "Game/Player/PlayerAttack.h"
#include "Game/Player/RaycastMover2D.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class PlayerAnimationDriver;

class PlayerController : public OrvelEngine::DurnexBehaviour
{
public:
    using ClipRef = Durnex::Ref<OrvelEngine::AudioClip>;
    using Clips = Durnex::Array<ClipRef>;

    // Fields, in the order scenes store them.
    Durnex::Ref<MoveSettings> moveSettings;
    ClipRef footstepClip;
    Durnex::Ref<Clips> strikeClips;
    ClipRef jumpClip;
    ClipRef doubleJumpClip;
    ClipRef landClip;
    Durnex::Ref<Clips> areaClips;
    Durnex::Ref<Clips> voiceClips;
    Durnex::Ref<OrvelEngine::GameObject> attachmentA;
    Durnex::Ref<OrvelEngine::GameObject> attachmentB;
    Durnex::Ref<OrvelEngine::GameObject> attachmentC;
    Durnex::Ref<RaycastMover2D> mover;
    Durnex::Ref<PlayerAttack> attack;
    Durnex::Ref<OrvelEngine::Transform> graphics;
    Durnex::Ref<PlayerAnimationDriver> animationDriver; // found at start-up; not stored with scenes
    Durnex::Ref<PlayerAttack> attackGate;
    float horizontalInput = 0.0F;
    bool controlEnabled = true;
    int32_t strikeCount = 0;
    float footstepInterval = 0.3F;
    bool footstepPlaying = false;
    float footstepStart = 0.0F;
    bool landed = false;
    int32_t voiceChance = 5;
    float lastVoiceTime = 0.0F;
    float voiceInterval = 5.0F;
    bool facingRight = false;

    PlayerController();

    // Engine callbacks.
    void OnEnable();
    void OnDisable();
    void Start();
    void Update();

    bool get_FacingRight() const { return facingRight; }
    void set_FacingRight(bool value) { facingRight = value; }
    void set_ControlEnabled(bool value) { controlEnabled = value; }
    int32_t StrikeSoundIndex() const { return strikeCount % 3; }
    void PlayStrikeSound();
    void Flip();

    // Level events.
    void OnDied();
    void OnLevelCompleted();

    // Reactions to level objects: standing still while a teleporter moves
    // the hero, a clip on entering a marked area, now and then a voice line
    // after a guarded kill.
    void OnTeleport(bool arrived);
    void OnAreaEvent(bool entered);
    void OnGuardedKill();
    // By name.
    Durnex::Enumerator VoiceLine();

private:
    void ReadInput();
    void Run();
    bool OnGround();
    static void PlayClip(const ClipRef& clip, float volume);
    // A uniformly drawn entry; an empty array or entry plays nothing.
    static void PlayRandomClip(const Durnex::Ref<Clips>& clips);

    Durnex::Ref<Durnex::Delegate<void()>> m_DiedHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_CompletedHandler;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_TeleportHandler;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_AreaHandler;
    Durnex::Ref<Durnex::Delegate<void()>> m_GuardedKillHandler;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_ControlHandler;
};
