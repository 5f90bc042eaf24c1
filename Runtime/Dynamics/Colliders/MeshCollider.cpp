#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MeshCollider, &ProduceObject<MeshCollider>, false)

void MeshCollider::ResetFromContext()
{
    Super::ResetFromContext();
    GameObject* gameObject = GetGameObjectPtr();
    auto* filter = gameObject != nullptr ? static_cast<MeshFilter*>(gameObject->FindComponent(MeshFilter::kClassID)) : nullptr;
    if (filter != nullptr)
        m_Mesh.SetInstanceID(filter->GetSharedMeshInstanceID());
}

void MeshCollider::SetSharedMesh(InstanceID mesh)
{
    if (mesh == m_BuiltMesh)
        return;
    m_Mesh.SetInstanceID(mesh);
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetConvex(bool convex)
{
    m_Convex = convex;
    if (m_Shape != nullptr)
        Create(nullptr);
}

void MeshCollider::SetSmoothSphereCollisions(bool smooth)
{
    m_SmoothSphereCollisions = smooth;
    if (m_Shape != nullptr)
        Create(nullptr);
}
