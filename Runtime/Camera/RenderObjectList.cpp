/*
 * Turns a camera's visible nodes into draw entries, one for each material slot that is not left
 * out, and splits them into an opaque and a transparent list by render queue. Distances are worked
 * out once per node; each slot then picks its subshader first, because the queue under a
 * replacement shader can depend on that choice. Entries come out in cull order, unsorted, and
 * point back into the cull output, which must outlive them.
 */
#include "Runtime/Camera/RenderObjectList.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The subshader of the replacement shader a slot draws with: -1 without a
// replacement, -2 when the slot is left out.
const int kSkipSlot = -2;

int ChooseReplacementSubShader(const CameraCullOutput& output, Shader* materialShader)
{
    if (output.replacementShader == nullptr)
        return -1;
    if (!output.hasReplacementTag)
        return 0;
    const Teolin::ParsedShader* parsed = materialShader != nullptr ? materialShader->GetParsedShader() : nullptr;
    const int32_t tagValue = parsed != nullptr ? parsed->GetTag(output.replacementTag, false) : -1;
    if (tagValue == -1)
        return kSkipSlot;
    const int index = output.replacementShader->FindSubShaderWithTag(output.replacementTag, tagValue);
    // A miss becomes -2 here, since a plain -1 would read as "no replacement" and the slot would
    // be drawn after all.
    return index < 0 ? kSkipSlot : index;
}

int ChooseQueue(const CameraCullOutput& output, const Material& material, int subShaderIndex)
{
    // A custom queue wins even over a replacement shader's. The subshader index matters only under
    // a replacement, where skipped slots are already gone and it is 0 or more.
    if (material.GetCustomRenderQueue() >= 0)
        return material.GetCustomRenderQueue();
    if (output.replacementShader != nullptr)
    {
        const Teolin::ParsedShader* parsed = output.replacementShader->GetParsedShader();
        return parsed != nullptr ? parsed->GetSubShaderQueue(subShaderIndex) : 2000;
    }
    return material.GetRenderQueue();
}

// The list keeps a queue in 16 bits: a queue past that range (a damaged
// material or shader tag) stays at its end instead of wrapping to the other
// side of the opaque/transparent split.
int16_t ListQueue(int queue)
{
    // 40000 becomes 32767 and stays transparent; a bare cast would give -25536 and put the object
    // among the opaque ones.
    return static_cast<int16_t>(std::clamp(queue, static_cast<int>(std::numeric_limits<int16_t>::min()),
                                           static_cast<int>(std::numeric_limits<int16_t>::max())));
}
} // namespace

void BuildRenderObjectLists(const RenderObjectView& view, const CameraCullOutput& output, RenderObjectList& opaque,
                            RenderObjectList& transparent)
{
    opaque.clear();
    transparent.clear();
    for (const VisibleNode& node : output.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        const float invScale = node.transform.invScale;
        if (renderer == nullptr || !std::isfinite(invScale))
            continue;
        const Vector3f center = node.transform.worldAABB.GetCenter();
        // Only the third row of the view matrix is needed for the centre's view-space z, which
        // viewDepth later negates: -10 becomes a depth of 10.
        const float z = view.viewMatrix.Get(2, 0) * center.x + view.viewMatrix.Get(2, 1) * center.y +
                        view.viewMatrix.Get(2, 2) * center.z + view.viewMatrix.Get(2, 3);
        const Vector3f offset = center - view.cameraPosition;
        // Both forms shrink with distance: a centre 10 units straight ahead gives -10 in an
        // orthographic view and -100 in perspective, where the squared length keeps the order
        // without a square root.
        const float sortBase = view.orthographic ? z : -(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
        // A positive fudge makes the object count as farther; in perspective it is taken from a
        // squared distance, so 5 turns -100 into -105.
        const float sortDistance = sortBase - renderer->GetSortingFudge();
        const int32_t staticBatchId = renderer->GetStaticBatchMeshId();

        const int slotCount = renderer->GetMaterialCount();
        for (int slot = 0; slot < slotCount; ++slot)
        {
            Material* material = renderer->GetMaterial(slot).Get();
            if (material == nullptr)
                material = Material::GetEmptySlotMaterial();
            if (material == nullptr)
                continue;
            Shader* materialShader = material->GetShader();
            const int subShader = ChooseReplacementSubShader(output, materialShader);
            if (subShader == kSkipSlot)
                continue;
            RenderObject object;
            object.material = material;
            object.queue = ListQueue(ChooseQueue(output, *material, subShader));
            object.subsetIndex = static_cast<uint16_t>(renderer->GetSubsetIndex(slot));
            object.subShaderIndex = static_cast<int16_t>(subShader);
            object.materialIndex = static_cast<uint16_t>(slot);
            object.lightmapIndex = renderer->GetLightmapIndex();
            object.distanceSortingOrder = static_cast<uint16_t>(renderer->GetDistanceSortingOrder());
            object.staticBatchId = staticBatchId;
            object.sortDistance = sortDistance;
            object.viewDepth = -z;
            object.visibleNode = &node;
            object.shader = output.replacementShader != nullptr ? output.replacementShader : materialShader;
            object.sortingKey = static_cast<int32_t>(renderer->GetSortingKey());
            (object.queue > kLastOpaqueQueue ? transparent : opaque).push_back(object);
        }
    }
}
