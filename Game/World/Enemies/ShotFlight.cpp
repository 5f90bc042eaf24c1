/*
 * Computes the start direction of a guided shot and then moves it frame by frame. Launch returns
 * the direction that the caller must keep and pass to Fly for straight flight; steered flight
 * ignores it and takes its course from the body's rotation.
 */
#include "Game/World/Enemies/ShotFlight.h"
#include <cmath>
#include "ScriptAPI/MathValues.h"

using Durnex::Ref;
namespace E = OrvelEngine;
using Vector3 = E::Vector3;

namespace
{
constexpr float kDegreesPerRadian = 57.29578F;
constexpr float kDegreesPerTurnRate = 30.0F;

E::Quaternion AboutZ(float degrees)
{
    return E::Quaternion::FromEulerDegrees(Vector3{0.0F, 0.0F, degrees});
}
} // namespace

float ShotFlight::HeadingDegrees(Vector3 from, Vector3 to)
{
    // From (0, 0) to (1, 1) this gives 45 degrees.
    return std::atan2(to.y - from.y, to.x - from.x) * kDegreesPerRadian;
}

Vector3 ShotFlight::Launch(const Ref<E::Transform>& body, const Ref<E::Transform>& graphics, Vector3 target, const Steering& steering)
{
    const Vector3 position = body->get_position();
    const Vector3 direction = Vector3::UnitDirectionOf(target - position);
    const float angle = std::atan2(direction.y, direction.x) * kDegreesPerRadian;
    // A straight shot's body is left unturned because Fly moves it in its own space, where a
    // rotation would bend the direction.
    if (steering.steer)
        body->set_rotation(AboutZ(angle));
    else if (steering.rotateGraphics && graphics)
        graphics->set_rotation(AboutZ(angle));
    return direction;
}

void ShotFlight::Fly(const Ref<E::Transform>& body, const Ref<E::Transform>& graphics, Vector3 direction, Vector3 target,
                     const Steering& steering, float frameTime)
{
    if (!steering.steer)
    {
        body->MoveBy(direction * (frameTime * steering.straightSpeed), E::Space::Self);
        return;
    }
    // The move comes before the turn, so the heading is measured from the new position.
    body->MoveBy(body->get_rightAxis() * (frameTime * steering.steerSpeed), E::Space::World);
    const E::Quaternion wanted = AboutZ(HeadingDegrees(body->get_position(), target));
    // A turnRate of 10 allows 300 degrees per second, or 6 degrees in a frame of 0.02 s.
    body->set_rotation(E::Quaternion::TurnTowards(body->get_rotation(), wanted, frameTime * steering.turnRate * kDegreesPerTurnRate));
    // The sprite stays upright while the body turns.
    if (!steering.rotateGraphics && graphics)
        graphics->set_rotation(E::Quaternion::get_identityRotation());
}
