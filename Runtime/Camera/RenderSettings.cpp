/*
 * Keeps a scene's fog, ambient, halo, flare, skybox and cookie values and hands them to the
 * graphics device and to the lights. Transfer fills the fields, CheckConsistency replaces numbers
 * that cannot be used, and AwakeAfterLoad sends fog and the halo texture out. The setters store a
 * value and nothing more, so a change reaches the device when the matching Apply method next runs.
 * Lights and shader passes get at the scene's values through callbacks that InitializeClass
 * installs and CleanupClass removes. The fog mode in force and the built-in cookie's id are file
 * statics shared by all instances.
 */
#include "Runtime/Camera/RenderSettings.h"
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/LightingSerialize.h"
#include "Runtime/Camera/LoadCheckErrors.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassState.h"

namespace
{
const char* const kDefaultSpotCookieName = "Soft.psd";

// Written by ApplyFog, so it tells the mode last applied, not the one last given to SetFogMode.
int s_GlobalFogMode = 0;
// The built-in cookie's instance id once looked up (0: none found).
InstanceID s_SoftCookieId = 0;
// Kept apart from the id because id 0 is also the result of a search that found nothing; without
// the flag a missing cookie would be searched for again on each call.
bool s_SoftCookieLookedUp = false;

int SceneFogMode()
{
    return s_GlobalFogMode;
}

// Runs whenever the light code uses the query set in InitializeClass. With no settings in the
// manager slot the caller gets a default-constructed LightSceneSettings.
LightSceneSettings SceneSettingsForLights()
{
    LightSceneSettings settings;
    if (const RenderSettings* render = GetRenderSettings())
    {
        settings.haloStrength = render->GetHaloStrength();
        settings.flareStrength = render->GetFlareStrength();
        settings.flareFadeSpeed = render->GetFlareFadeSpeed();
        settings.spotCookie = render->GetDefaultSpotCookie();
    }
    return settings;
}

ColorRGBA ConvertForColorSpace(const ColorRGBA& color)
{
    return LightColorForColorSpace(color);
}

} // namespace

RenderSettings::RenderSettings(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

void RenderSettings::RegisterClass()
{
    RegisterObjectClass<RenderSettings>(&ProduceObject<RenderSettings>, false);
}

void RenderSettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass);
}

void RenderSettings::InitializeClass()
{
    // Data saved under the field name m_Ambient is read into m_AmbientLight.
    RegisterRenamedField("RenderSettings", "m_Ambient", "m_AmbientLight");
    CreateLightRegistry();
    SetLightSceneSettingsQuery(&SceneSettingsForLights);
    Teolin::PassApplyHooks hooks;
    hooks.sceneFogMode = &SceneFogMode;
    Teolin::SetPassApplyHooks(hooks);
    s_GlobalFogMode = 0;
    s_SoftCookieId = 0;
    s_SoftCookieLookedUp = false;
}

// The callbacks point at functions that read this class's state, so they are taken out together
// with it. Forgetting the cookie id makes the next initialisation search again.
void RenderSettings::CleanupClass()
{
    DestroyLightRegistry();
    SetLightSceneSettingsQuery(nullptr);
    Teolin::SetPassApplyHooks(Teolin::PassApplyHooks());
    s_GlobalFogMode = 0;
    s_SoftCookieId = 0;
    s_SoftCookieLookedUp = false;
}

template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    using namespace lighting_serialize;
    // The base class's fields come first, and the calls below give the order of the fields in the
    // data; moving one changes the layout for a format read by position.
    Super::Transfer(transfer);
    transfer.Transfer(m_Fog, "m_Fog", kHideInEditor);
    // The bool takes one byte, so padding follows it to bring the colour to a four-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(m_FogColor, "m_FogColor", kHideInEditor);
    transfer.Transfer(m_FogMode, "m_FogMode", kHideInEditor);
    transfer.Transfer(m_FogDensity, "m_FogDensity", kHideInEditor);
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart", kHideInEditor);
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd", kHideInEditor);
    transfer.Transfer(m_AmbientLight, "m_AmbientLight", kHideInEditor);
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial", kHideInEditor);
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
}
ORVEL_INSTANTIATE_TRANSFER(RenderSettings);

// The numbers repeat the member initialisers in the header and the fallbacks in CheckConsistency;
// a new default has to go into all three places.
void RenderSettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F);
    m_FogMode = 3;
    m_FogDensity = 0.01F;
    m_LinearFogStart = 0.0F;
    m_LinearFogEnd = 300.0F;
    m_AmbientLight = ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F);
    m_HaloStrength = 0.5F;
    m_FlareStrength = 1.0F;
    m_FlareFadeSpeed = 3.0F;
}

void RenderSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // A damaged file can hold values that no clamp orders; they would reach
    // the fog of every shader and the brightness of every halo and flare.
    std::vector<std::string> errors;
    const auto finiteOr = [&errors](float& value, float fallback, const char* name) {
        if (std::isfinite(value))
            return;
        errors.push_back(FormatString("RenderSettings: %s is not a finite number; %g is used instead", name,
                                      static_cast<double>(fallback)));
        value = fallback;
    };
    // One bad channel replaces the whole colour, so file and default channels are not mixed.
    const auto colorOr = [&errors](ColorRGBA& color, const ColorRGBA& fallback, const char* name) {
        if (std::isfinite(color.r) && std::isfinite(color.g) && std::isfinite(color.b) && std::isfinite(color.a))
            return;
        errors.push_back(FormatString("RenderSettings: %s is not a finite colour; the default is used instead", name));
        color = fallback;
    };
    // std::clamp hands NaN back unchanged because both its comparisons are false, so NaN has to be
    // replaced before the clamps. Infinity can be left to them: plus infinity becomes 1 and minus
    // infinity 0.
    if (std::isnan(m_FogDensity))
        finiteOr(m_FogDensity, 0.01F, "m_FogDensity");
    if (std::isnan(m_HaloStrength))
        finiteOr(m_HaloStrength, 0.5F, "m_HaloStrength");
    m_FogDensity = std::clamp(m_FogDensity, 0.0F, 1.0F);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0F, 1.0F);
    // These four have no range to clamp to, so infinity is replaced here as well as NaN.
    finiteOr(m_LinearFogStart, 0.0F, "m_LinearFogStart");
    finiteOr(m_LinearFogEnd, 300.0F, "m_LinearFogEnd");
    finiteOr(m_FlareStrength, 1.0F, "m_FlareStrength");
    finiteOr(m_FlareFadeSpeed, 3.0F, "m_FlareFadeSpeed");
    colorOr(m_FogColor, ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F), "m_FogColor");
    colorOr(m_AmbientLight, ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F), "m_AmbientLight");
    // Told last: a script log handler may destroy the settings.
    TellLoadCheckErrors(*this, errors);
}

void RenderSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    SetGlobalTexture(FastPropertyName("_LightTextureB0"), GetBuiltinAttenuationTexture());
    ApplyFog();
    ApplyHaloTexture();
    if (GfxDevice* device = GetActiveGfxDevice())
        device->DisableLights(0);
    // Lights that already exist took their halo and flare from the old values, so they are
    // refreshed, except when this wake is part of loading from a file.
    if ((mode & kAwakeLoadedFromFile) == 0)
        RefreshLightEffects();
}

void RenderSettings::ApplyAmbient() const
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    const ColorRGBA c = ConvertForColorSpace(m_AmbientLight);
    // Alpha is halved along with the colour. The default grey of 0.2 arrives as 0.1 when the
    // colour space asks for no conversion.
    const float ambient[4] = {c.r * 0.5F, c.g * 0.5F, c.b * 0.5F, c.a * 0.5F};
    device->SetAmbient(ambient);
}

void RenderSettings::ApplyFog() const
{
    const int mode = m_Fog ? m_FogMode : 0;
    // Stored before the device check, so GetGlobalFogMode is right even when there is no device.
    s_GlobalFogMode = mode;
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // The slots are built once, on the first call that has a device, and reused after that.
    static const BuiltinVectorSlot fogStart("orvel_FogStart");
    static const BuiltinVectorSlot fogEnd("orvel_FogEnd");
    static const BuiltinVectorSlot fogDensity("orvel_FogDensity");
    static const BuiltinVectorSlot fogColor("orvel_FogColor");
    // With fog off the values must still leave a fog shader's result clear: by the usual linear
    // formula (end - d) / (end - start), a distance of 100 gives 19900 / 10000 = 1.99, which
    // clamps to 1, no fog. Density 0 does the same for the exponential kinds.
    const float start = mode == 0 ? 10000.0F : m_LinearFogStart;
    const float end = mode == 0 ? 20000.0F : m_LinearFogEnd;
    const float density = mode == 0 ? 0.0F : m_FogDensity;
    fogStart.Set(*device, Vector4f(start, start, start, start));
    fogEnd.Set(*device, Vector4f(end, end, end, end));
    fogDensity.Set(*device, Vector4f(density, density, density, density));
    const ColorRGBA c = ConvertForColorSpace(m_FogColor);
    fogColor.Set(*device, Vector4f(c.r, c.g, c.b, c.a));
}

void RenderSettings::ApplyHaloTexture() const
{
    Texture* texture = m_HaloTexture.Get();
    if (texture == nullptr)
        texture = GetBuiltinHaloFalloffTexture();
    SetGlobalTexture(FastPropertyName("_HaloFalloff"), texture);
}

void RenderSettings::RefreshLightEffects() const
{
    // Ids are gathered first and resolved one at a time, so a light destroyed during the loop
    // resolves to null and is skipped.
    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(Light::kClassID, &ids, false);
    for (InstanceID id : ids)
    {
        if (Light* light = PPtr<Light>(id).Get())
        {
            light->RefreshHalo();
            light->RefreshFlare();
        }
    }
}

// Uses the squared exponential curve whatever m_FogMode says. With density 0.01 and distance 100
// the exponent is -1, so the result is about 0.63; at distance 0 it is 0.
float RenderSettings::CalculateFogFactor(float distance) const
{
    if (!m_Fog)
        return 0.0F;
    return 1.0F - std::exp(-(m_FogDensity * m_FogDensity * distance * distance));
}

Texture2D* RenderSettings::GetDefaultSpotCookie() const
{
    if (Texture2D* cookie = m_SpotCookie.Get())
        return cookie;
    if (!s_SoftCookieLookedUp)
    {
        s_SoftCookieLookedUp = true;
        Object* found = Shader::FindBuiltinResource(Texture2D::kClassID, kDefaultSpotCookieName);
        s_SoftCookieId = found != nullptr ? found->GetInstanceID() : 0;
    }
    // Resolving the id on each call, instead of keeping a pointer, means a cookie destroyed since
    // the search is not handed out.
    return PPtr<Texture2D>(s_SoftCookieId).Get();
}

Material* RenderSettings::GetSkyboxMaterial() const
{
    return m_SkyboxMaterial.Get();
}

void RenderSettings::SetSkyboxMaterial(Material* material)
{
    m_SkyboxMaterial = material;
}

void RenderSettings::SetSpotCookie(Texture2D* cookie)
{
    m_SpotCookie = cookie;
}

void RenderSettings::SetHaloTexture(Texture2D* texture)
{
    // Shaders see the new texture after the next ApplyHaloTexture.
    m_HaloTexture = texture;
}

RenderSettings* GetRenderSettings()
{
    Object* manager = ManagerSlotAt(kRenderSettingsSlot);
    // The slot yields a plain Object, so its class is checked before the static_cast.
    if (manager == nullptr || !IsClassDerivedFrom(manager->GetClassID(), RenderSettings::kClassID))
        return nullptr;
    return static_cast<RenderSettings*>(manager);
}

int GetGlobalFogMode()
{
    return s_GlobalFogMode;
}
