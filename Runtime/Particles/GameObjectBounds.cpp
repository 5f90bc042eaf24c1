#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"

namespace
{
const AABB kZeroBox(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));

// The geometry's own box, before any renderer placed it.
bool GetRawLocalBounds(const GameObject& gameObject, AABB& bounds)
{
    if (auto* filter = static_cast<MeshFilter*>(gameObject.FindComponent(MeshFilter::kClassID)))
    {
        if (const Mesh* mesh = filter->GetSharedMesh())
        {
            bounds = mesh->GetBounds();
            return true;
        }
    }
    if (auto* spriteRenderer = static_cast<SpriteRenderer*>(gameObject.FindComponentExactClass(SpriteRenderer::kClassID)))
    {
        if (const Sprite* sprite = spriteRenderer->GetSprite())
        {
            bounds = sprite->ComputeBounds(0.0F, 0.0F);
            return true;
        }
    }
    return false;
}
} // namespace

bool GetGameObjectWorldAABB(GameObject& gameObject, AABB& bounds)
{
    auto* renderer = static_cast<Renderer*>(gameObject.FindComponent(Renderer::kClassID));
    if (renderer != nullptr && gameObject.IsActiveInHierarchy() && renderer->GetShown())
    {
        renderer->GetWorldBounds(bounds);
        return true;
    }
    AABB local;
    const Transform* transform = gameObject.GetTransform();
    if (transform == nullptr || !GetRawLocalBounds(gameObject, local))
    {
        bounds = kZeroBox;
        return false;
    }
    Matrix4x4f localToWorld;
    transform->CalculateLocalToWorldMatrix(localToWorld);
    bounds = TransformAABBByMatrix(local, localToWorld);
    return true;
}

AABB CalculateGameObjectWorldAABB(GameObject& gameObject)
{
    AABB bounds;
    GetGameObjectWorldAABB(gameObject, bounds);
    return bounds;
}
