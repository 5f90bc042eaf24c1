/*
 * Draws a terrain patch from a vertex buffer kept in its quadtree node, so the upload outlives the
 * renderer that made it. Create queues a renderer on a camera, and Link must then give it a
 * terrain renderer and node, or Render draws nothing. Render borrows a buffer if the node has
 * none, redoes the parts flagged stale, and draws.
 */
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"

IntermediateRendererPool& GetQuadTreeNodeRendererPool()
{
    static IntermediateRendererPool s_Pool("QuadTreeNodeRenderer", sizeof(QuadTreeNodeRenderer));
    return s_Pool;
}

void* QuadTreeNodeRenderer::operator new(size_t size)
{
    IntermediateRendererPool& pool = GetQuadTreeNodeRendererPool();
    return size <= pool.GetBlockSize() ? pool.Allocate() : ::operator new(size);
}

void QuadTreeNodeRenderer::operator delete(void* block)
{
    GetQuadTreeNodeRendererPool().Deallocate(block);
}

// The mesh passed on is null because the geometry comes from the linked node's buffer at draw
// time.
QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material,
                                                   int layer, bool castShadows, bool receiveShadows, Camera* camera)
{
    auto* renderer = new QuadTreeNodeRenderer();
    renderer->InitializeMesh(matrix, nullptr, localBounds, material, layer, castShadows, receiveShadows, 0);
    AppendToList(renderer, camera);
    return renderer;
}

void QuadTreeNodeRenderer::Link(TerrainRenderer* terrainRenderer, QuadTreeNode* node)
{
    m_TerrainRenderer = terrainRenderer;
    m_Node = node;
    // Joining the live list lets the terrain renderer reach this object while it is still queued;
    // a null terrain renderer joins none.
    if (terrainRenderer != nullptr)
        terrainRenderer->GetLivePatchRenderers().PushBack(m_LiveNode);
}

// The object itself stays allocated and queued; with both pointers null, a later Render returns at
// once.
void QuadTreeNodeRenderer::Unlink()
{
    m_TerrainRenderer = nullptr;
    m_Node = nullptr;
    m_LiveNode.RemoveFromList();
}

void QuadTreeNodeRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_TerrainRenderer == nullptr || m_Node == nullptr)
        return;
    // Data destroyed after the cull: the terrain is gone, and a patch whose
    // vertices were never written would draw its strip over an empty buffer.
    const TerrainData* data = m_TerrainRenderer->GetTerrainData();
    if (data == nullptr)
        return;
    QuadTreeNode& node = *m_Node;
    if (node.vertexBuffer == nullptr)
        node.vertexBuffer = m_TerrainRenderer->AcquireBuffer();
    // No buffer from the device: the patch is skipped this frame and tried again the next.
    if (node.vertexBuffer == nullptr)
        return;
    // The flag is cleared after the upload, so further draws of the node reuse the buffer until it
    // is set again.
    if ((node.flags & QuadTreeNode::kRebuildVertices) != 0)
    {
        const Heightmap& heightmap = data->GetHeightmap();
        heightmap.UpdatePatchMesh(*node.vertexBuffer, node.drawRange, node.x, node.y, node.level, m_TerrainRenderer);
        node.localBounds = heightmap.GetPatchBounds(node.x, node.y, node.level);
        node.flags &= uint8_t(~QuadTreeNode::kRebuildVertices);
    }
    // The strip depends on the edge mask alone, so a changed neighbour level needs new indices but
    // no new vertices.
    if ((node.flags & QuadTreeNode::kRebuildIndices) != 0)
    {
        Heightmap::UpdatePatchIndices(*node.vertexBuffer, node.drawRange, node.edgeMask);
        node.flags &= uint8_t(~QuadTreeNode::kRebuildIndices);
    }
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr && m_PropertyBlock != nullptr)
        ApplyDevicePropertyBlock(*device, *m_PropertyBlock);
    // The range combines the vertex count from the vertex upload with the index count and topology
    // from the index upload, so both must have run for this node.
    node.vertexBuffer->DrawVBO(channels, node.drawRange[0], node.drawRange[1], int(node.drawRange[2]), node.drawRange[3],
                               node.drawRange[4]);
}
