#pragma once
// Level objects that hurt the player or switch a hurting part on and off:
// HazardZone signals a hit on the player through a static event while it
// is ready (the hero's damage handler turns the signal into lost hit
// points); CycleTrap switches its hurting box, a sound and its animation
// in a timed cycle while it is activated; UprightCollider lets its platform
// collider work only while its sprite stands upright or upside down.
#include "Game/Player/SpriteAnimator.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

class HazardZone : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    bool destroyOnContact = false;
    bool ready = true;
    bool suppressed = false;
    float cooldown = 0.7F;

    static Durnex::Event<void()> PlayerHit;
    static void add_PlayerHit(Handler handler) { PlayerHit.Add(handler); }
    static void remove_PlayerHit(Handler handler) { PlayerHit.Remove(handler); }
    static void ResetStatics() { PlayerHit.Clear(); }

    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void OnTriggerStay2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void RestartCooldown();
    void PauseA() { RestartCooldown(); }
    void PauseB() { RestartCooldown(); }
    void set_Suppressed(bool value) { suppressed = value; }
    Durnex::Enumerator CooldownRoutine();

private:
    bool Accepts(const Durnex::Ref<OrvelEngine::Collider2D>& other);
    static bool PlayerAlive();
    // A zone that removes itself on contact signals once, even when the
    // physics reports the overlap again before the removal takes effect.
    bool m_Spent = false;
};

class CycleTrap : public OrvelEngine::DurnexBehaviour
{
public:
    float initialDelay = 0.0F;
    float onTime = 0.0F;
    float offTime = 0.0F;
    Durnex::Ref<OrvelEngine::AudioClip> activeSound;
    float volume = 0.0F;
    Durnex::Ref<OrvelEngine::BoxCollider2D> trapCollider;
    Durnex::Ref<SpriteAnimator> animator;
    bool cycling = false;

    void Awake() { SetUp(); }
    void SetUp();
    void SetActivated(bool on);
    void SetTrapActive(bool on);
    void React();
    Durnex::Enumerator CycleRoutine();
    Durnex::Enumerator ReactRoutine();
};

class UprightCollider : public OrvelEngine::DurnexBehaviour
{
public:
    // The first 2D collider of the object or its children that is not a box.
    Durnex::Ref<OrvelEngine::Collider2D> platformCollider;
    Durnex::Ref<OrvelEngine::Transform> graphics;

    void Start();
    void SetActivated(bool on);
    Durnex::Enumerator UprightWatch();
    void EnableColliderA() { platformCollider->set_enabled(true); }
    void EnableColliderB() { platformCollider->set_enabled(true); }
};
