#pragma once
#include <cstdint>
#include "Runtime/Core/Geometry.h"

class BaseRenderer;

// What renderers need of the culling scene. The culling scene lives in the
// camera module, above this one: it installs itself here while it exists.
// Handles are the scene's node indices; -1 means "not in the scene".
class RendererScene
{
public:
    virtual ~RendererScene() = default;

    // The new node's handle (the scene stores the renderer, its layer and its
    // world bounds); -1 while the scene is being iterated.
    virtual int32_t AddRenderer(BaseRenderer* renderer) = 0;
    virtual void RemoveRenderer(int32_t handle) = 0;
    // Lists the node as needing new bounds; a node already listed stays listed once.
    virtual void MarkNodeDirty(int32_t handle) = 0;
    // The renderer refreshed its node: bounds, layer, OnWillRenderObject
    // interest and LOD data; the node leaves the dirty list.
    virtual void UpdateNode(int32_t handle, const AABB& worldBounds, int layer, bool wantsWillRenderObject,
                            uint32_t lodGroupIndex, uint32_t lodMask) = 0;
    virtual void SetNodeLayer(int32_t handle, int layer) = 0;
    virtual void SetNodeWillRenderObject(int32_t handle, bool wants) = 0;
};

// Null while no culling scene exists: renderers then queue and wait.
void SetRendererScene(RendererScene* scene);
RendererScene* GetRendererScene();
