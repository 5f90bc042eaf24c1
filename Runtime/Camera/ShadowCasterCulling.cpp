/*
 * Finds the renderers that can throw a shadow into the camera's shadow volume, and the cascades
 * they matter to. CullShadowCasters builds cull planes from the volume and the light, has the
 * occlusion or frustum kernel fill five index lists, and filters those per renderer.
 * GatherShadowCasters turns the surviving indices into entries, each with a range of drawable
 * parts. CullCasterCascades then narrows the entries' cascade masks. The first and last steps
 * share the plane construction: one runs it on the whole volume, the other on the slice of a
 * cascade.
 */
#include "Runtime/Camera/ShadowCasterCulling.h"
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Side planes walked around the frustum: left, bottom, right, top.
const int kSideCycle[4] = {kClipPlaneLeft, kClipPlaneBottom, kClipPlaneRight, kClipPlaneTop};

// The clip-space direction towards a plane, with depth running from -1 at near to 1 at far. Sums
// of these give points on the clip cube: left plus bottom is the middle of an edge, and
// subtracting far from that gives the corner (-1, -1, -1).
Vector3f ClipAxis(int plane)
{
    switch (plane)
    {
    case kClipPlaneLeft: return Vector3f(-1, 0, 0);
    case kClipPlaneRight: return Vector3f(1, 0, 0);
    case kClipPlaneBottom: return Vector3f(0, -1, 0);
    case kClipPlaneTop: return Vector3f(0, 1, 0);
    case kClipPlaneNear: return Vector3f(0, 0, -1);
    default: return Vector3f(0, 0, 1);
    }
}

Vector3f ClipToWorld(const Matrix4x4f& m, const Vector3f& p)
{
    // The fourth matrix row gives w for the perspective divide. A w within 1e-7 of zero yields the
    // world origin instead of a huge or infinite point.
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7F)
        return Vector3f(0, 0, 0);
    return m.MultiplyPoint3(p) / w;
}

Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 0.0F ? v / length : Vector3f(0, 0, 0);
}

Vector3f LightForwardOf(const Light& light)
{
    return light.GetForwardAxis();
}

// The light's view of a spot frustum: a mirrored world-to-light matrix.
Matrix4x4f SpotViewMatrix(const Light& light)
{
    Matrix4x4f mirror;
    mirror.MakeScale(Vector3f(1.0F, 1.0F, -1.0F));
    // The mirror stands on the left, so it acts after the move into light space: a point at (0, 0,
    // 5) there ends up at (0, 0, -5).
    return mirror * light.GetWorldToLightMatrix();
}
} // namespace

// Builds the plane that holds the edge shared by frustum planes a and b and runs along the light.
// c is the axis the edge follows, so its two ends are the corners at -c and +c. Returns 0, with
// out untouched, when no plane can be formed.
int CalculateSilhouettePlane(const Plane planes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye, int a, int b, int c,
                             int lightType, const Vector3f& lightVector, float nearFraction, float farFraction, Plane& out)
{
    const Vector3f edge = ClipAxis(a) + ClipAxis(b);
    const Vector3f clip0 = edge - ClipAxis(c);
    const Vector3f clip1 = edge + ClipAxis(c);
    const Vector3f world0 = ClipToWorld(clipToWorld, clip0);
    const Vector3f world1 = ClipToWorld(clipToWorld, clip1);
    // Each corner slides along its ray from the eye, which lets one clipToWorld serve every
    // cascade. With a perspective near plane at 0.3 and a split at 15 the fraction is 50, and the
    // corner lands at depth 15. The sign of clip z tells near corners from far ones.
    const Vector3f q0 = eye + (world0 - eye) * (clip0.z < 0.0F ? nearFraction : farFraction);
    const Vector3f q1 = eye + (world1 - eye) * (clip1.z < 0.0F ? nearFraction : farFraction);
    const Vector3f outward = planes[a].GetNormal() + planes[b].GetNormal();
    if (lightType == kLightDirectional)
    {
        const Vector3f direction = NormalizeOrZero(q1 - q0);
        Vector3f normal = Cross(direction, lightVector);
        const float length = Magnitude(normal);
        // An edge almost parallel to the light spans no plane with it, and normalizing so short a
        // cross product would give an arbitrary direction.
        if (length < 0.001F)
            return 0;
        normal = normal / length;
        // The cross product's sign depends on the order of the corners, so the normal is turned to
        // the side that the normals of a and b share.
        if (Dot(normal, outward) < 0.0F)
            normal = -normal;
        out = Plane(normal, -Dot(normal, q0));
        return 1;
    }
    // For a positioned light the plane passes through both corners and the light itself. There is
    // no length test here; the caller has already left out planes that the light nearly lies in.
    const Vector3f normal = NormalizeOrZero(Cross(q1 - q0, lightVector - q0));
    out = Plane(normal, -Dot(normal, q0));
    if (Dot(out.GetNormal(), outward) < 0.0F)
        out = Plane(-out.GetNormal(), -out.GetDistance());
    return 1;
}

// Extends the volume towards the light. Planes on the side away from the light are kept, planes on
// its own side are dropped because casters may stand beyond them, and silhouette planes close the
// gap where the two kinds meet. For a box volume lit along +x, the right plane stays, the left one
// goes, and the four edges of the right side add four planes, making five.
void CalculateCasterCullPlanes(const Plane inputPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye, int lightType,
                               const Vector3f& lightVector, const bool skip[6], float nearFraction, float farFraction,
                               ShadowCasterPlanes& out)
{
    out.count = 0;
    Plane planes[6];
    bool facing[6];
    bool usable[6];
    for (int i = 0; i < 6; ++i)
    {
        planes[i] = inputPlanes[i];
        float s = Dot(planes[i].GetNormal(), lightVector);
        usable[i] = true;
        // Normals point into the volume, so a negative dot product means that the light's axis
        // leaves through this plane.
        if (lightType == kLightDirectional)
            facing[i] = s < 0.0F;
        else
        {
            s += planes[i].GetDistance();
            // With a positioned light, s is its signed distance to the plane. The plane counts as
            // facing when the light is inside it or less than 0.01 outside. Within 0.01 on either
            // side it is kept as a cull plane but not used for silhouettes, whose direction would
            // be unstable.
            facing[i] = s > -0.01F;
            if (facing[i])
            {
                usable[i] = !(s < 0.01F);
                // A light just outside the plane: the plane moves onto it.
                if (s < 0.0F)
                    planes[i].m_Distance -= s;
            }
        }
        // A skipped plane is not stored, yet its facing flag stays valid, since the silhouette
        // loops below still compare against it.
        if (facing[i] && !skip[i] && out.count < ShadowCasterPlanes::kMaxPlanes)
            out.planes[out.count++] = planes[i];
    }

    auto addSilhouette = [&](int a, int b, int c) {
        if (out.count >= ShadowCasterPlanes::kMaxPlanes)
            return;
        Plane plane;
        if (CalculateSilhouettePlane(planes, clipToWorld, eye, a, b, c, lightType, lightVector, nearFraction, farFraction,
                                     plane) != 0)
            out.planes[out.count++] = plane;
    };
    // Neighbouring sides meet in an edge that runs from near to far, hence far as the axis. Only
    // the first plane's skip flag is looked at; callers here skip either all four sides or none.
    for (int i = 0; i < 4; ++i)
    {
        const int a = kSideCycle[i];
        const int b = kSideCycle[(i + 1) % 4];
        if (!skip[a] && facing[a] != facing[b] && usable[a] && usable[b])
            addSilhouette(a, b, kClipPlaneFar);
    }
    // Each cap meets each side in an edge that follows the next side's axis: near and left meet
    // along bottom to top. A skipped cap adds no silhouettes, while a skipped side still does,
    // which is how cascades get their slanted planes.
    for (int capPlane : {static_cast<int>(kClipPlaneNear), static_cast<int>(kClipPlaneFar)})
    {
        if (skip[capPlane])
            continue;
        for (int i = 0; i < 4; ++i)
        {
            const int side = kSideCycle[i];
            if (facing[capPlane] != facing[side] && usable[capPlane] && usable[side])
                addSilhouette(capPlane, side, kSideCycle[(i + 1) % 4]);
        }
    }
}

void CalculateLightCasterCullPlanes(const Plane shadowPlanes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                                    int lightType, const Light& light, ShadowCasterPlanes& out, float nearFraction,
                                    float farFraction)
{
    const bool noSkips[6] = {};
    // The vector's meaning follows the light type: a direction for a directional light, a world
    // position for the others. The plane functions branch on the same type.
    const Vector3f lightVector = lightType == kLightDirectional ? LightForwardOf(light) : light.GetWorldPosition();
    CalculateCasterCullPlanes(shadowPlanes, clipToWorld, eye, lightType, lightVector, noSkips, nearFraction, farFraction, out);
}

bool IsShadowCasterCandidate(const ShadowCullData& data, bool excludeLightmapped, uint32_t layerMask, const SceneNode& node,
                             const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || !renderer->GetCastShadows())
        return false;
    if (excludeLightmapped && renderer->GetLightmapIndex() != BaseRenderer::kNoLightmapIndex)
        return false;
    // Masking to 0..31 keeps the shift and the distance lookup in range.
    const uint32_t layer = node.layer & 31U;
    if ((layerMask & (1U << layer)) == 0)
        return false;
    const float distance = data.layerCullDistances[layer];
    // Zero means that the layer has no distance limit of its own.
    if (distance == 0.0F)
        return true;
    // The spherical limit looks at the centre of the bounds only: at a distance of 50, a large box
    // centred 60 away is rejected even if part of it is nearer. The planar limit below tests the
    // whole box against a plane parallel to the far plane.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.GetCenter() - data.eyePosition) <= distance * distance;
    const Plane limit(data.shadowCullPlanes[kClipPlaneFar].GetNormal(), distance + data.eyeDepth);
    return AABBInsidePlanes(bounds, &limit, 1);
}

void CullShadowCasters(const Light& light, const ShadowCullData& data, bool excludeLightmapped,
                       IndexList lists[kCullingListCount])
{
    // Counts are cleared before the early return, so the caller gets empty lists when there is no
    // scene or camera.
    for (int l = 0; l < kCullingListCount; ++l)
        lists[l].count = 0;
    if (data.sceneCullParameters == nullptr || data.camera == nullptr)
        return;
    const int lightType = light.GetType();
    ShadowCasterPlanes planes;
    CalculateLightCasterCullPlanes(data.shadowCullPlanes, data.clipToWorld, data.eyePosition, lightType, light, planes, 1.0F,
                                   data.farPlaneScale);

    // Works on a copy, because the light's planes and direction are written into it and the
    // scene's own record must keep the camera's values.
    CullingParameters parameters = *data.sceneCullParameters;
    data.camera->FillCullingParameters(parameters, planes.planes, planes.count);
    if (lightType == kLightDirectional)
        parameters.lightDirection = -LightForwardOf(light);
    if (lightType == kLightDirectional && parameters.useOcclusionForShadows)
        CullShadowCastersWithOcclusion(parameters, lists);
    else
        CullNodesFrustum(parameters, lists);

    // A caster's layer must be in both the light's and the camera's mask.
    const uint32_t layerMask = light.GetCullingMask() & data.camera->GetCullingMask();
    Plane spotPlanes[6];
    Matrix4x4f spotViewProjection;
    if (lightType == kLightSpot)
    {
        Matrix4x4f projection;
        projection.MakePerspectiveFromCotangent(light.GetSpotCotangent(), 0.0001F, light.GetRange());
        spotViewProjection = projection * SpotViewMatrix(light);
        ComputeClipPlanes(spotViewProjection, spotPlanes);
    }
    const Sphere pointSphere(light.GetWorldPosition(), light.GetRange());
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const RendererList& renderers = parameters.renderers[l];
        IndexList& list = lists[l];
        int32_t kept = 0;
        // Compacts the list in place. kept never runs ahead of i, so no index is overwritten
        // before it is read, and the order is preserved.
        for (int32_t i = 0; i < list.count; ++i)
        {
            const int32_t index = list.indices[i];
            const SceneNode& node = renderers.nodes[index];
            const AABB& bounds = renderers.bounds[index];
            if (!IsShadowCasterCandidate(data, excludeLightmapped, layerMask, node, bounds))
                continue;
            if (lightType == kLightPoint && !SphereOverlapsAABB(bounds, pointSphere))
                continue;
            if (lightType == kLightSpot)
            {
                // The cheap world-box test comes first, so that the matrix product and plane
                // extraction below run only for boxes that reach the cone's frustum.
                if (!AABBInsideFrustum(bounds, spotPlanes))
                    continue;
                BaseRenderer& renderer = *node.renderer;
                // The world matrix and local box are read next, so pending changes have to be
                // applied first.
                if (renderer.IsTransformOrBoundsDirty())
                    renderer.RefreshTransformAndBounds();
                const TransformInfo& transform = renderer.GetTransformInfo();
                Plane localPlanes[6];
                // Appending the world matrix gives the spot's planes in the renderer's own space,
                // where its box is tighter: a unit cube turned by 45 degrees has a world box about
                // 1.41 wide, but its local box is still 1 wide.
                ComputeClipPlanes(spotViewProjection * transform.worldMatrix, localPlanes);
                if (!AABBInsideFrustum(transform.localAABB, localPlanes))
                    continue;
            }
            list.indices[kept++] = index;
        }
        list.count = kept;
    }
}

// Appends to entries and parts without clearing them. Expects lists filtered by CullShadowCasters,
// which drops nodes without a renderer; the renderer is dereferenced here unchecked. Entries point
// into the scene's node and bounds arrays, so they hold only while those arrays stay in place.
void GatherShadowCasters(const Light& light, const ShadowCullData& data, const IndexList lists[kCullingListCount],
                         MinMaxBox& casterBounds, std::vector<ShadowCasterEntry>& entries,
                         std::vector<ShadowCasterPart>& parts)
{
    if (data.sceneCullParameters == nullptr)
        return;
    const bool directional = light.GetType() == kLightDirectional;
    Shader* replacement = data.replacementShader;
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const RendererList& renderers = data.sceneCullParameters->renderers[l];
        for (int32_t i = 0; i < lists[l].count; ++i)
        {
            const int32_t index = lists[l].indices[i];
            const SceneNode& node = renderers.nodes[index];
            const AABB& bounds = renderers.bounds[index];
            BaseRenderer& renderer = *node.renderer;
            // Only directional lights collect caster bounds, and only from casters inside the
            // camera's planes that end up with a part; others still become entries.
            const bool inView = directional && AABBInsidePlanes(bounds, data.cameraCullPlanes, 6);
            const size_t firstPart = parts.size();
            const int materialCount = renderer.GetMaterialCount();
            for (int slot = 0; slot < materialCount; ++slot)
            {
                Material* material = renderer.GetMaterial(slot).Get();
                if (material == nullptr)
                    continue;
                Shader* shader = material->GetShader();
                int subShader;
                // With a replacement tag, the material's own shader supplies the tag value and the
                // replacement must have a sub-shader with the same value, else the slot is left
                // out. Without a tag the replacement's sub-shader 0 serves every material.
                if (replacement != nullptr && data.useReplacementTag)
                {
                    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
                    const int32_t value = parsed != nullptr ? parsed->GetTag(data.replacementTag, false) : -1;
                    if (value == -1)
                        continue;
                    subShader = replacement->FindSubShaderWithTag(data.replacementTag, value);
                    if (subShader < 0)
                        continue;
                }
                else if (replacement != nullptr)
                    subShader = 0;
                else
                    subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
                Shader* used = replacement != nullptr ? replacement : shader;
                if (used == nullptr || subShader < 0 || used->GetShadowCasterPass(subShader) == nullptr)
                    continue;
                ShadowCasterPart part;
                // The subset comes from the slot, not from the part's position, so skipped slots
                // do not shift later ones. With three slots, the second empty, and 10 parts
                // already stored, the entry's range is 10 to 12, end excluded.
                part.subsetIndex = renderer.GetSubsetIndex(slot);
                part.subShaderIndex = subShader;
                part.shader = used;
                part.material = material;
                parts.push_back(part);
            }
            if (parts.size() == firstPart)
                continue;
            ShadowCasterEntry entry;
            entry.node = &node;
            entry.worldBounds = &bounds;
            entry.firstPart = firstPart;
            entry.endPart = parts.size();
            // Bit 0 alone is right for a single cascade, where CullCasterCascades may return
            // without touching the mask.
            entry.cascadeMask = 1;
            entries.push_back(entry);
            if (inView)
            {
                casterBounds.Encapsulate(bounds.GetMin());
                casterBounds.Encapsulate(bounds.GetMax());
            }
        }
    }
}

void CullCasterCascades(std::vector<ShadowCasterEntry>& entries, const ShadowCascade* cascades, int cascadeCount,
                        const Quaternionf& lightRotation, const Vector3f& lightForward, const ShadowCullData& data)
{
    const int projectionMode = GetQualityShadowProjection();
    if (projectionMode == 0 && cascadeCount <= 1)
        return;
    // Keeps the count within the fixed arrays below; the caller's value is not trusted to fit.
    cascadeCount = std::clamp(cascadeCount, 1, static_cast<int>(kMaxShadowCascades));
    ShadowCasterPlanes cascadePlanes[kMaxShadowCascades];
    const float nearClip = data.camera != nullptr ? data.camera->GetNear() : data.projectionNear;
    if (cascadeCount > 1)
    {
        for (int k = 0; k < cascadeCount; ++k)
        {
            Plane planes[6];
            for (int i = 0; i < 6; ++i)
                planes[i] = data.shadowCullPlanes[i];
            // The near plane moves out to the cascade's near split, the far
            // plane in to its far split.
            planes[kClipPlaneNear].m_Distance -= cascades[k].nearSplit - nearClip;
            planes[kClipPlaneFar].m_Distance += cascades[k].farSplit - data.shadowDistance;
            // The sides, the first near plane and the last far plane belong to the whole volume,
            // which CullShadowCasters has already tested. Of four cascades, the first adds its far
            // cap, the last its near cap and the middle ones both.
            bool skip[6] = {true, true, true, true, k == 0, k == cascadeCount - 1};
            const float nearFraction = data.projectionNear != 0.0F ? cascades[k].nearSplit / data.projectionNear : 1.0F;
            const float farFraction = data.projectionFar != 0.0F ? cascades[k].farSplit / data.projectionFar : 1.0F;
            CalculateCasterCullPlanes(planes, data.clipToWorld, data.eyePosition, kLightDirectional, lightForward, skip,
                                      nearFraction, farFraction, cascadePlanes[k]);
        }
    }
    const Vector3f right = RotateVectorByQuat(lightRotation, Vector3f(1, 0, 0));
    const Vector3f up = RotateVectorByQuat(lightRotation, Vector3f(0, 1, 0));
    float sphereX[kMaxShadowCascades] = {};
    float sphereY[kMaxShadowCascades] = {};
    if (projectionMode == 1)
    {
        for (int k = 0; k < cascadeCount; ++k)
        {
            sphereX[k] = Dot(right, cascades[k].sphereCenter);
            sphereY[k] = Dot(up, cascades[k].sphereCenter);
        }
    }
    const int32_t allCascades = (1 << cascadeCount) - 1;
    for (ShadowCasterEntry& entry : entries)
    {
        int32_t mask = allCascades;
        const AABB& box = *entry.worldBounds;
        // Compares circles in the plane across the light; depth along the light is ignored, since
        // a caster may stand far up the light from what it shades. With a box extent of 2, a
        // radius of 10 and offsets of 9 and 9, 162 exceeds 144 and the cascade's bit is cleared.
        if (projectionMode == 1)
        {
            const float x = Dot(right, box.GetCenter());
            const float y = Dot(up, box.GetCenter());
            const float extent = Magnitude(box.GetExtent());
            for (int k = 0; k < cascadeCount; ++k)
            {
                if (!cascades[k].valid)
                    continue;
                const float dx = x - sphereX[k];
                const float dy = y - sphereY[k];
                const float limit = extent + cascades[k].sphereRadius;
                if (dx * dx + dy * dy > limit * limit)
                    mask &= ~(1 << k);
            }
        }
        if (cascadeCount > 1)
        {
            for (int k = 0; k < cascadeCount; ++k)
            {
                // An invalid cascade is not tested and keeps its bit; one already ruled out by its
                // sphere needs no plane test.
                if (!cascades[k].valid || (mask & (1 << k)) == 0)
                    continue;
                if (!AABBInsidePlanes(box, cascadePlanes[k].planes, cascadePlanes[k].count))
                    mask &= ~(1 << k);
            }
        }
        // The mask can become 0, and the entry still stays in the list.
        entry.cascadeMask = mask;
    }
}
