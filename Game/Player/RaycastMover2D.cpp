/*
 * Moves a box body one step at a time: Step applies gravity, then Displace trims the wanted move
 * with ray sweeps, carries it out and derives the new velocity from what was left of it. Order
 * matters, since FollowGround shifts the body before the ray corners are taken, and SweepVertical
 * casts from where SweepHorizontal ended. The contact flags and groundObject carry over between
 * steps, so the jump operations act on the result of the last one. Trigger callbacks record the
 * landing surface and zone parameters that later steps read.
 */
#include "Game/Player/RaycastMover2D.h"
#include <cfloat>
#include <cmath>
#include <string>
#include "Game/Core/LevelBounds.h"
#include "Game/GameNames.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;
using Vector2 = E::Vector2;
using Vector3 = E::Vector3;

// tan(75°) as single precision gives it.
const float RaycastMover2D::maxSlopeProbeTangent = 3.7320504F;

namespace
{
constexpr float kDegreesToRadians = 3.14159265358979F / 180.0F;
// Both sides of the box lose the skin.
constexpr float kBothSkins = 2.0F * RaycastMover2D::kSkin;
constexpr float kMinHorizontalMove = 0.001F;
// This and the vertical limit lie just above the 0.02 skin. A hit that close leaves next to no
// move to shorten, so the sweep can skip its remaining rays.
constexpr float kHorizontalStopDistance = 0.021F;
constexpr float kVerticalStopDistance = 0.0201F;
// A rise per step, not a speed: in a frame of 0.02 s it corresponds to 3.5 units per second
// upward.
constexpr float kJumpingIntoSlope = 0.07F;
constexpr float kTrailingRayMinMove = 0.01F;
constexpr float kClimbingRise = 0.0001F;
constexpr float kFlatGroundAngle = 0.0001F;
// Compared with a squared length, so it stands for a shift of 0.00001 units.
constexpr float kMinShiftSquared = 1e-10F;
constexpr float kDropThroughSeconds = 0.1F;
constexpr float kLandingTolerance = 0.001F;
constexpr int32_t kWallAngle = 90;

const Vector2 kUp{0.0F, 1.0F};

float Sign(float v)
{
    return v >= 0.0F ? 1.0F : -1.0F;
}

// Two disjoint masks added are their union; the sum is what the rays use.
int32_t MaskSum(int32_t a, int32_t b)
{
    // Added as unsigned because the top layer bit would overflow a signed sum. The masks must
    // share no layer: 4 + 4 carries into 8, which is another layer.
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
} // namespace

Ref<System::String> MoverState::ToString()
{
    auto flag = [](bool value) { return value ? "1" : "0"; };
    const std::string text = std::string("right ") + flag(hitRight) + " left " + flag(hitLeft) + " above " + flag(hitAbove) +
                             " below " + flag(hitBelow) + " descending " + flag(descendingSlope) + " climbing " +
                             flag(climbingSlope) + " angle " + std::to_string(groundAngle);
    return Durnex::NewString(text.c_str());
}

RaycastMover2D::RaycastMover2D()
{
    baseParameters = Durnex::New<MoverParameters>();
    state = Durnex::New<MoverState>();
}

void RaycastMover2D::Awake()
{
    collisionsEnabled = true;
    oneWayEnabled = true;
    state = Durnex::New<MoverState>();
    // SweepVertical sets this mask anew for its rays; until the first one runs, casts see the
    // solid layers.
    effectiveMask = solidMask;
    cachedTransform = get_transform();
    initialScale = cachedTransform->get_localScale();
    box = GetComponent<E::BoxCollider2D>();
    const Vector2 size = box->get_size();
    // One ray has no spacing (0 * 1/0 puts it nowhere) and none finds no
    // ground: each edge needs a ray at both its corners.
    if (rowRayCount < 2 || columnRayCount < 2)
    {
        E::Debug::WriteError(Durnex::NewString(("RaycastMover2D needs at least 2 rows and 2 columns of rays, not " +
                                                std::to_string(rowRayCount) + " and " + std::to_string(columnRayCount) +
                                                "; counts below 2 are raised to 2")
                                                   .c_str()));
        rowRayCount = rowRayCount < 2 ? 2 : rowRayCount;
        columnRayCount = columnRayCount < 2 ? 2 : columnRayCount;
    }
    // The rays span the box less a skin on each side, so n rays leave n - 1 gaps: a width of 1
    // with 4 columns gives 0.96 / 3 = 0.32. The absolute scale keeps the spacing positive for a
    // mirrored body.
    columnSpacing = (size.x * std::fabs(initialScale.x) - kBothSkins) / static_cast<float>(columnRayCount - 1);
    rowSpacing = (size.y * std::fabs(initialScale.y) - kBothSkins) / static_cast<float>(rowRayCount - 1);
    m_GroundEnter = Durnex::NewString(N::kOnGroundEnter);
    m_GroundStay = Durnex::NewString(N::kOnGroundStay);
    m_GroundExit = Durnex::NewString(N::kOnGroundExit);
    m_LandingSurfaceTag = Durnex::NewString(N::kLandingSurfaceTag);
}

// ---- Operations ---------------------------------------------------------------------------
Vector2 RaycastMover2D::ScaledSize()
{
    // Uses the current scale with its sign, unlike the ray layout, which keeps to the scale read
    // in Awake.
    const Vector2 size = box->get_size();
    const Vector3 scale = cachedTransform->get_localScale();
    return Vector2{size.x * scale.x, size.y * scale.y};
}

// GroundOnly relies on the contact flag of the last step. Anytime needs the cooldown strictly
// below zero, so even a jump interval of 0 has to wait for a step that takes some time.
bool RaycastMover2D::JumpAllowed()
{
    switch (get_ActiveParameters()->jumpRule)
    {
    case JumpRule::GroundOnly:
        return state->hitBelow;
    case JumpRule::Anytime:
        return jumpCooldown < 0.0F;
    default:
        return false;
    }
}

// airJumpUsed is given back by the step that follows a grounded one, and on leaving a parameter
// zone.
bool RaycastMover2D::DoubleJumpAllowed()
{
    return get_ActiveParameters()->doubleJumpRule == DoubleJumpRule::OneAirJump && !state->hitBelow && !airJumpUsed;
}

float RaycastMover2D::SpeedForHeight(float height)
{
    // Take-off speed from v² = 2gh: a height of 2 under a gravity of -25 gives the root of 100,
    // which is 10. A negative height gives NaN, which Displace catches.
    return std::sqrt(2.0F * height * std::fabs(get_ActiveParameters()->gravity));
}

void RaycastMover2D::SetVelocityX(float x)
{
    const float limit = get_ActiveParameters()->speedLimit.x;
    // The limit holds in both directions: with a limit of 8, 12 becomes 8 and -12 becomes -8.
    velocity.x = x > 0.0F ? E::Mathf::MinFloat(x, limit) : E::Mathf::MaxFloat(x, -limit);
}

void RaycastMover2D::SetVelocityYForHeight(float height)
{
    velocity.y = SpeedForHeight(height);
}

void RaycastMover2D::SetVelocityForHeight(float x, float height)
{
    velocity = Vector2{x, SpeedForHeight(height)};
}

void RaycastMover2D::AddVelocityForHeight(float x, float height)
{
    // Adds to the present velocity, so a fall eats into the push: -4 plus a take-off speed of 10
    // leaves 6.
    velocity = velocity + Vector2{x, SpeedForHeight(height)};
}

void RaycastMover2D::StartJump()
{
    // A body leaving a moving platform keeps the platform's sideways speed; groundVelocity was
    // measured by FollowGround in the last step.
    if (groundObject)
        velocity.x += groundVelocity.x;
    Ref<MoverParameters> parameters = get_ActiveParameters();
    SetVelocityYForHeight(parameters->jumpHeight);
    jumpCooldown = parameters->jumpInterval;
}

void RaycastMover2D::StartDoubleJump()
{
    SetVelocityYForHeight(get_ActiveParameters()->doubleJumpHeight);
    airJumpUsed = true;
}

void RaycastMover2D::DropThrough()
{
    // While this is false, SweepVertical leaves the one-way layers out of its mask and
    // SnapToLandingSurface lets go of its surface, so both kinds of support give way together.
    oneWayEnabled = false;
    StartCoroutine(Durnex::NewString(N::kReenableOneWay));
}

Durnex::Enumerator RaycastMover2D::ReenableOneWay()
{
    co_yield Durnex::New<E::WaitForSeconds>(kDropThroughSeconds);
    oneWayEnabled = true;
}

// ---- The step -----------------------------------------------------------------------------
void RaycastMover2D::Step()
{
    const float deltaTime = E::Time::get_deltaTime();
    jumpCooldown -= deltaTime;
    velocity.y += get_ActiveParameters()->gravity * deltaTime;
    Displace(velocity * deltaTime);
}

void RaycastMover2D::Displace(Vector2 delta)
{
    const float deltaTime = E::Time::get_deltaTime();
    // A move of no number (a jump to a height below zero, say) would put the
    // body nowhere for good: that axis stands still for this step.
    if (!std::isfinite(delta.x) || !std::isfinite(delta.y))
        DropNonFiniteMove(delta);
    // Has to be saved before Clear: the slope probe and the trailing ray ask whether the previous
    // step ended on ground.
    wasGrounded = state->hitBelow;
    if (wasGrounded)
        airJumpUsed = false;
    state->Clear();

    if (collisionsEnabled)
    {
        FollowGround(deltaTime);
        ComputeRayCorners();
        // A rising body is not probed, or a jump off a slope would be pulled back down to it.
        if (delta.y < 0.0F && wasGrounded)
            ProbeDescendingSlope(delta);
        if (std::fabs(delta.x) > kMinHorizontalMove)
            SweepHorizontal(delta);
        SweepVertical(delta);
    }

    cachedTransform->MoveBy(Vector3{delta.x, delta.y, 0.0F}, E::Space::World);
    // Deriving velocity from the trimmed move is what stops the body: a landing that leaves
    // delta.y at 0 also ends the fall speed. A frame of no time keeps the old velocity instead of
    // dividing by zero.
    if (deltaTime > 0.0F)
        velocity = delta / deltaTime;
    const float limitY = get_ActiveParameters()->speedLimit.y;
    velocity.y = velocity.y > 0.0F ? E::Mathf::MinFloat(velocity.y, limitY) : E::Mathf::MaxFloat(velocity.y, -limitY);
    // The rise along a slope is a correction of position. Kept as velocity, it would throw the
    // body upward in the next step.
    if (state->climbingSlope)
        velocity.y = 0.0F;

    if (groundObject)
    {
        // Stores the body's position both in the world and in the ground's own space. The next
        // FollowGround maps the local point back and reads the ground's motion, turning included,
        // from the difference.
        groundAnchorWorld = cachedTransform->get_position();
        groundAnchorLocal = groundObject->get_transform()->InverseTransformPoint(groundAnchorWorld);
        // On a change of ground the old object hears its exit before the new one hears its enter;
        // the same ground hears a stay each step.
        if (!E::Object::op_Equality(previousGroundObject, groundObject))
        {
            if (previousGroundObject)
                SendGroundMessage(previousGroundObject, m_GroundExit);
            SendGroundMessage(groundObject, m_GroundEnter);
            previousGroundObject = groundObject;
        }
        else
        {
            SendGroundMessage(groundObject, m_GroundStay);
        }
    }
    else if (previousGroundObject)
    {
        SendGroundMessage(previousGroundObject, m_GroundExit);
        previousGroundObject = nullptr;
    }

    // Both corrections come after the move and the velocity update, so the position they set is
    // not turned into speed.
    SnapToLandingSurface();
    ClampToLevelBounds();
}

void RaycastMover2D::DropNonFiniteMove(Vector2& delta)
{
    E::Debug::WriteError(Durnex::NewString(("RaycastMover2D has a velocity of no finite number (" +
                                            std::to_string(velocity.x) + ", " + std::to_string(velocity.y) +
                                            "); that axis stands still")
                                               .c_str()));
    if (!std::isfinite(delta.x))
    {
        delta.x = 0.0F;
        // The velocity has to go as well: gravity added to a NaN stays NaN, and the next step
        // would fail the same way.
        velocity.x = 0.0F;
    }
    if (!std::isfinite(delta.y))
    {
        delta.y = 0.0F;
        velocity.y = 0.0F;
    }
}

void RaycastMover2D::SendGroundMessage(const Ref<E::GameObject>& target, const Ref<System::String>& message)
{
    if (sendGroundMessages)
        target->SendMessage(message, Ref<System::Object>(this), E::SendMessageOptions::DontRequireReceiver);
}

E::RaycastHit2D RaycastMover2D::Cast(Vector2 origin, Vector2 direction, float distance)
{
    // effectiveMask is shared state: the slope probe and the horizontal sweep cast with whatever
    // it holds when they run.
    E::RaycastHit2D hit = E::Physics2D::Raycast(origin, direction, distance, E::LayerMask::ToInt(effectiveMask));
    // Where queries start in colliders, a ray whose origin is inside a
    // collider meets it at once. That collider is no surface ahead of the
    // ray: on a descent the uphill rays start inside the slope, and taking
    // those hits would lift the body every step.
    if (hit.m_Fraction <= 0.0F)
        return E::RaycastHit2D{};
    return hit;
}

void RaycastMover2D::FollowGround(float deltaTime)
{
    if (groundObject)
    {
        const Vector3 moved = groundObject->get_transform()->TransformPoint(groundAnchorLocal);
        const Vector3 shift = moved - groundAnchorWorld;
        if (Vector3::LengthSquaredOf(shift) >= kMinShiftSquared)
            cachedTransform->MoveBy(shift, E::Space::World);
        // A frame of no time gives no velocity (rather than 0/0).
        groundVelocity = deltaTime > 0.0F ? shift / deltaTime : Vector3{0.0F, 0.0F, 0.0F};
    }
    else
    {
        groundVelocity = Vector3{0.0F, 0.0F, 0.0F};
    }
    // Dropped once it has been followed; SweepVertical must find the ground again, or the body
    // counts as having left it.
    groundObject = nullptr;
}

void RaycastMover2D::ComputeRayCorners()
{
    const Vector2 size = box->get_size();
    const Vector2 center = box->get_center();
    // Half sizes use the absolute scale so left stays left, while the centre offset keeps the sign
    // and is mirrored with the body.
    const Vector2 half{size.x * std::fabs(initialScale.x) * 0.5F, size.y * std::fabs(initialScale.y) * 0.5F};
    const Vector2 offset{center.x * initialScale.x, center.y * initialScale.y};
    const Vector3 p = cachedTransform->get_position();
    cornerTopLeft = p + Vector3{offset.x - half.x + kSkin, offset.y + half.y - kSkin, 0.0F};
    cornerBottomRight = p + Vector3{offset.x + half.x - kSkin, offset.y - half.y + kSkin, 0.0F};
    cornerBottomLeft = p + Vector3{offset.x - half.x + kSkin, offset.y - half.y + kSkin, 0.0F};
}

// Replaces the fall of a grounded body by the drop to the slope beneath its middle, so that
// walking downhill does not turn into a series of small falls. With a half width of 0.48 the ray
// reaches about 1.79 down. SweepVertical then shortens the drop to the real contact.
void RaycastMover2D::ProbeDescendingSlope(Vector2& delta)
{
    const Vector2 origin{(cornerBottomLeft.x + cornerBottomRight.x) * 0.5F, cornerBottomLeft.y};
    const float distance = maxSlopeProbeTangent * (cornerBottomRight.x - origin.x);
    const E::RaycastHit2D hit = Cast(origin, Vector2{0.0F, -1.0F}, distance);
    if (!hit)
        return;
    const Vector2 normal = hit.get_hitNormal();
    // The normal leans downhill, so equal signs mean the body is moving down the slope.
    if (Sign(normal.x) != Sign(delta.x))
        return;
    const float angle = Vector2::AngleBetween(normal, kUp);
    // Flat ground has normal.x 0, which Sign counts as positive; it passes the test above when
    // moving right and is turned away here.
    if (angle < kFlatGroundAngle)
        return;
    state->descendingSlope = true;
    state->groundAngle = angle;
    delta.y = hit.get_hitPoint().y - origin.y;
}

void RaycastMover2D::SweepHorizontal(Vector2& delta)
{
    const bool goingRight = delta.x > 0.0F;
    const Vector2 direction{goingRight ? 1.0F : -1.0F, 0.0F};
    float distance = std::fabs(delta.x) + kSkin;
    const Vector3 base = goingRight ? cornerBottomRight : cornerBottomLeft;
    for (int32_t i = 0; i < rowRayCount; ++i)
    {
        const Vector2 origin{base.x, base.y + static_cast<float>(i) * rowSpacing};
        const E::RaycastHit2D hit = Cast(origin, direction, distance);
        if (!hit)
            continue;
        // Only the lowest ray may find a slope; what the higher rows meet counts as a wall.
        if (i == 0 && ClimbSlope(delta, Vector2::AngleBetween(hit.get_hitNormal(), kUp), goingRight))
            return;
        delta.x = hit.get_hitPoint().x - origin.x;
        distance = std::fabs(delta.x);
        if (goingRight)
        {
            delta.x -= kSkin;
            state->hitRight = true;
        }
        else
        {
            delta.x += kSkin;
            state->hitLeft = true;
        }
        if (distance < kHorizontalStopDistance)
            return;
    }
}

bool RaycastMover2D::ClimbSlope(Vector2& delta, float angle, bool goingRight)
{
    // 89.6° rounds to 90 and is handled as a wall, so the caller shortens the move and sets the
    // side flag. Taken as too steep a slope, it would stop the body without that flag.
    if (E::Mathf::RoundHalfEvenToInt(angle) == kWallAngle)
        return false;
    if (angle > get_ActiveParameters()->maxSlopeAngle)
    {
        delta.x = 0.0F;
        return true;
    }
    // A jump is rising fast enough already: both parts of the move stay as they are and the body
    // does not count as climbing.
    if (delta.y > kJumpingIntoSlope)
        return true;
    delta.x += goingRight ? -kSkin : kSkin;
    // The rise that fits the remaining sideways move: 0.10 less the skin is 0.08, which on a 45°
    // slope gives a rise of 0.08.
    delta.y = std::fabs(std::tan(angle * kDegreesToRadians) * delta.x);
    state->climbingSlope = true;
    // Set here because the move now points up, and SweepVertical reports ground only for moves
    // that do not.
    state->hitBelow = true;
    return true;
}

// Casts from the box's x after the horizontal move, starting at the leading corner on the way
// down. Each hit shortens the reach, as in the horizontal sweep: a fall of 0.5 reaches 0.52, and
// ground 0.30 below the ray start leaves a fall of 0.28. A move of zero counts as downward, so a
// resting body still finds its ground within the skin.
void RaycastMover2D::SweepVertical(Vector2& delta)
{
    const bool goingUp = delta.y > 0.0F;
    const Vector2 direction{0.0F, goingUp ? 1.0F : -1.0F};
    float distance = std::fabs(delta.y) + kSkin;
    const bool leftward = !goingUp && delta.x > 0.0F;
    const Vector3 corner = goingUp ? cornerTopLeft : (delta.x > 0.0F ? cornerBottomRight : cornerBottomLeft);
    const float baseX = corner.x + delta.x;
    // The trailing ray keeps a body that runs off a ledge on the ground for a
    // while; on a descent found by the slope probe it would hold the body at
    // the slope's height behind it, floating above the slope.
    const bool trailing =
        !goingUp && wasGrounded && std::fabs(delta.x) > kTrailingRayMinMove && !state->descendingSlope;
    const float positionY = cachedTransform->get_position().y;
    float bestGroundDistance = FLT_MAX;
    for (int32_t i = 0; i < columnRayCount; ++i)
    {
        const float step = static_cast<float>(i) * columnSpacing;
        Vector2 origin{leftward ? baseX - step : baseX + step, corner.y};
        // The last ray is the rearmost one; it is moved a further trailingRayOffset behind the
        // body.
        if (trailing && i == columnRayCount - 1)
            origin.x += delta.x > 0.0F ? -trailingRayOffset : trailingRayOffset;
        effectiveMask = solidMask;
        // One-way layers join only for a downward sweep, which lets the body rise through them and
        // land on top.
        if (!goingUp && oneWayEnabled)
            effectiveMask = E::LayerMask::FromInt(MaskSum(solidMask.m_Mask, oneWayMask.m_Mask));
        const E::RaycastHit2D hit = Cast(origin, direction, distance);
        if (!hit)
            continue;
        const Vector2 point = hit.get_hitPoint();
        if (!goingUp)
        {
            const float groundDistance = positionY - point.y;
            // The highest ground point under the body decides which object carries it; on a tie
            // the ray nearer the leading side wins.
            if (groundDistance < bestGroundDistance)
            {
                groundObject = hit.get_hitCollider()->get_ownerGameObject();
                bestGroundDistance = groundDistance;
            }
        }
        delta.y = point.y - origin.y;
        distance = std::fabs(delta.y);
        if (goingUp)
        {
            delta.y -= kSkin;
            state->hitAbove = true;
        }
        else
        {
            delta.y += kSkin;
            state->hitBelow = true;
            // After a downward sweep a positive value means the ground lies above the box's bottom
            // and lifts the body. The climbing flag makes Displace drop the speed that lift would
            // give.
            if (delta.y > kClimbingRise)
                state->climbingSlope = true;
        }
        if (distance < kVerticalStopDistance)
            return;
    }
}

// ---- Landing surfaces and parameter zones -------------------------------------------------
void RaycastMover2D::TestLandingSurface(const Ref<E::Collider2D>& other)
{
    Ref<E::Transform> surface = other->get_transform();
    // The body's centre must be more than one box height above the surface: with a height of 1 and
    // a surface at 3, above 4. A body coming from below fails this and passes through.
    aboveLandingSurface = surface->get_position().y < cachedTransform->get_position().y - box->get_size().y;
    landingSurface = surface;
}

void RaycastMover2D::OnTriggerEnter2D(Ref<E::Collider2D> other)
{
    if (other->CompareTag(m_LandingSurfaceTag))
        TestLandingSurface(other);
    if (Ref<MoverParameterZone> zone = other->GetComponent<MoverParameterZone>())
        zoneParameters = zone->parameters;
}

void RaycastMover2D::OnTriggerStay2D(Ref<E::Collider2D> other)
{
    // Repeats the test until it succeeds once, so a body that entered from below is caught after
    // it has risen high enough.
    if (other->CompareTag(m_LandingSurfaceTag) && !aboveLandingSurface)
        TestLandingSurface(other);
}

void RaycastMover2D::OnTriggerExit2D(Ref<E::Collider2D> other)
{
    if (other->CompareTag(m_LandingSurfaceTag))
        aboveLandingSurface = false;
    if (other->GetComponent<MoverParameterZone>())
    {
        airJumpUsed = false;
        // With no zone set, get_ActiveParameters falls back to baseParameters.
        zoneParameters = nullptr;
    }
}

// Puts the body back on a marked surface once its lower edge has sunk past it. With a surface at 3
// and a half height of 0.5, a centre at 3.45 is set to 3.5. landingSurface may be read here
// because TestLandingSurface sets it together with aboveLandingSurface.
void RaycastMover2D::SnapToLandingSurface()
{
    if (!aboveLandingSurface || !oneWayEnabled)
    {
        aboveLandingSurface = false;
        landingSurface = nullptr;
        return;
    }
    const float halfHeight = 0.5F * box->get_size().y;
    const float surfaceY = landingSurface->get_position().y;
    Vector3 position = cachedTransform->get_position();
    if (position.y - halfHeight < surfaceY - kLandingTolerance)
    {
        state->hitBelow = true;
        position.y = surfaceY + halfHeight;
        cachedTransform->set_position(position);
        velocity.y = 0.0F;
    }
}

void RaycastMover2D::ClampToLevelBounds()
{
    Ref<LevelBounds> bounds = LevelBounds::get_instance();
    const Vector3 lower = bounds->get_Min()->get_position();
    const Vector3 upper = bounds->get_Max()->get_position();
    const Vector3 position = cachedTransform->get_position();
    // The upper bounds have a margin of one unit and the lower ones none: a maximum x of 50 lets
    // the body reach 51.
    const Vector3 clamped{E::Mathf::ClampFloat(position.x, lower.x, upper.x + 1.0F),
                          E::Mathf::ClampFloat(position.y, lower.y, upper.y + 1.0F), position.z};
    // The transform is written only when clamping changed something; the velocity is left alone.
    if (clamped.x != position.x || clamped.y != position.y)
        cachedTransform->set_position(clamped);
}
