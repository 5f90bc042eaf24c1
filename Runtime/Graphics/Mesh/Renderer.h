#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"

class RendererPropertyBlock;
class GfxDevice;
class Transform;
// Owned by the camera code, which installs the removal hook below.
class LODGroup;

// The component base of everything in a scene that draws. It is serialized
// and attached like every component and is the BaseRenderer that culling and
// the render loops know: materials, placement, bounds, a sorting key and a
// node in the culling scene, reached through the update queue.
//
// A subclass overrides Render (draw one material slot) and, to have bounds,
// ComputeLocalBounds (write m_LocalBounds). It may override
// RefreshSceneMembership, SetSubsetIndex, GetStaticBatchMeshId and GetMeshId,
// and extends AwakeAfterLoad / Deactivate by calling Renderer's first.
class Renderer : public Component, public BaseRenderer
{
    ORVEL_OBJECT_CLASS(Renderer, Component, 25)
    ORVEL_OBJECT_TRANSFERS()
public:
    Renderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererDefault, label, mode) {}
    Renderer(uint8_t rendererType, MemoryLabel label, ObjectCreationMode mode);
    ~Renderer() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Object and Component operations.
    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetFromContext() override;
    void OnMessageInterestChanged(uint32_t newMask) override;
    void Deactivate(DeactivateMode mode) override;

    // BaseRenderer operations.
    void BecameVisible() override;
    void BecameInvisible() override;
    int GetLayer() const override;
    void RefreshTransformAndBounds() override;
    int GetMaterialCount() const override { return static_cast<int>(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[static_cast<size_t>(index)]; }
    int GetSubsetIndex(int index) const override;

    // Writes m_LocalBounds; a renderer without geometry keeps zero bounds.
    virtual void ComputeLocalBounds() {}
    // Slot i draws subset s (statically batched renderers).
    virtual void SetSubsetIndex(int slot, int subset);
    // Run for each renderer the queue drain takes: joins, refreshes or leaves the scene.
    virtual void RefreshSceneMembership();

    // Events listeners hear: 0 became visible, 1 became invisible or left the scene.
    enum : int
    {
        kBecameVisibleEvent = 0,
        kBecameInvisibleEvent = 1,
    };

    // Scene membership and the update queue.
    bool ShouldBeInScene() const;
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool GetShown() const { return m_Shown; }
    void SetVisible(bool shown);
    void RemoveFromScene();
    void SetUpdateQueued(bool queued);
    bool IsUpdateQueued() const { return m_UpdateQueueNode.IsInList(); }
    // Drains the queue front to back; the render loop calls it once per frame.
    static void UpdateQueuedRenderers();
    static size_t GetUpdateQueueLength();
    void MarkBoundsDirty();
    void MarkTransformDirty();
    void UpdateSceneNode();
    void UpdateSceneLayer();
    // Until the camera module culls, whoever draws reports visibility this way.
    void SetVisibleInScene(bool visible);
    // The transform the renderer is drawn with: the static batch root (or the
    // fallback at the origin) for a statically batched renderer, else its own.
    Transform* GetRenderTransform() const;
    static Transform* GetFallbackTransform();
    // LOD data the owning LOD group reports for the scene node.
    void SetLODInfo(uint32_t groupIndex, uint32_t lodMask);
    void GetLODInfo(uint32_t& groupIndex, uint32_t& lodMask) const
    {
        groupIndex = m_LODGroupIndex;
        lodMask = m_LODMask;
    }
    // The LOD group that drives the renderer (null when none).
    LODGroup* GetLODGroup() const { return m_LODGroup; }
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }
    // Installed by the LOD groups' owner: takes a destroyed renderer out of its group.
    typedef void (*LODGroupRemovalHook)(LODGroup* group, Renderer* renderer);
    static void SetLODGroupRemovalHook(LODGroupRemovalHook hook);

    // Materials and subsets.
    void ResizeMaterials(int count);
    // Stores the reference in the slot; the list grows to hold the slot. A
    // negative or absurd slot is refused with a logged error.
    void SetMaterial(InstanceID material, int slot);
    void SetMaterial(PPtr<Material> material, int slot) { SetMaterial(material.GetInstanceID(), slot); }
    // 0 for a slot the renderer does not have.
    InstanceID GetMaterialInstanceID(int slot) const;
    // The renderer's own copy of the slot's material, stored back in the slot;
    // an empty or missing slot gets a copy of the default material.
    Material* GetOrCloneMaterial(int slot, int flags);
    // As above for engine callers (animation): an empty or missing slot has none.
    Material* GetOrCloneMaterial(int slot);
    void SyncSubsetIndices();
    void ClearSubsetIndices();
    const std::vector<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }
    bool IsStaticBatched() const { return !m_SubsetIndices.empty(); }
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // Property block.
    RendererPropertyBlock& GetOrCreatePropertyBlock();
    void ClearPropertyBlock();
    // After changing the block's values.
    void UpdatePropertyBlockHash();
    // Hands the block to the device for the next draw; nothing without one.
    void ApplyPropertyBlock(GfxDevice& device) const;

    // Lighting.
    // -1 gives 255; above 255 is refused with an error and gives 255.
    void SetLightmapIndexChecked(int index);
    bool GetUseLightProbes() const { return m_UseLightProbes; }
    void SetUseLightProbes(bool on) { m_UseLightProbes = on; }
    PPtr<Transform> GetLightProbeAnchor() const { return m_LightProbeAnchor; }
    void SetLightProbeAnchor(PPtr<Transform> anchor) { m_LightProbeAnchor = anchor; }
    Vector3f GetLightProbeInterpolationPosition(const AABB& worldBounds) const;
    // The light-probe cell the last interpolation ended in; the next search starts there.
    int32_t GetLastLightProbeTetIndex() const { return m_LastLightProbeTetIndex; }
    void SetLastLightProbeTetIndex(int32_t index) { m_LastLightProbeTetIndex = index; }

    // Sorting.
    uint32_t GetSortingLayerID() const;
    void SetSortingLayerID(uint32_t userID);
    uint32_t GetSortingLayerUniqueID() const { return m_SortingLayerID; }
    void SetSortingLayerUniqueID(uint32_t uniqueID);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order);
    // What scripts hand in: a 32-bit value cut to its low 16 bits.
    void SetSortingOrderFromScript(int32_t order) { SetSortingOrder(static_cast<int16_t>(static_cast<uint16_t>(order & 0xFFFF))); }
    int16_t GetSortingLayer() const { return m_SortingLayer; }
    // Order in the high 16 bits, layer value in the low 16, in unsigned arithmetic.
    static uint32_t MakeSortingKey(int16_t order, int16_t layer);

protected:
    int32_t m_LastLightProbeTetIndex = -1;

private:
    void RebuildSortingKey() { m_SortingKey = MakeSortingKey(m_SortingOrder, m_SortingLayer); }
    bool WantsWillRenderObject() const;

    ListNode<Renderer> m_UpdateQueueNode;
    std::vector<PPtr<Material>> m_Materials;
    std::vector<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    RendererPropertyBlock* m_OwnedPropertyBlock = nullptr;
    uint32_t m_LODGroupIndex = 0;
    uint32_t m_LODMask = 0;
    LODGroup* m_LODGroup = nullptr;
    bool m_Enabled = true;
    bool m_Shown = true;
    bool m_UseLightProbes = false;
    PPtr<Transform> m_LightProbeAnchor;
    uint32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayer = 0;
};
