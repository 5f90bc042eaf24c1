/*
 * Moves a character as a capsule through the physics kit's controller library instead of as a
 * plain collider shape. One process-wide manager must exist before Create can make a controller;
 * the controller then provides the shape that the Collider base sees. Move runs the kit's sweep,
 * during which the shared s_HitReport gathers hits, then sends these as messages and finally
 * places the Transform from the capsule. Root motion from the animator arrives as a message, gets
 * gravity added through m_FallSpeed and ends in the same Move. Handlers and log calls may change
 * or destroy the component midway, which decides the order of many steps.
 */
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/ScriptFieldOffsets.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Dynamics/FiniteValues.h"
#include "Runtime/Dynamics/PhysicsFieldFlags.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// The controller library's memory comes from the C heap.
class ControllerManagerAllocator final : public PhysicsKitUserAllocator
{
public:
    void* Malloc(size_t size) override { return std::malloc(size); }
    void* MallocDebug(size_t size, const char*, int) override { return std::malloc(size); }
    void* Realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void Free(void* memory) override { std::free(memory); }
};

// Has static lifetime because the manager is created with a reference to it.
ControllerManagerAllocator s_ControllerAllocator;
// Null until CreateControllerManager succeeds and again after DestroyControllerManager. Create
// makes no controller while it is null.
PhysicsKitControllerManager* s_ControllerManager = nullptr;

// The process-wide collector of the hits of a move.
class ControllerHitReport final : public PhysicsKitControllerHitReport
{
public:
    int32_t OnShapeHit(const PhysicsKitControllerShapeHit& hit) override
    {
        // The userData pointers are set in Create: the controller's holds the CharacterController,
        // the shape's its Collider. A hit without either one is dropped.
        auto* controller = hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->userData) : nullptr;
        auto* collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        // Hits that no component of the game object would handle are not recorded, which spares
        // Move a script object and a message for each.
        if (controller == nullptr || collider == nullptr || controller->GetGameObjectPtr() == nullptr ||
            !controller->GetGameObject().WillHandleMessage(kOnControllerColliderHit))
            return 0;
        // The kit gives the position in doubles; the record narrows it to float.
        records.push_back(ControllerHitRecord{collider,
                                              Vector3f((float)hit.worldPosition[0], (float)hit.worldPosition[1], (float)hit.worldPosition[2]),
                                              hit.worldNormal, hit.motionDirection, hit.motionLength});
        return 0;
    }
    // Other controllers are not recorded.
    int32_t OnControllerHit(PhysicsKitController&, PhysicsKitController&) override { return 0; }

    // Filled during the kit's move and emptied by the swap in CharacterController::Move. It holds
    // plain Collider pointers, so the records must be used up before those colliders can go away.
    std::vector<ControllerHitRecord> records;
};

// Shared by all controllers: Create passes its address in each description.
ControllerHitReport s_HitReport;

// The order must match the enum below, whose values index the resolved offsets; the count must
// match the 7 in MakeScriptHit.
const char* const kHitFieldNames[] = {"m_Controller", "m_Collider", "m_Point", "m_Normal", "m_MoveDirection", "m_MoveLength", "m_Push"};
enum
{
    kHitController,
    kHitCollider,
    kHitPoint,
    kHitNormal,
    kHitMoveDirection,
    kHitMoveLength,
    kHitPush
};

// Builds the script-side object for one hit. It returns null when the class, one of its fields or
// the object itself cannot be had; Move still sends the message then, with the native record as
// its other payload.
ScriptingObjectPtr MakeScriptHit(CharacterController& controller, const ControllerHitRecord& record)
{
    ScriptClass hitClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "ControllerColliderHit");
    // Static, so the offsets are shared by all hits rather than set up anew for each.
    static ScriptFieldOffsets<7> s_Fields(kHitFieldNames);
    if (hitClass == nullptr || !s_Fields.Resolve(hitClass, "ControllerColliderHit", "controller hits carry no hit"))
        return nullptr;
    ScriptingObjectPtr hit = NewScriptObject(hitClass);
    if (hit == nullptr)
        return nullptr;
    s_Fields.Store(hit, kHitController, GetOrCreateScriptObject(&controller));
    s_Fields.Store(hit, kHitCollider, GetOrCreateScriptObject(record.collider));
    s_Fields.Store(hit, kHitPoint, record.point);
    s_Fields.Store(hit, kHitNormal, record.normal);
    s_Fields.Store(hit, kHitMoveDirection, record.moveDirection);
    s_Fields.Store(hit, kHitMoveLength, record.moveLength);
    s_Fields.Store(hit, kHitPush, int32_t{0});
    return hit;
}

void AnimatorMoveHandler(Object* receiver, int, MessageData& data)
{
    // A message without a record is ignored. The cast holds because the handler is registered for
    // CharacterController's class ID.
    if (auto* record = data.GetPointer<RootMotionRecord>())
        static_cast<CharacterController*>(receiver)->OnAnimatorMoveBuiltin(*record);
}

void CharacterControllerInit()
{
    RegisterMessageHandler(CharacterController::kClassID, kOnAnimatorMoveBuiltin, &AnimatorMoveHandler, MessageIdentifier::kAnimatorMoveParameter);
}

Vector3f LossyScale(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0F, 1.0F, 1.0F);
}
} // namespace

void CreateControllerManager()
{
    // Calling it again keeps the existing manager. Without a physics SDK nothing is made, and a
    // later call can still succeed.
    if (s_ControllerManager == nullptr && GetPhysicsSDK() != nullptr)
        s_ControllerManager = CreatePhysicsKitControllerManager(s_ControllerAllocator);
}

void DestroyControllerManager()
{
    ReleasePhysicsKitControllerManager(s_ControllerManager);
    s_ControllerManager = nullptr;
}

PhysicsKitControllerManager* GetControllerManager()
{
    return s_ControllerManager;
}

void CharacterController::RegisterClass()
{
    RegisterObjectClass<CharacterController>(&ProduceObject<CharacterController>, false);
}

void CharacterController::RegisterClassCallbacks()
{
    // CharacterControllerInit is handed over with the class so that the root motion handler gets
    // registered.
    AddClassCallbacks(kClassID, &RegisterClass, &CharacterControllerInit, nullptr, nullptr);
}

CharacterController::CharacterController(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode), m_Center(0.0F, 0.0F, 0.0F)
{
}

CharacterController::~CharacterController()
{
    // Before the base: the kit controller owns its actor and shape.
    CharacterController::Cleanup();
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    // Goes to Component and not to the Collider base, so Collider's own transfer does not run for
    // this class.
    Component::Transfer(transfer);
    transfer.SetLayoutVersion(2);
    transfer.Transfer(m_Height, "m_Height", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_Radius, "m_Radius", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_StepOffset, "m_StepOffset", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_SkinWidth, "m_SkinWidth", dynamics_transfer::kNotEditableFlags);
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
}
ORVEL_INSTANTIATE_TRANSFER(CharacterController);

void CharacterController::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Height = 2.0F;
    m_Radius = 0.3F;
    m_SlopeLimit = 45.0F;
    m_StepOffset = 0.3F;
    m_SkinWidth = 0.08F;
    m_MinMoveDistance = 0.0F;
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void CharacterController::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
    {
        const Vector3f& c = bounds.GetCenter();
        const Vector3f& e = bounds.GetExtent();
        // The reach from the local origin is taken, centre plus extent, because the capsule's own
        // centre is not moved here. Bounds with centre Y 1 and extent Y 1 end at 2, so the height
        // becomes 4 and the capsule reaches that top from the origin.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0F * (c.y + e.y));
        return;
    }
    SetRadius(0.5F);
    SetHeight(2.0F);
}

void CharacterController::AwakeAfterLoad(AwakeMode mode)
{
    // A refused controller is logged, and a log handler may destroy this one.
    const ObjectLifeCheck life(*this);
    GameObject* gameObject = GetGameObjectPtr();
    // Create releases an earlier controller by itself, so waking again rebuilds it from the loaded
    // fields. An inactive game object gets none here.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        Create(nullptr);
    if (!life.IsAlive())
        return;
    Super::AwakeAfterLoad(mode);
}

void CharacterController::GetGlobalExtents(float& radius, float& height) const
{
    const Vector3f s = LossyScale(*this);
    radius = std::max(m_Radius * std::max(std::fabs(s.x), std::fabs(s.z)), kMinimumWorldSize);
    // Height is the distance between the sphere centres, as the kit wants it. The defaults, height
    // 2 and radius 0.3 at scale 1, give 2 - 0.6 = 1.4. The radius taken off is the one already
    // held to the minimum.
    height = std::max(std::max(std::fabs(m_Height * s.y), kMinimumWorldSize) - 2.0F * radius, kMinimumWorldSize);
}

Vector3f CharacterController::GetWorldCenter() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

float CharacterController::KitSlopeLimit() const
{
    // The kit takes the cosine of the angle, so a steeper limit is a smaller number: 45 degrees
    // gives about 0.707 and 90 about 0. Just beyond 90 the cosine turns negative and is held at 0.
    const float limit = std::cos(m_SlopeLimit / 360.0F * 2.0F * 3.1415927F);
    return limit < 0.0F ? 0.0F : limit;
}

void CharacterController::Create(const Rigidbody*)
{
    PhysicsKitScene* scene = GetMainPhysicsScene();
    GameObject* gameObject = GetGameObjectPtr();
    // Returning here leaves an existing controller untouched, since Cleanup comes later.
    if (scene == nullptr || s_ControllerManager == nullptr || gameObject == nullptr)
        return;
    PhysicsKitCapsuleControllerDesc desc;
    const Vector3f centre = GetWorldCenter();
    desc.position[0] = centre.x;
    desc.position[1] = centre.y;
    desc.position[2] = centre.z;
    desc.upDirection = 1;
    desc.slopeLimit = KitSlopeLimit();
    // Skin width and step offset go in as stored; only radius and height follow the Transform's
    // scale.
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &s_HitReport;
    desc.interactionFlag = 2;
    desc.userData = this;
    GetGlobalExtents(desc.radius, desc.height);
    desc.climbingMode = 1;
    // Released before the validity check, so that refused parameters do not leave the old
    // controller running with outdated ones.
    Cleanup();
    // A description the kit refuses (a negative skin width or step offset,
    // or a size that is not a number, from data) leaves no controller and no
    // shape, and says so about this collider as the other colliders do.
    ORVEL_GUARD_OBJECT(desc.IsValid(),
                       "This collider has some illegal parameters. Choose 'Reset' in the component popup menu to "
                       "fix it.",
                       GetInstanceID());
    m_Controller = s_ControllerManager->CreateController(*scene, desc);
    if (m_Controller == nullptr)
        return;
    PhysicsKitActor* actor = m_Controller->GetActor();
    // The shape is borrowed from the controller's actor. Cleanup only forgets the pointer and lets
    // the manager release the controller.
    m_Shape = actor != nullptr ? actor->GetShape(0) : nullptr;
    if (m_Shape != nullptr)
    {
        m_Shape->userData = this;
        // The shape's collision group is the game object's layer, the same number Move uses to
        // pick its row of the collision matrix.
        m_Shape->SetGroup(static_cast<uint16_t>(gameObject->GetLayer()));
    }
    // A new controller does not know the stored flag, so it is set again after each rebuild.
    m_Controller->SetCollision(m_DetectCollisions);
}

void CharacterController::Cleanup()
{
    // Once the manager is gone the pointers are just dropped, because releasing goes through it.
    if (m_Controller != nullptr && s_ControllerManager != nullptr)
        s_ControllerManager->ReleaseController(*m_Controller);
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::ApplyExtents()
{
    // Without a controller the fields simply wait for the next Create, which reads them through
    // GetGlobalExtents.
    if (m_Controller == nullptr)
        return;
    float radius, height;
    GetGlobalExtents(radius, height);
    m_Controller->SetRadius(radius);
    m_Controller->SetHeight(height);
}

void CharacterController::ScaleChanged()
{
    ApplyExtents();
}

// A size whose world value is not finite is refused, with a message: the kit
// controller would keep its old size while the component held the new one.
void CharacterController::SetRadius(float radius)
{
    const Vector3f s = LossyScale(*this);
    // The new value is tested before it is stored, at the present scale: radius 1e30 under scale
    // 1e10 overflows and is refused although it is finite. NaN gets through std::max because it is
    // the first argument, and is refused too.
    ORVEL_GUARD_OBJECT(std::isfinite(std::max(radius * std::max(std::fabs(s.x), std::fabs(s.z)), kMinimumWorldSize)),
                       "CharacterController radius must be a finite number; the old radius is kept.", GetInstanceID());
    m_Radius = radius;
    ApplyExtents();
}

void CharacterController::SetHeight(float height)
{
    ORVEL_GUARD_OBJECT(std::isfinite(std::fabs(height * LossyScale(*this).y)),
                       "CharacterController height must be a finite number; the old height is kept.", GetInstanceID());
    m_Height = height;
    ApplyExtents();
}

// The next move places the Transform so that the centre lands on the
// capsule: a centre that is not finite would make the Transform NaN for good.
void CharacterController::SetCenter(const Vector3f& center)
{
    ORVEL_GUARD_OBJECT(std::isfinite(center.x) && std::isfinite(center.y) && std::isfinite(center.z),
                       "CharacterController center must be a finite vector; the old center is kept.", GetInstanceID());
    m_Center = center;
}

void CharacterController::TransformChanged(int mask)
{
    if (m_Controller == nullptr)
        return;
    // Scale and position are separate bits and may come together; a change of rotation alone does
    // nothing here.
    if ((mask & kScaleChanged) != 0)
        ApplyExtents();
    if ((mask & kPositionChanged) != 0)
    {
        const Vector3f centre = GetWorldCenter();
        const double position[3] = {centre.x, centre.y, centre.z};
        m_Controller->SetPosition(position);
        // Being placed from outside ends the current fall, so the speed built up before does not
        // carry on at the new place.
        m_FallSpeed = 0.0F;
    }
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
    {
        // A log handler may destroy the controller.
        const ObjectLifeCheck life(*this);
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
        if (!life.IsAlive())
            return;
    }
    // Clears the flag whatever was asked for, after the message when that was true.
    SetTriggerFlagInternal(false);
}

AABB CharacterController::GetBounds() const
{
    if (m_Shape == nullptr)
        return Collider::GetBounds();
    float radius, height;
    GetGlobalExtents(radius, height);
    // Half the distance between the sphere centres plus one radius. With the defaults at scale 1
    // that is 0.7 + 0.3 = 1, the half height of a capsule 2 tall.
    return AABB(GetWorldCenter(), Vector3f(radius, height * 0.5F + radius, radius));
}

uint32_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    GameObject& gameObject = GetGameObject();
    m_Controller->ReportSceneChanged();
    const PhysicsManager* manager = GetPhysicsManager();
    // The layer picks a row of the collision matrix, and the mask keeps the index within 0 to 31.
    // Without a manager all bits are set, so no group is left out.
    const uint32_t groups = manager != nullptr ? manager->GetLayerCollisionMatrix()[gameObject.GetLayer() & 31] : 0xFFFFFFFFu;
    const uint32_t flags = m_Controller->Move(displacement, groups, m_MinMoveDistance, 1.0F);

    // The old state is kept because a handler may call Move again: the inner call must put back
    // true, not false, while this loop is still running.
    const bool wasForbidden = IsDestroyImmediateForbidden();
    SetDestroyImmediateForbidden(true);
    std::vector<ControllerHitRecord> records;
    // The hits are taken out of the shared collector before the first message. A nested Move from
    // a handler then starts with an empty list and cannot change the one being walked.
    records.swap(s_HitReport.records);
    for (const ControllerHitRecord& record : records)
    {
        MessageData data(MessageIdentifier::kScriptObjectParameter, 0);
        data.scriptObject = MakeScriptHit(*this, record);
        // Native handlers get the record itself. It is an element of the local vector, so the
        // pointer is good only while this call lasts.
        data.data = reinterpret_cast<intptr_t>(&record);
        gameObject.SendMessageToComponents(kOnControllerColliderHit, data);
        if (m_Controller == nullptr)
        {
            // A handler took the controller away: the move ends here.
            SetDestroyImmediateForbidden(wasForbidden);
            return flags;
        }
    }
    SetDestroyImmediateForbidden(wasForbidden);

    // Landing ends the fall; otherwise gravity would go on adding up while the character stands,
    // and it would drop at full speed off the next edge. A positive speed is kept.
    if ((flags & kKitControllerCollisionDown) != 0 && m_FallSpeed < 0.0F)
        m_FallSpeed = 0.0F;
    double position[3];
    m_Controller->GetFilteredPosition(position);
    Transform* transform = gameObject.GetTransform();
    if (transform == nullptr)
        return flags;
    // The Transform goes where its centre lands on the capsule. A centre
    // whose scaled offset leaves the float range (a scale near the float
    // limit) would put it at infinity or NaN for good: it keeps its place,
    // said once while that goes on (a log handler may destroy the controller).
    const Vector3f target =
        transform->ComputePositionForLocalPoint(Vector3f((float)position[0], (float)position[1], (float)position[2]), m_Center);
    if (!IsFiniteVector(target))
    {
        if (!m_PlacementRefused)
        {
            // Set before the message, since this object may be gone after it. The return below
            // uses only a local value for the same reason.
            m_PlacementRefused = true;
            ErrorStringObject("CharacterController center is beyond the float range at this scale; the Transform keeps its place.",
                              GetInstanceID());
        }
        return flags;
    }
    m_PlacementRefused = false;
    // The controller does not answer its own Transform write.
    MessageRegistry& registry = GetMessageRegistry();
    // Otherwise the write would come back through TransformChanged, which sets the capsule again
    // and clears m_FallSpeed, so no fall could build up across moves. The switch is for the whole
    // class, so only SetPosition may stand between off and on.
    registry.SetHandlerEnabled(kClassID, kOnTransformChanged.messageID, false);
    transform->SetPosition(target);
    registry.SetHandlerEnabled(kClassID, kOnTransformChanged.messageID, true);
    return flags;
}

void CharacterController::OnAnimatorMoveBuiltin(RootMotionRecord& record)
{
    // The applied mark is not looked at: root motion always moves the controller.
    if (!GetEnabled())
        return;
    // The step itself: the inverse the clock reports for a frame without time is 1, not infinity.
    const TimeSource* clock = GetTimeSource();
    const float dt = clock != nullptr ? clock->GetDeltaTime() : 0.0F;
    const PhysicsManager* manager = GetPhysicsManager();
    const float gravity = manager != nullptr ? manager->GetGravity().y : -9.81F;
    // The speed is updated before it is used. From rest, with dt 0.02 and gravity -9.81, it
    // becomes -0.1962 and the first step is -0.0039. It also grows when the gravity weight is 0.
    m_FallSpeed += dt * gravity;
    // Held to 0 to 1. A NaN weight becomes 1, because std::min returns its first argument when the
    // comparison fails.
    const float w = std::max(0.0F, std::min(1.0F, record.gravityWeight));
    Vector3f motion = record.deltaPosition;
    // The weight blends the fall with the animation's own vertical motion: 1 takes only the fall,
    // 0 only the animation, 0.25 a quarter of the fall and three quarters of the animation. X and
    // Z stay as animated.
    motion.y = dt * m_FallSpeed * w + record.deltaPosition.y * (1.0F - w);
    Move(motion);
    const Quaternionf& q = record.rotation;
    // Fetched only after Move, whose message handlers may have changed the object.
    if (Transform* transform = GetGameObject().GetTransform())
    {
        // A broken rotation from the animation would spoil the Transform and every child of it.
        if (IsFiniteQuaternion(q))
            transform->SetRotation(q);
        else
            ErrorStringObject("Root motion rotation is not finite; the CharacterController keeps its rotation.",
                              GetInstanceID());
    }
    // Set even when the rotation was refused; only a disabled controller leaves the record
    // unmarked. After a possible log call, only the record is touched, not this object.
    record.handled = true;
}
