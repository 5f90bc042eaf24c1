// Stand-ins for the collider shape set-up until the physics code lands: a
// collider reset on a game object fits itself to the MeshFilter's mesh, the
// way the real shapes size themselves, without any physics scene behind it.
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

namespace
{
MeshFilter* FindMeshFilter(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<MeshFilter*>(gameObject->FindComponent(MeshFilter::kClassID));
}
} // namespace

void BoxCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void BoxCollider::ResetFromContext()
{
    Super::ResetFromContext();
    MeshFilter* filter = FindMeshFilter(*this);
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return;
    m_Size = mesh->GetBounds().GetExtent() * 2.0F;
    m_Center = mesh->GetBounds().GetCenter();
}

void MeshCollider::ResetFromContext()
{
    Super::ResetFromContext();
    if (MeshFilter* filter = FindMeshFilter(*this))
        m_Mesh.SetInstanceID(filter->GetSharedMeshInstanceID());
}
