#include "Runtime/Camera/IntermediateRenderer.h"
#include <algorithm>
#include <cstdlib>
#include <new>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/SpriteIntermediateRenderer.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

IntermediateRendererPool::IntermediateRendererPool(const char* name, size_t blockSize)
    : m_Name(name), m_BlockSize(((blockSize < sizeof(void*) ? sizeof(void*) : blockSize) + 15) & ~size_t(15))
{
}

IntermediateRendererPool::~IntermediateRendererPool()
{
    for (unsigned char* chunk : m_Chunks)
        ::operator delete(chunk, std::align_val_t(16));
}

void* IntermediateRendererPool::Allocate()
{
    if (m_FreeList == nullptr)
    {
        auto* chunk = static_cast<unsigned char*>(::operator new(kChunkBytes, std::align_val_t(16)));
        m_Chunks.push_back(chunk);
        for (size_t at = 0; at + m_BlockSize <= kChunkBytes; at += m_BlockSize)
        {
            void* block = chunk + at;
            *static_cast<void**>(block) = m_FreeList;
            m_FreeList = block;
        }
    }
    void* block = m_FreeList;
    m_FreeList = *static_cast<void**>(block);
    ++m_Live;
    return block;
}

void IntermediateRendererPool::Deallocate(void* block)
{
    if (block == nullptr)
        return;
    *static_cast<void**>(block) = m_FreeList;
    m_FreeList = block;
    --m_Live;
}

IntermediateRendererPool& GetMeshIntermediateRendererPool()
{
    static IntermediateRendererPool s_Pool("MeshIntermediateRenderer", sizeof(MeshIntermediateRenderer));
    return s_Pool;
}

IntermediateRendererPool& GetMeshIntermediateRendererWithDistanceSortingOrderPool()
{
    static IntermediateRendererPool s_Pool("MeshIntermediateRendererWithDistanceSortingOrder",
                                           sizeof(MeshIntermediateRendererWithDistanceSortingOrder));
    return s_Pool;
}

IntermediateRendererPool& GetSpriteIntermediateRendererPool()
{
    static IntermediateRendererPool s_Pool("SpriteIntermediateRenderer", sizeof(SpriteIntermediateRenderer));
    return s_Pool;
}

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate), m_UserLink(this) {}

IntermediateRenderer::~IntermediateRenderer()
{
    ObjectUserList::RemoveUser(m_UserLink);
}

void IntermediateRenderer::SetPropertyBlock(const RendererPropertyBlock& block)
{
    m_OwnedPropertyBlock = block;
    m_PropertyBlock = &m_OwnedPropertyBlock;
    m_PropertyBlockHash = HashPropertyBlock(m_PropertyBlock);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, PPtr<Material> material, int layer,
                                      bool castShadows, bool receiveShadows)
{
    m_Material = material;
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    m_CastShadows = castShadows;
    m_ReceiveShadows = receiveShadows;
    m_TransformInfo.worldMatrix = matrix;
    float scale = 1.0F;
    m_TransformInfo.transformType = ClassifyMatrixScale(matrix, scale, 1e-5F);
    m_TransformInfo.invScale = 1.0F / scale;
    m_TransformInfo.localAABB = localBounds;
    m_TransformInfo.worldAABB = TransformAABBByMatrix(localBounds, matrix);
    m_IsVisibleInScene = 1;
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void* MeshIntermediateRenderer::operator new(size_t size)
{
    IntermediateRendererPool& pool = GetMeshIntermediateRendererPool();
    return size <= pool.GetBlockSize() ? pool.Allocate() : ::operator new(size);
}

void MeshIntermediateRenderer::operator delete(void* block)
{
    GetMeshIntermediateRendererPool().Deallocate(block);
}

void MeshIntermediateRenderer::InitializeMesh(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                              PPtr<Material> material, int layer, bool castShadows, bool receiveShadows, int subMesh)
{
    m_Mesh = mesh;
    ObjectUserList::RemoveUser(m_UserLink);
    if (mesh != nullptr)
        mesh->GetObjectUsers().AddUser(m_UserLink);
    const int subMeshCount = mesh != nullptr ? static_cast<int>(mesh->GetSubMeshCount()) : 0;
    m_SubMesh = subMesh >= 0 && subMesh < subMeshCount ? subMesh : 0;
    Initialize(matrix, localBounds, material, layer, castShadows, receiveShadows);
}

void MeshIntermediateRenderer::OnAssetDeleted()
{
    m_Mesh = nullptr;
    ObjectUserList::RemoveUser(m_UserLink);
}

void MeshIntermediateRenderer::AppendToList(MeshIntermediateRenderer* renderer, Camera* camera)
{
    IntermediateRendererList& list =
        camera != nullptr ? camera->GetIntermediateRenderers() : GetCullingScene().GetGlobalIntermediateRenderers();
    list.Add(renderer, renderer->GetLayer());
}

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds,
                                                           PPtr<Material> material, int layer, bool castShadows,
                                                           bool receiveShadows, int subMesh, Camera* camera)
{
    auto* renderer = new MeshIntermediateRenderer();
    renderer->InitializeMesh(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMesh);
    AppendToList(renderer, camera);
    return renderer;
}

void* MeshIntermediateRendererWithDistanceSortingOrder::operator new(size_t size)
{
    IntermediateRendererPool& pool = GetMeshIntermediateRendererWithDistanceSortingOrderPool();
    return size <= pool.GetBlockSize() ? pool.Allocate() : ::operator new(size);
}

void MeshIntermediateRendererWithDistanceSortingOrder::operator delete(void* block)
{
    GetMeshIntermediateRendererWithDistanceSortingOrderPool().Deallocate(block);
}

MeshIntermediateRendererWithDistanceSortingOrder* MeshIntermediateRendererWithDistanceSortingOrder::Create(
    const Matrix4x4f& matrix, Mesh* mesh, const AABB& localBounds, PPtr<Material> material, int layer, bool castShadows,
    bool receiveShadows, int subMesh, int16_t distanceSortingOrder, Camera* camera)
{
    auto* renderer = new MeshIntermediateRendererWithDistanceSortingOrder();
    renderer->m_DistanceSortingOrder = distanceSortingOrder;
    renderer->InitializeMesh(matrix, mesh, localBounds, material, layer, castShadows, receiveShadows, subMesh);
    AppendToList(renderer, camera);
    return renderer;
}

MeshIntermediateRenderer* MeshIntermediateRenderer::CreateWithMeshBounds(const Matrix4x4f& matrix, Mesh* mesh,
                                                                         PPtr<Material> material, int layer, bool castShadows,
                                                                         bool receiveShadows, int subMesh, Camera* camera)
{
    const AABB bounds = mesh != nullptr ? mesh->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    return Create(matrix, mesh, bounds, material, layer, castShadows, receiveShadows, subMesh, camera);
}

void MeshIntermediateRenderer::Render(int, const ChannelAssigns& channels)
{
    if (m_Mesh == nullptr || m_Mesh->GetSubMeshCount() == 0)
        return;
    VBO* vbo = m_Mesh->GetSharedVBO(channels.GetSourceMap());
    if (vbo == nullptr)
        return;
    GfxDevice* device = GetActiveGfxDevice();
    if (device != nullptr && m_PropertyBlock != nullptr)
        ApplyDevicePropertyBlock(*device, *m_PropertyBlock);
    const size_t last = m_Mesh->GetSubMeshCount() - 1;
    const SubMesh& subMesh = m_Mesh->GetSubMesh(std::min(static_cast<size_t>(m_SubMesh), last));
    vbo->DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, subMesh.topology, subMesh.firstVertex, subMesh.vertexCount);
}
