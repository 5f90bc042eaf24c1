#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include <algorithm>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Graphics/Mesh/Renderer.h"

namespace
{
CullingScene* s_CullingScene = nullptr;
CullingSceneRendererLink* s_RendererLink = nullptr;

// A node whose renderer may be read: neither an empty slot nor removed under the lock.
bool IsLiveNode(const SceneNode& node)
{
    return node.renderer != nullptr && node.removalPending == 0;
}

// Holds the iteration lock for a scope.
class IterationScope
{
public:
    explicit IterationScope(CullingScene& scene) : m_Scene(scene) { m_Scene.SetIterating(true); }
    ~IterationScope() { m_Scene.SetIterating(false); }

private:
    CullingScene& m_Scene;
};
} // namespace

CullingScene::~CullingScene()
{
    m_GlobalIntermediateRenderers.Clear(0);
    // At shutdown the portals may be gone with the object table: leave them be.
    m_LinkedPortals.clear();
    ClearOcclusion();
}

SceneHandle CullingScene::AddRenderer(BaseRenderer* renderer)
{
    if (IsIterating() || renderer == nullptr)
        return kInvalidSceneHandle;
    SceneNode node;
    node.renderer = renderer;
    node.layer = static_cast<uint32_t>(renderer->GetLayer());
    AABB bounds;
    // A script log handler run by the refresh may have destroyed it.
    if (!renderer->GetWorldBounds(bounds))
        return kInvalidSceneHandle;
    const SceneHandle handle = GetNodeCount();
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

BaseRenderer* CullingScene::RemoveRenderer(SceneHandle handle)
{
    ORVEL_GUARD(!(handle < 0 || handle >= GetNodeCount()), "Invalid SceneHandle", nullptr);
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    BaseRenderer* renderer = node.renderer;
    if (IsIterating())
    {
        // Queued once: a second entry would, after the first removal moved
        // another node into this slot, remove that unrelated node.
        if (node.removalPending == 0)
        {
            node.removalPending = 1;
            m_PendingRemovals.push_back(handle);
        }
        return renderer;
    }
    RemoveNow(handle);
    return renderer;
}

void CullingScene::RemoveNow(SceneHandle handle)
{
    const size_t index = static_cast<size_t>(handle);
    if (handle < m_StaticNodeCount)
    {
        // Static slots keep their place (and occlusion index).
        SceneNode& node = m_Nodes[index];
        node.renderer = nullptr;
        node.needsBoundsUpdate = 0;
        node.removalPending = 0;
        m_Visibility[index] = 0;
        return;
    }
    const size_t last = m_Nodes.size() - 1;
    if (index != last)
    {
        m_Nodes[index] = m_Nodes[last];
        m_Bounds[index] = m_Bounds[last];
        m_Visibility[index] = m_Visibility[last] != 0 ? 1 : 0;
        SceneNode& moved = m_Nodes[index];
        if (moved.removalPending != 0)
        {
            // Its queued removal follows it; its renderer (maybe freed, else
            // already out of the scene) is neither told nor refreshed.
            std::replace(m_PendingRemovals.begin(), m_PendingRemovals.end(), static_cast<SceneHandle>(last), handle);
        }
        else
        {
            if (moved.needsBoundsUpdate != 0)
                m_DirtyHandles.push_back(handle);
            if (moved.renderer != nullptr)
                moved.renderer->SetSceneHandle(handle);
        }
    }
    m_Nodes.pop_back();
    m_Bounds.pop_back();
    m_Visibility.pop_back();
}

void CullingScene::FlushPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    std::vector<SceneHandle> pending;
    pending.swap(m_PendingRemovals);
    std::sort(pending.begin(), pending.end());
    for (auto it = pending.rbegin(); it != pending.rend(); ++it)
    {
        if (*it < GetNodeCount())
            RemoveNow(*it);
    }
}

void CullingScene::MarkBoundsDirty(SceneHandle handle)
{
    if (handle < 0 || handle >= GetNodeCount())
        return;
    SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
    if (node.needsBoundsUpdate != 0)
        return;
    node.needsBoundsUpdate = 1;
    m_DirtyHandles.push_back(handle);
}

void CullingScene::RefreshDirtyBounds()
{
    // A refresh may log (a sprite without finite bounds), and a script log
    // handler may destroy renderers there: they leave the scene at once, a
    // moved node is queued again, so the list is walked by index and no node
    // reference is kept across a refresh.
    for (size_t i = 0; i < m_DirtyHandles.size(); ++i)
    {
        const SceneHandle handle = m_DirtyHandles[i];
        if (handle >= GetNodeCount())
            continue;
        SceneNode& node = m_Nodes[static_cast<size_t>(handle)];
        if (node.needsBoundsUpdate == 0)
            continue;
        // A node waiting for its removal keeps its old bounds: its renderer
        // has left the scene and may already be freed.
        if (!IsLiveNode(node))
        {
            node.needsBoundsUpdate = 0;
            continue;
        }
        BaseRenderer* renderer = node.renderer;
        renderer->SetBoundsDirty();
        AABB bounds;
        // Destroyed by the refresh: its node went with it.
        if (!renderer->GetWorldBounds(bounds))
            continue;
        // Another renderer's removal may have moved this one's node.
        SceneHandle now = handle;
        if (now >= GetNodeCount() || m_Nodes[static_cast<size_t>(now)].renderer != renderer)
            now = renderer->GetSceneHandle();
        if (now < 0 || now >= GetNodeCount() || m_Nodes[static_cast<size_t>(now)].renderer != renderer)
            continue;
        SceneNode& refreshed = m_Nodes[static_cast<size_t>(now)];
        if (refreshed.removalPending == 0)
            m_Bounds[static_cast<size_t>(now)] = bounds;
        refreshed.needsBoundsUpdate = 0;
    }
    m_DirtyHandles.clear();
}

void CullingScene::BeginFrame()
{
    if (!m_NeedsRebuild)
        return;
    m_NeedsRebuild = false;
    RebuildWithOcclusionData();
}

void CullingScene::InvalidateOcclusion()
{
    ClearOcclusion();
    m_NeedsRebuild = true;
}

void CullingScene::ClearOcclusion()
{
    m_Query = nullptr;
    m_QueryBuffer.reset();
    m_GateStates.clear();
    m_OcclusionData = nullptr;
    m_OcclusionOwner = nullptr;
    // A portal keeps its gate index otherwise, and would switch whatever gate
    // has that index in the next data. Live ones only: none is loaded for this.
    for (InstanceID id : m_LinkedPortals)
    {
        if (auto* portal = dynamic_cast<OcclusionPortal*>(FindLiveObject(id)))
            portal->SetPortalIndex(-1);
    }
    m_LinkedPortals.clear();
    for (SceneNode& node : m_Nodes)
        node.occlusionIndex = -1;
    // Placeholder slots of the former data go; the others become dynamic.
    m_StaticNodeCount = 0;
    for (SceneHandle handle = GetNodeCount() - 1; handle >= 0; --handle)
    {
        if (m_Nodes[static_cast<size_t>(handle)].renderer == nullptr)
            RemoveNow(handle);
    }
}

void CullingScene::AppendPlaceholder(int32_t occlusionIndex)
{
    SceneNode node;
    node.occlusionIndex = occlusionIndex;
    m_Nodes.push_back(node);
    m_Bounds.push_back(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
    m_Visibility.push_back(0);
}

void CullingScene::RebuildWithOcclusionData()
{
    RefreshDirtyBounds();
    ClearOcclusion();
    const SceneSettings* settings = GetSceneSettings();
    OcclusionKit::Data* data = settings != nullptr ? settings->GetOcclusionData() : nullptr;
    if (data == nullptr)
        return;
    const int32_t objectCount = OcclusionKit::GetObjectCount(data);
    const std::vector<PPtr<Renderer>>& renderers = settings->GetPVSObjects();
    for (int32_t i = 0; i < objectCount; ++i)
    {
        const int32_t userId = OcclusionKit::GetObjectUserId(data, i);
        Renderer* renderer = nullptr;
        if (userId >= 0 && static_cast<size_t>(userId) < renderers.size())
            renderer = dynamic_cast<Renderer*>(ObjectFromInstanceId(renderers[static_cast<size_t>(userId)].GetInstanceID()));
        const SceneHandle handle = renderer != nullptr ? renderer->GetSceneHandle() : kInvalidSceneHandle;
        const bool linked = handle >= 0 && handle < GetNodeCount() &&
                            m_Nodes[static_cast<size_t>(handle)].renderer == renderer &&
                            m_Nodes[static_cast<size_t>(handle)].occlusionIndex == -1;
        // Every object gets a node, so that node i holds object i and the
        // kit's indices need no translation; absent renderers leave an empty slot.
        if (linked)
            m_Nodes[static_cast<size_t>(handle)].occlusionIndex = i;
        else
            AppendPlaceholder(i);
    }
    ReorderForOcclusion();
    m_StaticNodeCount = objectCount;
    m_OcclusionData = data;
    m_OcclusionOwner = settings;

    m_QueryBuffer.reset(new uint8_t[OcclusionKit::kQueryBufferSize + 16]);
    void* aligned = m_QueryBuffer.get() + ((16 - reinterpret_cast<uintptr_t>(m_QueryBuffer.get()) % 16) % 16);
    m_Query = OcclusionKit::ConstructQuery(aligned, OcclusionKit::kQueryBufferSize, data);
    LinkPortals(*settings);
}

void CullingScene::ReorderForOcclusion()
{
    const size_t count = m_Nodes.size();
    size_t staticCount = 0;
    for (const SceneNode& node : m_Nodes)
        staticCount += node.occlusionIndex >= 0 ? 1 : 0;
    // Static nodes go to their object's index; the others follow in order.
    std::vector<size_t> target(count);
    size_t next = staticCount;
    for (size_t i = 0; i < count; ++i)
        target[i] = m_Nodes[i].occlusionIndex >= 0 ? static_cast<size_t>(m_Nodes[i].occlusionIndex) : next++;
    std::vector<SceneNode> nodes(count);
    std::vector<AABB> bounds(count);
    std::vector<uint8_t> visibility(count);
    for (size_t i = 0; i < count; ++i)
    {
        nodes[target[i]] = m_Nodes[i];
        bounds[target[i]] = m_Bounds[i];
        visibility[target[i]] = m_Visibility[i];
        if (target[i] != i && IsLiveNode(m_Nodes[i]))
            m_Nodes[i].renderer->SetSceneHandle(static_cast<SceneHandle>(target[i]));
    }
    // Queued removals follow their nodes; their renderers (maybe freed) are not told.
    for (SceneHandle& pending : m_PendingRemovals)
    {
        if (pending >= 0 && static_cast<size_t>(pending) < count)
            pending = static_cast<SceneHandle>(target[static_cast<size_t>(pending)]);
    }
    m_Nodes.swap(nodes);
    m_Bounds.swap(bounds);
    m_Visibility.swap(visibility);
}

void CullingScene::LinkPortals(const SceneSettings& settings)
{
    const int32_t gateCount = OcclusionKit::GetGateCount(m_OcclusionData);
    const std::vector<PPtr<OcclusionPortal>>& portals = settings.GetPVSPortals();
    if (gateCount == 0 || portals.empty() || m_Query == nullptr)
        return;
    m_GateStates.assign(static_cast<size_t>(OcclusionKit::GetGateStateSize(m_OcclusionData)), 0);
    OcclusionKit::InitGateState(m_GateStates.data(), m_GateStates.size());
    OcclusionKit::SetQueryGateState(m_Query, m_GateStates.data(), m_GateStates.size());
    const int64_t rendererCount = static_cast<int64_t>(settings.GetPVSObjects().size());
    for (int32_t gate = 0; gate < gateCount; ++gate)
    {
        const int64_t index = static_cast<int64_t>(OcclusionKit::GetGateUserId(m_OcclusionData, gate)) - rendererCount;
        if (index < 0 || index >= static_cast<int64_t>(portals.size()))
            continue;
        auto* portal = dynamic_cast<OcclusionPortal*>(ObjectFromInstanceId(portals[static_cast<size_t>(index)].GetInstanceID()));
        if (portal == nullptr)
            continue;
        portal->SetPortalIndex(gate);
        m_LinkedPortals.push_back(portal->GetInstanceID());
        OcclusionKit::SetGateOpen(m_GateStates.data(), m_GateStates.size(), gate, portal->IsOpen());
    }
}

void CullingScene::SetPortalOpen(int32_t index, bool open)
{
    if (m_Query == nullptr)
        return;
    ORVEL_GUARD(!(index < 0 || index >= OcclusionKit::GetGateCount(m_OcclusionData)), "Invalid portal index");
    OcclusionKit::SetGateOpen(m_GateStates.data(), m_GateStates.size(), index, open);
}

bool CullingScene::IsPortalOpen(int32_t index) const
{
    return OcclusionKit::IsGateOpen(m_GateStates.empty() ? nullptr : m_GateStates.data(), m_GateStates.size(), index);
}

RendererList CullingScene::GetStaticRenderers() const
{
    RendererList list;
    list.nodes = m_Nodes.data();
    list.bounds = m_Bounds.data();
    list.count = m_StaticNodeCount;
    return list;
}

RendererList CullingScene::GetDynamicRenderers() const
{
    RendererList list;
    list.nodes = m_Nodes.data() + m_StaticNodeCount;
    list.bounds = m_Bounds.data() + m_StaticNodeCount;
    list.count = GetDynamicNodeCount();
    return list;
}

void CullingScene::NotifyVisibility(const IndexList lists[2])
{
    for (int32_t i = 0; i < lists[0].count; ++i)
        m_Visibility[static_cast<size_t>(lists[0].indices[i])] |= kVisibleThisFrame;
    for (int32_t i = 0; i < lists[1].count; ++i)
        m_Visibility[static_cast<size_t>(m_StaticNodeCount + lists[1].indices[i])] |= kVisibleThisFrame;
    IterationScope lock(*this);
    for (size_t i = 0; i < m_Nodes.size(); ++i)
    {
        // An earlier notice may have removed (and freed) the renderer: its node only waits for the flush.
        if (m_Visibility[i] != kVisibleThisFrame || !IsLiveNode(m_Nodes[i]))
            continue;
        m_Visibility[i] |= kBecameVisibleSent;
        m_Nodes[i].renderer->BecameVisible();
    }
}

void CullingScene::NotifyInvisible()
{
    {
        IterationScope lock(*this);
        for (size_t i = 0; i < m_Nodes.size(); ++i)
        {
            if (m_Visibility[i] == kVisibleLastFrame && IsLiveNode(m_Nodes[i]))
                m_Nodes[i].renderer->BecameInvisible();
        }
    }
    for (uint8_t& visibility : m_Visibility)
        visibility = static_cast<uint8_t>((visibility & kVisibleThisFrame) << 1);
}

void CullingScene::SendWillRenderObject(const std::vector<WillRenderTarget>& targets, uint64_t withdrawals)
{
    if (targets.empty())
        return;
    IterationScope lock(*this);
    for (const WillRenderTarget& target : targets)
    {
        // Only once something left the object table can a target be gone.
        if (CountObjectWithdrawals() != withdrawals && FindLiveObject(target.id) != target.renderer)
            continue;
        target.renderer->SendMessageToGameObject(kOnWillRenderObject, MessageData());
    }
}

void DropRemovedVisibleNodes(const CullingScene& scene, CameraCullOutput& output)
{
    std::vector<VisibleNode>& nodes = output.visibleNodes;
    std::vector<uint32_t>& offsets = output.lightOffsets;
    std::vector<uint32_t>& indices = output.lightIndices;
    const bool hasLights = offsets.size() == nodes.size() + 1;
    size_t read = 0;
    size_t write = 0;
    uint32_t lightWrite = 0;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const IndexList& visible = output.visibleIndices[list];
        const SceneHandle base = list == kStaticRenderers ? 0 : scene.GetStaticNodeCount();
        for (int32_t i = 0; i < visible.count && read < nodes.size(); ++i)
        {
            if (list <= kDynamicRenderers)
            {
                const SceneNode& node = scene.GetNode(base + visible.indices[i]);
                // A node removed before an earlier drop has no entry left; its
                // renderer's address (compared, never read) tells.
                if (node.removalPending != 0)
                {
                    if (nodes[read].renderer == node.renderer)
                        ++read;
                    continue;
                }
            }
            if (hasLights)
            {
                // Entries only move towards the front: nothing still to read is overwritten.
                const uint32_t begin = offsets[read];
                const uint32_t end = offsets[read + 1];
                std::copy(indices.begin() + begin, indices.begin() + end, indices.begin() + lightWrite);
                offsets[write] = lightWrite;
                lightWrite += end - begin;
            }
            nodes[write++] = nodes[read++];
        }
    }
    nodes.resize(write);
    if (hasLights)
    {
        offsets[write] = lightWrite;
        offsets.resize(write + 1);
        indices.resize(lightWrite);
    }
}

CullingScene* GetCullingScenePtr()
{
    return s_CullingScene;
}

CullingScene& GetCullingScene()
{
    return *s_CullingScene;
}

void CreateCullingScene()
{
    if (s_CullingScene == nullptr)
        s_CullingScene = new CullingScene();
    if (s_RendererLink == nullptr)
    {
        s_RendererLink = new CullingSceneRendererLink(*s_CullingScene);
        SetRendererScene(s_RendererLink);
    }
}

void DestroyCullingScene()
{
    if (GetRendererScene() == s_RendererLink)
        SetRendererScene(nullptr);
    // Renderers still in the scene are in none now: a later scene must not
    // take their old handles for its own.
    if (s_CullingScene != nullptr)
    {
        // A node waiting for its removal is passed over: its renderer already
        // has no handle, or is freed.
        for (SceneHandle handle = 0; handle < s_CullingScene->GetNodeCount(); ++handle)
        {
            const SceneNode& node = s_CullingScene->GetNode(handle);
            if (IsLiveNode(node))
                node.renderer->SetSceneHandle(kInvalidSceneHandle);
        }
    }
    delete s_RendererLink;
    s_RendererLink = nullptr;
    delete s_CullingScene;
    s_CullingScene = nullptr;
}
