// A camera's cull: culling parameters from the camera, the frustum and
// per-node tests over the five renderer lists, and the visibility notices.
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

const char* const kRecursiveCullingMessage = "Recursive culling with the same camera is not possible.";

namespace
{
// Clears the camera's culling flag however the cull ends, unless a callback
// of the cull destroyed the camera.
class CullingFlagScope
{
public:
    // Keeps references, not copies, so the ObjectLifeCheck has to outlive this scope. CullScene
    // declares life before culling, and locals are destroyed in reverse order, which guarantees
    // it.
    CullingFlagScope(bool& flag, const ObjectLifeCheck& life) : m_Flag(flag), m_Life(life) { m_Flag = true; }
    ~CullingFlagScope()
    {
        if (m_Life.IsAlive())
            m_Flag = false;
    }
    // A copy would clear the flag when it is destroyed, while the cull it stands for is still
    // running, so copying is ruled out.
    CullingFlagScope(const CullingFlagScope&) = delete;
    CullingFlagScope& operator=(const CullingFlagScope&) = delete;

private:
    bool& m_Flag;
    const ObjectLifeCheck& m_Life;
};

} // namespace

// The plain cull: lights and shadow casters are included, and occlusion is asked for when the
// camera has it on. The flag is just a request, since CullScene uses occlusion if the scene
// supplies both the data and the query for it.
void Camera::Cull(CameraCullOutput& output)
{
    CullingRequest request;
    request.camera = this;
    request.flags = kCullFlagLightsAndShadowCasters | (m_OcclusionCulling ? kCullFlagOcclusionCull : 0);
    CullScene(request, output);
}

// Copies the camera's view into the parameters without touching the layer distances. The cull type
// is therefore set to none here, and CalculateCullingParameters has to fill the distances and set
// the real type after this call, not before it.
void Camera::FillCullingParameters(CullingParameters& parameters, const Plane* planes, int planeCount) const
{
    const Vector3f position = GetPosition();
    parameters.lodPosition = position;
    parameters.fieldOfView = m_FieldOfView;
    parameters.orthoSize = m_OrthographicSize;
    // A script's "OnPreCull" may have set a viewport that is not a number.
    parameters.cameraPixelHeight = SaturatingTruncate(GetPixelRect().height);
    // cullingPlanes is a fixed array, so planes past kMaxPlanes are dropped and the stored count
    // is the clamped one.
    planeCount = std::min(planeCount, static_cast<int>(CullingParameters::kMaxPlanes));
    for (int i = 0; i < planeCount; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.cullingPlaneCount = planeCount;
    parameters.layerCullType = kLayerCullNone;
    parameters.isOrthographic = m_Orthographic;
    parameters.cullingMask = m_CullingMask;
    parameters.worldToClip = GetWorldToClipMatrix();
    parameters.position = position;
}

// Takes the six-sided view volume from the world-to-clip matrix, then turns the per-layer cull
// distances into the form the chosen cull type needs. baseDistance is the camera's own position
// measured along its view direction, and the planar layer distances start from it.
void Camera::CalculateCullingParameters(CullingParameters& parameters) const
{
    Plane planes[kClipPlaneCount];
    ComputeClipPlanes(GetWorldToClipMatrix(), planes);
    float baseDistance;
    if (m_ImplicitWorldToCamera)
    {
        // Near and far from the transform: exact even for extreme clip ranges.
        const Vector3f axis = -GetCameraToWorldMatrix().GetAxisZ();
        const float length = Magnitude(axis);
        // A camera whose transform is scaled to zero has an axis of length zero. Dividing by that
        // would put NaN into the planes, so the direction becomes a zero vector instead.
        const Vector3f forward = length > 0.0F ? axis / length : Vector3f(0, 0, 0);
        const Vector3f position = GetPosition();
        baseDistance = Dot(forward, position);
        // A point is inside when normal times point plus distance is positive. For a camera at z =
        // 10 looking along +z with near 0.3 and far 100, baseDistance is 10, the near plane's
        // distance is -10.3 and the far plane's is 110. A point at z = 50 gives 39.7 and 60, so it
        // is inside both. With an explicit matrix the branch below goes the other way: 110 - 100
        // gives back 10.
        planes[kClipPlaneNear] = Plane(forward, -baseDistance - m_Near);
        planes[kClipPlaneFar] = Plane(-forward, baseDistance + m_Far);
    }
    else
        baseDistance = planes[kClipPlaneFar].GetDistance() - m_Far;
    FillCullingParameters(parameters, planes, kClipPlaneCount);
    if (m_LayerCullSpherical)
    {
        for (int i = 0; i < 32; ++i)
            parameters.layerCullDistances[i] = m_LayerCullDistances[i];
        parameters.layerCullType = kLayerCullSpherical;
    }
    else
    {
        // Planar distances are stored in the same form as the far plane's distance. With
        // baseDistance 10 and far 100, a layer distance of 50 becomes 60, while 0 means no limit
        // of its own and becomes 110, the same as the far plane.
        for (int i = 0; i < 32; ++i)
            parameters.layerCullDistances[i] = baseDistance + (m_LayerCullDistances[i] != 0.0F ? m_LayerCullDistances[i] : m_Far);
        parameters.layerCullType = kLayerCullPlanar;
    }
}

// Runs a whole cull: script callbacks and error reports first, then the renderer lists and
// parameters, then CullLists. An early return leaves output.isCulled as it was, so the caller can
// tell that no cull was finished.
void Camera::CullScene(const CullingRequest& request, CameraCullOutput& output)
{
    ORVEL_GUARD_OBJECT(!m_IsCulling, kRecursiveCullingMessage, GetInstanceID());
    if (!IsValidToRender())
        return;
    // "OnPreCull" and "OnWillRenderObject" scripts may destroy the camera.
    const ObjectLifeCheck life(*this);
    // Sent before any camera state is read into the parameters, so a viewport, matrix or mask
    // changed by the script already counts in this cull.
    SendMessageToGameObject(kOnPreCull, MessageData());
    if (!life.IsAlive())
        return;
    // A lambda because the question is asked twice, and callbacks in between may disable the
    // camera or its game object. It reads members of the camera, so life must be checked before
    // each call that follows a callback.
    const auto mayCull = [&] {
        const GameObject* gameObject = GetGameObjectPtr();
        const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
        return active || (request.flags & kCullFlagForceEvenIfDisabled) != 0;
    };
    if (!mayCull())
        return;
    // Said before anything is listed: a handler of the error may destroy
    // lights, renderers or this camera.
    if ((request.flags & kCullFlagLightsAndShadowCasters) != 0)
    {
        ReportUnsupportedLightTypes(m_CullingMask);
        if (!life.IsAlive() || !mayCull())
            return;
    }
    CullingFlagScope culling(m_IsCulling, life);
    ITerrainManager* terrain = ITerrainManager::Get();
    if (m_CullingMask != 0 && terrain != nullptr)
        terrain->CullTerrains(m_CullingMask);

    CullingScene* scene = GetCullingScenePtr();
    if (scene != nullptr)
        scene->RefreshDirtyBounds();

    // A reference into the output, so everything written below stays with the cull's results and
    // can be read after this method returns.
    CullingParameters& parameters = output.sceneCullParameters;
    parameters.renderingPath = GetEffectiveRenderingPath();
    if (scene != nullptr)
    {
        parameters.renderers[kStaticRenderers] = scene->GetStaticRenderers();
        parameters.renderers[kDynamicRenderers] = scene->GetDynamicRenderers();
        parameters.renderers[kGlobalIntermediateRenderers] = scene->GetGlobalIntermediateRenderers().AsRendererList();
    }
    // The camera's own list is set even without a scene; the three lists above need one.
    parameters.renderers[kCameraIntermediateRenderers] = m_IntermediateRenderers.AsRendererList();
    if (terrain != nullptr)
    {
        terrain->CollectTreeRenderers(output.terrainNodes, output.terrainBounds);
        RendererList& list = parameters.renderers[kTerrainRenderers];
        list.nodes = output.terrainNodes.data();
        list.bounds = output.terrainBounds.data();
        // Nodes and bounds are parallel arrays, so the shorter one sets the count: 3 nodes with 2
        // bounds give 2. The list points into the output's vectors, which must not grow while the
        // list is in use.
        list.count = static_cast<int32_t>(std::min(output.terrainNodes.size(), output.terrainBounds.size()));
    }
    // Without the flag the data and query are not taken from the scene.
    if (scene != nullptr && (request.flags & kCullFlagOcclusionCull) != 0)
    {
        parameters.occlusionData = scene->GetOcclusionData();
        parameters.occlusionQuery = scene->GetOcclusionQuery();
    }
    parameters.queryInput = request.queryInput;
    parameters.occlusionQueryFlags = request.occlusionQueryFlags;
    parameters.cameraVisibility = &output;
    // Each index list gets room for all renderers of its list, the case where everything is
    // visible. This has to come before the occlusion record is lent, because the record writes
    // into the static list's storage.
    for (int list = 0; list < kCullingListCount; ++list)
        output.AllocateIndexList(list, parameters.renderers[list].count);
    const bool occlusion = parameters.occlusionData != nullptr && parameters.occlusionQuery != nullptr;
    if (occlusion)
    {
        // Giving the output's previous record back first lets the very next call hand the same one
        // out again. The object capacity is the smaller of the two counts: data for 500 objects
        // over a static list with room for 300 gives 300.
        TakeBackOcclusionRecord(output);
        output.occlusionVisibility = LendOcclusionRecord(
            parameters.occlusionData, output.visibleIndices[kStaticRenderers].indices,
            std::min(OcclusionKit::GetObjectCount(parameters.occlusionData), output.visibleIndices[kStaticRenderers].capacity));
    }
    // Comes before SelectLODs, which receives the LOD position, field of view and pixel height
    // filled in here.
    CalculateCullingParameters(parameters);
    parameters.useOcclusionCulling = occlusion;
    parameters.useOcclusionForView = occlusion;
    parameters.useOcclusionForShadows = occlusion;
    parameters.cullLightsAndShadowCasters = (request.flags & kCullFlagLightsAndShadowCasters) != 0;
    const LightmapSettings* lightmaps = GetLightmapSettings();
    // True in the forward path unless dual lightmaps are both the active mode and switched on for
    // forward. Forward with no lightmap settings gives true; any other rendering path gives false.
    parameters.lightmapsBakeAllForwardLights =
        parameters.renderingPath == kRenderPathForward &&
        !(lightmaps != nullptr && lightmaps->GetLightmapsMode() == kDualLightmapsMode &&
          lightmaps->GetUseDualLightmapsInForward());
    // MarkRenderersNeedingForward also writes a flag on the renderers, and the short circuit runs
    // it in the deferred lighting path alone. That is enough, because CollectPerObjectLights reads
    // the flag in that path only.
    parameters.needsPerObjectLights = parameters.renderingPath != kRenderPathDeferredLighting ||
                                      MarkRenderersNeedingForward(parameters);
    SelectLODs(parameters);

    // Shader, tag and tag presence are taken together from one source. A request with a shader
    // overrides the camera's replacement completely, and its tag is not mixed with the camera's.
    if (request.replacementShader != nullptr)
    {
        output.replacementShader = request.replacementShader;
        output.replacementTag = request.replacementTag;
        output.hasReplacementTag = request.hasReplacementTag;
    }
    else
    {
        output.replacementShader = m_ReplacementShader.Get();
        output.replacementTag = GetShaderTagID(m_ReplacementTag.c_str());
        output.hasReplacementTag = !m_ReplacementTag.empty();
    }
    // The light cull reads the shadow range and culling sphere from here.
    if (parameters.cullLightsAndShadowCasters)
    {
        SetupShadowCullData(*this, GetPosition(), output.replacementShader, output.replacementTag,
                            output.hasReplacementTag, &output.sceneCullParameters, output.shadowCullData);
        output.shadowCullData.cullResults = &output;
    }

    CullLists(request, output);
    // The notices sent by CullLists may have destroyed the camera, so no member is read from here
    // on. This write goes to the caller's output, and the flag scope asks life before it touches
    // the camera.
    output.isCulled = true;
}

namespace
{
// Puts a record back into the state of one made for this cull: the object
// list over the output's storage, no cluster, an occlusion buffer that hides
// nothing. False when it cannot serve the data (another cluster count).
bool ResetOcclusionRecord(OcclusionVisibility& record, const OcclusionKit::Data* data, int32_t* objectStorage,
                          int32_t objectCapacity)
{
    OcclusionKit::Visibility& visibility = record.Record();
    if (visibility.clusters == nullptr || visibility.buffer == nullptr ||
        visibility.clusters->capacity != OcclusionKit::GetClusterCount(data))
        return false;
    // The record may last have served another output, so its object list is pointed at this cull's
    // storage and starts empty.
    OcclusionKit::ConstructIndexList(record.Objects(), objectStorage, 0, objectCapacity);
    OcclusionKit::SetIndexListSize(*visibility.clusters, 0);
    // The buffer lives at the start of its block: made again in place.
    visibility.buffer = OcclusionKit::ConstructOcclusionBuffer(visibility.buffer, OcclusionKit::kOcclusionBufferSize);
    return visibility.buffer != nullptr;
}
} // namespace

// Takes spare records from the back until one fits. One that does not fit is freed at the end of
// its loop turn, so spares left from other occlusion data drain away: two spares for 64 clusters
// are both dropped when the data has 80, and a new record is made.
std::unique_ptr<OcclusionVisibility> Camera::LendOcclusionRecord(const OcclusionKit::Data* data, int32_t* objectStorage,
                                                                 int32_t objectCapacity)
{
    while (!m_SpareOcclusionRecords.empty())
    {
        std::unique_ptr<OcclusionVisibility> record = std::move(m_SpareOcclusionRecords.back());
        m_SpareOcclusionRecords.pop_back();
        if (ResetOcclusionRecord(*record, data, objectStorage, objectCapacity))
            return record;
    }
    return std::make_unique<OcclusionVisibility>(data, objectStorage, objectCapacity);
}

// Moves the record out of the output into the spare list. When the list is full the output keeps
// its record, and CullScene's next assignment to that pointer frees it.
void Camera::TakeBackOcclusionRecord(CameraCullOutput& output)
{
    if (output.occlusionVisibility == nullptr || m_SpareOcclusionRecords.size() >= kMaxSpareOcclusionRecords)
        return;
    if (m_SpareOcclusionRecords.capacity() < kMaxSpareOcclusionRecords)
        m_SpareOcclusionRecords.reserve(kMaxSpareOcclusionRecords);
    m_SpareOcclusionRecords.push_back(std::move(output.occlusionVisibility));
}

// The storage grows but is not shrunk here, so lodMaskCount, not the vector's size, tells how many
// masks are valid: storage for 20 left from an earlier cull with 12 entries now gives 12. Without
// a registry the count is 0.
void Camera::SelectLODs(CullingParameters& parameters)
{
    const LodGroupRegistry* registry = GetLodGroupRegistryPtr();
    const int32_t count = registry != nullptr ? registry->GetEntryCount() : 0;
    if (parameters.lodMaskStorage.size() < static_cast<size_t>(count))
        parameters.lodMaskStorage.resize(static_cast<size_t>(count));
    if (registry != nullptr)
        registry->SelectLODs(parameters, parameters.lodMaskStorage.data());
    // Taken after the resize, which may have moved the storage.
    parameters.lodMasks = parameters.lodMaskStorage.data();
    parameters.lodMaskCount = count;
}

// Turns the visible indices into visible nodes, then adds lights and transforms, and sends the
// notices last. That order matters: the light lists need the nodes' transforms, and once scripts
// run, renderers and lights listed here may be gone.
void Camera::CullLists(const CullingRequest& request, CameraCullOutput& output)
{
    CullingParameters& parameters = output.sceneCullParameters;
    if (parameters.useOcclusionCulling && output.occlusionVisibility != nullptr)
        CullNodesWithOcclusion(parameters, output.visibleIndices, *output.occlusionVisibility);
    else
        CullNodesFrustum(parameters, output.visibleIndices);

    // Pointer and instance ID are recorded together while no notice has run yet, so the ID does
    // not have to be read from a renderer that a script has destroyed.
    std::vector<WillRenderTarget> willRender;
    for (int list = 0; list < kCullingListCount; ++list)
    {
        const RendererList& renderers = parameters.renderers[list];
        const IndexList& visible = output.visibleIndices[list];
        for (int32_t i = 0; i < visible.count; ++i)
        {
            const SceneNode& node = renderers.nodes[visible.indices[i]];
            if (node.wantsWillRenderObject != 0)
            {
                // The list may hold renderers that are not Renderer components. The cast gives
                // null for those, and they get no will-render notice but are still added to the
                // visible nodes.
                if (auto* component = dynamic_cast<Renderer*>(node.renderer))
                    willRender.push_back({component, component->GetInstanceID()});
            }
            VisibleNode entry;
            entry.renderer = node.renderer;
            output.visibleNodes.push_back(entry);
        }
    }
    if (parameters.cullLightsAndShadowCasters)
        CullLights(output);
    // Dirty transforms are refreshed before they are copied, because CollectPerObjectLights reads
    // the world bounds and matrix from the copy in the entry.
    for (VisibleNode& entry : output.visibleNodes)
    {
        if (entry.renderer->IsTransformOrBoundsDirty())
            entry.renderer->RefreshTransformAndBounds();
        entry.transform = entry.renderer->GetTransformInfo();
    }
    if (parameters.cullLightsAndShadowCasters && parameters.needsPerObjectLights)
        CollectPerObjectLights(output);
    if (parameters.cullLightsAndShadowCasters)
        CollectShadowedLights(output);
    if (CullingScene* scene = GetCullingScenePtr())
    {
        // The notices run scripts, which may disable or destroy renderers
        // listed above; removals wait in the scene's pending list meanwhile.
        const size_t pendingBefore = scene->GetPendingRemovals().size();
        // The count changes when an object leaves the id table. Comparing it after the notices
        // skips the search for destroyed lights in the usual case where nothing was destroyed.
        const uint64_t withdrawals = CountObjectWithdrawals();
        scene->NotifyVisibility(output.visibleIndices);
        scene->SendWillRenderObject(willRender, withdrawals);
        if (scene->GetPendingRemovals().size() != pendingBefore)
            DropRemovedVisibleNodes(*scene, output);
        // The lights were listed before the notices, which may destroy them.
        if (CountObjectWithdrawals() != withdrawals)
            DropDestroyedLights(output.activeLights);
    }
}

// Packs the camera's view and shadow limits for the light cull. The shadow values come from
// output.shadowCullData, so SetupShadowCullData must have run first; CullScene does both under the
// same flag.
void Camera::CullLights(CameraCullOutput& output)
{
    LightCullState state;
    state.cullingMask = m_CullingMask;
    state.nearClip = m_Near;
    state.farClip = m_Far;
    state.position = GetPosition();
    const Vector3f axis = -GetCameraToWorldMatrix().GetAxisZ();
    const float length = Magnitude(axis);
    // Falls back to +z for an axis of length zero, which avoids a division by zero and keeps the
    // direction at unit length.
    state.forward = length > 0.0F ? axis / length : Vector3f(0, 0, 1);
    state.viewProjection = GetWorldToClipMatrix();
    state.rectNearClip = m_Near;
    const ShadowCullData& shadows = output.shadowCullData;
    state.shadowDistance = GetQualityShadows() != 0 ? shadows.shadowDistance : 0.0F;
    state.shadowCullCenter = shadows.shadowCullCenter;
    state.shadowCullRadius = shadows.shadowCullRadius;
    state.shadowCullSphereEnabled = shadows.useSphereCulling;
    CullCameraLights(output.sceneCullParameters, state, output.activeLights);
}

// Builds one flat index array plus offsets: node n owns the indices from lightOffsets[n] up to,
// but not including, lightOffsets[n + 1]. Three nodes with 2, 0 and 3 lights give the offsets 0,
// 2, 2, 5.
void Camera::CollectPerObjectLights(CameraCullOutput& output)
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const bool dualLightmaps = lightmaps != nullptr && lightmaps->GetLightmapsMode() == kDualLightmapsMode;
    const LightProbes* probes = GetLightProbes();
    const bool probesHaveData = probes != nullptr && probes->GetTetrahedronCount() > 0;
    const bool vertexLit = output.sceneCullParameters.renderingPath == kRenderPathVertexLit;
    output.lightOffsets.clear();
    output.lightIndices.clear();
    output.lightOffsets.reserve(output.visibleNodes.size() + 1);
    // Three lights a node is a starting size, not a limit; the vector grows when more are found.
    output.lightIndices.reserve(output.visibleNodes.size() * 3);
    const bool deferred = output.sceneCullParameters.renderingPath == kRenderPathDeferredLighting;
    for (const VisibleNode& node : output.visibleNodes)
    {
        // Pushed before the deferred skip below, so a skipped node gets an empty range and the
        // offsets stay in step with visibleNodes.
        output.lightOffsets.push_back(static_cast<uint32_t>(output.lightIndices.size()));
        const BaseRenderer& renderer = *node.renderer;
        // Deferred objects are lit by the prepass; only forward ones list lights.
        if (deferred && !renderer.NeedsForwardInDeferred())
            continue;
        // Holds for lightmapped renderers, and also for components lit by light probes. The second
        // case needs probes with data, no dual lightmaps, and a path other than vertex lit.
        bool excludeAutoLightmapped = renderer.IsLightmapped();
        if (!excludeAutoLightmapped && !dualLightmaps && probesHaveData && !vertexLit &&
            renderer.GetRendererType() != BaseRenderer::kRendererIntermediate)
        {
            const Renderer* component = dynamic_cast<const Renderer*>(&renderer);
            excludeAutoLightmapped = component != nullptr && component->GetUseLightProbes();
        }
        // Masking the layer with 31 keeps the shift below the width of the integer, beyond which
        // it is undefined. Layer 8 gives the mask 0x100.
        CollectRendererLightIndices(output.activeLights, node.transform.worldAABB, node.transform.localAABB,
                                    node.transform.worldMatrix, node.transform.invScale, renderer.GetRendererType(),
                                    1U << (renderer.GetLayer() & 31), excludeAutoLightmapped, dualLightmaps,
                                    output.lightIndices);
    }
    // The closing offset gives the last node an end, so readers need no special case for it.
    output.lightOffsets.push_back(static_cast<uint32_t>(output.lightIndices.size()));
}

void Camera::CollectShadowedLights(CameraCullOutput& output)
{
    // Cleared before the quality test, so with shadows off the list is empty rather than left from
    // an earlier cull.
    output.shadowedLights.clear();
    if (GetQualityShadows() == 0)
        return;
    CulledLightList& lights = output.activeLights;
    // The lights point at their entries: no reallocation while filling.
    output.shadowedLights.reserve(lights.Size());
    for (size_t i = 0; i < lights.Size(); ++i)
    {
        CulledLight& light = lights[i];
        if (!light.onScreen || !light.castsShadows || light.light->GetShadowType() == 0)
            continue;
        output.shadowedLights.push_back(static_cast<int32_t>(i));
        light.shadowedLight = &output.shadowedLights.back();
    }
}

// Flags each live renderer that the prepass cannot draw and tells whether there was one. It does
// not stop at the first hit, since later renderers would then keep a flag from an earlier cull.
bool Camera::MarkRenderersNeedingForward(const CullingParameters& parameters)
{
    bool any = false;
    for (const RendererList& list : parameters.renderers)
    {
        for (int32_t i = 0; i < list.count; ++i)
        {
            BaseRenderer* renderer = list.nodes[i].renderer;
            // A node waiting for its removal is never drawn; its renderer may be freed.
            if (renderer == nullptr || list.nodes[i].removalPending != 0)
                continue;
            bool forward = false;
            for (int slot = 0; slot < renderer->GetMaterialCount() && !forward; ++slot)
            {
                const Material* material = renderer->GetMaterial(slot).Get();
                // An empty material slot is judged by the error shader.
                const Shader* shader = material != nullptr ? material->GetShader() : Shader::GetErrorShader();
                const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
                // One slot without a prepass subshader, marked by -1, or without a parsed shader
                // sends the whole renderer to forward, and the slot loop ends there.
                forward = parsed == nullptr || parsed->pathSubShaders[Teolin::kPathPrepass] == -1;
            }
            renderer->SetNeedsForwardInDeferred(forward);
            any = any || forward;
        }
    }
    return any;
}
