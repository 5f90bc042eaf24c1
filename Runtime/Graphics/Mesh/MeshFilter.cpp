/*
 * Passes the filter's mesh id to the renderer and the mesh emitter on the same game object.
 * SetSharedMesh pushes a new id at once, while waking and the component-added message go through
 * AssignMeshToRenderers, which pushes only where the ids differ. The emitter is reached through
 * two function pointers that stay null until SetMeshEmitterAccess installs them, so each use
 * checks them first.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
MeshFilter::MeshEmitterAccess s_EmitterAccess;
} // namespace

void MeshFilter::RegisterClass()
{
    RegisterObjectClass<MeshFilter>(&ProduceObject<MeshFilter>, false);
}

void MeshFilter::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void MeshFilter::InitializeClass()
{
    // Covers a renderer or emitter added after the filter woke: the message runs the handover
    // again, and the new component receives the mesh.
    RegisterMessageHandler(
        kClassID, kOnDidAddComponent,
        [](Object* receiver, int, MessageData&) { static_cast<MeshFilter*>(receiver)->AssignMeshToRenderers(); },
        MessageIdentifier::kNoParameter);
}

void MeshFilter::SetMeshEmitterAccess(const MeshEmitterAccess& access)
{
    s_EmitterAccess = access;
}

template<class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh", 2048);
}
ORVEL_INSTANTIATE_TRANSFER(MeshFilter);

void MeshFilter::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    AssignMeshToRenderers();
}

void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    // Stored before the game object check, so a filter without a game object keeps the id for a
    // later AssignMeshToRenderers.
    m_Mesh.SetInstanceID(mesh);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClass(MeshRenderer::kClassID)))
        renderer->SetSharedMesh(mesh);
    if (s_EmitterAccess.setMesh != nullptr)
        s_EmitterAccess.setMesh(*gameObject, mesh);
}

void MeshFilter::AssignMeshToRenderers()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClass(MeshRenderer::kClassID));
    // Comparing ids first spares a renderer that already has the mesh a repeated SetSharedMesh,
    // since this runs on every component added.
    if (renderer != nullptr && renderer->GetSharedMesh().GetInstanceID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    InstanceID emitterMesh = 0;
    // The order matters: both pointers are tested before the call, and emitterMesh is compared
    // only once getMesh reports an emitter. Without one, the initial 0 is never taken for its
    // mesh.
    if (s_EmitterAccess.getMesh != nullptr && s_EmitterAccess.setMesh != nullptr &&
        s_EmitterAccess.getMesh(*gameObject, emitterMesh) && emitterMesh != m_Mesh.GetInstanceID())
        s_EmitterAccess.setMesh(*gameObject, m_Mesh.GetInstanceID());
}
