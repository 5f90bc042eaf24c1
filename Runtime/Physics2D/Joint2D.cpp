/*
 * Ties one library joint to a component and keeps the two in step. The lifecycle callbacks go
 * through RecreateJoint or DestroyJoint; a kind's CreateJoint fills a definition and
 * CreateJointFromDefinition makes the joint from it. The pointer is stored with the serial of its
 * world, and DestroyJoint follows it only while that serial is the current one. The joint's user
 * data names the component, so it has to be cleared, or the joint destroyed, before the component
 * goes.
 */
#include "Runtime/Physics2D/Joint2D.h"
#include <initializer_list>
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
// The line the joints' log entries name, as log readers know it.
constexpr int kJointLogLine = 143;

bool IsActiveInHierarchy(const GameObject* gameObject)
{
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}
} // namespace

Joint2D::Joint2D(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_CollideConnected(false), m_Joint(nullptr), m_JointWorldSerial(0)
{
}

// In a destructor the call reaches this class's own DestroyJoint, since the derived part is gone
// by then.
Joint2D::~Joint2D()
{
    // Deactivation has dropped it; one left behind must not name this component.
    DestroyJoint(true);
}

ORVEL_IMPLEMENT_CLASS_REGISTRATION(Joint2D, nullptr, true)

template<class TransferFunction>
void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    transfer.AlignTo4();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}
ORVEL_INSTANTIATE_TRANSFER(Joint2D);

void Joint2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_ConnectedRigidBody = PPtr<Rigidbody2D>();
    m_CollideConnected = false;
}

void Joint2D::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // RecreateJoint drops first, so a joint that JoinUpdateLists made before is replaced, not
    // doubled.
    if (mode == kAwakeFromCode || (mode & kAwakeInstantiated) != 0)
        RecreateJoint(false);
}

void Joint2D::Deactivate(DeactivateMode mode)
{
    // The other modes keep what a kind carries across re-creations, such as the hinge's rest
    // angle.
    DestroyJoint(mode == kDeactivateBeforeDestroyingComponent || mode == kDeactivateBeforeDestroyingGameObject);
    Super::Deactivate(mode);
}

void Joint2D::DestroyJoint(bool)
{
    if (m_Joint == nullptr)
        return;
    b2World* world = Physics2DModule::GetWorld();
    // The pointer does not change when its world goes, so only the serial can tell: a joint made
    // under serial 3 is left alone under 4.
    if (world != nullptr && m_JointWorldSerial == Physics2DModule::GetWorldSerial())
    {
        // When the world may not be changed now, the joint stays in it, and clearing its user data
        // keeps it from naming a component that has let go of it.
        if (box2d_adapter::CanChangeWorld(*world, this, "to destroy a 2D joint"))
            world->DestroyJoint(m_Joint);
        else
            m_Joint->GetUserData().pointer = 0;
    }
    // Otherwise the world that held it is gone, and the joint with it.
    m_Joint = nullptr;
}

void Joint2D::RecreateJoint(bool forGood)
{
    DestroyJoint(forGood);
    if (IsActiveInHierarchy(GetGameObjectPtr()) && GetEnabled())
        CreateJoint();
}

void Joint2D::SetConnectedRigidBody(Rigidbody2D* body)
{
    m_ConnectedRigidBody = body;
}

Rigidbody2D* Joint2D::GetConnectedRigidBody() const
{
    return m_ConnectedRigidBody.Get();
}

bool Joint2D::CanCreateJoint() const
{
    if (!IsActiveInHierarchy(GetGameObjectPtr()))
        return false;
    // Having no connected rigid body is fine, as GetConnectedBody then falls back to the ground
    // body; one on an inactive game object forbids the joint.
    const Rigidbody2D* connected = m_ConnectedRigidBody.Get();
    return connected == nullptr || IsActiveInHierarchy(connected->GetGameObjectPtr());
}

b2Body* Joint2D::GetOwnBody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    Rigidbody2D* own =
        gameObject != nullptr ? static_cast<Rigidbody2D*>(gameObject->FindComponentExactClass(Rigidbody2D::kClassID)) : nullptr;
    return own != nullptr ? own->CreateBody() : nullptr;
}

b2Body* Joint2D::GetConnectedBody() const
{
    if (Rigidbody2D* connected = m_ConnectedRigidBody.Get())
        return connected->CreateBody();
    return Physics2DModule::GetGroundBody();
}

void Joint2D::GetAnchorScales(float& ownX, float& ownY, float& connectedX, float& connectedY) const
{
    // Ones first: a missing game object, transform or connected rigid body then leaves its anchor
    // unscaled.
    ownX = ownY = connectedX = connectedY = 1.0f;
    if (const GameObject* gameObject = GetGameObjectPtr())
    {
        if (const Transform* transform = gameObject->GetTransform())
        {
            const Vector3f scale = transform->GetLossyScale();
            ownX = scale.x;
            ownY = scale.y;
        }
    }
    if (const Rigidbody2D* connected = m_ConnectedRigidBody.Get())
    {
        const GameObject* gameObject = connected->GetGameObjectPtr();
        if (const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        {
            const Vector3f scale = transform->GetLossyScale();
            connectedX = scale.x;
            connectedY = scale.y;
        }
    }
}

bool Joint2D::CreateJointFromDefinition(b2JointDef& definition)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!IsActiveInHierarchy(gameObject))
        return false;
    b2World* world = Physics2DModule::GetWorld();
    b2Body* bodyA = GetOwnBody();
    b2Body* bodyB = GetConnectedBody();
    if (world == nullptr || bodyA == nullptr || bodyB == nullptr)
        return false;
    // Happens when the connected rigid body is the one on this very game object.
    if (bodyA == bodyB)
    {
        const std::string message = FormatString("Cannot create 2D joint on '%s' as it connects to itself.\n", gameObject->GetName());
        LogMessage(message.c_str(), 0, "", kJointLogLine, kLogModeWarning, GetInstanceID(), 0);
        return false;
    }
    // Both tests come before the old joint is dropped, so a refusal here leaves it in place. The
    // drop names Joint2D's version to pass by the overrides: the hinge would otherwise save its
    // angle again after the definition was filled.
    if (!box2d_adapter::CanChangeWorld(*world, this, "to create a 2D joint") ||
        !box2d_adapter::CheckJointDefinition(definition, this))
        return false;
    // A component has one library joint at most.
    Joint2D::DestroyJoint(false);
    definition.bodyA = bodyA;
    definition.bodyB = bodyB;
    definition.collideConnected = m_CollideConnected;
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    m_Joint = world->CreateJoint(&definition);
    // Kept for DestroyJoint, which compares it before it follows the pointer.
    m_JointWorldSerial = Physics2DModule::GetWorldSerial();
    // Only a sleeping body is woken: an awake one keeps the time it has rested.
    for (b2Body* body : {bodyA, bodyB})
    {
        // The library's CreateJoint wakes no body, so a pair at rest would not react to the new
        // joint.
        if (!body->IsAwake())
            box2d_adapter::WakeUp(*body);
    }
    return true;
}
