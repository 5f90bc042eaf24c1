/*
 * Ties a game object's transform to one member of the navigation crowd. Settings flow one way:
 * CheckConsistency repairs them, the transform's scale is applied, and they reach the crowd as
 * CrowdMemberParams. Position flows both ways: UpdateTransform writes the member's result to the
 * transform, while a transform moved from elsewhere comes back through OnTransformChanged and
 * moves the member. The methods share m_CrowdHandle, where -1 means outside the crowd. Logging can
 * run scripts that destroy the component, so code that goes on after such a message asks an
 * ObjectLifeCheck first.
 */
#include "Runtime/Navigation/NavMeshAgent.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// Stands for "not set" in m_Yaw and the destinations. Infinity compares equal to itself, so
// UpdateRotation can test for it with ==, which a NaN marker would not allow.
const float kAgentInfinity = std::numeric_limits<float>::infinity();
const float kAgentMinimumSize = 1e-5F;
const float kAgentTwoPi = 6.28318530718F;
const float kAgentPi = 3.14159265359F;

// Shared by OnTransformChanged and SetUpdatePosition, the two places where a transform's position
// is handed to the member.
const char* const kAgentPositionNotFinite =
    "NavMeshAgent position is not finite; the agent keeps its last position on the NavMesh";

bool IsFiniteAgentPoint(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The horizontal (x) and vertical (y) scale of the agent's transform.
Vector2f AgentSizeScale(GameObject* gameObject)
{
    Vector3f scale(1.0F, 1.0F, 1.0F);
    if (gameObject != nullptr)
        if (Transform* transform = gameObject->GetTransform())
            scale = transform->GetLossyScale();
    // The agent is a cylinder, so one horizontal factor has to cover both axes: the larger one
    // wins, and mirroring is dropped by the absolute value. A scale of (2, 3, -4) gives (4, 3), so
    // a radius of 0.5 becomes 2 and a height of 2 becomes 6.
    return Vector2f(std::max(std::fabs(scale.x), std::fabs(scale.z)), std::fabs(scale.y));
}

// A size that the scale takes past the float range (or that a scale not a
// number spoils) would make the steering of every member near this one not
// a number: it is taken like an infinite size read from a file.
float ScaledAgentSize(float size, float scale)
{
    const float scaled = size * scale;
    // The lower bound also catches a scale of 0, which would otherwise give a member of no size.
    return std::isfinite(scaled) ? std::max(scaled, kAgentMinimumSize) : kAgentMinimumSize;
}

// Where the transform must stand for the agent's base (its local point at
// minus the base offset) to be at the target. A position that is not finite
// (set by a script; the member kept its place on the NavMesh) gives no point
// to measure from: the transform is then placed from its rotation and scale
// alone, so it comes back to the member instead of staying lost.
Vector3f AgentPlacement(const Transform& transform, const Vector3f& target, float baseOffset)
{
    const Vector3f local(0.0F, -baseOffset, 0.0F);
    // With a base offset of 1, no rotation and unit scale, the local point is (0, -1, 0), so a
    // target of (3, 0, 5) puts the transform at (3, 1, 5).
    if (IsFiniteAgentPoint(transform.GetPosition()))
        return transform.ComputePositionForLocalPoint(target, local);
    return target - transform.GetLocalToWorldMatrix().MultiplyVector3(local);
}

// The cast relies on the handler being registered for this class's ID, and GetInt on the message
// being registered with an int parameter; the int is the mask of what changed.
void OnAgentTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(data.GetInt());
}

} // namespace

void NavMeshAgent::RegisterClass()
{
    RegisterObjectClass<NavMeshAgent>(&ProduceObject<NavMeshAgent>, false);
}

void NavMeshAgent::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

// Without this registration a transform moved by other code would not reach the crowd member, and
// the next UpdateTransform would put the object back.
void NavMeshAgent::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnAgentTransformChanged, MessageIdentifier::kIntParameter);
}

// The destinations stay infinite until AddToCrowd gives them the member's start position, and the
// yaw until the first UpdateRotation reads it from the transform.
NavMeshAgent::NavMeshAgent(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_Destination(kAgentInfinity, kAgentInfinity, kAgentInfinity),
      m_RequestedDestination(kAgentInfinity, kAgentInfinity, kAgentInfinity),
      m_Yaw(kAgentInfinity)
{
    ResetToDefaults();
}

NavMeshAgent::~NavMeshAgent()
{
    // A component destroyed without leaving its lists first leaves no
    // dangling entry in the manager.
    LeaveUpdateLists();
}

void NavMeshAgent::ResetToDefaults()
{
    m_Radius = 0.5F;
    m_Speed = 3.5F;
    m_Acceleration = 8.0F;
    avoidancePriority = 50;
    m_AngularSpeed = 120.0F;
    m_StoppingDistance = 0.0F;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
    m_Height = 2.0F;
    m_BaseOffset = 0.0F;
    m_WalkableMask = 0xFFFFFFFFu;
    m_ObstacleAvoidanceType = 4;
    // The bits are added, not assigned, so a reset on a living agent keeps its destination and
    // stopping bits.
    m_StateBits |= kUpdatePosition | kUpdateRotation;
}

void NavMeshAgent::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Behaviour::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    // BuildCrowdParams hands over 99 minus this value, so the range keeps the crowd's priority
    // within 0 to 99 as well.
    avoidancePriority = std::clamp(avoidancePriority, 0, 99);
    // Written as comparisons that fail for NaN, so a value that is not a
    // number ends at the lower bound instead of reaching the crowd.
    m_Speed = m_Speed > 0.0F ? std::min(m_Speed, 1e15F) : 0.0F;
    if (!(m_StoppingDistance > 0.0F))
        m_StoppingDistance = 0.0F;
    if (!(m_Acceleration > 0.0F))
        m_Acceleration = 0.0F;
    // Positive infinity passes here: in UpdateRotation the turn rate is then limited only by the
    // remaining angle and the speed.
    if (!(m_AngularSpeed > 0.0F))
        m_AngularSpeed = 0.0F;
    // An infinite size would make the steering of every member near this one
    // not a number: it is taken like one.
    if (!(m_Height >= kAgentMinimumSize) || std::isinf(m_Height))
        m_Height = kAgentMinimumSize;
    if (!(m_Radius >= kAgentMinimumSize) || std::isinf(m_Radius))
        m_Radius = kAgentMinimumSize;
    // It picks one of the five avoidance presets.
    m_ObstacleAvoidanceType = std::clamp(m_ObstacleAvoidanceType, 0, kCrowdPresetCount - 1);
    // Read from a file: the transform would be placed at a point that is not
    // finite. Repaired before it is said: a script log handler may destroy
    // the agent at the message.
    if (!std::isfinite(m_BaseOffset))
    {
        m_BaseOffset = 0.0F;
        ErrorStringObject("NavMeshAgent base offset is not finite; it is set to 0", GetInstanceID());
    }
}

void NavMeshAgent::ResetFromContext()
{
    float radius, top;
    const bool bounded = NavSizeFromBounds(GetGameObjectPtr(), radius, top);
    const float baseOffset = bounded ? top : 0.0F;
    m_Radius = std::max(radius, kAgentMinimumSize);
    // The base lies as far below the transform as the top lies above it, so the height is twice
    // the top and the base offset equals it. A top of 1 gives a height of 2 and an offset of 1.
    m_Height = std::max(2.0F * top, kAgentMinimumSize);
    // The size error at the transform's scale may run a script log handler
    // that destroys the agent.
    const ObjectLifeCheck life(*this);
    PushParams();
    if (!life.IsAlive())
        return;
    // Comes last because it may move the transform, and goes through the setter so that a member
    // in the crowd is placed with the new offset at once.
    SetBaseOffset(baseOffset);
}

void NavMeshAgent::AwakeAfterLoad(AwakeMode mode)
{
    // Joining the crowd may warn (no NavMesh near), and a script log handler
    // may destroy the agent there.
    const ObjectLifeCheck life(*this);
    Behaviour::AwakeAfterLoad(mode);
    if (!life.IsAlive())
        return;
    // Besides reaching a member that is already in the crowd, this repairs the values just loaded:
    // PushParams runs CheckConsistency before it looks for a crowd.
    PushParams();
}

// The order and the name strings are the serialized layout, so a change to either affects stored
// data. Handles, destinations and state bits are left out because they only have meaning while the
// agent runs.
template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(avoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    // Three bools in a row leave the stream off a four-byte boundary; the floats after them are
    // read and written aligned.
    transfer.AlignTo4();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}
ORVEL_INSTANTIATE_TRANSFER(NavMeshAgent);

// Expects values that CheckConsistency has already bounded. Only the sizes depend on the
// transform, which is why a change of scale has to push the parameters again.
CrowdMemberParams NavMeshAgent::BuildCrowdParams() const
{
    const Vector2f scale = AgentSizeScale(GetGameObjectPtr());
    CrowdMemberParams params;
    params.radius = ScaledAgentSize(m_Radius, scale.x);
    params.height = ScaledAgentSize(m_Height, scale.y);
    params.acceleration = m_Acceleration;
    params.speed = m_Speed;
    // The crowd gets the priority turned round: the default of 50 becomes 49, and 0 becomes 99.
    params.priority = 99 - avoidancePriority;
    params.behaviour = 0;
    // Type 0 switches avoidance of others off; the preset index is still passed on below.
    if (m_ObstacleAvoidanceType != 0)
        params.behaviour |= kCrowdAvoidOthers;
    if (m_AutoTraverseOffMeshLink)
        params.behaviour |= kCrowdAutoTraverseLinks;
    if (m_AutoBraking)
        params.behaviour |= kCrowdAutoBraking;
    params.avoidancePreset = static_cast<uint8_t>(m_ObstacleAvoidanceType);
    params.layerMask = m_WalkableMask;
    return params;
}

// To be called after a setting changes. The repair runs even outside the crowd, so the stored
// fields are bounded either way. It may log, so a caller that goes on using the agent must check
// that it is still alive.
void NavMeshAgent::PushParams()
{
    const ObjectLifeCheck life(*this);
    CheckConsistency();
    if (!life.IsAlive())
        return;
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd == nullptr || m_CrowdHandle == -1)
        return;
    crowd->UpdateMemberParams(m_CrowdHandle, BuildCrowdParams());
    ReportScaledSize();
}

void NavMeshAgent::ReportScaledSize() const
{
    // Logged after the member is updated: the log's script callbacks may take
    // the agent out of the crowd.
    const Vector2f scale = AgentSizeScale(GetGameObjectPtr());
    // Multiplied again from the raw fields, because ScaledAgentSize has already replaced a product
    // that is not finite and would hide the problem.
    const float radius = m_Radius * scale.x;
    const float height = m_Height * scale.y;
    if (!std::isfinite(radius) || !std::isfinite(height))
        ErrorStringObject("NavMeshAgent size is not finite at its transform's scale; the agent takes the smallest size",
                          GetInstanceID());
    else if (radius > kCrowdMaxSize || height > kCrowdMaxSize)
        ErrorStringObject("NavMeshAgent size is larger than 1e15 at its transform's scale; the agent takes 1e15",
                          GetInstanceID());
}

// The point the crowd works with: the transform's position moved down by the base offset in local
// space, so rotation and scale count. AgentPlacement is the inverse step.
Vector3f NavMeshAgent::GetBasePoint() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return Vector3f(0.0F, -m_BaseOffset, 0.0F);
    return transform->TransformPoint(Vector3f(0.0F, -m_BaseOffset, 0.0F));
}

void NavMeshAgent::JoinUpdateLists()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // Registration comes before the crowd and does not depend on it, so an agent that finds no
    // NavMesh stays known to the manager and can join later through OnNavMeshAdded.
    if (m_ManagerIndex == -1)
        manager->RegisterAgent(this, &m_ManagerIndex);
    AddToCrowd();
}

// Can run twice without harm, as it does when the destructor follows a normal leave: both steps
// test their index for -1.
void NavMeshAgent::LeaveUpdateLists()
{
    RemoveFromCrowd();
    NavMeshManager* manager = GetNavMeshManager();
    if (manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterAgent(&m_ManagerIndex);
}

void NavMeshAgent::AddToCrowd()
{
    if (!IsWorldPlaying() || GetNavMeshManager() == nullptr)
        return;
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd == nullptr)
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    if (m_CrowdHandle != -1)
        return;
    if (!crowd->AddMember(&m_CrowdHandle, GetBasePoint(), BuildCrowdParams()))
    {
        // The handle is put back before the warning, so script code run by the log sees an agent
        // outside the crowd.
        m_CrowdHandle = -1;
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
    // The member starts with its own polygon and position as target, so a first SetDestination
    // within that polygon adjusts the target instead of requesting a new one.
    m_TargetPolygon = static_cast<int32_t>(member.route.First());
    m_Destination = member.route.position;
    m_RequestedDestination = member.route.position;
    // The transform may have been turned while the agent was outside the crowd, so the heading is
    // read again on the next UpdateRotation.
    m_Yaw = kAgentInfinity;
    float costs[32];
    NavMeshLayers* layers = GetNavMeshLayers();
    // A neutral cost of 1 stands in when there is no layer manager, so the array is filled in
    // either case.
    for (int i = 0; i < 32; ++i)
        costs[i] = layers != nullptr ? layers->GetLayerCost(i) : 1.0F;
    crowd->SetMemberLayerCosts(m_CrowdHandle, costs, 32);
    ReportScaledSize();
}

void NavMeshAgent::RemoveFromCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    // Asks the manager for its crowd rather than the active one. The fields below are cleared even
    // when the crowd is already gone, so no stale handle is left.
    if (m_CrowdHandle != -1 && manager != nullptr && manager->GetCrowd() != nullptr)
        manager->GetCrowd()->RemoveMember(&m_CrowdHandle);
    m_CrowdHandle = -1;
    m_TargetPolygon = -1;
}

bool NavMeshAgent::SetDestination(const Vector3f& point)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    ORVEL_GUARD(crowd != nullptr && m_CrowdHandle != -1,
                "\"SetDestination\" can only be called on an active agent that has been placed on a NavMesh.", false);
    // Recorded before the search, so when no polygon is near, the wish is kept and RepathIfNeeded
    // or Resnap can try it again.
    m_RequestedDestination = point;
    m_StateBits |= kHasDestination;
    dtPolyId found = 0;
    Vector3f nearest;
    crowd->GetQuery()->findNearestPoly(point.GetPtr(), crowd->GetHalfExtents().GetPtr(),
                                       crowd->GetMemberFilter(m_CrowdHandle), &found, nearest.GetPtr());
    if (found == 0)
        return false;
    const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
    bool accepted;
    // A target in the same polygon on a fresh route only needs its end point moved. No target,
    // another polygon or a stale route needs a new request.
    if (m_TargetPolygon == -1 || static_cast<dtPolyId>(m_TargetPolygon) != found || member.route.IsStale())
    {
        accepted = crowd->RequestTarget(m_CrowdHandle, found, nearest);
        // Stored even when the request was refused, while m_Destination below changes only on
        // success.
        m_TargetPolygon = static_cast<int32_t>(found);
    }
    else
    {
        accepted = crowd->AdjustTarget(m_CrowdHandle, static_cast<dtPolyId>(m_TargetPolygon), nearest);
    }
    if (!accepted)
        return false;
    m_Destination = nearest;
    return true;
}

float NavMeshAgent::GetRemainingDistance()
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    ORVEL_GUARD(crowd != nullptr && m_CrowdHandle != -1,
                "\"GetRemainingDistance\" can only be called on an active agent that has been placed on a "
                "NavMesh.",
                kAgentInfinity);
    return crowd->RemainingDistance(m_CrowdHandle);
}

// This and the state queries after it answer false outside the crowd without logging, unlike
// GetRemainingDistance, so they can be used to probe an agent.
bool NavMeshAgent::HasValidPath() const
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    return crowd != nullptr && m_CrowdHandle != -1 && crowd->GetMember(m_CrowdHandle).route.IsValid();
}

bool NavMeshAgent::HasPartialPath() const
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    return crowd != nullptr && m_CrowdHandle != -1 && crowd->GetMember(m_CrowdHandle).route.IsPartial();
}

bool NavMeshAgent::IsPathStale() const
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    return crowd != nullptr && m_CrowdHandle != -1 && crowd->GetMember(m_CrowdHandle).route.IsStale();
}

bool NavMeshAgent::IsTraversingLink() const
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    return crowd != nullptr && m_CrowdHandle != -1 && crowd->GetMember(m_CrowdHandle).state == kCrowdOnLink;
}

bool NavMeshAgent::IsFollowingPath() const
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd == nullptr || m_CrowdHandle == -1 || m_TargetPolygon == -1)
        return false;
    const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
    // A moving member counts only while it has corners left to steer to; one on a link or waiting
    // for it counts without any.
    return member.state == kCrowdOnLink || member.state == kCrowdWaitingForLink ||
           (member.state == kCrowdMoving && member.cornerCount > 0);
}

dtPolyId NavMeshAgent::GetCurrentLinkRef() const
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    return crowd != nullptr && m_CrowdHandle != -1 ? crowd->GetLinkTraversal(m_CrowdHandle).linkRef : 0;
}

void NavMeshAgent::SetCurrentLinkRef(dtPolyId ref)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd != nullptr && m_CrowdHandle != -1)
        crowd->SetTraversalLinkRef(m_CrowdHandle, ref);
}

// Needs a member in the crowd, which UpdateState has checked. The comparison is strict, so with a
// stopping distance of 0 a remaining distance of 0 does not halt the member. The bit is worked out
// afresh each time, so a member moved out of range is released again.
void NavMeshAgent::UpdateStopping(float remaining)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (remaining < m_StoppingDistance && IsFollowingPath())
        m_StateBits |= kWithinStoppingDistance;
    else
        m_StateBits &= static_cast<uint8_t>(~kWithinStoppingDistance);
    if (IsWithinStoppingDistance())
        crowd->HaltMember(m_CrowdHandle);
    else
        crowd->ReleaseMember(m_CrowdHandle);
}

void NavMeshAgent::RepathIfNeeded(float remaining)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    const CrowdMember& member = crowd->GetMember(m_CrowdHandle);
    // A route that is not valid is redone at once. A partial, stale one is first walked to its
    // end: with a radius of 0.5 it is redone at 0.3 remaining but not at 4. A member on a link
    // finishes the crossing first.
    const bool redo = !member.route.IsValid() || (member.state != kCrowdOnLink && member.route.IsPartial() &&
                                                  member.route.IsStale() && !(remaining > member.params.radius));
    if (!redo)
        return;
    // Clearing the polygon makes SetDestination request a new route even if the same polygon is
    // found. If none is found it stays -1, and IsFollowingPath then answers false.
    m_TargetPolygon = -1;
    SetDestination(m_RequestedDestination);
}

void NavMeshAgent::UpdateState()
{
    if (GetActiveNavCrowd() == nullptr || m_CrowdHandle == -1)
        return;
    const float remaining = GetRemainingDistance();
    UpdateStopping(remaining);
    if (m_AutoRepath && HasDestination())
        RepathIfNeeded(remaining);
}

// Relies on UpdateTransform having checked the crowd, handle and transform. m_Yaw is in radians
// and is kept between frames, so the turn does not depend on reading the rotation back.
void NavMeshAgent::UpdateRotation(float dt)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    Transform* transform = GetGameObject().GetTransform();
    if (m_Yaw == kAgentInfinity)
        m_Yaw = EulerFromQuaternion(transform->GetRotation()).y;
    const Vector3f& velocity = crowd->GetMember(m_CrowdHandle).velocity;
    const float s2 = velocity.x * velocity.x + velocity.z * velocity.z;
    // Below a speed of about 0.03 the direction is mostly noise, so the agent keeps its heading.
    if (s2 > 0.001F)
    {
        // With x first, a yaw of 0 faces +z and a velocity along +x gives a quarter turn.
        const float heading = std::atan2(velocity.x, velocity.z);
        // Brings the difference into -pi to pi so the agent turns the short way: heading 3 and yaw
        // -3 differ by 6, which becomes about -0.28.
        float difference = std::fmod(heading - m_Yaw, kAgentTwoPi);
        if (difference < 0.0F)
            difference += kAgentTwoPi;
        if (difference > kAgentPi)
            difference -= kAgentTwoPi;
        const float radiansPerSecond = m_AngularSpeed / 360.0F * kAgentTwoPi;
        // The rate falls as the heading gets close. At speed 3 and 120 degrees (2.09 radians) per
        // second, a difference of 1 would allow 4 and is capped at 2.09, while 0.1 gives 0.4.
        const float step =
            std::min(radiansPerSecond, std::fabs(difference) * (std::sqrt(s2) + 1.0F)) * dt;
        // A long frame could carry the step past the heading, and the agent would swing to and
        // fro.
        const float turn = std::min(step, std::fabs(difference));
        m_Yaw += difference < 0.0F ? -turn : turn;
    }
    // A rotation about the y axis alone, so any tilt the transform had is removed.
    transform->SetRotationWithoutNotification(
        Quaternionf(0.0F, std::sin(0.5F * m_Yaw), 0.0F, std::cos(0.5F * m_Yaw)));
}

void NavMeshAgent::UpdateTransform(float dt)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    GameObject* gameObject = GetGameObjectPtr();
    if (crowd == nullptr || m_CrowdHandle == -1 || gameObject == nullptr || gameObject->GetTransform() == nullptr)
        return;
    Transform* transform = gameObject->GetTransform();
    // The writes below are silent; the mask collects them so that one message covers both.
    int mask = 0;
    if ((m_StateBits & kUpdatePosition) != 0)
    {
        const Vector3f& position = crowd->GetMember(m_CrowdHandle).position;
        const Vector3f placed = AgentPlacement(*transform, position, m_BaseOffset);
        // A scale that is not finite spoils the placement: the transform
        // keeps its position rather than take one that is not a number.
        if (IsFiniteAgentPoint(placed))
        {
            transform->SetPositionWithoutNotification(placed);
            mask |= kPositionChanged;
        }
    }
    if ((m_StateBits & kUpdateRotation) != 0)
    {
        UpdateRotation(dt);
        mask |= kRotationChanged;
    }
    if (mask == 0)
        return;
    // The agent does not react to its own move.
    MessageRegistry& registry = GetMessageRegistry();
    // Were the handler on, the message would set the member's position from the transform again
    // and discard m_Yaw on each frame. The switch is by class and message, so it has to go back on
    // right after the send.
    registry.SetHandlerEnabled(kClassID, kOnTransformChanged.messageID, false);
    transform->SendTransformChanged(mask);
    registry.SetHandlerEnabled(kClassID, kOnTransformChanged.messageID, true);
}

void NavMeshAgent::OnTransformChanged(int mask)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd == nullptr || m_CrowdHandle == -1)
        return;
    // A point that is not finite would spread to the members steering
    // round this one: the member keeps its last position instead.
    if ((mask & kPositionChanged) != 0)
    {
        const Vector3f base = GetBasePoint();
        if (IsFiniteAgentPoint(base))
            crowd->SetMemberPosition(m_CrowdHandle, base);
        else
        {
            // A script log handler may destroy the agent at the message.
            const ObjectLifeCheck life(*this);
            ErrorStringObject(kAgentPositionNotFinite, GetInstanceID());
            if (!life.IsAlive())
                return;
        }
    }
    // Makes UpdateRotation start from the rotation just given, instead of overwriting it with the
    // old heading.
    if ((mask & kRotationChanged) != 0)
        m_Yaw = kAgentInfinity;
    // Kept last, since PushParams may log and leave the component destroyed.
    if ((mask & kScaleChanged) != 0)
        PushParams();
}

void NavMeshAgent::SetBaseOffset(float value)
{
    ORVEL_GUARD_OBJECT(std::isfinite(value), "NavMeshAgent base offset is not finite; it keeps its last value",
                       GetInstanceID());
    // Stored even outside the crowd, and before the placement below, which has to use the new
    // offset.
    m_BaseOffset = value;
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd == nullptr || m_CrowdHandle == -1 || (m_StateBits & kUpdatePosition) == 0)
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    // As in UpdateTransform: a scale that is not finite leaves the transform where it is.
    const Vector3f placed = AgentPlacement(*transform, crowd->GetMember(m_CrowdHandle).position, m_BaseOffset);
    if (IsFiniteAgentPoint(placed))
        transform->SetPosition(placed);
}

void NavMeshAgent::SetUpdatePosition(bool on)
{
    const bool wasOn = (m_StateBits & kUpdatePosition) != 0;
    if (on)
        m_StateBits |= kUpdatePosition;
    else
        m_StateBits &= static_cast<uint8_t>(~kUpdatePosition);
    CrowdSimulation* crowd = GetActiveNavCrowd();
    // Only the change from off to on matters: while it was off the transform could drift from the
    // member, so the member is brought to the transform before UpdateTransform starts writing
    // again.
    if (!on || wasOn || crowd == nullptr || m_CrowdHandle == -1)
        return;
    const Vector3f base = GetBasePoint();
    if (IsFiniteAgentPoint(base))
        crowd->SetMemberPosition(m_CrowdHandle, base);
    else
        ErrorStringObject(kAgentPositionNotFinite, GetInstanceID());
}

// Needs an active crowd and a member in it. The target polygon is forgotten first, because a
// reference found before the mesh changed must not make SetDestination take the adjusting path.
void NavMeshAgent::Resnap()
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    m_TargetPolygon = -1;
    if (!crowd->ResnapMember(m_CrowdHandle))
    {
        // Only the crowd is left; the agent stays registered with the manager, and a later
        // OnNavMeshAdded takes the AddToCrowd path.
        RemoveFromCrowd();
        return;
    }
    if (m_AutoRepath && HasDestination())
        SetDestination(m_RequestedDestination);
}

void NavMeshAgent::OnNavMeshAdded()
{
    if (m_CrowdHandle == -1)
        AddToCrowd();
    else
        Resnap();
}
