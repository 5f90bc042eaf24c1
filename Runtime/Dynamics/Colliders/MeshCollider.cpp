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
