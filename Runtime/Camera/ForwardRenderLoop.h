#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/RenderObjectList.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Math.h"

class Camera;
class GfxDevice;
class BaseRenderer;
class BatchRenderer;
class CameraCullOutput;
class CullingScene;
class Light;
class RenderTexture;

// One pass of one render object to draw; sorted instead of whole objects.
struct ForwardPassEntry
{
    enum : uint32_t
    {
        kPassIndexMask = 0xFFU,
        kLightModeShift = 8,
        kFirstPassBit = 1U << 24,
        kMultiPassBit = 1U << 25,
    };
    int32_t objectIndex = 0;
    uint32_t passWord = 0;

    int PassIndex() const { return static_cast<int>(passWord & kPassIndexMask); }
    int LightMode() const { return static_cast<int>((passWord >> kLightModeShift) & 0xFFU); }
    bool IsFirstPass() const { return (passWord & kFirstPassBit) != 0; }
    bool HasSeveralPasses() const { return (passWord & kMultiPassBit) != 0; }
};

// Whether a pass of the chosen subshader draws the object on the forward path.
bool IsForwardPassUsable(int softVegetation, int requiredOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                         bool vertexLitSubShader, bool hasAdditionalPixelLights);

// Strict orders of the pass entries; the object index makes both total.
bool ForwardOpaqueLess(const RenderObjectList& objects, const ForwardPassEntry& a, const ForwardPassEntry& b);
bool ForwardTransparentLess(const RenderObjectList& objects, const ForwardPassEntry& a, const ForwardPassEntry& b);
void SortForwardPassEntries(const RenderObjectList& objects, std::vector<ForwardPassEntry>& entries, bool opaque);

// One entry per usable pass of each object (at most two, in pass order):
// the first carries the first-pass bit, both the several-passes bit when
// there are two. subShaders receives each object's chosen subshader (-1:
// nothing to draw).
void BuildForwardPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                             bool hasAdditionalPixelLights, std::vector<int>& subShaders, std::vector<ForwardPassEntry>& entries);
// The same with each object's own answer (pixelLightCounts[k] > 0: object k
// has additional pixel lights).
void BuildForwardPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                             const std::vector<int>& pixelLightCounts, std::vector<int>& subShaders,
                             std::vector<ForwardPassEntry>& entries);

// What the previous draw set up; a draw whose key equals it skips the pass setup.
struct RenderStateKey
{
    enum : int
    {
        kNoLightMode = 10,
    };
    int rendererType = -1;
    int transformType = 0;
    float invScale = 1.0F;
    float lodFade = 0.0F;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    // The key held before the first draw never matches one.
    int lightMode = kNoLightMode;
    int passIndex = 0;
    const ForwardLightBlock* lightBlock = nullptr;
    bool receivesShadowsHere = false;
    int lightmapIndex = 255;
    Vector4f lightmapST = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    uint32_t propertyBlockHash = 0;

    bool Equals(const RenderStateKey& other) const;
};

// The key of one pass entry: a statically batched renderer uses the
// identity lightmap scale-offset (1, 1, 0, 0).
RenderStateKey MakeRenderStateKey(const RenderObject& object, const ForwardPassEntry& entry, int subShaderIndex,
                                  const ForwardLightBlock* block);

// The device's inverse scale and "orvel_Scale" = (0, 0, fade, inverse
// scale); "ENABLE_LOD_FADE" is on except at a fade of exactly 0.999.
void SetObjectScaleAndLODFade(GfxDevice& device, float fade, float invScale);

// The forward loop's working lists: a render loop keeps one between its
// runs, so a steady frame's passes build them in storage they already hold.
// An additional pixel light that casts shadows in one forward call: the
// receivers it reaches bound its map, drawn before the objects.
struct ForwardShadowedLight
{
    const CulledLight* culled = nullptr;
    RenderTexture* texture = nullptr;
    Matrix4x4f worldToShadow;
    MinMaxBox receivers;
};

struct ForwardLoopScratch
{
    ForwardLightBuffer blocks;
    std::vector<size_t> blockOffsets;
    std::vector<int> pixelLightCounts;
    std::vector<int> subShaders;
    std::vector<ForwardPassEntry> entries;
    std::vector<uint8_t> shadowVisible;
    std::vector<ForwardShadowedLight> addShadows;
    std::unique_ptr<BatchRenderer> batch;

    ForwardLoopScratch();
    ~ForwardLoopScratch();
    ForwardLoopScratch(const ForwardLoopScratch&) = delete;
    ForwardLoopScratch& operator=(const ForwardLoopScratch&) = delete;
};

// Per-call state the forward loop reads of its render loop.
struct ForwardLoopSettings
{
    Camera* camera = nullptr;
    // The cull whose lights light the objects; none: ambient only. Writable:
    // renderers a shadow pass's script notices remove are cleared from it.
    CameraCullOutput* cullOutput = nullptr;
    Matrix4x4f viewMatrix;
    int firstQueue = 0;
    int endQueue = kLastOpaqueQueue + 1;
    bool linearColorSpace = false;
    // Renderable queues already drawn in this call, shared with the caller.
    std::vector<int>* drawnRenderableQueues = nullptr;
    // The deferred path's objects without deferred passes: drawn after the
    // prepass, with the main light's shadows it collected on the screen
    // (none: the loop draws the main light's map itself). The texture
    // stays the caller's.
    bool afterPrePass = false;
    RenderTexture* screenShadowTexture = nullptr;
    // The caller's working lists (none: the call makes its own). One call
    // at a time uses them.
    ForwardLoopScratch* scratch = nullptr;
};

// Which entries start a new draw run and what was drawn; for tests and stats.
struct ForwardLoopStats
{
    int passSetups = 0;
    int drawnInstances = 0;
    int flushes = 0;
    // Shadow maps drawn: the main light's and the additional lights'.
    int shadowMaps = 0;
};

// Prepares and draws one render-object list: subshader, lights and passes
// per object, sorted entries, one pass setup per run of equal state, one
// additive pass per extra pixel light. The shadow maps of the main
// directional light and of the additional pixel lights that cast shadows
// onto the receivers are drawn first.
void RenderForward(const ForwardLoopSettings& settings, const RenderObjectList& objects, bool opaque, bool clearFirst,
                   ForwardLoopStats* stats = nullptr);

// Draws every Renderable of the settings' queue range up to that queue
// (inclusive) that this call has not drawn yet.
void DrawRenderablesUpTo(const ForwardLoopSettings& settings, int upToInclusive);
// The culled light indices of the object's visible node; none when the
// cull collected no per-object lights.
const uint32_t* ObjectLightIndices(const CameraCullOutput* output, const RenderObject& object, int& count);

// Clears the renderer of each visible node whose scene node was queued for
// removal at or after pending entry `firstPending` (a script callback
// disabled or destroyed it): later passes skip such nodes. Renderers are
// compared by address, never read. Answers how many were cleared.
int ClearRemovedVisibleRenderers(const CullingScene& scene, CameraCullOutput& output, size_t firstPending);
bool HasObjectWithoutRenderer(const RenderObjectList& objects);
// Keeps the objects whose visible node still has its renderer, in their order.
void DropObjectsWithoutRenderer(RenderObjectList& objects);

// The shader values that sample a shadow map: its matrix and texture, the
// fade of the shadow range and the four filter offsets.
void SetShadowSamplingConstants(const Camera& camera, const Light& light, RenderTexture& shadowMap,
                                const Matrix4x4f& worldToShadow, bool zeroFade);
