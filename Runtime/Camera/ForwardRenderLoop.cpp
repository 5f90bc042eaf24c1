/*
 * Draws a camera's render objects on the forward path: each object gets a subshader and a block of
 * chosen lights, its usable shader passes become sorted entries, and the entries are drawn through
 * a batch renderer. RenderForward drives this and the other functions are its steps. Most working
 * arrays run parallel to the object list, and an entry refers back by object index, so the list
 * must not change in between. Light blocks come before entries, because the pixel light count
 * decides whether additive passes are wanted. Shadow maps come before drawing, because rendering
 * them moves the device target and can run scripts that remove renderers, lights or the camera.
 */
#include "Runtime/Camera/ForwardRenderLoop.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingScene.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/PassEntryOrder.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// These values are compared with the upper 16 bits of a pass's lightModeAndOptions, so they have
// to agree with the numbers stored there.
enum : int
{
    kModeAlways = 0,
    kModeVertex = 1,
    kModeVertexLM = 2,
    kModeVertexLMRGBM = 3,
    kModeForwardBase = 4,
    kModeForwardAdd = 5,
};

// Looked up on every use: the keyword table is rebuilt when the engine restarts.
int32_t LodFadeKeywordIndex()
{
    return GetShaderKeywordIndex("ENABLE_LOD_FADE");
}

// The sentinel itself and every index above it count as not lightmapped.
bool IsLightmappedIndex(int lightmapIndex)
{
    return lightmapIndex < BaseRenderer::kNotLightmappedIndex;
}

using PassEntryOrder::Compare;

// Tie-break shared by the opaque and transparent orders. It places entries with equal state next
// to each other so that RenderForward can keep one pass setup for several draws; the first key
// that differs decides.
int CompareStateTail(const RenderObject& a, const RenderObject& b, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    if (int c = Compare(a.lightmapIndex, b.lightmapIndex))
        return c;
    // Descending static batch ids keep each batch's parts together.
    if (int c = Compare(b.staticBatchId, a.staticBatchId))
        return c;
    // Both batch ids are equal once this line is reached, so the test asks whether the objects are
    // outside any static batch. Parts of a batch skip the material index and go straight on to
    // shader and material.
    if (a.staticBatchId == 0 && b.staticBatchId == 0)
    {
        if (int c = Compare(a.materialIndex, b.materialIndex))
            return c;
    }
    // A missing shader or material takes part as id 0, so null is never read. Ordering by instance
    // id also keeps the result independent of where the objects lie in memory.
    const InstanceID shaderA = a.shader != nullptr ? a.shader->GetInstanceID() : 0;
    const InstanceID shaderB = b.shader != nullptr ? b.shader->GetInstanceID() : 0;
    if (int c = Compare(shaderA, shaderB))
        return c;
    const InstanceID materialA = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const InstanceID materialB = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (int c = Compare(materialA, materialB))
        return c;
    // Two entries of the same object tie on every key above, so the pass index is what keeps its
    // passes in shader order.
    return Compare(ea.PassIndex(), eb.PassIndex());
}

// The subshader a render object draws with and whether it is the
// vertex-lit one; -1 when the object has nothing to draw.
int ChooseSubShader(const RenderObject& object, bool& vertexLit)
{
    // Cleared first, so an object that brings its own subshader index is treated as not
    // vertex-lit.
    vertexLit = false;
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Teolin::ParsedShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    // A forward subshader wins over a vertex-lit one whenever the shader has both.
    if (parsed->pathSubShaders[Teolin::kPathForward] != -1)
        return parsed->pathSubShaders[Teolin::kPathForward];
    // Set even if the lookup below yields -1, so callers have to judge by the index and not by
    // this flag.
    vertexLit = true;
    return parsed->pathSubShaders[IsLightmappedIndex(object.lightmapIndex) ? Teolin::kPathVertexLitLightmapped
                                                                           : Teolin::kPathVertexLit];
}

// A shader the forward path draws nothing with says so once, with its name
// and why; its renderers stay undrawn.
void ReportUndrawableForwardShader(const Shader* shader, const char* why)
{
    // Kept for the life of the process and keyed by instance id alone: a second reason for the
    // same shader is not reported.
    static std::unordered_set<InstanceID> reported;
    if (shader == nullptr || !reported.insert(shader->GetInstanceID()).second)
        return;
    // The name from the shader source is preferred; the object's own name fills in when that is
    // empty.
    const std::string name = shader->GetParsedName();
    ErrorString(FormatString("Shader %s cannot be drawn: %s", name.empty() ? shader->GetName() : name.c_str(), why));
}

// Accepts whatever ChooseSubShader returns: -1, an index past the end and a shader without a
// parsed form all give null.
const Teolin::SubShader* GetSubShader(const Shader* shader, int index)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || index < 0 || index >= static_cast<int>(parsed->subShaders.size()))
        return nullptr;
    return parsed->subShaders[static_cast<size_t>(index)];
}

} // namespace

// Draws every not yet drawn Renderable with a queue in [first, upTo].
void DrawRenderablesUpTo(const ForwardLoopSettings& settings, int upToInclusive)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (registry == nullptr || settings.camera == nullptr || settings.drawnRenderableQueues == nullptr)
        return;
    // The list belongs to the caller and outlives this call. That is how repeated calls over
    // overlapping queue ranges draw a queue once.
    std::vector<int>& drawn = *settings.drawnRenderableQueues;
    const auto& renderables = registry->GetRenderables();
    // The container is ordered by queue, so the walk starts at the first queue in range and stops
    // at the first one beyond it. An upper bound below firstQueue draws nothing.
    for (auto it = renderables.lower_bound(settings.firstQueue); it != renderables.end() && it->first <= upToInclusive; ++it)
    {
        if (std::find(drawn.begin(), drawn.end(), it->first) != drawn.end())
            continue;
        it->second->DrawAtQueue(it->first, *settings.camera, settings.cullOutput);
    }
    // Queues are marked after the walk so every renderable of one queue draws.
    for (auto it = renderables.lower_bound(settings.firstQueue); it != renderables.end() && it->first <= upToInclusive; ++it)
    {
        // Several renderables can share a queue. With two at queue 2000, both draw in the first
        // walk and 2000 is added here once.
        if (std::find(drawn.begin(), drawn.end(), it->first) == drawn.end())
            drawn.push_back(it->first);
    }
}

// Decides whether one shader pass takes part for one object. It is a pure function of its
// arguments, so BuildForwardPassEntries can ask again with a different answer for the pixel
// lights.
bool IsForwardPassUsable(int softVegetation, int requiredOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                         bool vertexLitSubShader, bool hasAdditionalPixelLights)
{
    // softVegetation acts as a bit mask of the options on offer. A pass requiring 1 fails when it
    // is 0 (1 & ~0 = 1) and goes on when it is 1 (1 & ~1 = 0).
    if ((requiredOptions & ~softVegetation) != 0)
        return false;
    if (vertexLitSubShader)
    {
        // The three vertex modes exclude each other: lightmapped and rgbmLightmaps together select
        // exactly one of them, while a kModeAlways pass is drawn in addition.
        switch (lightMode)
        {
        case kModeAlways: return true;
        case kModeVertex: return !lightmapped;
        case kModeVertexLM: return lightmapped && !rgbmLightmaps;
        case kModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
        }
    }
    // An additive pass draws once per additional pixel light, so without such lights it would be
    // set up for nothing.
    if (lightMode == kModeForwardAdd)
        return hasAdditionalPixelLights;
    return lightMode == kModeAlways || lightMode == kModeForwardBase;
}

// A type of its own, so the sort calls the state order directly rather than through a pointer.
constexpr auto kForwardStateOrder = [](const RenderObject& a, const RenderObject& b, const ForwardPassEntry& ea,
                                       const ForwardPassEntry& eb) { return CompareStateTail(a, b, ea, eb); };

bool ForwardOpaqueLess(const RenderObjectList& objects, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    return PassEntryOrder::OpaqueLess(objects, ea, eb, kForwardStateOrder);
}

bool ForwardTransparentLess(const RenderObjectList& objects, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    return PassEntryOrder::TransparentLess(objects, ea, eb, kForwardStateOrder);
}

// Hands over the same state order as the two comparisons above, so all three break ties alike.
void SortForwardPassEntries(const RenderObjectList& objects, std::vector<ForwardPassEntry>& entries, bool opaque)
{
    PassEntryOrder::Sort(objects, entries, opaque, kForwardStateOrder);
}

// Tells whether the pass setup of an earlier draw can serve this one. A field missing here would
// let an object draw with its neighbour's state.
bool RenderStateKey::Equals(const RenderStateKey& other) const
{
    if (rendererType != other.rendererType || transformType != other.transformType || material != other.material ||
        shader != other.shader)
        return false;
    // Blocks are compared by content and not by address, since every object has its own. Two
    // objects lit by the same lights with the same weights still match.
    if ((lightBlock == nullptr) != (other.lightBlock == nullptr))
        return false;
    if (lightBlock != nullptr && !lightBlock->SameLighting(*other.lightBlock))
        return false;
    if (subShaderIndex != other.subShaderIndex || lightMode != other.lightMode || passIndex != other.passIndex)
        return false;
    // The negated form makes a NaN count as different. Fades within 1/16 match: 0.50 and 0.55
    // share state, 0.50 and 0.57 do not. RenderForward compares with the key that began the state,
    // so small steps do not add up along a run.
    if (!(std::fabs(invScale - other.invScale) < 1e-6F) || !(std::fabs(lodFade - other.lodFade) < 0.0625F))
        return false;
    // Lightmap values are compared exactly, whereas property blocks are compared through their
    // hash and not value by value.
    return receivesShadowsHere == other.receivesShadowsHere && lightmapIndex == other.lightmapIndex &&
           lightmapST.x == other.lightmapST.x && lightmapST.y == other.lightmapST.y && lightmapST.z == other.lightmapST.z &&
           lightmapST.w == other.lightmapST.w && propertyBlockHash == other.propertyBlockHash;
}

// The object needs a visible node with a renderer, as both are read without a test.
// receivesShadowsHere is left for the caller, because it depends on which shadow maps were drawn.
RenderStateKey MakeRenderStateKey(const RenderObject& object, const ForwardPassEntry& entry, int subShaderIndex,
                                  const ForwardLightBlock* block)
{
    RenderStateKey key;
    const VisibleNode& node = *object.visibleNode;
    const BaseRenderer& renderer = *node.renderer;
    key.rendererType = renderer.GetRendererType();
    key.transformType = node.transform.transformType;
    key.invScale = node.transform.invScale;
    key.lodFade = node.lodFade;
    key.material = object.material;
    key.shader = object.shader;
    key.subShaderIndex = subShaderIndex;
    key.lightMode = entry.LightMode();
    key.passIndex = entry.PassIndex();
    // Points into the light buffer, so a key holds good only while that buffer neither grows nor
    // is cleared.
    key.lightBlock = block;
    key.lightmapIndex = object.lightmapIndex;
    // Parts of a static batch all get one fixed value, so differing lightmap values of their
    // renderers do not split the batch.
    key.lightmapST = object.staticBatchId != 0 ? Vector4f(1.0F, 1.0F, 0.0F, 0.0F) : renderer.GetLightmapST();
    key.propertyBlockHash = renderer.GetPropertyBlockHash();
    return key;
}

// Puts the per-object scale and fade where shaders read them: fade in z and inverse scale in w.
// The keyword bit it changes is global, so it stays in force until the next object's call.
void SetObjectScaleAndLODFade(GfxDevice& device, float fade, float invScale)
{
    device.SetInverseScale(invScale);
    device.GetBuiltinParamValues().GetScale() = Vector4f(0.0F, 0.0F, fade, invScale);
    const ShaderKeywordMask bit = ShaderKeywordBit(LodFadeKeywordIndex());
    // An exact comparison, so 0.999F is the one value that turns the keyword off. A fade of 0.5
    // turns it on, and so does 1.0.
    if (fade == 0.999F)
        GlobalShaderKeywordMask &= ~bit;
    else
        GlobalShaderKeywordMask |= bit;
}

// Shorthand for callers with one answer for the whole list: each object is given a pixel light
// count of 1 or 0.
void BuildForwardPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                             bool hasAdditionalPixelLights, std::vector<int>& subShaders, std::vector<ForwardPassEntry>& entries)
{
    BuildForwardPassEntries(objects, softVegetation, rgbmLightmaps,
                            std::vector<int>(objects.size(), hasAdditionalPixelLights ? 1 : 0), subShaders, entries);
}

// Fills subShaders parallel to the objects, with -1 for those that draw nothing. Entries come out
// in object order and then pass order, still to be sorted.
void BuildForwardPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                             const std::vector<int>& pixelLightCounts, std::vector<int>& subShaders,
                             std::vector<ForwardPassEntry>& entries)
{
    subShaders.assign(objects.size(), -1);
    entries.clear();
    // An object contributes two entries at most, so this covers the worst case and the pushes
    // below do not reallocate.
    entries.reserve(objects.size() * 2);
    for (size_t k = 0; k < objects.size(); ++k)
    {
        const RenderObject& object = objects[k];
        bool vertexLit = false;
        const int subShaderIndex = ChooseSubShader(object, vertexLit);
        const Teolin::SubShader* subShader = GetSubShader(object.shader, subShaderIndex);
        if (subShader == nullptr)
        {
            if (object.shader != nullptr)
                ReportUndrawableForwardShader(object.shader, object.shader->GetParsedShader() == nullptr
                                                                 ? "it did not build"
                                                                 : "it has no subshader for the forward or vertex-lit path");
            // The object keeps -1 in subShaders and gets no entry, so the draw loop does not meet
            // it.
            continue;
        }
        subShaders[k] = subShaderIndex;
        const bool lightmapped = IsLightmappedIndex(object.lightmapIndex);
        const std::vector<Teolin::ShaderPass*>& passes = subShader->GetPasses();
        // Holds the first two usable passes in shader order; the search ends once both slots are
        // taken. They wait here because their flag bits depend on the final count.
        ForwardPassEntry accepted[2];
        int count = 0;
        for (size_t p = 0; p < passes.size() && count < 2; ++p)
        {
            // Mode and options share one integer. 0x00050001 splits into mode 5, kModeForwardAdd,
            // and options 1.
            const int32_t modeAndOptions = passes[p]->lightModeAndOptions;
            const int lightMode = modeAndOptions >> 16;
            const int options = modeAndOptions & 0xFFFF;
            // A count list shorter than the object list means no additional lights for the objects
            // it does not cover.
            const bool hasAdditionalPixelLights = k < pixelLightCounts.size() && pixelLightCounts[k] > 0;
            if (!IsForwardPassUsable(softVegetation, options, lightMode, lightmapped, rgbmLightmaps, vertexLit,
                                     hasAdditionalPixelLights))
                continue;
            accepted[count].objectIndex = static_cast<int32_t>(k);
            // Packs the pass index into the low bits and the light mode above it, so the index has
            // to stay below 1 << kLightModeShift.
            accepted[count].passWord =
                static_cast<uint32_t>(p) | (static_cast<uint32_t>(lightMode) << ForwardPassEntry::kLightModeShift);
            ++count;
        }
        if (count == 0)
        {
            // Passes for additional lights only wait for such lights; a
            // subshader with none of any use here is reported.
            bool usableWithLights = false;
            // Asks the same question again as if there were additional lights. A subshader with
            // nothing but additive passes is then passed over quietly when its object has no such
            // light.
            for (const Teolin::ShaderPass* pass : passes)
                usableWithLights = usableWithLights ||
                                   IsForwardPassUsable(softVegetation, pass->lightModeAndOptions & 0xFFFF,
                                                       pass->lightModeAndOptions >> 16, lightmapped, rgbmLightmaps,
                                                       vertexLit, true);
            if (!usableWithLights)
                ReportUndrawableForwardShader(object.shader, "none of its passes is one the forward path draws");
        }
        // With two accepted passes the first gets both flags and the second only the multi-pass
        // one; a single pass gets only the first-pass flag.
        for (int i = 0; i < count; ++i)
        {
            if (i == 0)
                accepted[i].passWord |= ForwardPassEntry::kFirstPassBit;
            if (count >= 2)
                accepted[i].passWord |= ForwardPassEntry::kMultiPassBit;
            entries.push_back(accepted[i]);
        }
    }
}


namespace
{
// Looks at the light mode alone and ignores the required options. A missing subshader counts as
// having no additive pass.
bool HasForwardAddPass(const Teolin::SubShader* subShader)
{
    if (subShader == nullptr)
        return false;
    for (const Teolin::ShaderPass* pass : subShader->GetPasses())
    {
        if ((pass->lightModeAndOptions >> 16) == kModeForwardAdd)
            return true;
    }
    return false;
}

// The object's additional pixel lights that cast shadows join (or grow) the
// call's shadowed lights by its bounds; a local light whose whole range lies
// beyond the shadow distance draws no map.
void AddShadowedPixelLights(const ForwardLightBlock& block, const AABB& bounds, const Matrix4x4f& view,
                            std::vector<ForwardShadowedLight>& shadowed)
{
    const CulledLight* const* pixelLights = block.GetPixelLights();
    for (int j = 0; j < block.pixelLightCount; ++j)
    {
        const CulledLight& culled = *pixelLights[j];
        const Light& light = *culled.light;
        if (light.GetShadowType() == 0)
            continue;
        // Entries are matched by the address of the culled light, so the culled list must stay in
        // place while they are in use.
        auto found = std::find_if(shadowed.begin(), shadowed.end(),
                                  [&](const ForwardShadowedLight& entry) { return entry.culled == &culled; });
        if (found == shadowed.end())
        {
            // Directional lights have no range to measure, so they skip the distance test.
            if (light.GetType() != kLightDirectional)
            {
                // The view looks along negative z, hence the sign. With a shadow distance of 30, a
                // light 50 ahead with range 10 is skipped (40 > 30), while one with range 25 stays
                // (25).
                const float viewDistance = -view.MultiplyPoint3(light.GetWorldPosition()).z;
                if (viewDistance - light.GetRange() > GetQualityShadowDistance())
                    continue;
            }
            // The insertion may move the whole vector, so the iterator is taken afresh from its
            // result.
            found = shadowed.insert(shadowed.end(), ForwardShadowedLight());
            found->culled = &culled;
        }
        // Both corners go in, so the box ends up enclosing every receiver this light reaches in
        // the call. RenderForward later passes it to RenderShadowMap.
        found->receivers.Encapsulate(bounds.GetMin());
        found->receivers.Encapsulate(bounds.GetMax());
    }
}

// The shadowed light of that culled light whose map was drawn; none otherwise.
const ForwardShadowedLight* FindShadowedLight(const std::vector<ForwardShadowedLight>& shadowed,
                                              const CulledLight& culled)
{
    // AddShadowedPixelLights keeps one entry per light, so the first match settles it. An entry
    // whose map could not be drawn counts as none, and the light is then drawn without shadows.
    for (const ForwardShadowedLight& entry : shadowed)
    {
        if (entry.culled == &culled)
            return entry.texture != nullptr ? &entry : nullptr;
    }
    return nullptr;
}
} // namespace

// The culled light indices of the object's visible node; none when the cull
// collected no per-object lights.
const uint32_t* ObjectLightIndices(const CameraCullOutput* output, const RenderObject& object, int& count)
{
    // Zeroed before any test, so each early return leaves a null pointer together with a count of
    // 0.
    count = 0;
    if (output == nullptr || output->visibleNodes.empty() || object.visibleNode == nullptr)
        return nullptr;
    const VisibleNode* first = output->visibleNodes.data();
    // The index is worked out from the node's address, which means something only if the node lies
    // inside this output's own array.
    if (object.visibleNode < first || object.visibleNode >= first + output->visibleNodes.size())
        return nullptr;
    const size_t node = static_cast<size_t>(object.visibleNode - first);
    // There is one offset more than there are nodes, and a node's lights run from its offset to
    // the next. With offsets 0, 3, 5, node 1 owns entries 3 and 4, a count of 2.
    if (node + 1 >= output->lightOffsets.size())
        return nullptr;
    const uint32_t begin = output->lightOffsets[node];
    const uint32_t end = output->lightOffsets[node + 1];
    if (begin > end || end > output->lightIndices.size())
        return nullptr;
    count = static_cast<int>(end - begin);
    // Borrowed from the cull output: the pointer lasts only as long as its index array is left
    // alone.
    return output->lightIndices.data() + begin;
}

// Clears the renderer pointer of visible nodes whose renderer was queued for removal at or after
// firstPending, and returns how many it cleared. The renderers are compared by address and never
// read.
int ClearRemovedVisibleRenderers(const CullingScene& scene, CameraCullOutput& output, size_t firstPending)
{
    // Only removals queued since the pass began: their renderers were alive at
    // the cull, so no other visible node shares their address.
    const std::vector<SceneHandle>& pending = scene.GetPendingRemovals();
    std::vector<const BaseRenderer*> removed;
    for (size_t i = firstPending; i < pending.size(); ++i)
    {
        // Handles outside the node range and nodes without a renderer are passed over.
        if (pending[i] >= 0 && pending[i] < scene.GetNodeCount() && scene.GetNode(pending[i]).renderer != nullptr)
            removed.push_back(scene.GetNode(pending[i]).renderer);
    }
    if (removed.empty())
        return 0;
    // Sorted for the binary search below, which keeps the walk over all visible nodes cheap.
    std::sort(removed.begin(), removed.end());
    int cleared = 0;
    for (VisibleNode& node : output.visibleNodes)
    {
        if (node.renderer != nullptr && std::binary_search(removed.begin(), removed.end(), node.renderer))
        {
            // The node is blanked and not erased, because render objects point at nodes and the
            // light offsets go by node position.
            node.renderer = nullptr;
            ++cleared;
        }
    }
    return cleared;
}

// An object with no visible node at all does not count here, in line with
// DropObjectsWithoutRenderer.
bool HasObjectWithoutRenderer(const RenderObjectList& objects)
{
    return std::any_of(objects.begin(), objects.end(), [](const RenderObject& object) {
        return object.visibleNode != nullptr && object.visibleNode->renderer == nullptr;
    });
}

// Keeps the remaining objects in their order. Anything indexed by object position has to be built
// after this call.
void DropObjectsWithoutRenderer(RenderObjectList& objects)
{
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [](const RenderObject& object) {
                                     return object.visibleNode != nullptr && object.visibleNode->renderer == nullptr;
                                 }),
                  objects.end());
}

// Sets what a shader needs to sample one shadow map. It has to run before the pass that samples
// the map is set up.
void SetShadowSamplingConstants(const Camera& camera, const Light& light, RenderTexture& shadowMap,
                                const Matrix4x4f& worldToShadow, bool zeroFade)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // Static, so the slots and names are built on the first call and reused for later ones.
    static const BuiltinMatrixSlot kWorldToShadow("_World2Shadow");
    static const BuiltinVectorSlot kPositionRange("_LightPositionRange");
    static const BuiltinVectorSlot kLightmapFade("orvel_LightmapFade");
    static const BuiltinVectorSlot kShadowData("_LightShadowData");
    static const BuiltinVectorSlot kFadeCenter("orvel_ShadowFadeCenterAndType");
    static const BuiltinVectorSlot kOffsets[4] = {BuiltinVectorSlot("_ShadowOffsets0"), BuiltinVectorSlot("_ShadowOffsets1"),
                                                  BuiltinVectorSlot("_ShadowOffsets2"), BuiltinVectorSlot("_ShadowOffsets3")};
    static const CachedPropertyName kShadowMapTexture("_ShadowMapTexture");
    kWorldToShadow.Set(*device, worldToShadow);
    // The map is bound through the global property sheet, which holds one texture under this name:
    // each call replaces the map of the light before.
    if (Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal())
        globals->SetTexture(kShadowMapTexture, &shadowMap);
    if (light.GetType() == kLightPoint)
    {
        const Vector3f position = light.GetWorldPosition();
        // The fourth component is the reciprocal of the range, so a range of 10 gives 0.1.
        kPositionRange.Set(*device, Vector4f(position.x, position.y, position.z, 1.0F / light.GetRange()));
    }
    Vector4f shadowData, fadeCenter;
    CalculateShadowFadeParams(camera, light.GetShadows().m_Strength, shadowData, fadeCenter);
    // Written before zeroFade clears z and w, so this constant keeps the real fade even when the
    // shadow data below loses it.
    kLightmapFade.Set(*device, shadowData);
    if (zeroFade)
    {
        shadowData.z = 0.0F;
        shadowData.w = 0.0F;
    }
    kShadowData.Set(*device, shadowData);
    kFadeCenter.Set(*device, fadeCenter);
    // Half a texel in each direction: a map 1024 wide gives u = 0.5 / 1024, about 0.00049. The
    // lower limit of 1 keeps the division defined for a zero size. The four offsets are the
    // diagonal neighbours.
    const float u = 0.5F / static_cast<float>(std::max(shadowMap.GetWidth(), 1));
    const float v = 0.5F / static_cast<float>(std::max(shadowMap.GetHeight(), 1));
    kOffsets[0].Set(*device, Vector4f(-u, -v, 0.0F, 0.0F));
    kOffsets[1].Set(*device, Vector4f(u, -v, 0.0F, 0.0F));
    kOffsets[2].Set(*device, Vector4f(-u, v, 0.0F, 0.0F));
    kOffsets[3].Set(*device, Vector4f(u, v, 0.0F, 0.0F));
}

namespace
{
void ReleaseForwardShadowMaps(RenderTexture* mainShadowMap, const RenderTexture* screenShadowTexture,
                              std::vector<ForwardShadowedLight>& addShadows)
{
    // The screen shadow texture comes from the caller's settings and not from this loop, so it
    // must not go back to the pool here.
    if (mainShadowMap != nullptr && mainShadowMap != screenShadowTexture)
    {
        if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
            pool->Release(mainShadowMap);
    }
    for (ForwardShadowedLight& shadowed : addShadows)
    {
        if (shadowed.texture != nullptr)
        {
            if (TempRenderTexturePool* pool = TempRenderTexturePool::Get())
                pool->Release(shadowed.texture);
        }
        // Nulled so that a second release of the same list cannot return a texture twice.
        shadowed.texture = nullptr;
    }
}
} // namespace

// Constructor and destructor are defined here because creating and deleting the batch renderer
// need its complete type, which this file includes.
ForwardLoopScratch::ForwardLoopScratch() : batch(std::make_unique<BatchRenderer>()) {}
ForwardLoopScratch::~ForwardLoopScratch() = default;

// Every object needs a visible node. The call may run itself again with the same scratch, first
// for a list without removed renderers and later when shadow maps destroyed lights. In both cases
// it returns right after, so data overwritten by the inner call is not read again.
void RenderForward(const ForwardLoopSettings& settings, const RenderObjectList& objects, bool opaque, bool clearFirst,
                   ForwardLoopStats* statsOut)
{
    ForwardLoopStats localStats;
    ForwardLoopStats& stats = statsOut != nullptr ? *statsOut : localStats;
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;
    // An earlier pass's shadow notices may have removed renderers listed here.
    CullingScene* scene = settings.cullOutput != nullptr ? GetCullingScenePtr() : nullptr;
    if (scene != nullptr && !scene->GetPendingRemovals().empty() && HasObjectWithoutRenderer(objects))
    {
        // The caller's list is const, so it is copied, and only when something has to go. The
        // inner call finds no such object and does not come back here.
        RenderObjectList kept(objects);
        DropObjectsWithoutRenderer(kept);
        RenderForward(settings, kept, opaque, clearFirst, statsOut);
        return;
    }
    // Removals queued past this count arose while the shadow maps were drawn, and only those are
    // looked at afterwards.
    const size_t pendingBeforeShadows = scene != nullptr ? scene->GetPendingRemovals().size() : 0;
    const ForwardLoopStats statsAtStart = stats;

    // Preparation: the subshader and the light block of every object, then
    // the usable passes as entries.
    const int softVegetation = GetQualitySoftVegetation() ? 1 : 0;
    // With this fixed to false, kModeVertexLMRGBM passes are not used here; lightmapped vertex-lit
    // objects draw their kModeVertexLM pass.
    const bool rgbmLightmaps = false;
    const RenderSettings* renderSettings = GetRenderSettings();
    const LightmapSettings* lightmapSettings = GetLightmapSettings();
    ForwardLightRequest request;
    request.maxPixelLights = GetQualityPixelLightCount();
    request.dualLightmaps = lightmapSettings != nullptr && lightmapSettings->GetLightmapsMode() == kDualLightmapsMode;
    if (renderSettings != nullptr)
    {
        const ColorRGBA ambient = LightColorForColorSpace(renderSettings->GetAmbientLight());
        request.ambient[0] = ambient.r;
        request.ambient[1] = ambient.g;
        request.ambient[2] = ambient.b;
    }
    // An empty list stands in when there is no cull output, so the reference below is valid either
    // way.
    static const CulledLightList kNoLights;
    const CulledLightList& lights = settings.cullOutput != nullptr ? settings.cullOutput->activeLights : kNoLights;

    // Reused scratch keeps its vectors' capacity from call to call. Without one from the caller, a
    // private one lives until the function returns.
    std::unique_ptr<ForwardLoopScratch> ownScratch;
    if (settings.scratch == nullptr)
        ownScratch = std::make_unique<ForwardLoopScratch>();
    ForwardLoopScratch& scratch = settings.scratch != nullptr ? *settings.scratch : *ownScratch;
    ForwardLightBuffer& blocks = scratch.blocks;
    blocks.clear();
    // An estimate of one header and four light pointers per object. The buffer may still grow and
    // move, which is why offsets and not addresses are kept for the blocks.
    blocks.reserve(objects.size() * (sizeof(ForwardLightBlock) + 4 * sizeof(void*)));
    std::vector<size_t>& blockOffsets = scratch.blockOffsets;
    blockOffsets.assign(objects.size(), 0);
    std::vector<int>& pixelLightCounts = scratch.pixelLightCounts;
    pixelLightCounts.assign(objects.size(), 0);
    for (size_t k = 0; k < objects.size(); ++k)
    {
        const RenderObject& object = objects[k];
        bool vertexLit = false;
        const int subShaderIndex = ChooseSubShader(object, vertexLit);
        const Teolin::SubShader* subShader = GetSubShader(object.shader, subShaderIndex);
        int count = 0;
        const uint32_t* indices = ObjectLightIndices(settings.cullOutput, object, count);
        request.isLightmapped = IsLightmappedIndex(object.lightmapIndex);
        request.vertexLitOnly = vertexLit;
        // Pixel lights beyond the main one need an additive pass to draw them. Without such a pass
        // the builder is told to choose none.
        request.noPixelLights = !HasForwardAddPass(subShader);
        blockOffsets[k] = BuildForwardLightBlock(blocks, indices, count, lights, *object.visibleNode, request);
        pixelLightCounts[k] = ForwardLightBlockAt(blocks, blockOffsets[k]).pixelLightCount;
    }
    std::vector<int>& subShaders = scratch.subShaders;
    std::vector<ForwardPassEntry>& entries = scratch.entries;
    BuildForwardPassEntries(objects, softVegetation, rgbmLightmaps, pixelLightCounts, subShaders, entries);
    SortForwardPassEntries(objects, entries, opaque);

    // Shadows of the main light: the receivers it reaches bound its map.
    const bool shadowsOn = opaque && settings.cullOutput != nullptr && settings.camera != nullptr &&
                           DeviceSupportsShadows() && GetQualityShadows() != 0 && GetQualityShadowDistance() > 0.0F;
    // Null unless shadows are on. That condition has already established the cull output and the
    // camera, so the shadow steps below use both without asking again.
    const ShadowCullData* cameraShadowData = shadowsOn ? &settings.cullOutput->shadowCullData : nullptr;
    const CulledLight* mainShadowed = nullptr;
    MinMaxBox mainReceivers;
    std::vector<ForwardShadowedLight>& addShadows = scratch.addShadows;
    addShadows.clear();
    std::vector<uint8_t>& shadowVisible = scratch.shadowVisible;
    shadowVisible.assign(objects.size(), 0);
    if (shadowsOn)
    {
        for (size_t k = 0; k < objects.size(); ++k)
        {
            const VisibleNode& node = *objects[k].visibleNode;
            // An object that fails this test keeps 0 in shadowVisible, so it neither widens a
            // map's bounds nor samples a map later.
            if (!IsShadowReceiverVisible(*cameraShadowData, node.transform.worldAABB))
                continue;
            shadowVisible[k] = 1;
            const ForwardLightBlock& block = ForwardLightBlockAt(blocks, blockOffsets[k]);
            if (!node.renderer->GetReceiveShadows())
                continue;
            if (block.mainLight != nullptr && block.mainLight->light->GetShadowType() != 0)
            {
                // The first receiver with a shadowed main light settles which light gets the main
                // map. Objects with another main light are drawn without main shadows.
                if (mainShadowed == nullptr)
                    mainShadowed = block.mainLight;
                if (block.mainLight == mainShadowed)
                {
                    mainReceivers.Encapsulate(node.transform.worldAABB.GetMin());
                    mainReceivers.Encapsulate(node.transform.worldAABB.GetMax());
                }
            }
            const Teolin::SubShader* subShader = GetSubShader(objects[k].shader, subShaders[k]);
            if (subShader != nullptr && subShader->forwardAddShadows)
                AddShadowedPixelLights(block, node.transform.worldAABB, settings.viewMatrix, addShadows);
        }
    }
    const bool softAllowed = shadowsOn && SoftShadowsAllowed();
    RenderTexture* mainShadowMap = nullptr;
    Matrix4x4f mainShadowMatrix;
    // After the prepass the main light's shadows are on the screen already.
    const bool screenSpaceShadows = mainShadowed != nullptr && settings.screenShadowTexture != nullptr &&
                                    GetGraphicsCaps().hasScreenSpaceShadows;
    // Declared outside the branch below because its split values are needed again after the
    // additional maps have replaced them.
    ShadowCullData mainWorking;
    Matrix4x4f mainMatrices[kMaxShadowCascades];
    bool mainCascades = false;
    bool drewMaps = false;
    // The maps' visibility notices may destroy lights of the list (or their
    // game objects): those are cleared before the next map reads them.
    uint64_t withdrawals = CountObjectWithdrawals();
    int droppedLights = 0;
    const auto dropDestroyedLights = [&] {
        // An unchanged count means nothing was withdrawn since the last look, so the light list
        // need not be walked.
        if (CountObjectWithdrawals() == withdrawals)
            return;
        withdrawals = CountObjectWithdrawals();
        droppedLights += DropDestroyedLights(settings.cullOutput->activeLights);
    };
    // ... or the camera itself (or its game object): its maps go back and
    // nothing more of it is drawn; the caller finds it gone.
    std::optional<ObjectLifeCheck> cameraLife;
    // Created only with shadows on: otherwise no maps are drawn here, and the camera may be null.
    // cameraGone then answers false.
    if (shadowsOn)
        cameraLife.emplace(*settings.camera);
    const auto cameraGone = [&] {
        if (!cameraLife || cameraLife->IsAlive())
            return false;
        // The rest of the frame draws to the screen, not into a map.
        RenderTexture::MakeCurrentTarget(nullptr);
        ReleaseForwardShadowMaps(mainShadowMap, settings.screenShadowTexture, addShadows);
        SetNoShadowsKeywords();
        return true;
    };
    if (screenSpaceShadows)
    {
        // No map is drawn in this case. The texture is already laid out for the screen, so the
        // identity takes the place of a world-to-shadow matrix.
        mainShadowMap = settings.screenShadowTexture;
        mainShadowMatrix = Matrix4x4f::Identity();
    }
    else if (mainShadowed != nullptr)
    {
        drewMaps = true;
        ShadowCullData& working = mainWorking;
        // A copy, so that whatever the map writes into it stays out of the camera's data, from
        // which the additional lights start as well.
        working = *cameraShadowData;
        const Vector3f grow(0.01F, 0.01F, 0.01F);
        // Gives flat receivers some depth: a ground plane of height 0 becomes a box 0.02 high.
        mainReceivers = MinMaxBox(mainReceivers.GetMin() - grow, mainReceivers.GetMax() + grow);
        const Light& light = *mainShadowed->light;
        SetShadowKeywords(light.GetType(), light.GetShadowType(), false, softAllowed);
        device.SetViewMatrix(settings.viewMatrix);
        mainShadowMap = RenderShadowMap(working, *mainShadowed, mainReceivers, mainMatrices);
        if (cameraGone())
            return;
        dropDestroyedLights();
        mainShadowMatrix = mainMatrices[0];
        mainCascades = mainShadowMap != nullptr && light.GetType() == kLightDirectional;
        stats.shadowMaps += mainShadowMap != nullptr ? 1 : 0;
        if (mainCascades)
            SetCascadeShaderParams(mainMatrices, working.splitDistances, working.splitSpheres);
        // Without a map the main light is treated as unshadowed from here on, which keeps the draw
        // loop from using a null texture.
        if (mainShadowMap == nullptr)
            mainShadowed = nullptr;
    }
    // Every additional shadowed light draws its own map (a cube map for a
    // point light); the main light's cascade values stay as they were set.
    for (ForwardShadowedLight& shadowed : addShadows)
    {
        const Vector3f grow(0.01F, 0.01F, 0.01F);
        shadowed.receivers = MinMaxBox(shadowed.receivers.GetMin() - grow, shadowed.receivers.GetMax() + grow);
        // An earlier map's notices may have led to this light being cleared. Its entry then stays
        // without a texture.
        if (shadowed.culled->light == nullptr)
            continue;
        const Light& light = *shadowed.culled->light;
        SetShadowKeywords(light.GetType(), light.GetShadowType(), false, softAllowed);
        device.SetViewMatrix(settings.viewMatrix);
        // A fresh copy for each light, so one light's splits do not carry over into the next.
        ShadowCullData working = *cameraShadowData;
        Matrix4x4f matrices[kMaxShadowCascades];
        shadowed.texture = RenderShadowMap(working, *shadowed.culled, shadowed.receivers, matrices);
        if (cameraGone())
            return;
        dropDestroyedLights();
        shadowed.worldToShadow = matrices[0];
        stats.shadowMaps += shadowed.texture != nullptr ? 1 : 0;
    }
    // The additional maps left their own split values behind.
    if (!addShadows.empty() && mainCascades)
        SetCascadeShaderParams(mainMatrices, mainWorking.splitDistances, mainWorking.splitSpheres);
    // Skipped when the screen texture served the main light and no additional light cast shadows,
    // since target, view and keywords were then left untouched.
    if (drewMaps || !addShadows.empty())
    {
        // The maps drew elsewhere: the camera's target and view come back.
        settings.camera->PrepareDeviceForRendering(2);
        SetNoShadowsKeywords();
    }
    // The maps' visibility notices ran scripts, which may have disabled or
    // destroyed renderers drawn below: those are left out, never read.
    if (scene != nullptr && scene->GetPendingRemovals().size() != pendingBeforeShadows &&
        ClearRemovedVisibleRenderers(*scene, *settings.cullOutput, pendingBeforeShadows) > 0)
    {
        // Only entries are removed. The object list and the arrays parallel to it keep their
        // positions, so the remaining object indices still fit.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ForwardPassEntry& entry) {
                                         const RenderObject& object = objects[static_cast<size_t>(entry.objectIndex)];
                                         return object.visibleNode->renderer == nullptr;
                                     }),
                      entries.end());
    }
    // ... and lights, which the objects' light blocks point at: the loop runs
    // again, choosing every object's lights without them.
    if (droppedLights > 0)
    {
        // The inner call draws its own maps, so these go back to the pool first.
        ReleaseForwardShadowMaps(mainShadowMap, settings.screenShadowTexture, addShadows);
        // Undoes the counts of this abandoned attempt, or its shadow maps would be counted twice.
        stats = statsAtStart;
        // Visible nodes whose renderer was cleared above are filtered out at the start of the
        // inner call.
        RenderForward(settings, objects, opaque, clearFirst, statsOut);
        return;
    }

    // Drawing.
    const bool scissorWasOn = device.IsScissorEnabled();
    const GfxIntRect savedScissor = device.GetScissorRect();
    const Rectf targetRect = settings.camera != nullptr ? settings.camera->GetPixelRect() : Rectf(0, 0, 0, 0);
    // In linear space the scene is written as sRGB into the screen or an sRGB target.
    const RenderTexture* cameraTarget = settings.camera != nullptr ? settings.camera->GetTargetTexture() : nullptr;
    const bool sRGBWrite = settings.linearColorSpace && (cameraTarget == nullptr || cameraTarget->GetSRGB());
    device.SetViewMatrix(settings.viewMatrix);
    if (sRGBWrite)
        device.SetLinearToSRGBWrite(true);
    // Comes after the shadow maps and the possible restart, so the clear reaches the camera's own
    // target and happens once.
    if (clearFirst && settings.camera != nullptr)
        settings.camera->Clear();
    BatchRenderer& run = *scratch.batch;
    // The batch renderer may have served earlier calls, so only the difference belongs to this
    // one.
    const int flushedBefore = run.GetFlushedRuns();
    RenderStateKey previous;
    const ChannelAssigns* channels = nullptr;
    int lastQueue = settings.firstQueue;
    for (const ForwardPassEntry& entry : entries)
    {
        const RenderObject& object = objects[static_cast<size_t>(entry.objectIndex)];
        // Renderables are drawn ahead of the objects in their queue, and waiting draws of lower
        // queues are flushed before them. From firstQueue 0, an object at 2000 first draws
        // renderables 0 to 2000; the next at 2450 adds 2001 to 2450.
        if (object.queue > lastQueue)
        {
            run.Flush();
            DrawRenderablesUpTo(settings, object.queue);
            lastQueue = object.queue;
        }
        BaseRenderer& renderer = *object.visibleNode->renderer;
        const int subShaderIndex = subShaders[static_cast<size_t>(entry.objectIndex)];
        // The buffer no longer grows at this point, so references into it, and the pointer in the
        // key, hold for the whole loop.
        const ForwardLightBlock& block = ForwardLightBlockAt(blocks, blockOffsets[static_cast<size_t>(entry.objectIndex)]);
        RenderStateKey key = MakeRenderStateKey(object, entry, subShaderIndex, &block);
        const bool receivesAny = renderer.GetReceiveShadows() &&
                                 shadowVisible[static_cast<size_t>(entry.objectIndex)] != 0;
        const bool receivesHere = mainShadowed != nullptr && receivesAny;
        // Broader than receivesHere: any shadowed light of the call counts, so receivers and
        // non-receivers do not share state.
        key.receivesShadowsHere = receivesAny && (mainShadowed != nullptr || !addShadows.empty());
        const bool staticBatched = object.staticBatchId != 0;
        const int lightMode = entry.LightMode();
        // An additive entry is never merged, as it sets its pass up once for every light.
        const bool sameState = lightMode != kModeForwardAdd && key.Equals(previous);
        if (sameState)
        {
            // The pass setup is kept, but the object begins a new run of its own. Parts of a
            // static batch are exempt and stay together.
            if (!staticBatched && (settings.afterPrePass || entry.HasSeveralPasses() ||
                                   (mainShadowMap != nullptr && renderer.GetCastShadows())))
                run.Flush();
        }
        else
        {
            // Queued draws rely on the state set for them, so they have to go out before any of it
            // changes.
            run.Flush();
            previous = key;
        }
        if (renderSettings != nullptr)
            renderSettings->ApplyAmbient();
        SetObjectScaleAndLODFade(device, object.visibleNode->lodFade, object.visibleNode->transform.invScale);
        // The renderer's block values hold in the material for this object's
        // pass setups only.
        PropertyBlockMaterialScope blockValues;
        renderer.ApplyPropertyBlockToMaterial(*object.material, object.shader, subShaderIndex, blockValues);

        if (lightMode == kModeForwardAdd)
        {
            // One draw per additional pixel light, each in its light's rectangle.
            const CulledLight* const* pixelLights = block.GetPixelLights();
            for (int j = 0; j < block.pixelLightCount; ++j)
            {
                const CulledLight& culled = *pixelLights[j];
                // Only the last pixel light is faded. Three lights with a pixelFade of 0.4 get the
                // weights 1, 1 and 0.4.
                const float fade = j == block.pixelLightCount - 1 ? block.pixelFade : 1.0F;
                ApplyAdditiveLight(*culled.light, fade);
                const bool local = culled.type != kLightDirectional;
                // Local lights touch just their screen rectangle; a directional light covers the
                // whole target and needs none.
                if (local)
                    ApplyLightScissor(culled.screenRect, targetRect, device);
                // Three things have to hold: the object receives shadows, the light casts them,
                // and its map was actually drawn.
                const ForwardShadowedLight* shadow =
                    receivesAny && culled.light->GetShadowType() != 0 ? FindShadowedLight(addShadows, culled) : nullptr;
                if (shadow != nullptr)
                {
                    SetShadowSamplingConstants(*settings.camera, *culled.light, *shadow->texture, shadow->worldToShadow,
                                               false);
                    SetShadowKeywords(culled.light->GetType(), culled.light->GetShadowType(), false, softAllowed);
                }
                const ChannelAssigns* addChannels =
                    object.material->SetPassWithShader(entry.PassIndex(), object.shader, subShaderIndex);
                ++stats.passSetups;
                // The keywords are wanted for this one pass setup. Left on, they would carry over
                // to the next light even if it has no map.
                if (shadow != nullptr)
                    SetNoShadowsKeywords();
                // Without channels there is nothing to draw with. The setup has been counted, the
                // instance is not.
                if (addChannels != nullptr)
                {
                    // This draw bypasses the batch renderer, so the world matrix has to be set
                    // here.
                    SetDeviceWorldMatrix(device, object.visibleNode->transform.worldMatrix,
                                         object.visibleNode->transform.transformType);
                    renderer.Render(object.subsetIndex, *addChannels);
                    ++stats.drawnInstances;
                }
                if (local)
                    ApplyOrDisableScissor(scissorWasOn, savedScissor, device);
            }
            // The next draw sets its pass up again.
            previous = RenderStateKey();
            // Goes together with the emptied key: the channels belonged to a pass that is no
            // longer the current one.
            channels = nullptr;
            continue;
        }
        if (!sameState)
        {
            switch (lightMode)
            {
            case kModeVertex:
            case kModeVertexLM:
            case kModeVertexLMRGBM:
                device.SetWorldMatrix(Matrix4x4f::Identity());
                SetupLightmapsForRenderer(lightmapSettings, object.lightmapIndex, key.lightmapST, true);
                ApplyVertexLights(block.vertexLightCount, block.GetVertexLights());
                break;
            case kModeForwardBase:
                device.SetWorldMatrix(Matrix4x4f::Identity());
                ApplyBaseLights(block);
                SetupLightmapsForRenderer(lightmapSettings, object.lightmapIndex, key.lightmapST, false);
                // The map belongs to a single light, so an object whose main light is a different
                // one must not sample it.
                if (receivesHere && block.mainLight == mainShadowed)
                {
                    const Light& light = *mainShadowed->light;
                    SetShadowSamplingConstants(*settings.camera, light, *mainShadowMap, mainShadowMatrix, false);
                    SetShadowKeywords(light.GetType(), light.GetShadowType(), screenSpaceShadows, softAllowed);
                }
                break;
            case kModeAlways:
            {
                // These passes are drawn unlit: the device lights are switched off and the
                // harmonics zeroed, so nothing remains from the object before.
                device.DisableLights(0);
                const float noLight[27] = {};
                ApplySHConstants(noLight);
                SetupLightmapsForRenderer(lightmapSettings, object.lightmapIndex, key.lightmapST, false);
                break;
            }
            default: break;
            }
            // Last step of the setup, after the constants, lightmaps and shadow keywords chosen in
            // the switch above.
            channels = object.material->SetPassWithShader(entry.PassIndex(), object.shader, subShaderIndex);
            ++stats.passSetups;
            // Also runs for objects that set no shadow keywords, so the next entry starts without
            // them in either case.
            if (lightMode == kModeForwardBase && mainShadowed != nullptr)
                SetNoShadowsKeywords();
        }
        // With unchanged state these are the channels of the earlier setup. If that setup returned
        // none, every object sharing it is skipped too.
        if (channels != nullptr)
        {
            run.Add(renderer, object.subsetIndex, channels, object.visibleNode->transform,
                    object.visibleNode->transform.transformType);
            ++stats.drawnInstances;
        }
    }
    // The last run may still sample the shadow maps, so it has to be drawn before they go back to
    // the pool.
    run.Flush();
    stats.flushes += run.GetFlushedRuns() - flushedBefore;
    ReleaseForwardShadowMaps(mainShadowMap, settings.screenShadowTexture, addShadows);
    // endQueue is exclusive while the function takes an inclusive bound, hence the minus one: 2500
    // draws up to 2499. This also reaches queues that no object led to.
    DrawRenderablesUpTo(settings, settings.endQueue - 1);
    // Depends on the colour space alone, so the write mode ends up off even if this call did not
    // turn it on.
    if (settings.linearColorSpace)
        device.SetLinearToSRGBWrite(false);
    // Renderables drawn above may have set a view of their own, so the camera's is put back for
    // whatever follows.
    device.SetViewMatrix(settings.viewMatrix);
}
