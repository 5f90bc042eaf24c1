#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderObjectList.h"

class LightmapSettings;

// One usable pass of one object on the vertex-lit path.
struct VertexPassEntry
{
    enum : uint32_t
    {
        kPassIndexMask = 0xFFU,
        kFirstPassBit = 1U << 16,
        kMultiPassBit = 1U << 17,
    };
    int32_t objectIndex = 0;
    uint32_t passWord = 0;

    int PassIndex() const { return static_cast<int>(passWord & kPassIndexMask); }
    bool IsFirstPass() const { return (passWord & kFirstPassBit) != 0; }
    bool HasSeveralPasses() const { return (passWord & kMultiPassBit) != 0; }
};

// Whether a pass of light mode ALWAYS, VERTEX, VERTEXLM or VERTEXLMRGBM
// draws the object: VERTEX without a lightmap, the lightmap modes with one
// (the RGBM one only on devices that use RGBM lightmaps, the other only on
// the rest); every other light mode is refused.
bool IsVertexPassUsable(int softVegetation, int requiredOptions, int lightMode, bool hasLightmap, bool rgbmLightmaps);

// The object has a lightmap: its index names an entry whose first map exists.
bool HasUsableLightmap(const LightmapSettings* settings, int lightmapIndex);

// Per object its subshader (-1: none) and lightmap flag; one entry per
// usable pass (at most two), in pass order.
void BuildVertexPassEntries(const RenderObjectList& objects, int softVegetation, bool rgbmLightmaps,
                            const LightmapSettings* lightmaps, std::vector<int>& subShaders,
                            std::vector<uint8_t>& hasLightmap, std::vector<VertexPassEntry>& entries);
void SortVertexPassEntries(const RenderObjectList& objects, std::vector<VertexPassEntry>& entries, bool opaque);

// What the previous draw set up on the vertex-lit path.
struct VertexRenderStateKey
{
    int rendererType = -1;
    int transformType = 0;
    float invScale = 1.0F;
    float lodFade = 0.0F;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int subShaderIndex = -1;
    int passIndex = -1;
    // An int32 count and the light pointers; null before the first draw.
    const uint8_t* lightList = nullptr;
    int lightmapIndex = 255;
    Vector4f lightmapST = Vector4f(1.0F, 1.0F, 0.0F, 0.0F);
    uint32_t propertyBlockHash = 0;

    bool Equals(const VertexRenderStateKey& other) const;
};

// Draws one list on the vertex-lit path: device lights per object, the
// lightmaps of lightmapped objects, one pass setup per run of equal state.
void RenderVertexLit(const ForwardLoopSettings& settings, const RenderObjectList& objects, bool opaque, bool clearFirst,
                     ForwardLoopStats* stats = nullptr);
