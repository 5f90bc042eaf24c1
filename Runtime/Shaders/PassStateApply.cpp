/*
 * Sends a pass's alpha reference, material colours, constant colour and fog to the active device,
 * or does nothing when there is no device. Outside a recording, each value is resolved through the
 * sheet and set at once. During a recording, property references go to the device's record calls
 * as ids, which each take one fixed set of references. A mix that doesn't fit such a call is
 * resolved now, and the recording is marked uncacheable if a resolved value came from outside the
 * material's own sheet.
 */
#include "Runtime/Shaders/PassStateApply.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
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
    // A whole-colour reference wins over the components, which are then not read at all.
    if (value.prop != -1)
    {
        int source = 0;
        const float* found = PropertySheet::GetVectorValue(sheet, PropertyFromID(value.prop), &source);
        for (int i = 0; i < 4; ++i)
            out[i] = found != nullptr ? found[i] : 0.0F;
        return;
    }
    // Components resolve independently: with comps {0.5, property 7, 0, 1}, red is 0.5 and green
    // is the float stored under id 7.
    for (int i = 0; i < 4; ++i)
        out[i] = ResolvePassFloat(value.comps[i], sheet);
}

namespace
{
// A literal, or a property the material's own sheet holds: a recording may
// keep its value, since a change of the sheet makes the material record again.
bool PassStateOwnValue(const ShaderFloatValue& value, const PropertySheet* sheet)
{
    if (value.prop == -1)
        return true;
    // Only the source matters here. A global, built-in or missing value gives false, because it
    // can change without this sheet changing.
    int source = 0;
    PropertySheet::GetFloatValue(sheet, PropertyFromID(value.prop), &source);
    return source == kPropertySourceSheet;
}

bool PassStateOwnValue(const ShaderVectorValue& value, const PropertySheet* sheet)
{
    if (value.prop != -1)
    {
        int source = 0;
        PropertySheet::GetVectorValue(sheet, PropertyFromID(value.prop), &source);
        return source == kPropertySourceSheet;
    }
    // One component from outside the sheet is enough to reject the whole colour.
    for (const ShaderFloatValue& component : value.comps)
    {
        if (!PassStateOwnValue(component, sheet))
            return false;
    }
    return true;
}
} // namespace

void ApplyPassBlendState(const DeviceBlendState* state, const ShaderFloatValue& alphaRef, const PropertySheet* sheet)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // A literal is recorded as it is; a property through the record form.
    if (device->IsRecordingDisplayList() && alphaRef.prop != -1)
    {
        // Only the alpha reference is deferred; the blend state object is passed as it is on both
        // paths.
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
    // The record call takes ids only, so a single literal rules it out. Four property colours with
    // a literal shininess of 0.5 are all resolved now.
    const bool allProperties =
        ambient.prop != -1 && diffuse.prop != -1 && specular.prop != -1 && emission.prop != -1 && shininess.prop != -1;
    if (device->IsRecordingDisplayList() && allProperties)
    {
        // The ids go in the same order as the colours of SetMaterial below: ambient, diffuse,
        // specular, emission.
        const int colorProperties[4] = {ambient.prop, diffuse.prop, specular.prop, emission.prop};
        device->RecordSetMaterial(colorProperties, shininess.prop, sheet);
        return;
    }
    // Literals mixed with properties are recorded with the values they have
    // now: kept only when every property is the material's own.
    if (device->IsRecordingDisplayList() &&
        !(PassStateOwnValue(ambient, sheet) && PassStateOwnValue(diffuse, sheet) && PassStateOwnValue(specular, sheet) &&
          PassStateOwnValue(emission, sheet) && PassStateOwnValue(shininess, sheet)))
        device->MarkRecordingUncacheable();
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
    if (device->IsRecordingDisplayList() && color.prop != -1)
    {
        device->RecordSetColor(color.prop, sheet);
        return;
    }
    // While recording, this point is reached only with a whole-colour id of -1, so the test looks
    // at the four components.
    if (device->IsRecordingDisplayList() && !PassStateOwnValue(color, sheet))
        device->MarkRecordingUncacheable();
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
    // The record form patches colour and density; start and end are
    // recorded with the values they have now.
    if (device->IsRecordingDisplayList() && !(PassStateOwnValue(start, sheet) && PassStateOwnValue(end, sheet)))
        device->MarkRecordingUncacheable();
    // Both ids are needed for the record form. With a literal colour or density, all the values
    // are resolved further down instead.
    if (device->IsRecordingDisplayList() && color.prop != -1 && density.prop != -1)
    {
        // Start and end go in with a plain fog record the record form follows.
        GfxFogParams fog;
        // Colour and density keep their defaults in this record, as RecordSetFog supplies them by
        // id.
        fog.mode = mode;
        fog.start = ResolvePassFloat(start, sheet);
        fog.end = ResolvePassFloat(end, sheet);
        device->SetFog(fog);
        device->RecordSetFog(mode, color.prop, density.prop, sheet);
        return;
    }
    // Start and end were tested above, so together the two tests cover every value resolved below.
    if (device->IsRecordingDisplayList() && !(PassStateOwnValue(color, sheet) && PassStateOwnValue(density, sheet)))
        device->MarkRecordingUncacheable();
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
