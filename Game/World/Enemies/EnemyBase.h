#pragma once
// The base of every enemy that attacks on its own. While it is switched on
// a watch coroutine asks every frame whether to attack; an attack runs as a
// fixed sequence of phases (start, optional start delay, wind-up, one or
// several strikes, cooldown, optional recovery, ready again) and each phase
// calls a virtual hook. The base hooks only tell the enemy's own scripts
// (when their flag is set); the enemy types turn the hooks into animations,
// shots and jumps, and answer ShouldAttack with their detection test.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

enum class EnemyAttackState : int32_t
{
    Idle = 0,
    WindUp = 1,
    Striking = 2,
    Recovering = 3,
};

enum class RangeMarkerShape : int32_t
{
    Box = 0,
    Circle = 1,
};

class EnemyBase : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    // Fields, in the order scenes store them.
    OrvelEngine::LayerMask targetMask{0};
    EnemyAttackState state = EnemyAttackState::Idle;
    RangeMarkerShape rangeMarker = RangeMarkerShape::Box;
    bool attackWithoutTarget = false;
    float range = 2.0F;
    float cooldown = 2.0F;
    bool sendStrike = false;
    bool repeatStrikes = false;
    int32_t strikeCount = 3;
    float strikeInterval = 0.2F;
    bool useStartDelay = false;
    float startDelay = 0.0F;
    bool sendAttackStart = false;
    bool useWindUp = false;
    float windUpTime = 0.5F;
    bool sendWindUp = false;
    bool useRecoverTime = false;
    float recoverTime = 2.0F;
    bool sendRecover = false;
    bool sendReady = false;
    float rangeHeight = 1.5F;
    bool ready = true;
    bool dead = false;
    bool active = false;
    int32_t strikeIndex = 0;
    bool held = false;
    bool moveWithAttack = false;
    bool aimAtPlayer = false;

    // Raised by a melee strike that reaches the living player.
    static Durnex::Event<void()> PlayerHit;
    static void add_PlayerHit(Handler handler) { PlayerHit.Add(handler); }
    static void remove_PlayerHit(Handler handler) { PlayerHit.Remove(handler); }
    static void RaisePlayerHit() { PlayerHit.Raise(); }
    static void ResetStatics() { PlayerHit.Clear(); }

    virtual ~EnemyBase() = default;

    bool get_Dead() const { return dead; }
    void set_Dead(bool value) { dead = value; }
    bool get_Active() const { return active; }
    void set_Active(bool value) { active = value; }
    int32_t get_StrikeIndex() const { return strikeIndex; }
    void set_StrikeIndex(int32_t value) { strikeIndex = value; }
    bool get_Held() const { return held; }
    void set_Held(bool value) { held = value; }

    // Receiver of the activation message: an attack already running
    // finishes when the enemy is switched off.
    void SetActivated(bool on);
    void Hold(bool on);
    // The death message of the enemy's hit points.
    void OnHitPointsDepleted() { dead = true; }
    void TryAttack();
    void ResetState();
    void ShowRange();

    // Hooks, in slot order.
    virtual void OnActiveChanged(bool on) {}
    virtual bool ShouldAttack() { return false; }
    virtual void OnAttackStart();
    virtual void OnWindUp();
    virtual void OnStrike();
    virtual void OnRecover();
    virtual void OnReady();
    virtual void OnHeldChanged(bool on) {}

    // Coroutines, started by name.
    Durnex::Enumerator WatchRoutine();
    Durnex::Enumerator Attack();
    Durnex::Enumerator RecoverRoutine();

    // The transform of the player the level session holds, or null.
    static Durnex::Ref<OrvelEngine::Transform> SessionPlayer();

protected:
    // Names made once per enemy, so that watching allocates nothing.
    const Durnex::Ref<System::String>& Name(Durnex::Ref<System::String>& slot, const char* text);
    void Notify(bool enabled, const char* message);

private:
    Durnex::Ref<System::String> m_WatchName;
    Durnex::Ref<System::String> m_AttackName;
    Durnex::Ref<System::String> m_RecoverName;
};
