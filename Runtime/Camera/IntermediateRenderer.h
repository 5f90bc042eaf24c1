#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Graphics/ObjectUserList.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

class Camera;
class Material;
class Mesh;

// Fixed-size blocks carved from 65536-byte chunks, for the one-frame
// renderers that are made and destroyed in the thousands every frame.
class IntermediateRendererPool
{
public:
    enum : size_t
    {
        kChunkBytes = 65536,
    };
    IntermediateRendererPool(const char* name, size_t blockSize);
    ~IntermediateRendererPool();
    IntermediateRendererPool(const IntermediateRendererPool&) = delete;
    IntermediateRendererPool& operator=(const IntermediateRendererPool&) = delete;

    void* Allocate();
    void Deallocate(void* block);
    const std::string& GetName() const { return m_Name; }
    size_t GetBlockSize() const { return m_BlockSize; }
    size_t GetChunkCount() const { return m_Chunks.size(); }
    size_t GetLiveCount() const { return m_Live; }

private:
    std::string m_Name;
    size_t m_BlockSize;
    std::vector<unsigned char*> m_Chunks;
    void* m_FreeList = nullptr;
    size_t m_Live = 0;
};

IntermediateRendererPool& GetMeshIntermediateRendererPool();
IntermediateRendererPool& GetMeshIntermediateRendererWithDistanceSortingOrderPool();
IntermediateRendererPool& GetSpriteIntermediateRendererPool();

// A renderer without component that draws for one frame: fixed bounds, one
// material for every slot, a layer.
class IntermediateRenderer : public BaseRenderer, public ObjectUser
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    void Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer, bool castShadows,
                    bool receiveShadows);

    void RefreshTransformAndBounds() override {}
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return m_Material; }
    uint32_t GetLayerMask() const { return 1U << m_Layer; }
    void OnAssetChanged() override {}

    // The request's own copy of the caller's property values, hashed for
    // batching; the caller may change or drop its block right after.
    void SetPropertyBlock(const RendererPropertyBlock& block);

protected:
    ObjectUserList::Link m_UserLink;
    PPtr<Material> m_Material;
    RendererPropertyBlock m_OwnedPropertyBlock;
    int m_Layer = 0;
};

// Draws one submesh of a mesh; forgets the mesh when it is destroyed first.
class MeshIntermediateRenderer : public IntermediateRenderer
{
public:
    // Appends the new renderer to the camera's list, or to the culling
    // scene's global list without a camera.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                            PPtr<Material> material, int layer, bool castShadows, bool receiveShadows,
                                            int subMesh, Camera* camera);
    static MeshIntermediateRenderer* CreateWithMeshBounds(const Matrix4x4f& matrix, Mesh* mesh, PPtr<Material> material, int layer,
                                                          bool castShadows, bool receiveShadows, int subMesh, Camera* camera);

    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetSubsetIndex(int) const override { return m_SubMesh; }
    void OnAssetDeleted() override;
    Mesh* GetMesh() const { return m_Mesh; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

protected:
    void InitializeMesh(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material, int layer,
                        bool castShadows, bool receiveShadows, int subMesh);
    static void AppendToList(MeshIntermediateRenderer* renderer, Camera* camera);

    Mesh* m_Mesh = nullptr;
    int m_SubMesh = 0;
};

// A mesh request that sorts among transparent objects of equal depth by its
// own order (larger first) instead of the default 0.
class MeshIntermediateRendererWithDistanceSortingOrder : public MeshIntermediateRenderer
{
public:
    static MeshIntermediateRendererWithDistanceSortingOrder* Create(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                                                    PPtr<Material> material, int layer, bool castShadows,
                                                                    bool receiveShadows, int subMesh, int16_t distanceSortingOrder,
                                                                    Camera* camera);

    int GetDistanceSortingOrder() const override { return m_DistanceSortingOrder; }

    static void* operator new(size_t size);
    static void operator delete(void* block);

private:
    int16_t m_DistanceSortingOrder = 0;
};
