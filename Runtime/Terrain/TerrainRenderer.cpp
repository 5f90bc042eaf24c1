/*
 * Picks the heightmap patches to draw by walking a quad tree from its root, and turns them into
 * patch renderers. SelectLOD sets the states from the camera distance, EnforceNeighbourBalance
 * splits patches that are too coarse beside a finer one, and Render compares the states with those
 * of the last walk to keep, rebuild or recycle buffers. Balancing reads and changes linked
 * terrains, and the edge masks read them, so each step has to finish on all linked renderers
 * before the next begins. An empty node vector means there is nothing to draw.
 */
#include "Runtime/Terrain/TerrainRenderer.h"
#include <cmath>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/QuadTreeNodeRenderer.h"
#include "Runtime/Terrain/TerrainData.h"

namespace
{
ListHead<TerrainRenderer>& LiveTerrainRenderers()
{
    static ListHead<TerrainRenderer> s_Live;
    return s_Live;
}
} // namespace

TerrainRenderer::TerrainRenderer(PPtr<TerrainData> terrainData, const Vector3f& position, int lightmapIndex)
    : m_LiveNode(this), m_SplatMaterials(terrainData), m_Position(position), m_TerrainData(terrainData),
      m_LightmapIndex(lightmapIndex)
{
    LiveTerrainRenderers().PushBack(m_LiveNode);
    if (const TerrainData* data = m_TerrainData.Get())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

TerrainRenderer::~TerrainRenderer()
{
    // The own node goes first, so the loop meets only other renderers. Links are one-way, so those
    // naming this one cannot be found from m_Neighbors and the whole list is searched.
    m_LiveNode.RemoveFromList();
    ListHead<TerrainRenderer>& live = LiveTerrainRenderers();
    for (ListNode<TerrainRenderer>* other = live.First(); other != nullptr; other = live.Next(other))
    {
        for (TerrainRenderer*& neighbour : other->GetOwner()->m_Neighbors)
        {
            if (neighbour == this)
                neighbour = nullptr;
        }
    }
    ForgetPatchRenderers();
    m_SplatMaterials.Cleanup();
    for (QuadTreeNode& node : m_Nodes)
        ReleaseBuffer(node);
    DeleteFreeBuffers();
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return m_TerrainData.Get();
}

void TerrainRenderer::ForgetPatchRenderers()
{
    // The loop takes the first entry until none is left, so it depends on Unlink removing it from
    // the list. Patch renderers are linked to elements of m_Nodes, so this has to run before the
    // vector is rebuilt.
    while (ListNode<QuadTreeNodeRenderer>* live = m_LivePatchRenderers.First())
        live->GetOwner()->Unlink();
}

// Skips the finer levels, then counts row by row. With m_Levels = 2, level 0 takes 0 to 15, level
// 1 takes 16 to 19 and the root is 20, the last element; patch (1, 1) of level 1 is 16 + 1 + 1 * 2
// = 19.
int TerrainRenderer::NodeIndex(int x, int y, int level) const
{
    int index = 0;
    for (int l = 0; l < level; ++l)
        index += 1 << (2 * (m_Levels - l));
    return index + x + y * NodesAcross(level);
}

// Gives null outside the pyramid, which is how SplitNode learns that the root has no parent. Walks
// to children need no test, since a patch above level 0 has four.
QuadTreeNode* TerrainRenderer::GetNode(int x, int y, int level)
{
    if (m_Nodes.empty() || level < 0 || level > m_Levels)
        return nullptr;
    const int across = NodesAcross(level);
    if (x < 0 || y < 0 || x >= across || y >= across)
        return nullptr;
    return &m_Nodes[size_t(NodeIndex(x, y, level))];
}

AABB TerrainRenderer::WorldBounds(const Heightmap& heightmap, const QuadTreeNode& node) const
{
    const AABB local = heightmap.GetPatchBounds(node.x, node.y, node.level);
    return AABB(local.GetCenter() + m_Position, local.GetExtent());
}

void TerrainRenderer::DeleteFreeBuffers()
{
    GfxDevice* device = GetActiveGfxDevice();
    for (VBO* buffer : m_FreeBuffers)
    {
        if (device != nullptr)
            device->DeleteVBO(buffer);
    }
    m_FreeBuffers.clear();
}

// Leaves m_Nodes empty when there is nothing to draw. Clearing drops the buffer pointers in the
// nodes, so a caller with filled nodes releases the buffers first, as ReloadAll does.
void TerrainRenderer::BuildNodes()
{
    m_Nodes.clear();
    const TerrainData* data = m_TerrainData.Get();
    // Data whose arrays do not fit their sizes has no patches to draw.
    if (data == nullptr || !data->GetHeightmap().HasPatches() || data->GetHeightmap().GetLevels() != m_Levels)
        return;
    const Heightmap& heightmap = data->GetHeightmap();
    m_Nodes.resize(size_t(NodeIndex(0, 0, m_Levels) + 1));
    for (int level = 0; level <= m_Levels; ++level)
    {
        const int across = NodesAcross(level);
        for (int y = 0; y < across; ++y)
        {
            for (int x = 0; x < across; ++x)
            {
                QuadTreeNode& node = m_Nodes[size_t(NodeIndex(x, y, level))];
                node.x = x;
                node.y = y;
                node.level = level;
                node.error = heightmap.GetPatchError(x, y, level);
                node.worldBounds = WorldBounds(heightmap, node);
            }
        }
    }
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    // The parameters run left, top, right, bottom but the sides are numbered left, right, top,
    // bottom, so each is stored by name. The other renderers are not linked back.
    m_Neighbors[kSideLeft] = left;
    m_Neighbors[kSideTop] = top;
    m_Neighbors[kSideRight] = right;
    m_Neighbors[kSideBottom] = bottom;
}

// Measures to the nearest point of the box; an axis on which the camera lies within the box adds
// nothing. With centre 0 and extent 5, a camera at 8 is 3 outside and adds 9.
float TerrainRenderer::SquaredDistanceTo(const QuadTreeNode& node) const
{
    const Vector3f& centre = node.worldBounds.GetCenter();
    const Vector3f& extent = node.worldBounds.GetExtent();
    float sum = 0.0F;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float offset = std::fabs(m_CameraPosition[axis] - centre[axis]) - extent[axis];
        if (offset > 0.0F)
            sum += offset * offset;
    }
    return sum;
}

void TerrainRenderer::SelectLOD(Camera& camera, int maximumLOD, float pixelError, float basemapDistance)
{
    // This is the finest level allowed, as Mark stops splitting there: 0 permits full detail,
    // m_Levels draws the root alone.
    m_MaximumLOD = maximumLOD < 0 ? 0 : std::min(maximumLOD, m_Levels);
    m_CameraPosition = camera.GetPosition();
    const float nearPlane = camera.GetNear();
    const float pixelHeight = camera.GetPixelRect().height;
    const float halfAngle = camera.GetFov() * 0.5F / 360.0F * 2.0F * 3.1415927F;
    // Equals pixelHeight / (tan(halfAngle) * 2 * pixelError), the distance needed per unit of
    // patch error. With a 90 degree field of view, 1000 pixels and a pixel error of 5 it is 100,
    // so a patch with error 0.5 is drawn whole beyond 50 units.
    m_LODFactor = nearPlane / std::fabs(nearPlane * std::tan(halfAngle)) / ((pixelError + pixelError) / pixelHeight);
    m_BasemapDistanceSquared = basemapDistance * basemapDistance;
    if (!m_Nodes.empty())
        Mark(m_Nodes.back());
}

// States outlive the frame, so everything below a drawn patch has to be reset. The low bit of the
// child number gives x, the high bit y: child 2 of (3, 1) is (6, 3) one level down.
void TerrainRenderer::ClearBelow(const QuadTreeNode& node)
{
    if (node.level == 0)
        return;
    for (int child = 0; child < 4; ++child)
    {
        QuadTreeNode* below = GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1);
        below->state = QuadTreeNode::kNotDrawn;
        ClearBelow(*below);
    }
}

void TerrainRenderer::MarkDrawn(QuadTreeNode& node)
{
    node.state = QuadTreeNode::kDrawn;
    if (SquaredDistanceTo(node) < m_BasemapDistanceSquared)
        node.flags |= QuadTreeNode::kNear;
    else
        node.flags &= uint8_t(~QuadTreeNode::kNear);
    ClearBelow(node);
}

void TerrainRenderer::Mark(QuadTreeNode& node)
{
    const float distanceSquared = SquaredDistanceTo(node);
    const float allowed = m_LODFactor * node.error;
    // A NaN (no pixel error at all) or infinite allowance never passes: split.
    if (distanceSquared > allowed * allowed || node.level == m_MaximumLOD)
    {
        MarkDrawn(node);
        return;
    }
    node.state = QuadTreeNode::kSplit;
    for (int child = 0; child < 4; ++child)
        Mark(*GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1));
}

QuadTreeNode* TerrainRenderer::FindNeighbour(const QuadTreeNode& node, int side, TerrainRenderer*& owner)
{
    int x = node.x;
    int y = node.y;
    switch (side)
    {
    case kSideLeft: --x; break;
    case kSideRight: ++x; break;
    case kSideTop: ++y; break;
    default: --y; break;
    }
    owner = this;
    const int across = NodesAcross(node.level);
    if (x >= 0 && y >= 0 && x < across && y < across)
        return GetNode(x, y, node.level);
    TerrainRenderer* beyond = m_Neighbors[side];
    if (beyond == nullptr || node.level > beyond->m_Levels || beyond->m_Nodes.empty())
        return nullptr;
    const int beyondAcross = beyond->NodesAcross(node.level);
    // Crosses to the opposite edge of the linked terrain: right of x = 3 in a row of 4 is its x =
    // 0. The coordinate along the border is kept, so GetNode returns null if the linked terrain
    // has fewer patches there.
    if (x < 0)
        x = beyondAcross - 1;
    else if (x >= across)
        x = 0;
    if (y < 0)
        y = beyondAcross - 1;
    else if (y >= across)
        y = 0;
    owner = beyond;
    return beyond->GetNode(x, y, node.level);
}

void TerrainRenderer::EnforceNeighbourBalance()
{
    if (!m_Nodes.empty())
        Balance(m_Nodes.back());
}

void TerrainRenderer::Balance(QuadTreeNode& node)
{
    if (node.state == QuadTreeNode::kNotDrawn)
        return;
    if (node.state == QuadTreeNode::kSplit)
    {
        for (int child = 0; child < 4; ++child)
            Balance(*GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1));
        return;
    }
    for (int side = 0; side < 4; ++side)
    {
        TerrainRenderer* owner = nullptr;
        QuadTreeNode* neighbour = FindNeighbour(node, side, owner);
        // A neighbour that is not drawn is covered by a coarser patch. If its parent is drawn, the
        // gap is one level and can be stitched; if not, the gap is larger and the parent has to
        // become drawn.
        if (neighbour == nullptr || neighbour->state != QuadTreeNode::kNotDrawn || neighbour->level >= owner->m_Levels)
            continue;
        QuadTreeNode* parent = owner->GetNode(neighbour->x / 2, neighbour->y / 2, neighbour->level + 1);
        if (parent != nullptr && parent->state == QuadTreeNode::kNotDrawn)
            owner->SplitNode(*parent);
    }
}

// Makes the given patch drawn by splitting its parent, which is first made drawn the same way if
// needed. For a level 1 patch under a drawn level 3 patch, level 3 is split into level 2 patches,
// then the level 2 parent into level 1 patches.
void TerrainRenderer::SplitNode(QuadTreeNode& node)
{
    QuadTreeNode* parent = GetNode(node.x / 2, node.y / 2, node.level + 1);
    if (parent == nullptr)
        return;
    if (parent->state == QuadTreeNode::kNotDrawn)
        SplitNode(*parent);
    if (parent->state == QuadTreeNode::kDrawn)
    {
        QuadTreeNode* children[4];
        for (int child = 0; child < 4; ++child)
        {
            children[child] = GetNode(2 * parent->x + (child & 1), 2 * parent->y + (child >> 1), parent->level - 1);
            MarkDrawn(*children[child]);
        }
        // The new patches may be too fine for their own neighbours, so splits can spread, but only
        // to coarser levels, which ends the recursion.
        for (QuadTreeNode* child : children)
            Balance(*child);
        parent->state = QuadTreeNode::kSplit;
    }
}

void TerrainRenderer::Render(Camera& camera, int layer, bool castShadows, Material* templateMaterial)
{
    m_Layer = layer;
    m_Camera = &camera;
    m_CastShadows = castShadows;
    // A log handler run while the splat materials are made may destroy the
    // template: they are then made again without it, so that neither the
    // base-map material nor the patches use it, and all handed out live.
    const PPtr<Material> templateRef(templateMaterial);
    int count = 0;
    m_SplatMaterialList = m_SplatMaterials.GetSplatMaterials(templateMaterial, count);
    if (templateMaterial != nullptr && templateRef.Get() == nullptr)
    {
        templateMaterial = nullptr;
        m_SplatMaterialList = m_SplatMaterials.GetSplatMaterials(nullptr, count);
    }
    m_SplatMaterialCount = count;
    m_BasemapMaterial = m_SplatMaterials.GetBasemapMaterial(templateMaterial);
    if (!m_Nodes.empty())
        RenderNode(m_Nodes.back());
}

void TerrainRenderer::RenderNode(QuadTreeNode& node)
{
    switch (node.state)
    {
    case QuadTreeNode::kDrawn:
    {
        // A bit stays clear only where a coarser patch covers the neighbour; a missing neighbour
        // counts as full resolution. With only the right side coarser the mask is 1 + 4 + 8 = 13.
        uint32_t mask = 0;
        for (int side = 0; side < 4; ++side)
        {
            TerrainRenderer* owner = nullptr;
            const QuadTreeNode* neighbour = FindNeighbour(node, side, owner);
            if (neighbour == nullptr || neighbour->state != QuadTreeNode::kNotDrawn)
                mask |= 1U << side;
        }
        if (node.previousState != QuadTreeNode::kDrawn)
        {
            // ReleaseBuffer clears both rebuild flags, so it has to come before they are set.
            ReleaseBuffer(node);
            if (const TerrainData* data = m_TerrainData.Get())
                node.localBounds = data->GetHeightmap().GetPatchBounds(node.x, node.y, node.level);
            node.flags |= QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices;
            node.edgeMask = mask;
        }
        else if (node.error == std::numeric_limits<float>::infinity())
        {
            // A patch with infinite error has its vertices rewritten on each walk that draws it,
            // its indices only when the edges change.
            node.flags |= QuadTreeNode::kRebuildVertices;
            if (mask != node.edgeMask)
            {
                node.flags |= QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices;
                node.edgeMask = mask;
            }
        }
        else if (mask != node.edgeMask)
        {
            node.flags |= QuadTreeNode::kRebuildIndices;
            node.edgeMask = mask;
        }
        MakePatchRenderers(node);
        if (node.previousState == QuadTreeNode::kSplit)
            ReleaseBelow(node);
        break;
    }
    case QuadTreeNode::kSplit:
        if (node.previousState == QuadTreeNode::kDrawn)
            ReleaseBuffer(node);
        for (int child = 0; child < 4; ++child)
            RenderNode(*GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1));
        break;
    default:
        if (node.previousState == QuadTreeNode::kDrawn)
            ReleaseBuffer(node);
        else if (node.previousState == QuadTreeNode::kSplit)
            ReleaseBelow(node);
        break;
    }
    // Set last, because the cases above compare the new state with the old one.
    node.previousState = node.state;
}

void TerrainRenderer::MakePatchRenderers(QuadTreeNode& node)
{
    Matrix4x4f matrix;
    matrix.MakeTranslation(m_Position);
    auto make = [&](Material* material) {
        QuadTreeNodeRenderer* renderer = QuadTreeNodeRenderer::Create(matrix, node.localBounds, PPtr<Material>(material),
                                                                      m_Layer, m_CastShadows, true, m_Camera);
        renderer->Link(this, &node);
        renderer->SetLightmapIndex(m_LightmapIndex);
    };
    if ((node.flags & QuadTreeNode::kNear) != 0)
    {
        // Each splat material gets its own renderer, so a near patch with 2 of them is drawn
        // twice.
        for (int i = 0; i < m_SplatMaterialCount; ++i)
            make(m_SplatMaterialList[i]);
    }
    else
    {
        make(m_BasemapMaterial);
    }
}

void TerrainRenderer::ReleaseBuffer(QuadTreeNode& node)
{
    if (node.vertexBuffer != nullptr)
        m_FreeBuffers.push_back(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    node.flags &= uint8_t(~(QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices));
}

void TerrainRenderer::ReleaseBelow(const QuadTreeNode& node)
{
    if (node.level == 0)
        return;
    for (int child = 0; child < 4; ++child)
    {
        QuadTreeNode& below = *GetNode(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1);
        // previousState leads the way, since ClearBelow has already reset state. Setting it to
        // kNotDrawn makes the patch count as new, with a full rebuild, when it next appears.
        if (below.previousState == QuadTreeNode::kDrawn)
            ReleaseBuffer(below);
        else if (below.previousState == QuadTreeNode::kSplit)
            ReleaseBelow(below);
        below.previousState = QuadTreeNode::kNotDrawn;
    }
}

VBO* TerrainRenderer::AcquireBuffer()
{
    if (!m_FreeBuffers.empty())
    {
        VBO* buffer = m_FreeBuffers.back();
        m_FreeBuffers.pop_back();
        return buffer;
    }
    GfxDevice* device = GetActiveGfxDevice();
    return device != nullptr ? device->CreateVBO() : nullptr;
}

void TerrainRenderer::ReloadErrors()
{
    const TerrainData* data = m_TerrainData.Get();
    if (data == nullptr)
        return;
    // Holds only while the heightmap keeps the levels the nodes were built for. The new errors
    // take effect at the next SelectLOD.
    for (QuadTreeNode& node : m_Nodes)
        node.error = data->GetHeightmap().GetPatchError(node.x, node.y, node.level);
}

void TerrainRenderer::ReloadBounds()
{
    const TerrainData* data = m_TerrainData.Get();
    if (data == nullptr)
        return;
    for (QuadTreeNode& node : m_Nodes)
        node.worldBounds = WorldBounds(data->GetHeightmap(), node);
}

void TerrainRenderer::ReloadAll()
{
    // Patch renderers and buffers have to be detached before BuildNodes discards their nodes. The
    // buffers stay in the free list for reuse.
    ForgetPatchRenderers();
    for (QuadTreeNode& node : m_Nodes)
    {
        ReleaseBuffer(node);
        node.state = QuadTreeNode::kNotDrawn;
        node.previousState = QuadTreeNode::kNotDrawn;
    }
    m_SplatMaterials.Cleanup();
    if (const TerrainData* data = m_TerrainData.Get())
    {
        m_Scale = data->GetHeightmap().GetScale();
        m_Levels = data->GetHeightmap().GetLevels();
    }
    BuildNodes();
}

void TerrainRenderer::ReleaseAllBuffers()
{
    for (QuadTreeNode& node : m_Nodes)
    {
        ReleaseBuffer(node);
        // RenderNode does not flag a patch that merely stays drawn, so the rebuild is requested
        // here, after ReleaseBuffer has cleared the flags.
        node.flags |= QuadTreeNode::kRebuildVertices | QuadTreeNode::kRebuildIndices;
    }
    DeleteFreeBuffers();
}
