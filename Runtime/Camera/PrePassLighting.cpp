#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/LightmapSettings.h"

namespace
{
constexpr int kAreaLight = 3;
constexpr float kFinerSphereHeight = 0.25F;
} // namespace

void BuildLayerStencilTable(int32_t table[kLayerStencilTableSize], uint32_t mask)
{
    table[0] = static_cast<int32_t>(mask);
    int given = 0;
    for (int layer = 0; layer < 32; ++layer)
    {
        table[1 + layer] = -1;
        if ((mask & (1U << layer)) != 0 && given < 4)
        {
            table[1 + layer] = 3 - given;
            ++given;
        }
    }
    table[33] = given;
}

uint32_t LightExcludedLayers(const LightRegistry& registry)
{
    uint32_t all = ~0U;
    for (const ListNode<Light>* node = registry.GetList().First(); node != nullptr; node = registry.GetList().Next(node))
    {
        const uint32_t mask = node->GetOwner()->GetCullingMask();
        if (mask != 0)
            all &= mask;
    }
    return ~all;
}

int PrePassStencilValue(bool lightmapped, bool probeLit, bool beyondShadowRange, const int32_t table[kLayerStencilTableSize],
                        int layer)
{
    int value = lightmapped || probeLit ? kPrePassCoveredBit : kPrePassCoveredBit | kPrePassNotLightmappedBit;
    if (beyondShadowRange)
        value += kPrePassBeyondShadowsBit;
    if (layer >= 0 && layer < 32 && table[1 + layer] != -1)
        value += 1 << table[1 + layer];
    return value;
}

int LightmappedPassesValue(const Light& light)
{
    if (light.GetType() == kAreaLight)
        return 2;
    return light.GetActuallyLightmapped() ? light.GetLightmapping() : 0;
}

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

int PrePassLightPasses(int g, int lightmapsMode, uint32_t layerBits, bool marked, PrePassLightPass out[2])
{
    int masks[2] = {0, 0};
    int count = 1;
    if (g != 0)
    {
        masks[0] = kPrePassNotLightmappedBit;
        if (!(g == 1 && lightmapsMode != kDualLightmapsMode))
            count = 2;
    }
    for (int i = 0; i < count; ++i)
    {
        PrePassLightPass& pass = out[i];
        pass.mask = masks[i];
        pass.reference = kPrePassCoveredBit + masks[i];
        pass.readMask = (g != 0 ? kPrePassCoveredBit | kPrePassNotLightmappedBit : kPrePassCoveredBit) +
                        (i == 1 ? kPrePassBeyondShadowsBit : 0) + static_cast<int>(layerBits);
        pass.writeMask = 0xFF;
        pass.clearsMark = marked;
        if (marked)
        {
            pass.reference |= kPrePassVolumeMarkBit;
            pass.readMask |= kPrePassVolumeMarkBit;
            pass.writeMask = kPrePassVolumeMarkBit;
        }
    }
    return count;
}

bool PrePassUsesMarkStep(const CulledLight& light, int g)
{
    return (light.type == kLightPoint || light.type == kLightSpot) && g == 0 && !light.intersectsNear &&
           !light.intersectsFar;
}

bool PrePassDrawsAsQuad(const CulledLight& light)
{
    return (light.intersectsNear && light.intersectsFar) || light.type == kLightDirectional;
}

const char* PrePassPointLightMeshName(float screenRectHeight)
{
    return screenRectHeight > kFinerSphereHeight ? "icosphere.fbx" : "icosahedron.fbx";
}

GfxStencilState PrePassBaseStencil()
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = 0xEF;
    state.stencilFuncFront = state.stencilFuncBack = kFuncAlways;
    state.stencilPassOpFront = state.stencilPassOpBack = kStencilOpReplace;
    state.stencilFailOpFront = state.stencilFailOpBack = kStencilOpKeep;
    state.stencilZFailOpFront = state.stencilZFailOpBack = kStencilOpKeep;
    return state;
}

GfxStencilState PrePassMarkStencil(uint32_t layerBits)
{
    GfxStencilState state;
    state.stencilEnable = 1;
    state.readMask = 0xFF;
    state.writeMask = kPrePassVolumeMarkBit;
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
    const int op = pass.clearsMark ? kStencilOpZero : kStencilOpKeep;
    state.stencilPassOpFront = state.stencilPassOpBack = op;
    state.stencilFailOpFront = state.stencilFailOpBack = op;
    state.stencilZFailOpFront = state.stencilZFailOpBack = op;
    return state;
}
