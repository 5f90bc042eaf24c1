/*
 * Turns a flat array of canvas elements into meshes, with one submesh per batch, plus per-batch
 * lists of materials, texture blocks and placeholder flags. Build runs the pipeline: depths,
 * sorted order, batches, then groups of batches that each become one map entry. For each group a
 * fresh mesh is created and filled, and the parallel lists are appended, so index k means the same
 * batch in the submeshes and in every list. The previous results must be released before new ones
 * are written, and messages are logged only after the last write.
 */
#include "Runtime/UI/CanvasBatchedMesh.h"
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// CopyCanvasVerticesIntoMesh fetches a pointer for each of these channels and writes nothing if
// one is absent, so this mask and that function must change together.
const uint32_t kCanvasMeshChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                     (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                     (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTangent);

// Returns null when the object cannot be created; WriteCanvasBatchedMesh then skips the geometry
// but still fills the lists.
Mesh* NewCanvasBatchedMesh()
{
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeInstantiated);
    mesh->SetHideFlags(kCanvasOwnObjectHideFlags);
    mesh->SetName("BatchedMesh");
    mesh->MarkDynamic();
    return mesh;
}

// Resizes the mesh to the vertex count first, then fetches the channel pointers, since they must
// point into the resized storage. The copy goes field by field because the mesh picks its own
// stream layout and channel formats, which need not match UIVertex in memory.
void CopyCanvasVerticesIntoMesh(Mesh& mesh, const std::vector<UIVertex>& vertices)
{
    const uint32_t count = static_cast<uint32_t>(vertices.size());
    mesh.ResizeVertexData(count, kCanvasMeshChannels, mesh.ChooseStreamLayout(), mesh.ChooseChannelFormats());
    const VertexData& data = mesh.GetVertexData();
    StridedPointer<Vector3f> positions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    StridedPointer<Vector3f> normals = data.ChannelPointer<Vector3f>(kShaderChannelNormal);
    StridedPointer<PackedColorRGBA> colors = data.ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    StridedPointer<Vector2f> uv0 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
    StridedPointer<Vector2f> uv1 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1);
    StridedPointer<Vector4f> tangents = data.ChannelPointer<Vector4f>(kShaderChannelTangent);
    if (data.GetDataPtr() == nullptr || !positions || !normals || !colors || !uv0 || !uv1 || !tangents)
        return;
    for (uint32_t v = 0; v < count; ++v)
    {
        const UIVertex& vertex = vertices[v];
        positions[v] = vertex.position;
        normals[v] = vertex.normal;
        colors[v] = vertex.color;
        uv0[v] = vertex.uv0;
        uv1[v] = vertex.uv1;
        tangents[v] = vertex.tangent;
    }
    // The bytes are stored R, G, B, A; the device may want another order.
    mesh.SwizzleColorsIfNeeded();
}

// A total equal to kCanvasMaxMeshVertices still fits; only a larger one is refused. The sum is
// 64-bit so that adding many batch counts cannot overflow.
bool CanvasMeshGroupTooLarge(const std::vector<CanvasBatch>& batches, const CanvasMeshGroup& group)
{
    int64_t total = 0;
    for (size_t k = 0; k < group.batchCount; ++k)
        total += batches[group.firstBatch + k].vertexCount;
    return total > kCanvasMaxMeshVertices;
}

// Writes batches [group.firstBatch, + batchCount) into the mesh and the lists;
// a group too large for one mesh gets its lists only.
void WriteCanvasBatchedMesh(const std::vector<CanvasBatch>& batches, const CanvasMeshGroup& group, float canvasAlpha,
                            bool linear, CanvasBatchedMesh& target, std::vector<UIVertex>& vertices,
                            std::vector<uint16_t>& indices)
{
    const CanvasBatch* first = batches.data() + group.firstBatch;
    std::vector<CanvasBatchBounds> bounds;
    // For a group that is too large the vertex writer is not run at all, so `vertices` may still
    // hold the previous group's data; `written` being false keeps that from being copied.
    const bool written = !CanvasMeshGroupTooLarge(batches, group) &&
                         WriteCanvasMeshVertices(first, group.batchCount, canvasAlpha, linear, vertices, bounds);
    if (written && target.mesh != nullptr)
    {
        Mesh& mesh = *target.mesh;
        CopyCanvasVerticesIntoMesh(mesh, vertices);
        mesh.SetSubMeshCount(group.batchCount, false);
        FillCanvasQuadIndices(static_cast<uint32_t>(vertices.size()), indices);
        size_t offset = 0;
        MinMaxBox meshBounds;
        for (size_t k = 0; k < group.batchCount; ++k)
        {
            // Whole quads only, six indices each: 10 vertices give 10 / 4 = 2 quads and 12
            // indices. With batches of 8 and 4 vertices, the first takes indices 0 to 11 and the
            // second the 6 that start at 12.
            const size_t count = static_cast<size_t>(first[k].vertexCount / 4) * 6;
            const size_t available = offset < indices.size() ? indices.size() - offset : 0;
            // Clamped so that a batch never reads past the end of the index list; one with nothing
            // left gets an empty submesh, which keeps submesh k paired with batch k.
            const size_t taken = std::min(count, available);
            mesh.SetIndices(taken != 0 ? indices.data() + offset : nullptr, taken, static_cast<int>(k),
                            kMeshTopologyTriangles, kSetIndices16Bit);
            offset += taken;
            // Placeholders add nothing to the mesh bounds, nor do batches whose box is still
            // inverted (min above max), meaning that no point was put in it.
            if (first[k].isRegular && !(bounds[k].min.x > bounds[k].max.x))
                meshBounds = MinMaxBox::Merge(meshBounds, MinMaxBox(bounds[k].min, bounds[k].max));
        }
        mesh.SetBounds(meshBounds.IsEmpty() ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) : AABB(meshBounds));
        mesh.MarkChannelsChanged(mesh.GetPresentChannels(), true);
    }
    const FastPropertyName mainTexture("_MainTex");
    for (size_t k = 0; k < group.batchCount; ++k)
    {
        const CanvasBatch& batch = first[k];
        // `batch.first` leads to an element pointer in the sorted list, hence the double
        // dereference; its first element supplies the material and texture for the whole batch.
        const CanvasElement& head = **batch.first;
        target.materialIds.push_back(batch.isRegular ? head.materialId : 0);
        target.isPlaceholder.push_back(batch.isRegular ? 0 : 1);
        std::unique_ptr<RendererPropertyBlock> block;
        if (batch.isRegular && head.textureId != 0)
        {
            if (Texture* texture = PPtr<Texture>(head.textureId).Get())
            {
                block = std::make_unique<RendererPropertyBlock>();
                block->AddTexture(mainTexture, texture->GetDimension(), texture->GetTextureID());
            }
        }
        // Pushed even when null, for a placeholder, an element without a texture or a texture that
        // does not resolve, so that the three lists keep equal lengths.
        target.textureBlocks.push_back(std::move(block));
    }
}
} // namespace

// Defaulted here rather than inline because destroying the unique_ptrs in `textureBlocks` needs
// the complete RendererPropertyBlock type.
CanvasBatchedMesh::CanvasBatchedMesh() = default;
CanvasBatchedMesh::~CanvasBatchedMesh() = default;
CanvasBatchedMesh::CanvasBatchedMesh(CanvasBatchedMesh&&) noexcept = default;
CanvasBatchedMesh& CanvasBatchedMesh::operator=(CanvasBatchedMesh&&) noexcept = default;

namespace CanvasBatchBuilder
{
// Replaces the contents of `meshes` with batches for `count` elements, keyed 0, 1, 2 and so on in
// group order. Apart from the map, it updates `warnedPartialQuadCount` on the elements, which
// carries the warning state from one call to the next.
void Build(const CanvasElement* elements, size_t count, CanvasBatchedMeshMap& meshes, float canvasAlpha)
{
    std::vector<int32_t> depths;
    ComputeCanvasElementDepths(elements, count, depths);
    // Must outlive `batches`, which refer to the element pointers stored here.
    std::vector<const CanvasElement*> sorted;
    SortCanvasElements(elements, count, depths, sorted);
    std::vector<CanvasBatch> batches;
    BuildCanvasBatches(sorted, batches);
    std::vector<CanvasMeshGroup> groups;
    PlanCanvasMeshes(batches, groups);
    // The vertex counts of drawn elements that newly end in a partial quad;
    // an element already warned about at its count stays quiet.
    std::vector<int32_t> partialQuadCounts;
    // A whole number of quads clears the memory, so an element going from 10 vertices to 12 and
    // back to 10 is warned about again, while one staying at 10 is reported once.
    for (size_t i = 0; i < count; ++i)
    {
        if (elements[i].vertexCount % 4 == 0)
            elements[i].warnedPartialQuadCount = 0;
    }
    for (const CanvasElement* element : sorted)
    {
        if (element->isNestedCanvas || element->vertexCount % 4 == 0 ||
            element->vertexCount == element->warnedPartialQuadCount)
            continue;
        element->warnedPartialQuadCount = element->vertexCount;
        partialQuadCounts.push_back(element->vertexCount);
    }

    // Needed before the loop below: it overwrites each entry's mesh pointer and appends to its
    // lists, so old meshes would be lost and old batches would shift the indices.
    ReleaseMeshes(meshes);
    const bool linear = ProjectColorSpace() == kCanvasLinearColorSpace;
    std::vector<UIVertex> vertices;
    std::vector<uint16_t> indices;
    int tooLarge = 0;
    for (size_t n = 0; n < groups.size(); ++n)
    {
        CanvasBatchedMesh& target = meshes[static_cast<int32_t>(n)];
        target.mesh = NewCanvasBatchedMesh();
        WriteCanvasBatchedMesh(batches, groups[n], canvasAlpha, linear, target, vertices, indices);
        if (CanvasMeshGroupTooLarge(batches, groups[n]))
            ++tooLarge;
    }
    // Logged once everything is written: a log handler may run script code
    // that destroys the canvas (its elements and meshes) or a renderer
    // (whose vertices the elements point at).
    const std::string tooMany =
        FormatString("Canvas element contains more than %d vertices. This is not supported", kCanvasMaxMeshVertices);
    for (int i = 0; i < tooLarge; ++i)
        ErrorString(tooMany);
    for (const int32_t vertexCount : partialQuadCounts)
    {
        WarningString(FormatString(
            "Canvas element vertex count %d is not a multiple of 4: its trailing partial quad is not drawn", vertexCount));
    }
}

// Destroys the meshes but keeps the map entries, emptied. When a later Build makes fewer groups,
// the surplus entries simply stay with a null mesh and empty lists.
void ReleaseMeshes(CanvasBatchedMeshMap& meshes)
{
    for (auto& entry : meshes)
    {
        CanvasBatchedMesh& batched = entry.second;
        if (batched.mesh != nullptr)
            DestroyObjectImmediate(batched.mesh);
        batched.mesh = nullptr;
        batched.materialIds.clear();
        batched.textureBlocks.clear();
        batched.isPlaceholder.clear();
    }
}

size_t CountBatches(const CanvasBatchedMeshMap& meshes)
{
    size_t total = 0;
    for (const auto& entry : meshes)
        total += entry.second.GetBatchCount();
    return total;
}
} // namespace CanvasBatchBuilder
