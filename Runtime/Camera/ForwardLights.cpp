/*
 * Chooses the lights for each drawn object and sends them to the device. RankLightsForObject sorts
 * them by importance; BuildForwardLightBlock then splits them into one main light, pixel lights,
 * vertex lights and a remainder folded into spherical harmonics. Blocks of varying length lie one
 * after another in a byte buffer and are known by offset, as growth may move them. ApplyBaseLights
 * and ApplyAdditiveLight later turn the choice into shader values, while BuildVertexLitLightList
 * and ApplyVertexLights serve fixed-function lighting. Blocks hold pointers into the culled light
 * list, which has to outlive them unchanged.
 */
#include "Runtime/Camera/ForwardLights.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/CullingTypes.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightInternal.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"

namespace
{
// Cancels against c0 in ApplySHConstants, which is 1 / (2 * sqrt(pi)): an ambient value of 0.2 is
// stored as about 0.709 and reaches the shader constant as 0.2 again.
constexpr float kTwoSqrtPi = 3.5449078F;
// Brings a light to full strength in its own direction: there the basis, weighted with the factors
// of ApplySHConstants, sums to about 0.3382, and 0.3382 * 2.9568 is 1.
constexpr float kSixteenPiOverSeventeen = 2.956793F;
// Four, because the shader constants hold one light per vector component.
constexpr int kMaxVertexLights = 4;

// The limit of 8 also bounds the local vertex array in BuildForwardLightBlock, whatever the device
// reports.
int MaxFixedFunctionLights()
{
    return std::min(GetGraphicsCaps().maxLights, 8);
}

// Expects a unit vector. The order of the nine values (constant, y, z, x, then the quadratic
// terms) and their signs are what ApplySHConstants relies on, so both have to change together.
void SHBasis(const Vector3f& d, float out[9])
{
    out[0] = 0.2820948F;
    out[1] = -0.48860252F * d.y;
    out[2] = 0.48860252F * d.z;
    out[3] = -0.48860252F * d.x;
    out[4] = 1.0925485F * d.x * d.y;
    out[5] = -1.0925485F * d.y * d.z;
    out[6] = 0.9461747F * (d.z * d.z - 1.0F / 3.0F);
    out[7] = -1.0925485F * d.x * d.z;
    out[8] = 0.54627424F * (d.x * d.x - d.y * d.y);
}

// The reference holds only until the buffer is next resized.
ForwardLightBlock& BlockAt(ForwardLightBuffer& buffer, size_t offset)
{
    return *reinterpret_cast<ForwardLightBlock*>(buffer.data() + offset);
}

// Appends a fresh block with room for `lightCount` pointers.
size_t AppendBlock(ForwardLightBuffer& buffer, int lightCount)
{
    const size_t offset = buffer.size();
    buffer.resize(offset + sizeof(ForwardLightBlock) + sizeof(const CulledLight*) * static_cast<size_t>(lightCount));
    ForwardLightBlock& block = BlockAt(buffer, offset);
    // The block is raw buffer memory and no constructor runs, so every field gets its start value
    // here.
    std::memset(block.sh, 0, sizeof(block.sh));
    block.mainLight = nullptr;
    block.pixelLightCount = 0;
    block.vertexLightCount = 0;
    block.pixelFade = 1.0F;
    block.vertexFade = 1.0F;
    return offset;
}

// Tells how far light m stands above the next one, relative to the gap between its two neighbours.
// Importances of 5, 3 and 1 give 2 / 4.001, about 0.5. The value nears 0 as the light is about to
// lose its rank, so the swap causes no visible jump. The 0.001 prevents a division by zero when
// all are equal.
float FadeBetween(const std::vector<RankedLight>& ranked, int m)
{
    const float above = ranked[static_cast<size_t>(m - 1)].second;
    const float at = ranked[static_cast<size_t>(m)].second;
    const float below = ranked[static_cast<size_t>(m + 1)].second;
    return std::clamp((at - below) / (above - below + 0.001F), 0.0F, 1.0F);
}

// A fade needs a neighbour on both sides, which also keeps FadeBetween within the list. A gap of
// 1000 or more comes from the render mode offset in RankLightsForObject and is no gradual change
// worth fading. A position of -1 is refused as well.
bool FadeApplies(const std::vector<RankedLight>& ranked, int m, int count)
{
    return m > 0 && m < count - 1 && ranked[static_cast<size_t>(m - 1)].second - ranked[static_cast<size_t>(m + 1)].second < 1000.0F;
}

void SetGlobalKeywordIndex(int index, bool on)
{
    const ShaderKeywordMask bit = ShaderKeywordBit(index);
    if (on)
        GlobalShaderKeywordMask |= bit;
    else
        GlobalShaderKeywordMask &= ~bit;
}
} // namespace

bool ForwardLightBlock::SameLighting(const ForwardLightBlock& other) const
{
    // The counts have to match before the pointers are compared, since the length of both lists
    // follows from them. The coefficients are compared bit by bit.
    if (mainLight != other.mainLight || pixelLightCount != other.pixelLightCount ||
        vertexLightCount != other.vertexLightCount || std::memcmp(sh, other.sh, sizeof(sh)) != 0)
        return false;
    // Written as negated tests so that a fade that is not a number makes the blocks differ.
    if (!(std::fabs(pixelFade - other.pixelFade) < 1e-6F) || !(std::fabs(vertexFade - other.vertexFade) < 1e-6F))
        return false;
    const int total = pixelLightCount + vertexLightCount;
    return std::equal(GetLights(), GetLights() + total, other.GetLights());
}

// Each result pairs an index into the light list, not into lightIndices, with its importance,
// strongest first. The result may be shorter than count.
void RankLightsForObject(std::vector<RankedLight>& out, const uint32_t* lightIndices, int count,
                         const CulledLightList& lights, const Vector3f& objectCenter)
{
    out.clear();
    out.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
    {
        const CulledLight& culled = lights[lightIndices[i]];
        // A light destroyed by a script since the cull is left out.
        if (culled.light == nullptr)
            continue;
        const Light& light = *culled.light;
        // Intensity times luminance is the base. Directional lights skip the distance attenuation,
        // and one with shadows counts 16 times: 0.5 becomes 8, ahead of an unshadowed light of 2.
        float importance = light.GetIntensity() * LightColorLuminance(light.GetColor());
        if (light.GetType() == kLightDirectional)
        {
            if (light.GetShadowType() != 0)
                importance *= 16.0F;
        }
        else
            importance *= light.AttenuateSquaredDistance(SqrMagnitude(objectCenter - light.GetWorldPosition()));
        // The offset lifts important lights above, and pushes unimportant ones below, automatic
        // lights of ordinary brightness, while each group keeps its own order.
        if (light.GetRenderMode() == kLightRenderImportant)
            importance += 1000.0F;
        else if (light.GetRenderMode() == kLightRenderNotImportant)
            importance -= 1000.0F;
        // Not a number (an infinite intensity on a black colour, say): such a
        // light has no place in the order and would light with NaN.
        if (std::isnan(importance))
            continue;
        out.emplace_back(lightIndices[i], importance);
    }
    // Unstable on purpose: equal importances come out in no defined order.
    std::sort(out.begin(), out.end(), [](const RankedLight& a, const RankedLight& b) { return a.second > b.second; });
}

namespace
{
// Treats the whole object as one point at the centre of its world box and adds the light's red,
// green and blue coefficients to sh. The caller says whether colours are converted to linear
// first.
void AddLightToSHInSpace(const VisibleNode& node, const Light& light, float sh[27], float weight, bool linear)
{
    const Vector3f& o = node.transform.worldAABB.GetCenter();
    Vector3f direction(0, 0, 0);
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
        direction = light.GetDirectionToLight();
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - o;
        const float distance2 = SqrMagnitude(toLight);
        const float length = std::sqrt(distance2);
        // A light at the very centre has no direction; the zero vector stays, which avoids
        // dividing by zero and cancels the direction-dependent terms.
        if (length > 1e-5F)
            direction = toLight * (1.0F / length);
        // Dividing by the squared inverse scale turns the local extent into a world size; a zero
        // inverse scale falls back to the local one.
        const float s = node.transform.invScale;
        const Vector3f& extent = node.transform.localAABB.GetExtent();
        const float size2 = s != 0.0F ? SqrMagnitude(extent) / (s * s) : SqrMagnitude(extent);
        const float r2 = light.GetRange() * light.GetRange();
        // An object larger than the light's range is only partly reached. A range of 2 against an
        // extent length of 4 leaves 4 / 16, a quarter of the intensity.
        if (size2 > r2)
            intensity *= r2 / size2;
        // At range 10 and distance 2 the divisor is 1 + 0.25 * 4 = 2. Taking the larger of size
        // and distance keeps a big object from being flooded by a light close to its centre.
        intensity /= 1.0F + (25.0F / r2) * std::max(size2, distance2);
    }
    const ColorRGBA& stored = light.GetColor();
    const ColorRGBA color = linear ? ColorRGBA(LightGammaToLinear(stored.r), LightGammaToLinear(stored.g),
                                               LightGammaToLinear(stored.b), stored.a)
                                   : stored;
    const float scale = 2.0F * weight * intensity * kSixteenPiOverSeventeen;
    const float v[3] = {scale * color.r, scale * color.g, scale * color.b};
    float basis[9];
    SHBasis(direction, basis);
    // Accumulated locally so that the compiler need not fear aliasing.
    float add[27];
    // Coefficients are interleaved by colour: value k of channel c lies at 3 * k + c, the order
    // ApplySHConstants reads.
    for (int k = 0; k < 9; ++k)
    {
        add[3 * k] = v[0] * basis[k];
        add[3 * k + 1] = v[1] * basis[k];
        add[3 * k + 2] = v[2] * basis[k];
    }
    for (int j = 0; j < 27; ++j)
        sh[j] += add[j];
}

} // namespace

void AddLightToSH(const VisibleNode& node, const Light& light, float sh[27], float weight)
{
    AddLightToSHInSpace(node, light, sh, weight, ProjectColorSpace() == 1);
}

// Appends one block and returns its offset. Apart from the vertex-lit case, lights are handed out
// in order of importance, so the strongest get the costlier kinds of lighting first.
size_t BuildForwardLightBlock(ForwardLightBuffer& buffer, const uint32_t* lightIndices, int count,
                              const CulledLightList& lights, const VisibleNode& node, const ForwardLightRequest& request)
{
    // Only on-screen lights count, except for vertex-lit objects.
    if (!request.vertexLitOnly)
    {
        // Cuts the list at the first off-screen light, so the index list must have the on-screen
        // ones in front.
        for (int i = 0; i < count; ++i)
        {
            if (lights[lightIndices[i]].offScreen)
            {
                count = i;
                break;
            }
        }
    }
    const BaseRenderer* baseRenderer = node.renderer;
    LightProbes* probes = GetLightProbes();
    const Renderer* renderer = nullptr;
    // Probe lighting needs baked tetrahedra and a full Renderer; intermediate renderers are turned
    // away before the cast.
    if (probes != nullptr && probes->GetTetrahedronCount() > 0 && baseRenderer != nullptr &&
        baseRenderer->GetRendererType() != BaseRenderer::kRendererIntermediate)
        renderer = dynamic_cast<const Renderer*>(baseRenderer);
    const bool usesProbes = renderer != nullptr && renderer->GetUseLightProbes();

    // The ranking is kept between calls: no allocation once it has grown.
    thread_local std::vector<RankedLight> ranked;
    const Vector3f center = node.transform.worldAABB.GetCenter();
    RankLightsForObject(ranked, lightIndices, count, lights, center);
    // Ranking may have dropped lights, so from here on count is the number ranked.
    count = static_cast<int>(ranked.size());

    // Room for every light: pixel lights go straight into the block, vertex
    // lights (at most 8) wait in a small array and follow them at the end.
    const size_t offset = AppendBlock(buffer, count + 1);
    // The block and pixel pointers stay valid because the buffer is not resized again until the
    // end. The one pointer reserved beyond count is for the last pixel light, which may be listed
    // a second time as a vertex light.
    ForwardLightBlock& block = BlockAt(buffer, offset);
    const CulledLight** pixel = const_cast<const CulledLight**>(block.GetLights());
    int pixelCount = 0;
    // The ninth entry is headroom. Below, four vertex lights can be shifted up by one, which
    // briefly writes a fifth.
    const CulledLight* vertex[8 + 1];
    int vertexCount = 0;
    float* sh = block.sh;
    const bool linear = ProjectColorSpace() == 1;

    if (request.vertexLitOnly)
    {
        // Here the strongest lights all become vertex lights, and the harmonics, main light and
        // fades keep their start values.
        const int n = std::min(MaxFixedFunctionLights(), count);
        for (int i = 0; i < n; ++i)
            vertex[vertexCount++] = &lights[ranked[static_cast<size_t>(i)].first];
    }
    else
    {
        const CulledLight* listMain = lights.GetMainLight();
        // Without a renderer the mask is zero, so the list's main light is not taken; the loop
        // below may still promote a directional light.
        const uint32_t layerMask = baseRenderer != nullptr ? 1U << (baseRenderer->GetLayer() & 31) : 0U;
        if (listMain != nullptr && listMain->light != nullptr && (listMain->cullingMask & layerMask) != 0 &&
            listMain->hasCookie == 0 &&
            !(usesProbes && !request.dualLightmaps && listMain->lightmapMode == 1))
            block.mainLight = listMain;
        for (int c = 0; c < 3; ++c)
            sh[c] = request.ambient[c] * kTwoSqrtPi;

        // Rank of the automatic light that took the last pixel slot. It stays -1 when none did,
        // and FadeApplies then refuses the pixel fade.
        int lastAutoPixel = -1;
        for (int i = 0; i < count; ++i)
        {
            const uint32_t index = ranked[static_cast<size_t>(i)].first;
            const CulledLight& culled = lights[index];
            const Light& light = *culled.light;
            const bool skipLightmapped = request.isLightmapped && culled.lightmapMode == 0;
            const int renderMode = light.GetRenderMode();
            if (block.mainLight != nullptr && index == 0 && !skipLightmapped)
                continue;
            // With no main light yet, the first suitable directional light in rank order takes the
            // place. Cookies, the unimportant mode and lights skipped for lightmapping rule a
            // light out.
            if (block.mainLight == nullptr && light.GetType() == kLightDirectional &&
                renderMode != kLightRenderNotImportant && !skipLightmapped && culled.hasCookie == 0)
            {
                block.mainLight = &culled;
                continue;
            }
            // Important lights ignore the limit but still use it up: with a maximum of 2 and three
            // important lights, all three are pixel lights and no automatic one joins them.
            const bool wantsPixel = renderMode == kLightRenderImportant ||
                                    (renderMode != kLightRenderNotImportant && pixelCount < request.maxPixelLights);
            if (wantsPixel && !request.noPixelLights)
            {
                pixel[pixelCount++] = &culled;
                if (renderMode != kLightRenderImportant && pixelCount == request.maxPixelLights)
                    lastAutoPixel = i;
                continue;
            }
            // What is left lights only objects without a lightmap. The first four positional
            // lights become vertex lights; directional ones and any further lights go into the
            // harmonics.
            if (!request.isLightmapped)
            {
                if (light.GetType() == kLightDirectional || vertexCount == kMaxVertexLights)
                    AddLightToSHInSpace(node, light, sh, 1.0F, linear);
                else
                    vertex[vertexCount++] = &culled;
            }
        }

        int vertexFadePosition = pixelCount + vertexCount - 1;
        if (FadeApplies(ranked, lastAutoPixel, count))
        {
            // The share the pixel light loses is given to a cheaper kind of lighting: at a fade of
            // 0.7, the harmonics or the first vertex light take the other 0.3.
            block.pixelFade = FadeBetween(ranked, lastAutoPixel);
            if (!request.isLightmapped)
            {
                const CulledLight& culled = lights[ranked[static_cast<size_t>(lastAutoPixel)].first];
                if (culled.light->GetType() == kLightDirectional)
                    AddLightToSHInSpace(node, *culled.light, sh, 1.0F - block.pixelFade, linear);
                else
                {
                    // The last pixel light also leads the vertex lights.
                    const bool wasFull = vertexCount == kMaxVertexLights;
                    // Runs from the back so that no entry is overwritten before it has been moved.
                    for (int j = vertexCount; j > 0; --j)
                        vertex[j] = vertex[j - 1];
                    vertex[0] = pixel[pixelCount - 1];
                    // With four already present, the count stays and the last one drops off the
                    // end, so the last vertex light is now one rank higher. Otherwise the list
                    // grows and its last rank is unchanged.
                    if (wasFull)
                        --vertexFadePosition;
                    else
                        ++vertexCount;
                }
            }
        }
        if (vertexCount > 0 && FadeApplies(ranked, vertexFadePosition, count))
            block.vertexFade = FadeBetween(ranked, vertexFadePosition);

        if (usesProbes)
        {
            // Probe light is added to what the harmonics already hold, so ambient and folded
            // lights remain.
            const Vector3f probePosition = renderer->GetLightProbeInterpolationPosition(node.transform.worldAABB);
            float coefficients[kSHCoefficientCount];
            int hint = -1;
            probes->InterpolateSH(probePosition, const_cast<Renderer*>(renderer), coefficients, hint);
            for (int j = 0; j < kSHCoefficientCount; ++j)
                sh[j] += coefficients[j];
        }
    }

    // Vertex pointers follow the pixel ones without a gap, which lets SameLighting compare both as
    // a single run.
    block.pixelLightCount = pixelCount;
    block.vertexLightCount = vertexCount;
    for (int j = 0; j < vertexCount; ++j)
        pixel[pixelCount + j] = vertex[j];
    // Give back the room that was not needed.
    buffer.resize(offset + sizeof(ForwardLightBlock) + sizeof(const CulledLight*) * static_cast<size_t>(pixelCount + vertexCount));
    return offset;
}

// Appends a count followed by that many light pointers, strongest first, and returns the offset.
// Unlike the forward block, it keeps off-screen lights unless they rank too low. With 8-byte
// pointers, three lights take 32 bytes.
size_t BuildVertexLitLightList(ForwardLightBuffer& buffer, const uint32_t* lightIndices, int count,
                               const CulledLightList& lights, const VisibleNode& node)
{
    std::vector<RankedLight> ranked;
    RankLightsForObject(ranked, lightIndices, count, lights, node.transform.worldAABB.GetCenter());
    const int n = std::min(MaxFixedFunctionLights(), static_cast<int>(ranked.size()));
    const size_t offset = buffer.size();
    // The count is padded to the pointer size so that the pointers stay aligned.
    buffer.resize(offset + sizeof(const CulledLight*) * static_cast<size_t>(n + 1));
    const int32_t n32 = n;
    std::memcpy(buffer.data() + offset, &n32, sizeof(n32));
    const CulledLight** out = reinterpret_cast<const CulledLight**>(buffer.data() + offset + sizeof(const CulledLight*));
    for (int i = 0; i < n; ++i)
        out[i] = &lights[ranked[static_cast<size_t>(i)].first];
    return offset;
}

// Folds 27 coefficients into seven vectors: per colour, one for the linear and constant terms and
// one for four quadratic terms, then a shared one for the last quadratic term. The minus signs
// undo those of SHBasis.
void ApplySHConstants(const float sh[27])
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    static const BuiltinVectorSlot shA[3] = {BuiltinVectorSlot("orvel_SHAr"), BuiltinVectorSlot("orvel_SHAg"),
                                             BuiltinVectorSlot("orvel_SHAb")};
    static const BuiltinVectorSlot shB[3] = {BuiltinVectorSlot("orvel_SHBr"), BuiltinVectorSlot("orvel_SHBg"),
                                             BuiltinVectorSlot("orvel_SHBb")};
    static const BuiltinVectorSlot shC("orvel_SHC");
    static const float sqrtPi = std::sqrt(3.1415927F);
    const float c0 = 1.0F / (2.0F * sqrtPi);
    const float c1 = std::sqrt(3.0F) / (3.0F * sqrtPi);
    const float c2 = std::sqrt(15.0F) / (8.0F * sqrtPi);
    const float c3 = std::sqrt(5.0F) / (16.0F * sqrtPi);
    for (int c = 0; c < 3; ++c)
    {
        auto L = [&](int k) { return sh[3 * k + c]; };
        // Coefficient 6 belongs to 3 * z * z - 1. Its constant part is subtracted here in w, and
        // the part with z * z goes into the third component of the next vector.
        shA[c].Set(*device, Vector4f(-c1 * L(3), -c1 * L(1), c1 * L(2), c0 * L(0) - c3 * L(6)));
        shB[c].Set(*device, Vector4f(c2 * L(4), -c2 * L(5), 3.0F * c3 * L(6), -c2 * L(7)));
    }
    shC.Set(*device, Vector4f(c2 * 0.5F * sh[24], c2 * 0.5F * sh[25], c2 * 0.5F * sh[26], 1.0F));
}

// Sets everything the base pass reads: harmonics, up to four vertex lights and the main light.
// These values are global, so what an object lacks has to be cleared, or it would inherit it from
// the previous one.
void ApplyBaseLights(const ForwardLightBlock& block)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    ApplySHConstants(block.sh);

    static const BuiltinVectorSlot posX("orvel_4LightPosX0");
    static const BuiltinVectorSlot posY("orvel_4LightPosY0");
    static const BuiltinVectorSlot posZ("orvel_4LightPosZ0");
    static const BuiltinVectorSlot atten("orvel_4LightAtten0");
    static const BuiltinVectorSlot colors[4] = {BuiltinVectorSlot("orvel_LightColor0"), BuiltinVectorSlot("orvel_LightColor1"),
                                                BuiltinVectorSlot("orvel_LightColor2"), BuiltinVectorSlot("orvel_LightColor3")};
    static const int vertexLightKeyword = GetShaderKeywordIndex("VERTEXLIGHT_ON");
    const int n = std::min(block.vertexLightCount, kMaxVertexLights);
    if (n > 0)
    {
        // Unused places get a black colour, and their attenuation of 1 and zero position then add
        // nothing.
        float x[4] = {}, y[4] = {}, z[4] = {}, a[4] = {1.0F, 1.0F, 1.0F, 1.0F};
        const CulledLight* const* vertexLights = block.GetVertexLights();
        for (int j = 0; j < 4; ++j)
        {
            Vector4f color(0, 0, 0, 0);
            if (j < n)
            {
                const Light& light = *vertexLights[j]->light;
                float factor = 2.0F * light.GetIntensity();
                // The first light takes the share left by the pixel fade: intensity 1 and a fade
                // of 0.75 give 2 * 0.25 = 0.5. Otherwise the last one is scaled by the vertex
                // fade, so it dims before it drops out of the list.
                if (j == 0 && block.pixelFade != 1.0F)
                    factor *= 1.0F - block.pixelFade;
                else if (j == n - 1)
                    factor *= block.vertexFade;
                const ColorRGBA c = LightColorForColorSpace(light.GetColor());
                color = Vector4f(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
                a[j] = light.GetAttenuationFactor();
                const Vector3f& p = light.GetWorldPosition();
                x[j] = p.x;
                y[j] = p.y;
                z[j] = p.z;
            }
            colors[j].Set(*device, color);
        }
        posX.Set(*device, Vector4f(x[0], x[1], x[2], x[3]));
        posY.Set(*device, Vector4f(y[0], y[1], y[2], y[3]));
        posZ.Set(*device, Vector4f(z[0], z[1], z[2], z[3]));
        atten.Set(*device, Vector4f(a[0], a[1], a[2], a[3]));
        SetGlobalKeywordIndex(vertexLightKeyword, true);
    }
    else
        SetGlobalKeywordIndex(vertexLightKeyword, false);

    static const BuiltinVectorSlot lightPos("_WorldSpaceLightPos0");
    static const BuiltinVectorSlot lightColor("_LightColor0");
    static const BuiltinMatrixSlot lightMatrix("_LightMatrix0");
    // A w of zero marks a direction instead of a position. Without a main light only the colour is
    // set to black; the old direction and matrix may stay, since black light adds nothing.
    if (block.mainLight != nullptr)
    {
        const Light& light = *block.mainLight->light;
        const Vector3f direction = light.GetDirectionToLight();
        lightPos.Set(*device, Vector4f(direction.x, direction.y, direction.z, 0.0F));
        Matrix4x4f matrix;
        if (light.ComputeTextureMatrix(light.GetWorldToLightMatrix(), matrix))
            lightMatrix.Set(*device, matrix);
        light.ApplyLightTypeKeyword();
        light.ApplyColorAndTexture(1.0F);
    }
    else
        lightColor.Set(*device, Vector4f(0, 0, 0, 0));
}

void ApplyAdditiveLight(const Light& light, float fade)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    static const BuiltinVectorSlot lightPos("_WorldSpaceLightPos0");
    static const BuiltinMatrixSlot lightMatrix("_LightMatrix0");
    // The shader tells the two cases apart by w: 0 for the direction to the light, 1 for a world
    // position.
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f direction = light.GetDirectionToLight();
        lightPos.Set(*device, Vector4f(direction.x, direction.y, direction.z, 0.0F));
    }
    else
    {
        const Vector3f& p = light.GetWorldPosition();
        lightPos.Set(*device, Vector4f(p.x, p.y, p.z, 1.0F));
    }
    Matrix4x4f matrix;
    if (light.ComputeTextureMatrix(light.GetWorldToLightMatrix(), matrix))
        lightMatrix.Set(*device, matrix);
    light.ApplyLightTypeKeyword();
    light.ApplyColorAndTexture(fade);
}

void ApplyVertexLights(int count, const CulledLight* const* lights)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // A negative count becomes zero, and lights beyond the device's limit are left out; in a
    // ranked list those are the weakest.
    const int n = std::max(0, std::min(count, GetGraphicsCaps().maxLights));
    for (int i = 0; i < n; ++i)
        lights[i]->light->ApplyFixedFunctionLight(i, lights[i]->fade);
    // Also reached with n = 0, so that an object without lights does not keep those set for an
    // earlier one.
    device->DisableLights(n);
}
