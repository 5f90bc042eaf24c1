#pragma once
// The hero's two attacks. A strike opens on the strike animation's frame
// event: three checks 0.05 s apart sweep the rectangle in front of the hero
// on the hit layer, and every object whose origin is not behind the hero's
// back edge gets the current damage once per strike, by message, one
// 0.01 s apart. A shot spends a charge and throws the projectile prefab.
// Cooldowns gate both.
#include <cstdint>
#include "Game/Player/RaycastMover2D.h"
#include "Game/Player/WeaponUpgrades.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"

class PlayerAnimationDriver;

class PlayerAttack : public OrvelEngine::DurnexBehaviour
{
public:
    using Vector2 = OrvelEngine::Vector2;
    using Objects = System::Collections::Generic::List<Durnex::Ref<OrvelEngine::GameObject>>;
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    static constexpr int32_t kStrikeChecks = 3;
    static constexpr float kCheckInterval = 0.05F;
    static constexpr float kHitInterval = 0.01F;

    Durnex::Ref<OrvelEngine::GameObject> projectilePrefab;
    Durnex::Ref<RaycastMover2D> mover;
    Durnex::Ref<WeaponUpgrades> upgrades;
    Durnex::Ref<PlayerAnimationDriver> animationDriver; // found at start-up; not stored with scenes
    Durnex::Ref<OrvelEngine::Coroutine> holdRoutine;
    OrvelEngine::LayerMask hitMask{0};
    Durnex::Ref<Objects> newHits;
    Durnex::Ref<Objects> strikeHits;
    Durnex::Ref<Objects> hitQueue;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Collider2D>>> overlaps;
    bool canStrike = true;
    bool canShoot = true;
    bool facingRight = true;

    static Durnex::Event<void()> Struck;
    static void add_Struck(Handler handler) { Struck.Add(handler); }
    static void remove_Struck(Handler handler) { Struck.Remove(handler); }
    static void ResetStatics() { Struck.Clear(); }

    PlayerAttack();
    void Start();

    int32_t FacingSign() const { return facingRight ? 1 : -1; }
    Vector2 AreaCornerA();
    Vector2 AreaCornerB();
    bool get_CanStrike() const { return canStrike; }
    void set_CanStrike(bool value) { canStrike = value; }
    bool get_CanShoot() const { return canShoot; }
    void set_CanShoot(bool value) { canShoot = value; }
    bool get_FacingRight() const { return facingRight; }
    void set_FacingRight(bool value) { facingRight = value; }

    void OnStrikeFrame();
    void RangedAttack(bool facing);
    // A quad showing the strike rectangle: the current reach, the table's height.
    Durnex::Ref<OrvelEngine::GameObject> CreateAreaMarker();

    Durnex::Enumerator StrikeCooldown();
    Durnex::Enumerator StrikeChecks();
    Durnex::Enumerator ApplyHits(Durnex::Ref<Objects> hits);
    Durnex::Enumerator HoldStill();
    Durnex::Enumerator ShotCooldown();

private:
    void Restart(const char* routine);
    void RestartHoldStill();
    float HeroWidth();
};
