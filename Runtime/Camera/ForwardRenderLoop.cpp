#include "Runtime/Camera/ForwardRenderLoop.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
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

bool IsLightmappedIndex(int lightmapIndex)
{
    return lightmapIndex < BaseRenderer::kNotLightmappedIndex;
}

// Negative when a comes first, positive when b does, 0 when undecided.
template<class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareStateTail(const RenderObject& a, const RenderObject& b, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    if (int c = Compare(a.lightmapIndex, b.lightmapIndex))
        return c;
    // Descending static batch ids keep each batch's parts together.
    if (int c = Compare(b.staticBatchId, a.staticBatchId))
        return c;
    if (a.staticBatchId == 0 && b.staticBatchId == 0)
    {
        if (int c = Compare(a.materialIndex, b.materialIndex))
            return c;
    }
    const InstanceID shaderA = a.shader != nullptr ? a.shader->GetInstanceID() : 0;
    const InstanceID shaderB = b.shader != nullptr ? b.shader->GetInstanceID() : 0;
    if (int c = Compare(shaderA, shaderB))
        return c;
    const InstanceID materialA = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const InstanceID materialB = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (int c = Compare(materialA, materialB))
        return c;
    return Compare(ea.PassIndex(), eb.PassIndex());
}

int CompareSortingPrefix(const RenderObject& a, const RenderObject& b)
{
    if (int c = Compare(a.SortingLayerValue(), b.SortingLayerValue()))
        return c;
    if (int c = Compare(a.SortingOrder(), b.SortingOrder()))
        return c;
    return Compare(a.queue, b.queue);
}

int CompareFirstPass(const ForwardPassEntry& a, const ForwardPassEntry& b)
{
    return Compare(a.IsFirstPass() ? 0 : 1, b.IsFirstPass() ? 0 : 1);
}

// The subshader a render object draws with and whether it is the
// vertex-lit one; -1 when the object has nothing to draw.
int ChooseSubShader(const RenderObject& object, bool& vertexLit)
{
    vertexLit = false;
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const Teolin::ParsedShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
    if (parsed == nullptr)
        return -1;
    if (parsed->pathSubShaders[Teolin::kPathForward] != -1)
        return parsed->pathSubShaders[Teolin::kPathForward];
    vertexLit = true;
    return parsed->pathSubShaders[IsLightmappedIndex(object.lightmapIndex) ? Teolin::kPathVertexLitLightmapped
                                                                           : Teolin::kPathVertexLit];
}

const Teolin::SubShader* GetSubShader(const Shader* shader, int index)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || index < 0 || index >= static_cast<int>(parsed->subShaders.size()))
        return nullptr;
    return parsed->subShaders[static_cast<size_t>(index)];
}

// Draws every not yet drawn Renderable with a queue in [first, upTo].
void DrawRenderablesUpTo(const ForwardLoopSettings& settings, int upToInclusive)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    if (registry == nullptr || settings.camera == nullptr || settings.drawnRenderableQueues == nullptr)
        return;
    std::vector<int>& drawn = *settings.drawnRenderableQueues;
    const auto& renderables = registry->GetRenderables();
    for (auto it = renderables.lower_bound(settings.firstQueue); it != renderables.end() && it->first <= upToInclusive; ++it)
    {
        if (std::find(drawn.begin(), drawn.end(), it->first) != drawn.end())
            continue;
        it->second->DrawAtQueue(it->first, *settings.camera);
    }
    // Queues are marked after the walk so every renderable of one queue draws.
    for (auto it = renderables.lower_bound(settings.firstQueue); it != renderables.end() && it->first <= upToInclusive; ++it)
    {
        if (std::find(drawn.begin(), drawn.end(), it->first) == drawn.end())
            drawn.push_back(it->first);
    }
}
} // namespace

AmbientOnlyLightBlock AmbientOnlyLightBlock::FromAmbient(const float ambientRGB[3])
{
    AmbientOnlyLightBlock block;
    for (int c = 0; c < 3; ++c)
        block.sh[c] = ambientRGB[c];
    return block;
}

bool AmbientOnlyLightBlock::SameLighting(const AmbientOnlyLightBlock& other) const
{
    return mainLight == other.mainLight && pixelLightCount == other.pixelLightCount &&
           vertexLightCount == other.vertexLightCount && std::memcmp(sh, other.sh, sizeof(sh)) == 0 &&
           std::fabs(pixelFade - other.pixelFade) < 1e-6F && std::fabs(vertexFade - other.vertexFade) < 1e-6F;
}

bool IsForwardPassUsable(int softVegetation, int requiredOptions, int lightMode, bool lightmapped, bool rgbmLightmaps,
                         bool vertexLitSubShader, bool hasAdditionalPixelLights)
{
    if ((requiredOptions & ~softVegetation) != 0)
        return false;
    if (vertexLitSubShader)
    {
        switch (lightMode)
        {
        case kModeAlways: return true;
        case kModeVertex: return !lightmapped;
        case kModeVertexLM: return lightmapped && !rgbmLightmaps;
        case kModeVertexLMRGBM: return lightmapped && rgbmLightmaps;
        default: return false;
        }
    }
    if (lightMode == kModeForwardAdd)
        return hasAdditionalPixelLights;
    return lightMode == kModeAlways || lightMode == kModeForwardBase;
}

bool ForwardOpaqueLess(const RenderObjectList& objects, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    const RenderObject& a = objects[static_cast<size_t>(ea.objectIndex)];
    const RenderObject& b = objects[static_cast<size_t>(eb.objectIndex)];
    int c = CompareSortingPrefix(a, b);
    if (c == 0)
        c = CompareFirstPass(ea, eb);
    if (c == 0)
        c = CompareStateTail(a, b, ea, eb);
    if (c == 0)
        c = Compare(b.sortDistance, a.sortDistance);
    if (c == 0)
        c = Compare(b.distanceSortingOrder, a.distanceSortingOrder);
    if (c == 0)
        c = Compare(ea.objectIndex, eb.objectIndex);
    return c < 0;
}

bool ForwardTransparentLess(const RenderObjectList& objects, const ForwardPassEntry& ea, const ForwardPassEntry& eb)
{
    const RenderObject& a = objects[static_cast<size_t>(ea.objectIndex)];
    const RenderObject& b = objects[static_cast<size_t>(eb.objectIndex)];
    int c = CompareSortingPrefix(a, b);
    if (c == 0)
        c = Compare(a.sortDistance, b.sortDistance);
    if (c == 0)
        c = Compare(a.distanceSortingOrder, b.distanceSortingOrder);
    if (c == 0)
        c = CompareFirstPass(ea, eb);
    if (c == 0)
        c = CompareStateTail(a, b, ea, eb);
    if (c == 0)
        c = Compare(ea.objectIndex, eb.objectIndex);
    return c < 0;
}

void SortForwardPassEntries(const RenderObjectList& objects, std::vector<ForwardPassEntry>& entries, bool opaque)
{
    if (opaque)
        std::sort(entries.begin(), entries.end(),
                  [&objects](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardOpaqueLess(objects, a, b); });
    else
        std::sort(entries.begin(), entries.end(), [&objects](const ForwardPassEntry& a, const ForwardPassEntry& b) {
            return ForwardTransparentLess(objects, a, b);
        });
}

bool RenderStateKey::Equals(const RenderStateKey& other) const
{
    if (rendererType != other.rendererType || transformType != other.transformType || material != other.material ||
        shader != other.shader)
        return false;
    if ((lightBlock == nullptr) != (other.lightBlock == nullptr))
        return false;
    if (lightBlock != nullptr && !lightBlock->SameLighting(*other.lightBlock))
        return false;
    if (subShaderIndex != other.subShaderIndex || lightMode != other.lightMode || passIndex != other.passIndex)
        return false;
    if (!(std::fabs(invScale - other.invScale) < 1e-6F) || !(std::fabs(lodFade - other.lodFade) < 0.0625F))
        return false;
    return receivesShadowsHere == other.receivesShadowsHere && lightmapIndex == other.lightmapIndex &&
           lightmapST.x == other.lightmapST.x && lightmapST.y == other.lightmapST.y && lightmapST.z == other.lightmapST.z &&
           lightmapST.w == other.lightmapST.w && propertyBlockHash == other.propertyBlockHash;
}

RenderStateKey MakeRenderStateKey(const RenderObject& object, const ForwardPassEntry& entry, int subShaderIndex,
                                  const AmbientOnlyLightBlock* block)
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
    key.lightBlock = block;
    key.lightmapIndex = object.lightmapIndex;
    key.lightmapST = object.staticBatchId != 0 ? Vector4f(1.0F, 1.0F, 0.0F, 0.0F) : renderer.GetLightmapST();
    key.propertyBlockHash = renderer.GetPropertyBlockHash();
    return key;
}

void SetObjectScaleAndLODFade(GfxDevice& device, float fade, float invScale)
{
    device.SetInverseScale(invScale);
    device.GetBuiltinParamValues().GetScale() = Vector4f(0.0F, 0.0F, fade, invScale);
    const ShaderKeywordMask bit = ShaderKeywordBit(LodFadeKeywordIndex());
    if (fade == 0.999F)
        GlobalShaderKeywordMask &= ~bit;
    else
        GlobalShaderKeywordMask |= bit;
}

void BuildForwardPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                             bool hasAdditionalPixelLights, std::vector<int>& subShaders, std::vector<ForwardPassEntry>& entries)
{
    subShaders.assign(objects.size(), -1);
    entries.clear();
    entries.reserve(objects.size() * 2);
    for (size_t k = 0; k < objects.size(); ++k)
    {
        const RenderObject& object = objects[k];
        bool vertexLit = false;
        const int subShaderIndex = ChooseSubShader(object, vertexLit);
        const Teolin::SubShader* subShader = GetSubShader(object.shader, subShaderIndex);
        if (subShader == nullptr)
            continue;
        subShaders[k] = subShaderIndex;
        const bool lightmapped = IsLightmappedIndex(object.lightmapIndex);
        const std::vector<Teolin::ShaderPass*>& passes = subShader->GetPasses();
        ForwardPassEntry accepted[2];
        int count = 0;
        for (size_t p = 0; p < passes.size() && count < 2; ++p)
        {
            const int32_t modeAndOptions = passes[p]->lightModeAndOptions;
            const int lightMode = modeAndOptions >> 16;
            const int options = modeAndOptions & 0xFFFF;
            if (!IsForwardPassUsable(softVegetation, options, lightMode, lightmapped, rgbmLightmaps, vertexLit,
                                     hasAdditionalPixelLights))
                continue;
            accepted[count].objectIndex = static_cast<int32_t>(k);
            accepted[count].passWord =
                static_cast<uint32_t>(p) | (static_cast<uint32_t>(lightMode) << ForwardPassEntry::kLightModeShift);
            ++count;
        }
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

void RenderForward(const ForwardLoopSettings& settings, const RenderObjectList& objects, bool opaque, bool clearFirst,
                   ForwardLoopStats* statsOut)
{
    ForwardLoopStats localStats;
    ForwardLoopStats& stats = statsOut != nullptr ? *statsOut : localStats;
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;

    // Preparation: one light block (ambient only until lights exist), the
    // chosen subshader per object and the usable passes as entries.
    const int softVegetation = GetQualitySoftVegetation() ? 1 : 0;
    const bool rgbmLightmaps = false;
    const float ambient[3] = {0.0F, 0.0F, 0.0F};
    const AmbientOnlyLightBlock block = AmbientOnlyLightBlock::FromAmbient(ambient);
    std::vector<int> subShaders;
    std::vector<ForwardPassEntry> entries;
    BuildForwardPassEntries(objects, softVegetation, rgbmLightmaps, block.pixelLightCount > 0, subShaders, entries);
    SortForwardPassEntries(objects, entries, opaque);

    // Drawing. Shadows are off until shadow maps exist.
    device.SetViewMatrix(settings.viewMatrix);
    if (clearFirst && settings.camera != nullptr)
        settings.camera->Clear();
    BatchRenderer run;
    RenderStateKey previous;
    const ChannelAssigns* channels = nullptr;
    int lastQueue = settings.firstQueue;
    for (const ForwardPassEntry& entry : entries)
    {
        const RenderObject& object = objects[static_cast<size_t>(entry.objectIndex)];
        if (object.queue > lastQueue)
        {
            run.Flush();
            DrawRenderablesUpTo(settings, object.queue);
            lastQueue = object.queue;
        }
        BaseRenderer& renderer = *object.visibleNode->renderer;
        const int subShaderIndex = subShaders[static_cast<size_t>(entry.objectIndex)];
        const RenderStateKey key = MakeRenderStateKey(object, entry, subShaderIndex, &block);
        const bool staticBatched = object.staticBatchId != 0;
        if (entry.LightMode() != kModeForwardAdd && key.Equals(previous))
        {
            if (!staticBatched && entry.HasSeveralPasses())
                run.Flush();
        }
        else
        {
            run.Flush();
            previous = key;
            if (entry.LightMode() == kModeForwardBase || entry.LightMode() == kModeAlways || entry.LightMode() <= kModeVertexLMRGBM)
                device.SetWorldMatrix(Matrix4x4f::Identity());
            if (entry.LightMode() == kModeAlways)
                device.DisableLights(0);
            channels = object.material->SetPassWithShader(entry.PassIndex(), object.shader, subShaderIndex);
            ++stats.passSetups;
        }
        SetObjectScaleAndLODFade(device, object.visibleNode->lodFade, object.visibleNode->transform.invScale);
        if (channels != nullptr)
        {
            run.Add(renderer, object.subsetIndex, channels, object.visibleNode->transform,
                    object.visibleNode->transform.transformType);
            ++stats.drawnInstances;
        }
    }
    run.Flush();
    stats.flushes += run.GetFlushedRuns();
    DrawRenderablesUpTo(settings, settings.endQueue - 1);
    device.SetViewMatrix(settings.viewMatrix);
}
