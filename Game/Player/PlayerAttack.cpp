/*
 * Runs the hero's strike and shot as coroutines on shared state: the facing, two cooldown flags
 * and the hit lists. OnStrikeFrame starts the cooldown and the sweeps; each sweep hands its new
 * hits to ApplyHits, which sends the damage messages. RangedAttack checks its own cooldown and the
 * charges, whereas canStrike is left for the caller to check before the strike animation starts.
 * Both attacks share one hold that stops a grounded hero's sideways movement.
 */
#include "Game/Player/PlayerAttack.h"
#include "Game/Core/LevelSession.h"
#include "Game/GameNames.h"
#include "Game/Player/PlayerAnimationDriver.h"
#include "Game/Player/StrikeAreaMarker.h"
#include "Game/World/Enemies/PhysicsBody2D.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector2 = E::Vector2;

Durnex::Event<void()> PlayerAttack::Struck;

PlayerAttack::PlayerAttack()
{
    // A project without the layer (or a lookup before the layers are known)
    // leaves the mask empty rather than shifting by -1.
    const int32_t layer = E::LayerMask::NameToLayer(Durnex::NewString(N::kHitTargetLayer));
    // Layer 3 gives the mask 8. The shift is unsigned so that layer 31 can set the top bit without
    // signed overflow.
    hitMask = E::LayerMask{layer >= 0 && layer < 32 ? static_cast<int32_t>(1U << static_cast<uint32_t>(layer)) : 0};
    newHits = Durnex::New<Objects>();
    strikeHits = Durnex::New<Objects>();
    hitQueue = Durnex::New<Objects>();
}

void PlayerAttack::Start()
{
    mover = GetComponent<RaycastMover2D>();
    upgrades = GetComponent<WeaponUpgrades>();
    animationDriver = GetComponent<PlayerAnimationDriver>();
    canStrike = true;
    canShoot = true;
}

float PlayerAttack::HeroWidth()
{
    return mover ? mover->ScaledSize().x : 0.0F;
}

Vector2 PlayerAttack::AreaCornerA()
{
    const E::Vector3 hero = get_transform()->get_position();
    return Vector2{hero.x, hero.y - upgrades->areaHeight * 0.5F};
}

Vector2 PlayerAttack::AreaCornerB()
{
    const E::Vector3 hero = get_transform()->get_position();
    const float side = static_cast<float>(FacingSign());
    // Corner A lies on the hero's centre line, this one in front of him. At x 10, width 1 and
    // reach 2 it lands at 12.5 facing right and at 7.5 facing left.
    return Vector2{hero.x + side * (HeroWidth() * 0.5F + upgrades->current->reach), hero.y + upgrades->areaHeight * 0.5F};
}

void PlayerAttack::Restart(const char* routine)
{
    Ref<System::String> name = Durnex::NewString(routine);
    // An earlier run is stopped first, or its end would set the flag again in the middle of the
    // new cooldown.
    StopCoroutine(name);
    StartCoroutine(name);
}

void PlayerAttack::RestartHoldStill()
{
    if (holdRoutine)
        StopCoroutine(holdRoutine);
    Durnex::Enumerator hold = HoldStill();
    holdRoutine = StartCoroutine(Ref<System::Object>(hold.Object()));
}

void PlayerAttack::OnStrikeFrame()
{
    Restart(N::kStrikeCooldown);
    Restart(N::kStrikeChecks);
}

Durnex::Enumerator PlayerAttack::StrikeCooldown()
{
    canStrike = false;
    co_yield Durnex::New<E::WaitForSeconds>(upgrades->current->cooldown);
    canStrike = true;
}

Durnex::Enumerator PlayerAttack::StrikeChecks()
{
    newHits->Clear();
    strikeHits->Clear();
    for (int32_t check = kStrikeChecks; check >= 1; --check)
    {
        overlaps = E::Physics2D::OverlapAreaAll(AreaCornerA(), AreaCornerB(), hitMask.m_Mask);
        const float heroX = get_transform()->get_position().x;
        const float halfWidth = HeroWidth() * 0.5F;
        for (const Ref<E::Collider2D>& collider : *overlaps)
        {
            if (!collider)
                continue;
            Ref<E::GameObject> object = collider->get_ownerGameObject();
            const float x = object->get_transform()->get_position().x;
            // The object's origin decides, not its collider: with the hero at x 10 and width 1,
            // facing right takes origins beyond 9.5, facing left those below 10.5.
            const bool inFront = facingRight ? x > heroX - halfWidth : x < heroX + halfWidth;
            // strikeHits lasts for the whole strike, newHits for one sweep, so an object with two
            // colliders, or one still inside at the next sweep, is listed once.
            if (inFront && !strikeHits->Contains(object))
            {
                strikeHits->Add(object);
                newHits->Add(object);
            }
        }
        if (newHits->get_Count() > 0)
        {
            Durnex::Enumerator apply = ApplyHits(newHits);
            StartCoroutine(Ref<System::Object>(apply.Object()));
        }
        if (check == kStrikeChecks)
        {
            Struck.Raise();
            RestartHoldStill();
        }
        co_yield Durnex::New<E::WaitForSeconds>(kCheckInterval);
        newHits->Clear();
    }
}

Durnex::Enumerator PlayerAttack::ApplyHits(Ref<Objects> hits)
{
    // Copied before the first wait: hits is the same list that StrikeChecks clears and refills
    // while this routine is waiting.
    for (int32_t i = 0; i < hits->get_Count(); ++i)
        hitQueue->Add(hits->get_Item(i));
    co_yield Durnex::New<E::WaitForEndOfFrame>();
    Ref<System::String> message = Durnex::NewString(N::kApplyDamage);
    int32_t index = 0;
    while (index < hitQueue->get_Count())
    {
        Ref<E::GameObject> target = hitQueue->get_Item(index);
        // Advanced before the check so that a destroyed target is passed over; otherwise the loop
        // would stay on it forever.
        ++index;
        // Destroyed before its turn: skipped without a wait.
        if (!E::Object::op_Implicit(target))
            continue;
        target->SendMessage(message, Durnex::Box<int32_t>(upgrades->current->damage), E::SendMessageOptions::DontRequireReceiver);
        co_yield Durnex::New<E::WaitForSeconds>(kHitInterval);
    }
    hitQueue->Clear();
}

Durnex::Enumerator PlayerAttack::HoldStill()
{
    float timeLeft = upgrades->current->cooldown;
    // Ground contact counts only at the start; a hero who attacks in the air keeps his sideways
    // speed.
    if (!mover || !mover->get_State()->hitBelow)
        co_return;
    // A cooldown of 0.25 s with frames of 0.1 s zeroes the speed in three frames, as 0.25, 0.15
    // and 0.05 are still above zero.
    while (timeLeft > 0.0F)
    {
        timeLeft -= E::Time::get_deltaTime();
        mover->velocity.x = 0.0F;
        co_yield nullptr;
    }
}

Durnex::Enumerator PlayerAttack::ShotCooldown()
{
    canShoot = false;
    co_yield Durnex::New<E::WaitForSeconds>(upgrades->shotCooldown);
    canShoot = true;
}

void PlayerAttack::RangedAttack(bool facing)
{
    Ref<LevelSession> session = LevelSession::get_instance();
    if (!canShoot || session->get_Charges() < 1)
        return;
    if (animationDriver)
        animationDriver->StartShoot();
    session->UseCharge();
    // Set before the projectile is made, since FacingSign reads it for the shot's direction.
    facingRight = facing;
    Restart(N::kShotCooldown);
    if (projectilePrefab)
    {
        Ref<E::GameObject> shot = Durnex::As<E::GameObject>(
            E::Object::InstantiateAt(projectilePrefab, get_transform()->get_position(), E::Quaternion::get_identityRotation()));
        if (shot)
            if (Ref<FacingBody2D> body = shot->GetComponent<FacingBody2D>())
                body->set_Facing(FacingSign());
    }
    RestartHoldStill();
}

Ref<E::GameObject> PlayerAttack::CreateAreaMarker()
{
    // Checked before the quad is made, so that a failure leaves no half-built object in the scene.
    if (!upgrades || !upgrades->get_Current())
        Durnex::ThrowNullReferenceException("the strike area marker needs the hero's weapon level in force");
    Ref<E::GameObject> quad = E::GameObject::CreatePrimitive(E::PrimitiveType::Quad);
    Ref<StrikeAreaMarker> marker = quad->AddComponent<StrikeAreaMarker>();
    marker->set_Height(upgrades->get_AreaHeight());
    marker->set_Reach(upgrades->get_Current()->reach);
    return quad;
}
