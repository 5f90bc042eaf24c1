/*
 * Draws a list of render objects with per-object vertex lights. BuildVertexPassEntries first picks
 * each object's subshader and up to two passes, then RenderVertexLit packs the light lists into
 * one buffer, sorts the entries and draws them in runs. Entries hold object indices, so the
 * subshader, lightmap and light-list arrays all run parallel to the object list, whose order must
 * stay fixed throughout the draw. VertexRenderStateKey decides where a run ends: an entry with
 * equal state is added to the open batch without a new pass setup.
 */
#include "Runtime/Camera/VertexLitRenderLoop.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/PassEntryOrder.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/Mesh/BaseRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
enum : int
{
    // Matched against the upper 16 bits of a pass's lightModeAndOptions, so the numbers must agree
    // with what is stored there.
    kVertexModeAlways = 0,
    kVertexModeVertex = 1,
    kVertexModeLM = 2,
    kVertexModeLMRGBM = 3,
};

using PassEntryOrder::Compare;

// Lightmap, ascending static batch id, material index for unbatched
// objects, material, pass.
int CompareVertexStateTail(const RenderObject& a, const RenderObject& b, const VertexPassEntry& ea,
                           const VertexPassEntry& eb)
{
    if (int c = Compare(a.lightmapIndex, b.lightmapIndex))
        return c;
    if (int c = Compare(a.staticBatchId, b.staticBatchId))
        return c;
    // The batch ids are equal by now, so this asks whether neither object is batched. Pieces of
    // one static batch skip the material index, which would otherwise separate pieces sharing a
    // material.
    if (a.staticBatchId == 0 && b.staticBatchId == 0)
    {
        if (int c = Compare(a.materialIndex, b.materialIndex))
            return c;
    }
    // A missing material is ordered as id 0.
    const InstanceID materialA = a.material != nullptr ? a.material->GetInstanceID() : 0;
    const InstanceID materialB = b.material != nullptr ? b.material->GetInstanceID() : 0;
    if (int c = Compare(materialA, materialB))
        return c;
    return Compare(ea.PassIndex(), eb.PassIndex());
}

// Gives null for a missing or unparsed shader and for an index outside the list, so an unresolved
// -1 can be passed in as it is.
const Teolin::SubShader* VertexSubShader(const Shader* shader, int index)
{
    const Teolin::ParsedShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    if (parsed == nullptr || index < 0 || index >= static_cast<int>(parsed->subShaders.size()))
        return nullptr;
    return parsed->subShaders[static_cast<size_t>(index)];
}

// Lists are kept as offsets because appending a later list may move the buffer's storage, which
// would leave pointers to earlier lists dangling.
const uint8_t* VertexLightListAt(const ForwardLightBuffer& buffer, size_t offset)
{
    return buffer.data() + offset;
}

int VertexLightCount(const uint8_t* list)
{
    int32_t count = 0;
    std::memcpy(&count, list, sizeof(count));
    return count;
}

const CulledLight* const* VertexLights(const uint8_t* list)
{
    // The pointers start one pointer size in, not right behind the count: with 8-byte pointers the
    // count fills bytes 0 to 3, bytes 4 to 7 are padding and the first light is at byte 8.
    return reinterpret_cast<const CulledLight* const*>(list + sizeof(const CulledLight*));
}
} // namespace

bool IsVertexPassUsable(int softVegetation, int requiredOptions, int lightMode, bool hasLightmap, bool rgbmLightmaps)
{
    // Each option bit the pass requires must be set in softVegetation. With softVegetation 1, a
    // requirement of 1 passes (1 & ~1 = 0); with 0 it is refused (1 & ~0 = 1).
    if ((requiredOptions & ~softVegetation) != 0)
        return false;
    switch (lightMode)
    {
    case kVertexModeAlways: return true;
    case kVertexModeVertex: return !hasLightmap;
    case kVertexModeLM: return hasLightmap && !rgbmLightmaps;
    case kVertexModeLMRGBM: return hasLightmap && rgbmLightmaps;
    default: return false;
    }
}

bool HasUsableLightmap(const LightmapSettings* settings, int lightmapIndex)
{
    if (settings == nullptr || lightmapIndex < 0 || lightmapIndex >= static_cast<int>(settings->GetLightmaps().size()))
        return false;
    return settings->GetLightmaps()[static_cast<size_t>(lightmapIndex)].lightmap.Get() != nullptr;
}

void SortVertexPassEntries(const RenderObjectList& objects, std::vector<VertexPassEntry>& entries, bool opaque)
{
    // A lambda, so the sort calls the state order directly rather than through a pointer.
    PassEntryOrder::Sort(objects, entries, opaque,
                         [](const RenderObject& a, const RenderObject& b, const VertexPassEntry& ea,
                            const VertexPassEntry& eb) { return CompareVertexStateTail(a, b, ea, eb); });
}

void BuildVertexPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                            const LightmapSettings* lightmaps, std::vector<int>& subShaders,
                            std::vector<uint8_t>& hasLightmap, std::vector<VertexPassEntry>& entries)
{
    // The outputs are reset in full, so the caller may reuse its vectors. An object that gets no
    // subshader keeps -1 here, which RenderVertexLit tests before building a light list.
    subShaders.assign(objects.size(), -1);
    hasLightmap.assign(objects.size(), 0);
    entries.clear();
    // Two entries per object is the most the loop adds, so the vector does not grow while it is
    // filled.
    entries.reserve(objects.size() * 2);
    for (size_t k = 0; k < objects.size(); ++k)
    {
        const RenderObject& object = objects[k];
        const bool lightmapped = HasUsableLightmap(lightmaps, object.lightmapIndex);
        hasLightmap[k] = lightmapped ? 1 : 0;
        int subShaderIndex = object.subShaderIndex;
        // Only -1 asks for a lookup, which depends on whether the object is lightmapped; an index
        // already set on the object is used unchanged.
        if (subShaderIndex == -1)
        {
            const Teolin::ParsedShader* parsed = object.shader != nullptr ? object.shader->GetParsedShader() : nullptr;
            if (parsed != nullptr)
                subShaderIndex =
                    parsed->pathSubShaders[lightmapped ? Teolin::kPathVertexLitLightmapped : Teolin::kPathVertexLit];
        }
        const Teolin::SubShader* subShader = VertexSubShader(object.shader, subShaderIndex);
        if (subShader == nullptr)
            continue;
        subShaders[k] = subShaderIndex;
        const std::vector<Teolin::ShaderPass*>& passes = subShader->GetPasses();
        // Held back until the count is known: the multi-pass bit belongs on both entries, but the
        // first is accepted before a second is found.
        VertexPassEntry accepted[2];
        int count = 0;
        // Stops at the second usable pass; later ones are not drawn on this path.
        for (size_t p = 0; p < passes.size() && count < 2; ++p)
        {
            // Required options are in the low half, the light mode in the upper. 0x00010001 means
            // option 1 and mode 1: drawn only with soft vegetation on and no usable lightmap.
            const int32_t modeAndOptions = passes[p]->lightModeAndOptions;
            if (!IsVertexPassUsable(softVegetation, modeAndOptions & 0xFFFF, modeAndOptions >> 16, lightmapped, rgbmLightmaps))
                continue;
            accepted[count].objectIndex = static_cast<int32_t>(k);
            accepted[count].passWord = static_cast<uint32_t>(p);
            ++count;
        }
        for (int i = 0; i < count; ++i)
        {
            // The flags sit above the pass index. Pass 3 as the first of two becomes 3 | 0x10000 |
            // 0x20000 = 0x30003, from which PassIndex() still reads 3.
            if (i == 0)
                accepted[i].passWord |= VertexPassEntry::kFirstPassBit;
            if (count >= 2)
                accepted[i].passWord |= VertexPassEntry::kMultiPassBit;
            entries.push_back(accepted[i]);
        }
    }
}

bool VertexRenderStateKey::Equals(const VertexRenderStateKey& other) const
{
    if (rendererType != other.rendererType || transformType != other.transformType || material != other.material ||
        shader != other.shader)
        return false;
    // A default key has no list and equals nothing, not even another default key, which makes the
    // first entry drawn start a run.
    if (lightList == nullptr || other.lightList == nullptr)
        return false;
    // The counts must match before memcmp, whose length comes from one of them. Lights are
    // compared by address and in order, so the same lights listed in another order count as
    // different.
    const int count = VertexLightCount(lightList);
    if (count != VertexLightCount(other.lightList) ||
        std::memcmp(VertexLights(lightList), VertexLights(other.lightList), sizeof(const CulledLight*) * count) != 0)
        return false;
    if (subShaderIndex != other.subShaderIndex || passIndex != other.passIndex)
        return false;
    // Written as a negated "less than" so that a NaN counts as different. Fades of 0.50 and 0.55
    // match; 0.50 and 0.5625 do not, as the difference must stay below 0.0625.
    if (!(std::fabs(invScale - other.invScale) < 1e-6F) || !(std::fabs(lodFade - other.lodFade) < 0.0625F))
        return false;
    return lightmapIndex == other.lightmapIndex && lightmapST.x == other.lightmapST.x &&
           lightmapST.y == other.lightmapST.y && lightmapST.z == other.lightmapST.z && lightmapST.w == other.lightmapST.w &&
           propertyBlockHash == other.propertyBlockHash;
}

void RenderVertexLit(const ForwardLoopSettings& settings, const RenderObjectList& objects, bool opaque, bool clearFirst,
                     ForwardLoopStats* statsOut)
{
    ForwardLoopStats localStats;
    ForwardLoopStats& stats = statsOut != nullptr ? *statsOut : localStats;
    GfxDevice* devicePtr = GetActiveGfxDevice();
    if (devicePtr == nullptr)
        return;
    GfxDevice& device = *devicePtr;

    // Preparation: subshaders, light lists and the usable passes.
    const int softVegetation = GetQualitySoftVegetation() ? 1 : 0;
    // With this false, lightmapped objects draw with kVertexModeLM passes and kVertexModeLMRGBM
    // passes are refused.
    const bool rgbmLightmaps = false;
    const LightmapSettings* lightmapSettings = GetLightmapSettings();
    const RenderSettings* renderSettings = GetRenderSettings();
    // Static, so the reference below has an empty list to bind to when there is no cull output.
    static const CulledLightList kNoLights;
    const CulledLightList& lights = settings.cullOutput != nullptr ? settings.cullOutput->activeLights : kNoLights;
    std::vector<int> subShaders;
    std::vector<uint8_t> hasLightmap;
    std::vector<VertexPassEntry> entries;
    BuildVertexPassEntries(objects, softVegetation, rgbmLightmaps, lightmapSettings, subShaders, hasLightmap, entries);
    ForwardLightBuffer lightLists;
    lightLists.reserve(objects.size() * 28);
    std::vector<size_t> listOffsets(objects.size(), 0);
    // One list per object, built before sorting, so both passes of an object share it. Objects
    // without a subshader keep offset 0, which is never read because they have no entries.
    for (size_t k = 0; k < objects.size(); ++k)
    {
        if (subShaders[k] == -1)
            continue;
        int count = 0;
        const uint32_t* indices = ObjectLightIndices(settings.cullOutput, objects[k], count);
        listOffsets[k] = BuildVertexLitLightList(lightLists, indices, count, lights, *objects[k].visibleNode);
    }
    SortVertexPassEntries(objects, entries, opaque);

    // Drawing. In linear space the scene is written as sRGB into the screen or an sRGB target.
    const RenderTexture* cameraTarget = settings.camera != nullptr ? settings.camera->GetTargetTexture() : nullptr;
    // A camera without a target texture draws to the screen and counts as sRGB.
    const bool sRGBWrite = settings.linearColorSpace && (cameraTarget == nullptr || cameraTarget->GetSRGB());
    if (sRGBWrite)
        device.SetLinearToSRGBWrite(true);
    device.SetViewMatrix(settings.viewMatrix);
    if (clearFirst && settings.camera != nullptr)
        settings.camera->Clear();
    BatchRenderer run;
    VertexRenderStateKey previous;
    const ChannelAssigns* channels = nullptr;
    int lastQueue = settings.firstQueue;
    for (const VertexPassEntry& entry : entries)
    {
        const size_t k = static_cast<size_t>(entry.objectIndex);
        const RenderObject& object = objects[k];
        // The pending run is flushed first, so that what was queued for lower queues is drawn
        // before the renderables that come between.
        if (object.queue > lastQueue)
        {
            run.Flush();
            DrawRenderablesUpTo(settings, object.queue);
            lastQueue = object.queue;
        }
        const VisibleNode& node = *object.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        const uint8_t* lightList = VertexLightListAt(lightLists, listOffsets[k]);
        VertexRenderStateKey key;
        key.rendererType = renderer.GetRendererType();
        key.transformType = node.transform.transformType;
        key.invScale = node.transform.invScale;
        key.lodFade = node.lodFade;
        key.material = object.material;
        key.shader = object.shader;
        key.subShaderIndex = subShaders[k];
        key.passIndex = entry.PassIndex();
        key.lightList = lightList;
        key.lightmapIndex = object.lightmapIndex;
        // Statically batched objects all get the same scale and offset, so this field does not
        // split a batch into several runs.
        key.lightmapST = object.staticBatchId != 0 ? Vector4f(1.0F, 1.0F, 0.0F, 0.0F) : renderer.GetLightmapST();
        key.propertyBlockHash = renderer.GetPropertyBlockHash();
        // An unbatched object with two passes starts a run for each of them, even if the state
        // matches.
        const bool startsRun = (object.staticBatchId == 0 && entry.HasSeveralPasses()) || !key.Equals(previous);
        if (startsRun)
        {
            // Instances already queued must be drawn with the state they were added under, so the
            // flush comes before any new setup. The key is stored only here: later entries are
            // compared with the run's first, and fades of 0.50, 0.55 and 0.60 put the third in a
            // new run, though it is only 0.05 from the second.
            run.Flush();
            previous = key;
        }
        device.SetWorldMatrix(Matrix4x4f::Identity());
        if (renderSettings != nullptr)
            renderSettings->ApplyAmbient();
        SetObjectScaleAndLODFade(device, node.lodFade, node.transform.invScale);
        // Applied before SetPassWithShader, which works from the same material. Entries that join
        // a run skip that setup, which is why the block's hash is part of the key.
        PropertyBlockMaterialScope blockValues;
        renderer.ApplyPropertyBlockToMaterial(*object.material, object.shader, subShaders[k], blockValues);
        if (startsRun)
        {
            // An index whose map is missing is passed as -1, like an object with no lightmap.
            SetupLightmapsForRenderer(lightmapSettings, hasLightmap[k] != 0 ? object.lightmapIndex : -1, key.lightmapST,
                                      true);
            ApplyVertexLights(VertexLightCount(lightList), VertexLights(lightList));
            // Kept for the whole run: entries that join it reuse these channels, and a null result
            // leaves out each of them.
            channels = object.material->SetPassWithShader(entry.PassIndex(), object.shader, subShaders[k]);
            ++stats.passSetups;
        }
        if (channels != nullptr)
        {
            run.Add(renderer, object.subsetIndex, channels, node.transform, node.transform.transformType);
            ++stats.drawnInstances;
        }
    }
    // No later entry flushes the last run. It must also happen before the flushed runs are
    // counted.
    run.Flush();
    stats.flushes += run.GetFlushedRuns();
    if (settings.linearColorSpace)
        device.SetLinearToSRGBWrite(false);
    device.SetViewMatrix(settings.viewMatrix);
    // endQueue is exclusive: with 2500 this draws up to 2499. It also runs when there were no
    // entries, so the renderables are still drawn.
    DrawRenderablesUpTo(settings, settings.endQueue - 1);
}
