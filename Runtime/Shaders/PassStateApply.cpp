#include "Runtime/Shaders/PassStateApply.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderPassState.h"

namespace Teolin
{
float ResolvePassFloat(const ShaderFloatValue& value, const PropertySheet* sheet)
{
    if (value.prop == -1)
        return value.val;
    int source = 0;
    const float* found = PropertySheet::GetFloatValue(sheet, PropertyFromID(value.prop), &source);
    return found != nullptr ? *found : 0.0F;
}

void ResolvePassColor(const ShaderVectorValue& value, const PropertySheet* sheet, float out[4])
{
    if (value.prop != -1)
    {
        int source = 0;
        const float* found = PropertySheet::GetVectorValue(sheet, PropertyFromID(value.prop), &source);
        for (int i = 0; i < 4; ++i)
            out[i] = found != nullptr ? found[i] : 0.0F;
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = ResolvePassFloat(value.comps[i], sheet);
}

void ApplyPassBlendState(const DeviceBlendState* state, const ShaderFloatValue& alphaRef, const PropertySheet* sheet)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    if (device->IsRecordingDisplayList())
    {
        device->RecordSetBlendState(state, alphaRef.prop, sheet);
        return;
    }
    device->SetBlendState(state, ResolvePassFloat(alphaRef, sheet));
}

void ApplyPassMaterialState(const ShaderVectorValue& ambient, const ShaderVectorValue& diffuse,
                            const ShaderVectorValue& specular, const ShaderVectorValue& emission,
                            const ShaderFloatValue& shininess, const PropertySheet* sheet)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    if (device->IsRecordingDisplayList())
    {
        const int colorProperties[4] = {ambient.prop, diffuse.prop, specular.prop, emission.prop};
        device->RecordSetMaterial(colorProperties, shininess.prop, sheet);
        return;
    }
    float amb[4], dif[4], spe[4], emi[4];
    ResolvePassColor(ambient, sheet, amb);
    ResolvePassColor(diffuse, sheet, dif);
    ResolvePassColor(specular, sheet, spe);
    ResolvePassColor(emission, sheet, emi);
    device->SetMaterial(amb, dif, spe, emi, ResolvePassFloat(shininess, sheet));
}

void ApplyPassColorState(const ShaderVectorValue& color, const PropertySheet* sheet)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    if (device->IsRecordingDisplayList())
    {
        device->RecordSetColor(color.prop, sheet);
        return;
    }
    float constant[4];
    ResolvePassColor(color, sheet, constant);
    device->SetColor(constant);
}

void ApplyPassFogState(int mode, const ShaderFloatValue& start, const ShaderFloatValue& end, const ShaderFloatValue& density,
                       const ShaderVectorValue& color, const PropertySheet* sheet)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    if (device->IsRecordingDisplayList())
    {
        device->RecordSetFog(mode, color.prop, density.prop, sheet);
        return;
    }
    GfxFogParams fog;
    fog.mode = mode;
    float rgba[4];
    ResolvePassColor(color, sheet, rgba);
    fog.color = ColorRGBA(rgba[0], rgba[1], rgba[2], rgba[3]);
    fog.start = ResolvePassFloat(start, sheet);
    fog.end = ResolvePassFloat(end, sheet);
    fog.density = ResolvePassFloat(density, sheet);
    device->SetFog(fog);
}
} // namespace Teolin
