/*
 * Runs a boss fight as a state machine whose order comes from attackPattern. Update moves the boss
 * for the current state, while coroutines time the pauses, shots and attacks and call NextState to
 * go on. Flags link the two: a stalk starts ReadyRoutine, which sets attackReady, and the next
 * hover state uses it up to start its attack. Hover attacks end by aiming a dive, and the dive's
 * landing moves on to the next entry. A pattern therefore needs a stalk before each hover attack
 * and a hover attack before each dive.
 */
#include "Game/World/Enemies/PatternBoss.h"
#include "Game/Core/MenuEventSource.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/RewardSpawner.h"
#include "Game/World/Enemies/ArenaNames.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "Game/World/Enemies/SeekingShot.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitScriptApi.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector3 = E::Vector3;

// Static, so its handlers are shared by all bosses and outlive each of them until removed or
// cleared by ResetStatics.
Durnex::Event<void()> PatternBoss::AttackFinished;

namespace
{
const Vector3 kAttachedOffset{0.0F, 0.0F, 0.5F};
// Subtracted from a marker's position, so the signs are the reverse of the direction: from (5, 5)
// it gives the target (4, 4), down and to the left.
const Vector3 kDownLeft{1.0F, 1.0F, 0.0F};
const Vector3 kDownRight{-1.0F, 1.0F, 0.0F};

using EnemySupport::Wait;

Ref<System::String> KeptName(const char* name);

// Every name the boss starts a routine or asks for an animation by, kept at
// its start: the first change to a pattern then makes no string.
const char* const kKeptNames[] = {
    N::kBossBeginRoutine,  N::kBossLandingRoutine, N::kBossReadyRoutine,         N::kBossShootRoutine,
    N::kBossReloadRoutine, N::kBossSpiralRoutine,  N::kBossDiagonalRoutine,      N::kBossSummonRoutine,
    N::kBossWalkAnimation, N::kBossHoverAnimation, N::kBossPhaseChangeAnimation, N::kBossRecoverAnimation,
};
} // namespace

void PatternBoss::Start()
{
    player = EnemyBase::SessionPlayer();
    cachedTransform = get_transform();
    box = GetComponent<E::BoxCollider2D>();
    animator = GetComponent<SpriteAnimator>();
    graphics = cachedTransform->Find(Durnex::NewString(N::kGraphicsChild));
    // The height of the boss's centre when it stands on the floor: floorY -20 with a box 4 high
    // gives -18.
    groundY = floorY + box->get_size().y * 0.5F;
    state = BossState::Waiting;
    canShoot = true;
    attackReady = false;
    Ref<E::GameObject> attached = SpawnAt(attachedPrefab, cachedTransform->get_position() + kAttachedOffset);
    // Parented so that the attached object follows the boss. SpawnAt raises an error for a null
    // prefab, so attachedPrefab has to be set for Start to finish.
    attached->get_transform()->SetParent(cachedTransform);
    for (const char* name : kKeptNames)
        KeptName(name);
}

void PatternBoss::OnEnable()
{
    // The delegate is made once and kept, so that OnDisable removes the very one added here and
    // enabling again makes no second one.
    if (m_AreaBossHandler.Get() == nullptr)
        m_AreaBossHandler = Durnex::Delegate<void()>::Create<&PatternBoss::OnAreaBossDefeated>(Ref<PatternBoss>(this));
    AddMenuHandler(MenuEvent::kAreaBossDefeated, m_AreaBossHandler);
}

void PatternBoss::OnDisable()
{
    RemoveMenuHandler(MenuEvent::kAreaBossDefeated, m_AreaBossHandler);
}

void PatternBoss::Update()
{
    // One state is handled per frame; a state set during the update acts from the next frame.
    // Waiting, and a pattern number without a case, falls to the default and does nothing.
    switch (state)
    {
    case BossState::Dive: UpdateDive(); break;
    case BossState::Stalk: UpdateStalk(); break;
    case BossState::Spiral: UpdateSpiral(); break;
    case BossState::Diagonal: UpdateDiagonal(); break;
    case BossState::Summon: UpdateSummon(); break;
    default: break;
    }
}

void PatternBoss::BeginFight()
{
    StartNamed(N::kBossBeginRoutine);
}

float PatternBoss::get_CurrentSpeed()
{
    // Derived from the state on each call, so speed cannot lag behind a state change. The hover
    // states read 0 because MoveToHoverPoint moves them instead.
    if (state == BossState::Stalk)
        currentSpeed = walkSpeed;
    else if (state == BossState::Dive)
        currentSpeed = diveSpeed;
    else
        currentSpeed = 0.0F;
    return currentSpeed;
}

int32_t PatternBoss::get_PatternPosition()
{
    const int32_t length = attackPattern->Length();
    // Raises the runtime's error explicitly, since an integer remainder by zero is undefined in
    // C++.
    if (length == 0)
        Durnex::ThrowDivideByZeroException();
    return patternIndex % length;
}

float PatternBoss::get_StartDelay()
{
    // The key counts as false when it is not stored. With the defaults the wait is then 1.25 + 3 =
    // 4.25 seconds, else 1.25.
    if (PrefsStore::GetBool(N::kIntroPanSeenKey, 0))
        return startDelay;
    return startDelay + firstVisitExtraDelay;
}

void PatternBoss::NextState()
{
    const int32_t length = attackPattern->Length();
    // An empty pattern indexes element 0, which raises the runtime's index error.
    const int32_t index = length > 0 ? patternIndex % length : 0;
    // Pattern entries are the numeric values of BossState. patternIndex keeps growing and wraps
    // only here: for the list 1, 2, 3 an index of 3 reads entry 0, a Dive.
    state = static_cast<BossState>((*attackPattern)[index]);
    patternIndex += 1;
}

void PatternBoss::AimDive()
{
    // A hero destroyed by another script: the boss's own place stands in for his.
    const float heroX = player ? player->get_position().x : cachedTransform->get_position().x;
    const bool playerRight = heroX >= kDiveSideX;
    const Vector3 target = (*arenaPoints)[playerRight ? 0 : 1]->get_position();
    // Only a direction; UpdateDive supplies the speed. It is set when a hover attack ends and not
    // followed during the dive, so the player can move out of the way.
    velocity = (target - cachedTransform->get_position()).get_unitDirection();
}

void PatternBoss::FinishAttack()
{
    PlayAnimation(N::kBossRecoverAnimation, false);
    AttackFinished.Raise();
}

void PatternBoss::MoveToHoverPoint()
{
    cachedTransform->set_position(
        Vector3::SmoothApproach(cachedTransform->get_position(), hoverPoint->get_position(), hoverVelocity, kHoverSmoothing));
}

void PatternBoss::OnAreaBossDefeated()
{
    SpawnAt(defeatPrefab, cachedTransform->get_position());
}

void PatternBoss::UpdateDive()
{
    cachedTransform->MoveBy(velocity * (E::Time::get_deltaTime() * get_CurrentSpeed()));
    const Vector3 position = cachedTransform->get_position();
    if (groundY > position.y)
    {
        // With no velocity the boss rests at groundY through the landing pause, during which the
        // state is still Dive.
        velocity = Vector3{0.0F, 0.0F, 0.0F};
        cachedTransform->set_position(Vector3{position.x, groundY, position.z});
        if (!landing)
            StartNamed(N::kBossLandingRoutine);
    }
}

void PatternBoss::UpdateStalk()
{
    const float deltaTime = E::Time::get_deltaTime();
    // Without a hero the boss stalks on the way it faces.
    if (player)
        facing = player->get_position().x > cachedTransform->get_position().x ? 1 : -1;
    velocity.x = static_cast<float>(facing) * get_CurrentSpeed();
    // Normalizing takes the walk speed out again before the move multiplies it in. It also caps
    // the fall carried over from the last frame at length 1 before gravity is added, so the fall
    // cannot build up without limit.
    velocity = velocity.get_unitDirection();
    velocity.y -= gravity * deltaTime;
    cachedTransform->MoveBy(velocity * (deltaTime * get_CurrentSpeed()));

    Vector3 position = cachedTransform->get_position();
    if (groundY > position.y)
        position.y = groundY;
    // Point 0 must be the left end and point 1 the right one, or the clamp would push the boss to
    // a wrong end.
    const float rightX = (*arenaPoints)[1]->get_position().x;
    const float leftX = (*arenaPoints)[0]->get_position().x;
    if (position.x > rightX)
        position.x = rightX;
    else if (position.x < leftX)
        position.x = leftX;
    cachedTransform->set_position(position);

    // The comparison is strict: with maxShots 3 the stalk ends in the frame after the fourth shot,
    // when shotsFired is 4.
    if (shotsFired > maxShots)
    {
        PlayAnimation(N::kBossPhaseChangeAnimation, false);
        // The only place that starts ReadyRoutine, so a hover state without a stalk before it
        // would hover and never attack.
        StartNamed(N::kBossReadyRoutine);
        NextState();
        shotsFired = 0;
    }
    else if (canShoot)
    {
        // Cleared before the routine starts; ReloadRoutine sets it again after rearmDelay, which
        // spaces the shots.
        canShoot = false;
        StartNamed(N::kBossShootRoutine);
    }

    // The phase change started above must be let through, or the walk would replace it in the same
    // frame.
    if (!IsPlaying(N::kBossWalkAnimation) && !IsPlaying(N::kBossPhaseChangeAnimation))
        PlayAnimation(N::kBossWalkAnimation, true);
    // The graphics face left when unrotated, so facing 1 needs the half turn.
    graphics->set_rotation(E::Quaternion::FromEulerDegrees(0.0F, facing == 1 ? 180.0F : 0.0F, 0.0F));
}

void PatternBoss::UpdateSpiral()
{
    UpdateHover(N::kBossSpiralRoutine);
}

void PatternBoss::UpdateDiagonal()
{
    UpdateHover(N::kBossDiagonalRoutine);
}

void PatternBoss::UpdateSummon()
{
    UpdateHover(N::kBossSummonRoutine);
}

void PatternBoss::UpdateHover(const char* attackRoutine)
{
    MoveToHoverPoint();
    // The attack clears attackReady in its first step, inside this call.
    if (attackReady)
        StartNamed(attackRoutine);
    // Lets the phase change play to its end before the hover animation takes over.
    if (!IsPlaying(N::kBossPhaseChangeAnimation))
        PlayAnimation(N::kBossHoverAnimation, true);
}

Durnex::Enumerator PatternBoss::BeginRoutine()
{
    PlayAnimation(N::kBossWalkAnimation, true);
    co_yield Wait(get_StartDelay());
    NextState();
}

Durnex::Enumerator PatternBoss::LandingRoutine()
{
    landing = true;
    const Vector3 where = landingPoint->get_position();
    SpawnAt(landingEffectA, where);
    SpawnAt(landingEffectB, where);
    co_yield Wait(kLandingPause);
    // The state moves on before landing is cleared, with no yield between them, so no Update sees
    // a dive with landing off.
    NextState();
    landing = false;
}

Durnex::Enumerator PatternBoss::ShootRoutine()
{
    shotsFired += 1;
    // Started with the shot, so rearmDelay counts from the launch.
    StartNamed(N::kBossReloadRoutine);
    Ref<E::GameObject> shot = SpawnAt(ballisticPrefab, muzzle->get_position());
    lastProjectile = shot->GetComponent<BallisticProjectile>();
    // The prefab's arcSpeed holds for a boss facing left: facing -1 multiplies it by 1, facing 1
    // reverses it.
    lastProjectile->arcSpeed *= static_cast<float>(-facing);
    co_yield Wait(shotDelay);
}

Durnex::Enumerator PatternBoss::ReloadRoutine()
{
    co_yield Wait(rearmDelay);
    canShoot = true;
}

Durnex::Enumerator PatternBoss::ReadyRoutine()
{
    co_yield Wait(kReadyDelay);
    attackReady = true;
}

Durnex::Enumerator PatternBoss::SpiralRoutine()
{
    attackReady = false;
    for (int32_t volley = 0; volley < kSpiralVolleys; ++volley)
    {
        for (int32_t i = 0; i < spiralPoints->Length(); ++i)
        {
            const TransformRef& point = (*spiralPoints)[i];
            const Vector3 position = point->get_position();
            // Each point fires along its own up axis, so the rotation of the points sets the shape
            // of the volley.
            SpawnSeeker(position, position + point->get_upAxis());
        }
        // The angle is not reset: four volleys add 4 * 17.5 = 70 degrees, and the next spiral
        // begins from there.
        spiralEmitter->set_localEulerAngles(spiralEmitter->get_localEulerAngles() + Vector3{0.0F, 0.0F, kSpiralTurnDegrees});
        co_yield Wait(kSpiralVolleyPause);
    }
    co_yield Wait(kAttackTail);
    FinishAttack();
    NextState();
    AimDive();
}

Durnex::Enumerator PatternBoss::DiagonalRoutine()
{
    attackReady = false;
    for (int32_t i = 0; i < diagonalPoints->Length(); ++i)
    {
        // A copy rather than a reference, because it is used again after the yield.
        const TransformRef point = (*diagonalPoints)[i];
        Warn(point);
        co_yield Wait(kWarnLead);
        // Read after the warning, so the shots leave from where the marker is now.
        const Vector3 position = point->get_position();
        SpawnSeeker(position, position - kDownLeft);
        SpawnSeeker(position, position - kDownRight);
        co_yield Wait(kDiagonalPause);
    }
    co_yield Wait(kAttackTail);
    FinishAttack();
    NextState();
    AimDive();
}

Durnex::Enumerator PatternBoss::SummonRoutine()
{
    attackReady = false;
    // Needs two summon points. They are warned 0.3 seconds apart, and both summons appear 0.6
    // seconds after the start.
    Warn((*summonPoints)[0]);
    co_yield Wait(kWarnLead);
    Warn((*summonPoints)[1]);
    co_yield Wait(kWarnLead);
    SpawnAt(summonPrefabA, (*summonPoints)[1]->get_position());
    SpawnAt(summonPrefabB, (*summonPoints)[0]->get_position());
    co_yield Wait(kSummonTail);
    // The boss stays in the Summon state through the long tail, hovering with attackReady off, so
    // the attack does not start twice.
    FinishAttack();
    NextState();
    AimDive();
    Ref<RewardSpawner> rewards = RewardSpawner::get_instance();
    if (rewards->get_Enabled())
        rewards->SpawnOnce();
}

namespace
{
// The boss asks for its animations by the game's constant names, every frame
// (whether one plays, and the hover's or the walk's again), and starts its
// routines by name at each change of pattern: each name's script string is
// kept, one slot per name.
Ref<System::String> KeptName(const char* name)
{
    struct Slot
    {
        const char* name = nullptr;
        KitScriptApi::CachedScriptString string;
    };
    // The slots are shared by all bosses. The list above fills 12 of the 16, which covers the
    // names this class passes in.
    static Slot s_Names[16];
    // Names are compared by address, not by text, so callers must pass the same constant each
    // time. Slots fill from the front, so the first empty one proves the name is new.
    for (Slot& kept : s_Names)
        if (kept.name == name || kept.name == nullptr)
        {
            kept.name = name;
            return kept.string.Get(name);
        }
    // Reached when all slots hold other names: the call still works but makes a new string each
    // time.
    return Durnex::NewString(name);
}
} // namespace

void PatternBoss::StartNamed(const char* routine)
{
    StartCoroutine(KeptName(routine));
}

void PatternBoss::PlayAnimation(const char* name, bool loopIt)
{
    animator->Play(KeptName(name), loopIt, 0);
}

bool PatternBoss::IsPlaying(const char* name)
{
    return animator->IsPlaying(KeptName(name));
}

Ref<E::GameObject> PatternBoss::SpawnAt(const PrefabRef& prefab, Vector3 position)
{
    // Checked before the engine call, so a prefab left unset fails here for every kind of spawn.
    if (prefab.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    return Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, position, E::Quaternion::get_identityRotation()));
}

void PatternBoss::SpawnSeeker(Vector3 position, Vector3 target)
{
    Ref<E::GameObject> shot = SpawnAt(seekerPrefab, position);
    // The target is a world point, not a direction; callers build it by offsetting the spawn
    // position.
    shot->GetComponent<SeekingShot>()->target = target;
}

void PatternBoss::Warn(const TransformRef& point)
{
    // Markers without a handler for the message are accepted and simply give no warning.
    point->get_ownerGameObject()->SendMessage(Durnex::NewString(N::kBossWarnMessage), E::SendMessageOptions::DontRequireReceiver);
}
