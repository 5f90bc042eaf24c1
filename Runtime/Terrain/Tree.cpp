/*
 * Gives a tree's mesh renderer its wind just before drawing. The registered message handler casts
 * its receiver to a tree and calls OnWillRenderObject, which computes the wind at the renderer's
 * world bounds, turns it into the tree's space and stores it in the renderer's property block. A
 * tree with no game object or no mesh renderer is left alone.
 */
#include "Runtime/Terrain/Tree.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
void TreeWillRenderObject(Object* receiver, int, MessageData&)
{
    static_cast<Tree*>(receiver)->OnWillRenderObject();
}

void InitializeTreeClass()
{
    RegisterMessageHandler(Tree::kClassID, kOnWillRenderObject, &TreeWillRenderObject, 0);
}
} // namespace

void Tree::RegisterClass()
{
    RegisterObjectClass<Tree>(&ProduceObject<Tree>, false);
}

void Tree::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeTreeClass, nullptr, nullptr);
}

void Tree::OnWillRenderObject()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClass(MeshRenderer::kClassID));
    if (renderer == nullptr)
        return;
    AABB bounds;
    renderer->GetWorldBounds(bounds);
    const Vector4f wind = ComputeWindForBounds(GetActiveWindZones(), bounds);
    const Transform* transform = gameObject->GetTransform();
    const Vector3f direction(wind.x, wind.y, wind.z);
    const Vector3f local = transform != nullptr ? transform->InverseTransformDirection(direction) : direction;
    RendererPropertyBlock& block = renderer->GetOrCreatePropertyBlock();
    // Everything else in the block goes too, so "_Wind" is its only entry afterwards.
    block.Clear();
    // The name is looked up per call: ids do not outlive a release of the name table.
    const float value[4] = {local.x, local.y, local.z, wind.w};
    block.AddVector(FastPropertyName("_Wind"), value);
    // The hash is made from the block's contents, so it must follow the last change to them.
    renderer->UpdatePropertyBlockHash();
}
