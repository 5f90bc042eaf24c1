// Drawing a light's shadow map: preparation, cascade fitting and the atlas
// of a directional light, the spot and point views, the sorted caster draw,
// and the blur of screen-space soft shadows.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr uint32_t kShadowTargetFlags = 12;
const ColorRGBA kShadowClearColor(1.0F, 1.0F, 1.0F, 1.0F);

// Maps -1..1 to 0..1 on x, y and z.
Matrix4x4f ClipToTextureMatrix()
{
    Matrix4x4f bias;
    bias.MakeScale(Vector3f(0.5F, 0.5F, 0.5F));
    bias.SetPosition(Vector3f(0.5F, 0.5F, 0.5F));
    return bias;
}

// Near distance goes to y and far distance to z, with x and w left at zero. When there is no
// global property sheet the call does nothing and the values set before stay in place.
void SetShadowProjectionParams(float nearDistance, float farDistance)
{
    static const CachedPropertyName kName("_ShadowProjectionParams");
    if (Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal())
        globals->SetVectorXYZW(kName, 0.0F, nearDistance, farDistance, 0.0F);
}

void SetShadowBias(GfxDevice& device, const Vector4f& bias)
{
    static const BuiltinVectorSlot kBias("orvel_LightShadowBias");
    kBias.Set(device, bias);
}

// Clears colour and depth to 1 together, so a texel that no caster covers holds the largest value
// in both.
void ClearShadowTarget(GfxDevice& device)
{
    device.Clear(7, kShadowClearColor, 1.0F, 0);
}

// Keeps wireframe off while the map is drawn.
class WireframeOffScope
{
public:
    // The old setting is read in the initializer list, before the body switches wireframe off. The
    // destructor puts it back on whichever path leaves the scope.
    explicit WireframeOffScope(GfxDevice& device) : m_Device(device), m_Was(device.GetWireframe())
    {
        m_Device.SetWireframe(false);
    }
    ~WireframeOffScope() { m_Device.SetWireframe(m_Was); }

private:
    GfxDevice& m_Device;
    bool m_Was;
};

// ---------------------------------------------------------------------------
// Slice of the view inside the receivers (tight fit)

bool ClipSegmentToPlanes(const Vector3f& p0, const Vector3f& p1, const Plane* planes, int count, float& t0, float& t1)
{
    // t0 and t1 are fractions of the way from p0 to p1. They start as the whole segment and each
    // plane can only narrow them; a distance of zero or more counts as inside.
    t0 = 0.0F;
    t1 = 1.0F;
    for (int i = 0; i < count; ++i)
    {
        const float d0 = planes[i].GetDistanceToPoint(p0);
        const float d1 = planes[i].GetDistanceToPoint(p1);
        // Both ends behind one plane means no point between them can be in front of it, so the
        // segment is rejected at once.
        if (d0 < 0.0F && d1 < 0.0F)
            return false;
        if (d0 >= 0.0F && d1 >= 0.0F)
            continue;
        // Here exactly one distance is negative, so the divisor cannot be zero. With d0 = 3 and d1
        // = -1 the crossing is at 3 / 4 = 0.75; p0 is inside, so the segment leaves there and t1
        // drops to 0.75.
        const float t = d0 / (d0 - d1);
        if (d0 < 0.0F)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        // The segment enters one plane after it has left another: it passes beside the volume
        // although no single plane rejected it.
        if (t0 > t1)
            return false;
    }
    return true;
}

// Builds one plane per face from three of its corners and turns it to face the centroid. Collapsed
// faces are left out, so the caller must use the returned count and not assume six.
int BuildHullPlanes(const Vector3f corners[8], Plane out[6])
{
    // Relies on the corner order: 0 to 3 run around one end, 4 to 7 around the other, and corner i
    // is joined to corner i + 4.
    static const int kFaces[6][3] = {{0, 1, 2}, {4, 6, 5}, {0, 3, 7}, {1, 5, 6}, {0, 4, 5}, {3, 2, 6}};
    Vector3f centroid(0, 0, 0);
    for (int i = 0; i < 8; ++i)
        centroid += corners[i];
    centroid = centroid / 8.0F;
    int count = 0;
    for (const auto& face : kFaces)
    {
        Vector3f normal = Cross(corners[face[1]] - corners[face[0]], corners[face[2]] - corners[face[0]]);
        const float length = Magnitude(normal);
        // A face squeezed to a line or point has no normal, and dividing by its length would give
        // infinite or undefined values.
        if (length < 1e-12F)
            continue;
        normal = normal / length;
        Plane plane(normal, -Dot(normal, corners[face[0]]));
        // The winding of a face depends on how the view is oriented, so the sign is settled by the
        // centroid, which lies inside the hull. Afterwards a positive distance means inside, as
        // ClipSegmentToPlanes expects.
        if (plane.GetDistanceToPoint(centroid) < 0.0F)
            plane = Plane(-normal, -plane.GetDistance());
        out[count++] = plane;
    }
    return count;
}

// The part of the slice that lies inside the receiver box, as points: the
// ends of the slice's edges clipped to the box and of the box's edges
// clipped to the slice. Extending them toward the light would not move
// them in the light plane, so the fit needs only these.
void CollectSliceInsideBox(const Vector3f slice[8], const MinMaxBox& box, std::vector<Vector3f>& out)
{
    // The ring at one end, the ring at the other, then the four edges that join them. The slice
    // and the box must both list their corners in this order, since one table serves both.
    static const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                      {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const Vector3f& lo = box.GetMin();
    const Vector3f& hi = box.GetMax();
    // Each plane faces into the box. With lo.x = 2 a point at x = 5 has distance 5 - 2 = 3 from
    // the first plane, so it is inside.
    const Plane boxPlanes[6] = {Plane(1, 0, 0, -lo.x), Plane(-1, 0, 0, hi.x), Plane(0, 1, 0, -lo.y),
                                Plane(0, -1, 0, hi.y), Plane(0, 0, 1, -lo.z), Plane(0, 0, -1, hi.z)};
    Plane hull[6];
    const int hullCount = BuildHullPlanes(slice, hull);
    Vector3f boxCorners[8];
    box.GetCorners(boxCorners);
    auto clipEdges = [&out](const Vector3f* points, const Plane* planes, int count) {
        for (const auto& edge : kEdges)
        {
            float t0, t1;
            const Vector3f& a = points[edge[0]];
            const Vector3f& b = points[edge[1]];
            if (!ClipSegmentToPlanes(a, b, planes, count, t0, t1))
                continue;
            // An edge that lies wholly inside adds its own two ends, so corners shared by several
            // edges appear more than once. That does no harm, as the points are used just for
            // minimum and maximum.
            out.push_back(a + (b - a) * t0);
            out.push_back(a + (b - a) * t1);
        }
    };
    // Both passes are needed. If the box lies wholly within the slice, no slice edge touches it
    // and the points come from the box's edges; if the slice lies within the box, it is the other
    // way round. No points at all means the two do not meet.
    clipEdges(slice, boxPlanes, 6);
    clipEdges(boxCorners, hull, hullCount);
}

// ---------------------------------------------------------------------------
// Caster draw

struct CasterSortRecord
{
    // Orders the draws. RenderShadowCasters also takes the bits above the lowest 14 as the group
    // that shares one pass setup.
    uint64_t key;
    // Indices rather than pointers: the entry gives the renderer, the part gives the material and
    // subset.
    int32_t entryIndex;
    uint64_t partIndex;
};

// Borrowed pointers to the arrays of the current RenderShadowMap call. The entries are not const
// because the cascade and cube face culling rewrite their masks between draws.
struct CasterDrawState
{
    ShadowCullData* data;
    std::vector<ShadowCasterEntry>* entries;
    std::vector<ShadowCasterPart>* parts;
};

void RefreshIfDirty(BaseRenderer& renderer)
{
    if (renderer.IsTransformOrBoundsDirty())
        renderer.RefreshTransformAndBounds();
}

// Draws the parts of each entry whose mask has the given bit, sorted to keep pass changes few. The
// caller must already have set the target, viewport, projection, view and bias. View and world
// matrix are restored at the end, the projection is not touched.
void RenderShadowCasters(const CasterDrawState& state, int cascade)
{
    GfxDevice& device = *GetActiveGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    device.SetInverseScale(1.0F);

    const std::vector<ShadowCasterEntry>& entries = *state.entries;
    const std::vector<ShadowCasterPart>& parts = *state.parts;
    // This is the culling camera's matrix, not the light's, so the sort depth of a caster is the
    // same for every cascade and cube face.
    const Matrix4x4f& worldToClip = state.data->cullingWorldToClip;
    // As much room as the part array; small sets stay on the stack.
    constexpr size_t kStackBytes = 2000;
    alignas(CasterSortRecord) unsigned char stackStorage[kStackBytes];
    std::vector<CasterSortRecord> heapStorage;
    CasterSortRecord* records = reinterpret_cast<CasterSortRecord*>(stackStorage);
    // A part gives at most one record per call, so room for all parts is enough whatever the masks
    // select. The vector has to outlive the drawing loop, because records then points into it.
    if (!ShadowCasterRecordsFitOnStack(parts.size()))
    {
        heapStorage.resize(parts.size());
        records = heapStorage.data();
    }
    size_t count = 0;
    for (size_t e = 0; e < entries.size(); ++e)
    {
        const ShadowCasterEntry& entry = entries[e];
        // A mask of 5 (binary 101) is drawn for cascades 0 and 2 and skipped for 1 and 3.
        if ((entry.cascadeMask & (1 << cascade)) == 0)
            continue;
        BaseRenderer& renderer = *entry.node->renderer;
        // Has to come before the key is made, which reads the renderer's transform type.
        RefreshIfDirty(renderer);
        const Vector3f center = entry.worldBounds->GetCenter();
        const Vector4f zRow = worldToClip.GetRow(2);
        const Vector4f wRow = worldToClip.GetRow(3);
        const float z = zRow.x * center.x + zRow.y * center.y + zRow.z * center.z + zRow.w;
        const float w = wRow.x * center.x + wRow.y * center.y + wRow.z * center.z + wRow.w;
        // Depth of the bounds' center after the perspective divide. A center with w = 0 gets depth
        // 0 instead of a division by zero, and negative results are raised to 0, so the key is
        // never made from a negative depth.
        const float depth = w != 0.0F ? std::max(z / w, 0.0F) : 0.0F;
        for (size_t p = entry.firstPart; p < entry.endPart && count < parts.size(); ++p)
        {
            Material* material = parts[p].material;
            if (material->GetPropertySheetIfBuilt() == nullptr)
                material->BuildPropertySheet();
            records[count].key = MakeShadowCasterSortKey(material->GetShadowCasterHash(),
                                                         static_cast<uint32_t>(renderer.GetMeshId()),
                                                         renderer.GetTransformInfo().transformType, depth);
            records[count].entryIndex = static_cast<int32_t>(e);
            records[count].partIndex = p;
            ++count;
        }
    }
    // The sort is not stable: records with equal keys may come out in any order, so nothing may
    // depend on their order in the entry list.
    std::sort(records, records + count,
              [](const CasterSortRecord& a, const CasterSortRecord& b) { return a.key < b.key; });
    // Counts parts drawn, not renderers: a caster with three materials adds three, and adds them
    // again for each cascade or face it is in.
    device.GetStats().shadowCasters += static_cast<int32_t>(count);

    BatchRenderer batch;
    const ChannelAssigns* channels = nullptr;
    uint64_t previousGroup = 0;
    uint32_t previousBlock = 0;
    for (size_t r = 0; r < count; ++r)
    {
        const CasterSortRecord& record = records[r];
        const ShadowCasterPart& part = parts[record.partIndex];
        BaseRenderer& renderer = *entries[static_cast<size_t>(record.entryIndex)].node->renderer;
        RefreshIfDirty(renderer);
        // Drops the lowest 14 bits, which order draws without splitting them: keys 0x4001 and
        // 0x7FFF both give group 1 and share a pass setup.
        const uint64_t group = record.key >> 14;
        const uint32_t block = renderer.GetPropertyBlockHash();
        // The test for r == 0 is needed because the first group and block may both be 0, equal to
        // the starting values, and no pass would then be set. The property block hash is not part
        // of the group, so it is compared separately.
        if (r == 0 || group != previousGroup || block != previousBlock)
        {
            // What is still queued belongs to the old pass, so it must be drawn before the new one
            // is set.
            batch.Flush();
            channels = part.material->SetShadowCasterPassWithShader(part.shader, part.subShaderIndex);
        }
        previousGroup = group;
        previousBlock = block;
        // When the pass could not be set, channels stays null and all parts up to the next change
        // of group or block are skipped.
        if (channels != nullptr)
        {
            const TransformInfo& transform = renderer.GetTransformInfo();
            batch.Add(renderer, part.subsetIndex, channels, transform, transform.transformType);
        }
    }
    // The last group has no change after it to flush it, and it must be drawn before the matrices
    // are put back.
    batch.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// ---------------------------------------------------------------------------
// Directional light

struct LightFrame
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f right, up, forward;
};

// Fits an orthographic light view around one cascade's slice of the camera view. Mode 0 fits to
// the slice clipped to the receivers, mode 1 to a bounding sphere, any other mode to the slice's
// eight corners. valid is set on the last line, so an early return leaves the default and the
// caller must test it.
void FitCascade(const ShadowCullData& data, const LightFrame& light, const MinMaxBox& casterBounds,
                const MinMaxBox& receiverBounds, int cascade, int tileWidth, int tileHeight, ShadowCascade& out)
{
    out = ShadowCascade();
    const Camera& camera = *data.camera;
    const int mode = GetQualityShadowProjection();
    float cutFactor = 1.0F;
    Matrix4x4f cornerSource = data.clipToWorld;
    if (mode == 1)
    {
        // In this mode the corners come from the inverse projection alone, so the slice is in
        // camera space until its sphere center is moved to world space below.
        Matrix4x4f projection;
        camera.MakeProjectionWithNearFar(data.projectionNear, data.projectionFar, projection);
        projection.InvertGeneral(cornerSource);
        // The sum of the columns is the matrix applied to (1, 1, 1, 1), a far corner of the clip
        // cube. Divided by w it becomes the camera-space far corner of the view.
        const Vector4f c = Vector4f(cornerSource.Get(0, 0) + cornerSource.Get(0, 1) + cornerSource.Get(0, 2) + cornerSource.Get(0, 3),
                                    cornerSource.Get(1, 0) + cornerSource.Get(1, 1) + cornerSource.Get(1, 2) + cornerSource.Get(1, 3),
                                    cornerSource.Get(2, 0) + cornerSource.Get(2, 1) + cornerSource.Get(2, 2) + cornerSource.Get(2, 3),
                                    cornerSource.Get(3, 0) + cornerSource.Get(3, 1) + cornerSource.Get(3, 2) + cornerSource.Get(3, 3));
        Vector3f corner(0, 0, 0);
        if (std::fabs(c.w) > 1e-7F)
            corner = Vector3f(c.x, c.y, c.z) / c.w;
        const float f = ShadowCullSphereOffset(camera);
        const float ratio = Magnitude(corner) / data.projectionFar;
        const float q = ratio * ratio;
        // Root of q x² - 2 f x - (1 - 2 f) = 0. For a perspective view it is the depth, in shadow
        // distances, where the corner ray meets a sphere centered f ahead with radius 1 - f. With
        // f = 0 and q = 3 it is 0.577: a shadow distance of 100 is cut at depth 57.7, where the
        // corners are 100 from the eye.
        cutFactor = q > 0.0F ? (f + std::sqrt(f * f + q * (1.0F - 2.0F * f))) / q : 1.0F;
    }
    const float depthRange = data.projectionFar - data.projectionNear;
    // The share of the near to far range that gets shadows. With near 1, far 101, shadow distance
    // 51 and factor 1 it is (51 - 1) / 100 = 0.5.
    const float cut = depthRange != 0.0F ? (data.shadowDistance * cutFactor - data.projectionNear) / depthRange : 0.0F;
    // The shadow range ends at or before the near plane, so there is no slice to fit.
    if (cut <= 1e-5F)
        return;
    Vector3f corners[8];
    FrustumCornersFromMatrix(cornerSource, corners);
    Vector3f slice[8];
    // Split fractions divide the shadowed part, not the whole view. With cut 0.5, fractions 0.2
    // and 0.5 become 0.1 and 0.25; for near 1 and far 101 the slice runs from depth 11 to 26.
    const float f0 = cut * data.splitFractions[cascade];
    const float f1 = cut * data.splitFractions[cascade + 1];
    FrustumSliceCorners(corners, f0, f1, slice);
    out.nearSplit = data.projectionNear + depthRange * f0;
    out.farSplit = data.projectionNear + depthRange * f1;

    std::vector<Vector3f> points;
    if (mode == 0)
    {
        CollectSliceInsideBox(slice, receiverBounds, points);
        // This slice holds no receivers. The matrices get plain usable values, while the cascade
        // stays invalid and is not drawn.
        if (points.empty())
        {
            out.worldToView.MakeIdentity();
            out.projection.MakeOrthographic(-1.0F, 1.0F, -1.0F, 1.0F, 0.1F, 10.0F);
            return;
        }
    }

    const float halfDiagonal = Magnitude(casterBounds.GetMax() - casterBounds.GetMin()) * 0.5F;
    // Just an origin to measure from. The extents below are relative to it and are added back
    // later, so its distance from the box cancels out of the final eye position.
    Vector3f eye = casterBounds.GetCenter() - light.forward * (halfDiagonal * 1.2F);
    Vector3f boxCorners[8];
    // Depth must span casters and receivers alike: a caster may stand far outside the view on the
    // light's side, and a receiver far behind the last caster.
    MinMaxBox::Merge(casterBounds, receiverBounds).GetCorners(boxCorners);
    float minT = std::numeric_limits<float>::infinity();
    float maxT = -std::numeric_limits<float>::infinity();
    for (const Vector3f& corner : boxCorners)
    {
        const float t = Dot(light.forward, corner - eye);
        minT = std::min(minT, t);
        maxT = std::max(maxT, t);
    }
    const float halfDepth = (maxT - minT) * 0.5F;
    const float middleDepth = (maxT + minT) * 0.5F;

    float rightMin, rightMax, upMin, upMax;
    if (mode == 1)
    {
        // A sphere keeps the same width and height however the camera turns, so the texel size
        // stays constant and the snapping below can hold the map still.
        Vector3f center;
        float radius;
        BoundingSphereOfFrustumSlice(slice, center, radius);
        // Must be read before the center moves to world space, since z is a view depth only in
        // camera space. The sphere reaches past its slice, so the split ends at the sphere's far
        // side, limited to the shadow distance.
        out.farSplit = std::min(data.shadowDistance, std::fabs(center.z) + radius);
        center = camera.GetCameraToWorldMatrix().MultiplyPoint3(center);
        out.sphereCenter = center;
        out.sphereRadius = radius;
        const float u = Dot(light.up, center - eye);
        const float r = Dot(light.right, center - eye);
        upMin = u - radius;
        upMax = u + radius;
        rightMin = r - radius;
        rightMax = r + radius;
    }
    else
    {
        // Mode 0 has already filled points with the clipped slice and has returned if there were
        // none, so the loop below sees at least one point and the extents end up finite.
        if (mode != 0)
            points.assign(slice, slice + 8);
        rightMin = upMin = std::numeric_limits<float>::infinity();
        rightMax = upMax = -std::numeric_limits<float>::infinity();
        for (const Vector3f& p : points)
        {
            const float u = Dot(light.up, p - eye);
            const float r = Dot(light.right, p - eye);
            upMin = std::min(upMin, u);
            upMax = std::max(upMax, u);
            rightMin = std::min(rightMin, r);
            rightMax = std::max(rightMax, r);
        }
    }
    const float width = rightMax - rightMin;
    const float height = upMax - upMin;
    // Moves the eye to the middle of the fitted box along all three light axes, so the projection
    // can be symmetric.
    eye = eye + light.forward * middleDepth + light.up * ((upMin + upMax) * 0.5F) + light.right * ((rightMin + rightMax) * 0.5F);

    // Whole texels only, so the map does not shimmer as the view moves.
    const double texelRight = static_cast<double>(width) / tileWidth;
    const double texelUp = static_cast<double>(height) / tileHeight;
    // The remainder is how far the eye is off the texel grid. A width of 20 over 1000 texels gives
    // 0.02 per texel; an eye at 5.013 is off by 0.013 and moves to 5.0. A zero extent skips the
    // division, and doubles keep the small remainder exact enough for large coordinates.
    const double snapRight = texelRight != 0.0 ? std::fmod(static_cast<double>(Dot(light.right, eye)), texelRight) : 0.0;
    const double snapUp = texelUp != 0.0 ? std::fmod(static_cast<double>(Dot(light.up, eye)), texelUp) : 0.0;
    for (int i = 0; i < 3; ++i)
    {
        // Also steps back 1.1 half depths from the middle. With a half depth of 10 the box then
        // lies 1 to 21 in front of the eye, between the near plane at 1 and the far plane at 22.
        eye[i] = static_cast<float>(static_cast<double>(eye[i]) - light.right[i] * snapRight - light.up[i] * snapUp -
                                    static_cast<double>(light.forward[i]) * halfDepth * 1.1);
    }
    out.lightToWorld.SetPositionAndAxes(eye, light.right, light.up, light.forward);
    out.projectionNear = halfDepth * 0.1F;
    out.projectionFar = halfDepth * 2.2F;
    out.projection.MakeOrthographic(-width * 0.5F, width * 0.5F, -height * 0.5F, height * 0.5F, out.projectionNear,
                                    out.projectionFar);
    Matrix4x4f viewToWorld;
    // The view looks down its negative z axis, so it takes the reversed forward, while
    // lightToWorld above keeps the light's own.
    viewToWorld.SetPositionAndAxes(eye, light.right, light.up, -light.forward);
    viewToWorld.InvertAffine(out.worldToView);
    out.viewProjection = out.projection * out.worldToView;
    // Read from right to left: world to light view, to clip space, to 0..1 texture space. The
    // caller adds the move into the atlas tile.
    out.worldToShadow = ClipToTextureMatrix() * out.viewProjection;
    out.valid = true;
}

// Works in three steps: fit every cascade, work out which casters each one needs, then draw each
// into its own tile. The target is bound and cleared once for the whole atlas, so a cascade must
// draw within its own viewport.
void RenderDirectionalShadowMap(ShadowCullData& data, const Light& light, const LightFrame& frame, RenderTexture& map,
                                const MinMaxBox& casterBounds, const MinMaxBox& receiverBounds, const CasterDrawState& casters,
                                Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice& device = *GetActiveGfxDevice();
    RenderTexture::MakeCurrentTarget(&map, 0, -1, kShadowTargetFlags);
    ClearShadowTarget(device);
    int columns, rows;
    GetShadowAtlasGrid(data.cascadeCount, columns, rows);
    const int tileWidth = map.GetWidth() / columns;
    const int tileHeight = map.GetHeight() / rows;
    const int count = std::min(data.cascadeCount, columns * rows == 1 ? 1 : data.cascadeCount);
    const int projectionMode = GetQualityShadowProjection();
    ShadowCascade cascades[kMaxShadowCascades];
    for (int k = 0; k < count; ++k)
    {
        FitCascade(data, frame, casterBounds, receiverBounds, k, tileWidth, tileHeight, cascades[k]);
        outMatrices[k] = cascades[k].valid ? cascades[k].worldToShadow : Matrix4x4f::Identity();
        // The fourth component is the squared radius: a radius of 5 is stored as 25. Invalid
        // cascades and the other projection modes have no sphere and get a huge one around the
        // origin instead.
        if (cascades[k].valid && projectionMode == 1)
        {
            const Vector3f& c = cascades[k].sphereCenter;
            data.splitSpheres[k] = Vector4f(c.x, c.y, c.z, cascades[k].sphereRadius * cascades[k].sphereRadius);
        }
        else
            data.splitSpheres[k] = Vector4f(0.0F, 0.0F, 0.0F, 1e18F);
    }
    // Needs all cascades fitted, and has to run before the first draw, which reads the masks it
    // writes.
    CullCasterCascades(*casters.entries, cascades, count, frame.rotation, frame.forward, data);

    for (int k = 0; k < count; ++k)
    {
        const ShadowCascade& cascade = cascades[k];
        // An invalid cascade draws nothing: its tile keeps the clear value and its matrix is the
        // identity.
        if (!cascade.valid)
        {
            outMatrices[k] = Matrix4x4f::Identity();
            continue;
        }
        device.SetProjectionMatrix(cascade.projection);
        device.SetViewMatrix(cascade.worldToView);
        SetCameraClipPlaneConstants(device);
        // Entry (2, 2) is the factor from view depth to clip depth, so the light's bias is scaled
        // to this cascade's depth range. It is read back from the device, hence the projection has
        // to be set first.
        SetShadowBias(device, Vector4f(-light.GetShadows().m_Bias * device.GetDeviceProjectionMatrix().Get(2, 2), 1.0F, 0.0F, 0.0F));
        SetShadowProjectionParams(cascade.projectionNear, cascade.projectionFar);
        const int column = k % columns;
        const int row = k / columns;
        Matrix4x4f tile;
        // Shrinks 0..1 shadow coordinates into the cascade's tile and leaves depth alone. In a
        // grid of 2 by 2, cascade 3 is column 1, row 1: scale 0.5 and offset 0.5 map it to 0.5..1
        // on both axes.
        tile.MakeScale(Vector3f(1.0F / columns, 1.0F / rows, 1.0F));
        tile.SetPosition(Vector3f(static_cast<float>(column) / columns, static_cast<float>(row) / rows, 0.0F));
        outMatrices[k] = tile * cascade.worldToShadow;
        const int x = column * tileWidth;
        const int y = row * tileHeight;
        // A lone cascade keeps a one-texel border of the clear value.
        if (count == 1)
            device.SetViewport(GfxIntRect{x + 1, y + 1, tileWidth - 2, tileHeight - 2});
        else
            device.SetViewport(GfxIntRect{x, y, tileWidth, tileHeight});
        RenderShadowCasters(casters, k);
    }
}

// Draws the single perspective view of a spot light over the whole map and fills matrix 0 alone.
void RenderSpotShadowMap(const Light& light, RenderTexture& map, const CasterDrawState& casters,
                         Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice& device = *GetActiveGfxDevice();
    RenderTexture::MakeCurrentTarget(&map, 0, -1, kShadowTargetFlags);
    ClearShadowTarget(device);
    Matrix4x4f mirror;
    // The light shines along its positive z axis and the view looks down negative z, so z is
    // flipped after the move into light space.
    mirror.MakeScale(Vector3f(1.0F, 1.0F, -1.0F));
    const Matrix4x4f view = mirror * light.GetWorldToLightMatrix();
    const float range = light.GetRange();
    Matrix4x4f projection;
    // The near plane sits at 4 % of the range, so a range of 25 gives 1 to 25. Casters closer to
    // the light than that are clipped.
    projection.MakePerspectiveFromCotangent(light.GetSpotCotangent(), range * 0.04F, range);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    SetCameraClipPlaneConstants(device);
    SetShadowBias(device, Vector4f(light.GetShadows().m_Bias, 0.0F, 0.0F, 0.0F));
    outMatrices[0] = ClipToTextureMatrix() * projection * view;
    SetShadowProjectionParams(range * 0.04F, range);
    device.SetViewport(GfxIntRect{0, 0, map.GetWidth(), map.GetHeight()});
    RenderShadowCasters(casters, 0);
}

// Draws the casters six times, once into each face of a cube map. No texture matrix comes out of
// it; the light's position and inverse range go to the device instead.
void RenderPointShadowMap(const Light& light, RenderTexture& map, const CasterDrawState& casters)
{
    GfxDevice& device = *GetActiveGfxDevice();
    static const BuiltinVectorSlot kPositionRange("_LightPositionRange");
    const Vector3f position = light.GetWorldPosition();
    const float range = light.GetRange();
    // With the inverse range in w, a distance from the light times w reaches 1 at the edge of the
    // range.
    kPositionRange.Set(device, Vector4f(position.x, position.y, position.z, 1.0F / range));
    // Ranges above 1 use 0.01, smaller ones 1 % of the range: a range of 0.5 gives 0.005. This
    // keeps the near plane well inside even a tiny light.
    const float nearDistance = std::min(range * 0.01F, 0.01F);
    const float farDistance = range * 1.01F;
    Matrix4x4f projection;
    // Six square views of 90 degrees meet edge to edge and cover all directions around the light.
    projection.MakePerspective(90.0F, 1.0F, nearDistance, farDistance);
    Matrix4x4f translation;
    translation.MakeTranslation(-position);
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::MakeCurrentTarget(&map, 0, face, kShadowTargetFlags);
        ClearShadowTarget(device);
        Matrix4x4f rotation;
        GetShadowCubeFaceRotation(face, rotation);
        const Matrix4x4f view = rotation * translation;
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        SetCameraClipPlaneConstants(device);
        Plane planes[6];
        ComputeClipPlanes(projection * view, planes);
        // Each face overwrites the masks of the one before. Bit 0 means "in this face", which is
        // why the draw below asks for cascade 0 every time.
        for (ShadowCasterEntry& entry : *casters.entries)
            entry.cascadeMask = AABBInsidePlanes(*entry.worldBounds, planes, 4) ? 1 : 0;
        SetShadowProjectionParams(nearDistance, farDistance);
        RenderShadowCasters(casters, 0);
    }
}

// A light without a game object or transform gets the identity rotation and so shines along world
// z. The axes are the rotated unit axes, which keeps them perpendicular and of unit length for the
// fit.
LightFrame GetLightFrame(const Light& light)
{
    LightFrame frame;
    frame.position = light.GetWorldPosition();
    frame.rotation = Quaternionf(0, 0, 0, 1);
    const GameObject* gameObject = light.GetGameObjectPtr();
    if (const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr)
        frame.rotation = transform->GetRotation();
    frame.right = RotateVectorByQuat(frame.rotation, Vector3f(1, 0, 0));
    frame.up = RotateVectorByQuat(frame.rotation, Vector3f(0, 1, 0));
    frame.forward = RotateVectorByQuat(frame.rotation, Vector3f(0, 0, 1));
    return frame;
}

// Keeps the order of the others; a removed caster's renderer may be freed and is not read.
void DropCastersWaitingForRemoval(const CullingParameters& parameters, IndexList lists[kCullingListCount])
{
    // Compacts each list in place. kept cannot run ahead of i, so a write lands on a slot already
    // read: indices 4, 7, 9 with 7 waiting for removal become 4, 9 with count 2.
    for (int l = 0; l < kCullingListCount; ++l)
    {
        const SceneNode* nodes = parameters.renderers[l].nodes;
        IndexList& list = lists[l];
        int32_t kept = 0;
        for (int32_t i = 0; i < list.count; ++i)
        {
            const SceneNode& node = nodes[list.indices[i]];
            if (node.renderer != nullptr && node.removalPending == 0)
                list.indices[kept++] = list.indices[i];
        }
        list.count = kept;
    }
}
} // namespace

bool ShadowCasterRecordsFitOnStack(size_t partCount)
{
    // With 8-byte aligned 64-bit members a record takes 24 bytes, so 82 parts fit (1968 + 15 =
    // 1983) and 83 do not (2007). The limit must match the stack buffer in RenderShadowCasters, or
    // records would be written past its end.
    return partCount * sizeof(CasterSortRecord) + 15 < 2000;
}

// Returns a pool texture that is still acquired, or null when the light gets no map. Each early
// return after Acquire has to release the texture first. The light part of data is rewritten on
// the way, so it describes the last light handled.
RenderTexture* RenderShadowMap(ShadowCullData& data, const CulledLight& culled, const MinMaxBox& receiverBounds,
                               Matrix4x4f outMatrices[kMaxShadowCascades])
{
    GfxDevice* device = GetActiveGfxDevice();
    if (receiverBounds.IsEmpty() || culled.light == nullptr || device == nullptr || data.camera == nullptr ||
        data.sceneCullParameters == nullptr)
        return nullptr;
    const Light& light = *culled.light;
    const int lightType = light.GetType();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // A point light needs a cube target; checked before anything is acquired.
    if (lightType == kLightPoint && !caps.hasRenderToCubemap)
        return nullptr;

    // A light's own resolution comes from its file: far below 0 it shifts the
    // whole size away all the same, without overflowing the subtraction.
    data.resolutionShift = 3 - std::max(light.GetEffectiveShadowResolution(), -64);
    // Has to run before the lines below, which read the cascade count for this light.
    SetupShadowCascades(lightType, data);
    // No squared distance is below minus infinity, so an unused sphere contains no point. The
    // directional path later overwrites those of the cascades it fits.
    for (Vector4f& sphere : data.splitSpheres)
        sphere = Vector4f(0.0F, 0.0F, 0.0F, -std::numeric_limits<float>::infinity());
    for (int k = data.cascadeCount; k < kMaxShadowCascades; ++k)
        outMatrices[k].MakeZero();

    const int size = CalculateShadowMapSize(lightType, data.viewWidth, data.viewHeight, culled.screenRect, data.resolutionShift);
    int width = size;
    // Two cascades need half the height: a size of 2048 gives 2048 by 1024, room for two square
    // tiles of 1024.
    int height = lightType == kLightDirectional && data.cascadeCount == 2 ? size / 2 : size;
    const int format = ChooseShadowMapFormat(lightType);
    const bool cube = lightType == kLightPoint;
    // Tested before the pool is asked, so giving up here leaves nothing to release.
    if (!FitShadowMapToMemory(format, cube, width, height))
        return nullptr;
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    if (pool == nullptr)
        return nullptr;
    RenderTexture* map = pool->Acquire(width, height, kRTDepth16, format, cube ? uint32_t{kTempRTCube} : 0U, kTempRTReadWriteLinear, 1);
    if (map == nullptr)
        return nullptr;
    // Filtering is for the native shadow map format, where the hardware compares before it
    // averages. Plain depths must be read unfiltered: averaging 0.2 and 0.8 gives 0.5, a depth at
    // which there may be no surface.
    const bool bilinear = format == kRTFormatShadowMap && (caps.hasScreenSpaceShadows || light.GetShadowType() == 2) &&
                          !caps.noNativeShadowMapFiltering;
    map->GetSettings().m_FilterMode = bilinear ? kTexFilterBilinear : kTexFilterPoint;
    map->ApplySettings();
    if (!map->IsCreated() && !map->Create())
    {
        pool->Release(map);
        return nullptr;
    }

    std::vector<int32_t> storage[kCullingListCount];
    IndexList lists[kCullingListCount];
    for (int l = 0; l < kCullingListCount; ++l)
    {
        // One slot for each node of the scene list, so even a cull that keeps every node fits. The
        // index lists borrow this memory, so the vectors must not be resized while the lists are
        // in use.
        storage[l].resize(static_cast<size_t>(std::max(data.sceneCullParameters->renderers[l].count, 0)));
        lists[l].indices = storage[l].data();
        lists[l].capacity = static_cast<int32_t>(storage[l].size());
    }
    CullShadowCasters(light, data, data.sceneCullParameters->lightmapsBakeAllForwardLights, lists);
    if (CullingScene* scene = GetCullingScenePtr())
    {
        // The notices run scripts, which may disable or destroy casters kept
        // above; their nodes then only wait for their removal.
        const size_t pendingBefore = scene->GetPendingRemovals().size();
        // Taken before the scripts run, together with the camera's life check, because afterwards
        // the raw pointers can no longer tell whether their objects still exist.
        const uint64_t withdrawals = CountObjectWithdrawals();
        const ObjectLifeCheck cameraLife(*data.camera);
        scene->NotifyVisibility(lists);
        // ... or the light itself, or the camera the map is fitted to (or
        // their game objects): no map for it then.
        if (CountObjectWithdrawals() != withdrawals &&
            (!CulledLightAlive(culled) || !cameraLife.IsAlive()))
        {
            pool->Release(map);
            return nullptr;
        }
        // Comes after the check on light and camera and before the gathering, which reads the
        // renderers of the nodes that are left.
        if (scene->GetPendingRemovals().size() != pendingBefore)
            DropCastersWaitingForRemoval(*data.sceneCullParameters, lists);
    }
    // Filled after the notices, since entries and parts hold plain pointers to nodes and materials
    // that a script could have made stale.
    std::vector<ShadowCasterEntry> entries;
    std::vector<ShadowCasterPart> parts;
    entries.reserve(64);
    parts.reserve(64);
    MinMaxBox casterBounds;
    GatherShadowCasters(light, data, lists, casterBounds, entries, parts);
    // With no casters nothing would be darkened, so the light goes without a map and the texture
    // returns to the pool.
    if (entries.empty())
    {
        pool->Release(map);
        return nullptr;
    }

    WireframeOffScope wireframe(*device);
    // The bounds stay empty when no caster added to them. The receivers' box then stands in, so
    // that the cascade fit measures from a real box.
    if (casterBounds.IsEmpty())
        casterBounds = receiverBounds;
    const LightFrame frame = GetLightFrame(light);
    const CasterDrawState casters{&data, &entries, &parts};
    switch (lightType)
    {
    case kLightDirectional:
        RenderDirectionalShadowMap(data, light, frame, *map, casterBounds, receiverBounds, casters, outMatrices);
        break;
    case kLightPoint: RenderPointShadowMap(light, *map, casters); break;
    // Every type other than directional and point is drawn as a spot light.
    default: RenderSpotShadowMap(light, *map, casters, outMatrices); break;
    }
    return map;
}

// ---------------------------------------------------------------------------
// Soft shadows

const float kShadowBlurOffsets[8][2] = {
    {-0.957152F, -0.387798F}, {-0.799006F, 0.953368F}, {0.940856F, 0.726248F},  {0.59923F, -0.8810998F},
    {-0.288248F, -0.8555254F}, {0.038728F, 0.890072F}, {0.9541F, -0.130284F}, {-0.455428F, 0.317178F},
};

// Window area relative to 640 by 480, held between 1 and 2. A window of 800 by 600 gives 1.25 *
// 1.25 = 1.5625, 1920 by 1080 gives 6.75 and is cut to 2, and an unknown size of 0 by 0 gives 1.
float ShadowBlurScale(int windowWidth, int windowHeight)
{
    const float scale = (static_cast<float>(windowWidth) / 640.0F) * (static_cast<float>(windowHeight) / 480.0F);
    return std::clamp(scale, 1.0F, 2.0F);
}

namespace
{
// Made on first use and kept; held by reference so that a material
// destroyed meanwhile is made again.
Material* BlurMaterial(const char* shaderName, PPtr<Material>& cached)
{
    if (Material* material = cached.Get())
        return material;
    const ScriptMapper* mapper = ScriptMapper::Get();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* made = shader != nullptr ? Material::CreateWithShader(shader, 13) : nullptr;
    // A failed lookup stores null, so the next call tries again instead of remembering the
    // failure.
    cached = made;
    return made;
}

PPtr<Material> s_BlurMaterial;
PPtr<Material> s_RotatedBlurMaterial;

// The materials are gone with the engine: a later engine run of the process
// hands out instance ids from the top again, and the kept ones would name
// whatever object has them by then (another material, drawn in their place).
void ForgetBlurMaterials()
{
    s_BlurMaterial = PPtr<Material>();
    s_RotatedBlurMaterial = PPtr<Material>();
}
RegisterStartupShutdown s_RegisterBlurMaterialsReset(nullptr, &ForgetBlurMaterials);
} // namespace

// Takes over the source: the result is either the source itself, still acquired, or the blurred
// texture, with the source already released. The caller must go on with the returned pointer
// alone.
RenderTexture* BlurScreenShadowMap(RenderTexture* source, float projectionFar, float softness, float softnessFade)
{
    GfxDevice* device = GetActiveGfxDevice();
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    if (source == nullptr || device == nullptr || pool == nullptr)
        return source;
    // Looked up per call: the name table may have been built again since.
    const FastPropertyName blurParams("orvel_ShadowBlurParams");
    // Both values shrink as the far plane moves out. A far distance of 100 gives 0.002 and 0.04
    // times the fade.
    if (Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal())
        globals->SetVectorXYZW(blurParams, 0.2F / projectionFar, 4.0F / projectionFar * softnessFade, 0.0F, 0.0F);
    source->SetFilterMode(kTexFilterPoint);
    RenderTexture* blurred = pool->Acquire(-1, -1, kRTDepthNone, kRTFormatRGBA8, 0U, kTempRTReadWriteLinear, 1);
    if (blurred == nullptr)
        return source;
    RenderTexture::MakeCurrentTarget(blurred, 0, -1, kShadowTargetFlags);
    // Restored by hand, so both exits below have to set it back.
    const bool wireframe = device->GetWireframe();
    device->SetWireframe(false);

    Material* material = BlurMaterial("Hidden/Shadow-ScreenBlur", s_BlurMaterial);
    Material* rotated = BlurMaterial("Hidden/Shadow-ScreenBlurRotated", s_RotatedBlurMaterial);
    // The rotated variant is preferred where its shader is supported, with a smaller radius: a
    // softness of 5 becomes 4. Otherwise the plain blur material stays, which may be null.
    if (rotated != nullptr && rotated->GetShader() != nullptr && rotated->GetShader()->IsSupported())
    {
        material = rotated;
        softness *= 0.8F;
    }
    float windowWidth = 0.0F, windowHeight = 0.0F;
    if (CameraRegistry* registry = GetCameraRegistryPtr())
    {
        windowWidth = registry->GetWindowRect().width;
        windowHeight = registry->GetWindowRect().height;
    }
    const float radius = softness * ShadowBlurScale(static_cast<int>(windowWidth), static_cast<int>(windowHeight));
    if (material == nullptr)
    {
        // Without the blur shader nothing would be drawn into the new
        // texture: the sharp shadows stay.
        pool->Release(blurred);
        // The released texture was the current target, so the source is bound in its place before
        // returning.
        RenderTexture::MakeCurrentTarget(source, 0, -1, kShadowTargetFlags);
        device->SetWireframe(wireframe);
        return source;
    }
    {
        static const char* const kOffsetNames[8] = {"_BlurOffsets0", "_BlurOffsets1", "_BlurOffsets2", "_BlurOffsets3",
                                                    "_BlurOffsets4", "_BlurOffsets5", "_BlurOffsets6", "_BlurOffsets7"};
        for (int n = 0; n < 8; ++n)
        {
            // Turns the offsets from texels into texture coordinates. With a radius of 2 and a
            // texel size of 0.001, an offset of -0.957 becomes about -0.0019. Set on each call,
            // since radius and texel size can change with the window and the source.
            material->SetColor(FastPropertyName(kOffsetNames[n]),
                               ColorRGBA(radius * source->GetTexelSizeX() * kShadowBlurOffsets[n][0],
                                         radius * source->GetTexelSizeY() * kShadowBlurOffsets[n][1], 0.0F, 0.0F));
        }
        // Restores the device matrices at the end of this block, after the full-screen projection
        // has been used.
        DeviceMatricesScope keepMatrices(*device);
        device->Clear(1, ColorRGBA(1.0F, 0.0F, 1.0F, 0.0F), 1.0F, 0);
        LoadFullScreenOrtho(0, *device, -1.0F, 100.0F);
        static const CachedPropertyName kMainTex("_MainTex");
        material->SetTexture(kMainTex, source);
        Shader* shader = material->GetShader();
        if (material->SetPassWithShader(0, shader, shader->GetActiveSubShaderIndex()) != nullptr)
        {
            device->ImmediateBegin(kPrimitiveQuads);
            // Each corner serves as position and texture coordinate alike, so every pixel of the
            // result reads the source around its own place.
            const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const auto& corner : corners)
            {
                device->ImmediateTexCoordAll(corner[0], corner[1], 0.0F);
                device->ImmediateVertex(corner[0], corner[1], 0.0F);
            }
            device->ImmediateEnd();
        }
    }
    // Released after the quad is drawn, because the blur pass reads from it.
    pool->Release(source);
    device->SetWireframe(wireframe);
    return blurred;
}
