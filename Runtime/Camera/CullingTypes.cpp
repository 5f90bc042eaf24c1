/*
 * Manages the storage behind a cull: one-frame renderers as input, index lists and occlusion
 * records as output. The lists handed out are plain pointers into vectors kept here, so they last
 * only until that storage is resized or its owner goes. An output is reset, given index lists of
 * the needed capacity, filled by the cull, then reset again for reuse.
 */
#include "Runtime/Camera/CullingTypes.h"
#include <new>
#include <utility>

void IntermediateRendererList::Add(BaseRenderer* renderer, int layer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = static_cast<uint32_t>(layer);
    AABB bounds;
    renderer->GetWorldBounds(bounds);
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
}

void IntermediateRendererList::Clear(size_t first)
{
    for (size_t i = first; i < m_Nodes.size(); ++i)
        delete m_Nodes[i].renderer;
    // Without this test, a start beyond the end would make resize grow both arrays with empty
    // nodes.
    if (first < m_Nodes.size())
    {
        m_Nodes.resize(first);
        m_Bounds.resize(first);
    }
}

// The result borrows both arrays; a later Add may reallocate them and leave its pointers dangling.
RendererList IntermediateRendererList::AsRendererList() const
{
    RendererList list;
    list.nodes = m_Nodes.data();
    list.bounds = m_Bounds.data();
    list.count = static_cast<int32_t>(m_Nodes.size());
    return list;
}

void CameraCullOutput::Reset()
{
    for (IndexList& list : visibleIndices)
        list = IndexList();
    visibleNodes.clear();
    // The vector is moved out and back so that its capacity survives while the other fields return
    // to their defaults.
    std::vector<CulledLight> lights = std::move(activeLights.lights);
    lights.clear();
    activeLights = CulledLightList();
    activeLights.lights = std::move(lights);
    lightIndices.clear();
    lightOffsets.clear();
    shadowedLights.clear();
    std::vector<uint8_t> lodMasks = std::move(sceneCullParameters.lodMaskStorage);
    lodMasks.clear();
    sceneCullParameters = CullingParameters();
    sceneCullParameters.lodMaskStorage = std::move(lodMasks);
    shadowCullData = ShadowCullData();
    occlusionVisibility.reset();
    terrainNodes.clear();
    terrainBounds.clear();
    replacementShader = nullptr;
    replacementTag = 0;
    hasReplacementTag = false;
    isCulled = false;
    for (std::vector<int32_t>& storage : m_IndexStorage)
        storage.clear();
}

void CameraCullOutput::AllocateIndexList(int list, int32_t capacity)
{
    std::vector<int32_t>& storage = m_IndexStorage[list];
    // Assigning may reallocate, so the pointer is taken afterwards; a negative capacity gives
    // empty storage.
    storage.assign(static_cast<size_t>(capacity > 0 ? capacity : 0), 0);
    visibleIndices[list].indices = storage.data();
    visibleIndices[list].count = 0;
    visibleIndices[list].capacity = capacity;
}

OcclusionVisibility::OcclusionVisibility(const OcclusionKit::Data* data, int32_t* objectStorage, int32_t objectCapacity)
{
    OcclusionKit::ConstructIndexList(m_Objects, objectStorage, 0, objectCapacity);
    const int32_t clusters = OcclusionKit::GetClusterCount(data);
    m_ClusterStorage.assign(static_cast<size_t>(clusters > 0 ? clusters : 0), 0);
    OcclusionKit::ConstructIndexList(m_Clusters, m_ClusterStorage.data(), 0, clusters);
    m_BufferBlock = ::operator new(OcclusionKit::kOcclusionBufferSize, std::align_val_t(16));
    // The record points at this object's own members, so it must not outlive the object.
    m_Record.objects = &m_Objects;
    m_Record.clusters = &m_Clusters;
    m_Record.buffer = OcclusionKit::ConstructOcclusionBuffer(m_BufferBlock, OcclusionKit::kOcclusionBufferSize);
}

// The block came from the aligned operator new, so it must be released with the same alignment.
OcclusionVisibility::~OcclusionVisibility()
{
    ::operator delete(m_BufferBlock, std::align_val_t(16));
}
