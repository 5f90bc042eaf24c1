#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CullingTypes.h"

class Renderer;
class SceneSettings;

// A renderer to send "OnWillRenderObject" to, with its id taken while it was
// certainly alive: an earlier callback of the pass may destroy it.
struct WillRenderTarget
{
    Renderer* renderer = nullptr;
    InstanceID id = 0;
};

// The registry of everything a camera can see: one node per active
// renderer, with its world bounds and visibility history, in flat parallel
// arrays. Renderers of the occlusion data come first (none while the scene
// has no occlusion data); dynamic nodes follow.
//
// While a pass walks the nodes or script notices run, the iteration lock is
// held: removals are deferred until FlushPendingRemovals and additions are
// refused.
class CullingScene
{
public:
    CullingScene() = default;
    ~CullingScene();
    CullingScene(const CullingScene&) = delete;
    CullingScene& operator=(const CullingScene&) = delete;

    // The new node's handle; -1 (nothing added) while the lock is held.
    SceneHandle AddRenderer(BaseRenderer* renderer);
    // Removes the node (a deferred mark while the lock is held); the
    // renderer moved into its place is told its new handle. Returns the
    // removed node's renderer; null with an error for a bad handle.
    BaseRenderer* RemoveRenderer(SceneHandle handle);
    // Removes the deferred handles, highest first.
    void FlushPendingRemovals();
    // The node's bounds are recomputed before the next cull.
    void MarkBoundsDirty(SceneHandle handle);
    void RefreshDirtyBounds();

    // Before each on-screen camera: rebuilds against new occlusion data.
    void BeginFrame();
    // The occlusion data changed: dropped now, rebuilt at the next frame start.
    void InvalidateOcclusion();

    // Opens or closes a gate of the occlusion data (after a rebuild linked
    // the portals); an index outside the gates is refused with an error.
    void SetPortalOpen(int32_t index, bool open);
    bool IsPortalOpen(int32_t index) const;
    // The data the scene was last rebuilt against (null without), its query.
    OcclusionKit::Data* GetOcclusionData() const { return m_OcclusionData; }
    OcclusionKit::Query* GetOcclusionQuery() const { return m_Query; }
    bool NeedsRebuild() const { return m_NeedsRebuild; }

    void SetIterating(bool on) { m_IterationLock += on ? 1 : -1; }
    bool IsIterating() const { return m_IterationLock > 0; }

    // Marks the visible indices of lists 0 and 1 and tells renderers that
    // became visible this frame.
    void NotifyVisibility(const IndexList lists[2]);
    // Once per rendered frame: tells renderers not seen in the last frame
    // that were seen before it, and ages every node's history.
    void NotifyInvisible();
    // "OnWillRenderObject" to the game object of each renderer, under the
    // lock; a renderer destroyed since the object table's withdrawal count
    // was `withdrawals` is passed over without being read.
    void SendWillRenderObject(const std::vector<WillRenderTarget>& targets, uint64_t withdrawals);

    IntermediateRendererList& GetGlobalIntermediateRenderers() { return m_GlobalIntermediateRenderers; }
    void ClearGlobalIntermediateRenderers() { m_GlobalIntermediateRenderers.Clear(0); }

    int32_t GetNodeCount() const { return static_cast<int32_t>(m_Nodes.size()); }
    int32_t GetStaticNodeCount() const { return m_StaticNodeCount; }
    int32_t GetDynamicNodeCount() const { return GetNodeCount() - m_StaticNodeCount; }
    const SceneNode& GetNode(SceneHandle handle) const { return m_Nodes[static_cast<size_t>(handle)]; }
    SceneNode& GetNodeForWrite(SceneHandle handle) { return m_Nodes[static_cast<size_t>(handle)]; }
    const AABB& GetBounds(SceneHandle handle) const { return m_Bounds[static_cast<size_t>(handle)]; }
    void SetBounds(SceneHandle handle, const AABB& bounds) { m_Bounds[static_cast<size_t>(handle)] = bounds; }
    uint8_t GetVisibility(SceneHandle handle) const { return m_Visibility[static_cast<size_t>(handle)]; }
    RendererList GetStaticRenderers() const;
    RendererList GetDynamicRenderers() const;
    const std::vector<SceneHandle>& GetPendingRemovals() const { return m_PendingRemovals; }

private:
    enum : uint8_t
    {
        kVisibleThisFrame = 1,
        kVisibleLastFrame = 2,
        kBecameVisibleSent = 4,
    };
    void RebuildWithOcclusionData();
    void ClearOcclusion();
    void RemoveNow(SceneHandle handle);
    void AppendPlaceholder(int32_t occlusionIndex);
    void ReorderForOcclusion();
    void LinkPortals(const SceneSettings& settings);

    IntermediateRendererList m_GlobalIntermediateRenderers;
    std::vector<SceneHandle> m_PendingRemovals;
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
    std::vector<uint8_t> m_Visibility;
    std::vector<SceneHandle> m_DirtyHandles;
    int32_t m_StaticNodeCount = 0;
    OcclusionKit::Data* m_OcclusionData = nullptr;
    const SceneSettings* m_OcclusionOwner = nullptr;
    // The kit's query object lives in this buffer.
    std::unique_ptr<uint8_t[]> m_QueryBuffer;
    OcclusionKit::Query* m_Query = nullptr;
    std::vector<uint8_t> m_GateStates;
    // The portals given a gate index, unlinked again when the data goes.
    std::vector<InstanceID> m_LinkedPortals;
    int32_t m_IterationLock = 0;
    bool m_NeedsRebuild = false;
};

// Drops the visible nodes of lists 0 and 1 whose scene nodes script callbacks
// removed since the cull (a disabled or destroyed renderer is not drawn), with
// their per-object lights; again after an earlier drop, only the new removals.
// Reads only the scene nodes, never the renderers.
void DropRemovedVisibleNodes(const CullingScene& scene, CameraCullOutput& output);

// The scene's culling registry; null outside its owner's lifetime.
CullingScene* GetCullingScenePtr();
CullingScene& GetCullingScene();
// The owner (the scene-settings class set-up) makes and destroys it.
void CreateCullingScene();
void DestroyCullingScene();
