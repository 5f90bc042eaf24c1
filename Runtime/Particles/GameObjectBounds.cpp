#include "Runtime/Particles/GameObjectBounds.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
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

// The geometry's own box, before any renderer placed it. Reading the mesh
// may log (a slot naming another class), and a script log handler may
// destroy the object then: nothing of it is read after that.
bool GetRawLocalBounds(const GameObject& gameObject, const ObjectLifeCheck& life, AABB& bounds)
{
    if (GetMeshFilterBounds(gameObject, bounds))
        return true;
    if (!life.IsAlive())
        return false;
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
    // Reading the geometry may log (a slot naming another class), and a
    // script log handler may destroy the object then: it is checked after.
    const ObjectLifeCheck life(gameObject);
    if (Renderer* renderer = FindShownRenderer(gameObject); renderer != nullptr && gameObject.GetTransform() != nullptr)
    {
        if (renderer->IsTransformOrBoundsDirty())
            renderer->RefreshTransformAndBounds();
        const Transform* transform = life.IsAlive() ? gameObject.GetTransform() : nullptr;
        if (transform == nullptr)
        {
            bounds = kZeroBox;
            return false;
        }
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
    // The transform is fetched after the geometry is read.
    const ObjectLifeCheck life(gameObject);
    AABB local;
    const bool read = GetRawLocalBounds(gameObject, life, local);
    const Transform* transform = read && life.IsAlive() ? gameObject.GetTransform() : nullptr;
    if (transform == nullptr)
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
