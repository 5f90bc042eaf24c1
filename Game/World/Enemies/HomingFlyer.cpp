/*
 * Flight is a coroutine that, once per frame while a player exists, aims moveDirection at the
 * player unless keepDirection is set, then lets Move turn the graphics, override the direction
 * when fleeing and take the step. Switching the flyer on or off starts or stops that coroutine by
 * name, while a stun leaves it running and makes Move return early. Until Start has found the
 * player, the routine only idles.
 */
#include "Game/World/Enemies/HomingFlyer.h"
#include "Game/World/Enemies/EnemyBase.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "Game/World/Enemies/EnemySupport.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector3 = E::Vector3;

namespace
{
const Vector3 kCentreLift{0.0F, 0.5F, 0.0F};
const Vector3 kFacingRight{0.0F, 0.0F, 0.0F};
const Vector3 kFacingLeft{0.0F, 180.0F, 0.0F};
} // namespace

// ---- HomingFlyer ----------------------------------------------------------------------------
const Ref<System::String>& HomingFlyer::FlyRoutineName()
{
    if (m_FlyRoutineName.Get() == nullptr)
        m_FlyRoutineName = Durnex::NewString(N::kFlyRoutine);
    return m_FlyRoutineName;
}

void HomingFlyer::Start()
{
    player = EnemyBase::SessionPlayer();
    cachedTransform = get_transform();
    graphics = cachedTransform->Find(Durnex::NewString(N::kGraphicsChild));
    if (!facePlayer && graphics)
        graphics->set_localEulerAngles(startFacingRight ? kFacingRight : kFacingLeft);
    savedSpeed = speed;
    // Decided once here: raising speed from 0 later does not set the flyer moving, because Move
    // tests stopped and not speed.
    stopped = speed == 0.0F;
}

void HomingFlyer::SetActivated(bool on)
{
    active = on;
    if (on)
        StartCoroutine(FlyRoutineName());
    else
        StopCoroutine(FlyRoutineName());
}

void HomingFlyer::Stun(float seconds)
{
    if (!active)
        return;
    stunned = true;
    // Replaces the time rather than adding to it: a stun of 1 second after one of 3 leaves
    // stunTime at 1. It is set before the routine starts, which compares its elapsed time against
    // it.
    stunTime = seconds;
    EnemySupport::RestartRoutine(*this, N::kStunRoutine);
    SendStunned(true);
}

Durnex::Enumerator HomingFlyer::StunRoutine()
{
    float elapsed = 0.0F;
    while (elapsed < stunTime)
    {
        elapsed += E::Time::get_deltaTime();
        co_yield nullptr;
    }
    stunned = false;
    // A flyer switched off during its stun still has the flag cleared, but gets no message that
    // the stun ended.
    if (active)
        SendStunned(false);
}

void HomingFlyer::SendStunned(bool on)
{
    SendMessage(Durnex::NewString(N::kOnStunned), Durnex::Box<bool>(on), E::SendMessageOptions::DontRequireReceiver);
}

int32_t HomingFlyer::DirectionToPlayer()
{
    // Without a hero the flyer's own facing stands in for his side.
    if (!player)
        return graphics && graphics->get_localEulerAngles().y != 0.0F ? -1 : 1;
    return cachedTransform->get_position().x < PlayerCenter().x ? 1 : -1;
}

Vector3 HomingFlyer::PlayerCenter()
{
    return player->get_position() + kCentreLift;
}

void HomingFlyer::FacePlayer()
{
    if (graphics)
        graphics->set_localEulerAngles(cachedTransform->get_position().x < PlayerCenter().x ? kFacingRight : kFacingLeft);
}

void HomingFlyer::Move()
{
    if (stunned)
        return;
    if (facePlayer)
        FacePlayer();
    // Tested after the turn, so a flyer that never moves can still face the player.
    if (stopped)
        return;
    const Vector3 position = cachedTransform->get_position();
    const float distance = Vector3::DistanceBetween(position, player->get_position());
    // Two distances keep the flyer from switching back and forth at a single border. With
    // nearDistance 3 and farDistance 6 it starts fleeing at 2.9, still flees at 4 and turns back
    // at 6.1; on its way in it passes 4 without fleeing.
    if (keepAway)
    {
        if (fleeing)
        {
            moveDirection = position - PlayerCenter();
            if (distance > farDistance)
            {
                fleeing = false;
                moveDirection = PlayerCenter() - position;
            }
        }
        else if (distance < nearDistance)
        {
            fleeing = true;
            moveDirection = position - PlayerCenter();
        }
    }
    else if (distance < nearDistance)
    {
        return;
    }
    // The length of moveDirection is divided out and only its direction counts: at speed 4, a
    // frame of 0.02 seconds moves 0.08 units however far away the player is.
    cachedTransform->MoveBy(moveDirection.get_unitDirection() * (E::Time::get_deltaTime() * speed), E::Space::Self);
}

Durnex::Enumerator HomingFlyer::FlyRoutine()
{
    while (true)
    {
        // A hero gone from the scene (destroyed by another script) leaves
        // nothing to fly at or face: the flyer holds its place.
        if (player)
        {
            if (!keepDirection)
                moveDirection = PlayerCenter() - cachedTransform->get_position();
            Move();
        }
        co_yield nullptr;
    }
}

// ---- ProximityFlyer -------------------------------------------------------------------------
void ProximityFlyer::SetActivated(bool on)
{
    if (!on || active)
        return;
    active = true;
    StartCoroutine(FlyRoutineName());
    StartCoroutine(Durnex::NewString(N::kProximityRoutine));
}

Durnex::Enumerator ProximityFlyer::ProximityRoutine()
{
    while (true)
    {
        co_yield Durnex::New<E::WaitForSeconds>(1.0F);
        // No hero to be near: the flyer stays switched as it is.
        if (!player)
            continue;
        const float distance = Vector3::DistanceBetween(cachedTransform->get_position(), player->get_position());
        if (distance > proximity && active)
        {
            active = false;
            // Only the flight is stopped; this routine runs on, which lets it start the flyer
            // again when the player returns.
            StopCoroutine(FlyRoutineName());
            SendPlayerNear(false);
        }
        else if (distance < proximity && !active)
        {
            active = true;
            StartCoroutine(FlyRoutineName());
            SendPlayerNear(true);
        }
        co_yield nullptr;
    }
}

void ProximityFlyer::SendPlayerNear(bool near)
{
    SendMessage(Durnex::NewString(N::kOnPlayerNear), Durnex::Box<bool>(near), E::SendMessageOptions::DontRequireReceiver);
}
