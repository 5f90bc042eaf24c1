#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Terrain/SplatMaterials.h"

class Camera;
class Heightmap;
class Material;
class QuadTreeNodeRenderer;
class TerrainData;
class VBO;

// One patch of the heightmap's pyramid as a terrain renderer draws it.
struct QuadTreeNode
{
    enum State : int32_t
    {
        kNotDrawn = 0, // covered by a drawn ancestor
        kSplit = 1,    // the children decide
        kDrawn = 2,
    };
    enum Flags : uint8_t
    {
        kNear = 1,             // drawn with the splat materials
        kRebuildVertices = 2,
        kRebuildIndices = 4,
    };

    VBO* vertexBuffer = nullptr;
    // First index, index count, topology, first vertex, vertex count.
    uint32_t drawRange[5] = {0, 0, 0, 0, 0};
    AABB localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    // Bit i set: side i at full resolution; clear: stitched to a coarser neighbour.
    uint32_t edgeMask = 0xFFFFFFFFU;
    float error = 1.0F;
    int32_t state = kNotDrawn;
    int32_t previousState = kNotDrawn;
    int32_t x = 0, y = 0, level = 0;
    AABB worldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    uint8_t flags = 0;
};

// Draws one terrain for one camera: a quad tree over the heightmap's patch
// pyramid chooses each frame which patches to draw so that the screen-space
// error stays under the pixel error, keeps neighbouring patches (also over
// linked terrains) within one level, and hands the drawn patches to the
// camera as one-frame patch renderers. Patch buffers are recycled.
class TerrainRenderer
{
public:
    // Edge-mask bits and neighbour sides.
    enum Side
    {
        kSideLeft = 0,   // -x
        kSideRight = 1,  // +x
        kSideTop = 2,    // +z
        kSideBottom = 3, // -z
    };

    TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex);
    ~TerrainRenderer();
    TerrainRenderer(const TerrainRenderer&) = delete;
    TerrainRenderer& operator=(const TerrainRenderer&) = delete;

    void SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right, TerrainRenderer* bottom);
    TerrainRenderer* GetNeighbor(int side) const { return m_Neighbors[side]; }
    void SelectLOD(Camera& camera, int maximumLOD, float pixelError, float basemapDistance);
    void EnforceNeighbourBalance();
    void Render(Camera& camera, int layer, bool castShadows, Material* templateMaterial);

    void ReloadErrors();
    void ReloadBounds();
    void ReloadAll();
    void ReleaseAllBuffers();

    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    // The most recently released buffer, or a new one from the device; null without one.
    VBO* AcquireBuffer();

    TerrainData* GetTerrainData() const;
    const std::vector<QuadTreeNode>& GetNodes() const { return m_Nodes; }
    QuadTreeNode* GetNode(int x, int y, int level);
    int GetLevels() const { return m_Levels; }
    int GetMaximumLOD() const { return m_MaximumLOD; }
    size_t GetFreeBufferCount() const { return m_FreeBuffers.size(); }
    SplatMaterials& GetSplatMaterials() { return m_SplatMaterials; }

    // The patch renderers made this frame and still alive; they forget this
    // renderer when it goes or rebuilds its nodes.
    ListHead<QuadTreeNodeRenderer>& GetLivePatchRenderers() { return m_LivePatchRenderers; }

private:
    int NodeIndex(int x, int y, int level) const;
    int NodesAcross(int level) const { return 1 << (m_Levels - level); }
    // The same-level patch beside (x, y) on a side, here or in the linked terrain; null when none.
    QuadTreeNode* FindNeighbour(const QuadTreeNode& node, int side, TerrainRenderer*& owner);
    void BuildNodes();
    AABB WorldBounds(const Heightmap& heightmap, const QuadTreeNode& node) const;
    // Gives every released buffer back to the device.
    void DeleteFreeBuffers();
    void ForgetPatchRenderers();
    void Mark(QuadTreeNode& node);
    void MarkDrawn(QuadTreeNode& node);
    void ClearBelow(const QuadTreeNode& node);
    void Balance(QuadTreeNode& node);
    void SplitNode(QuadTreeNode& node);
    void RenderNode(QuadTreeNode& node);
    void MakePatchRenderers(QuadTreeNode& node);
    void ReleaseBuffer(QuadTreeNode& node);
    void ReleaseBelow(const QuadTreeNode& node);
    float SquaredDistanceTo(const QuadTreeNode& node) const;

    TerrainRenderer* m_Neighbors[4] = {nullptr, nullptr, nullptr, nullptr};
    // Every live terrain renderer, so that one going away is unlinked from
    // the renderers that still name it as a neighbour.
    ListNode<TerrainRenderer> m_LiveNode;
    Vector3f m_Scale = Vector3f(1, 1, 1);
    std::vector<QuadTreeNode> m_Nodes;
    int32_t m_Levels = 0;
    SplatMaterials m_SplatMaterials;
    Vector3f m_Position;
    bool m_CastShadows = true;
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    int32_t m_MaximumLOD = 0;
    float m_LODFactor = 0.0F;
    float m_BasemapDistanceSquared = 0.0F;
    int32_t m_Layer = 0;
    Camera* m_Camera = nullptr;
    Material* m_BasemapMaterial = nullptr;
    int32_t m_SplatMaterialCount = 0;
    Material* const* m_SplatMaterialList = nullptr;
    PPtr<TerrainData> m_TerrainData;
    int32_t m_LightmapIndex = -1;
    std::vector<VBO*> m_FreeBuffers;
    ListHead<QuadTreeNodeRenderer> m_LivePatchRenderers;
};
