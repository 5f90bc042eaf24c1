#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Camera/DeviceViewUtility.h"

bool IsNodeVisible(const SceneNode& node, const AABB& bounds, const CullingParameters& parameters)
{
    const uint32_t layer = node.layer & 31U;
    if ((parameters.cullingMask & (1U << layer)) == 0)
        return false;
    if (node.renderer == nullptr || node.removalPending != 0)
        return false;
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
        if (distance == 0.0F)
            return true;
        const Vector3f offset = bounds.GetCenter() - parameters.position;
        return Dot(offset, offset) <= distance * distance;
    }
    if (parameters.layerCullType == kLayerCullPlanar)
    {
        const Plane limit(parameters.cullingPlanes[kClipPlaneFar].GetNormal(), distance);
        return AABBInsidePlanes(bounds, &limit, 1);
    }
    return true;
}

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

void CullNodesFrustum(const CullingParameters& parameters, IndexList outputs[kCullingListCount])
{
    for (int listIndex = 0; listIndex < kCullingListCount; ++listIndex)
    {
        const RendererList& renderers = parameters.renderers[listIndex];
        IndexList& output = outputs[listIndex];
        int32_t count = 0;
        for (int32_t i = 0; i < renderers.count && count < output.capacity; ++i)
        {
            if (AABBInsidePlanes(renderers.bounds[i], parameters.cullingPlanes, parameters.cullingPlaneCount))
                output.indices[count++] = i;
        }
        output.count = count;
        FilterVisibleNodes(output, renderers.nodes, renderers.bounds, parameters);
    }
}
