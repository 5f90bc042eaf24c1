/*
 * Runs the bomber's cycle as a state machine: Update picks one flight method per frame, and that
 * method decides when to change state. Approaching and Returning share FlyToAnchor, Hovering drops
 * cargo until its count is used up, and Sweeping turns at the line's ends until its passes are
 * used up. Two coroutines bring the carried cargo back into view. BomberFlyerView reads the
 * flyer's state, heading and player each frame, while the flyer calls the view for flight and turn
 * animations, so both components must sit on the same object.
 */
#include "Game/World/Enemies/BomberFlyer.h"
#include <algorithm>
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
template<size_t Count>
bool IsSkipped(const int32_t (&skipped)[Count], int32_t index)
{
    return std::find(std::begin(skipped), std::end(skipped), index) != std::end(skipped);
}

// Needed between sweep phases: a waypoint still marked from the last phase would get no trail
// object in the next one.
void ClearMarks(const BomberFlyer::Marks& marks)
{
    for (int32_t i = 0; i < marks->Length(); ++i)
        (*marks)[i] = false;
}
} // namespace

// ---- BomberFlyer ----------------------------------------------------------------------------
void BomberFlyer::Start()
{
    cachedTransform = get_transform();
    player = EnemyBase::SessionPlayer();
    view = GetComponent<BomberFlyerView>();
    cargoAnimator = cargoObject->GetComponent<SpriteAnimator>();
    cargoRenderer = cargoObject->GetComponent<E::SpriteRenderer>();
    state = FlyerState::Approaching;
    if (sweepPoints)
    {
        // One mark per waypoint and direction, sized once here, so sweepPoints must not grow
        // afterwards.
        droppedTowardB = Durnex::Array<bool>::New(sweepPoints->Length());
        droppedTowardA = Durnex::Array<bool>::New(sweepPoints->Length());
    }
    // The wait given here is followed by the one in ShowCargoRoutine, so the cargo first shows 2 +
    // 1 = 3 seconds after Start. After a sweep phase it takes 3.15 + 1 = 4.15 seconds.
    StartRevealCargo(kFirstCargoWait);
}

void BomberFlyer::Update()
{
    switch (state)
    {
    case FlyerState::Approaching: UpdateApproach(); break;
    case FlyerState::Returning: UpdateReturn(); break;
    case FlyerState::Hovering: UpdateHover(); break;
    case FlyerState::Sweeping: UpdateSweep(); break;
    default: break;
    }
}

// Also stores the result in currentSpeed. The speed follows the state at the moment of the call,
// so a state change in mid-frame affects the next move; Halted gives 0.
float BomberFlyer::GetSpeed()
{
    switch (state)
    {
    case FlyerState::Approaching: currentSpeed = approachSpeed; break;
    case FlyerState::Returning: currentSpeed = returnSpeed; break;
    case FlyerState::Hovering: currentSpeed = hoverSpeed; break;
    case FlyerState::Sweeping: currentSpeed = sweepSpeed; break;
    default: currentSpeed = 0.0F; break;
    }
    return currentSpeed;
}

void BomberFlyer::UpdateApproach()
{
    FlyToAnchor(FlyerState::Approaching);
}

void BomberFlyer::UpdateReturn()
{
    FlyToAnchor(FlyerState::Returning);
}

void BomberFlyer::FlyToAnchor(FlyerState flight)
{
    const Vector3 anchor = hoverAnchor->get_position();
    // Arrival means the anchor is within one frame's travel. At speed 1.5 and 0.02 s per frame
    // that is 0.03 units. The position is not snapped, as the hover smoothing takes over from
    // wherever the flyer is.
    if (Vector3::DistanceBetween(anchor, cachedTransform->get_position()) <= GetSpeed() * E::Time::get_deltaTime() &&
        state == flight)
    {
        state = FlyerState::Hovering;
        return;
    }
    FlyStraightTo(anchor);
    if (flight == FlyerState::Returning)
        view->PlayFlyBack();
    else
        view->PlayFly();
}

void BomberFlyer::FlyStraightTo(Vector3 target)
{
    moveDirection = (target - cachedTransform->get_position()).get_unitDirection();
    // Moves a full step even if the target is nearer than that, so callers test for arrival before
    // they call.
    cachedTransform->MoveBy(moveDirection * (E::Time::get_deltaTime() * GetSpeed()));
}

void BomberFlyer::UpdateHover()
{
    // Strictly greater, so maxDrops = 4 gives five drops: the fifth raises dropsDone to 5, and the
    // next hover frame starts the sweep.
    if (dropsDone > maxDrops)
    {
        const Vector3 position = cachedTransform->get_position();
        // Picks the nearer end, and sweepEndA on a tie. The heading must match the chosen end, 1
        // for sweepEndA and -1 for sweepEndB, because TurnAt accepts an arrival only with the
        // right heading.
        if (Vector3::DistanceBetween(position, sweepEndA->get_position()) >
            Vector3::DistanceBetween(position, sweepEndB->get_position()))
        {
            sweepTarget = sweepEndB;
            heading = -1;
        }
        else
        {
            sweepTarget = sweepEndA;
            heading = 1;
        }
        state = FlyerState::Sweeping;
        dropsDone = 0;
        cargoAnimator->Stop();
        cargoRenderer->set_enabled(false);
        return;
    }
    DropCargo();
    // A hero destroyed by another script: the flyer hovers on over its own place.
    const Vector3 playerAt = player ? player->get_position() : cachedTransform->get_position();
    const float bob = kBobHeight * std::sin(kBobRate * E::Time::get_timeSinceLevelLoad());
    // Follows the player in x and z but keeps to the anchor's height, give or take kBobHeight:
    // with the anchor at y = 10 the target swings between 8 and 12.
    hoverTarget = Vector3{playerAt.x, hoverAnchor->get_position().y + bob, playerAt.z};
    cachedTransform->set_position(
        Vector3::SmoothApproach(cachedTransform->get_position(), hoverTarget, hoverVelocity, kHoverSmoothing));
}

void BomberFlyer::DropCargo()
{
    const float now = E::Time::get_timeSinceLevelLoad();
    // The clock runs on through the other states. A flyer that comes back to hover after more than
    // dropInterval seconds therefore drops in its first hover frame.
    if (now - lastDropTime <= dropInterval)
        return;
    lastDropTime = now;
    dropsDone += 1;
    SpawnAt(cargoPrefab, dropPoint->get_position());
    cargoRenderer->set_enabled(false);
    if (dropsDone <= maxDrops)
    {
        // The cargo shows again a second after this drop.
        EnemySupport::RestartRoutine(*this, N::kBomberShowCargoRoutine);
    }
}

// Turns the flyer round at one end and reports whether it did. The heading test keeps the end just
// left, which may still be within a step, from counting as a second arrival. The first turn of a
// phase also switches the trail on, so the dash to the nearer end lays none.
bool BomberFlyer::TurnAt(const TransformRef& end, int32_t arrivingHeading, const TransformRef& nextTarget, float step)
{
    if (!(Vector3::DistanceBetween(end->get_position(), cachedTransform->get_position()) < step &&
          heading == arrivingHeading && passesDone <= maxPasses))
        return false;
    passesDone += 1;
    sweepTarget = nextTarget;
    heading = -arrivingHeading;
    dropTrail = true;
    view->PlaySweepTurn();
    return true;
}

void BomberFlyer::UpdateSweep()
{
    const float step = GetSpeed() * E::Time::get_deltaTime();
    // With maxPasses = 2, three turns are made and passesDone reaches 3. The third turn returns
    // true and so skips this block; in the next frame neither end accepts a turn and the phase
    // closes. The trail is thus laid over two full crossings, one each way.
    if (!TurnAt(sweepEndA, 1, sweepEndB, step) && !TurnAt(sweepEndB, -1, sweepEndA, step) &&
        passesDone == maxPasses + 1)
    {
        state = FlyerState::Returning;
        dropTrail = false;
        passesDone = 0;
        StartRevealCargo(kReturnCargoWait);
        ClearMarks(droppedTowardB);
        ClearMarks(droppedTowardA);
        Ref<RewardSpawner> rewards = RewardSpawner::get_instance();
        // One reward per finished sweep phase, and none while the spawner is disabled.
        if (rewards->get_Enabled())
            rewards->SpawnOnce();
    }
    DropTrail();
    FlyStraightTo(sweepTarget->get_position());
}

// Spawns a trail object at each waypoint the flyer has passed since the last call. Only x is
// compared, so several waypoints crossed in one long frame are all served. The marks hold each
// waypoint to one drop per direction, including after the third turn, when the heading of the
// first crossing comes back.
void BomberFlyer::DropTrail()
{
    if (!dropTrail)
        return;
    const float ownX = cachedTransform->get_position().x;
    const int32_t length = sweepPoints->Length();
    if (heading == -1)
    {
        // Toward sweepEndB, on the left: the waypoints already passed lie to the right.
        for (int32_t i = 0; i <= length - 2; ++i)
        {
            if (IsSkipped(kSkippedTowardB, i))
                continue;
            const Vector3 waypoint = (*sweepPoints)[i]->get_position();
            if (waypoint.x > ownX && !(*droppedTowardB)[i])
            {
                (*droppedTowardB)[i] = true;
                SpawnAt(trailPrefab, waypoint);
            }
        }
    }
    else
    {
        // Each direction leaves out one end of the list as well as its skipped indices. With 16
        // waypoints this loop covers 15 down to 1 without 4 and 5, the other one 0 to 14 without
        // 11 and 12: 13 drops each way.
        for (int32_t i = length - 1; i >= 1; --i)
        {
            if (IsSkipped(kSkippedTowardA, i))
                continue;
            const Vector3 waypoint = (*sweepPoints)[i]->get_position();
            if (waypoint.x < ownX && !(*droppedTowardA)[i])
            {
                (*droppedTowardA)[i] = true;
                SpawnAt(trailPrefab, waypoint);
            }
        }
    }
}

void BomberFlyer::StartRevealCargo(float seconds)
{
    StartCoroutine(Ref<System::Object>(RevealCargoAfter(seconds).Object()));
}

Durnex::Enumerator BomberFlyer::RevealCargoAfter(float seconds)
{
    co_yield Durnex::New<E::WaitForSeconds>(seconds);
    // Started by name, the same way DropCargo restarts it, while RevealCargoAfter is started as an
    // object because it takes an argument.
    StartCoroutine(Durnex::NewString(N::kBomberShowCargoRoutine));
}

Durnex::Enumerator BomberFlyer::ShowCargoRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(kCargoShowDelay);
    cargoRenderer->set_enabled(true);
    cargoAnimator->Stop();
    cargoAnimator->Play(Durnex::NewString(N::kIdleAnimation), false, 0);
}

Ref<E::GameObject> BomberFlyer::SpawnAt(const PrefabRef& prefab, Vector3 position)
{
    // An unassigned prefab throws here, before anything is created.
    if (prefab.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    return Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, position, E::Quaternion::get_identityRotation()));
}

// ---- BomberFlyerView ------------------------------------------------------------------------
void BomberFlyerView::Start()
{
    animator = GetComponent<SpriteAnimator>();
    flyer = GetComponent<BomberFlyer>();
    cachedTransform = get_transform();
    graphics = cachedTransform->Find(Durnex::NewString(N::kGraphicsChild));
}

void BomberFlyerView::Update()
{
    const FlyerState state = flyer->state;
    float angle = 0.0F;
    bool turn = true;
    // On these flights the graphics follow the heading, not the player. The last turn of a sweep
    // phase has already reversed the heading, so the flyer returns facing away from the end it
    // reached.
    if (state == FlyerState::Returning || state == FlyerState::Sweeping)
        angle = flyer->heading == 1 ? 0.0F : 180.0F;
    else if (flyer->player)
        angle = cachedTransform->get_position().x < flyer->player->get_position().x ? 0.0F : 180.0F;
    else
        turn = false; // no hero to face: the graphics keep their turn
    if (turn)
        graphics->set_localRotation(E::Quaternion::FromEulerDegrees(0.0F, angle, 0.0F));
    // Hovering uses the same animation as the approach, so this acts mainly after a return flight,
    // which plays another one. The IsPlaying test keeps the loop from restarting every frame.
    if (state == FlyerState::Hovering && !animator->IsPlaying(Durnex::NewString(N::kBomberFlyAnimation)))
        PlayHover();
}

void BomberFlyerView::PlayFly()
{
    PlayLooped(N::kBomberFlyAnimation);
}

void BomberFlyerView::PlayHover()
{
    PlayLooped(N::kBomberFlyAnimation);
}

void BomberFlyerView::PlayFlyBack()
{
    PlayLooped(N::kBomberFlyBackAnimation);
}

void BomberFlyerView::PlaySweepTurn()
{
    PlayLooped(N::kBomberSweepTurnAnimation);
}

void BomberFlyerView::PlayLooped(const char* name)
{
    animator->Play(Durnex::NewString(name), true, 0);
}
