#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(BoxCollider, &ProduceObject<BoxCollider>, false)

void BoxCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f(1.0F, 1.0F, 1.0F);
    m_Center = Vector3f(0.0F, 0.0F, 0.0F);
}

void BoxCollider::ResetFromContext()
{
    Super::ResetFromContext();
    GameObject* gameObject = GetGameObjectPtr();
    auto* filter = gameObject != nullptr ? static_cast<MeshFilter*>(gameObject->FindComponent(MeshFilter::kClassID)) : nullptr;
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return;
    m_Size = mesh->GetBounds().GetExtent() * 2.0F;
    m_Center = mesh->GetBounds().GetCenter();
}
