/*
 * Gives a collider component its shape in the physics kit and keeps that shape in step with the
 * component's settings, layer and Transform. FinalizeCreate puts the shape on the actor of the
 * nearest usable body or, when there is none, on a static actor made for this collider alone. A
 * change of material, trigger flag or layer is written to the live shape, while enabling or a
 * change of body makes the shape anew. Kit calls can log, and a log handler may destroy the
 * collider, so code that goes on after such a call takes an ObjectLifeCheck first and tests it
 * before touching a member again.
 */
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include <cmath>
#include <string>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/Rigidbody.h"

namespace
{
constexpr FieldMetaFlags kEnabledFlags = 257;
constexpr ClassID kRaycastColliderClassID = 140;
constexpr uint32_t kInterestCollisionStay = 1;
constexpr uint32_t kInterestCollisionEnterExit = 2;

bool IsFinite(float v)
{
    return std::isfinite(v);
}

bool IsFinitePose(const PhysicsKitPose& pose)
{
    const Quaternionf& q = pose.rotation;
    const Vector3f& p = pose.position;
    return IsFinite(q.x) && IsFinite(q.y) && IsFinite(q.z) && IsFinite(q.w) && IsFinite(p.x) && IsFinite(p.y) && IsFinite(p.z);
}

// Without a physics manager the answer is true, so triggers then stay visible to raycasts.
bool RaycastsHitTriggers()
{
    const PhysicsManager* manager = GetPhysicsManager();
    return manager == nullptr || manager->GetRaycastsHitTriggers();
}

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Collider*>(receiver)->TransformChanged(data.GetInt());
}

void LayersChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->OnLayersChanged();
}

void ForceRecreateHandler(Object* receiver, int, MessageData&)
{
    static_cast<Collider*>(receiver)->OnForceRecreate();
}

// The handlers cast the receiver to Collider without a check, so they may only be registered for
// Collider's class. The transform message must be registered with an int parameter because its
// handler reads the change mask from it.
void ColliderInit()
{
    RegisterMessageHandler(Collider::kClassID, kOnLayersChanged, &LayersChangedHandler, MessageIdentifier::kNoParameter);
    RegisterMessageHandler(Collider::kClassID, kForceRecreateCollider, &ForceRecreateHandler, MessageIdentifier::kNoParameter);
    RegisterMessageHandler(Collider::kClassID, kOnTransformChanged, &TransformChangedHandler, MessageIdentifier::kIntParameter);
}
} // namespace

// Stay is tested first and wins over enter/exit: a mask of 3 gives group 2, as does 1, while 2
// gives 1 and a mask with neither bit gives 0.
uint16_t ActorGroupFromInterestMask(uint32_t mask)
{
    if ((mask & kInterestCollisionStay) != 0)
        return 2;
    if ((mask & kInterestCollisionEnterExit) != 0)
        return 1;
    return 0;
}

Collider::Collider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode)
{
}

Collider::~Collider()
{
    // By now the derived part of the object is gone, so this is the base Cleanup. It has to run
    // because the kit shape carries a pointer to this collider in its userData.
    Collider::Cleanup();
    ForgetReportsOf(this);
}

void Collider::RegisterClass()
{
    RegisterObjectClass<Collider>(nullptr, true);
}

void Collider::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &ColliderInit, nullptr, nullptr);
}

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Whether m_Material is transferred depends on the type, so the answer of SupportsMaterial is
    // part of the data layout and has to be the same when writing and reading.
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_IsTrigger, "m_IsTrigger", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Enabled, "m_Enabled", kEnabledFlags);
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(Collider);

void Collider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Material = PPtr<PhysicMaterial>();
    m_IsTrigger = false;
    m_Enabled = true;
}

// Runs for a fresh collider and for one that already has a shape. An inactive or disabled collider
// loses its shape, an existing shape gets the loaded settings again, and a missing one is made at
// the end.
void Collider::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (m_Shape != nullptr)
    {
        // A controller logs that it cannot be a trigger, and a log handler
        // may destroy the collider.
        const ObjectLifeCheck life(*this);
        // Setting the same material again pushes its index to the live shape. The test keeps types
        // without material support from logging an error on each load.
        if (SupportsMaterial())
            SetMaterial(m_Material.GetInstanceID());
        SetIsTrigger(m_IsTrigger);
        if (!life.IsAlive())
            return;
    }
    CreateIfNeeded();
}

void Collider::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    Cleanup();
}

void Collider::OnMessageInterestChanged(uint32_t newMask)
{
    // Only the collider's own static actor: a body sets its actor's group
    // itself, and a controller's kinematic actor reports no contacts.
    if (m_Shape == nullptr || m_StaticActor == nullptr)
        return;
    m_StaticActor->SetGroup(ActorGroupFromInterestMask(newMask));
}

// ---- Shape placement ---------------------------------------------------------

Rigidbody* Collider::FindNewAttachedRigidbody(const Rigidbody* ignored) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    auto usable = [ignored](GameObject* candidate) -> Rigidbody* {
        auto* body = static_cast<Rigidbody*>(candidate->FindComponent(Rigidbody::kClassID));
        if (body != nullptr && body != ignored && candidate->IsActiveInHierarchy())
            return body;
        return nullptr;
    };
    if (Rigidbody* body = usable(gameObject))
        return body;
    Transform* transform = gameObject->GetTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        if (GameObject* parentObject = parent->GetGameObjectPtr())
        {
            if (Rigidbody* body = usable(parentObject))
                return body;
        }
    }
    return nullptr;
}

// Completes a shape description that already holds the geometry and hands it to the kit. It
// overwrites m_Shape without releasing an earlier one, so the old shape must be gone before the
// call. On failure m_Shape is left unset here.
void Collider::FinalizeCreate(PhysicsKitShapeDesc& desc, bool setMaterial, const Rigidbody* ignored)
{
    PhysicsKitScene* scene = GetMainPhysicsScene();
    GameObject* gameObject = GetGameObjectPtr();
    if (scene == nullptr || gameObject == nullptr)
        return;
    if (m_IsTrigger)
    {
        desc.flags |= kKitShapeTriggerFlags;
        if (!RaycastsHitTriggers())
            desc.flags |= kKitShapeDisableRaycasting;
    }
    Rigidbody* body = FindNewAttachedRigidbody(ignored);
    desc.userData = this;
    if (setMaterial)
        desc.materialIndex = static_cast<uint16_t>(GetMaterialIndex());
    // The shape's group holds the layer, whereas the group set on an actor holds its contact
    // interest. The two must not be mixed up.
    desc.group = static_cast<uint16_t>(gameObject->GetLayer());
    ORVEL_GUARD_OBJECT(desc.IsValid(),
                       "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to fix it.",
                       GetInstanceID());

    if (body == nullptr)
    {
        PhysicsKitActorDesc actorDesc;
        // The description's userData is left unset for a static actor. ReleaseShape relies on this
        // to tell an actor it may release whole from one that belongs to a body.
        actorDesc.shapes.push_back(desc);
        PhysicsKitActor* actor = scene->CreateActor(actorDesc);
        // An actor can come back without the shape it was asked for. It is then released at once,
        // since nothing would keep a pointer to it.
        if (actor == nullptr || actor->GetShapeCount() == 0)
        {
            if (actor != nullptr)
                scene->ReleaseActor(*actor);
            ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
            return;
        }
        // Both members must be set before the pose is fetched, because FetchPoseFromTransform does
        // nothing without m_StaticActor and a destroyed collider finds the actor to release
        // through m_Shape.
        m_Shape = actor->GetShape(0);
        m_StaticActor = actor;
        // The kit says why it refuses the place, and a log handler may
        // destroy the collider (and with it the actor) there.
        const ObjectLifeCheck life(*this);
        FetchPoseFromTransform();
        // The second test covers a collider that survived the log handler but was released or
        // re-created in it: the local actor pointer may then be dangling.
        if (!life.IsAlive() || m_StaticActor != actor)
            return;
        actor->SetGroup(ActorGroupFromInterestMask(gameObject->GetMessageInterestMask()));
        return;
    }

    if (body->GetCollisionDetectionMode() != 0)
    {
        if (body->GetCollisionDetectionMode() == 2)
            desc.flags |= kKitShapeDynamicDynamicCCD;
        // Until a shape has taken the skeleton over, this method owns it, so each later way out
        // without a shape releases it. Afterwards ReleaseShape does so.
        desc.ccdSkeleton = CreateCCDSkeleton(0.5F);
    }
    body->CreateActor(true);
    PhysicsKitActor* actor = body->GetActor();
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
        if (desc.ccdSkeleton != nullptr && sdk != nullptr)
            sdk->ReleaseCCDSkeleton(*desc.ccdSkeleton);
        return;
    }
    PhysicsKitPose pose;
    Transform* self = gameObject->GetTransform();
    Transform* bodyTransform = body->GetGameObject().GetTransform();
    if (self == nullptr || bodyTransform == nullptr || !GetRelativeToParentPose(*self, *bodyTransform, pose))
    {
        if (desc.ccdSkeleton != nullptr && sdk != nullptr)
            sdk->ReleaseCCDSkeleton(*desc.ccdSkeleton);
        return;
    }
    desc.localPose = pose;
    // The kit says why it refuses the shape, and a log handler may destroy
    // the collider there.
    const ObjectLifeCheck life(*this);
    PhysicsKitShape* shape = actor->CreateShape(desc);
    if (!life.IsAlive() || shape == nullptr)
    {
        if (desc.ccdSkeleton != nullptr && sdk != nullptr)
            sdk->ReleaseCCDSkeleton(*desc.ccdSkeleton);
        return;
    }
    m_Shape = shape;
    // Triggers and the one excluded class leave the body's mass properties alone. For other shapes
    // the actor's present mass is read back and passed in with the update.
    if (!m_IsTrigger && GetClassID() != kRaycastColliderClassID)
        actor->UpdateMassFromShapes(0.0F, actor->GetMass());
}

PhysicsKitShape* Collider::CreateIfNeeded()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Shape == nullptr && gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
    {
        // The making may log, and a log handler may destroy the collider there.
        const ObjectLifeCheck life(*this);
        Create(nullptr);
        // Null here stands for a destroyed collider; reading m_Shape would touch freed memory.
        if (!life.IsAlive())
            return nullptr;
    }
    return m_Shape;
}

// Unlike CreateIfNeeded this calls Create even when a shape exists. Passing the body makes the
// search step over it, so the shape ends up on the next usable body above or on a static actor.
void Collider::CreateIgnoring(const Rigidbody& body)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        Create(&body);
}

void Collider::OnForceRecreate()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
}

// Skeleton and actor are read first because the shape cannot be asked once it is released. The
// skeleton goes last, after the shape that used it.
void Collider::ReleaseShape()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKitCCDSkeleton* skeleton = m_Shape->GetCCDSkeleton();
    PhysicsKitActor& actor = m_Shape->GetActor();
    // An actor with userData belongs to a body and may hold other shapes, so only this shape is
    // taken off it. Otherwise the actor was made for this shape and goes with it.
    if (actor.userData != nullptr)
        actor.ReleaseShape(*m_Shape);
    else
        actor.GetScene().ReleaseActor(actor);
    m_Shape = nullptr;
    m_StaticActor = nullptr;
    if (skeleton != nullptr)
    {
        if (PhysicsKitSDK* sdk = GetPhysicsSDK())
            sdk->ReleaseCCDSkeleton(*skeleton);
    }
}

void Collider::Cleanup()
{
    ReleaseShape();
}

void Collider::ReCreate()
{
    // A collider without a shape stays without one, so calling this on a disabled or inactive
    // collider does not bring it to life.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

// Tests this shape alone, not the scene. The hit record is written only when the result is true.
bool Collider::Raycast(const Vector3f& origin, const Vector3f& direction, RaycastHitRecord& hit, float maxDistance) const
{
    if (m_Shape == nullptr)
        return false;
    PhysicsKitRaycastHit kitHit;
    if (!m_Shape->Raycast(PhysicsKitRay{origin, direction}, KitRayDistance(maxDistance), 0xFFFFFFFFu, kitHit, false))
        return false;
    hit = HitRecordFromKit(kitHit);
    return true;
}

// A shape on the collider's own static actor has no body. For others the actor's userData is taken
// to be the Rigidbody, so nothing else may be stored there.
Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr || m_StaticActor != nullptr)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->GetActor().userData);
}

// False means that the collider was destroyed during the update, and the caller must not touch it
// again. Having no body to update counts as success.
bool Collider::UpdateRigidbodyMass()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
        return true;
    // The kit says when the shapes are too large for an inertia, and a log
    // handler may destroy the collider there.
    const ObjectLifeCheck life(*this);
    body->UpdateMassDistribution();
    return life.IsAlive();
}

void Collider::UpdateCCDSkeleton()
{
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr || body->GetCollisionDetectionMode() == 0)
        return;
    // A skeleton the kit refuses is for a size it refused as well: the shape
    // keeps the one that fits the size it kept.
    PhysicsKitCCDSkeleton* skeleton = CreateCCDSkeleton(0.5F);
    if (skeleton == nullptr)
        return;
    PhysicsKitCCDSkeleton* previous = m_Shape->GetCCDSkeleton();
    // The new skeleton is set before the old one is released, so the shape never refers to a freed
    // one.
    m_Shape->SetCCDSkeleton(skeleton);
    if (previous != nullptr)
    {
        if (PhysicsKitSDK* sdk = GetPhysicsSDK())
            sdk->ReleaseCCDSkeleton(*previous);
    }
}

// ---- Settings ----------------------------------------------------------------

int Collider::GetMaterialIndex() const
{
    const PhysicMaterial* material = m_Material;
    // No material, or one with a negative index such as -1, falls back to index 0. This also keeps
    // the cast to uint16_t from turning -1 into 65535.
    if (material == nullptr || material->GetMaterialIndex() < 0)
        return 0;
    return material->GetMaterialIndex();
}

void Collider::SetMaterial(InstanceID material)
{
    if (!SupportsMaterial())
    {
        // A log handler may destroy the collider.
        const ObjectLifeCheck life(*this);
        ErrorStringObject(std::string("Setting the Material property is not supported for Colliders of type ") + GetClassName() + ".", GetInstanceID());
        if (!life.IsAlive())
            return;
    }
    // Stored before the shape is updated, because GetMaterialIndex works from m_Material.
    m_Material.SetInstanceID(material);
    if (m_Shape != nullptr)
        m_Shape->SetMaterial(static_cast<uint16_t>(GetMaterialIndex()));
}

void Collider::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // The flag must change before CreateIfNeeded reads it. When disabling, Cleanup drops the shape
    // and CreateIfNeeded then does nothing; when enabling, it makes a shape if the object is
    // active.
    m_Enabled = enabled;
    Cleanup();
    CreateIfNeeded();
}

void Collider::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    m_Shape->SetFlag(kKitShapeTriggerOnEnter, trigger);
    m_Shape->SetFlag(kKitShapeTriggerOnLeave, trigger);
    m_Shape->SetFlag(kKitShapeTriggerOnStay, trigger);
    // A solid shape always has this flag cleared, so turning a trigger solid makes it visible to
    // raycasts again. A trigger has it set only while the manager's setting excludes triggers, the
    // same rule as in FinalizeCreate.
    m_Shape->SetFlag(kKitShapeDisableRaycasting, trigger && !RaycastsHitTriggers());
    // Kept last, since the mass update may destroy the collider and its result is not looked at
    // here.
    UpdateRigidbodyMass();
}

void Collider::OnLayersChanged()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (m_Shape != nullptr && gameObject != nullptr)
        m_Shape->SetGroup(static_cast<uint16_t>(gameObject->GetLayer()));
}

// ---- Poses -------------------------------------------------------------------

bool Collider::RelativePose(const Transform& body, const PhysicsKitPose& world, PhysicsKitPose& pose)
{
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    body.GetPositionAndRotation(bodyPosition, bodyRotation);
    const Quaternionf toBody = Conjugate(bodyRotation);
    pose.rotation = toBody * world.rotation;
    pose.position = RotateVectorByQuat(toBody, world.position - bodyPosition);
    // The pose has been written by now, so a caller must not use it when the result is false.
    ORVEL_GUARD(IsFinitePose(pose), "Invalid parameter because it was infinity or nan.", false);
    return true;
}

bool Collider::GetRelativeToParentPose(const Transform& self, const Transform& body, PhysicsKitPose& pose) const
{
    // On the body's own object the relative pose is the default one. Returning it directly avoids
    // rounding errors and cannot fail.
    if (&self == &body)
    {
        pose = PhysicsKitPose();
        return true;
    }
    PhysicsKitPose world;
    self.GetPositionAndRotation(world.position, world.rotation);
    return RelativePose(body, world, pose);
}

// The offset is in the Transform's local space, so TransformPoint applies its scale and rotation.
// Only the position is shifted; the rotation is the Transform's own.
bool Collider::GetRelativePoseWithOffset(const Transform& self, const Transform& body, const Vector3f& offset, PhysicsKitPose& pose) const
{
    PhysicsKitPose world;
    world.rotation = self.GetRotation();
    world.position = self.TransformPoint(offset);
    return RelativePose(body, world, pose);
}

void Collider::FetchPoseFromTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? RememberedTransformOf(*gameObject, m_PoseTransform) : nullptr;
    // A shape on a body has no static actor and is left alone here: it is placed by a local pose
    // instead.
    if (m_StaticActor == nullptr || transform == nullptr)
        return;
    PhysicsKitPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    m_StaticActor->SetGlobalPose(pose);
}

void Collider::SetGlobalPoseWithOffset(const Vector3f& offset)
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? RememberedTransformOf(*gameObject, m_PoseTransform) : nullptr;
    if (m_StaticActor == nullptr || transform == nullptr)
        return;
    PhysicsKitPose pose;
    transform->GetPositionAndRotation(pose.position, pose.rotation);
    // Most shapes sit at their Transform's origin: no scaled point to work out.
    if (offset.x != 0.0F || offset.y != 0.0F || offset.z != 0.0F)
        pose.position = transform->TransformPoint(offset);
    m_StaticActor->SetGlobalPose(pose);
}

void Collider::TransformChanged(int mask)
{
    if (m_Shape == nullptr || (mask & kParentChanged) == 0)
        return;
    // A new parent calls for a new shape only if it leads to another body. Moving the object
    // between two children of the same body keeps the shape, and so does a move between parents
    // without bodies.
    if (GetAttachedRigidbody() != FindNewAttachedRigidbody(nullptr))
        ReCreate();
}

void Collider::PlaceShapeFromTransform()
{
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        FetchPoseFromTransform();
        return;
    }
    Transform* self = GetGameObject().GetTransform();
    Transform* bodyTransform = body->GetGameObject().GetTransform();
    PhysicsKitPose pose;
    // A pose that is not finite is dropped and the shape stays where it was.
    if (self != nullptr && bodyTransform != nullptr && GetRelativeToParentPose(*self, *bodyTransform, pose))
        m_Shape->SetLocalPose(pose);
}

// The order matters: settle which body the shape is on, place it, resize it, and only then update
// the mass. Each step may end with the collider destroyed or without a shape, so the next one
// checks first.
void Collider::FollowTransformChange(int mask)
{
    // A refused pose (or a failed re-creation) is logged, and a log handler
    // may destroy the collider or its body.
    const ObjectLifeCheck life(*this);
    // The qualified name keeps the call on the base version instead of a subclass's override. It
    // may replace the shape, so the body is looked up only afterwards.
    Collider::TransformChanged(mask);
    if (!life.IsAlive() || m_Shape == nullptr)
        return;
    bool updateMass = false;
    if (Rigidbody* body = GetAttachedRigidbody())
    {
        const ObjectLifeCheck bodyLife(*body);
        GameObject& gameObject = GetGameObject();
        Transform* self = gameObject.GetTransform();
        Transform* bodyTransform = body->GetGameObject().GetTransform();
        const bool ownBody = &body->GetGameObject() == &gameObject;
        PhysicsKitPose pose;
        const bool placed =
            self != nullptr && bodyTransform != nullptr && GetRelativeToParentPose(*self, *bodyTransform, pose);
        if (!life.IsAlive() || !bodyLife.IsAlive() || m_Shape == nullptr)
            return;
        if (placed)
        {
            m_Shape->SetLocalPose(pose);
            if (!life.IsAlive())
                return;
        }
        // A collider on a child object has moved relative to the body, so the mass properties
        // change with any transform change. On the body's own object the relative pose is fixed,
        // and only a scale change or an explicit request calls for an update.
        updateMass = !ownBody || (mask & (kForceMassUpdate | kScaleChanged)) != 0;
    }
    else
    {
        FetchPoseFromTransform();
        if (!life.IsAlive())
            return;
    }
    // The new size before the mass: the body's mass and inertia follow the
    // shape's size as well as its place.
    if ((mask & kScaleChanged) != 0)
    {
        ScaleChanged();
        if (!life.IsAlive())
            return;
    }
    if (updateMass)
        UpdateRigidbodyMass();
}

AABB Collider::GetBounds() const
{
    // Without a shape the box has no size and sits at the Transform's position, or at the origin
    // when there is no Transform.
    if (m_Shape == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        return AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
    }
    PhysicsKitBounds bounds;
    // Starts as an inverted box, with min at the largest float and max at the lowest, so that
    // growing it by any finite point replaces both corners.
    bounds.min = Vector3f(3.4028235e38F, 3.4028235e38F, 3.4028235e38F);
    bounds.max = Vector3f(-3.4028235e38F, -3.4028235e38F, -3.4028235e38F);
    m_Shape->GetWorldBounds(bounds);
    return BoundsBetween(bounds.min, bounds.max);
}

// Returns null without an SDK. The caller owns the result and releases it through the SDK, unless
// it hands it to a shape.
PhysicsKitCCDSkeleton* MakeCCDSkeleton(const CCDSkeletonMesh& mesh)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    PhysicsKitSimpleTriangleMesh kitMesh;
    kitMesh.vertexCount = static_cast<uint32_t>(mesh.points.size());
    // The description only points into the caller's arrays, which must stay unchanged until the
    // kit call returns.
    kitMesh.points = mesh.points.data();
    // Three indices make one triangle, so 36 indices give 12 triangles.
    kitMesh.triangleCount = static_cast<uint32_t>(mesh.triangles.size() / 3);
    kitMesh.triangles = mesh.triangles.data();
    return sdk->CreateCCDSkeleton(kitMesh);
}
