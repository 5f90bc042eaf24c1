#pragma once
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Containers.h"

class IntermediateRendererPool;
class TerrainRenderer;
struct QuadTreeNode;

// The one-frame renderer of a drawn terrain patch: builds and uploads the
// patch's vertices and strip when its node asks for them, then draws the
// node's buffer. Comes from its own pool; lives until the camera's one-frame
// renderers are cleared.
class QuadTreeNodeRenderer : public MeshIntermediateRenderer
{
public:
    static QuadTreeNodeRenderer* Create(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                                        bool castShadows, bool receiveShadows, Camera* camera);
    ~QuadTreeNodeRenderer() override = default;

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // The terrain renderer and node this draws; both null once the terrain renderer forgot it.
    void Link(TerrainRenderer* terrainRenderer, QuadTreeNode* node);
    void Unlink();
    TerrainRenderer* GetTerrainRenderer() const { return m_TerrainRenderer; }
    QuadTreeNode* GetNode() const { return m_Node; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    QuadTreeNodeRenderer() : m_LiveNode(this) {}

    TerrainRenderer* m_TerrainRenderer = nullptr;
    QuadTreeNode* m_Node = nullptr;
    ListNode<QuadTreeNodeRenderer> m_LiveNode;
};

IntermediateRendererPool& GetQuadTreeNodeRendererPool();
