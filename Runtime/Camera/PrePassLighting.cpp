/*
 * Draws the two geometry passes of deferred lighting and supplies the stencil rules and light
 * shapes for the step between them. RenderPrePassBase writes normals to a temporary buffer and,
 * beside the camera's own depth, a stencil value telling how lights may treat an object. The light
 * helpers turn a light's settings into tests against those values, and DrawPrePassLightVolume
 * draws the area a light can reach. RenderPrePassFinal then draws the same sorted objects with the
 * light buffer bound. Both geometry passes queue instances in a BatchRenderer, which has to be
 * flushed before the state they depend on changes.
 */
#include "Runtime/Camera/PrePassLighting.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ImmediateDrawing.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassState.h"

namespace
{
constexpr int kAreaLight = 3;
constexpr float kFinerSphereHeight = 0.25F;
} // namespace

// Gives the first four layers in the mask a stencil bit position, from 3 down to 0; other layers
// get -1. Slot 0 keeps the mask itself, slots 1 to 32 the layers and slot 33 the number of
// positions given. A mask with layers 2 and 5 gives table[3] = 3, table[6] = 2 and table[33] = 2.
void BuildLayerStencilTable(int32_t table[kLayerStencilTableSize], uint32_t mask)
{
    table[0] = static_cast<int32_t>(mask);
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        table[1 + layer] = -1;
        // The stencil value has room for four layers, so a fifth one in the mask keeps -1 and
        // leaves no trace in the stencil.
        if ((mask & (1U << layer)) != 0 && given < 4)
        {
            table[1 + layer] = 3 - given;
            ++given;
        }
    }
    table[33] = given;
}

// The layers that at least one light leaves out, found by and-ing the culling masks and inverting
// the result. With no lights in the list the result is 0.
uint32_t LightExcludedLayers(const LightRegistry& registry)
{
    uint32_t all = ~0U;
    for (const ListNode<Light>* node = registry.GetList().First(); node != nullptr; node = registry.GetList().Next(node))
    {
        const uint32_t mask = node->GetOwner()->GetCullingMask();
        // A light with an empty mask is passed over; it would otherwise turn the result into all
        // 32 layers and use up the four stencil positions.
        if (mask != 0)
            all &= mask;
    }
    return ~all;
}

// The value the base pass writes for an object. A probe-lit object is stamped like a lightmapped
// one, so a light pass that asks for the not-lightmapped bit skips both.
int PrePassStencilValue(bool lightmapped, bool probeLit, bool beyondShadowRange, const int32_t table[kLayerStencilTableSize],
                        int layer)
{
    int value = lightmapped || probeLit ? kPrePassCoveredBit : kPrePassCoveredBit | kPrePassNotLightmappedBit;
    if (beyondShadowRange)
        value += kPrePassBeyondShadowsBit;
    // The range check keeps the table index valid, and -1 must not reach the shift. A layer at
    // position 3 adds 8, one at position 0 adds 1.
    if (layer >= 0 && layer < 32 && table[1 + layer] != -1)
        value += 1 << table[1 + layer];
    return value;
}

int LightmappedPassesValue(const Light& light)
{
    // An area light counts as baked whatever its own lightmapping fields say.
    if (light.GetType() == kAreaLight)
        return 2;
    return light.GetActuallyLightmapped() ? light.GetLightmapping() : 0;
}

// The stencil bits of the layers this light must not touch. With layers 2 and 5 at positions 3 and
// 2, a mask lacking just layer 5 gives 1 << 2 = 4. Excluded layers without a position add nothing.
uint32_t LightExcludedStencilBits(uint32_t cullingMask, const int32_t table[kLayerStencilTableSize])
{
    uint32_t bits = 0;
    if (cullingMask == ~0U)
        return bits;
    for (int layer = 0; layer < 32; ++layer)
    {
        if ((cullingMask & (1U << layer)) == 0 && table[1 + layer] != -1)
            bits |= 1U << table[1 + layer];
    }
    return bits;
}

// Fills out with one or two passes and returns how many; the second element is left untouched when
// the count is 1. A pass lights the pixels whose stencil equals reference under readMask. The
// layer bits are put in readMask but not in reference, so a pixel that carries one of them fails
// the test.
int PrePassLightPasses(int g, int lightmapsMode, uint32_t layerBits, bool marked, PrePassLightPass out[2])
{
    int masks[2] = {0, 0};
    int count = 1;
    if (g != 0)
    {
        // The first pass takes pixels that are neither lightmapped nor probe-lit. The second,
        // whose mask stays 0, takes the others.
        masks[0] = kPrePassNotLightmappedBit;
        // A g of 1 gets the second pass in dual lightmaps mode alone; any other non-zero g gets it
        // in whatever mode.
        if (!(g == 1 && lightmapsMode != kDualLightmapsMode))
            count = 2;
    }
    for (int i = 0; i < count; ++i)
    {
        PrePassLightPass& pass = out[i];
        pass.mask = masks[i];
        pass.reference = kPrePassCoveredBit + masks[i];
        // The second pass also reads the beyond-shadows bit, which its reference lacks, so it
        // reaches just those lightmapped pixels that lie within the shadow range.
        pass.readMask = (g != 0 ? kPrePassCoveredBit | kPrePassNotLightmappedBit : kPrePassCoveredBit) +
                        (i == 1 ? kPrePassBeyondShadowsBit : 0) + static_cast<int>(layerBits);
        pass.writeMask = 0xFF;
        pass.clearsMark = marked;
        if (marked)
        {
            // The pixel must also carry the mark left by the marking step. Writing is narrowed to
            // that bit, so clearing it leaves the object's own stencil value as it was.
            pass.reference |= kPrePassVolumeMarkBit;
            pass.readMask |= kPrePassVolumeMarkBit;
            pass.writeMask = kPrePassVolumeMarkBit;
        }
    }
    return count;
}

// Whether the light's volume is first drawn to mark the pixels inside it. Marking counts hidden
// faces, so a volume cut by the near or far plane would give wrong counts. It also needs g == 0: a
// marked pass clears the mark as it draws, and a second pass would find none.
bool PrePassUsesMarkStep(const CulledLight& light, int g)
{
    return (light.type == kLightPoint || light.type == kLightSpot) && g == 0 && !light.intersectsNear &&
           !light.intersectsFar;
}

// A volume cut by both the near and the far plane has no usable face left to draw, and a
// directional light has no volume at all.
bool PrePassDrawsAsQuad(const CulledLight& light)
{
    return (light.intersectsNear && light.intersectsFar) || light.type == kLightDirectional;
}

const char* PrePassPointLightMeshName(float screenRectHeight)
{
    // The finer sphere is for lights that take up more of the screen's height; exactly 0.25 still
    // gets the coarser one.
    return screenRectHeight > kFinerSphereHeight ? "icosphere.fbx" : "icosahedron.fbx";
}

GfxStencilState PrePassBaseStencil()
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    // 0xEF leaves bit 0x10 of the stencil as it is while the object's value replaces the other
    // seven bits.
    state.writeMask = 0xEF;
    state.stencilFuncFront = state.stencilFuncBack = kFuncAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = kStencilOpReplace;
    state.stencilFailOpFront = state.stencilFailOpBack = kStencilOpKeep;
    state.stencilZFailOpFront = state.stencilZFailOpBack = kStencilOpKeep;
    return state;
}

// Flips the mark bit where a face of the volume fails the depth test. With both sides of a closed
// volume drawn, a surface inside it hides just the back face and ends up marked, while one in
// front hides both and is flipped back. A surface behind the volume hides neither.
GfxStencilState PrePassMarkStencil(uint32_t layerBits)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = kPrePassVolumeMarkBit;
    // Without excluded layers the stencil test has nothing to decide. With them, pixels that fail
    // the test are kept as they are and so stay unmarked.
    state.stencilFuncFront = state.stencilFuncBack = layerBits != 0 ? kFuncNotEqual : kFuncAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = kStencilOpKeep;
    state.stencilFailOpFront = state.stencilFailOpBack = kStencilOpKeep;
    state.stencilZFailOpFront = state.stencilZFailOpBack = kStencilOpInvert;
    return state;
}

GfxStencilState PrePassLightStencil(const PrePassLightPass& pass)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = static_cast<uint8_t>(pass.readMask);
    state.writeMask = static_cast<uint8_t>(pass.writeMask);
    state.stencilFuncFront = state.stencilFuncBack = kFuncEqual;
    // The same operation serves for pass, fail and depth fail, so the mark is gone wherever the
    // volume was drawn, lit or not, and the next light starts from a clean bit.
    const int op = pass.clearsMark ? kStencilOpZero : kStencilOpKeep;
    state.stencilPassOpFront = state.stencilPassOpBack = op;
    state.stencilFailOpFront = state.stencilFailOpBack = op;
    state.stencilZFailOpFront = state.stencilZFailOpBack = op;
    return state;
}

// Puts objects that can share state next to one another: after the sorting layer, order and queue
// come the lightmap, the static batch and the material, and distance decides last. Both geometry
// passes join only neighbours in this order.
bool PrePassObjectLess(const RenderObject& a, const RenderObject& b)
{
    if (a.SortingLayerValue() != b.SortingLayerValue())
        return a.SortingLayerValue() < b.SortingLayerValue();
    if (a.SortingOrder() != b.SortingOrder())
        return a.SortingOrder() < b.SortingOrder();
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    // Descending, so objects with batch id 0, which the geometry passes never join, come after
    // those with positive ids.
    if (a.staticBatchId != b.staticBatchId)
        return a.staticBatchId > b.staticBatchId;
    const InstanceID materialA = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const InstanceID materialB = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (materialA != materialB)
        return materialA < materialB;
    // The greater sortDistance goes first, the same direction as the opaque order in
    // PassEntryOrder.
    if (SortDistanceLess(b.sortDistance, a.sortDistance))
        return true;
    if (SortDistanceLess(a.sortDistance, b.sortDistance))
        return false;
    return a.distanceSortingOrder > b.distanceSortingOrder;
}

void SortPrePassObjects(RenderObjectList& objects)
{
    // Objects that compare equal may land in either order, since std::sort is not stable.
    std::sort(objects.begin(), objects.end(), PrePassObjectLess);
}

namespace
{
bool PassStencilOff()
{
    return false;
}
} // namespace

// The old callback is saved before the hooks are replaced, and the other hooks are carried over
// unchanged. Nested scopes must end in reverse order to restore the right one.
ScopedPassStencilOff::ScopedPassStencilOff() : m_Previous(Teolin::GetPassApplyHooks().stencilEnabled)
{
    Teolin::PassApplyHooks hooks = Teolin::GetPassApplyHooks();
    hooks.stencilEnabled = &PassStencilOff;
    Teolin::SetPassApplyHooks(hooks);
}

ScopedPassStencilOff::~ScopedPassStencilOff()
{
    // The hooks are read afresh, so changes made to other hooks during the scope survive.
    Teolin::PassApplyHooks hooks = Teolin::GetPassApplyHooks();
    hooks.stencilEnabled = m_Previous;
    Teolin::SetPassApplyHooks(hooks);
}

void PrePassReceiverBounds::Encapsulate(const AABB& bounds)
{
    const Vector3f low = bounds.GetMin();
    const Vector3f high = bounds.GetMax();
    min = Vector3f(std::min(min.x, low.x), std::min(min.y, low.y), std::min(min.z, low.z));
    max = Vector3f(std::max(max.x, high.x), std::max(max.y, high.y), std::max(max.z, high.z));
}

namespace
{
constexpr float kBaseInvScaleTolerance = 1e-6F;
constexpr float kBaseLodFadeTolerance = 0.0625F;

// The subshader an object draws its deferred passes with; -1 for none.
int PrePassSubShader(const RenderObject& object)
{
    // An index set on the object wins over the one the shader names for the deferred path.
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Teolin::ParsedShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    return parsed != nullptr ? parsed->pathSubShaders[Teolin::kPathPrepass] : -1;
}

// Null for a missing or unparsed shader and for an index out of range, including the -1 of
// PrePassSubShader. The base pass hands such objects back to its caller and the final pass skips
// them.
const Teolin::SubShader* PrePassSubShaderAt(const Shader* shader, int index)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || index < 0 || index >= static_cast<int>(parsed->subShaders.size()))
        return nullptr;
    return parsed->subShaders[static_cast<size_t>(index)];
}

// What makes consecutive statically batched objects share one pass setup.
struct BaseStateKey
{
    int transformType = -1;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShader = -1;
    float invScale = 0.0F;
    float lodFade = 0.0F;
    uint32_t propertyBlockHash = 0;

    bool Shares(const BaseStateKey& other) const
    {
        return transformType == other.transformType && material == other.material && shader == other.shader &&
               subShader == other.subShader && std::fabs(invScale - other.invScale) <= kBaseInvScaleTolerance &&
               std::fabs(lodFade - other.lodFade) <= kBaseLodFadeTolerance &&
               propertyBlockHash == other.propertyBlockHash;
    }
};

// Whether light probes have any effect: there must be at least one tetrahedron to interpolate in.
// The base pass asks with true, so in lightmaps mode 1 probe-lit objects are stamped as not
// lightmapped; the final pass asks with false and still gives them their probe light.
bool ProbeLightingCounts(bool exceptSingleLightmaps)
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    if (lightmaps == nullptr)
        return false;
    const LightProbes* probes = lightmaps->GetLightProbes();
    if (probes == nullptr || probes->GetTetrahedronCount() < 1)
        return false;
    return !exceptSingleLightmaps || lightmaps->GetLightmapsMode() != 1;
}
} // namespace

// Returns the normals buffer, or null when a guard stops it. Objects without a deferred subshader
// are appended to withoutPrePass in sorted order, and receivers grows around the objects that can
// receive shadows within range. The stats are added to, not reset.
RenderTexture* RenderPrePassBase(const PrePassBaseSettings& settings, const RenderObjectList& sorted,
                                 RenderObjectList& withoutPrePass, PrePassReceiverBounds& receivers,
                                 PrePassBaseStats* statsOut)
{
    PrePassBaseStats localStats;
    PrePassBaseStats& stats = statsOut != nullptr ? *statsOut : localStats;
    GfxDevice* devicePtr = GetActiveGfxDevice();
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    ORVEL_GUARD(devicePtr != nullptr && settings.camera != nullptr && settings.layerTable != nullptr,
                "The deferred base pass needs a device, a camera and a layer table", nullptr);
    GfxDevice& device = *devicePtr;
    Camera& camera = *settings.camera;

    // Lives until the return, so the passes set up below find the stencil hook answering false
    // while the pass uses its own stencil state.
    const ScopedPassStencilOff passStencilOff;
    DeviceStencilState* stencil = device.CreateStencilState(PrePassBaseStencil());
    // Encoded normals, not colours: never an sRGB texture in a linear project.
    RenderTexture* normals =
        pool != nullptr ? pool->Acquire(0, 0, kRTDepthNone, kRTFormatDefault, 0, kTempRTReadWriteLinear) : nullptr;
    // Its colour surface is bound directly below: it must exist by then.
    if (normals != nullptr && RenderTexture::EnsureCreated(normals) == nullptr)
    {
        pool->Release(normals);
        normals = nullptr;
    }
    ORVEL_GUARD(normals != nullptr, "The deferred base pass could not get its normals buffer", nullptr);
    normals->SetFilterMode(kTexFilterPoint);
    // The loop is told of the texture as a temporary one; without a loop the return value is the
    // sole reference handed on.
    if (settings.loop != nullptr)
        settings.loop->AddTempTexture(normals);
    // A camera that clears nothing keeps the depth and stencil already in its target. The normals
    // buffer's colour is cleared either way.
    const bool keepsTarget = camera.GetClearFlags() == Camera::kClearNothing;
    const RenderTexture* target = camera.GetCurrentTargetTexture();
    const RenderSurfaceHandle targetDepth =
        target != nullptr ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
    const RenderSurfaceHandle color = normals->GetColorSurface();
    // The normals buffer is paired with the camera target's depth surface, so the depth and
    // stencil written here are still there when RenderPrePassFinal binds that target.
    device.SetRenderTargetsWithFlags(1, &color, targetDepth, 0, 0, keepsTarget ? 4U : 12U);
    // Clear bits: 1 colour, 2 depth, 4 stencil.
    device.Clear(keepsTarget ? 1U : 7U, ColorRGBA(0, 0, 0, 0), 1.0F, 0);
    device.SetViewMatrix(settings.viewMatrix);

    const bool probesCount = ProbeLightingCounts(true);
    // The absolute third row of the view matrix, dotted with a box's extent, gives the box's
    // half-depth along the view axis. With the row (0, 0, 1), extent (1, 2, 3) and depth 10, the
    // nearest point is at 7, so a shadow distance of 8 still covers it.
    const Vector3f viewRow(std::fabs(settings.viewMatrix.Get(2, 0)), std::fabs(settings.viewMatrix.Get(2, 1)),
                           std::fabs(settings.viewMatrix.Get(2, 2)));
    BatchRenderer run;
    BaseStateKey previous;
    bool havePrevious = false;
    int lastPass = -1;
    int lastValue = -1;
    const ChannelAssigns* channels = nullptr;
    for (const RenderObject& object : sorted)
    {
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const int subShader = PrePassSubShader(object);
        const Vector3f& extent = node.transform.worldAABB.GetExtent();
        const float nearestDepth = object.viewDepth - Dot(viewRow, extent);
        const bool beyondShadows = nearestDepth > settings.shadowDistance;
        const bool receiver = !beyondShadows && renderer.GetReceiveShadows();
        const Teolin::SubShader* passes = PrePassSubShaderAt(object.shader, subShader);
        if (passes == nullptr)
        {
            // Such an object still enlarges the receiver box, although it is not drawn here.
            if (receiver)
                receivers.Encapsulate(node.transform.worldAABB);
            withoutPrePass.push_back(object);
            continue;
        }
        BaseStateKey key;
        key.transformType = node.transform.transformType;
        key.material = object.material;
        key.shader = object.shader;
        key.subShader = subShader;
        key.invScale = node.transform.invScale;
        key.lodFade = node.lodFade;
        key.propertyBlockHash = renderer.GetPropertyBlockHash();
        // Objects outside a static batch do not share, even when their keys match.
        const bool shares = havePrevious && object.staticBatchId != 0 && key.Shares(previous);
        if (!shares)
        {
            // Queued instances are drawn before the scale, fade and property block change below.
            // Resetting lastPass and lastValue then forces a full pass setup for this object.
            run.Flush();
            lastPass = -1;
            lastValue = -1;
        }
        previous = key;
        havePrevious = true;
        SetObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
        PropertyBlockMaterialScope blockValues;
        renderer.ApplyPropertyBlockToMaterial(*object.material, object.shader, subShader, blockValues);

        // A renderer that is not a full Renderer gives null here and counts as not probe-lit.
        const Renderer* full = dynamic_cast<const Renderer*>(&renderer);
        const bool probeLit = probesCount && renderer.GetRendererType() != BaseRenderer::kRendererIntermediate &&
                              full != nullptr && full->GetUseLightProbes();
        const int value =
            PrePassStencilValue(renderer.IsLightmapped(), probeLit, beyondShadows, settings.layerTable, renderer.GetLayer());
        const std::vector<Teolin::ShaderPass*>& list = passes->GetPasses();
        for (size_t j = 0; j < list.size(); ++j)
        {
            if ((list[j]->lightModeAndOptions >> 16) != Teolin::kLightModePrepassBase)
                continue;
            const int pass = static_cast<int>(j);
            // Objects of one batch may still differ in stencil value, for example by layer or
            // shadow range, and then need a setup of their own.
            if (pass != lastPass || value != lastValue)
            {
                run.Flush();
                device.SetStencilState(stencil, value);
                channels = object.material->SetPassWithShader(pass, object.shader, subShader);
                ++stats.passSetups;
                lastPass = pass;
                lastValue = value;
            }
            if (receiver)
                receivers.Encapsulate(node.transform.worldAABB);
            // Null channels mean there is nothing to draw with; objects sharing this setup are
            // skipped as well.
            if (channels != nullptr)
            {
                run.Add(renderer, object.subsetIndex, channels, node.transform, node.transform.transformType);
                ++stats.drawnInstances;
            }
        }
    }
    // Draws the last run, which no later state change would flush.
    run.Flush();
    return normals;
}

ChannelAssigns PrePassVolumeChannels(int deviceRenderer)
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    if (deviceRenderer == kGfxRendererMetal)
        channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    return channels;
}

// Draws the area a light can reach: a scaled mesh for point and spot lights, or the light's screen
// rectangle. Returns the mesh it drew; null stands for the rectangle as well as for a missing
// device, light or mesh.
Mesh* DrawPrePassLightVolume(const CulledLight& light, const Camera& camera, const Vector3f& lightPosition,
                             const Matrix4x4f& lightMatrix, bool asQuad)
{
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr || light.light == nullptr)
        return nullptr;
    GfxDevice& device = *devicePtr;
    const Light& source = *light.light;
    const bool point = light.type == kLightPoint;
    if (!asQuad && (point || light.type == kLightSpot))
    {
        const ChannelAssigns channels = PrePassVolumeChannels(device.GetRenderer());
        const char* name = point ? PrePassPointLightMeshName(light.screenRect.height) : "pyramid.fbx";
        Mesh* mesh = dynamic_cast<Mesh*>(Shader::FindBuiltinResource(Mesh::kClassID, name));
        ORVEL_GUARD(mesh != nullptr, std::string("The deferred light volume mesh ") + name + " is missing", nullptr);
        const float range = source.GetRange();
        Matrix4x4f matrix;
        if (point)
        {
            matrix.MakeTranslation(lightPosition);
            matrix.PostScale(Vector3f(range, range, range));
        }
        else
        {
            // Dividing by the cotangent gives the pyramid's side scale at full range: range 10 and
            // cotangent 2 give 5.
            const float side = range / source.GetSpotCotangent();
            matrix = lightMatrix;
            matrix.PostScale(Vector3f(side, side, range));
        }
        DrawMeshNow(channels, *mesh, matrix, 0);
        return mesh;
    }

    // The rectangle is drawn with an orthographic projection of its own; the scope puts the
    // device's view and projection back on return.
    const DeviceViewProjectionScope restore(device);
    // Slightly beyond the near plane, so that the corner points do not fall on the plane itself.
    const float z = 1.001F * camera.GetProjectionNear();
    const Rectf& r = light.screenRect;
    const Vector2f corners[4] = {Vector2f(r.x, r.y), Vector2f(r.x, r.y + r.height), Vector2f(r.x + r.width, r.y + r.height),
                                 Vector2f(r.x + r.width, r.y)};
    LoadFullScreenOrtho(0, device, 0.0F, camera.GetProjectionFar());
    device.ImmediateBegin(kPrimitiveQuads);
    for (const Vector2f& corner : corners)
    {
        // The corner's camera-space point travels in the normal channel and is interpolated over
        // the rectangle, which gives a pixel its view ray.
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner.x, corner.y, z));
        device.ImmediateNormal(ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner.x, corner.y, 0.0F);
    }
    device.ImmediateEnd();
    return nullptr;
}

namespace
{
constexpr float kAmbientToSH = 3.5449078F;
constexpr float kFinalLodFadeTolerance = 1e-6F;

// The base pass's shared state plus the lightmap, for the final pass.
struct FinalStateKey
{
    BaseStateKey base;
    int lightmapIndex = -1;
    Vector4f lightmapST = Vector4f(0, 0, 0, 0);

    bool Shares(const FinalStateKey& other) const
    {
        // The base key tolerates a fade difference of up to 0.0625, the final pass just 1e-6:
        // fades of 0.50 and 0.53 share a setup in the base pass but not here.
        return base.Shares(other.base) && std::fabs(base.lodFade - other.base.lodFade) <= kFinalLodFadeTolerance &&
               lightmapIndex == other.lightmapIndex && lightmapST == other.lightmapST;
    }
};

// Changes the process-wide keyword mask, and the setting outlasts the call.
void SetGlobalKeyword(const char* name, bool on)
{
    const ShaderKeywordMask bit = ShaderKeywordBit(GetShaderKeywordIndex(name));
    if (on)
        GlobalShaderKeywordMask |= bit;
    else
        GlobalShaderKeywordMask &= ~bit;
}
} // namespace

// Draws the objects that have a deferred subshader into the camera's target, combining their
// materials with the light buffer, lightmaps, probes and ambient light. It uses the same subshader
// lookup as the base pass, so both agree on which objects are deferred. Without a device or a
// camera it does nothing.
void RenderPrePassFinal(const PrePassFinalSettings& settings, const RenderObjectList& sorted, RenderTexture* lightBuffer,
                        PrePassBaseStats* statsOut)
{
    PrePassBaseStats localStats;
    PrePassBaseStats& stats = statsOut != nullptr ? *statsOut : localStats;
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr || settings.camera == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    Camera& camera = *settings.camera;

    device.SetNormalizationAndWinding(0, false);
    RenderTexture* target = camera.GetCurrentTargetTexture();
    RenderTexture::MakeCurrentTarget(target);
    // Conversion on write is for linear projects without HDR, and for a target that is the back
    // buffer or an sRGB texture. It is switched off again at the end so that it does not leak into
    // later drawing.
    const bool srgbWrite = !settings.hdr && settings.linearColorSpace && (target == nullptr || target->GetSRGB());
    if (srgbWrite)
        device.SetLinearToSRGBWrite(true);
    camera.ClearColorOnly();
    device.SetViewMatrix(settings.viewMatrix);

    Texture* lightTexture = lightBuffer;
    // Without a light buffer a constant texture stands in, black with HDR and white without,
    // matching the values AcquireNeutralLightBuffer clears to.
    if (lightTexture == nullptr)
        lightTexture = settings.hdr ? static_cast<Texture*>(GetBuiltinBlackTexture())
                                    : static_cast<Texture*>(GetBuiltinWhiteTexture());
    SetGlobalTexture(FastPropertyName("_LightBuffer"), lightTexture);
    SetGlobalKeyword("HDR_LIGHT_PREPASS_ON", settings.hdr);

    const bool probesCount = ProbeLightingCounts(false);
    const LightmapSettings* lightmapSettings = GetLightmapSettings();
    const LightProbes* probes = lightmapSettings != nullptr ? lightmapSettings->GetLightProbes() : nullptr;
    ColorRGBA ambient(0, 0, 0, 0);
    if (const RenderSettings* renderSettings = GetRenderSettings())
        ambient = settings.linearColorSpace ? LightColorForColorSpace(renderSettings->GetAmbientLight())
                                            : renderSettings->GetAmbientLight();

    BatchRenderer run;
    FinalStateKey previous;
    bool havePrevious = false;
    int lastPass = -1;
    const ChannelAssigns* channels = nullptr;
    for (const RenderObject& object : sorted)
    {
        const int subShader = PrePassSubShader(object);
        const Teolin::SubShader* passes = PrePassSubShaderAt(object.shader, subShader);
        if (passes == nullptr)
            continue;
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        FinalStateKey key;
        key.base.transformType = node.transform.transformType;
        key.base.material = object.material;
        key.base.shader = object.shader;
        key.base.subShader = subShader;
        key.base.invScale = node.transform.invScale;
        key.base.lodFade = node.lodFade;
        key.base.propertyBlockHash = renderer.GetPropertyBlockHash();
        key.lightmapIndex = object.lightmapIndex;
        // Batched objects get a neutral scale and offset in place of their own, so a difference in
        // lightmap placement does not split a batch.
        key.lightmapST = object.staticBatchId != 0 ? Vector4f(1.0F, 1.0F, 0.0F, 0.0F) : renderer.GetLightmapST();
        const bool shares = havePrevious && object.staticBatchId != 0 && key.Shares(previous);
        previous = key;
        havePrevious = true;
        // Unlike the base pass, lastPass is kept here; the test on shares inside the pass loop is
        // what forces a new setup.
        if (!shares)
            run.Flush();
        SetObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
        PropertyBlockMaterialScope blockValues;
        renderer.ApplyPropertyBlockToMaterial(*object.material, object.shader, subShader, blockValues);

        const std::vector<Teolin::ShaderPass*>& list = passes->GetPasses();
        for (size_t j = 0; j < list.size(); ++j)
        {
            if ((list[j]->lightModeAndOptions >> 16) != Teolin::kLightModePrepassFinal)
                continue;
            const int pass = static_cast<int>(j);
            // A new pass flushes the run and is set up. The same pass with shared state just
            // queues the instance. The same pass without shared state falls through to a setup,
            // its run having been flushed above.
            if (pass != lastPass)
            {
                run.Flush();
                lastPass = pass;
            }
            else if (shares)
            {
                if (channels != nullptr)
                {
                    run.Add(renderer, object.subsetIndex, channels, node.transform, node.transform.transformType);
                    ++stats.drawnInstances;
                }
                continue;
            }
            // Objects that join a run keep the lightmap and light coefficients set here for its
            // first object.
            SetupLightmapsForRenderer(lightmapSettings, renderer.IsLightmapped() ? object.lightmapIndex : -1,
                                      key.lightmapST, false);
            // The coefficients stay zero unless probes apply, so an object without probe light
            // gets the plain ambient colour, added to the first three values as red, green and
            // blue.
            float sh[kSHCoefficientCount] = {};
            const Renderer* full = dynamic_cast<const Renderer*>(&renderer);
            if (probesCount && probes != nullptr && renderer.GetRendererType() != BaseRenderer::kRendererIntermediate &&
                full != nullptr && full->GetUseLightProbes())
            {
                int hint = -1;
                probes->InterpolateSH(full->GetLightProbeInterpolationPosition(node.transform.worldAABB),
                                      const_cast<Renderer*>(full), sh, hint);
            }
            sh[0] += ambient.r * kAmbientToSH;
            sh[1] += ambient.g * kAmbientToSH;
            sh[2] += ambient.b * kAmbientToSH;
            ApplySHConstants(sh);
            channels = object.material->SetPassWithShader(pass, object.shader, subShader);
            ++stats.passSetups;
            if (channels != nullptr)
            {
                run.Add(renderer, object.subsetIndex, channels, node.transform, node.transform.transformType);
                ++stats.drawnInstances;
            }
        }
    }
    run.Flush();
    if (srgbWrite)
        device.SetLinearToSRGBWrite(false);
}

// Supplies a small light buffer filled with one value that stands for no added light, or null when
// there is no device, pool or texture. It leaves the buffer bound as the render target, so the
// caller has to bind its own before drawing; RenderPrePassFinal does so itself.
RenderTexture* AcquireNeutralLightBuffer(bool hdr, RenderLoop* loop)
{
    constexpr int kNeutralLightBufferSize = 16;
    GfxDevice* device = GetActiveGfxDevice();
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    RenderTexture* buffer =
        device != nullptr && pool != nullptr
            ? pool->Acquire(kNeutralLightBufferSize, kNeutralLightBufferSize, kRTDepthNone, kRTFormatDefault, 0,
                            kTempRTReadWriteLinear)
            : nullptr;
    ORVEL_GUARD(buffer != nullptr, "The deferred lighting could not get its neutral light buffer", nullptr);
    RenderTexture::MakeCurrentTarget(buffer);
    const float value = hdr ? 0.0F : 1.0F;
    // The device needs no check of its own here: without one the buffer would be null and the
    // guard would have returned.
    device->Clear(1U, ColorRGBA(value, value, value, value), 1.0F, 0);
    if (loop != nullptr)
        loop->AddTempTexture(buffer);
    return buffer;
}
