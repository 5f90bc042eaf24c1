/*
 * Update first runs the step of the current state, then applies gravity and velocity and keeps the
 * shooter from sinking below the floor. Coroutines do the timed parts and hand control back
 * through flags: canHop allows a hop, attacksEnabled a volley pattern, and landingShown keeps the
 * effects from repeating while the shooter stands. Start enters the intro, BeginRoutine moves on
 * to Hopping, the hop limit to Shooting, and the end of either pattern back to Hopping.
 */
#include "Game/World/Enemies/HoppingShooter.h"
#include <cmath>
#include "Game/Core/RewardSpawner.h"
#include "Game/World/Enemies/ArenaNames.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector3 = E::Vector3;

namespace
{
// One group of a volley pattern: a pause, then shots each followed by a gap.
struct Volley
{
    float pauseBefore;
    int32_t shots;
    float gap;
};

// Nominally A fires 15 shots in 8.6 seconds and B 12 in 8.4, before the shared tail. The gap also
// follows the last shot of a group, so A's second group starts 0.25 + 0.9 = 1.15 seconds after the
// first group's last shot.
constexpr Volley kPatternA[] = {{0.5F, 3, 0.25F}, {0.9F, 2, 0.25F}, {0.75F, 4, 0.25F}, {0.75F, 3, 0.9F}, {0.0F, 3, 0.25F}};
constexpr Volley kPatternB[] = {{0.5F, 2, 0.25F}, {0.9F, 2, 0.25F}, {0.9F, 4, 0.25F}, {0.5F, 4, 0.9F}};
constexpr float kPatternTail = 1.5F;

using EnemySupport::Wait;

Ref<E::GameObject> SpawnAt(const Ref<E::GameObject>& prefab, Vector3 position)
{
    if (prefab.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    return Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, position, E::Quaternion::get_identityRotation()));
}
} // namespace

void HoppingShooter::Start()
{
    cachedTransform = get_transform();
    box = GetComponent<E::BoxCollider2D>();
    boxHeight = box->get_size().y;
    player = EnemyBase::SessionPlayer();
    graphics = cachedTransform->Find(Durnex::NewString(N::kGraphicsChild));
    animator = GetComponent<SpriteAnimator>();
    state = HopperState::Intro;
    StartCoroutine(Durnex::NewString(N::kHopperIntroRoutine));
}

void HoppingShooter::Update()
{
    if (state == HopperState::Shooting)
        UpdateShooting();
    else if (state == HopperState::Hopping)
        UpdateHopping();
    const float deltaTime = E::Time::get_deltaTime();
    velocity.y -= gravity * deltaTime;
    cachedTransform->MoveBy(velocity * deltaTime);
    const Vector3 position = cachedTransform->get_position();
    // Puts the position back exactly on the height IsGrounded tests. The velocity is left alone
    // here; the grounded branches of the hopping and shooting steps clear it, or gravity would
    // build up while standing.
    if (position.y < get_GroundY())
        cachedTransform->set_position(Vector3{position.x, get_GroundY(), position.z});
}

bool HoppingShooter::IsGrounded()
{
    return cachedTransform->get_position().y <= get_GroundY();
}

float HoppingShooter::JumpSpeed(float height)
{
    // Launch speed for a rise of the given height: 3 units at gravity 35 need the root of 210,
    // about 14.5.
    return std::sqrt(2.0F * height * std::fabs(gravity));
}

Vector3 HoppingShooter::HopVelocity(Vector3 target, Vector3 from)
{
    const Vector3 distance = target - from;
    const Vector3 level{distance.x, 0.0F, distance.z};
    Vector3 result = level.get_unitDirection() * (level.get_length() / hopTime);
    // The second term makes up for gravity over the flight. With hopTime 1, gravity 35 and a
    // target 5 units away on the same level, the launch is 5 across and 17.5 up, and after 1
    // second the height is back where it began.
    result.y = distance.y / hopTime + hopTime * gravity * 0.5F;
    return result;
}

void HoppingShooter::SpawnLandingEffects()
{
    landingShown = true;
    SpawnAt(landingEffectA, landingPointA->get_position());
    SpawnAt(landingEffectB, landingPointB->get_position());
}

void HoppingShooter::JumpToEdge()
{
    const Vector3 position = cachedTransform->get_position();
    const Vector3 edgeA = (*arenaEdges)[0]->get_position();
    const Vector3 edgeB = (*arenaEdges)[1]->get_position();
    Vector3 edge = edgeA;
    float turn = 180.0F;
    currentProjectile = projectileA;
    // On equal distances edge A stays chosen. Edge, yaw and projectile must change together, since
    // Shoot fires whatever currentProjectile was set here.
    if (Vector3::DistanceBetween(position, edgeA) > Vector3::DistanceBetween(position, edgeB))
    {
        edge = edgeB;
        turn = 0.0F;
        currentProjectile = projectileB;
    }
    hopTarget = Vector3{edge.x, get_GroundY(), 0.0F};
    FaceYaw(turn);
    PlayAnimation(N::kIdleAnimation, true);
    const Vector3 launch = HopVelocity(hopTarget, position);
    velocity.x = launch.x;
    velocity.y = launch.y;
}

void HoppingShooter::UpdateHopping()
{
    if (hopsDone >= maxHops)
    {
        hopsDone = 0;
        JumpToEdge();
        // Set while the jump is still to be flown; the shooting step waits for the ground before
        // it starts a pattern.
        state = HopperState::Shooting;
        return;
    }
    if (!IsGrounded())
        return;
    if (canHop)
    {
        PlayAnimation(N::kHopperHopAnimation, true);
        hopsDone += 1;
        const Vector3 position = cachedTransform->get_position();
        // A hero destroyed by another script: the hop lands where it left,
        // facing the way it was.
        const Vector3 playerAt = player ? player->get_position() : position;
        // The player's height is left out of the test. With hopRange 5 and the shooter at x 0, a
        // player at x 3 gives a target of 3, and one at x 12 gives 5.
        if (Vector3::DistanceBetween(position, Vector3{playerAt.x, get_GroundY(), 0.0F}) < hopRange)
            hopTarget = Vector3{playerAt.x, get_GroundY(), playerAt.z};
        else
            hopTarget = Vector3{playerAt.x > position.x ? position.x + hopRange : position.x - hopRange, get_GroundY(), 0.0F};
        const Vector3 launch = HopVelocity(hopTarget, position);
        velocity.x = launch.x;
        velocity.y = launch.y;
        StartCoroutine(Durnex::NewString(N::kHopperHopRoutine));
        if (player)
            FaceYaw(playerAt.x > position.x ? 0.0F : 180.0F);
        return;
    }
    PlayAnimation(N::kIdleAnimation, true);
    velocity = Vector3{0.0F, 0.0F, 0.0F};
    if (!landingShown)
        SpawnLandingEffects();
}

void HoppingShooter::UpdateShooting()
{
    if (!IsGrounded())
        return;
    velocity = Vector3{0.0F, 0.0F, 0.0F};
    if (attacksEnabled)
    {
        // Each pattern clears attacksEnabled in its first step, inside the start call.
        if (nextBurst == 0)
        {
            nextBurst = 1;
            StartCoroutine(Durnex::NewString(N::kHopperBurstRoutineA));
        }
        else
        {
            StartCoroutine(Durnex::NewString(N::kHopperBurstRoutineB));
            nextBurst = 0;
        }
    }
    // Idle is spared as well as fire, so the loop started by the edge jump or at a pattern's end
    // is not replaced by aiming.
    if (!IsPlaying(N::kHopperFireAnimation) && !IsPlaying(N::kIdleAnimation))
        PlayAnimation(N::kHopperAimAnimation, true);
}

Durnex::Enumerator HoppingShooter::IntroRoutine()
{
    PlayAnimation(N::kIdleAnimation, true);
    FaceYaw(180.0F);
    co_yield Wait(kIntroWait);
    // canHop must be true before Hopping begins: apart from this line only HopRoutine sets it, and
    // that runs only once a hop has started.
    canHop = true;
    Jump(kIntroJumpHeight);
    StartCoroutine(Durnex::NewString(N::kHopperBeginRoutine));
}

Durnex::Enumerator HoppingShooter::BeginRoutine()
{
    co_yield nullptr;
    while (!IsGrounded())
        co_yield nullptr;
    SpawnLandingEffects();
    co_yield Wait(landWait);
    state = HopperState::Hopping;
}

Durnex::Enumerator HoppingShooter::HopRoutine()
{
    canHop = false;
    landingShown = false;
    // The hop starts from the floor, so an immediate ground test would pass before Update has
    // moved the shooter; one frame is let by first.
    co_yield nullptr;
    while (!IsGrounded())
        co_yield nullptr;
    co_yield Wait(landWait);
    canHop = true;
}

Durnex::Enumerator HoppingShooter::BurstRoutineA()
{
    attacksEnabled = false;
    for (const Volley& volley : kPatternA)
    {
        if (volley.pauseBefore > 0.0F)
            co_yield Wait(volley.pauseBefore);
        for (int32_t shot = 0; shot < volley.shots; ++shot)
        {
            Shoot();
            co_yield Wait(volley.gap);
        }
    }
    PlayAnimation(N::kIdleAnimation, true);
    co_yield Wait(kPatternTail);
    state = HopperState::Hopping;
    // State and flag change with no yield between them, so no Update can find Shooting with
    // attacks enabled and start another pattern.
    attacksEnabled = true;
    Ref<RewardSpawner> rewards = RewardSpawner::get_instance();
    if (rewards->get_Enabled())
        rewards->SpawnOnce();
}

Durnex::Enumerator HoppingShooter::BurstRoutineB()
{
    attacksEnabled = false;
    for (const Volley& volley : kPatternB)
    {
        co_yield Wait(volley.pauseBefore);
        for (int32_t shot = 0; shot < volley.shots; ++shot)
        {
            Shoot();
            co_yield Wait(volley.gap);
        }
    }
    PlayAnimation(N::kIdleAnimation, true);
    co_yield Wait(kPatternTail);
    state = HopperState::Hopping;
    attacksEnabled = true;
}

void HoppingShooter::Shoot()
{
    SpawnAt(currentProjectile, muzzle->get_position());
    PlayAnimation(N::kHopperFireAnimation, false);
}

void HoppingShooter::PlayAnimation(const char* name, bool loopIt)
{
    animator->Play(Durnex::NewString(name), loopIt, 0);
}

bool HoppingShooter::IsPlaying(const char* name)
{
    return animator->IsPlaying(Durnex::NewString(name));
}

void HoppingShooter::FaceYaw(float degrees)
{
    graphics->set_localRotation(E::Quaternion::FromEulerDegrees(0.0F, degrees, 0.0F));
}
