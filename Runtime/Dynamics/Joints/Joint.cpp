/*
 * Keeps a joint component and its kit joint in step. Waking an active component calls the
 * subclass's Create, which SpringJoint runs as PrepareCreate, ReadBack, FinalizeDesc and
 * CreateOrReload, with one description passed through all of them. Anchor, axis and collision
 * setters reload a live kit joint at once, while break limits and the connected body are only
 * stored until the next FinalizeDesc. Steps that can reach a log handler may destroy the
 * component, so an ObjectLifeCheck is taken before them and asked before members are touched
 * again.
 */
#include "Runtime/Dynamics/Joints/Joint.h"
#include <cmath>
#include <limits>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

// Registered without a producer: the class has pure virtual methods, so only its subclasses can be
// instantiated.
ORVEL_IMPLEMENT_CLASS_REGISTRATION(Joint, nullptr, true)

Joint::Joint(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Anchor(0.0F, 0.0F, 0.0F), m_ConnectedAnchor(0.0F, 0.0F, 0.0F), m_Axis(1.0F, 0.0F, 0.0F),
      m_BreakForce(std::numeric_limits<float>::infinity()), m_BreakTorque(std::numeric_limits<float>::infinity())
{
}

Joint::~Joint()
{
    ReleaseKitJoint();
}

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferHead(transfer, true, true);
    TransferTail(transfer);
}
// The template's body lives in this source file, so it has to be instantiated here for other files
// to link against it.
ORVEL_INSTANTIATE_TRANSFER(Joint);

// Puts the anchor at the top of the object's local bounds: with a centre y of 0.5 and an extent y
// of 1 it becomes (0, 1.5, 0). Without a game object or bounds it is the origin.
void Joint::ResetToDefaults()
{
    Super::ResetToDefaults();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GetGameObjectLocalAABB(*gameObject, bounds))
        m_Anchor = Vector3f(0.0F, bounds.GetCenter().y + bounds.GetExtent().y, 0.0F);
    else
        m_Anchor = Vector3f(0.0F, 0.0F, 0.0F);
    m_AutoConfigureConnectedAnchor = true;
    m_Axis = Vector3f(1.0F, 0.0F, 0.0F);
    m_ConnectedAnchor = Vector3f(0.0F, 0.0F, 0.0F);
}

void Joint::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Loading can also leave the object inactive, so a kit joint from an earlier awake is given up
    // here instead of being kept.
    if (ActiveInHierarchy())
        Create();
    else
        ReleaseKitJoint();
}

void Joint::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // A joint cannot link a body to itself. The instance IDs are compared, so the reference need
    // not be resolved, and a match is cleared, which leaves the joint tied to the world.
    const Rigidbody* own = static_cast<Rigidbody*>(gameObject->FindComponent(Rigidbody::kClassID));
    if (own != nullptr && m_ConnectedBody.GetInstanceID() == own->GetInstanceID())
        m_ConnectedBody = PPtr<Rigidbody>();
}

void Joint::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    ReleaseKitJoint();
}

bool Joint::ActiveInHierarchy() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Transform* Joint::OwnTransform() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransform() : nullptr;
}

// A body without a game object counts as none, because callers go straight on to its game object
// and transform.
Rigidbody* Joint::ConnectedRigidbody() const
{
    Rigidbody* body = m_ConnectedBody;
    return body != nullptr && body->GetGameObjectPtr() != nullptr ? body : nullptr;
}

// May be called repeatedly, since the pointer is cleared after the first release. When the main
// scene no longer exists, the pointer is only dropped and the kit is not called.
void Joint::ReleaseKitJoint()
{
    if (m_KitJoint == nullptr)
        return;
    if (PhysicsKitScene* scene = GetMainPhysicsScene())
        scene->ReleaseJoint(*m_KitJoint);
    m_KitJoint = nullptr;
}

bool Joint::PrepareCreate()
{
    GameObject* gameObject = GetGameObjectPtr();
    // These two cases return before the release below, so an existing kit joint is left as it is.
    if (GetMainPhysicsScene() == nullptr || gameObject == nullptr)
        return false;
    if (gameObject->FindComponent(Rigidbody::kClassID) != nullptr)
        return true;
    // Nothing to join: the kit joint needs the own body's actor.
    ReleaseKitJoint();
    if (!m_MissingBodyReported)
    {
        // A log handler may destroy the joint.
        const ObjectLifeCheck life(*this);
        ErrorStringObject(std::string(GetClassName()) + " requires a Rigidbody on its GameObject; no joint is made.", GetInstanceID());
        if (!life.IsAlive())
            return false;
    }
    // Set only after the life check, as writing a member of a destroyed joint would touch freed
    // memory.
    m_MissingBodyReported = true;
    return false;
}

// Lets a rebuild start from the kit joint's present state instead of a blank description. On false
// the description is untouched, so a caller may ignore the result and go on with its defaults.
bool Joint::ReadBack(PhysicsKitJointDesc& desc) const
{
    if (m_KitJoint == nullptr || m_KitJoint->GetState() != kKitJointSimulating || m_KitJoint->GetType() != desc.type)
        return false;
    m_KitJoint->SaveToDesc(desc);
    return true;
}

bool Joint::FinalizeDesc(PhysicsKitJointDesc& desc, int slot)
{
    // Positive infinity, the constructor's default, is handed over as the kit's largest float. Any
    // other value passes unchanged: 500 stays 500.
    desc.maxForce = std::isinf(m_BreakForce) && m_BreakForce > 0.0F ? kKitLargestFloat : m_BreakForce;
    desc.maxTorque = std::isinf(m_BreakTorque) && m_BreakTorque > 0.0F ? kKitLargestFloat : m_BreakTorque;
    desc.userData = this;
    if (m_EnableCollision)
        desc.jointFlags |= kKitJointCollisionEnabled;
    else
        desc.jointFlags &= ~kKitJointCollisionEnabled;

    // The kit says why it refuses a body's place, and a log handler may
    // destroy the joint or either body there.
    const ObjectLifeCheck life(*this);
    GameObject& gameObject = GetGameObject();
    auto* own = static_cast<Rigidbody*>(gameObject.FindComponent(Rigidbody::kClassID));
    bool changed = false;
    if (own != nullptr)
    {
        const ObjectLifeCheck ownLife(*own);
        // The actor has to exist and stand at the transform's place before it goes into the
        // description. CreateActor may already have destroyed the body, hence the check before the
        // teleport.
        own->CreateActor(true);
        if (ownLife.IsAlive())
            own->TeleportToTransform();
        if (!life.IsAlive() || !ownLife.IsAlive())
            return false;
        // A difference from the description read back means that the body's actor was replaced, so
        // the old kit joint cannot be reloaded.
        if (desc.actors[slot] != own->GetActor())
        {
            desc.actors[slot] = own->GetActor();
            changed = true;
        }
    }
    PhysicsKitActor* other = nullptr;
    Rigidbody* connected = ConnectedRigidbody();
    if (connected != nullptr && connected->GetGameObject().IsActiveInHierarchy())
    {
        const ObjectLifeCheck connectedLife(*connected);
        connected->CreateActor(true);
        if (connectedLife.IsAlive())
            connected->TeleportToTransform();
        if (!life.IsAlive())
            return false;
        // A connected body gone meanwhile leaves the joint to the world.
        other = connectedLife.IsAlive() ? connected->GetActor() : nullptr;
    }
    // The slots are 0 and 1, so 1 - slot is the other body's. Releasing the kit joint here makes
    // the frame test below succeed and CreateOrReload build a new joint.
    if (desc.actors[1 - slot] != other)
    {
        desc.actors[1 - slot] = other;
        ReleaseKitJoint();
    }
    else if (changed)
    {
        ReleaseKitJoint();
    }
    // With unchanged bodies, a reload keeps the frames that ReadBack fetched. They are written
    // again only the first time or when the kit joint is gone.
    if (!m_LocalFramesWritten || m_KitJoint == nullptr)
    {
        WriteLocalFrames(desc, 3, slot);
        m_LocalFramesWritten = true;
    }
    return true;
}

// The normal starts as the cross product of axis and anchor: axis (1, 0, 0) and anchor (0, 1, 0)
// give (0, 0, 1). Both directions are then turned by the object's rotation alone, so its scale
// does not bend them.
void Joint::CalculateGlobalFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal)
{
    Vector3f a = m_Axis;
    // An axis shorter than about 0.003 has no usable direction, so x stands in for it. Only the
    // local copy changes, and GetAxis still answers the stored value.
    if (SqrMagnitude(a) < 1e-5F)
        a = Vector3f(1.0F, 0.0F, 0.0F);
    Transform* t = OwnTransform();
    anchor = t != nullptr ? t->TransformPoint(m_Anchor) : m_Anchor;
    Vector3f n = Cross(a, m_Anchor);
    OrthoNormalize(a, n);
    const Quaternionf rotation = t != nullptr ? t->GetRotation() : Quaternionf::Identity();
    axis = RotateVectorByQuat(rotation, a);
    normal = RotateVectorByQuat(rotation, n);
}

// In automatic mode this also overwrites m_ConnectedAnchor, so it is more than a query. With
// unrotated, unscaled objects at (1, 0, 0) and (3, 0, 0) and an anchor of (0, 1, 0), the world
// point is (1, 1, 0) and the stored value (-2, 1, 0).
Vector3f Joint::ConnectedWorldAnchor()
{
    Transform* t = OwnTransform();
    Rigidbody* connected = ConnectedRigidbody();
    Transform* c = connected != nullptr ? connected->GetGameObject().GetTransform() : nullptr;
    if (m_AutoConfigureConnectedAnchor)
    {
        const Vector3f world = t != nullptr ? t->TransformPoint(m_Anchor) : m_Anchor;
        if (c != nullptr)
        {
            m_ConnectedAnchor = c->InverseTransformPoint(world);
            return c->TransformPoint(m_ConnectedAnchor);
        }
        m_ConnectedAnchor = world;
        return world;
    }
    // A manual anchor is read in the connected body's local space, or as a world point when there
    // is no such body.
    return c != nullptr ? c->TransformPoint(m_ConnectedAnchor) : m_ConnectedAnchor;
}

void Joint::WriteLocalFrames(PhysicsKitJointDesc& desc, int flags, int ownSlot)
{
    Vector3f anchor, axis, normal;
    CalculateGlobalFrame(anchor, axis, normal);
    const Vector3f connectedAnchor = ConnectedWorldAnchor();
    Transform* t = OwnTransform();
    if (t == nullptr)
        return;
    Rigidbody* connected = ConnectedRigidbody();
    Transform* c = connected != nullptr ? connected->GetGameObject().GetTransform() : nullptr;
    const int own = ownSlot, other = 1 - ownSlot;
    // The conjugate of a unit rotation is its inverse. Only position and rotation are undone, so
    // scale stays in the offset: at scale 2, anchor (0, 1, 0) becomes the local anchor (0, 2, 0).
    const Quaternionf toOwn = Conjugate(t->GetRotation());
    if ((flags & 2) != 0)
        desc.localAnchor[own] = RotateVectorByQuat(toOwn, anchor - t->GetPosition());
    if ((flags & 1) != 0)
    {
        desc.localNormal[own] = RotateVectorByQuat(toOwn, normal);
        desc.localAxis[own] = RotateVectorByQuat(toOwn, axis);
    }
    if (c != nullptr)
    {
        const Quaternionf toOther = Conjugate(c->GetRotation());
        if ((flags & 2) != 0)
            desc.localAnchor[other] = RotateVectorByQuat(toOther, connectedAnchor - c->GetPosition());
        if ((flags & 1) != 0)
        {
            desc.localAxis[other] = RotateVectorByQuat(toOther, axis);
            desc.localNormal[other] = RotateVectorByQuat(toOther, normal);
        }
        return;
    }
    // Without a connected transform, the other side's frame is the world itself, so the values go
    // in unconverted.
    if ((flags & 2) != 0)
        desc.localAnchor[other] = connectedAnchor;
    if ((flags & 1) != 0)
    {
        desc.localAxis[other] = axis;
        desc.localNormal[other] = normal;
    }
}

bool Joint::CreateOrReload(const PhysicsKitJointDesc& desc)
{
    // Decides by the pointer alone, so it has to run after FinalizeDesc, which may have released
    // the old joint.
    if (m_KitJoint == nullptr)
        return CreateKitJoint(desc);
    const ObjectLifeCheck life(*this);
    m_KitJoint->LoadFromDesc(desc);
    return life.IsAlive();
}

bool Joint::CreateKitJoint(const PhysicsKitJointDesc& desc)
{
    PhysicsKitScene* scene = GetMainPhysicsScene();
    // True means only that the component still exists, not that a kit joint was made.
    if (scene == nullptr)
        return true;
    const ObjectLifeCheck life(*this);
    PhysicsKitJoint* kitJoint = scene->CreateJoint(desc);
    if (!life.IsAlive())
    {
        // The destructor could not release this joint, because m_KitJoint had not been set yet, so
        // it is released here.
        if (kitJoint != nullptr)
            scene->ReleaseJoint(*kitJoint);
        return false;
    }
    m_KitJoint = kitJoint;
    return true;
}

void Joint::RefreshFramesOfType(int32_t type, int flags, int ownSlot)
{
    if (!ActiveInHierarchy() || m_KitJoint == nullptr)
        return;
    // The whole description is read back first, so that the reload changes the frames and keeps
    // the other settings.
    PhysicsKitJointDesc desc(type);
    m_KitJoint->SaveToDesc(desc);
    AdjustReadBack(desc);
    WriteLocalFrames(desc, flags, ownSlot);
    m_KitJoint->LoadFromDesc(desc);
}

void Joint::ReloadWithCollision(int32_t type, bool enable)
{
    if (m_KitJoint == nullptr)
        return;
    PhysicsKitJointDesc desc(type);
    m_KitJoint->SaveToDesc(desc);
    AdjustReadBack(desc);
    if (enable)
        desc.jointFlags |= kKitJointCollisionEnabled;
    else
        desc.jointFlags &= ~kKitJointCollisionEnabled;
    m_KitJoint->LoadFromDesc(desc);
}

void Joint::SetAxis(const Vector3f& axis)
{
    m_Axis = axis;
    RefreshKitFrames(1);
}

void Joint::SetAnchor(const Vector3f& anchor)
{
    m_Anchor = anchor;
    RefreshKitFrames(2);
}

void Joint::SetConnectedAnchor(const Vector3f& anchor)
{
    m_ConnectedAnchor = anchor;
    // With the automatic anchor on and a live kit joint, this refresh computes the connected
    // anchor anew and replaces the value just stored.
    RefreshKitFrames(2);
}

void Joint::SetAutoConfigureConnectedAnchor(bool automatic)
{
    m_AutoConfigureConnectedAnchor = automatic;
    RefreshKitFrames(3);
}

void Joint::SetEnableCollision(bool enable)
{
    // The new value is passed along because the member is set only afterwards; FinalizeDesc reads
    // the member for later builds.
    ReloadWithCollision(KitJointType(), enable);
    m_EnableCollision = enable;
}

void Joint::SetBreakForce(float force)
{
    m_BreakForce = force;
}

void Joint::SetBreakTorque(float torque)
{
    m_BreakTorque = torque;
}

void Joint::SetConnectedBody(InstanceID body)
{
    // The live kit joint keeps its old partner until the next Create, where FinalizeDesc notices
    // the different actor.
    m_ConnectedBody.SetInstanceID(body);
}

void ReleaseAllKitJoints()
{
    std::vector<Object*> joints;
    FindAllObjectsOfClass(Joint::kClassID, &joints, false);
    // Each joint also clears its pointer, so its later destruction does not reach for the kit
    // joint again.
    for (Object* object : joints)
        static_cast<Joint*>(object)->ReleaseKitJoint();
}
