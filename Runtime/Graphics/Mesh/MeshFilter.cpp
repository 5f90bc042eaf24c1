#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(MeshFilter, &ProduceObject<MeshFilter>, false)

void MeshFilter::SetSharedMesh(InstanceID mesh)
{
    m_Mesh.SetInstanceID(mesh);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClass(MeshRenderer::kClassID)))
        renderer->SetSharedMesh(mesh);
}
