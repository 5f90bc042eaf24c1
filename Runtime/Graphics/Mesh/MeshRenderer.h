#pragma once
#include <cstdint>
#include "Runtime/Core/Containers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

class ChannelAssigns;

// One material slot to draw in a run of renderers sharing a material pass.
struct BatchInstanceData
{
    Matrix4x4f matrix;
    Renderer* renderer = nullptr;
    int32_t subsetIndex = 0;
    int32_t transformType = 0;
};

// Draws the mesh its MeshFilter names with the renderer's materials, one
// slot per submesh. A non-uniformly scaled renderer draws a pre-scaled copy;
// runs of renderers are combined into static or dynamic batches.
class MeshRenderer : public Renderer
{
    ORVEL_OBJECT_CLASS(MeshRenderer, Renderer, 23)
public:
    MeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~MeshRenderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    // No fields of its own: Renderer's transfers, under Renderer's type name.
    void WriteObjectData(BinaryWriteTransfer& transfer) override { Renderer::Transfer(transfer); }
    void ReadObjectData(BinaryReadTransfer& transfer) override { Renderer::Transfer(transfer); }
    void RemapObjectReferences(ReferenceRemapTransfer& transfer) override { Renderer::Transfer(transfer); }
    void BuildObjectTypeTree(TypeTreeBuilder& builder) override;

    void AwakeAfterLoad(AwakeMode mode) override;
    void Deactivate(DeactivateMode mode) override;
    void ComputeLocalBounds() override;
    void SetSubsetIndex(int slot, int subset) override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    int GetStaticBatchMeshId() const override;
    int GetMeshId() const override;

    void SetSharedMesh(PPtr<Mesh> mesh);
    void SetSharedMesh(InstanceID mesh) { SetSharedMesh(PPtr<Mesh>(mesh)); }
    PPtr<Mesh> GetSharedMesh() const { return m_SharedMesh; }
    InstanceID GetSharedMeshInstanceID() const { return m_SharedMesh.GetInstanceID(); }
    Mesh* GetCachedMesh() const { return LiveCachedMesh(); }
    void UpdateCachedMesh();
    void FreeScaledMesh();
    // The mesh to draw: the cached mesh, or its pre-scaled copy under non-uniform scale.
    Mesh* GetMeshForDrawing();
    Mesh* GetScaledMeshCopy() const { return m_ScaledMesh != nullptr ? m_ScaledMesh->mesh.Get() : nullptr; }

    // Draws a run of entries sharing one material pass (renderer type 1),
    // combining what can be combined.
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels);
    static bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t sourceChannels, uint32_t vertexCount);
    // From the build settings; on unless they say otherwise.
    static void SetDynamicBatchingEnabled(bool enabled);
    static bool IsDynamicBatchingEnabled();

private:
    struct ScaledMesh
    {
        Matrix4x4f scale;
        PPtr<Mesh> mesh;
    };

    void OnTransformChanged(int changeMask);
    void OnMeshModified();
    void OnMeshBoundsModified();
    void OnMeshDeleted() { m_CachedMesh = nullptr; }
    // A mesh destroyed without its delete notice still unlinked this
    // renderer from its user list on the way out: such a mesh is gone.
    Mesh* LiveCachedMesh() const
    {
        if (m_CachedMesh != nullptr && !m_MeshUserNode.IsInList())
            m_CachedMesh = nullptr;
        return m_CachedMesh;
    }

    ListNode<Object> m_MeshUserNode;
    mutable Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_SharedMesh;
    ScaledMesh* m_ScaledMesh = nullptr;
    bool m_ScaledMeshCheck = true;
    bool m_MeshModified = false;
};
