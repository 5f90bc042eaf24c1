#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"

class Shader;
class CameraCullOutput;

// Index of a node in the culling scene; -1 = none.
typedef int32_t SceneHandle;
const SceneHandle kInvalidSceneHandle = -1;

// One cullable renderer.
struct SceneNode
{
    BaseRenderer* renderer = nullptr; // null for an empty slot of the occlusion data
    uint32_t layer = 0;
    int32_t occlusionIndex = -1;
    uint32_t lodGroupIndex = 0;
    uint32_t lodMask = 0; // 0: not part of a LOD group
    uint8_t wantsWillRenderObject = 0;
    uint8_t needsBoundsUpdate = 0;
    uint8_t removalPending = 0;
};

// What a cull pass walks: parallel arrays of bounds and nodes.
struct RendererList
{
    const AABB* bounds = nullptr;
    const SceneNode* nodes = nullptr;
    int32_t count = 0;
};

// The visible entries of one renderer list.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// One-frame renderers without component, in the shape of the culling
// scene's arrays so that culling treats them as a renderer list.
class IntermediateRendererList
{
public:
    ~IntermediateRendererList() { Clear(0); }
    // Appends the renderer with its layer and current world bounds; the list
    // owns it from now on.
    void Add(BaseRenderer* renderer, int layer);
    // Destroys every renderer from `first` to the end.
    void Clear(size_t first);
    size_t Size() const { return m_Nodes.size(); }
    RendererList AsRendererList() const;

private:
    std::vector<SceneNode> m_Nodes;
    std::vector<AABB> m_Bounds;
};

enum LayerCullType
{
    kLayerCullNone = 0,
    kLayerCullPlanar = 1,
    kLayerCullSpherical = 2,
};

enum CullingListIndex
{
    kStaticRenderers = 0,
    kDynamicRenderers,
    kGlobalIntermediateRenderers,
    kCameraIntermediateRenderers,
    kTerrainRenderers,
    kCullingListCount
};

// One camera's (or light's) culling input.
struct CullingParameters
{
    static const int kMaxPlanes = 10;

    Vector3f lodPosition = Vector3f(0, 0, 0);
    float fieldOfView = 60.0F;
    float orthoSize = 5.0F;
    int32_t cameraPixelHeight = 0;
    Plane cullingPlanes[kMaxPlanes];
    int32_t cullingPlaneCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFU;
    float layerCullDistances[32] = {};
    int32_t layerCullType = kLayerCullNone;
    bool isOrthographic = false;
    Vector3f lightDirection = Vector3f(0, 0, 0);
    Matrix4x4f worldToClip;
    Vector3f position = Vector3f(0, 0, 0);
    RendererList renderers[kCullingListCount];
    const uint8_t* lodMasks = nullptr;
    int32_t lodMaskCount = 0;
    bool useOcclusionCulling = false;
    bool useOcclusionForView = false;
    bool useOcclusionForShadows = false;
    bool lightmapsBakeAllForwardLights = false;
    bool needsPerObjectLights = false;
    bool cullLightsAndShadowCasters = false;
    int32_t renderingPath = 1;
    // The culling scene's occlusion data and kit query, copied when the cull
    // uses occlusion; the extra data handed to the query before each query
    // (null for camera culls) and the query flags.
    OcclusionKit::Data* occlusionData = nullptr;
    OcclusionKit::Query* occlusionQuery = nullptr;
    const void* queryInput = nullptr;
    int32_t occlusionQueryFlags = 0;
    // Shadow casters: the viewing camera's cull, whose visibility they extend.
    const CameraCullOutput* cameraVisibility = nullptr;
    std::vector<uint8_t> lodMaskStorage;
};

// The occlusion kit's per-cull objects: the visible static objects (over the
// storage of the cull's first index list), the visible clusters and the
// occlusion buffer, joined in one visibility record.
class OcclusionVisibility
{
public:
    // Capacity of the object list: the data's object count.
    OcclusionVisibility(const OcclusionKit::Data* data, int32_t* objectStorage, int32_t objectCapacity);
    ~OcclusionVisibility();
    OcclusionVisibility(const OcclusionVisibility&) = delete;
    OcclusionVisibility& operator=(const OcclusionVisibility&) = delete;

    OcclusionKit::Visibility& Record() { return m_Record; }
    const OcclusionKit::Visibility& Record() const { return m_Record; }
    OcclusionKit::IndexList& Objects() { return m_Objects; }
    const OcclusionKit::IndexList& Clusters() const { return m_Clusters; }
    const OcclusionKit::OcclusionBuffer* Buffer() const { return m_Record.buffer; }

private:
    OcclusionKit::IndexList m_Objects;
    OcclusionKit::IndexList m_Clusters;
    std::vector<int32_t> m_ClusterStorage;
    void* m_BufferBlock = nullptr;
    OcclusionKit::Visibility m_Record;
};

// A renderer to draw, with its placement copied after refreshing it.
struct VisibleNode
{
    TransformInfo transform;
    BaseRenderer* renderer = nullptr;
    float lodFade = 0.0F;
};

// One camera render's culling result: created before the cull, destroyed
// after the render.
class CameraCullOutput
{
public:
    CameraCullOutput() = default;
    CameraCullOutput(const CameraCullOutput&) = delete;
    CameraCullOutput& operator=(const CameraCullOutput&) = delete;

    // Sizes list i's storage to `capacity` entries, count 0.
    void AllocateIndexList(int list, int32_t capacity);
    // Back to a fresh output's state for the next cull, keeping the storage
    // of its lists (a camera that culls every frame reuses one output).
    void Reset();

    IndexList visibleIndices[kCullingListCount];
    std::vector<VisibleNode> visibleNodes;
    // The lights the camera sees, and per visible node the indices of those
    // reaching it: node i's run is lightIndices[lightOffsets[i] .. lightOffsets[i + 1]).
    CulledLightList activeLights;
    std::vector<uint32_t> lightIndices;
    std::vector<uint32_t> lightOffsets;
    std::vector<int32_t> shadowedLights;
    CullingParameters sceneCullParameters;
    // Filled when the cull collects lights and shadow casters.
    ShadowCullData shadowCullData;
    // The occlusion kit's visibility of this cull; null without occlusion data.
    std::unique_ptr<OcclusionVisibility> occlusionVisibility;
    // The terrain module's tree renderers for this camera: culled as the
    // fifth renderer list.
    std::vector<SceneNode> terrainNodes;
    std::vector<AABB> terrainBounds;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = 0;
    bool hasReplacementTag = false;
    bool isCulled = false;

private:
    std::vector<int32_t> m_IndexStorage[kCullingListCount];
};
