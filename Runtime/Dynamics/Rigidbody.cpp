#include "Runtime/Dynamics/Rigidbody.h"
#include <cmath>
#include <string>
#include <utility>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/BodySyncRecord.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsReports.h"

namespace
{
constexpr ClassID kRaycastColliderClassID = 140;
constexpr float kLargestFloat = 3.4028235e38F;
constexpr int kPositionAndRotation = 3;

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Rigidbody*>(receiver)->OnTransformChanged(data.GetInt());
}

void TransformParentChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Rigidbody*>(receiver)->OnTransformParentChanged();
}

void AnimatorMoveHandler(Object* receiver, int, MessageData& data)
{
    if (auto* record = data.GetPointer<RootMotionRecord>())
        static_cast<Rigidbody*>(receiver)->OnAnimatorMoveBuiltin(*record);
}

void RigidbodyInit()
{
    RegisterMessageHandler(Rigidbody::kClassID, kOnTransformChanged, &TransformChangedHandler, MessageIdentifier::kIntParameter);
    // Its own message: the smoothing switches the body's transform-change
    // handler off, and a listener it runs may re-parent bodies.
    RegisterMessageHandler(Rigidbody::kClassID, kOnTransformParentChanged, &TransformParentChangedHandler,
                           MessageIdentifier::kNoParameter);
    RegisterMessageHandler(Rigidbody::kClassID, kOnAnimatorMoveBuiltin, &AnimatorMoveHandler, MessageIdentifier::kAnimatorMoveParameter);
}

// The kit refuses a negative or non-finite damping, and a body made with
// one would get no actor at all: such a drag becomes 0, with a message.
float UsableDrag(float drag, const char* what, InstanceID owner)
{
    if (std::isfinite(drag) && drag >= 0.0F)
        return drag;
    ErrorStringObject(std::string("Rigidbody ") + what + " must be a finite number of 0 or more; 0 is used.", owner);
    return 0.0F;
}

// What of a Transform's pose a body takes on.
enum class PosePart
{
    kWhole,
    kRotation,
    kPosition,
};

bool PlaceActor(PhysicsKitActor& actor, PosePart part, const PhysicsKitPose& pose)
{
    switch (part)
    {
        case PosePart::kWhole: return actor.SetGlobalPose(pose);
        case PosePart::kRotation: return actor.SetGlobalOrientation(pose.rotation);
        default: return actor.SetGlobalPosition(pose.position);
    }
}

bool MoveActor(PhysicsKitActor& actor, PosePart part, const PhysicsKitPose& pose)
{
    switch (part)
    {
        case PosePart::kWhole: return actor.MoveGlobalPose(pose);
        case PosePart::kRotation: return actor.MoveGlobalOrientation(pose.rotation);
        default: return actor.MoveGlobalPosition(pose.position);
    }
}

// The kit refuses an infinite mass too, and a body made with one would get no
// actor: it takes the default mass instead, with a message.
constexpr const char* kInfiniteMassMessage = "Rigidbody mass must be a finite number; 1 is used.";
constexpr float kDefaultMass = 1.0F;
} // namespace

Rigidbody::Rigidbody(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode)
    , m_Mass(1.0F)
    , m_Drag(0.0F)
    , m_AngularDrag(0.05F)
    , m_UseGravity(true)
    , m_IsKinematic(false)
    , m_Interpolate(0)
    , m_Constraints(0)
    , m_CollisionDetection(0)
    , m_DepthLink(this)
    , m_Actor(nullptr)
    , m_InMainScene(false)
    , m_AutomaticMassDistribution(true)
    , m_AppliedCollisionDetection(0)
    , m_KinematicMovedThisStep(0)
{
}

Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
    m_DepthLink.RemoveFromList();
    ForgetReportsOf(this);
}

void Rigidbody::RegisterClass()
{
    RegisterObjectClass<Rigidbody>(&ProduceObject<Rigidbody>, false);
}

void Rigidbody::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &RigidbodyInit, nullptr, nullptr);
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.AlignTo4();
    transfer.Transfer(m_Constraints, "m_Constraints");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}
ORVEL_INSTANTIATE_TRANSFER(Rigidbody);

void Rigidbody::CheckConsistency()
{
    // Each message, the base's repair one too, may run a log handler that
    // destroys the body.
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    if (!life.IsAlive())
        return;
    // NaN fails the comparison too and is raised as well.
    if (std::isinf(m_Mass) && m_Mass > 0.0F)
    {
        ErrorStringObject(kInfiniteMassMessage, GetInstanceID());
        if (!life.IsAlive())
            return;
        m_Mass = kDefaultMass;
    }
    else if (!(m_Mass >= kMinimumMass))
        m_Mass = kMinimumMass;
    const float drag = UsableDrag(m_Drag, "drag", GetInstanceID());
    if (!life.IsAlive())
        return;
    m_Drag = drag;
    const float angularDrag = UsableDrag(m_AngularDrag, "angular drag", GetInstanceID());
    if (!life.IsAlive())
        return;
    m_AngularDrag = angularDrag;
}

void Rigidbody::ResetToDefaults()
{
    Super::ResetToDefaults();
    if (m_Actor != nullptr)
    {
        SetMass(1.0F);
        SetAngularDrag(0.05F);
        SetDrag(0.0F);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(0);
    }
    else
    {
        m_Mass = 1.0F;
        m_AngularDrag = 0.05F;
        m_Drag = 0.0F;
        m_Constraints = 0;
        m_IsKinematic = false;
        m_UseGravity = true;
        m_CollisionDetection = 0;
    }
    m_Interpolate = 0;
    UpdateSmoothing();
}

// ---- Actor -------------------------------------------------------------------

void Rigidbody::CreateActor(bool active)
{
    if (m_Actor != nullptr && m_InMainScene == active)
        return;
    PhysicsKitScene* scene = active ? GetMainPhysicsScene() : GetInactivePhysicsScene();
    if (scene == nullptr)
        return;
    PhysicsKitBodyDesc body;
    if (m_Actor != nullptr)
    {
        m_Actor->SaveBodyDesc(body);
        // The colliders are made again without the body, and a log handler
        // may destroy the body meanwhile.
        const ObjectLifeCheck life(*this);
        ReleaseActor(true);
        if (!life.IsAlive())
            return;
    }
    else
    {
        body.massSpaceInertia = Vector3f(1.0F, 1.0F, 1.0F);
        body.mass = m_Mass;
        body.linearDamping = m_Drag;
        body.angularDamping = m_AngularDrag;
        body.wakeUpCounter = 0.4F;
        body.maxAngularVelocity = -1.0F;
        body.sleepLinearVelocity = -1.0F;
        body.sleepAngularVelocity = -1.0F;
        body.sleepEnergyThreshold = -1.0F;
        body.continuousMotionThreshold = 0.0F;
        body.sleepDamping = 0.0F;
        body.contactReportThreshold = kLargestFloat;
        const PhysicsManager* manager = GetPhysicsManager();
        body.solverIterationCount = static_cast<uint32_t>(manager != nullptr ? manager->GetSolverIterationCount() : 6);
        body.flags = kKitBodyDefaultFlags | (m_UseGravity ? 0u : static_cast<uint32_t>(kKitBodyDisableGravity)) |
                     (m_IsKinematic ? static_cast<uint32_t>(kKitBodyKinematic) : 0u) | (static_cast<uint32_t>(m_Constraints) & kKitBodyFrozenMask);
    }
    PhysicsKitActorDesc actorDesc;
    actorDesc.body = &body;
    actorDesc.userData = this;
    m_Actor = scene->CreateActor(actorDesc);
    m_InMainScene = active && m_Actor != nullptr;
    if (m_Actor != nullptr && active)
    {
        if (GameObject* gameObject = GetGameObjectPtr())
            OnMessageInterestChanged(gameObject->GetMessageInterestMask());
    }
    UpdateSmoothing();
}

void Rigidbody::ReleaseActor(bool reattach)
{
    if (m_Actor != nullptr)
    {
        // A collider's re-creation may log, and a log handler may destroy
        // any collider of the walk or the body itself.
        ObjectSnapshot<Collider> colliders;
        for (uint32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
        {
            if (auto* collider = static_cast<Collider*>(m_Actor->GetShape(i)->userData))
                colliders.Add(*collider);
        }
        for (size_t i = 0; i < colliders.Size(); ++i)
        {
            if (Collider* collider = colliders.LiveAt(i))
                collider->Cleanup();
        }
        PhysicsKitActor* actor = m_Actor;
        m_Actor = nullptr;
        m_InMainScene = false;
        // The record, and with it the smoothing, goes while its actor still lives.
        RefreshSyncRecord();
        actor->GetScene().ReleaseActor(*actor);
        if (reattach)
        {
            const ObjectLifeCheck life(*this);
            for (size_t i = 0; i < colliders.Size() && life.IsAlive(); ++i)
            {
                if (Collider* collider = colliders.LiveAt(i))
                    collider->CreateIgnoring(*this);
            }
            if (!life.IsAlive())
                return;
        }
    }
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_DepthLink.RemoveFromList();
    RefreshSyncRecord();
}

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr || !m_InMainScene)
        return;
    bool anySolid = false;
    for (uint32_t i = 0; i < m_Actor->GetShapeCount() && !anySolid; ++i)
    {
        const PhysicsKitShape* shape = m_Actor->GetShape(i);
        const auto* collider = static_cast<const Collider*>(shape->userData);
        const bool trigger = (shape->GetFlags() & kKitShapeTriggerFlags) != 0;
        anySolid = !trigger && (collider == nullptr || collider->GetClassID() != kRaycastColliderClassID);
    }
    if (anySolid)
    {
        m_Actor->UpdateMassFromShapes(0.0F, m_Mass);
        return;
    }
    m_Actor->SetMass(m_Mass);
    m_Actor->SetCMassOffsetLocalPose(PhysicsKitPose());
    m_Actor->SetMassSpaceInertiaTensor(Vector3f(1.0F, 1.0F, 1.0F));
}

Transform* RememberedTransformOf(GameObject& gameObject, Transform*& remembered)
{
    // A plain Transform first in the list is what GetTransform answers; the
    // one found last is that one while the entry holds its address. Anything
    // else (a RectTransform, a list being repaired) asks the list again.
    const GameObject::ComponentList& components = gameObject.GetComponentListInternal();
    if (remembered != nullptr && !components.Empty() && components[0].classId == Transform::kClassID &&
        components[0].component.GetRawWord() == reinterpret_cast<uintptr_t>(remembered))
        return remembered;
    remembered = gameObject.GetTransform();
    return remembered;
}

void Rigidbody::UpdateDepthListMembership()
{
    m_DepthLink.RemoveFromList();
    PhysicsManager* manager = GetPhysicsManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (m_InMainScene && manager != nullptr && gameObject != nullptr && gameObject->GetTransform() != nullptr)
    {
        // The warning about a too deep hierarchy may run a log handler that destroys the body.
        const ObjectLifeCheck life(*this);
        const int index = manager->PlaceInDepthList(gameObject->GetTransform()->GetDepth(), m_DepthLink);
        if (!life.IsAlive())
            return;
        m_DepthListIndex = index;
    }
    RefreshSyncRecord();
}

void Rigidbody::RefreshSyncRecord()
{
    // Held while the body wakes from a load, which writes it once as it ends.
    // A record whose actor goes is dropped at once all the same.
    if (m_SyncRecordHeld && m_Actor != nullptr && m_InMainScene)
        return;
    PhysicsManager* manager = GetPhysicsManager();
    BodySyncRecord* record = manager != nullptr ? manager->GetSyncRecord(m_SyncSlot) : nullptr;
    // A slot of a manager gone, or of this body's earlier actor, is not ours to keep.
    if (record != nullptr && (record->body != this || record->actor != m_Actor))
    {
        if (record->body == this)
            manager->RemoveSyncRecord(m_SyncSlot);
        record = nullptr;
    }
    if (record == nullptr)
        m_SyncSlot = -1;
    if (m_Actor == nullptr || !m_InMainScene || manager == nullptr)
    {
        if (record != nullptr)
            manager->RemoveSyncRecord(m_SyncSlot);
        m_SyncSlot = -1;
        return;
    }
    if (record == nullptr)
    {
        m_SyncSlot = manager->AddSyncRecord(*this, *m_Actor);
        record = manager->GetSyncRecord(m_SyncSlot);
    }
    m_Actor->userIndex = m_SyncSlot;
    GameObject* gameObject = GetGameObjectPtr();
    if (record->gameObject != gameObject)
    {
        record->gameObject = gameObject;
        record->transform = nullptr;
        record->transformListCount = 0;
        record->soleHearerListCount = 0;
    }
    record->depth = static_cast<uint8_t>(m_DepthListIndex);
    record->interpolation = m_Interpolate;
    record->Set(BodySyncRecord::kInDepthList, m_DepthLink.IsInList());
    record->Set(BodySyncRecord::kKinematic, m_IsKinematic);
    record->Set(BodySyncRecord::kKinematicMovedThisStep, m_KinematicMovedThisStep != 0);
    record->Set(BodySyncRecord::kHearsVelocityChange,
                gameObject != nullptr && (gameObject->GetMessageInterestMask() & BodySyncRecord::kVelocityChangeInterest) != 0);
}

void Rigidbody::SetKinematicMovedThisStep(int32_t moved)
{
    m_KinematicMovedThisStep = moved;
    if (PhysicsManager* manager = GetPhysicsManager())
        if (BodySyncRecord* record = manager->FindSyncRecord(*this))
            record->Set(BodySyncRecord::kKinematicMovedThisStep, moved != 0);
}

void Rigidbody::TeleportToTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Actor == nullptr || gameObject == nullptr || gameObject->GetTransform() == nullptr)
        return;
    PhysicsKitPose pose;
    gameObject->GetTransform()->GetPositionAndRotation(pose.position, pose.rotation);
    // A log handler may destroy the body at the kit's refusal of the place,
    // which is then not moved to either.
    const ObjectLifeCheck life(*this);
    const bool placed = m_Actor->SetGlobalPose(pose);
    if (life.IsAlive() && m_IsKinematic)
    {
        if (placed)
            m_Actor->MoveGlobalPose(pose);
        if (life.IsAlive())
            SetKinematicMovedThisStep(1);
    }
}

void Rigidbody::OnTransformParentChanged()
{
    // Moved in the hierarchy (itself or an ancestor): the write-back orders
    // bodies by depth, and a child written before its parent body would be
    // dragged away by the parent's write.
    if (m_DepthLink.IsInList())
        UpdateDepthListMembership();
}

void Rigidbody::OnTransformChanged(int mask)
{
    if (m_Actor == nullptr)
        return;
    const PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && !manager->IsTransformMessageEnabled() && !m_IsKinematic && !m_Actor->IsSleeping())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    PosePart part;
    if ((mask & kPositionAndRotation) == kPositionAndRotation || (mask & Collider::kScaleChanged) != 0)
        part = PosePart::kWhole;
    else if ((mask & Collider::kRotationChanged) != 0)
        part = PosePart::kRotation;
    else if ((mask & Collider::kPositionChanged) != 0)
        part = PosePart::kPosition;
    else
        return;
    PhysicsKitPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    // The kit says why it refuses a place, and a log handler may destroy the
    // body there. A kinematic body is not moved to a place it was refused.
    const ObjectLifeCheck life(*this);
    if (m_IsKinematic)
    {
        const bool placed = (mask & kMovedByAnimationInPhysicsStep) != 0 || PlaceActor(*m_Actor, part, pose);
        if (!life.IsAlive())
            return;
        if (placed)
        {
            MoveActor(*m_Actor, part, pose);
            if (!life.IsAlive())
                return;
        }
        SetKinematicMovedThisStep(1);
    }
    else
    {
        PlaceActor(*m_Actor, part, pose);
        if (!life.IsAlive())
            return;
        MarkTeleported();
    }
}

// ---- Lifecycle ---------------------------------------------------------------

void Rigidbody::AwakeAfterLoad(AwakeMode mode)
{
    // The setters' messages, the colliders' re-creation and the depth list's
    // warning may run a log handler that destroys the body.
    const ObjectLifeCheck life(*this);
    Super::AwakeAfterLoad(mode);
    // Nearly every step below changes something the sync record mirrors: it
    // is written once, with the smoothing, after the last.
    const bool heldBefore = std::exchange(m_SyncRecordHeld, true);
    GameObject* gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
    CreateActor(active);
    if (!life.IsAlive())
        return;
    if ((mode & 1) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        if (!life.IsAlive())
            return;
        SetDrag(m_Drag);
        if (!life.IsAlive())
            return;
        SetAngularDrag(m_AngularDrag);
        if (!life.IsAlive())
            return;
        SetUseGravity(m_UseGravity);
        const int32_t mode = m_CollisionDetection;
        m_AppliedCollisionDetection = -1;
        SetCollisionDetectionMode(mode);
        if (!life.IsAlive())
            return;
        SetConstraints(m_Constraints);
    }
    if (active)
    {
        TeleportToTransform();
        if (!life.IsAlive())
            return;
    }
    if (!m_IsKinematic)
        SetKinematicMovedThisStep(0);
    if ((mode & 8) != 0 && gameObject != nullptr && gameObject->GetTransform() != nullptr)
    {
        MessageData none;
        gameObject->GetTransform()->SendMessageToHierarchy(kForceRecreateCollider, none);
        if (!life.IsAlive())
            return;
    }
    UpdateDepthListMembership();
    if (!life.IsAlive())
        return;
    m_SyncRecordHeld = heldBefore;
    if (!heldBefore)
        UpdateSmoothing();
}

void Rigidbody::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    if (mode != kDeactivateBeforeDestroyingGameObject)
    {
        // The colliders are made again without the body, and a log handler
        // may destroy the body meanwhile.
        const ObjectLifeCheck life(*this);
        CreateActor(false);
        if (!life.IsAlive())
            return;
    }
    m_DepthLink.RemoveFromList();
    RefreshSyncRecord();
}

void Rigidbody::OnMessageInterestChanged(uint32_t newMask)
{
    if (m_Actor != nullptr)
        m_Actor->SetGroup(ActorGroupFromInterestMask(newMask));
    RefreshSyncRecord();
}

// ---- Settings ----------------------------------------------------------------

void Rigidbody::WakeUp()
{
    if (m_Actor != nullptr)
        m_Actor->WakeUp(kWakeCounter);
}

void Rigidbody::SetMass(float mass)
{
    // The kit keeps its old mass for one it refuses; the body is raised as
    // the consistency check raises it, so that both hold the same mass.
    // A log handler may destroy the body at either message.
    const ObjectLifeCheck life(*this);
    if (std::isinf(mass) && mass > 0.0F)
    {
        ErrorStringObject(kInfiniteMassMessage, GetInstanceID());
        mass = kDefaultMass;
    }
    else if (!(mass >= kMinimumMass))
    {
        ErrorStringObject("Rigidbody mass must be at least 1e-07; 1e-07 is used.", GetInstanceID());
        mass = kMinimumMass;
    }
    if (!life.IsAlive())
        return;
    m_Mass = mass;
    if (m_Actor == nullptr)
        return;
    if (m_AutomaticMassDistribution)
        UpdateMassDistribution();
    else
        m_Actor->SetMass(mass);
}

void Rigidbody::SetDrag(float drag)
{
    // A log handler may destroy the body at the message.
    const ObjectLifeCheck life(*this);
    drag = UsableDrag(drag, "drag", GetInstanceID());
    if (!life.IsAlive())
        return;
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    const ObjectLifeCheck life(*this);
    drag = UsableDrag(drag, "angular drag", GetInstanceID());
    if (!life.IsAlive())
        return;
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->SetAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    m_UseGravity = use;
    if (m_Actor == nullptr)
        return;
    if (use)
    {
        m_Actor->ClearBodyFlag(kKitBodyDisableGravity);
        WakeUp();
    }
    else
    {
        m_Actor->RaiseBodyFlag(kKitBodyDisableGravity);
    }
}

void Rigidbody::SetIsKinematic(bool kinematic)
{
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    if (kinematic)
        m_Actor->RaiseBodyFlag(kKitBodyKinematic);
    else
        m_Actor->ClearBodyFlag(kKitBodyKinematic);
    UpdateSmoothing();
    SetKinematicMovedThisStep(0);
}

void Rigidbody::SetConstraints(int32_t mask)
{
    const int32_t kept = mask & static_cast<int32_t>(kKitBodyFrozenMask);
    if (m_Actor != nullptr)
    {
        if ((m_Constraints & ~kept) != 0)
            WakeUp();
        m_Actor->ClearBodyFlag(kKitBodyFrozenMask);
        m_Actor->RaiseBodyFlag(static_cast<uint32_t>(kept));
    }
    m_Constraints = kept;
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // A collider's re-creation may log, and a log handler may destroy any
    // collider of the walk or the body itself.
    ObjectSnapshot<Collider> colliders;
    for (uint32_t i = 0; i < m_Actor->GetShapeCount(); ++i)
    {
        if (auto* collider = static_cast<Collider*>(m_Actor->GetShape(i)->userData))
            colliders.Add(*collider);
    }
    const ObjectLifeCheck life(*this);
    for (size_t i = 0; i < colliders.Size() && life.IsAlive(); ++i)
    {
        if (Collider* collider = colliders.LiveAt(i))
            collider->ReCreate();
    }
}

// ---- Interpolation -----------------------------------------------------------

void Rigidbody::SetInterpolation(uint8_t mode)
{
    m_Interpolate = mode;
    UpdateSmoothing();
}

void Rigidbody::UpdateSmoothing()
{
    RefreshSyncRecord();
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->SetSmoothed(*this, m_Interpolate != 0);
}

void Rigidbody::MarkTeleported()
{
    if (PhysicsManager* manager = GetPhysicsManager())
        manager->NoteTeleported(*this);
}

// ---- Motion ------------------------------------------------------------------

void Rigidbody::AddForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddForce(force, mode, true);
}

void Rigidbody::AddRelativeForce(const Vector3f& force, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddLocalForce(force, mode, true);
}

void Rigidbody::AddTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddTorque(torque, mode, true);
}

void Rigidbody::AddRelativeTorque(const Vector3f& torque, int32_t mode)
{
    if (m_Actor != nullptr && !m_IsKinematic)
        m_Actor->AddLocalTorque(torque, mode, true);
}

void Rigidbody::SetPosition(const Vector3f& position)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // The kit says why it refuses a place, and a log handler may destroy
        // the body there. A place it was refused is not moved to.
        const ObjectLifeCheck life(*this);
        if (m_Actor->SetGlobalPosition(position) && life.IsAlive())
            m_Actor->MoveGlobalPosition(position);
        if (life.IsAlive())
            SetKinematicMovedThisStep(0);
        return;
    }
    MarkTeleported();
    m_Actor->SetGlobalPosition(position);
}

void Rigidbody::SetRotation(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // As SetPosition.
        const ObjectLifeCheck life(*this);
        if (m_Actor->SetGlobalOrientation(rotation) && life.IsAlive())
            m_Actor->MoveGlobalOrientation(rotation);
        if (life.IsAlive())
            SetKinematicMovedThisStep(0);
        return;
    }
    MarkTeleported();
    m_Actor->SetGlobalOrientation(rotation);
}

void Rigidbody::SetRotationMatrix(const Quaternionf& rotation)
{
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // A log handler may destroy the body at the kit's refusal.
        const ObjectLifeCheck life(*this);
        m_Actor->MoveGlobalOrientation(rotation);
        if (life.IsAlive())
            SetKinematicMovedThisStep(0);
        return;
    }
    m_Actor->SetGlobalOrientation(rotation);
}

Vector3f Rigidbody::GetPosition() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalPosition() : Vector3f(0, 0, 0);
}

Quaternionf Rigidbody::GetRotation() const
{
    return m_Actor != nullptr ? m_Actor->GetGlobalOrientation() : Quaternionf::Identity();
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetLinearVelocity(velocity);
}

Vector3f Rigidbody::GetVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetLinearVelocity() : Vector3f(0, 0, 0);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    if (m_Actor != nullptr)
        m_Actor->SetAngularVelocity(velocity);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    return m_Actor != nullptr ? m_Actor->GetAngularVelocity() : Vector3f(0, 0, 0);
}

bool Rigidbody::IsSleeping() const
{
    return m_Actor != nullptr && m_Actor->IsSleeping();
}

bool Rigidbody::ApplySyncState(const BodySyncState& state)
{
    // The state comes off the network: a non-finite value would poison the kit.
    ORVEL_GUARD_OBJECT(!(!IsFiniteVector(state.position) || !IsFiniteQuaternion(state.rotation) || !IsFiniteVector(state.linearVelocity) || !IsFiniteVector(state.angularVelocity)),
                       "Refused a rigid body state with a non-finite value", GetInstanceID(), false);
    if (m_Actor == nullptr)
        return false;
    // A place the kit refuses is said, and a log handler may destroy the body there.
    const ObjectLifeCheck life(*this);
    SetPosition(state.position);
    if (!life.IsAlive())
        return false;
    SetRotation(state.rotation);
    if (!life.IsAlive() || m_Actor == nullptr)
        return false;
    m_Actor->SetLinearVelocity(state.linearVelocity);
    m_Actor->SetAngularVelocity(state.angularVelocity);
    return true;
}

BodySyncState Rigidbody::CaptureSyncState() const
{
    BodySyncState state;
    if (m_Actor == nullptr)
        return state;
    state.position = m_Actor->GetGlobalPosition();
    state.rotation = m_Actor->GetGlobalOrientation();
    state.linearVelocity = m_Actor->GetLinearVelocity();
    state.angularVelocity = m_Actor->GetAngularVelocity();
    return state;
}

void Rigidbody::OnAnimatorMoveBuiltin(RootMotionRecord& record)
{
    if (m_Actor == nullptr || record.handled)
        return;
    // The kit says why it refuses a place or a push, and a log handler may
    // destroy the body there: the motion counts as taken all the same.
    const ObjectLifeCheck life(*this);
    if (m_IsKinematic)
    {
        SetPosition(m_Actor->GetGlobalPosition() + record.deltaPosition);
        if (life.IsAlive())
            SetRotation(record.rotation);
    }
    else
    {
        const float weight = record.gravityWeight;
        if (m_UseGravity)
        {
            const PhysicsManager* manager = GetPhysicsManager();
            const Vector3f gravity = manager != nullptr ? manager->GetGravity() : Vector3f(0.0F, -9.81F, 0.0F);
            m_Actor->AddForce(gravity * (weight - 1.0F), kKitForce, true);
            if (!life.IsAlive())
            {
                record.handled = true;
                return;
            }
        }
        // A frame of no time has no motion velocity (its inverse would be
        // infinite): the velocity is left alone then.
        const TimeSource* clock = GetTimeSource();
        const float inverseDelta = clock != nullptr ? clock->GetActiveInverseDeltaTime() : 0.0F;
        if (std::isfinite(inverseDelta) && inverseDelta > 0.0F)
        {
            const Vector3f motion = record.deltaPosition * inverseDelta;
            const Quaternionf rotation = m_Actor->GetGlobalOrientation();
            const Quaternionf inverse = Inverse(rotation);
            const Vector3f localMotion = RotateVectorByQuat(inverse, motion);
            const Vector3f localCurrent = RotateVectorByQuat(inverse, m_Actor->GetLinearVelocity());
            const Vector3f local(localMotion.x, weight * localCurrent.y + (1.0F - weight) * localMotion.y, localMotion.z);
            m_Actor->SetLinearVelocity(RotateVectorByQuat(rotation, local));
        }
        SetRotationMatrix(record.rotation);
    }
    record.handled = true;
}
