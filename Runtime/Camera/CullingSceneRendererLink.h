#pragma once
#include "Runtime/Graphics/Mesh/RendererScene.h"

class CullingScene;

// Renderers reach the culling scene through this link, installed while the
// scene exists.
class CullingSceneRendererLink : public RendererScene
{
public:
    explicit CullingSceneRendererLink(CullingScene& scene) : m_Scene(scene) {}

    int32_t AddRenderer(BaseRenderer* renderer) override;
    void RemoveRenderer(int32_t handle) override;
    void MarkNodeDirty(int32_t handle) override;
    void UpdateNode(int32_t handle, const AABB& worldBounds, int layer, bool wantsWillRenderObject, uint32_t lodGroupIndex,
                    uint32_t lodMask) override;
    void SetNodeLayer(int32_t handle, int layer) override;
    void SetNodeWillRenderObject(int32_t handle, bool wants) override;

private:
    bool IsValid(int32_t handle) const;
    CullingScene& m_Scene;
};

// Once per frame before the cameras render: renderers queued since the last
// frame join, refresh or leave the scene.
void UpdateAllRenderers();
