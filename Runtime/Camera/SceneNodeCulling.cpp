#include "Runtime/Camera/SceneNodeCulling.h"
#include <cmath>
#include <cstring>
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

namespace
{
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

// The planes as columns of four, padded with planes that keep every box,
// so that one box is tested against all of them at once.
struct PlaneColumns
{
    static const int kGroups = 2;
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
            d[g][lane] = used ? planes[k].GetDistance() : 1.0F;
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
            const Float4 distance = nx[g] * cx + ny[g] * cy + nz[g] * cz + d[g];
            const Float4 radius = ax[g] * ex + ay[g] * ey + az[g] * ez;
            const Int4 behind = (distance + radius) < Float4{0, 0, 0, 0};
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
    const PlaneColumns planes(parameters.cullingPlanes, columns ? planeCount : 0);
    for (int listIndex = 0; listIndex < kCullingListCount; ++listIndex)
    {
        const RendererList& renderers = parameters.renderers[listIndex];
        IndexList& output = outputs[listIndex];
        int32_t count = 0;
        if (columns && output.capacity >= renderers.count)
        {
            // Every index is written and the count moves only for kept boxes.
            for (int32_t i = 0; i < renderers.count; ++i)
            {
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
