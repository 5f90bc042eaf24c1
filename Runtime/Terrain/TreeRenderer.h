#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Network/BlockPool.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

class Camera;
class Light;
class Material;
class Mesh;
class TreeBspNode;
class TerrainData;
class TreeDatabase;
class TreeImposter;
struct Plane;

// One submesh of one tree's mesh, drawn by the camera among the scene's
// renderers. It lives in the tree renderer's block pool: deleting it runs
// the destructor and leaves the storage to the pool.
class TreeMeshIntermediateRenderer : public MeshIntermediateRenderer
{
public:
    ~TreeMeshIntermediateRenderer() override = default;
    void Setup(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material, int subMesh)
    {
        InitializeMesh(matrix, mesh, localBounds, material, 0, false, false, subMesh);
    }
    void SetLayer(int layer) { m_Layer = layer; }
    int GetSubMesh() const { return m_SubMesh; }
    const RendererPropertyBlock& GetPropertyBlock() const { return m_OwnedPropertyBlock; }

    static void* operator new(size_t, void* storage) { return storage; }
    static void operator delete(void*) {}
    static void operator delete(void*, void*) {}
};

// The trees of one terrain for one camera: near trees as their prefab's
// mesh (one pooled renderer per tree and submesh, bent by the wind through
// shader properties), far trees as camera-facing quads from the imposter
// atlas, and a cross-fade band between in which the meshes flatten onto
// their billboard plane. The trees live in a partition whose leaves lying
// wholly beyond the band draw as one pre-built billboard mesh each.
class TreeRenderer
{
public:
    static constexpr size_t kPoolBlockSize = 8192;
    // The lightmap index of tree meshes on a lightmapped terrain.
    static constexpr int kLightmappedTreeIndex = 254;
    static constexpr int kTreeLightSlots = 4;
    // Four vertices a tree and 16-bit indices: the most trees one billboard
    // mesh can hold. Longer near lists draw in several meshes, and a leaf
    // holding more (trees at one point never split) draws tree by tree.
    static constexpr size_t kMostTreesPerBillboardMesh = 65536 / 4;

    TreeRenderer(TreeDatabase& database, const Vector3f& terrainPosition, int lightmapIndex);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // Culls and draws the trees for the camera in the current frame. The
    // full-detail count is accepted and not used: every tree within the band
    // is drawn as a mesh.
    void Render(Camera& camera, const std::vector<Light*>& lights, int maximumFullLODCount, int layer, float billboardDistance,
                float treeDistance, float crossFadeLength);
    // The mesh-tree renderers of the last render, for the camera's cull.
    void CollectRenderers(std::vector<SceneNode>& renderers, std::vector<AABB>& bounds) const;
    // Takes in the tree the database has just appended.
    void OnTreeAdded();
    // The partition and every mesh-tree renderer anew.
    void Rebuild();

    void SetLightmapIndex(int index) { m_LightmapIndex = index; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    // Null for a renderer built while no prototype had a material slot.
    TreeDatabase* GetDatabase() const { return m_Database; }
    TreeDatabase& GetSourceDatabase() const { return m_SourceDatabase; }
    // Whether the terrain data that holds the database is still the live
    // object it was: the renderer reads the database by reference.
    bool IsDatabaseAlive() const;
    const Vector3f& GetPosition() const { return m_TerrainPosition; }
    const Vector3f& GetTerrainSize() const { return m_TerrainSize; }
    const TreeBspNode* GetRoot() const { return m_Root.get(); }
    TreeImposter* GetImposter() const { return m_Imposter.get(); }
    Material* GetBillboardMaterial() const { return m_BillboardMaterial; }
    const RendererPropertyBlock& GetBillboardProperties() const { return m_BillboardProperties; }
    const std::vector<int32_t>& GetMeshTrees() const { return m_MeshTrees; }
    const std::vector<TreeBspNode*>& GetVisibleLeaves() const { return m_VisibleLeaves; }
    // The near billboards of the last render, farthest first.
    const std::vector<int32_t>& GetNearBillboards() const { return m_NearBillboards; }
    // The first near-billboard mesh; null before any near billboard.
    Mesh* GetNearBillboardMesh() const { return m_NearBillboardMeshes.empty() ? nullptr : m_NearBillboardMeshes.front(); }
    // The meshes the near billboards were drawn with, farthest trees first
    // (the first one stays when a frame has fewer near billboards).
    const std::vector<Mesh*>& GetNearBillboardMeshes() const { return m_NearBillboardMeshes; }
    const BlockPool& GetRendererPool() const { return m_RendererPool; }
    size_t GetRendererCount() const { return m_RendererNodes.size(); }
    TreeMeshIntermediateRenderer* GetRenderer(size_t index) const;
    struct TreeSlot
    {
        int32_t firstRenderer = -1;
        int32_t rendererCount = 0;
    };
    const std::vector<TreeSlot>& GetTreeSlots() const { return m_TreeSlots; }
    float GetSqrTreeDistance() const { return m_SqrTreeDistance; }
    float GetSqrBillboardDistance() const { return m_SqrBillboardDistance; }
    float GetCrossFadeLength() const { return m_CrossFadeLength; }
    // How often the renderers were rebuilt because the slots no longer
    // matched the trees.
    int GetSlotRepairCount() const { return m_SlotRepairCount; }

    // The walk of the partition for a camera at the position inside the six
    // planes with the distances of the last render: the mesh trees, the near
    // billboards (farthest first) and the leaves drawn whole, whose meshes
    // are made when missing; leaves no longer drawn whole lose theirs.
    void CullTrees(const Vector3f& cameraPosition, const Plane* planes);
    // Deletes every leaf's billboard mesh and the near-billboard mesh.
    void ReleaseBillboardMeshes();

    // The billboard quads of the trees, four vertices each, with their
    // bounds; with indices, two triangles per tree in list order.
    void BuildBillboardMesh(Mesh& mesh, const std::vector<int32_t>& trees, bool withIndices) const;
    // The same for `count` trees from `trees` on (at most kMostTreesPerBillboardMesh).
    void BuildBillboardMesh(Mesh& mesh, const int32_t* trees, size_t count, bool withIndices) const;

private:
    void CreateTreeRenderers(int32_t tree);
    void DestroyTreeRenderers();
    void SetBillboardCameraProperties(Camera& camera);
    void CullNode(TreeBspNode* node, const Vector3f& cameraPosition, const Plane* planes, std::vector<int32_t>& nearBillboards);
    void CullLeafTrees(TreeBspNode& leaf, const Vector3f& cameraPosition, const Plane* planes, std::vector<int32_t>& nearBillboards);
    void EnsureLeafMesh(TreeBspNode& leaf);
    void DrawNearBillboards(Camera& camera, int layer);
    void RenderMeshTrees(Camera& camera, int layer, float billboardDistance);
    void DrawBillboardMesh(Mesh& mesh, Camera& camera, int layer);
    void SetBillboardTexture();

    TreeDatabase& m_SourceDatabase;
    const TerrainData* m_SourceOwner = nullptr;
    InstanceID m_SourceOwnerId = 0;
    TreeDatabase* m_Database = nullptr;
    Material* m_BillboardMaterial = nullptr;
    RendererPropertyBlock m_BillboardProperties;
    Vector3f m_TerrainSize = Vector3f(0, 0, 0);
    Vector3f m_TerrainPosition = Vector3f(0, 0, 0);
    std::unique_ptr<TreeBspNode> m_Root;
    float m_SqrTreeDistance = 0.0F;
    float m_CrossFadeLength = 0.0F;
    float m_SqrBillboardDistance = 0.0F;
    int m_LightmapIndex = -1;
    std::vector<Mesh*> m_NearBillboardMeshes;
    std::vector<int32_t> m_MeshTrees;
    std::vector<TreeBspNode*> m_VisibleLeaves;
    std::vector<int32_t> m_NearBillboards;
    std::unique_ptr<TreeImposter> m_Imposter;
    int m_ColorSpace = 0;
    BlockPool m_RendererPool;
    std::vector<SceneNode> m_RendererNodes;
    std::vector<AABB> m_RendererBounds;
    std::vector<TreeSlot> m_TreeSlots;
    int m_SlotRepairCount = 0;
};
