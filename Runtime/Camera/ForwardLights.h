#pragma once
// Which of a camera's culled lights light one object on the forward path,
// and the shader constants of those choices: one main directional light,
// per-pixel lights for additive passes, up to four per-vertex lights, and
// everything else folded with ambient and light probes into spherical
// harmonics.
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Core/Math.h"

struct CulledLight;
struct CulledLightList;
struct VisibleNode;
class Light;

// Header of one object's lights inside a byte buffer; the light pointers
// follow it (pixel lights first, then vertex lights).
struct ForwardLightBlock
{
    float sh[27];
    const CulledLight* mainLight;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float pixelFade;
    float vertexFade;

    const CulledLight* const* GetLights() const { return reinterpret_cast<const CulledLight* const*>(this + 1); }
    const CulledLight* const* GetPixelLights() const { return GetLights(); }
    const CulledLight* const* GetVertexLights() const { return GetLights() + pixelLightCount; }
    // The same lights with the same weights.
    bool SameLighting(const ForwardLightBlock& other) const;
};

typedef std::vector<uint8_t> ForwardLightBuffer;

inline const ForwardLightBlock& ForwardLightBlockAt(const ForwardLightBuffer& buffer, size_t offset)
{
    return *reinterpret_cast<const ForwardLightBlock*>(buffer.data() + offset);
}

// (index into the culled list, importance), most important first.
typedef std::pair<uint32_t, float> RankedLight;
void RankLightsForObject(std::vector<RankedLight>& out, const uint32_t* lightIndices, int count,
                         const CulledLightList& lights, const Vector3f& objectCenter);

struct ForwardLightRequest
{
    bool isLightmapped = false;
    bool dualLightmaps = false;
    bool vertexLitOnly = false;
    int maxPixelLights = 4;
    bool noPixelLights = false;
    float ambient[3] = {0.0F, 0.0F, 0.0F};
};

// Appends one block for the object; returns its offset in the buffer.
size_t BuildForwardLightBlock(ForwardLightBuffer& buffer, const uint32_t* lightIndices, int count,
                              const CulledLightList& lights, const VisibleNode& node, const ForwardLightRequest& request);
// An int32 count and the most important lights, as many as the device's fixed-function lights (at most 8).
size_t BuildVertexLitLightList(ForwardLightBuffer& buffer, const uint32_t* lightIndices, int count,
                               const CulledLightList& lights, const VisibleNode& node);
void AddLightToSH(const VisibleNode& node, const Light& light, float sh[27], float weight);

void ApplySHConstants(const float sh[27]);
void ApplyBaseLights(const ForwardLightBlock& block);
void ApplyAdditiveLight(const Light& light, float fade);
void ApplyVertexLights(int count, const CulledLight* const* lights);
