/*
 * Builds a physics kit cloth in the main scene from a mesh and the stored settings, and keeps the
 * live cloth in step with those settings. Create makes the kit cloth and attaches it to the listed
 * colliders. The setters check a value, store it, then push it to the kit cloth or call Create
 * where a rebuild is needed; AwakeAfterLoad sends loaded values through the same setters. Tearing
 * is detected from the vertex count around stepping and result processing, and it keeps pressure
 * off until Create starts over.
 */
#include "Runtime/Dynamics/Cloth/InteractiveCloth.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(InteractiveCloth, &ProduceObject<InteractiveCloth>, false)

InteractiveCloth::InteractiveCloth(MemoryLabel label, ObjectCreationMode mode)
    : Cloth(label, mode), m_Friction(0.5F), m_Density(1.0F), m_Pressure(0.0F), m_CollisionResponse(0.0F), m_TearFactor(0.0F),
      m_AttachmentTearFactor(0.5F), m_AttachmentResponse(0.2F)
{
}

InteractiveCloth::~InteractiveCloth() = default;

// m_Torn and m_MeshAtCreation describe the live kit cloth and are set by Create, so they are not
// part of the stored data.
template<class TransferFunction>
void InteractiveCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Pressure, "m_Pressure");
    transfer.Transfer(m_CollisionResponse, "m_CollisionResponse");
    transfer.Transfer(m_AttachmentTearFactor, "m_AttachmentTearFactor");
    transfer.Transfer(m_AttachmentResponse, "m_AttachmentResponse");
    transfer.Transfer(m_TearFactor, "m_TearFactor");
    transfer.Transfer(m_AttachedColliders, "m_AttachedColliders");
}
ORVEL_INSTANTIATE_TRANSFER(InteractiveCloth);

// Puts the constructor's values back into the members only. A live kit cloth sees them when a
// setter or Create next passes them on.
void InteractiveCloth::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Friction = 0.5F;
    m_Density = 1.0F;
    m_Pressure = 0.0F;
    m_CollisionResponse = 0.0F;
    m_TearFactor = 0.0F;
    m_AttachmentTearFactor = 0.5F;
    m_AttachmentResponse = 0.2F;
}

// Early returns leave no new kit cloth behind, which is why the other methods test m_KitCloth
// before using it.
void InteractiveCloth::Create()
{
    Release();
    // Kept for AwakeAfterLoad, which rebuilds a live cloth when the mesh reference it loaded has
    // another instance ID.
    m_MeshAtCreation = m_Mesh.GetInstanceID();
    PhysicsKitScene* scene = GetMainPhysicsScene();
    if (static_cast<Mesh*>(m_Mesh) == nullptr || scene == nullptr)
        return;
    // The new cloth starts whole, so SetPressure may switch pressure on again.
    m_Torn = false;
    // The last argument is 2 for a tearable cloth and 1 otherwise. It is fixed at this point, so
    // SetTearFactor has to come back here when tearing is switched on or off.
    if (!SetupMeshData(true, false, m_TearFactor > 0.0F ? 2 : 1))
        return;
    PhysicsKitClothDesc desc;
    if (!SetupClothDesc(desc, true))
        return;
    desc.density = m_Density;
    desc.friction = m_Friction;
    desc.pressure = m_Pressure;
    // Stored tear factors start at 0 and the kit's are one higher: 0.5 is handed over as 1.5. At 0
    // the descriptor keeps its own default and the tearable flag stays clear.
    if (m_TearFactor > 0.0F)
        desc.tearFactor = m_TearFactor + 1.0F;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1.0F;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    // Pressure, two-way collision and tearing have no separate switches: a value above 0 turns the
    // feature on, and 0 leaves its flag out.
    if (m_Pressure > 0.0F)
        desc.flags |= kKitClothPressure;
    if (m_CollisionResponse > 0.0F)
        desc.flags |= kKitClothCollisionTwoWay;
    if (m_TearFactor > 0.0F)
        desc.flags |= kKitClothTearable;
    m_KitCloth = scene->CreateCloth(desc);
    if (m_KitCloth == nullptr)
    {
        // No cloth was made to take over the descriptor's cooked mesh, so it is dropped here.
        DropCookedMesh(desc);
        return;
    }
    m_KitScene = scene;
    // Attaching needs m_KitCloth, so this follows the creation. An entry whose collider reference
    // resolves to null is skipped.
    for (const ClothAttachment& attachment : m_AttachedColliders)
    {
        if (Collider* collider = attachment.m_Collider)
            AttachToCollider(collider, attachment.m_Tearable, attachment.m_TwoWayInteraction);
    }
}

// Attaches the live kit cloth only. m_AttachedColliders is not changed, and Create attaches from
// that list alone.
void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWay)
{
    if (collider == nullptr || m_KitCloth == nullptr)
        return;
    // Asks the collider to make its shape if it has none yet, so the cloth does not depend on
    // which of the two was set up first.
    PhysicsKitShape* shape = collider->CreateIfNeeded();
    if (shape == nullptr)
        return;
    m_KitCloth->AttachToShape(*shape, (twoWay ? kKitClothAttachmentTwoWay : 0u) | (tearable ? kKitClothAttachmentTearable : 0u));
    m_SettingsChanged = true;
}

// The kit receives the value even when it equals the stored one: AwakeAfterLoad passes in the
// member itself, while the kit cloth may still hold an older friction.
void InteractiveCloth::SetFriction(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheck01(value);
    if (!life.IsAlive())
        return;
    if (value != m_Friction)
    {
        m_SettingsChanged = true;
        m_Friction = value;
    }
    if (m_KitCloth != nullptr)
        m_KitCloth->SetFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheckAbove0(value);
    if (!life.IsAlive())
        return;
    if (value != m_Density)
    {
        m_SettingsChanged = true;
        m_Density = value;
    }
    // Compared with the kit cloth and not with the old member. If 2 was loaded over a cloth built
    // with 1, value already equals m_Density, and only GetDensity() shows that a rebuild is due.
    if (m_KitCloth != nullptr && m_KitCloth->GetDensity() != m_Density)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheckAtLeast0(value);
    if (!life.IsAlive())
        return;
    if (value != m_Pressure)
    {
        m_SettingsChanged = true;
        m_Pressure = value;
    }
    if (m_KitCloth == nullptr)
        return;
    // A torn cloth still stores the new pressure, but its flag stays off; the stored value takes
    // effect at the next Create.
    const bool on = value > 0.0F && !m_Torn;
    if (on)
        m_KitCloth->SetPressure(value);
    ChangeKitFlag(kKitClothPressure, on);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheckAtLeast0(value);
    if (!life.IsAlive())
        return;
    if (value != m_CollisionResponse)
    {
        m_SettingsChanged = true;
        m_CollisionResponse = value;
    }
    if (m_KitCloth == nullptr)
        return;
    // At 0 only the flag is cleared. The coefficient is sent before the flag goes on, so two-way
    // collision starts with the right strength.
    if (value > 0.0F)
        m_KitCloth->SetCollisionResponseCoefficient(value);
    ChangeKitFlag(kKitClothCollisionTwoWay, value > 0.0F);
}

void InteractiveCloth::SetTearFactor(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheckAtLeast0(value);
    if (!life.IsAlive())
        return;
    if (value != m_TearFactor)
    {
        m_SettingsChanged = true;
        m_TearFactor = value;
    }
    if (m_KitCloth == nullptr)
        return;
    // The kit cloth's flag tells whether it was built tearable. Going from 0 to 0.5 rebuilds it,
    // going from 0.5 to 0.8 only sends 1.8, and 0 on an untearable cloth does nothing.
    const bool tearable = (m_KitCloth->GetFlags() & kKitClothTearable) != 0;
    if ((value > 0.0F) != tearable)
        Create();
    else if (value > 0.0F)
        m_KitCloth->SetTearFactor(value + 1.0F);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheckAtLeast0(value);
    if (!life.IsAlive())
        return;
    if (value != m_AttachmentTearFactor)
    {
        m_SettingsChanged = true;
        m_AttachmentTearFactor = value;
    }
    // Uses the same offset of one as Create: a stored 0.5 becomes 1.5.
    if (m_KitCloth != nullptr && value > 0.0F)
        m_KitCloth->SetAttachmentTearFactor(value + 1.0F);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    // A log handler may destroy the cloth at the check's message.
    const ObjectLifeCheck life(*this);
    value = ClothCheck01(value);
    if (!life.IsAlive())
        return;
    if (value != m_AttachmentResponse)
    {
        m_SettingsChanged = true;
        m_AttachmentResponse = value;
    }
    if (m_KitCloth != nullptr)
        m_KitCloth->SetAttachmentResponseCoefficient(value);
}

// Tearing adds vertices, so more current vertices than simulated ones means a tear: with 100
// simulated, 100 is whole and 101 is torn. Calling it again on a torn cloth changes nothing
// further.
void InteractiveCloth::NoteTearing()
{
    if (m_KitCloth == nullptr || currentVertexCount <= simVertexCount)
        return;
    // A torn cloth holds no pressure any more.
    m_Torn = true;
    ChangeKitFlag(kKitClothPressure, false);
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    NoteTearing();
    // The physics step after this one brings new results: the renderer's bounds follow them.
    if (m_KitCloth != nullptr)
    {
        // Looked up at each step, so a renderer added or removed later needs no registration here,
        // and a cloth without one still simulates.
        if (auto* renderer = static_cast<ClothRenderer*>(GetGameObject().FindComponent(ClothRenderer::kClassID)))
            renderer->NoteClothStepped();
    }
}

void InteractiveCloth::ProcessSimulatedMesh()
{
    // Runs ahead of the base class, so m_Torn and the pressure flag are up to date before the
    // results are processed.
    NoteTearing();
    Cloth::ProcessSimulatedMesh();
}

void InteractiveCloth::PauseSimulation()
{
    Cloth::PauseSimulation();
    // The kit cloth is kept and only made static and free of collision, so its shape survives the
    // pause. ResumeSimulation must clear exactly these two bits.
    if (m_KitCloth != nullptr)
        m_KitCloth->SetFlags(m_KitCloth->GetFlags() | kKitClothStatic | kKitClothDisableCollision);
}

void InteractiveCloth::ResumeSimulation()
{
    Cloth::ResumeSimulation();
    if (m_KitCloth != nullptr)
        m_KitCloth->SetFlags(m_KitCloth->GetFlags() & ~static_cast<uint32_t>(kKitClothStatic | kKitClothDisableCollision));
}

void InteractiveCloth::AwakeAfterLoad(AwakeMode mode)
{
    // The setters log a refused value and the re-creation may log; a log
    // handler may destroy the cloth at any of them.
    const ObjectLifeCheck life(*this);
    // The rebuild comes first, so the setters below work on the cloth of the new mesh. Without a
    // kit cloth they only check and store the values.
    if (m_KitCloth != nullptr && m_Mesh.GetInstanceID() != m_MeshAtCreation)
        Create();
    if (!life.IsAlive())
        return;
    SetFriction(m_Friction);
    if (!life.IsAlive())
        return;
    SetPressure(m_Pressure);
    if (!life.IsAlive())
        return;
    SetCollisionResponse(m_CollisionResponse);
    if (!life.IsAlive())
        return;
    SetAttachmentTearFactor(m_AttachmentTearFactor);
    if (!life.IsAlive())
        return;
    SetAttachmentResponse(m_AttachmentResponse);
    if (!life.IsAlive())
        return;
    // Tear factor and density come last because either may call Create, which reads all the
    // members; by then the others have been checked.
    SetTearFactor(m_TearFactor);
    if (!life.IsAlive())
        return;
    SetDensity(m_Density);
    if (!life.IsAlive())
        return;
    Cloth::AwakeAfterLoad(mode);
}
