/*
 * Copies the mesh's own box, untouched by the Transform, so callers can store local sizes and
 * scale them later; the zero box is written first, ahead of the failing return.
 */
#include "Runtime/Dynamics/Colliders/ColliderFitBounds.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"

namespace physics3d
{
bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& bounds)
{
    bounds = AABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
    auto* filter = static_cast<MeshFilter*>(gameObject.FindComponent(MeshFilter::kClassID));
    Mesh* mesh = filter != nullptr ? filter->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return false;
    bounds = mesh->GetBounds();
    return true;
}
} // namespace physics3d
