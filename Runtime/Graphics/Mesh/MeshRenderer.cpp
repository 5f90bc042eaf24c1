/*
 * Chooses the mesh a renderer draws and submits it, alone or joined with its neighbours. Mesh and
 * transform messages mostly raise flags (m_ScaledMeshCheck, m_MeshModified); the work waits for
 * GetMeshForDrawing, which decides between the cached mesh and a copy with the non-uniform scale
 * applied. Render draws one submesh of that mesh, while RenderMultiple resolves its entries the
 * same way, grows a run from consecutive compatible ones and sends it as a static batch, a dynamic
 * batch or separate draws. The cached mesh is not owned: m_MeshUserNode sits in its user list, and
 * an unlinked node means the mesh is gone. The scaled copy is owned and goes through
 * FreeScaledMesh.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include <bitset>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// A dynamically batched mesh: at most this many vertices ...
const uint32_t kDynamicBatchMaxVertices = 300;
// ... and at most this many vertex x channel values.
const uint32_t kDynamicBatchMaxVertexValues = 900;
// The vertex sum of a run must stay below this: 65535 is accepted, 65536 ends the run.
const uint32_t kDynamicBatchMaxTotalVertices = 0x10000;
// A run may grow to exactly this many indices, but a head that has this many by itself is not
// batched.
const uint32_t kDynamicBatchMaxIndices = 32000;
// Largest difference per matrix element at which a scaled copy still counts as up to date.
const float kScaleMatchTolerance = 1e-5F;

// Shared by all renderers. RenderMultiple reads it once on entry, so a change takes effect with
// the next call.
bool s_DynamicBatchingEnabled = true;

// What one entry of a run draws.
struct EntryGeometry
{
    MeshRenderer* renderer = nullptr;
    // Null when the entry has nothing to draw; vbo, subMesh and the masks then keep their defaults
    // and must not be used.
    Mesh* mesh = nullptr;
    VBO* vbo = nullptr;
    // Points into the mesh, so it is good only while the mesh keeps its submeshes.
    const SubMesh* subMesh = nullptr;
    // Channels that the pass reads and the mesh has. Entries of one batch must agree on it, since
    // they share one vertex layout.
    uint32_t channelMask = 0;
    // Instance id of the combined mesh for a static-batched renderer, otherwise 0. RenderMultiple
    // picks the static path when it is not 0.
    int32_t staticId = 0;
};

// Not a plain lookup: GetMeshForDrawing may build or refill the renderer's scaled copy on the way.
// The cast is unchecked, so entries must hold mesh renderers.
EntryGeometry Resolve(const BatchInstanceData& entry, uint32_t sourceChannels)
{
    EntryGeometry geometry;
    geometry.renderer = static_cast<MeshRenderer*>(entry.renderer);
    if (geometry.renderer == nullptr)
        return geometry;
    geometry.mesh = geometry.renderer->GetMeshForDrawing();
    if (geometry.mesh == nullptr || geometry.mesh->GetSubMeshCount() == 0)
    {
        // Lets callers test the mesh alone for both cases, no mesh and a mesh without submeshes.
        geometry.mesh = nullptr;
        return geometry;
    }
    geometry.vbo = geometry.mesh->GetSharedVBO(sourceChannels);
    const size_t last = geometry.mesh->GetSubMeshCount() - 1;
    // Clamps rather than rejects: with 3 submeshes, index -1 draws submesh 0 and index 5 draws
    // submesh 2.
    const size_t subset = entry.subsetIndex < 0 ? 0 : std::min(static_cast<size_t>(entry.subsetIndex), last);
    geometry.subMesh = &geometry.mesh->GetSubMesh(subset);
    geometry.channelMask = sourceChannels & geometry.mesh->GetPresentChannels();
    geometry.staticId = geometry.renderer->IsStaticBatched() ? geometry.mesh->GetInstanceID() : 0;
    return geometry;
}

// Indices a submesh takes up in a batch. A strip of 10 indices counts as 11 at the head of a run
// and 13 when it follows another; other topologies count as they are.
uint32_t IndexCountOf(const SubMesh& subMesh, bool following)
{
    // Joining strips costs degenerate indices.
    if (subMesh.topology == kMeshTopologyTriangleStrip)
        return subMesh.indexCount + (following ? 3 : 1);
    return subMesh.indexCount;
}

// Needs a geometry whose vbo and subMesh are set; RenderMultiple drops or stops at entries without
// them before they enter a run.
void DrawAlone(GfxDevice& device, const BatchInstanceData& entry, const EntryGeometry& geometry, const ChannelAssigns& channels)
{
    device.SetWorldMatrixAndType(entry.matrix, entry.transformType);
    const SubMesh& subMesh = *geometry.subMesh;
    geometry.vbo->DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, subMesh.topology, subMesh.firstVertex, subMesh.vertexCount);
}
} // namespace

void MeshRenderer::RegisterClass()
{
    RegisterObjectClass<MeshRenderer>(&ProduceObject<MeshRenderer>, false);
}

void MeshRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void MeshRenderer::InitializeClass()
{
    // Also here: a set-up that registers mesh renderers without the base class's callbacks still moves layers.
    RegisterMessageHandler(
        kClassID, kOnLayersChanged,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->UpdateSceneLayer(); },
        MessageIdentifier::kNoParameter);
    // The integer sent with this message is the mask of what changed, which OnTransformChanged
    // tests for a scale change.
    RegisterMessageHandler(
        kClassID, kOnTransformChanged,
        [](Object* receiver, int, MessageData& data) { static_cast<MeshRenderer*>(receiver)->OnTransformChanged(data.GetInt()); },
        MessageIdentifier::kIntParameter);
    RegisterMessageHandler(
        kClassID, kOnDidModifyMeshBounds,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshBoundsModified(); }, 0);
    RegisterMessageHandler(
        kClassID, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshDeleted(); }, 0);
    RegisterMessageHandler(
        kClassID, kOnDidModifyMesh,
        [](Object* receiver, int, MessageData&) { static_cast<MeshRenderer*>(receiver)->OnMeshModified(); }, 0);
}

void MeshRenderer::SetDynamicBatchingEnabled(bool enabled)
{
    s_DynamicBatchingEnabled = enabled;
}

bool MeshRenderer::IsDynamicBatchingEnabled()
{
    return s_DynamicBatchingEnabled;
}

MeshRenderer::MeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererMesh, label, mode), m_MeshUserNode(this)
{
}

// The node must leave the mesh's user list here, or the mesh would go on holding a link into a
// destroyed renderer.
MeshRenderer::~MeshRenderer()
{
    FreeScaledMesh();
    m_MeshUserNode.RemoveFromList();
}

void MeshRenderer::BuildObjectTypeTree(TypeTreeBuilder& builder)
{
    BeginObjectTypeTreeRoot(builder, Renderer::GetClassStringStatic(), this);
    Renderer::Transfer(builder);
    EndObjectTypeTreeRoot(builder);
}

void MeshRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Renderer::AwakeAfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(DeactivateMode mode)
{
    Renderer::Deactivate(mode);
    FreeScaledMesh();
}

void MeshRenderer::SetSubsetIndex(int slot, int subset)
{
    Renderer::SetSubsetIndex(slot, subset);
    FreeScaledMesh();
}

// Moving or rotating leaves the scaled copy as it is; only a scale change makes the next
// GetMeshForDrawing compare the scale again.
void MeshRenderer::OnTransformChanged(int changeMask)
{
    if ((changeMask & kScaleChanged) != 0)
        m_ScaledMeshCheck = true;
    MarkTransformDirty();
}

// Both flags are needed. Without m_ScaledMeshCheck the next draw would return early with the old
// copy, and without m_MeshModified an unchanged scale would make that copy look current.
void MeshRenderer::OnMeshModified()
{
    m_MeshModified = true;
    m_ScaledMeshCheck = true;
    m_TransformDirty = 1;
    MarkBoundsDirty();
}

// Leaves the scaled-copy flags alone, as this message reports new bounds and not new vertices.
void MeshRenderer::OnMeshBoundsModified()
{
    m_TransformDirty = 1;
    MarkBoundsDirty();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_SharedMesh = mesh;
    UpdateCachedMesh();
}

// Brings the raw pointer in line with m_SharedMesh. The comparison uses LiveCachedMesh, so a
// cached mesh that has been destroyed counts as none.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_SharedMesh.Get();
    if (mesh == LiveCachedMesh())
        return;
    // The subset indices refer to submeshes of the mesh being replaced. When there was no live
    // mesh before, they are kept.
    if (m_CachedMesh != nullptr)
        ClearSubsetIndices();
    m_ScaledMeshCheck = true;
    m_MeshModified = true;
    m_CachedMesh = mesh;
    m_TransformDirty = 1;
    MarkBoundsDirty();
    // The node must leave the old mesh's list before it joins the new one. LiveCachedMesh must not
    // run between the two steps: it would see an unlinked node and drop the pointer just stored.
    m_MeshUserNode.RemoveFromList();
    if (mesh != nullptr)
    {
        mesh->AddMessageUser(m_MeshUserNode);
    }
}

// Destroys the copy and its record together, and does nothing when there is no record.
void MeshRenderer::FreeScaledMesh()
{
    if (m_ScaledMesh == nullptr)
        return;
    // Looked up by id: a scene teardown may have destroyed the copy already.
    if (Mesh* copy = m_ScaledMesh->mesh.Get())
        DestroyObjectImmediate(copy);
    delete m_ScaledMesh;
    m_ScaledMesh = nullptr;
    m_ScaledMeshCheck = false;
}

// Returns the mesh to draw, or null without a live mesh. The scale is examined only when
// m_ScaledMeshCheck is up, so repeated draws of an unchanged renderer cost little. The caller does
// not own the result, and a later call may refill or destroy the copy.
Mesh* MeshRenderer::GetMeshForDrawing()
{
    Mesh* mesh = LiveCachedMesh();
    if (mesh == nullptr)
        return nullptr;
    // A static-batched renderer leaves here whatever the flag says, so no copy is made for it.
    if (!m_ScaledMeshCheck || IsStaticBatched())
    {
        Mesh* copy = m_ScaledMesh != nullptr ? m_ScaledMesh->mesh.Get() : nullptr;
        return copy != nullptr ? copy : mesh;
    }
    m_ScaledMeshCheck = false;
    const Transform* transform = GetRenderTransform();
    Matrix4x4f drawMatrix;
    Matrix4x4f scale;
    float uniformScale = 1.0F;
    // Without a transform the type is 0, which leads to the branch that draws the mesh itself.
    const int type = transform != nullptr ? transform->CalculateWorldMatrixAndScaleDelta(drawMatrix, scale, uniformScale) : 0;
    // A mesh that dropped its vertex block after upload has nothing to scale
    // a copy from: it draws itself.
    const bool noVertexBlock = mesh->GetVertexCount() == 0 || mesh->GetVertexData().GetDataPtr() == nullptr;
    if ((type & kNonUniformScaleTransform) == 0 || noVertexBlock)
    {
        FreeScaledMesh();
        m_MeshModified = false;
        return mesh;
    }
    // With the vertices unchanged, the stored scale decides. An element going from 2.0 to 2.000005
    // keeps the copy; one going to 2.0001 refills it.
    if (m_ScaledMesh != nullptr && !m_MeshModified)
    {
        bool same = true;
        for (int i = 0; i < 16 && same; ++i)
            same = std::fabs(m_ScaledMesh->scale[i] - scale[i]) < kScaleMatchTolerance;
        if (same && m_ScaledMesh->mesh.Get() != nullptr)
            return m_ScaledMesh->mesh.Get();
    }
    // A copy that still exists is refilled in place rather than replaced, so the object is created
    // once and reused across scale changes.
    Mesh* copy = m_ScaledMesh != nullptr ? m_ScaledMesh->mesh.Get() : nullptr;
    if (copy == nullptr)
    {
        copy = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Falls back to the unscaled mesh. The check flag is already down, so no new attempt is
        // made until something raises it again.
        if (copy == nullptr)
            return mesh;
        copy->ResetToDefaults();
        copy->AwakeAfterLoad(kAwakeInstantiated);
        copy->SetHideFlags(13);
        // The record can outlive its mesh, when the copy was destroyed elsewhere; then only the
        // mesh reference is replaced.
        if (m_ScaledMesh == nullptr)
            m_ScaledMesh = new ScaledMesh();
        m_ScaledMesh->mesh = copy;
    }
    m_MeshModified = false;
    // Stored together with the refill below, so that the next comparison is against the scale the
    // copy really has.
    m_ScaledMesh->scale = scale;
    copy->CopyTransformed(*mesh, scale);
    return copy;
}

// Bounds are taken from the cached mesh and not from the scaled copy, so they are free of the
// renderer's scale. A static-batched renderer uses just the submeshes its slots name, because the
// combined mesh also holds other renderers' geometry.
void MeshRenderer::ComputeLocalBounds()
{
    AABB& bounds = m_TransformInfo.localAABB;
    Mesh* mesh = LiveCachedMesh();
    if (mesh == nullptr)
    {
        bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    if (!IsStaticBatched())
    {
        bounds = mesh->GetBounds();
        return;
    }
    const size_t subMeshCount = mesh->GetSubMeshCount();
    Vector3f lowest(0, 0, 0);
    Vector3f highest(0, 0, 0);
    bool any = false;
    for (int slot = 0; slot < GetMaterialCount(); ++slot)
    {
        const int subset = GetSubsetIndex(slot);
        // Out-of-range slots add nothing to the box, unlike in drawing, where the index is
        // clamped.
        if (subset < 0 || static_cast<size_t>(subset) >= subMeshCount)
            continue;
        const AABB& part = mesh->GetSubMesh(static_cast<size_t>(subset)).localAABB;
        const Vector3f low = part.GetCenter() - part.GetExtent();
        const Vector3f high = part.GetCenter() + part.GetExtent();
        // The first box replaces the zero start values. Merging with them would pull the origin
        // in: a part spanning 5 to 6 would give 0 to 6.
        if (!any)
        {
            lowest = low;
            highest = high;
            any = true;
            continue;
        }
        for (int axis = 0; axis < 3; ++axis)
        {
            lowest[axis] = std::min(lowest[axis], low[axis]);
            highest[axis] = std::max(highest[axis], high[axis]);
        }
    }
    // Turns corners into centre and half size: 2 and 6 on an axis give centre 4 and extent 2. If
    // no slot counted, this is an empty box at the origin.
    bounds = AABB((lowest + highest) * 0.5F, (highest - lowest) * 0.5F);
}

// Draws one submesh with the world matrix the device already holds. Unlike DrawAlone it sets none,
// so the caller must have done so.
void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    Mesh* mesh = GetMeshForDrawing();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return;
    VBO* vbo = mesh->GetSharedVBO(channels.GetSourceMap());
    if (vbo == nullptr)
        return;
    GfxDevice* active = GetActiveGfxDevice();
    if (active == nullptr)
        return;
    GfxDevice& device = *active;
    ApplyPropertyBlock(device);
    const size_t last = mesh->GetSubMeshCount() - 1;
    const SubMesh& subMesh = mesh->GetSubMesh(subsetIndex < 0 ? 0 : std::min(static_cast<size_t>(subsetIndex), last));
    vbo->DrawVBO(channels, subMesh.firstByte, subMesh.indexCount, subMesh.topology, subMesh.firstVertex, subMesh.vertexCount);
}

// Gives 0 for a renderer that is not static-batched, the same convention as EntryGeometry's
// staticId.
int MeshRenderer::GetStaticBatchMeshId() const
{
    const Mesh* mesh = LiveCachedMesh();
    return IsStaticBatched() && mesh != nullptr ? mesh->GetInstanceID() : 0;
}

int MeshRenderer::GetMeshId() const
{
    const Mesh* mesh = LiveCachedMesh();
    return mesh != nullptr ? static_cast<int>(mesh->GetMeshID()) : 0;
}

// The vertex count is that of the submesh to draw, while the index and compression tests look at
// the whole mesh. Channels are counted as the pass asks for them, present or not: 3 channels allow
// the full 300 vertices, 4 channels allow 225 (225 x 4 = 900).
bool MeshRenderer::CanDynamicBatchMesh(const Mesh& mesh, uint32_t sourceChannels, uint32_t vertexCount)
{
    if (mesh.GetStreamCompression() != 0 || mesh.GetTotalIndexCount() == 0 || vertexCount > kDynamicBatchMaxVertices)
        return false;
    const uint32_t channelCount = static_cast<uint32_t>(std::bitset<32>(sourceChannels).count());
    return vertexCount * channelCount <= kDynamicBatchMaxVertexValues;
}

// Joins only entries that are next to each other, so draw order is kept and the caller's sorting
// decides how much combines. The first entry's property block serves the whole call.
void MeshRenderer::RenderMultiple(const BatchInstanceData* entries, size_t count, const ChannelAssigns& channels)
{
    if (entries == nullptr || count == 0)
        return;
    GfxDevice* active = GetActiveGfxDevice();
    if (active == nullptr)
        return;
    GfxDevice& device = *active;
    // Dynamic batches set the inverse scale to 1; this value is put back before each separate
    // draw.
    const float savedInverseScale = device.GetBuiltinParamValues().GetScale().w;
    const Renderer* first = entries[0].renderer;
    if (first != nullptr)
        first->ApplyPropertyBlock(device);
    const bool dynamicBatching = s_DynamicBatchingEnabled;
    const uint32_t sourceChannels = channels.GetSourceMap();
    // A device may keep meshes whose pass reads tangents out of dynamic batches.
    const bool tangentsUnbatched = GetGraphicsCaps().keepTangentsOutOfDynamicBatches &&
                                   (sourceChannels & (1u << kShaderChannelTangent)) != 0;

    size_t start = 0;
    while (start < count)
    {
        const EntryGeometry head = Resolve(entries[start], sourceChannels);
        if (head.mesh == nullptr || head.vbo == nullptr)
        {
            ++start;
            continue;
        }
        const int topology = head.subMesh->topology;
        uint32_t indexTotal = IndexCountOf(*head.subMesh, false);
        size_t end = start + 1;
        // The run's list lives on the thread's temporary stack, not the heap.
        std::vector<EntryGeometry, LabelledAllocator<EntryGeometry, kMemTempAlloc>> run{head};

        if (head.staticId != 0)
        {
            while (end < count)
            {
                const EntryGeometry next = Resolve(entries[end], sourceChannels);
                // The batch is drawn with one buffer, one layout and the head entry's matrix.
                // Matrices are not compared, so entries sharing a combined mesh must share theirs
                // too.
                if (entries[end].transformType != entries[start].transformType || next.staticId != head.staticId ||
                    next.mesh == nullptr || next.subMesh->topology != topology || next.vbo != head.vbo ||
                    next.channelMask != head.channelMask)
                    break;
                const uint32_t added = IndexCountOf(*next.subMesh, true);
                // The entry that would go over the limit is not lost: it becomes the head of the
                // next run. With a limit of 100 and a head strip of 60 indices (61), a strip of 36
                // (39) still fits and one of 37 does not.
                if (indexTotal + added > static_cast<uint32_t>(device.GetMaxStaticBatchIndices()))
                    break;
                indexTotal += added;
                run.push_back(next);
                ++end;
            }
            IndexBufferData indexData;
            if (run.size() > 1)
                head.mesh->BuildIndexBufferData(indexData);
            // Without readable indices, or with a single entry, control falls through to the
            // separate draws below.
            if (run.size() > 1 && indexData.indices != nullptr)
            {
                device.BeginStaticBatching(channels, topology);
                for (const EntryGeometry& part : run)
                    device.StaticBatchMesh(part.subMesh->firstVertex, part.subMesh->vertexCount, indexData.indices,
                                           part.subMesh->firstByte, part.subMesh->indexCount);
                device.EndStaticBatching(*head.vbo, entries[start].matrix, entries[start].transformType);
                head.mesh->SetRenderFence(device.InsertCPUFence());
                start = end;
                continue;
            }
        }
        else if (dynamicBatching && topology != kMeshTopologyLineStrip && indexTotal < kDynamicBatchMaxIndices &&
                 CanDynamicBatchMesh(*head.mesh, sourceChannels, head.subMesh->vertexCount))
        {
            uint32_t vertexTotal = head.subMesh->vertexCount;
            while (end < count)
            {
                const EntryGeometry next = Resolve(entries[end], sourceChannels);
                if (entries[end].transformType != entries[start].transformType || next.mesh == nullptr || next.staticId != 0 ||
                    next.subMesh->topology != topology || !CanDynamicBatchMesh(*next.mesh, sourceChannels, next.subMesh->vertexCount))
                    break;
                const uint32_t addedIndices = IndexCountOf(*next.subMesh, true);
                // Vertices stop short of their limit while indices may reach theirs: 65500 + 35
                // vertices fit and 65500 + 36 do not, but 31990 + 10 indices do.
                if (vertexTotal + next.subMesh->vertexCount >= kDynamicBatchMaxTotalVertices ||
                    indexTotal + addedIndices > kDynamicBatchMaxIndices || next.vbo == nullptr || next.channelMask != head.channelMask)
                    break;
                vertexTotal += next.subMesh->vertexCount;
                indexTotal += addedIndices;
                run.push_back(next);
                ++end;
            }
            if (vertexTotal == 0 || indexTotal == 0)
            {
                start = end;
                continue;
            }
            // When tangents rule batching out, the collected run is still used, but its entries
            // are drawn one by one.
            if (run.size() > 1 && !tangentsUnbatched)
            {
                // Fetched before the fence exists, so that each mesh can be marked as it is added.
                // No other fence may be inserted before the one below.
                const uint32_t fence = device.GetNextCPUFence();
                device.BeginDynamicBatching(channels, head.channelMask, vertexTotal, indexTotal, topology);
                for (size_t i = 0; i < run.size(); ++i)
                {
                    const EntryGeometry& part = run[i];
                    IndexBufferData indexData;
                    part.mesh->BuildIndexBufferData(indexData);
                    // Skipped parts still count in the totals given to BeginDynamicBatching, which
                    // are therefore upper limits.
                    if (indexData.indices == nullptr || part.subMesh->vertexCount == 0 || part.subMesh->indexCount == 0)
                        continue;
                    part.mesh->SetRenderFence(fence);
                    VertexBufferData vertexData;
                    part.mesh->BuildVertexBufferData(vertexData, head.channelMask);
                    // Set before the part is added, as every part has its own matrix. A run holds
                    // consecutive entries, so run[i] belongs to entries[start + i].
                    device.SetWorldMatrix(entries[start + i].matrix);
                    device.DynamicBatchMesh(vertexData, part.subMesh->firstVertex, part.subMesh->vertexCount, indexData.indices,
                                            part.subMesh->firstByte, part.subMesh->indexCount);
                }
                int transformType = entries[start].transformType;
                // A single inverse scale cannot suit parts of different sizes, so a uniformly
                // scaled batch is declared non-uniform, with the inverse scale set to 1.
                if ((transformType & kUniformScaleTransform) != 0)
                    transformType = (transformType & ~3) | kNonUniformScaleTransform;
                device.SetInverseScale(1.0F);
                device.EndDynamicBatching(transformType);
                // Issues the fence the batched meshes were handed.
                device.InsertCPUFence();
                start = end;
                continue;
            }
        }

        // Entry by entry.
        for (size_t i = 0; i < run.size(); ++i)
        {
            const EntryGeometry& part = run[i];
            if (first != nullptr)
                first->ApplyPropertyBlock(device);
            // An earlier dynamic batch in this call may have left the value at 1.
            device.SetInverseScale(savedInverseScale);
            DrawAlone(device, entries[start + i], part, channels);
        }
        start = end;
    }
}
