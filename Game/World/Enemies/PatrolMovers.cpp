/*
 * Drives enemies with coroutines that SetActivated starts and that run one pass a frame until
 * stopped. Awake caches the transform and extents, Start settles the facing and the first
 * velocity, and the routines rely on both having run. The walker, hopper and flyer hand their
 * motion to the inherited Step, then probe from the moved position or check the distance to the
 * player; the watcher changes only its facing. Stuns reach the object as messages, which the
 * hopper uses to reset its patrol.
 */
#include "Game/World/Enemies/PatrolMovers.h"
#include <cmath>
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector2 = E::Vector2;
using Vector3 = E::Vector3;

namespace
{
using EnemySupport::kDown;

Vector2 Flat(Vector3 v)
{
    return Vector2{v.x, v.y};
}
} // namespace

// ---- PatrolWalker ---------------------------------------------------------------------------
void PatrolWalker::Awake()
{
    // The base Awake has not filled cachedTransform yet, so the lookup goes through
    // get_transform().
    if (canJump)
        jumpProbe = get_transform()->Find(Durnex::NewString(N::kJumpProbeChild));
    PhysicsBody2D::Awake();
    m_MoveRoutineName = Durnex::NewString(N::kMoveRoutine);
}

void PatrolWalker::Start()
{
    PhysicsBody2D::Start();
    // Must follow the base Start, which replaces a facing of 0; before it the product could be
    // zero and the walker would stand still.
    SetVelocityX(moveSpeed * static_cast<float>(facing));
    // Only walkers without the start snap can jump.
    if (snapToGround)
        canJump = false;
}

void PatrolWalker::SetActivated(bool on)
{
    active = on;
    if (on)
        StartCoroutine(m_MoveRoutineName);
    else
        StopCoroutine(m_MoveRoutineName);
}

Vector3 PatrolWalker::ProbePoint()
{
    const Vector3 position = cachedTransform->get_position();
    const float side = facing == 1 ? 1.0F : -1.0F;
    // The point lies on the leading side, a quarter of the half height above the feet. With
    // halfHeight 1 it is 0.75 below the centre, so the wall ray clears the floor the walker stands
    // on.
    return Vector3{position.x + side * halfWidth, position.y - halfHeight * 0.75F, position.z};
}

void PatrolWalker::Patrol()
{
    // Moving first lets the probes below test the place reached in this frame, not the one just
    // left.
    Step();
    const Vector2 ahead{static_cast<float>(facing), 0.0F};
    const float wallProbe = 2.0F * E::Time::get_deltaTime();
    const Vector2 probe = Flat(ProbePoint());
    if (useGravity)
    {
        // With gravity the clear way ends the check here: no ledge is looked for, so the walker
        // goes over an edge and falls.
        if (!E::Physics2D::Raycast(probe, ahead, wallProbe, groundMask.m_Mask))
            return;
        // The second ray starts at the jump probe child. If it finds nothing, the wall ends below
        // that height and a jump can pass it; a hit, a missing child or canJump off means a turn.
        if (canJump && jumpProbe &&
            !E::Physics2D::Raycast(Flat(jumpProbe->get_position()), ahead, halfWidth + 0.5F, groundMask.m_Mask))
            Jump(jumpHeight);
        else
            Turn();
        return;
    }
    // The ray starts 0.25 of halfHeight above the feet and reaches 0.1 below them: for halfHeight
    // 1 it is 0.35 long. Finding no ground means a ledge. The wall test is an else branch because
    // two turns in one frame would cancel out.
    if (!E::Physics2D::Raycast(probe, kDown, halfHeight * 0.25F + 0.1F, groundMask.m_Mask))
        Turn();
    else if (E::Physics2D::Raycast(probe, ahead, wallProbe, groundMask.m_Mask))
        Turn();
}

Durnex::Enumerator PatrolWalker::MoveRoutine()
{
    while (true)
    {
        Patrol();
        co_yield nullptr;
    }
}

// ---- PatrolHopper ---------------------------------------------------------------------------
void PatrolHopper::Awake()
{
    PhysicsBody2D::Awake();
    // Taken after the base Awake, so a start snap is already included in the centre of the patrol
    // range.
    anchor = cachedTransform->get_position();
}

void PatrolHopper::Start()
{
    PhysicsBody2D::Start();
    player = EnemyBase::SessionPlayer();
    WalkOn();
}

void PatrolHopper::SetActivated(bool on)
{
    active = on;
    EnemySupport::SwitchRoutine(*this, N::kMoveRoutine, on);
}

bool PatrolHopper::PlayerBehind()
{
    // A hero destroyed by another script is behind no one.
    if (!player)
        return false;
    const float x = cachedTransform->get_position().x;
    const float playerX = player->get_position().x;
    // One unit of slack on both sides keeps the hopper from flipping while the player stands close
    // to it. At x 10 with facing -1, the player counts as behind only past 11.
    return (x < playerX - 1.0F && facing == -1) || (x > playerX + 1.0F && facing == 1);
}

Vector3 PatrolHopper::Bottom()
{
    // The collider's own height, unscaled.
    const float height = box ? box->get_size().y : 0.0F;
    return cachedTransform->get_position() - Vector3{0.0F, height * 0.5F, 0.0F};
}

Durnex::Enumerator PatrolHopper::MoveRoutine()
{
    while (true)
    {
        Step();
        // The world direction is the product of both signs: facing -1 with walkDirection -1 gives
        // 1, a walk to the right while looking left.
        const Vector2 walking{static_cast<float>(facing * walkDirection), 0.0F};
        // While the ray hits something on sightMask the anchor moves along, so the offset below is
        // 0 and the range does not reverse the walk.
        if (E::Physics2D::Raycast(Flat(Bottom()), walking, sightDistance, sightMask.m_Mask))
            anchor = cachedTransform->get_position();
        if (!paused && grounded && patrolEnabled)
        {
            const float offset = cachedTransform->get_position().x - anchor.x;
            if (offset <= -patrolRange)
            {
                // Setting walkDirection to facing makes the product 1, so past the left limit the
                // hopper always heads right, whichever way it looks. The other limit uses -facing,
                // which gives -1.
                walkDirection = facing;
                WalkOn();
            }
            else if (offset >= patrolRange)
            {
                walkDirection = -facing;
                WalkOn();
            }
        }
        // TurnRoutine sets turning in its first step, which keeps later frames from starting a
        // second turn during the delay.
        if (turnToPlayer && !paused && !turning && patrolEnabled && PlayerBehind())
            StartCoroutine(Durnex::NewString(N::kTurnRoutine));
        if (useGravity)
        {
            // Computed again because the range check above may have reversed walkDirection in this
            // same frame.
            const Vector2 nowWalking{static_cast<float>(facing * walkDirection), 0.0F};
            if (E::Physics2D::Raycast(Flat(Bottom()), nowWalking, halfWidth + 5.0F * E::Time::get_deltaTime(), groundMask.m_Mask))
            {
                walkDirection = -walkDirection;
                WalkOn();
            }
        }
        co_yield nullptr;
    }
}

Durnex::Enumerator PatrolHopper::TurnRoutine()
{
    turning = true;
    patrolEnabled = false;
    SetVelocityX(0.0F);
    float remaining = turnDelay;
    // Counts scaled frame time, so the delay stands still while the game is paused. A turnDelay of
    // 0 turns at once without a yield.
    while (remaining > 0.0F)
    {
        co_yield nullptr;
        remaining -= E::Time::get_deltaTime();
    }
    turning = false;
    patrolEnabled = true;
    Turn();
    // Turn only negates the zero velocity set above, so the walk has to be given its speed again.
    WalkOn();
}

void PatrolHopper::OnStunned(bool on)
{
    // Cancels a pending turn. That routine may have left turning set and patrolEnabled cleared,
    // which is why the end of the stun restores both below.
    StopCoroutine(Durnex::NewString(N::kTurnRoutine));
    patrolEnabled = !on;
    WalkOn();
    anchor = cachedTransform->get_position();
    if (on)
        return;
    turning = false;
    patrolEnabled = true;
    // Once the stun ends the hopper turns without turnDelay. Turn negates velocity.x with facing,
    // so it needs no new WalkOn.
    if (PlayerBehind())
        Turn();
}

// ---- WaveFlyer ------------------------------------------------------------------------------
void WaveFlyer::Awake()
{
    PhysicsBody2D::Awake();
    startPosition = cachedTransform->get_position();
}

void WaveFlyer::Start()
{
    PhysicsBody2D::Start();
    player = EnemyBase::SessionPlayer();
}

void WaveFlyer::SetActivated(bool on)
{
    active = on;
    // Only the first activation starts the flight. Deactivating clears the flag but leaves the
    // routine running.
    if (!on || started)
        return;
    started = true;
    SetVelocityX(moveSpeed * static_cast<float>(facing));
    StartCoroutine(Durnex::NewString(N::kMoveRoutine));
}

Durnex::Enumerator WaveFlyer::MoveRoutine()
{
    startTime = E::Time::get_time();
    float sinceCheck = 0.0F;
    while (true)
    {
        const float t = paused ? pausedElapsed : E::Time::get_time() - startTime;
        // The height comes from the clock, not from summed steps, so it does not drift. With
        // amplitude 2, phase 0 and t 0 the flyer is 2 above its start. While paused, t is frozen
        // and the height holds.
        SetY(startPosition.y + std::cos((t + phase) * frequency) * amplitude);
        Step();
        sinceCheck += E::Time::get_deltaTime();
        // The distance is tested about once a second, not each frame.
        if (sinceCheck > 1.0F)
        {
            sinceCheck = 0.0F;
            CheckBehind();
        }
        co_yield nullptr;
    }
}

void WaveFlyer::CheckBehind()
{
    // Without a hero there is nothing to fall behind: the flyer flies on.
    if (!player)
        return;
    // Only a flyer to the left of the player is removed: with despawnDistance 10 and the player at
    // 30, it goes below x 20.
    if (cachedTransform->get_position().x - player->get_position().x < -despawnDistance)
    {
        StopCoroutine(Durnex::NewString(N::kMoveRoutine));
        E::Object::Destroy(get_ownerGameObject());
    }
}

void WaveFlyer::Pause(bool on)
{
    // Started at 10 and paused at 13, the wave keeps 3 seconds; resumed at 20, its start becomes
    // 17 and t goes on from 3. A repeated pause is ignored, since it would count the paused time
    // as well.
    const float now = E::Time::get_time();
    if (on && !paused)
        pausedElapsed = now - startTime;
    // Only a running pause moves the wave's start: a resume without a pause
    // would jump the wave back to its first height.
    else if (!on && paused)
        startTime = now - pausedElapsed;
    paused = on;
}

void WaveFlyer::Remove()
{
    E::Object::Destroy(get_ownerGameObject());
}

// ---- PlayerWatcher --------------------------------------------------------------------------
void PlayerWatcher::Awake()
{
    FacingBody2D::Awake();
    if (snapToGround)
    {
        const Vector3 position = cachedTransform->get_position();
        const E::RaycastHit2D hit =
            E::Physics2D::Raycast(Vector2{position.x, position.y - (halfHeight + 0.1F)}, kDown, 3.0F, groundMask.m_Mask);
        // Rests the box on the ground found: a hit at y -2 with halfHeight 0.5 puts the centre at
        // -1.5.
        cachedTransform->set_position(Vector3{position.x, hit.get_hitPoint().y + halfHeight, position.z});
    }
    facing = startFacingRight ? 1 : -1;
    if (facing == -1)
        ApplyFacing();
}

void PlayerWatcher::Start()
{
    player = EnemyBase::SessionPlayer();
}

void PlayerWatcher::SetActivated(bool on)
{
    active = on;
    // Without turnToPlayer no routine is needed, but active must still be stored because Stun
    // checks it.
    if (!turnToPlayer)
        return;
    EnemySupport::SwitchRoutine(*this, N::kFaceRoutine, on);
}

Durnex::Enumerator PlayerWatcher::FaceRoutine()
{
    while (true)
    {
        // A hero destroyed by another script: the watcher keeps its facing.
        if (!player)
        {
            co_yield nullptr;
            continue;
        }
        const float x = cachedTransform->get_position().x;
        const float playerX = player->get_position().x;
        // The decision is taken before the wait and not checked after it.
        int32_t turnTo = 0;
        // Equal x values match neither branch, so a watcher right above or below the player keeps
        // its facing.
        if (playerX > x && facing == -1)
            turnTo = 1;
        else if (playerX < x && facing == 1)
            turnTo = -1;
        if (turnTo != 0)
        {
            if (turnDelay > 0.0F)
                co_yield Durnex::New<E::WaitForSeconds>(turnDelay);
            facing = turnTo;
            ApplyFacing();
        }
        co_yield nullptr;
    }
}

void PlayerWatcher::Stun(float seconds)
{
    if (!active)
        return;
    // Stored before the routine starts, since its loop reads the field on every pass.
    stunTime = seconds;
    EnemySupport::RestartRoutine(*this, N::kStunRoutine);
    SendStunned(true);
}

Durnex::Enumerator PlayerWatcher::StunRoutine()
{
    float elapsed = 0.0F;
    while (elapsed < stunTime)
    {
        elapsed += E::Time::get_deltaTime();
        co_yield nullptr;
    }
    SendStunned(false);
}

void PlayerWatcher::SendStunned(bool on)
{
    SendMessage(Durnex::NewString(N::kOnStunned), Durnex::Box<bool>(on), E::SendMessageOptions::DontRequireReceiver);
}
