/*
 * Keeps a component's cylinder in the crowd and, when carving is on, its shape with the carver.
 * The manager index, crowd handle and carve shape index are each -1 while the obstacle is absent
 * there, and the join and leave methods test them to avoid doing work twice. Transform and
 * velocity messages are passed on to the crowd, while change bits collect what the carver has yet
 * to see; NeedsCarveUpdate weighs them against the pose saved by RecordCarveState. Logging an
 * error may destroy the component, so methods that go on afterwards hold an ObjectLifeCheck.
 */
#include "Runtime/Navigation/NavMeshObstacle.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/ObstacleCarver.h"
#include "Runtime/Navigation/PathFinding/CrowdSimulation.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Applies to the stored radius and height, before scaling; a zero scale still gives a cylinder of
// size 0.
const float kObstacleMinimumSize = 1e-5F;
// The bound of an agent's speed: the crowd's reach over two steps of such a
// velocity stays finite.
const float kObstacleMaximumSpeed = 1e15F;

// At least the minimum; a value that is not a number gives the minimum too.
float AtLeastMinimumSize(float value)
{
    // The comparison has to stay this way round: testing for a value below the minimum would let
    // one that is not a number through.
    return value >= kObstacleMinimumSize ? value : kObstacleMinimumSize;
}

void OnObstacleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<NavMeshObstacle*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnObstacleVelocityChanged(Object* receiver, int, MessageData& data)
{
    // A message without a velocity is ignored.
    if (const Vector3f* velocity = data.GetPointer<Vector3f>())
        static_cast<NavMeshObstacle*>(receiver)->OnDidVelocityChange(*velocity);
}


// Distances are compared as squares, against a squared threshold, which saves the root.
float SquaredLength(const Vector3f& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

bool IsFiniteObstaclePoint(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

void NavMeshObstacle::RegisterClass()
{
    RegisterObjectClass<NavMeshObstacle>(&ProduceObject<NavMeshObstacle>, false);
}

void NavMeshObstacle::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void NavMeshObstacle::InitializeClass()
{
    // The parameter kind registered for each message must match what its handler reads: an int
    // mask here, a pointer to a vector below.
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnObstacleTransformChanged,
                           MessageIdentifier::kIntParameter);
    RegisterMessageHandler(kClassID, kOnDidVelocityChange, &OnObstacleVelocityChanged,
                           MessageIdentifier::kVelocityParameter);
}

NavMeshObstacle::NavMeshObstacle(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    ResetToDefaults();
}

NavMeshObstacle::~NavMeshObstacle()
{
    // The manager and the carver hold this object's pointer and the addresses of its index fields,
    // so it must leave both before its memory goes.
    LeaveUpdateLists();
}

// Touches only the four serialized settings; the velocity, handles and change bits keep their
// values.
void NavMeshObstacle::ResetToDefaults()
{
    m_Radius = 0.5F;
    m_Height = 2.0F;
    m_MoveThreshold = 0.0F;
    m_Carve = false;
}

void NavMeshObstacle::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Behaviour::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    m_Radius = AtLeastMinimumSize(m_Radius);
    m_Height = AtLeastMinimumSize(m_Height);
    // Written as a negated test so that a value that is not a number also becomes 0. A negative
    // threshold would otherwise count once squared: -2 would act like 2.
    if (!(m_MoveThreshold > 0.0F))
        m_MoveThreshold = 0.0F;
}

void NavMeshObstacle::ResetFromContext()
{
    float radius, top;
    // The result can be ignored, since without bounds the outputs are 0.5 and 1, which lead to the
    // default radius 0.5 and height 2.
    NavSizeFromBounds(GetGameObjectPtr(), radius, top);
    // The size error at the transform's scale may run a script log handler
    // that destroys the obstacle.
    const ObjectLifeCheck life(*this);
    SetRadius(radius);
    if (!life.IsAlive())
        return;
    SetHeight(2.0F * top);
}

template<class TransferFunction>
void NavMeshObstacle::Transfer(TransferFunction& transfer)
{
    // Only settings are transferred; the indices, velocity and carve state belong to the running
    // session.
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_MoveThreshold, "m_MoveThreshold");
    transfer.Transfer(m_Carve, "m_Carve");
}
ORVEL_INSTANTIATE_TRANSFER(NavMeshObstacle);

Transform* NavMeshObstacle::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

void NavMeshObstacle::ScaledShape(float& radius, float& height) const
{
    Vector3f scale(1.0F, 1.0F, 1.0F);
    if (Transform* transform = GetTransformPtr())
        scale = transform->GetLossyScale();
    // The cylinder stays round, so the larger horizontal scale wins, and mirrored axes count by
    // size. Radius 0.5 and height 2 at scale (2, 3, -4) become radius 2 and height 6.
    radius = m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.z));
    height = m_Height * std::fabs(scale.y);
}

void NavMeshObstacle::AwakeAfterLoad(AwakeMode mode)
{
    // Joining the crowd may log a refused value, and a script log handler
    // may destroy the obstacle there.
    const ObjectLifeCheck life(*this);
    Behaviour::AwakeAfterLoad(mode);
    if (!life.IsAlive())
        return;
    // Loading may have changed m_Carve on an obstacle that is already registered; one that is not
    // yet registered is synced when it joins.
    if (m_ManagerIndex != -1)
        SyncCarving();
    if (!life.IsAlive())
        return;
    // Sends the loaded sizes to a cylinder that already exists; without one it does nothing.
    PushCylinder(true, true);
}

void NavMeshObstacle::JoinUpdateLists()
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    // Guards against a second registration, which would leave two entries sharing one index field.
    if (m_ManagerIndex == -1)
        manager->RegisterObstacle(this, &m_ManagerIndex);
    const ObjectLifeCheck life(*this);
    AddToCrowd();
    if (!life.IsAlive())
        return;
    // Comes after AddToCrowd because it takes the new cylinder out again when a carve shape is
    // added.
    SyncCarving();
}

void NavMeshObstacle::SyncCarving()
{
    NavMeshManager* manager = GetNavMeshManager();
    ObstacleCarver* carver = manager != nullptr ? manager->GetCarver() : nullptr;
    if (carver == nullptr)
        return;
    // Compares the wanted state, m_Carve, with the actual one, the shape index, and acts only
    // where they differ. Before the first mesh there is no carver, and OnNavMeshAdded catches up
    // later.
    if (m_Carve && m_CarveShapeIndex == -1)
    {
        carver->AddShape(this, &m_CarveShapeIndex);
        RemoveFromCrowd();
    }
    else if (!m_Carve && m_CarveShapeIndex != -1)
    {
        carver->RemoveShape(&m_CarveShapeIndex);
        const ObjectLifeCheck life(*this);
        AddToCrowd();
        if (!life.IsAlive())
            return;
    }
    // Set even when nothing was switched, so the next NeedsCarveUpdate is true whatever the
    // threshold.
    m_ChangeBits |= kCarveNeeded;
}

void NavMeshObstacle::LeaveUpdateLists()
{
    // Each step tests its own index, so a repeated call, such as from the destructor after the
    // obstacle was switched off, does nothing more.
    RemoveFromCrowd();
    NavMeshManager* manager = GetNavMeshManager();
    if (manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterObstacle(&m_ManagerIndex);
    ObstacleCarver* carver = manager != nullptr ? manager->GetCarver() : nullptr;
    if (carver != nullptr && m_CarveShapeIndex != -1)
        carver->RemoveShape(&m_CarveShapeIndex);
    // Also covers the case where the manager, and the carver with it, is already gone.
    m_CarveShapeIndex = -1;
}

void NavMeshObstacle::AddToCrowd()
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    Transform* transform = GetTransformPtr();
    // Cylinders exist only while the world is playing, and a handle other than -1 means this
    // obstacle already has one.
    if (!IsWorldPlaying() || crowd == nullptr || m_CrowdHandle != -1 || transform == nullptr)
        return;
    if (!crowd->AddObstacle(&m_CrowdHandle))
    {
        m_CrowdHandle = -1;
        return;
    }
    // False means this object was destroyed, so no member may be touched after it.
    if (!PushCylinder(true, true))
        return;
    // The handler of a refusal there may also have switched the obstacle off
    // or freed the crowd with its NavMesh.
    crowd = GetActiveNavCrowd();
    // The velocity may have been reported while there was no cylinder, so the stored one is sent
    // now.
    if (crowd != nullptr && m_CrowdHandle != -1)
        crowd->SetObstacleVelocity(m_CrowdHandle, m_Velocity);
}

void NavMeshObstacle::RemoveFromCrowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    // Asks for the crowd itself, not the active one, so the cylinder is given back even when the
    // crowd has no query.
    if (m_CrowdHandle != -1 && manager != nullptr && manager->GetCrowd() != nullptr)
        manager->GetCrowd()->RemoveObstacle(&m_CrowdHandle);
    m_CrowdHandle = -1;
}

void NavMeshObstacle::OnNavMeshAdded()
{
    // The carver comes with the first mesh: an obstacle enabled before it
    // could not take its carve shape then.
    NavMeshManager* manager = GetNavMeshManager();
    ObstacleCarver* carver = manager != nullptr ? manager->GetCarver() : nullptr;
    if (m_Carve && m_CarveShapeIndex == -1 && carver != nullptr)
        carver->AddShape(this, &m_CarveShapeIndex);
    if (m_CrowdHandle == -1)
    {
        // Its refusal of a value may run a script log handler that destroys it.
        const ObjectLifeCheck life(*this);
        AddToCrowd();
        if (!life.IsAlive())
            return;
    }
    // The new mesh does not yet have this obstacle cut out of it, so the carve is due even if
    // nothing moved.
    m_ChangeBits |= kCarveNeeded;
}

void NavMeshObstacle::OnNavMeshRemoved()
{
    RemoveFromCrowd();
}

// Returns false only when a log handler destroyed the obstacle. Having no crowd, handle or
// transform counts as success, because the object can still be used.
bool NavMeshObstacle::PushCylinder(bool position, bool shape)
{
    CrowdSimulation* crowd = GetActiveNavCrowd();
    Transform* transform = GetTransformPtr();
    if (crowd == nullptr || m_CrowdHandle == -1 || transform == nullptr)
        return true;
    // A value that is not finite would spread to every member steering
    // around the cylinder: it keeps its last place or size instead. A script
    // log handler may destroy the obstacle at the message.
    const ObjectLifeCheck life(*this);
    if (position)
    {
        const Vector3f at = transform->GetPosition();
        if (IsFiniteObstaclePoint(at))
            crowd->SetObstaclePosition(m_CrowdHandle, at);
        else
        {
            ErrorStringObject("NavMeshObstacle position is not finite; the obstacle keeps its last position",
                              GetInstanceID());
            if (!life.IsAlive())
                return false;
            // Or it switched the obstacle off, or destroyed the NavMesh and
            // with it the crowd: the cylinder is gone.
            crowd = GetActiveNavCrowd();
            if (crowd == nullptr || m_CrowdHandle == -1)
                return true;
        }
    }
    if (shape)
    {
        float radius, height;
        ScaledShape(radius, height);
        // The stored size or the scale may be infinite, or their product may overflow: radius 1e20
        // at scale 1e20 exceeds the range of a float.
        if (std::isfinite(radius) && std::isfinite(height))
        {
            // Handed over before the message is logged, since the handler may remove the cylinder.
            crowd->SetObstacleShape(m_CrowdHandle, radius, height);
            if (radius > kCrowdMaxSize || height > kCrowdMaxSize)
            {
                ErrorStringObject("NavMeshObstacle size is larger than 1e15; the obstacle takes 1e15", GetInstanceID());
                return life.IsAlive();
            }
        }
        else
        {
            ErrorStringObject("NavMeshObstacle size is not finite; the obstacle keeps its last size", GetInstanceID());
            return life.IsAlive();
        }
    }
    return true;
}

void NavMeshObstacle::PushShape()
{
    // The result is dropped because nothing is touched afterwards. A caller that goes on after
    // SetRadius or SetHeight needs its own life check, as ResetFromContext has.
    PushCylinder(false, true);
}

void NavMeshObstacle::SetRadius(float value)
{
    m_Radius = AtLeastMinimumSize(value);
    PushShape();
}

void NavMeshObstacle::SetHeight(float value)
{
    m_Height = AtLeastMinimumSize(value);
    PushShape();
}

void NavMeshObstacle::OnTransformChanged(int mask)
{
    // Bits add up over several messages until RecordCarveState clears them. They are set before
    // the push, which may end this object's life.
    if ((mask & kPositionChanged) != 0)
        m_ChangeBits |= kMoved;
    if ((mask & kRotationChanged) != 0)
        m_ChangeBits |= kRotated;
    if ((mask & kScaleChanged) != 0)
        m_ChangeBits |= kScaled;
    // A rotation by itself sends nothing to the crowd and matters only for carving.
    PushCylinder((mask & kPositionChanged) != 0, (mask & kScaleChanged) != 0);
}

void NavMeshObstacle::OnDidVelocityChange(const Vector3f& velocity)
{
    // Reported by the physics step: one that is not finite would leave the
    // crowd's cell hash with bounds that are not a number.
    ORVEL_GUARD_OBJECT(IsFiniteObstaclePoint(velocity),
                       "NavMeshObstacle velocity is not finite; the obstacle keeps its last velocity", GetInstanceID());
    // Each axis is limited separately, so (2e15, 0, -3) becomes (1e15, 0, -3). The finite check
    // has to come first, because clamp passes on a value that is not a number.
    const auto bounded = [](float v) { return std::clamp(v, -kObstacleMaximumSpeed, kObstacleMaximumSpeed); };
    m_Velocity = Vector3f(bounded(velocity.x), bounded(velocity.y), bounded(velocity.z));
    CrowdSimulation* crowd = GetActiveNavCrowd();
    if (crowd != nullptr && m_CrowdHandle != -1)
        crowd->SetObstacleVelocity(m_CrowdHandle, m_Velocity);
}

void NavMeshObstacle::GetCarveShape(Matrix4x4f& matrix, Vector3f& halfExtents) const
{
    Transform* transform = GetTransformPtr();
    // The extents below are in local space, so the object's scale reaches the carver through this
    // matrix.
    matrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::Identity();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
        halfExtents = bounds.GetExtent();
    else
        halfExtents = Vector3f(m_Radius, m_Height, m_Radius);
}

void NavMeshObstacle::RecordCarveState(Matrix4x4f& matrix, Vector3f& halfExtents)
{
    GetCarveShape(matrix, halfExtents);
    if (Transform* transform = GetTransformPtr())
    {
        m_CarvedPosition = transform->GetPosition();
        m_CarvedRotation = transform->GetRotation();
        m_CarvedScale = transform->GetLossyScale();
    }
    // Kept as a square, ready for NeedsCarveUpdate: half extents (1, 2, 2) give 9.
    m_CarvedSize = SquaredLength(halfExtents);
    // What was just saved is the new baseline, so every pending change counts as seen.
    m_ChangeBits = 0;
}

bool NavMeshObstacle::NeedsCarveUpdate() const
{
    if (m_ChangeBits == 0)
        return false;
    if ((m_ChangeBits & kCarveNeeded) != 0)
        return true;
    Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return false;
    const float t2 = m_MoveThreshold * m_MoveThreshold;
    // Measured from the last carved position, so small moves add up. With threshold 0.5 the limit
    // is 0.25: a move of 0.3 gives 0.09 and waits, a second one the same way gives 0.36 and
    // carves. With threshold 0 any measurable move is enough.
    if ((m_ChangeBits & kMoved) != 0 && SquaredLength(transform->GetPosition() - m_CarvedPosition) > t2)
        return true;
    if ((m_ChangeBits & kRotated) != 0)
    {
        const float a = AngleBetweenRotations(m_CarvedRotation, transform->GetRotation());
        // Estimates how far the outer parts swing, as angle times size times scale, all squared.
        // An angle of 0.1 with m_CarvedSize 9 at scale one, whose squared length is 3, gives 0.27
        // and passes a limit of 0.25.
        if (a * a * m_CarvedSize * SquaredLength(m_CarvedScale) > t2)
            return true;
    }
    // The change of scale times the size: x going from 1 to 1.1 with m_CarvedSize 9 gives about
    // 0.09.
    if ((m_ChangeBits & kScaled) != 0 &&
        m_CarvedSize * SquaredLength(m_CarvedScale - transform->GetLossyScale()) > t2)
        return true;
    // The bits stay set, so later calls measure again from the same carved pose.
    return false;
}
