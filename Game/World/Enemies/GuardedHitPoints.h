#pragma once
// Hit points of an enemy that holds a guard: while guarding, a strike from
// the side the enemy faces (or from a player turned away from it, or at the
// very same x) is blocked and only plays the block sound. The player is
// cached at start and looked up again at a strike while still unknown, so a
// player that registers after the enemy started is still seen.
#include "Game/World/Enemies/HitPoints.h"
#include "Game/World/Enemies/PhysicsBody2D.h"

class GuardedHitPoints : public HitPoints
{
public:
    bool guarding = false;
    Durnex::Ref<OrvelEngine::AudioClip> blockSound;
    float blockVolume = 1.0F;
    Durnex::Ref<FacingBody2D> facing;
    bool forceDamage = false;

    static Durnex::Event<void()> Killed;
    static void add_Killed(Handler handler) { Killed.Add(handler); }
    static void remove_Killed(Handler handler) { Killed.Remove(handler); }
    static void ResetStatics() { Killed.Clear(); }

    void Start() override;
    void Die() override;

    void ApplyDamage(int32_t amount);
    bool IsBlocked(int32_t amount);
    void PlayBlockSound();
    void OpenGuard() { guardDown = true; }
    void BreakGuard() { guardDown = true; }
    void CloseGuard() { guardDown = false; }
    // Write-only: the enemy's other scripts switch forced damage by name.
    void set_ForceDamage(bool value) { forceDamage = value; }
};
