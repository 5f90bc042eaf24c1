#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"

namespace
{
const AABB kZeroBox(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));

bool GetMeshFilterBounds(const GameObject& gameObject, AABB& bounds)
{
    if (auto* filter = static_cast<MeshFilter*>(gameObject.FindComponent(MeshFilter::kClassID)))
    {
        if (const Mesh* mesh = filter->GetSharedMesh())
        {
            bounds = mesh->GetBounds();
            return true;
        }
    }
    return false;
}

// The renderer that counts: one shown on an active object. Its enabled
// flag is not looked at.
Renderer* FindShownRenderer(GameObject& gameObject)
{
    auto* renderer = static_cast<Renderer*>(gameObject.FindComponent(Renderer::kClassID));
    if (renderer == nullptr || !gameObject.IsActiveInHierarchy() || !renderer->GetShown())
        return nullptr;
    return renderer;
}

// The geometry's own box, before any renderer placed it.
bool GetRawLocalBounds(const GameObject& gameObject, AABB& bounds)
{
    if (GetMeshFilterBounds(gameObject, bounds))
        return true;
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

bool GetGameObjectLocalAABB(GameObject& gameObject, AABB& bounds)
{
    const Transform* transform = gameObject.GetTransform();
    if (Renderer* renderer = FindShownRenderer(gameObject); renderer != nullptr && transform != nullptr)
    {
        if (renderer->IsTransformOrBoundsDirty())
            renderer->RefreshTransformAndBounds();
        const TransformInfo& info = renderer->GetTransformInfo();
        // The identity up to rounding, unless the renderer is drawn by a
        // batch root's matrix: then this brings the box into the object's space.
        const Matrix4x4f toObject = transform->GetWorldToLocalMatrix() * info.worldMatrix;
        bounds = TransformAABBByMatrix(info.localAABB, toObject);
        return true;
    }
    if (GetMeshFilterBounds(gameObject, bounds))
        return true;
    bounds = kZeroBox;
    return false;
}

bool GetGameObjectWorldAABB(GameObject& gameObject, AABB& bounds)
{
    if (Renderer* renderer = FindShownRenderer(gameObject))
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
