// The camera's light cull: the registry's lights that the camera can see,
// in runs by kind, with their bounds, screen rectangles and fades; and the
// per-renderer lists of the culled lights that reach each renderer.
#include "Runtime/Camera/LightCulling.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightInternal.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Carries a spot or point light through the cull as a bounding sphere around its world position.
// CullCameraLights sorts these by the camera's planes into an inside and a fading list, the
// occlusion test may shorten the inside list, and a light with nothing in front of the clip plane
// moves over to the fading list. FillLocal turns those that remain into CulledLight entries.
// Renderer lists store indices into that result, so its order must not change once
// CollectRendererLightIndices has run.
struct LocalLight
{
    Light* light = nullptr;
    Vector3f center = Vector3f(0, 0, 0);
    // Range for a point light; for a spot light range times secant, the distance from the apex to
    // the rim of the cone.
    float radius = 0.0F;
    float fade = 1.0F;
};

// A cull's working lists live on the thread's temporary stack, not the heap.
template<class T>
using CullList = std::vector<T, LabelledAllocator<T, kMemTempAlloc>>;

// Lights inside the frustum whose box the camera's occlusion buffer hides,
// or that the occlusion data says reach no visible cluster, are dropped.
void KeepLightsTheOcclusionDataSees(const CullingParameters& parameters, CullList<LocalLight>& inside)
{
    // Without occlusion results for this camera the list is left as it was, so every light inside
    // the frustum stays.
    const CameraCullOutput* cull = parameters.cameraVisibility;
    if (cull == nullptr || cull->occlusionVisibility == nullptr || inside.empty())
        return;
    const OcclusionVisibility& visibility = *cull->occlusionVisibility;
    CullList<int32_t> kept;
    // Four floats for every light, hidden ones included, because the indices in kept refer to
    // positions in inside and the query must find sphere i at offset 4 * i.
    CullList<float> spheres;
    kept.reserve(inside.size());
    spheres.reserve(inside.size() * 4);
    for (size_t i = 0; i < inside.size(); ++i)
    {
        const LocalLight& light = inside[i];
        spheres.insert(spheres.end(), {light.center.x, light.center.y, light.center.z, light.radius});
        const float boxMin[3] = {light.center.x - light.radius, light.center.y - light.radius, light.center.z - light.radius};
        const float boxMax[3] = {light.center.x + light.radius, light.center.y + light.radius, light.center.z + light.radius};
        if (OcclusionKit::IsBoxVisible(visibility.Buffer(), boxMin, boxMax, 0) != 0)
            kept.push_back(static_cast<int32_t>(i));
    }
    OcclusionKit::IndexList list;
    // The list works directly on kept's storage: the loop below takes the new size from the list
    // but reads the surviving indices from kept. So kept must not grow or be reallocated between
    // here and that loop.
    OcclusionKit::ConstructIndexList(list, kept.data(), static_cast<int32_t>(kept.size()), static_cast<int32_t>(kept.size()));
    OcclusionKit::QueryLightVisibility(parameters.occlusionQuery, list, 0, spheres.data(),
                                       static_cast<int32_t>(inside.size()), visibility.Clusters());
    CullList<LocalLight> visible;
    visible.reserve(static_cast<size_t>(OcclusionKit::GetIndexListSize(list)));
    for (int32_t i = 0; i < OcclusionKit::GetIndexListSize(list); ++i)
        visible.push_back(inside[static_cast<size_t>(kept[static_cast<size_t>(i)])]);
    inside.swap(visible);
}

// Inverts the cached world-to-light matrix. If it has no inverse, the result is a plain
// translation to the light's position, so a spot light is then treated as unrotated instead of
// using an unset matrix.
Matrix4x4f LightToWorldNoScale(const Light& light)
{
    Matrix4x4f lightToWorld;
    if (!light.GetWorldToLightMatrix().InvertAffine(lightToWorld))
        lightToWorld.MakeTranslation(light.GetWorldPosition());
    return lightToWorld;
}

// The box as centre and extent, the extent rounded up until it reaches both
// corners: a long spot light's box is far larger than its apex's distance
// from the centre (a range of 1e10 would leave the apex 4 units outside).
AABB CoveringAABB(const MinMaxBox& box)
{
    AABB bounds(box);
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        const float center = bounds.m_Center[i];
        float& extent = bounds.m_Extent[i];
        // Each step moves the extent to the next larger float, so the box grows by no more than
        // rounding requires. Comparisons with NaN are false, so a NaN box ends the loop at once.
        while (center - extent > box.m_Min[i] || center + extent < box.m_Max[i])
            extent = std::nextafter(extent, inf);
    }
    return bounds;
}

// A spot light's frustum in the space of a renderer's world matrix. The far
// plane comes from a projection whose near distance is a fixed share of the
// range, which keeps that plane's depth precise. That near distance grows with
// the range (10 units at a range of 1e6, where objects are fully lit), so the
// near plane is taken from a projection at the shortest near distance: a near
// plane loses no precision to a distant far one.
void ComputeSpotFrustumPlanes(const Light& light, const Matrix4x4f& worldMatrix, Plane planes[kClipPlaneCount])
{
    const float shortestNear = 1e-4F;
    const float range = light.GetRange();
    // A range of 5 gives 5e-5, which is raised to 1e-4; a range of 1000 gives 0.01 and needs the
    // second projection below.
    const float nearForFar = std::max(range * 1e-5F, shortestNear);
    Matrix4x4f flip;
    flip.MakeScale(Vector3f(1.0F, 1.0F, -1.0F));
    Matrix4x4f projection;
    projection.MakePerspectiveFromCotangent(light.GetSpotCotangent(), nearForFar, range);
    // Read from the right: renderer space to world, to light space, z mirrored, then projected.
    // Because the renderer's matrix is included, the planes come out in its local space and can be
    // tested against its local bounds.
    ComputeClipPlanes(projection * flip * light.GetWorldToLightMatrix() * worldMatrix, planes);
    // The exact comparison is sound because std::max returns shortestNear itself when it wins; the
    // near plane is then already the one wanted.
    if (nearForFar == shortestNear)
        return;
    Plane fromApex[kClipPlaneCount];
    projection.MakePerspectiveFromCotangent(light.GetSpotCotangent(), shortestNear, range);
    ComputeClipPlanes(projection * flip * light.GetWorldToLightMatrix() * worldMatrix, fromApex);
    // Only the near plane is replaced; the far plane keeps the precision of the first projection.
    planes[kClipPlaneNear] = fromApex[kClipPlaneNear];
}

// Fills an entry for a light that reaches everywhere: infinite bounds, the whole screen as
// rectangle, full fade. Shadows are marked as cast whatever the shadow distance, unlike in
// FillLocal. The caller reuses one CulledLight, so it is reset first and no value of the previous
// light survives.
void FillDirectional(Light& light, CulledLight& out)
{
    out = CulledLight();
    out.light = &light;
    out.lightID = light.GetInstanceID();
    out.castsShadows = true;
    out.onScreen = true;
    out.lightmapMode = light.GetEffectiveLightmapMode();
    out.cullingMask = light.GetCullingMask();
    const float inf = std::numeric_limits<float>::infinity();
    out.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
    out.screenRect = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
    out.hasCookie = light.GetCookie() != nullptr ? 1 : 0;
    out.renderMode = light.GetRenderMode();
    out.type = light.GetType();
    out.offScreen = false;
    out.fade = 1.0F;
}

// Fills an entry for a spot or point light, then applies the tests that can still take away its
// shadows or its screen rectangle. These tests change onScreen and screenRect but not offScreen,
// and the caller counts the light either way, so an entry in an on-screen run can end up with
// onScreen false.
void FillLocal(const LocalLight& local, bool onScreen, const Rectf& rect, const LightCullState& state,
               bool shadowsPossible, CulledLight& out)
{
    Light& light = *local.light;
    out = CulledLight();
    out.light = &light;
    out.lightID = light.GetInstanceID();
    out.onScreen = onScreen;
    out.screenRect = rect;
    out.fade = local.fade;
    out.offScreen = !onScreen;
    out.lightmapMode = light.GetEffectiveLightmapMode();
    out.cullingMask = light.GetCullingMask();
    out.hasCookie = light.GetCookie() != nullptr ? 1 : 0;
    out.renderMode = light.GetRenderMode();
    out.type = light.GetType();

    const Vector3f& n = state.forward;
    // With this offset, Dot(n, p) + d is the depth of p in front of the camera along its view
    // direction, negative behind it.
    const float d = -Dot(n, state.position);
    const Vector3f& c = local.center;
    const float r = local.radius;
    const float t = Dot(n, c) + d;
    float nearDepth = t - r;
    const float nearClip = state.nearClip;
    const float farClip = state.farClip;
    if (light.GetType() == kLightPoint)
    {
        out.bounds = AABB(c, Vector3f(r, r, r));
        // Both tests lean towards reporting an intersection, with the radius padded by 27% and the
        // planes moved by 0.1%. With a near plane at 0.3, a light at depth 12 with range 10 gives
        // 12 - 12.7 = -0.7 and counts as touching it, though its sphere starts at depth 2. They
        // are one-sided: a sphere wholly behind the near plane passes the first as well.
        out.intersectsNear = nearClip * 1.001F >= t - 1.27F * r;
        out.intersectsFar = farClip * 0.999F <= t + 1.27F * r;
    }
    else
    {
        Vector3f points[5];
        // Point 0 is the apex and points 1 to 4 are the corners of the far end.
        SpotLightPyramidPoints(LightToWorldNoScale(light), points, light.GetRange(), light.GetSpotCotangent());
        float minD = std::numeric_limits<float>::infinity();
        float maxD = -std::numeric_limits<float>::infinity();
        MinMaxBox box;
        for (const Vector3f& p : points)
        {
            const float depth = Dot(n, p) + d;
            minD = std::min(minD, depth);
            maxD = std::max(maxD, depth);
            box.Encapsulate(p);
        }
        out.intersectsNear = nearClip * 1.001F >= minD;
        out.intersectsFar = farClip * 0.999F <= maxD;
        // Sphere and pyramid each give a lower limit for the depth, and the larger one is closer
        // to the truth. A 30 degree spot light of range 10 at depth 20, shining away from the
        // camera, has a sphere starting at about 9.65 but a pyramid starting at 20.
        nearDepth = std::max(nearDepth, minD);
        // The whole light lies beyond the far plane, so it gets an empty rectangle but keeps its
        // place in the list.
        if (farClip < nearDepth)
        {
            out.onScreen = false;
            out.screenRect = Rectf(0, 0, 0, 0);
        }
        out.bounds = CoveringAABB(box);
    }

    // The nearest depth decides, so a light that only partly reaches into the shadow distance may
    // still cast shadows.
    if (nearDepth >= state.shadowDistance)
        out.castsShadows = false;
    else
    {
        out.castsShadows = shadowsPossible;
        if (shadowsPossible && state.shadowCullSphereEnabled)
        {
            // The light's sphere must touch the shadow cull sphere. Radii of 10 and 50 give a
            // reach of 60, and squared distances are compared, here with 3600, to avoid a square
            // root.
            const float reach = r + state.shadowCullRadius;
            if (SqrMagnitude(c - state.shadowCullCenter) > reach * reach)
                out.castsShadows = false;
        }
    }
    // A light baked in mode 1 is kept on screen only for its shadows; once the tests above have
    // ruled those out, it loses its rectangle.
    if (out.lightmapMode == 1 && !out.castsShadows)
    {
        out.onScreen = false;
        out.screenRect = Rectf(0, 0, 0, 0);
    }
}
} // namespace

// The counts divide the list into its runs, so both are reset together; stale counts would
// describe entries that are gone.
void CulledLightList::Clear()
{
    lights.clear();
    hasMainLight = false;
    for (int32_t& count : counts)
        count = 0;
}

// Scores intensity times colour luminance, times 16 with shadows: for equal colours, a shadowed
// light of intensity 0.1 scores 1.6 and beats an unshadowed one of 1.5. A score of 0 can never
// win, because CullCameraLights looks for a score above 0.
float DirectionalLightImportance(const Light& light)
{
    if (light.GetRenderMode() == kLightRenderNotImportant || light.GetType() == kLightArea)
        return 0.0F;
    if (light.GetActuallyLightmapped() && light.GetLightmapping() == 2)
        return 0.0F;
    float importance = light.GetIntensity() * LightColorLuminance(light.GetColor());
    if (light.GetShadowType() != 0)
        importance *= 16.0F;
    return importance;
}

// Builds the light's volume as polygons, clips them against a plane near the camera and takes the
// projected bounds in 0 to 1 screen units. Point lights use a cube around their position and
// ignore lightToWorld; the other types use the spot pyramid. False means that nothing was left to
// project, and out is then not written.
bool ComputeLightScreenRect(const Light& light, const Matrix4x4f& lightToWorld, const LightCullState& state, Rectf& out)
{
    // Sized for the cube, 6 faces of 4 corners; the pyramid needs only 16 vertices in 5 polygons.
    Vector3f vertices[24];
    uint8_t counts[6];
    int polygons = 0;
    const float range = light.GetRange();
    if (light.GetType() == kLightPoint)
    {
        const Vector3f c = light.GetWorldPosition();
        MinMaxBox box(c - Vector3f(range, range, range), c + Vector3f(range, range, range));
        Vector3f k[8];
        box.GetCorners(k);
        // Corners 0-3 on the min-z face, 4-7 on the max-z face, in ring order.
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
        int at = 0;
        for (const auto& face : faces)
        {
            for (int i = 0; i < 4; ++i)
                vertices[at++] = k[face[i]];
            counts[polygons++] = 4;
        }
    }
    else
    {
        Vector3f p[5];
        SpotLightPyramidPoints(lightToWorld, p, range, light.GetSpotCotangent());
        int at = 0;
        for (int i = 1; i <= 4; ++i)
            vertices[at++] = p[i];
        counts[polygons++] = 4;
        for (int i = 1; i <= 4; ++i)
        {
            vertices[at++] = p[0];
            vertices[at++] = p[i];
            // The last side triangle wraps round from corner 4 to corner 1, which closes the
            // pyramid.
            vertices[at++] = p[i == 4 ? 1 : i + 1];
            counts[polygons++] = 3;
        }
    }

    const Vector3f& n = state.forward;
    const Vector3f planePoint = state.position + n * state.rectNearClip;
    // This is the plane's offset from the world origin, not from the camera, so the margin below
    // also grows with world coordinates: an offset of 5000 and a reach of 10 give about 0.5.
    const float o = Dot(n, planePoint);
    // The clip plane sits a little past the near plane, by a margin that grows
    // with the size of the volume. The volume is seen no further than the far
    // plane: a margin from a longer range would cut away the part just past the
    // near plane (10 units of it at a range of 1e5), and a light that shines
    // across the view there would find no rectangle.
    const float seenReach = std::min(range, state.farClip);
    const Plane plane(n, -(o + 1e-4F * (seenReach + std::fabs(o))));
    MinMaxBox bounds;
    ProjectedBoundsOfClippedPolygons(vertices, counts, polygons, plane, state.viewProjection, bounds);
    const float minX = bounds.m_Min.x, minY = bounds.m_Min.y, maxX = bounds.m_Max.x, maxY = bounds.m_Max.y;
    // Fails only if neither axis has any width. A volume seen edge-on still returns true with a
    // flat rectangle, and CullCameraLights then drops it instead of listing it as off screen.
    if (!(minX < maxX || minY < maxY))
        return false;
    // Maps -1..1 to 0..1: bounds from -0.5 to 0.5 become a start of 0.25 and a size of 0.5.
    out = Rectf((minX + 1.0F) * 0.5F, (minY + 1.0F) * 0.5F, (maxX - minX) * 0.5F, (maxY - minY) * 0.5F);
    return true;
}

// Looks the light up by its ID and compares addresses without reading through the pointer, so it
// may be called when the light has already been destroyed.
bool CulledLightAlive(const CulledLight& culled)
{
    return culled.light != nullptr && culled.lightID != 0 && FindLiveObject(culled.lightID) == culled.light;
}

// Clears the pointer but leaves the entry in place, so stored indices and the run counts stay
// valid. Entries already cleared are not counted again. Afterwards, code that walks the list must
// expect null lights.
int DropDestroyedLights(CulledLightList& lights)
{
    int cleared = 0;
    for (CulledLight& culled : lights.lights)
    {
        if (culled.light != nullptr && !CulledLightAlive(culled))
        {
            culled.light = nullptr;
            ++cleared;
        }
    }
    return cleared;
}

namespace
{
// Shared by the cull and the report of unsupported types, so that a light is reported only if the
// cull would otherwise have taken it. The light and the camera need at least one layer in common.
bool TakesPartInCull(const Light& light, uint32_t cullingMask)
{
    if (light.GetType() == kLightArea)
        return false;
    if (light.GetActuallyLightmapped() && light.GetLightmapping() == 2)
        return false;
    if ((light.GetCullingMask() & cullingMask) == 0)
        return false;
    // Written so that a NaN intensity counts as dim.
    return light.GetIntensity() >= 0.01F && light.IsRenderable();
}

// Must name the same types that CullCameraLights sorts into its lists; a type handled there but
// missing here would be reported as unsupported although it is culled normally.
bool IsKnownCulledType(int type)
{
    return type == kLightDirectional || type == kLightSpot || type == kLightPoint;
}
} // namespace

void ReportUnsupportedLightTypes(uint32_t cullingMask)
{
    LightRegistry* registry = GetLightRegistryPtr();
    if (registry == nullptr)
        return;
    // The ids are gathered first: the handler of one report may destroy any light.
    CullList<InstanceID> unsupported;
    const ListHead<Light>& list = registry->GetList();
    for (const ListNode<Light>* node = list.First(); node != nullptr; node = list.Next(node))
    {
        Light* light = node->GetOwner();
        // The order matters: TakeUnsupportedTypeReport uses up the light's single report, so it
        // may run only after the other two tests have passed.
        if (TakesPartInCull(*light, cullingMask) && !IsKnownCulledType(light->GetType()) &&
            light->TakeUnsupportedTypeReport())
            unsupported.push_back(light->GetInstanceID());
    }
    for (InstanceID id : unsupported)
    {
        // An earlier report's handler may have destroyed this light, so its ID is looked up again
        // just before use.
        if (FindLiveObject(id) != nullptr)
            ErrorStringObject(kUnsupportedLightType, id);
    }
}

// Writes the runs in a fixed order: the main directional light, other directional lights,
// on-screen spot then point lights, off-screen spot then point lights. CollectRendererLightIndices
// relies on the directional lights coming first.
void CullCameraLights(const CullingParameters& parameters, const LightCullState& state, CulledLightList& out)
{
    // Cleared before the registry check, so an early return leaves an empty list and not the
    // previous cull's lights.
    out.Clear();
    LightRegistry* registry = GetLightRegistryPtr();
    if (registry == nullptr)
        return;
    const bool shadowsPossible = state.shadowDistance > state.nearClip;

    CullList<Light*> directional;
    CullList<LocalLight> local;
    const ListHead<Light>& list = registry->GetList();
    for (const ListNode<Light>* node = list.First(); node != nullptr; node = list.Next(node))
    {
        Light* light = node->GetOwner();
        if (!TakesPartInCull(*light, state.cullingMask))
            continue;
        const int type = light->GetType();
        if (type == kLightDirectional)
            directional.push_back(light);
        else if (type == kLightSpot || type == kLightPoint)
        {
            LocalLight entry;
            entry.light = light;
            entry.center = light->GetWorldPosition();
            entry.radius = light->GetRange() * (type == kLightSpot ? light->GetSpotSecant() : 1.0F);
            local.push_back(entry);
        }
    }

    // Frustum test of the bounding spheres: inside, fading at the edge, or dropped.
    CullList<LocalLight> inside;
    CullList<LocalLight> fading;
    inside.reserve(local.size());
    for (LocalLight& entry : local)
    {
        const float dist = DistanceBehindNearestPlane(entry.center, parameters.cullingPlanes, parameters.cullingPlaneCount);
        // Sorts by how far the centre lies outside the planes. With a radius of 10, a distance of
        // 4 is inside, 15 fades and 20 or more is dropped.
        if (entry.radius > dist)
            inside.push_back(entry);
        else if (dist < 2.0F * entry.radius)
        {
            // Falls from 1 where the sphere just touches the frustum to 0 one radius further out:
            // radius 10 at distance 15 gives 0.5.
            entry.fade = 1.0F - (dist - entry.radius) / entry.radius;
            fading.push_back(entry);
        }
    }

    // Only the inside list is tested; fading lights are already outside the frustum and skip
    // occlusion.
    if (parameters.useOcclusionCulling)
        KeepLightsTheOcclusionDataSees(parameters, inside);

    // Enough for all that follows, since a light moved from inside to fading below is still listed
    // only once.
    out.lights.reserve(directional.size() + inside.size() + fading.size());

    // The main light: the most important directional light, the first on ties.
    int mainIndex = -1;
    float best = 0.0F;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const float importance = DirectionalLightImportance(*directional[i]);
        // The strict comparison keeps the first of equal lights and rejects a score of 0, so there
        // may be directional lights but no main light.
        if (importance > best)
        {
            best = importance;
            mainIndex = static_cast<int>(i);
        }
    }
    out.hasMainLight = mainIndex >= 0;
    CulledLight culled;
    if (mainIndex >= 0)
    {
        FillDirectional(*directional[static_cast<size_t>(mainIndex)], culled);
        out.lights.push_back(culled);
    }
    for (size_t i = 0; i < directional.size(); ++i)
    {
        if (static_cast<int>(i) == mainIndex)
            continue;
        FillDirectional(*directional[i], culled);
        out.lights.push_back(culled);
    }
    out.counts[kCulledDirectional] = static_cast<int32_t>(directional.size());

    // On screen: spot lights first, then point lights.
    const int types[2] = {kLightSpot, kLightPoint};
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const LocalLight& entry : inside)
        {
            if (entry.light->GetType() != types[pass])
                continue;
            Rectf rect;
            if (ComputeLightScreenRect(*entry.light, LightToWorldNoScale(*entry.light), state, rect))
            {
                // A light with a rectangle thinner than this in either direction covers
                // practically nothing and goes into no run at all.
                if (rect.width > 1e-5F && rect.height > 1e-5F)
                {
                    LocalLight visible = entry;
                    visible.fade = 1.0F;
                    FillLocal(visible, true, rect, state, shadowsPossible, culled);
                    out.lights.push_back(culled);
                    // Adding pass selects the spot or the point count, so the point value must
                    // directly follow the spot value in the enum; the off-screen pair below needs
                    // the same.
                    ++out.counts[kCulledOnScreenSpot + pass];
                }
            }
            else
            {
                // The sphere reaches the frustum but the volume has nothing in front of the clip
                // plane, so the light is listed as off screen at full strength. This is why the
                // off-screen loop must run after this one.
                LocalLight behind = entry;
                behind.fade = 1.0F;
                fading.push_back(behind);
            }
        }
    }
    // Off screen, in the same type order.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const LocalLight& entry : fading)
        {
            if (entry.light->GetType() != types[pass])
                continue;
            FillLocal(entry, false, Rectf(0, 0, 0, 0), state, shadowsPossible, culled);
            out.lights.push_back(culled);
            ++out.counts[kCulledOffScreenSpot + pass];
        }
    }
}

// Appends to outIndices without clearing it. Directional lights need only the lightmap and layer
// tests; the others go through a cheap box test before the exact one. Those other entries must
// still point to live lights, because the light itself is read.
void CollectRendererLightIndices(const CulledLightList& lights, const AABB& worldBounds, const AABB& localBounds,
                                 const Matrix4x4f& worldMatrix, float invScale, int rendererType, uint32_t layerMask,
                                 bool excludeAutoLightmapped, bool dualLightmaps, std::vector<uint32_t>& outIndices)
{
    size_t index = 0;
    const size_t directionalCount = static_cast<size_t>(lights.counts[kCulledDirectional]);
    for (; index < directionalCount && index < lights.Size(); ++index)
    {
        const CulledLight& light = lights[index];
        // A light baked in mode 1 is skipped for a renderer that excludes such lights, unless dual
        // lightmaps are in use.
        const bool lightmapAllows = !excludeAutoLightmapped || light.lightmapMode != 1 || dualLightmaps;
        if (lightmapAllows && (layerMask & light.cullingMask) != 0)
            outIndices.push_back(static_cast<uint32_t>(index));
    }
    for (; index < lights.Size(); ++index)
    {
        const CulledLight& culled = lights[index];
        if (excludeAutoLightmapped && culled.lightmapMode == 1 && !dualLightmaps)
            continue;
        if ((layerMask & culled.cullingMask) == 0)
            continue;
        if (!AABBsOverlap(culled.bounds, worldBounds))
            continue;
        const Light& light = *culled.light;
        if (culled.type == kLightSpot)
        {
            Plane planes[kClipPlaneCount];
            ComputeSpotFrustumPlanes(light, worldMatrix, planes);
            if (!AABBInsideFrustum(localBounds, planes))
                continue;
        }
        else if (rendererType != BaseRenderer::kRendererSprite)
        {
            const Vector3f offset = light.GetWorldPosition() - worldMatrix.GetPosition();
            // Each axis has the length of the scale, so a dot product with it carries the scale
            // once too often, and dividing by its square gives local units. At scale 2, an offset
            // of 4 along x gives 8 * 0.25 = 2, and a range of 10 becomes 5. This holds only for a
            // uniform scale.
            const float s2 = invScale * invScale;
            const Vector3f center(Dot(worldMatrix.GetAxisX(), offset) * s2, Dot(worldMatrix.GetAxisY(), offset) * s2,
                                  Dot(worldMatrix.GetAxisZ(), offset) * s2);
            if (!SphereOverlapsAABB(localBounds, Sphere(center, light.GetRange() * invScale)))
                continue;
        }
        outIndices.push_back(static_cast<uint32_t>(index));
    }
}

// Scales the 0 to 1 rectangle to the camera's pixels: x 0.25 and width 0.5, in a camera rectangle
// starting at 100 and 800 wide, give x 300 and width 400. Rounding comes before the flip, which
// works on whole pixels.
void ApplyLightScissor(const Rectf& screenRect, const Rectf& cameraPixelRect, GfxDevice& device)
{
    const Rectf pixels(screenRect.x * cameraPixelRect.width + cameraPixelRect.x,
                       screenRect.y * cameraPixelRect.height + cameraPixelRect.y, screenRect.width * cameraPixelRect.width,
                       screenRect.height * cameraPixelRect.height);
    GfxIntRect rect = RoundRectToPixels(pixels);
    FlipScreenRectForDevice(device, rect);
    device.SetScissorRect(rect);
}

// Passes the rectangle on unchanged, with no flip as in ApplyLightScissor, so it must already be
// in the device's orientation. It is ignored when enable is false.
void ApplyOrDisableScissor(bool enable, const GfxIntRect& pixelRect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(pixelRect);
    else
        device.DisableScissor();
}
