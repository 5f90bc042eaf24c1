/*
 * Finds which scene nodes a camera or a shadow-casting light needs, as lists of indices into the
 * renderer lists. Each path first makes a coarse list, from the culling planes or from occlusion
 * queries, and then has FilterVisibleNodes drop nodes by layer, LOD and layer distance. List 0
 * holds the static renderers, whose indices are also the occlusion kit's object numbers; the
 * dynamic lists are tested by their boxes. Both occlusion paths turn to CullNodesFrustum when
 * occlusion cannot answer. The output index arrays belong to the caller, and their capacity bounds
 * what is written.
 */
#include "Runtime/Camera/SceneNodeCulling.h"
#include <cmath>
#include <cstring>
#include "Runtime/Core/Geometry.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Memory.h"

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    // The mask keeps the shift below 32 bits and the index inside the per-layer distances.
    const uint32_t layer = node.layer & 31U;
    if ((parameters.cullingMask & (1U << layer)) == 0)
        return false;
    if (node.renderer == nullptr || node.removalPending != 0)
        return false;
    // A mask of 0 means the node takes no part in LOD selection. Otherwise it needs a bit in
    // common with its group's selected mask: node mask 2 against selected mask 1 is hidden. A
    // group index past the end of the masks selects nothing, so the node is hidden as well.
    if (node.lodMask != 0)
    {
        const uint8_t selected = node.lodGroupIndex < static_cast<uint32_t>(parameters.lodMaskCount)
                                     ? parameters.lodMasks[node.lodGroupIndex]
                                     : 0;
        if ((selected & node.lodMask) == 0)
            return false;
    }
    const float distance = parameters.layerCullDistances[layer];
    if (parameters.layerCullType == kLayerCullSpherical)
    {
        // Here 0 means no limit for the layer; the planar kind below has no such exception.
        if (distance == 0.0F)
            return true;
        // Only the box centre counts, not its size, and squares are compared to save a root. With
        // distance 50, a centre offset by (30, 40, 0) gives 2500 <= 2500 and stays.
        const Vector3f offset = bounds.GetCenter() - parameters.position;
        return Dot(offset, offset) <= distance * distance;
    }
    if (parameters.layerCullType == kLayerCullPlanar)
    {
        // The limit is a plane parallel to the far plane, so the layer's value serves as that
        // plane's distance term and not as a range from the camera.
        const Plane limit(parameters.cullingPlanes[kClipPlaneFar].GetNormal(), distance);
        return AABBInsidePlanes(bounds, &limit, 1);
    }
    return true;
}

// Compacts the list in place and keeps its order. This works because kept never passes i: [2, 5,
// 7] with 5 hidden becomes [2, 7] and count 2, and what lies beyond the count is stale.
void FilterVisibleNodes(IndexList& list, const SceneNode* nodes, const AABB* bounds, const CullingParameters& parameters)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
    {
        const int32_t index = list.indices[i];
        if (IsNodeVisible(nodes[index], bounds[index], parameters))
            list.indices[kept++] = index;
    }
    list.count = kept;
}

namespace
{
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The planes as columns of four, padded with planes that keep every box,
// so that one box is tested against all of them at once.
struct PlaneColumns
{
    static const int kGroups = 2;
    // Eight planes fit; a larger set has to go through AABBInsidePlanes instead.
    static const int kWidth = 4 * kGroups;
    Float4 nx[kGroups], ny[kGroups], nz[kGroups], d[kGroups];
    Float4 ax[kGroups], ay[kGroups], az[kGroups];

    PlaneColumns(const Plane* planes, int count)
    {
        for (int k = 0; k < kWidth; ++k)
        {
            const int g = k / 4, lane = k % 4;
            const bool used = k < count;
            const Vector3f n = used ? planes[k].GetNormal() : Vector3f(0, 0, 0);
            nx[g][lane] = n.x;
            ny[g][lane] = n.y;
            nz[g][lane] = n.z;
            // An unused lane has a zero normal and distance 1, so any finite box gives 1 there and
            // is never behind.
            d[g][lane] = used ? planes[k].GetDistance() : 1.0F;
            // The absolute normal times the extent is how far the box reaches along the normal,
            // whichever corner that is.
            ax[g][lane] = std::fabs(n.x);
            ay[g][lane] = std::fabs(n.y);
            az[g][lane] = std::fabs(n.z);
        }
    }

    // Not wholly behind any plane (a box touching a plane from behind stays).
    bool Keeps(const AABB& box) const
    {
        const Vector3f& c = box.m_Center;
        const Vector3f& e = box.m_Extent;
        const Float4 cx = {c.x, c.x, c.x, c.x}, cy = {c.y, c.y, c.y, c.y}, cz = {c.z, c.z, c.z, c.z};
        const Float4 ex = {e.x, e.x, e.x, e.x}, ey = {e.y, e.y, e.y, e.y}, ez = {e.z, e.z, e.z, e.z};
        // The side planes reject most boxes: the rest is tested only for
        // those they keep.
        for (int g = 0; g < kGroups; ++g)
        {
            // For normal (1, 0, 0) and plane distance 0, a box with centre x -3 and extent 2 gives
            // -3 + 2 = -1 and is rejected; with centre x -2 the sum is 0 and it stays. A NaN sum
            // compares false, so a box with bad bounds is kept.
            const Float4 distance = nx[g] * cx + ny[g] * cy + nz[g] * cz + d[g];
            const Float4 radius = ax[g] * ex + ay[g] * ey + az[g] * ez;
            const Int4 behind = (distance + radius) < Float4{0, 0, 0, 0};
            // The comparison sets a lane to all ones where it holds and to zero elsewhere, so the
            // 16 bytes read as two integers are non-zero when at least one plane rejects the box.
            uint64_t halves[2];
            std::memcpy(halves, &behind, sizeof(halves));
            if ((halves[0] | halves[1]) != 0)
                return false;
        }
        return true;
    }
};
} // namespace

void CullNodesFrustum(const CullingParameters& parameters, IndexList outputs[kCullingListCount])
{
    const int planeCount = parameters.cullingPlaneCount;
    const bool columns = planeCount <= PlaneColumns::kWidth;
    // With too many planes the columns are filled with padding only and stay unused.
    const PlaneColumns planes(parameters.cullingPlanes, columns ? planeCount : 0);
    for (int listIndex = 0; listIndex < kCullingListCount; ++listIndex)
    {
        const RendererList& renderers = parameters.renderers[listIndex];
        IndexList& output = outputs[listIndex];
        int32_t count = 0;
        // The loop below writes before it knows whether the box is kept, so it needs room for
        // every renderer; a smaller output takes the checked loop.
        if (columns && output.capacity >= renderers.count)
        {
            // Every index is written and the count moves only for kept boxes.
            for (int32_t i = 0; i < renderers.count; ++i)
            {
                // count is at most i here, so the write stays in bounds. A rejected index is
                // overwritten by the next one, which spares a branch per box.
                output.indices[count] = i;
                count += planes.Keeps(renderers.bounds[i]) ? 1 : 0;
            }
        }
        else
        {
            for (int32_t i = 0; i < renderers.count && count < output.capacity; ++i)
            {
                if (AABBInsidePlanes(renderers.bounds[i], parameters.cullingPlanes, planeCount))
                    output.indices[count++] = i;
            }
        }
        output.count = count;
        FilterVisibleNodes(output, renderers.nodes, renderers.bounds, parameters);
    }
}

void SetOcclusionCamera(const CullingParameters& parameters, OcclusionKit::Camera& camera)
{
    OcclusionKit::InitCamera(camera);
    const float position[3] = {parameters.position.x, parameters.position.y, parameters.position.z};
    OcclusionKit::SetCameraTransform(camera, parameters.worldToClip.m_Data, position, 0, true);
    // The clip matrix already carries the standard planes, so only those after the first
    // kClipPlaneCount are handed over, each as normal x, y, z and distance.
    const int extra = parameters.cullingPlaneCount - kClipPlaneCount;
    if (extra > 0)
    {
        float planes[CullingParameters::kMaxPlanes * 4];
        for (int i = 0; i < extra; ++i)
        {
            const Plane& plane = parameters.cullingPlanes[kClipPlaneCount + i];
            planes[4 * i + 0] = plane.GetNormal().x;
            planes[4 * i + 1] = plane.GetNormal().y;
            planes[4 * i + 2] = plane.GetNormal().z;
            planes[4 * i + 3] = plane.GetDistance();
        }
        OcclusionKit::SetCameraUserClipPlanes(camera, planes, extra);
    }
}

void CullNodesWithOcclusion(CullingParameters& parameters, IndexList outputs[kCullingListCount],
                            OcclusionVisibility& visibility)
{
    OcclusionKit::Camera camera;
    SetOcclusionCamera(parameters, camera);
    OcclusionKit::SetQueryExtraData(parameters.occlusionQuery, parameters.queryInput);
    const int status = OcclusionKit::QueryPortalVisibility(parameters.occlusionQuery, parameters.occlusionQueryFlags | 2,
                                                           visibility.Record(), camera, 0, 0, 1, 0.0F, -1.0F);
    // The kit has no answer for this camera position. Both flags are cleared in the caller's
    // parameters, so code that reads them afterwards does not count on occlusion results, and
    // plain frustum culling fills the lists.
    if (status == OcclusionKit::kStatusOutsideClusters)
    {
        parameters.useOcclusionCulling = false;
        parameters.useOcclusionForShadows = false;
        CullNodesFrustum(parameters, outputs);
        return;
    }
    // List 0 is the kit's list: static node i is object i.
    OcclusionKit::IndexList& objects = visibility.Objects();
    const RendererList& statics = parameters.renderers[kStaticRenderers];
    outputs[kStaticRenderers].count = std::min(OcclusionKit::GetIndexListSize(objects), statics.count);
    FilterVisibleNodes(outputs[kStaticRenderers], statics.nodes, statics.bounds, parameters);
    // The filter shortened the list, so the kit's own size is set to match.
    OcclusionKit::SetIndexListSize(objects, outputs[kStaticRenderers].count);

    // The dynamic boxes are tested against the occlusion buffer, so this part has to come after
    // the portal query.
    const OcclusionKit::OcclusionBuffer* buffer = visibility.Buffer();
    for (int listIndex = kDynamicRenderers; listIndex < kCullingListCount; ++listIndex)
    {
        const RendererList& renderers = parameters.renderers[listIndex];
        IndexList& output = outputs[listIndex];
        int32_t count = 0;
        for (int32_t i = 0; i < renderers.count && count < output.capacity; ++i)
        {
            const Vector3f minimum = renderers.bounds[i].GetMin();
            const Vector3f maximum = renderers.bounds[i].GetMax();
            const float boxMin[3] = {minimum.x, minimum.y, minimum.z};
            const float boxMax[3] = {maximum.x, maximum.y, maximum.z};
            if (OcclusionKit::IsBoxVisible(buffer, boxMin, boxMax, 0) != 0)
                output.indices[count++] = i;
        }
        output.count = count;
        FilterVisibleNodes(output, renderers.nodes, renderers.bounds, parameters);
    }
}

// The 15 spare bytes pay for rounding the start up to a multiple of 16: ten indices ask for 55
// bytes, and even an address that moves by 15 leaves the 40 needed. A negative count is taken as
// 0.
ShadowCasterIndexScratch::ShadowCasterIndexScratch(int32_t count)
{
    const size_t bytes = 4 * static_cast<size_t>(count > 0 ? count : 0) + 15;
    void* base = m_Stack;
    if (bytes > static_cast<size_t>(kStackBytes))
    {
        m_Heap = ORVEL_MALLOC(kMemTempAlloc, bytes);
        base = m_Heap;
    }
    const uintptr_t address = reinterpret_cast<uintptr_t>(base);
    m_Indices = reinterpret_cast<int32_t*>((address + 15) & ~static_cast<uintptr_t>(15));
}

ShadowCasterIndexScratch::~ShadowCasterIndexScratch()
{
    if (m_Heap != nullptr)
        ORVEL_FREE(kMemTempAlloc, m_Heap);
}

void CullShadowCastersWithOcclusion(const CullingParameters& parameters, IndexList outputs[kCullingListCount])
{
    // The dynamic results are appended at the end through these counts, so they must start at 0.
    for (int l = 0; l < kCullingListCount; ++l)
        outputs[l].count = 0;
    const CameraCullOutput* camera = parameters.cameraVisibility;
    // The shadow query builds on what the camera's own occlusion pass recorded; without that
    // record or the occlusion data, only the planes are left to test.
    if (camera == nullptr || camera->occlusionVisibility == nullptr || parameters.occlusionData == nullptr)
    {
        CullNodesFrustum(parameters, outputs);
        return;
    }
    // Lists 1 to 4 numbered one after another.
    int32_t starts[kCullingListCount] = {};
    // Numbering goes by capacity, not by renderer count, so each slot of an output list has its
    // own number. Capacities 3, 0, 5 and 2 give the starts 0, 3, 3 and 8 and a total of 10.
    int32_t dynamicCount = 0;
    for (int l = kDynamicRenderers; l < kCullingListCount; ++l)
    {
        starts[l] = dynamicCount;
        dynamicCount += outputs[l].capacity;
    }
    int32_t visibleCount = 0;
    for (int l = kDynamicRenderers; l < kCullingListCount; ++l)
        visibleCount += camera->visibleIndices[l].count;
    // The extra bytes keep the request above zero when there are no dynamic renderers. A box takes
    // 24 bytes: six floats, minimum then maximum.
    int32_t* visible = static_cast<int32_t*>(ORVEL_MALLOC(kMemTempAlloc, 4 * static_cast<size_t>(visibleCount) + 4));
    float* corners = static_cast<float*>(ORVEL_MALLOC(kMemTempAlloc, 24 * static_cast<size_t>(dynamicCount) + 24));
    void* block = ORVEL_MALLOC(kMemTempAlloc, OcclusionKit::kShadowCullerBlockSize);
    // Running out of temporary memory costs precision, not the shadows: the frustum result is used
    // instead.
    if (visible == nullptr || corners == nullptr || block == nullptr)
    {
        ORVEL_FREE(kMemTempAlloc, visible);
        ORVEL_FREE(kMemTempAlloc, corners);
        ORVEL_FREE(kMemTempAlloc, block);
        CullNodesFrustum(parameters, outputs);
        return;
    }
    int32_t v = 0;
    for (int l = kDynamicRenderers; l < kCullingListCount; ++l)
    {
        const IndexList& seen = camera->visibleIndices[l];
        // The camera's indices are local to their list; adding the start puts them in the common
        // numbering.
        for (int32_t i = 0; i < seen.count; ++i)
            visible[v++] = starts[l] + seen.indices[i];
        const RendererList& renderers = parameters.renderers[l];
        for (int32_t i = 0; i < renderers.count && i < outputs[l].capacity; ++i)
        {
            const Vector3f minimum = renderers.bounds[i].GetMin();
            const Vector3f maximum = renderers.bounds[i].GetMax();
            float* box = corners + 6 * static_cast<size_t>(starts[l] + i);
            box[0] = minimum.x, box[1] = minimum.y, box[2] = minimum.z;
            box[3] = maximum.x, box[4] = maximum.y, box[5] = maximum.z;
        }
        // Slots without a renderer still have a number, so their boxes are zeroed instead of being
        // left uninitialised. Results for them are dropped further down.
        for (int32_t i = renderers.count; i < outputs[l].capacity; ++i)
        {
            float* box = corners + 6 * static_cast<size_t>(starts[l] + i);
            std::memset(box, 0, 6 * sizeof(float));
        }
    }
    ShadowCasterIndexScratch scratch(dynamicCount);

    OcclusionKit::IndexList statics;
    // The kit writes the static casters straight into the output array, so afterwards only the
    // count has to be taken over.
    OcclusionKit::ConstructIndexList(statics, outputs[kStaticRenderers].indices, 0, outputs[kStaticRenderers].capacity);
    OcclusionKit::IndexList dynamics;
    OcclusionKit::ConstructIndexList(dynamics, scratch.Indices(), 0, dynamicCount);
    OcclusionKit::IndexList visibleDynamic;
    OcclusionKit::ConstructIndexList(visibleDynamic, visible, visibleCount, visibleCount);

    OcclusionKit::SetQueryExtraData(parameters.occlusionQuery, parameters.queryInput);
    const float towardLight[3] = {parameters.lightDirection.x, parameters.lightDirection.y, parameters.lightDirection.z};
    // The culler is built inside block and is given the corner and visible arrays, so all three
    // are freed only after both queries and the sorting back.
    const OcclusionKit::ShadowCuller* culler =
        OcclusionKit::ConstructShadowCuller(block, OcclusionKit::kShadowCullerBlockSize, parameters.occlusionData,
                                            camera->occlusionVisibility->Record(), towardLight, corners, dynamicCount,
                                            visibleDynamic);
    OcclusionKit::QueryStaticShadowCasters(parameters.occlusionQuery, culler, statics, 0, 1);
    outputs[kStaticRenderers].count = std::min(OcclusionKit::GetIndexListSize(statics), parameters.renderers[kStaticRenderers].count);
    OcclusionKit::QueryDynamicShadowCasters(parameters.occlusionQuery, culler, dynamics, corners, dynamicCount);

    // Back to the lists: each index to the list with the highest start not above it.
    for (int32_t r = 0; r < OcclusionKit::GetIndexListSize(dynamics); ++r)
    {
        const int32_t index = scratch.Indices()[r];
        int list = kDynamicRenderers;
        // With the starts 0, 3, 3 and 8 from capacities 3, 0, 5 and 2, index 4 is below 8 and
        // lands in the third dynamic list as local index 1.
        for (int l = kCullingListCount - 1; l >= kDynamicRenderers; --l)
        {
            if (starts[l] <= index && outputs[l].capacity > 0)
            {
                list = l;
                break;
            }
        }
        IndexList& output = outputs[list];
        const int32_t local = index - starts[list];
        // Drops the numbers of padded slots and keeps the list within its capacity.
        if (local < parameters.renderers[list].count && output.count < output.capacity)
            output.indices[output.count++] = local;
    }
    // The queries know nothing of layers, LOD or pending removal, so every list, the static one
    // included, still goes through the node filter.
    for (int l = 0; l < kCullingListCount; ++l)
        FilterVisibleNodes(outputs[l], parameters.renderers[l].nodes, parameters.renderers[l].bounds, parameters);
    ORVEL_FREE(kMemTempAlloc, visible);
    ORVEL_FREE(kMemTempAlloc, corners);
    ORVEL_FREE(kMemTempAlloc, block);
}
