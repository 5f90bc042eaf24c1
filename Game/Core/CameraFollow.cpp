/*
 * Moves the camera once per late update and reacts to two game events. Start looks up the player
 * and the camera and must have run before a step or a re-centring, as both use what it stored. A
 * step runs in a fixed order: smoothing, bounds, pixel grid, then the velocity from the whole
 * move. A teleport re-centres but does not set following again.
 */
#include "Game/Core/CameraFollow.h"
#include <algorithm>
#include <cmath>
#include "Game/Core/LevelBounds.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PlayerLookup.h"
#include "Game/World/Level/TapTeleporter.h"
#include "ScriptAPI/EngineServices.h"

namespace E = OrvelEngine;
using Durnex::Ref;

namespace
{
float Lerp(float a, float b, float t)
{
    // The clamp stops a long frame from overshooting: smoothing 5 at dt 0.3 gives 1.5, which
    // becomes 1 and lands on the goal.
    t = std::clamp(t, 0.0F, 1.0F);
    return a + (b - a) * t;
}

// The lower bound is tested first: with bounds narrower than the view a
// value below it gives it, any other value the upper bound.
float ClampLowFirst(float value, float low, float high)
{
    // std::clamp is undefined for low above high; here low 5 and high 3 turn 4 into 5 and 6 into
    // 3.
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}
} // namespace

float CameraFollow::RoundHalfEven(float value)
{
    return std::nearbyint(value);
}

void CameraFollow::Start()
{
    target = RegisteredPlayerTransform();
    cachedTransform = get_transform();
    viewCamera = GetComponentInSelfOrChildren<E::Camera>();
    following = true;
    Recentre();
}

void CameraFollow::OnEnable()
{
    // The delegates are kept in members so that OnDisable removes the very ones added here.
    Ref<CameraFollow> self(this);
    m_DiedHandler = Durnex::Delegate<void()>::Create<&CameraFollow::StopFollowing>(self);
    m_TeleportHandler = Durnex::Delegate<void(bool)>::Create<&CameraFollow::OnTeleport>(self);
    LevelSession::add_PlayerDied(m_DiedHandler);
    TapTeleporter::add_Teleported(m_TeleportHandler);
}

void CameraFollow::OnDisable()
{
    LevelSession::remove_PlayerDied(m_DiedHandler);
    TapTeleporter::remove_Teleported(m_TeleportHandler);
}

void CameraFollow::Recentre()
{
    const E::Vector3 goal = target->get_position();
    const float z = cachedTransform->get_position().z;
    cachedTransform->set_position(E::Vector3{goal.x, goal.y, z});
}

void CameraFollow::OnTeleport(bool arrived)
{
    if (arrived)
        Recentre();
}

void CameraFollow::UpdateFollow()
{
    lastPosition = cachedTransform->get_position();
    float x = lastPosition.x;
    float y = lastPosition.y;
    const float z = lastPosition.z;
    const float dt = E::Time::get_deltaTime();
    if (following)
    {
        // The target is needed only while following: a stopped camera goes on without it.
        if (!target)
            Durnex::ThrowNullReferenceException();
        const E::Vector3 goal = target->get_position();
        if (std::fabs(x - goal.x) > deadZoneX)
            x = Lerp(x, goal.x, smoothingX * dt);
        if (std::fabs(y - goal.y) > deadZoneY)
            y = Lerp(y, goal.y, smoothingY * dt);
    }

    Ref<LevelBounds> bounds = LevelBounds::get_instance();
    if (!viewCamera || !bounds->get_Min() || !bounds->get_Max())
        Durnex::ThrowNullReferenceException();
    const float size = viewCamera->get_orthographicSize();
    // Orthographic size is half the view height: size 5 on 1136 x 640 gives a half width of 5 *
    // 1.775 = 8.875.
    const float halfWidth = size * (static_cast<float>(E::Screen::get_width()) / static_cast<float>(E::Screen::get_height()));
    const E::Vector3 low = bounds->get_Min()->get_position();
    const E::Vector3 high = bounds->get_Max()->get_position();
    // A screen of no height has no view width: the bounds cannot hold the
    // view sideways then, and clamping to them would send the camera off to
    // no number for good.
    if (std::isfinite(halfWidth))
        x = ClampLowFirst(x, low.x + halfWidth, high.x - halfWidth);
    y = ClampLowFirst(y, low.y + size, high.y - size);

    const float grid = static_cast<float>(pixelsPerUnit);
    // With 16 pixels per unit, 1.3 * 16 = 20.8 rounds to 21 and gives 1.3125.
    x = RoundHalfEven(x * grid) / grid;
    y = RoundHalfEven(y * grid) / grid;
    const E::Vector3 moved{x, y, z};
    cachedTransform->set_position(moved);

    const E::Vector3 delta = E::Vector3::op_Subtraction(moved, lastPosition);
    // A camera that did not move gets zero without a division, which at dt 0 would be 0 / 0.
    velocity = delta.get_lengthSquared() > 0.0F ? E::Vector3::op_Division(delta, dt) : E::Vector3{0.0F, 0.0F, 0.0F};
}
