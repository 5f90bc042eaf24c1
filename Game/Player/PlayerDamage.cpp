/*
 * Funnels the hit events of hazards, enemies and explosions into OnHit, with canBeHit as the one
 * gate they share. OnHit starts Invulnerable, which closes the gate, before it calls TakeHit, and
 * the gate opens again when the wait ends. The handlers live in members because OnDisable has to
 * remove the same delegates that OnEnable added.
 */
#include "Game/Player/PlayerDamage.h"
#include "Game/Core/EffectPool.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SoundEffects.h"
#include "Game/View/SpriteBlink.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/Explosion.h"
#include "Game/World/Enemies/Hazards.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Plain = Durnex::Delegate<void()>;

void PlayerDamage::OnEnable()
{
    Ref<PlayerDamage> self(this);
    m_HitHandler = Plain::Create<&PlayerDamage::OnHit>(self);
    m_CompletedHandler = Plain::Create<&PlayerDamage::OnLevelCompleted>(self);
    HazardZone::add_PlayerHit(m_HitHandler);
    EnemyBase::add_PlayerHit(m_HitHandler);
    Explosion::add_PlayerCaught(m_HitHandler);
    LevelSession::add_LevelCompleted(m_CompletedHandler);
}

void PlayerDamage::OnDisable()
{
    HazardZone::remove_PlayerHit(m_HitHandler);
    EnemyBase::remove_PlayerHit(m_HitHandler);
    Explosion::remove_PlayerCaught(m_HitHandler);
    LevelSession::remove_LevelCompleted(m_CompletedHandler);
}

void PlayerDamage::Start()
{
    renderers = GetComponentsInSelfAndChildren<E::SpriteRenderer>();
    // Read once here, so OnHit and the blink count work from this copy of the setting.
    longInvulnerability = PrefsStore::GetBool(N::kInvulnerabilityUpgradeKey, 0);
}

void PlayerDamage::OnHit()
{
    if (!canBeHit)
        return;
    // Must come before TakeHit: the routine runs to its first yield at once, closing the gate and
    // reading the hit points as they were before this hit.
    StartCoroutine(Durnex::NewString(N::kInvulnerableRoutine));
    SoundEffects::get_instance()->PlayAtZero(hurtClip, 1.0F);
    EffectPool::get_instance()->Spawn(Durnex::NewString(N::kHeroHurtEffect), get_transform()->get_position(),
                                      E::Quaternion::get_identityRotation());
    Ref<LevelSession> session = LevelSession::get_instance();
    session->TakeHit();
    // Checked after TakeHit, so the hit that kills starts no blinking. renderers is null until
    // Start has filled it.
    if (!session->IsDead() && renderers)
    {
        Durnex::Enumerator blink = SpriteBlink::FlashColor(renderers, get_BlinkCount(), true, kBlinkInterval,
                                                           E::Color{1.0F, 0.0F, 0.0F, 1.0F});
        StartCoroutine(Ref<System::Object>(blink.Object()));
    }
}

Durnex::Enumerator PlayerDamage::Invulnerable()
{
    canBeHit = false;
    // The hit points before this hit is applied: a hero already down takes
    // the next signal at once.
    if (LevelSession::get_instance()->get_HitPoints() < 1)
    {
        canBeHit = true;
        co_return;
    }
    // The length is picked when the wait begins: 1 second by default, 1.75 with the long setting.
    co_yield Durnex::New<E::WaitForSeconds>(get_InvulnerabilityTime());
    canBeHit = true;
}
