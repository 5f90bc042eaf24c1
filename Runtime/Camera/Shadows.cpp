/*
 * Works out what real-time shadows need around the drawing of a map: culling volumes, keyword
 * variants, cascade splits, map size and format, cube face rotations, caster sort keys and cascade
 * shader values. SetupShadowCullData has to run before SetupShadowCascades, because it resets the
 * whole record and stores the shadowDistance that the splits are built from. Culling and fading
 * share one range and one optional sphere, so they end at the same place. The keyword functions
 * change the shared GlobalShaderKeywordMask, and SetCascadeShaderParams writes to the active
 * device; the other functions hand results back through return values or output arguments.
 */
#include "Runtime/Camera/Shadows.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/DeviceViewUtility.h"

namespace
{
// Looked up on every use: the keyword table is rebuilt when the engine restarts.
struct ShadowKeywordBits
{
    // Each field is a ready-made mask rather than an index, so several can be ORed together and
    // cleared in one step.
    ShaderKeywordMask off, depth, screen, cube, soft, splitSpheres, native;
};

ShadowKeywordBits GetShadowKeywordBits()
{
    ShadowKeywordBits bits;
    bits.off = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_OFF"));
    bits.depth = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_DEPTH"));
    bits.screen = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_SCREEN"));
    bits.cube = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_CUBE"));
    bits.soft = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_SOFT"));
    bits.splitSpheres = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_SPLIT_SPHERES"));
    bits.native = ShaderKeywordBit(GetShaderKeywordIndex("SHADOWS_NATIVE"));
    return bits;
}

void SetGlobalKeywordBits(ShaderKeywordMask bit, bool on)
{
    if (on)
        GlobalShaderKeywordMask |= bit;
    else
        GlobalShaderKeywordMask &= ~bit;
}

// The view runs down the negative z axis of the camera's matrix, hence the minus. Normalising
// removes any scale in the matrix. An axis too short to divide by gives the zero vector, which
// leaves the cull sphere centred on the camera.
Vector3f CameraViewDirection(const Camera& camera)
{
    const Vector3f axis = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(axis);
    return length > 1e-5F ? axis / length : Vector3f(0, 0, 0);
}

// Shadows never reach past the far plane: far 1000 with a quality distance of 150 gives 150, and
// far 100 gives 100.
float ShadowRangeOf(const Camera& camera)
{
    return std::min(camera.GetFar(), GetQualityShadowDistance());
}
} // namespace

// ---------------------------------------------------------------------------
// Camera part

bool CalculateShadowCullSphere(const Camera& camera, Vector3f& outCenter, float& outRadius)
{
    if (GetQualityShadowProjection() == 0)
        return false;
    const float range = ShadowRangeOf(camera);
    const float offset = ShadowCullSphereOffset(camera);
    // Offset and radius add up to the range, so the sphere's front always touches the shadow
    // distance. With a 60 degree view and range 100 the offset is about 0.267: the centre lies
    // 26.7 ahead and the radius is 73.3, which still covers the camera.
    outCenter = camera.GetPosition() + CameraViewDirection(camera) * (offset * range);
    outRadius = (1.0F - offset) * range;
    return true;
}

// A narrow view pushes the centre forward, up to 0.4 of the range, while a view of 180 degrees or
// more keeps it at the camera.
float ShadowCullSphereOffset(const Camera& camera)
{
    return 0.4F * std::clamp(1.0F - camera.GetFov() / 180.0F, 0.0F, 1.0F);
}

void SetupShadowCullData(Camera& camera, const Vector3f& eyePosition, Shader* replacementShader, int32_t replacementTag,
                         bool useReplacementTag, const CullingParameters* cullingParameters, ShadowCullData& out)
{
    // Clears results of an earlier cull, including any cascade layout, so SetupShadowCascades has
    // to come afterwards.
    out = ShadowCullData();
    out.camera = &camera;
    out.eyePosition = eyePosition;
    out.viewDirection = CameraViewDirection(camera);

    out.shadowDistance = ShadowRangeOf(camera);
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.farPlaneScale = out.projectionFar != 0.0F ? out.shadowDistance / out.projectionFar : 0.0F;
    const Rectf pixels = camera.GetPixelRect();
    out.viewWidth = pixels.width;
    out.viewHeight = pixels.height;

    out.cameraWorldToClip = camera.GetWorldToClipMatrix();
    // cameraWorldToClip keeps the camera's real matrix; only the culling copy may be replaced
    // below.
    out.cullingWorldToClip = out.cameraWorldToClip;
    out.cameraWorldToClip.InvertGeneral(out.clipToWorld);

    // An oblique or shifted projection culls with a plain one of the same clip range.
    Vector3f corners[8];
    FrustumCornersFromMatrix(out.clipToWorld, corners);
    const float farOverNear = out.projectionNear != 0.0F ? out.projectionFar / out.projectionNear : 0.0F;
    bool offCentre = false;
    for (int i = 0; i < 4 && !offCentre; ++i)
    {
        // Stretches the eye-to-near-corner offset by far over near, for example 200 for planes at
        // 0.5 and 100. In a plain perspective frustum this lands on the matching far corner. The
        // test compares squared lengths, so 0.01 allows a miss of 10 % of that edge.
        const Vector3f p = eyePosition + (corners[i] - eyePosition) * farOverNear;
        offCentre = SqrMagnitude(p - corners[4 + i]) > 0.01F * SqrMagnitude(corners[4 + i] - corners[i]);
    }
    if (offCentre && !camera.GetOrthographic())
    {
        Matrix4x4f projection;
        camera.MakeProjectionWithNearFar(camera.GetNear(), camera.GetFar(), projection);
        out.cullingWorldToClip = projection * camera.GetWorldToCameraMatrix();
        // clipToWorld must be inverted again so that it stays the inverse of the matrix used for
        // culling.
        out.cullingWorldToClip.InvertGeneral(out.clipToWorld);
    }

    ComputeClipPlanes(out.cullingWorldToClip, out.shadowCullPlanes);
    out.eyeDepth = Dot(out.viewDirection, eyePosition);
    // Near and far are rebuilt from the view direction, as the matrix knows nothing of the shadow
    // distance. A point is inside when its depth along the view lies between eyeDepth + near and
    // eyeDepth + shadowDistance.
    out.shadowCullPlanes[kClipPlaneNear] = Plane(out.viewDirection, -out.eyeDepth - camera.GetNear());
    out.shadowCullPlanes[kClipPlaneFar] = Plane(-out.viewDirection, out.eyeDepth + out.shadowDistance);
    for (int i = 0; i < 6; ++i)
        out.cameraCullPlanes[i] = out.shadowCullPlanes[i];
    // The camera set differs from the shadow set only here: same normal, but reaching to the real
    // far plane.
    out.cameraCullPlanes[kClipPlaneFar].m_Distance = out.eyeDepth + camera.GetFar();

    out.shadowCullCenter = Vector3f(0, 0, 0);
    // Stands in for no limit when the sphere is not used. Its square, 1e30, still fits in a float.
    out.shadowCullRadius = 1e15F;
    out.useSphereCulling = CalculateShadowCullSphere(camera, out.shadowCullCenter, out.shadowCullRadius);
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;

    const float* distances = camera.GetLayerCullDistances();
    for (int i = 0; i < 32; ++i)
        out.layerCullDistances[i] = distances[i];
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.useReplacementTag = useReplacementTag;
    out.sceneCullParameters = cullingParameters;
}

bool CalculateShadowFadeParams(const Camera& camera, float lightStrength, Vector4f& outLightShadowData,
                               Vector4f& outFadeCenterAndType)
{
    const float range = ShadowRangeOf(camera);
    // These defaults hold when no sphere is used: the fade is then measured from the camera over
    // the full range.
    Vector3f center = camera.GetPosition();
    float radius = range;
    const bool sphere = CalculateShadowCullSphere(camera, center, radius);
    outLightShadowData.x = 1.0F - lightStrength;
    if (radius > 0.0F)
    {
        outLightShadowData.y = camera.GetFar() / range;
        // The fade covers the last fifth of the range, and distance * z + w climbs from 0 to 1
        // across it. With range 100 and no sphere, fadeStart is 80, z is 0.05 and w is -4, giving
        // 0 at 80 and 1 at 100.
        const float fadeStart = radius - 0.2F * range;
        outLightShadowData.z = 1.0F / (radius - fadeStart);
        outLightShadowData.w = -fadeStart * outLightShadowData.z;
    }
    else
    {
        // A zero range would divide by zero above. With z at 0 and w at 1 the same expression
        // gives 1 at every distance, so everything counts as faded out.
        outLightShadowData.y = std::numeric_limits<float>::infinity();
        outLightShadowData.z = 0.0F;
        outLightShadowData.w = 1.0F;
    }
    outFadeCenterAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0F : 0.0F);
    return sphere;
}

bool IsShadowReceiverVisible(const ShadowCullData& data, const AABB& worldBounds)
{
    // Without a sphere only the shadow far plane is tested; the side planes play no part in this
    // answer.
    if (!data.useSphereCulling)
        return AABBInsidePlanes(worldBounds, &data.shadowCullPlanes[kClipPlaneFar], 1);
    // Cheap early accept: a box whose centre is inside the sphere must overlap it. Only the others
    // need the full test.
    if (SqrMagnitude(worldBounds.GetCenter() - data.shadowCullCenter) < data.shadowCullSquareRadius)
        return true;
    return SphereOverlapsAABB(worldBounds, Sphere(data.shadowCullCenter, data.shadowCullRadius));
}

// ---------------------------------------------------------------------------
// Device tests and keywords

bool DeviceSupportsShadows()
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    return caps.shaderCapsLevel >= 20 && caps.hasRenderToTexture && caps.hasNativeDepthTexture && caps.hasRenderToCubemap &&
           caps.npotRenderTextures != 0;
}

bool SoftShadowsAllowed()
{
    // A shadow distance of zero turns soft shadows off even when the quality level allows them.
    return !GetGraphicsCaps().noSoftShadows && GetQualityShadows() >= 2 && GetQualityShadowDistance() > 0.0F;
}

// Leaves exactly one of the screen, cube and depth keywords set. screenSpace is tested first, so
// it overrides the light type.
void SetShadowKeywords(int lightType, int shadowType, bool screenSpace, bool softAllowed)
{
    const ShadowKeywordBits bits = GetShadowKeywordBits();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    // Off may remain from SetNoShadowsKeywords. Native is cleared up front because the point light
    // branch never sets it, in line with the RGBA8 format ChooseShadowMapFormat gives those
    // lights.
    GlobalShaderKeywordMask &= ~(bits.off | bits.native);
    SetGlobalKeywordBits(bits.soft, shadowType == 2 && softAllowed);
    SetGlobalKeywordBits(bits.splitSpheres,
                         lightType == kLightDirectional && shadowType != 0 && GetQualityShadowProjection() == 1);
    if (screenSpace)
    {
        GlobalShaderKeywordMask |= bits.screen;
        GlobalShaderKeywordMask &= ~(bits.depth | bits.cube);
        SetGlobalKeywordBits(bits.native, caps.hasNativeShadowMap && !caps.hasScreenSpaceShadows);
    }
    else if (lightType == kLightPoint)
    {
        GlobalShaderKeywordMask |= bits.cube;
        GlobalShaderKeywordMask &= ~(bits.depth | bits.screen);
    }
    else
    {
        GlobalShaderKeywordMask |= bits.depth;
        GlobalShaderKeywordMask &= ~(bits.cube | bits.screen);
        // Has to agree with ChooseShadowMapFormat: a spot light on a device with
        // noNativeShadowMapForSpot gets a plain depth map, so the native variant must stay off.
        SetGlobalKeywordBits(bits.native,
                             caps.hasNativeShadowMap && (lightType != kLightSpot || !caps.noNativeShadowMapForSpot));
    }
}

void SetNoShadowsKeywords()
{
    const ShadowKeywordBits bits = GetShadowKeywordBits();
    GlobalShaderKeywordMask |= bits.off;
    GlobalShaderKeywordMask &= ~(bits.depth | bits.screen | bits.cube | bits.soft | bits.splitSpheres | bits.native);
}

// ---------------------------------------------------------------------------
// Cascades and map sizes

int NormalizeShadowCascadeCount(int qualityCascades)
{
    // Three cascades have no atlas layout of their own: they draw as two.
    if (qualityCascades >= 4)
        return 4;
    if (qualityCascades >= 2)
        return 2;
    return 1;
}

void CalculateCascadeSplits(int count, float nearDistance, float farDistance, float outDistances[kMaxShadowCascades + 1],
                            float outFractions[kMaxShadowCascades + 1])
{
    count = NormalizeShadowCascadeCount(count);
    outFractions[0] = 0.0F;
    if (count == 4)
    {
        // Each cascade is twice as deep as the one before, 1 + 2 + 4 + 8 = 15 parts. From 0 to 150
        // the borders are 0, 10, 30, 70 and 150. Two cascades use 1 + 2 = 3 parts.
        outFractions[1] = 1.0F / 15.0F;
        outFractions[2] = 3.0F / 15.0F;
        outFractions[3] = 7.0F / 15.0F;
    }
    else if (count == 2)
        outFractions[1] = 1.0F / 3.0F;
    outFractions[count] = 1.0F;
    // Only entries 0 to count are written; the caller has to fill any it reads beyond that.
    for (int i = 0; i <= count; ++i)
        outDistances[i] = nearDistance + (farDistance - nearDistance) * outFractions[i];
}

void SetupShadowCascades(int lightType, ShadowCullData& data)
{
    const Camera* camera = data.camera;
    // A record without a camera falls back to the stored projection near and counts as
    // perspective.
    const float nearClip = camera != nullptr ? camera->GetNear() : data.projectionNear;
    const bool orthographic = camera != nullptr && camera->GetOrthographic();
    if (lightType == kLightDirectional && !orthographic)
    {
        const int count =
            GetGraphicsCaps().hasScreenSpaceShadows ? NormalizeShadowCascadeCount(GetQualityShadowCascades()) : 1;
        data.cascadeCount = count;
        CalculateCascadeSplits(count, nearClip, data.shadowDistance, data.splitDistances, data.splitFractions);
        // SetCascadeShaderParams takes all five borders, so the unused ones continue to grow past
        // the range instead of holding stale values. One cascade ending at 100 is followed by 110,
        // 121 and 133.1.
        for (int i = count + 1; i <= kMaxShadowCascades; ++i)
        {
            data.splitDistances[i] = data.splitDistances[i - 1] * 1.1F;
            data.splitFractions[i] = data.splitFractions[i - 1] * 1.1F;
        }
        return;
    }
    // This path writes only the first two borders, which are all that a single cascade needs.
    data.cascadeCount = 1;
    data.splitDistances[0] = nearClip;
    data.splitDistances[1] = data.shadowDistance;
    data.splitFractions[0] = 0.0F;
    data.splitFractions[1] = 1.0F;
}

// Expects a count from NormalizeShadowCascadeCount; a raw 3 would get the single-tile layout.
void GetShadowAtlasGrid(int cascadeCount, int& outColumns, int& outRows)
{
    switch (cascadeCount)
    {
    case 2: outColumns = 2; outRows = 1; break;
    case 4: outColumns = 2; outRows = 2; break;
    default: outColumns = 1; outRows = 1; break;
    }
}

int ShadowMapNextPowerOfTwo(int value)
{
    // Subtracting one first keeps exact powers unchanged: 1024 stays 1024, while 1000 becomes 999,
    // fills to 1023 and returns 1024. Zero wraps round and comes back as 0, which
    // CalculateShadowMapSize lifts to its minimum.
    uint32_t v = static_cast<uint32_t>(value) - 1U;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int>(v + 1U);
}

namespace
{
// Pixel sizes as int without an undefined conversion: NaN gives 0, sizes past
// 2^30 stay at 2^30, whose power of two is still positive.
int PixelsToInt(float pixels)
{
    // The negated test also catches NaN, which fails every comparison, along with zero and
    // negative sizes.
    if (!(pixels > 0.0F))
        return 0;
    return pixels >= 1073741824.0F ? 1073741824 : static_cast<int>(pixels);
}
} // namespace

int CalculateShadowMapSize(int lightType, float viewWidth, float viewHeight, const Rectf& lightRect, int resolutionShift)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const bool largeMemory = caps.videoMemoryMB >= 480.0F;
    int size = 0;
    int maximum = 0;
    int minimum = 0;
    switch (lightType)
    {
    case kLightDirectional:
        // A 1920 by 1080 view gives 1920 * 3.8 = 7296, rounded up to 8192 and later capped at 4096
        // or less.
        size = ShadowMapNextPowerOfTwo(
            PixelsToInt(static_cast<float>(PixelsToInt(std::max(viewWidth, viewHeight))) * 3.8F));
        maximum = std::min(largeMemory ? 4096 : 2048, caps.maxRenderTextureSize);
        minimum = 32;
        break;
    case kLightSpot:
        // A light covering a quarter of a 1920 view's width and half of its 1080 height gives 2 *
        // max(480, 540) = 1080, so 2048. A point light skips the doubling and gets 1024.
        size = ShadowMapNextPowerOfTwo(
            PixelsToInt(2.0F * std::max(lightRect.width * viewWidth, lightRect.height * viewHeight)));
        maximum = std::min(largeMemory ? 2048 : 1024, caps.maxRenderTextureSize);
        minimum = 16;
        break;
    case kLightPoint:
        size = ShadowMapNextPowerOfTwo(
            PixelsToInt(std::max(lightRect.width * viewWidth, lightRect.height * viewHeight)));
        maximum = std::min(largeMemory ? 1024 : 512, caps.maxCubeMapSize);
        minimum = 16;
        break;
    default: return 128;
    }
    // The shift acts before the cap, so 8192 shifted by 1 still yields a 4096 map and only a shift
    // of 2 brings it to 2048. Shifting a 32-bit int by 32 or more is undefined, hence the limit of
    // 31.
    if (resolutionShift > 0)
        size >>= std::min(resolutionShift, 31);
    return size >= minimum ? std::min(size, maximum) : minimum;
}

int ChooseShadowMapFormat(int lightType)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    if (lightType == kLightPoint)
        return kRTFormatRGBA8;
    if (lightType == kLightSpot && caps.noNativeShadowMapForSpot)
        return kRTFormatDepth;
    return caps.hasNativeShadowMap ? kRTFormatShadowMap : kRTFormatDepth;
}

bool FitShadowMapToMemory(int colorFormat, bool cube, int& width, int& height)
{
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    int64_t bytesInUse = 0;
    if (GfxDevice* device = GetActiveGfxDevice())
        bytesInUse = static_cast<int64_t>(device->GetStats().screenBytes) + device->GetStats().renderTextureBytes;
    // Worked in KB and 64 bits. With 512 MB of memory and 112 MB in use, 30 % of the remaining 400
    // MB is 122880 KB. The budget turns negative when more is in use than the device reports.
    const int64_t budgetKB = static_cast<int64_t>(
        0.3 * static_cast<double>(static_cast<int64_t>(caps.videoMemoryMB * 1024.0F) - bytesInUse / 1024));
    while (EstimateRenderTextureBytes(width, height, 1, colorFormat, kRTDepth16, cube ? kTexDimCube : kTexDim2D, false) / 1024 >=
           budgetKB)
    {
        // Ends the loop even if the budget can never be met. A side below 10 is halved once more
        // to 4 or less, so the function then returns false; width and height stay changed in that
        // case too.
        const bool wasSmall = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (wasSmall)
            break;
    }
    return width >= 5 && height >= 5;
}

// Each third row is the opposite of the direction the face looks in, as views look down negative
// z. Faces run +X, -X, +Y, -Y, +Z, -Z, so face 0 has (-1, 0, 0) there.
const float kShadowCubeFaceRows[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

void GetShadowCubeFaceRotation(int face, Matrix4x4f& out)
{
    // An out-of-range face takes the nearest valid one instead of reading outside the table.
    const float(&rows)[3][3] = kShadowCubeFaceRows[std::clamp(face, 0, 5)];
    out.SetRows(Vector3f(rows[0][0], rows[0][1], rows[0][2]), Vector3f(rows[1][0], rows[1][1], rows[1][2]),
                Vector3f(rows[2][0], rows[2][1], rows[2][2]));
}

uint64_t MakeShadowCasterSortKey(uint32_t casterStateKey, uint32_t meshKey, int transformType, float depth)
{
    uint32_t quantised;
    // Larger depths are pinned to the last bucket here, because the 14-bit mask below would wrap
    // them round to small values.
    if (depth > 1.0F)
        quantised = 16383U;
    else
        // Written so that a NaN depth takes bucket 0 rather than an undefined conversion.
        quantised = static_cast<uint32_t>(static_cast<int>((depth > 0.0F ? depth : 0.0F) * 16383.0F)) & 16383U;
    // Only the low 16 bits of meshKey and two bits of transformType fit. State 1, mesh 2, type 1
    // and depth 0.5 give bucket 8191 and the key 0x0000000100025FFF, so ascending order groups by
    // state, then mesh, then type, and sorts by depth last.
    const uint32_t low = ((meshKey & 0xFFFFU) << 16) | ((static_cast<uint32_t>(transformType) << 14) & 0xC000U) | quantised;
    return (static_cast<uint64_t>(casterStateKey) << 32) | low;
}

void SetCascadeShaderParams(const Matrix4x4f matrices[kMaxShadowCascades], const float splitDistances[kMaxShadowCascades + 1],
                            const Vector4f splitSpheres[kMaxShadowCascades])
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // The slots are static, so they are built once, on the first call that finds a device, and
    // reused afterwards.
    static const BuiltinMatrixSlot kWorldToShadow[3] = {BuiltinMatrixSlot("_World2Shadow1"), BuiltinMatrixSlot("_World2Shadow2"),
                                                        BuiltinMatrixSlot("_World2Shadow3")};
    static const BuiltinVectorSlot kSplitsNear("_LightSplitsNear");
    static const BuiltinVectorSlot kSplitsFar("_LightSplitsFar");
    static const BuiltinVectorSlot kSpheres[4] = {
        BuiltinVectorSlot("orvel_ShadowSplitSpheres0"), BuiltinVectorSlot("orvel_ShadowSplitSpheres1"),
        BuiltinVectorSlot("orvel_ShadowSplitSpheres2"), BuiltinVectorSlot("orvel_ShadowSplitSpheres3")};
    static const BuiltinVectorSlot kSqRadii("orvel_ShadowSplitSqRadii");
    // Sends only the matrices of cascades 1 to 3; matrices[0] is not read here.
    for (int i = 0; i < 3; ++i)
        kWorldToShadow[i].Set(*device, matrices[i + 1]);
    // Near and far are the same borders shifted by one, so component i of the two vectors bounds
    // cascade i.
    kSplitsNear.Set(*device, Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]));
    kSplitsFar.Set(*device, Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]));
    for (int i = 0; i < 4; ++i)
        kSpheres[i].Set(*device, splitSpheres[i]);
    // Gathers the w of all four spheres in one vector, unchanged, so the caller must already have
    // stored there the value the shader is to compare with.
    kSqRadii.Set(*device, Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w));
}
