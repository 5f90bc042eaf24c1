/*
 * Holds a light's settings and turns them into what rendering uses: final colour, light texture,
 * keyword, spot cone values, and halo and flare entries. Setters and loading lead to
 * RefreshDerivedState, which recomputes these and then updates halo and flare. JoinUpdateLists and
 * LeaveUpdateLists tie the light to the registry and the effect managers. The Apply methods pass
 * the derived values to the device, so those must be current before a draw. The fixed-function
 * record is built lazily and is guarded by m_FixedFunctionLightValid, which changes to its inputs
 * must clear.
 */
#include "Runtime/Camera/Light.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/DeviceBuiltinValues.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LightInternal.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/LoadCheckErrors.h"
#include "Runtime/Camera/LightingSerialize.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/PropertySheet.h"

namespace
{
constexpr FieldMetaFlags kNotEditable = 0x800000;
constexpr float kPi = 3.1415927F;
const char* const kSpotCookieNotSquare = "Spotlight cookies must be square (width and height must be equal)";

// One table shared by all lights. Each function pointer is tested before it is called, so lights
// also work while no halo or flare manager is installed.
LightEffectManagers s_EffectManagers;
LightSceneSettingsQuery s_SceneSettingsQuery = nullptr;

// Default settings are used until a query is installed.
LightSceneSettings CurrentSceneSettings()
{
    return s_SceneSettingsQuery != nullptr ? s_SceneSettingsQuery() : LightSceneSettings();
}

bool IsCubemap(const Texture* texture)
{
    return texture != nullptr && IsClassDerivedFrom(texture->GetClassID(), Cubemap::kClassID);
}
} // namespace

// ---------------------------------------------------------------------------
// Shared light maths

float LightAttenuationCurve(float x)
{
    // Falls from 1 at x = 0 to 0 at x = 1. At x = 0.25 the result is 1 / 7.25, about 0.138. From
    // 0.64 on a linear fade is multiplied in: x = 0.82 is halfway through it, so 1 / 21.5 is
    // halved to about 0.023.
    if (x > 1.0F)
        return 0.0F;
    const float fadeStart = 0.64000005F; // 0.8 squared, in single precision
    const float fadeLength = 0.35999995F;
    float value = 1.0F / (1.0F + 25.0F * x);
    if (x >= fadeStart)
        value *= 1.0F - (x - fadeStart) / fadeLength;
    // Rounding near x = 1 can leave the fade slightly below zero, which would subtract light.
    return std::max(value, 0.0F);
}

// 0.02 takes the straight part and gives about 0.00155, 0.5 gives about 0.214, and 2.0 gives about
// 5.28. The last two curves meet at 1, where both yield 1. Negative input stays on the straight
// part, so pow never receives a negative base.
float LightGammaToLinear(float value)
{
    if (value <= 0.04045F)
        return value / 12.92F;
    if (value < 1.0F)
        return std::pow((value + 0.055F) / 1.055F, 2.4F);
    return std::pow(value, 2.4F);
}

ColorRGBA LightColorForColorSpace(const ColorRGBA& color)
{
    if (ProjectColorSpace() != 1)
        return color;
    // Alpha is not a colour channel and passes unconverted.
    return ColorRGBA(LightGammaToLinear(color.r), LightGammaToLinear(color.g), LightGammaToLinear(color.b), color.a);
}

// Lights keep the handles they already got and will pass them to the new functions, so the table
// should be in place before lights join and stay until they leave.
void SetLightEffectManagers(const LightEffectManagers& managers)
{
    s_EffectManagers = managers;
}

const LightEffectManagers& GetLightEffectManagers()
{
    return s_EffectManagers;
}

// Existing lights are not refreshed here; they see the new settings at their next halo, flare or
// derived state refresh.
void SetLightSceneSettingsQuery(LightSceneSettingsQuery query)
{
    s_SceneSettingsQuery = query;
}

template<class TransferFunction>
void ShadowSettings::Transfer(TransferFunction& transfer)
{
    using namespace lighting_serialize;
    transfer.Transfer(m_Type, "m_Type", kHideInEditor);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_Softness, "m_Softness");
    transfer.Transfer(m_SoftnessFade, "m_SoftnessFade");
}
ORVEL_INSTANTIATE_TRANSFER(ShadowSettings);

// ---------------------------------------------------------------------------
// Life cycle and serialization

Light::Light(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_RegistryNode(this)
{
}

// The list node is a member of the light, so the list would point into freed memory if it stayed
// linked.
Light::~Light()
{
    m_RegistryNode.RemoveFromList();
}

void Light::RegisterClass()
{
    RegisterObjectClass<Light>(&ProduceObject<Light>, false);
}

void Light::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void Light::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged, MessageIdentifier::kIntParameter);
}

// A light outside the update lists skips the refresh, since JoinUpdateLists caches the transform
// when it enters. The fixed-function record holds position and direction, so it is dropped in
// either case.
void Light::OnTransformChanged(Object* receiver, int, MessageData&)
{
    Light* light = static_cast<Light*>(receiver);
    if (light->IsInUpdateLists())
    {
        light->CacheTransform();
        light->RefreshDerivedState();
    }
    light->m_FixedFunctionLightValid = false;
}

template<class TransferFunction>
void Light::Transfer(TransferFunction& transfer)
{
    using namespace lighting_serialize;
    transfer.SetLayoutVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Type, "m_Type", kHideInEditor);
    transfer.Transfer(m_Color, "m_Color", kHideInEditor);
    transfer.Transfer(m_Intensity, "m_Intensity");
    transfer.Transfer(m_Range, "m_Range", kHideInEditor);
    transfer.Transfer(m_SpotAngle, "m_SpotAngle", kHideInEditor);
    transfer.Transfer(m_CookieSize, "m_CookieSize");
    transfer.Transfer(m_Shadows, "m_Shadows");
    transfer.Transfer(m_Cookie, "m_Cookie");
    transfer.Transfer(m_DrawHalo, "m_DrawHalo", kHideInEditor);
    transfer.Transfer(m_ActuallyLightmapped, "m_ActuallyLightmapped", kNotEditable);
    // Two bools come just before this, so padding is needed to bring the next field back to a
    // four-byte boundary. Its place is part of the stored layout.
    transfer.AlignTo4();
    transfer.Transfer(m_Flare, "m_Flare");
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    TransferBitField(transfer, m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_Lightmapping, "m_Lightmapping");
}
ORVEL_INSTANTIATE_TRANSFER(Light);

void Light::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Shadows = ShadowSettings();
    m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    m_Flare = PPtr<Flare>();
    m_Cookie = PPtr<Texture>();
    m_CullingMask = 0xFFFFFFFFU;
    m_Intensity = 1.0F;
    m_Range = 10.0F;
    m_SpotAngle = 30.0F;
    m_CookieSize = 10.0F;
    // These two match the default 30 degree angle: the cotangent and the secant of its half, 15
    // degrees. A new default angle needs new values here.
    m_SpotCotangent = 3.7320508F;
    m_SpotSecant = 1.0352762F;
    m_RenderMode = kLightRenderAuto;
    m_Lightmapping = 1;
    m_Type = kLightPoint;
    m_DrawHalo = false;
    m_ActuallyLightmapped = false;
}

void Light::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this component.
    if (!life.IsAlive())
        return;
    std::vector<std::string> errors;
    if (Texture* cookie = m_Cookie.Get())
    {
        const bool cube = IsCubemap(cookie);
        // Point lights need a cubemap and the other types must not have one. A point light with a
        // flat texture compares true with false, a spot light with a cubemap false with true, and
        // both lose the cookie without a message.
        if ((m_Type == kLightPoint) != cube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            errors.push_back(kSpotCookieNotSquare);
            m_Cookie = PPtr<Texture>();
        }
    }
    // Has to run before the clamps: NaN compares false with both bounds, so std::clamp would hand
    // it back unchanged.
    ReplaceValuesNoClampOrders(errors);
    // An infinite range lights as the longest finite one: the corners of an
    // infinite volume project to NaN, which leaves it no screen rectangle.
    m_Range = std::clamp(m_Range, 0.0F, std::numeric_limits<float>::max());
    // Keeps the half angle between 0.5 and 89.5 degrees, where neither the sine nor the cosine
    // that RefreshDerivedState divides by is zero.
    m_SpotAngle = std::clamp(m_SpotAngle, 1.0F, 179.0F);
    m_CookieSize = std::max(m_CookieSize, 0.0F);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0F, 10.0F);
    m_Shadows.m_Softness = std::clamp(m_Shadows.m_Softness, 1.0F, 8.0F);
    m_Shadows.m_SoftnessFade = std::clamp(m_Shadows.m_SoftnessFade, 0.1F, 5.0F);
    // Told last: a script log handler may destroy the light.
    TellLoadCheckErrors(*this, errors);
}

void Light::ReplaceValuesNoClampOrders(std::vector<std::string>& errors)
{
    // A damaged file can hold values that no clamp orders: NaN anywhere, or an
    // infinite brightness or shadow strength. They would light or shadow every
    // pixel the light reaches with NaN, so each is reported and reset: a
    // brightness to 0, which leaves the light dark (culled, its halo and flare
    // black), every other value to its default.
    const auto replace = [&errors](float& value, float fallback, const char* name) {
        // The message is built before the value is replaced, so it shows the number found.
        errors.push_back(FormatString("Light: %s is %g, which is not a usable number; %g is used instead", name,
                                      static_cast<double>(value), static_cast<double>(fallback)));
        value = fallback;
    };
    // Infinity passes here on purpose of order: the clamps that follow in CheckConsistency can
    // bring an infinite range or angle back into bounds, which they cannot do for NaN.
    const auto numberOr = [&](float& value, float fallback, const char* name) {
        if (std::isnan(value))
            replace(value, fallback, name);
    };
    const auto finiteOr = [&](float& value, float fallback, const char* name) {
        if (!std::isfinite(value))
            replace(value, fallback, name);
    };
    const ShadowSettings defaults;
    numberOr(m_Range, 10.0F, "m_Range");
    numberOr(m_SpotAngle, 30.0F, "m_SpotAngle");
    numberOr(m_CookieSize, 10.0F, "m_CookieSize");
    // Tested before the repairs below, because afterwards every one of these values is finite and
    // the damage can no longer be seen.
    const bool brightnessUsable = std::isfinite(m_Intensity) && std::isfinite(m_Color.r) && std::isfinite(m_Color.g) &&
                                  std::isfinite(m_Color.b) && std::isfinite(m_Color.a);
    finiteOr(m_Intensity, 0.0F, "m_Intensity");
    finiteOr(m_Color.r, 0.0F, "m_Color.r");
    finiteOr(m_Color.g, 0.0F, "m_Color.g");
    finiteOr(m_Color.b, 0.0F, "m_Color.b");
    finiteOr(m_Color.a, 0.0F, "m_Color.a");
    // One bad channel darkens the whole light. With a NaN red and an intensity of 2, zeroing red
    // alone would leave a light in the remaining green and blue.
    if (!brightnessUsable)
        m_Intensity = 0.0F;
    finiteOr(m_Shadows.m_Strength, defaults.m_Strength, "m_Shadows.m_Strength");
    numberOr(m_Shadows.m_Bias, defaults.m_Bias, "m_Shadows.m_Bias");
    numberOr(m_Shadows.m_Softness, defaults.m_Softness, "m_Shadows.m_Softness");
    numberOr(m_Shadows.m_SoftnessFade, defaults.m_SoftnessFade, "m_Shadows.m_SoftnessFade");
}

void Light::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if ((mode & kAwakeLoadedFromFile) == 0 && IsActiveForEffects())
    {
        // Comes first because the halo and a non-directional flare are placed at the cached
        // m_WorldPosition.
        CacheTransform();
        RefreshHalo();
        RefreshFlare();
    }
    // The loaded values may differ from those the record was built from, so it is rebuilt at its
    // next use.
    m_FixedFunctionLightValid = false;
    RefreshDerivedState();
}

// The transform is cached before the light is added to the registry, so the registry never
// receives it with an outdated position when a Transform exists.
void Light::JoinUpdateLists()
{
    CacheTransform();
    if (LightRegistry* registry = GetLightRegistryPtr())
        registry->Add(*this);
    RefreshHalo();
    RefreshFlare();
}

// The two handles mark emptiness differently: 0 for no halo, -1 for no flare. Both are reset even
// when no delete function is installed, so a later join asks for new ones.
void Light::LeaveUpdateLists()
{
    m_RegistryNode.RemoveFromList();
    if (m_HaloHandle != 0)
    {
        if (s_EffectManagers.deleteHalo != nullptr)
            s_EffectManagers.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
    if (m_FlareHandle != -1)
    {
        if (s_EffectManagers.deleteFlare != nullptr)
            s_EffectManagers.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

// Without a Transform the last cached values stay.
void Light::CacheTransform()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    // Leaving out the scale keeps lengths in light space equal to world lengths, which
    // ComputeTextureMatrix needs when it divides by the range or the cookie size.
    m_WorldToLight = transform->GetWorldToLocalMatrixNoScale();
    m_WorldPosition = transform->GetPosition();
}

bool Light::IsActiveForEffects() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// ---------------------------------------------------------------------------
// Derived state

void Light::RefreshDerivedState()
{
    // The texture, its mode and the keyword are chosen together from type and cookie, so they have
    // to be updated together. The halo and flare come last, because the flare entry copies
    // m_FinalColor.
    Texture* cookie = m_Cookie.Get();
    switch (m_Type)
    {
    case kLightSpot:
    {
        // A spot light without a cookie uses the scene's spot texture; if that is missing too, the
        // ID is 0.
        Texture* texture = cookie != nullptr ? cookie : CurrentSceneSettings().spotCookie;
        m_LightTexture = texture != nullptr ? texture->GetInstanceID() : 0;
        m_TextureMode = kLightTextureSpot;
        m_KeywordIndex = kLightKeywordSpot;
        break;
    }
    case kLightDirectional:
        m_LightTexture = cookie != nullptr ? cookie->GetInstanceID() : 0;
        // A directional light needs a texture only for a cookie, so both the mode and the keyword
        // depend on having one.
        m_TextureMode = cookie != nullptr ? kLightTextureDirectionalCookie : kLightTextureNone;
        m_KeywordIndex = cookie != nullptr ? kLightKeywordDirectionalCookie : kLightKeywordDirectional;
        break;
    case kLightPoint:
    {
        Texture* texture = cookie;
        if (texture == nullptr)
            texture = GetBuiltinAttenuationTexture();
        m_LightTexture = texture != nullptr ? texture->GetInstanceID() : 0;
        m_TextureMode = kLightTexturePoint;
        // The texture mode is the same with and without a cookie, since the attenuation texture
        // stands in; only the keyword tells the two apart.
        m_KeywordIndex = cookie != nullptr ? kLightKeywordPointCookie : kLightKeywordPoint;
        break;
    }
    default: break;
    }

    // Converted before the intensity is applied, so intensity scales linear light. With colour
    // space 1, a channel of 0.5 and an intensity of 2 give 0.214 * 2 = 0.428; converting after the
    // product would give 1.
    const ColorRGBA color = LightColorForColorSpace(m_Color);
    m_FinalColor = ColorRGBA(color.r * m_Intensity, color.g * m_Intensity, color.b * m_Intensity, color.a * m_Intensity);

    // Half the full cone angle, in radians: 30 degrees gives 15 degrees or about 0.262, a
    // cotangent of 3.732 and a secant of 1.035.
    const float halfAngle = m_SpotAngle * 0.5F / 360.0F * 2.0F * kPi;
    m_SpotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    m_SpotSecant = 1.0F / std::cos(halfAngle);
    RefreshHalo();
    RefreshFlare();
}

// Creates the halo when first wanted, updates it on later calls and deletes it once it is switched
// off or the light becomes inactive.
void Light::RefreshHalo()
{
    if (m_DrawHalo && IsActiveForEffects())
    {
        if (m_HaloHandle == 0 && s_EffectManagers.addHalo != nullptr)
            m_HaloHandle = s_EffectManagers.addHalo();
        // No manager, or one that gave no handle: the next refresh tries again.
        if (m_HaloHandle == 0)
            return;
        const float strength = CurrentSceneSettings().haloStrength;
        // Starts from m_Color and not m_FinalColor, so the halo colour gets no colour space
        // conversion. With strength 0.5, intensity 1 and alpha 1, a green of 0.5 becomes 0.25
        // before it is turned into a byte.
        const float scale = strength * m_Intensity * m_Color.a;
        LightHaloEntry entry;
        entry.color[0] = ChannelToByte(m_Color.r * scale);
        entry.color[1] = ChannelToByte(m_Color.g * scale);
        entry.color[2] = ChannelToByte(m_Color.b * scale);
        entry.color[3] = ChannelToByte(m_Color.a * scale);
        entry.layerMask = GetGameObject().GetLayerMask();
        entry.position = m_WorldPosition;
        // Strength scales the size as well as the colour: 0.5 with a range of 10 gives 5.
        entry.size = strength * m_Range;
        if (s_EffectManagers.updateHalo != nullptr)
            s_EffectManagers.updateHalo(m_HaloHandle, entry);
    }
    else if (m_HaloHandle != 0)
    {
        if (s_EffectManagers.deleteHalo != nullptr)
            s_EffectManagers.deleteHalo(m_HaloHandle);
        m_HaloHandle = 0;
    }
}

void Light::RefreshFlare()
{
    // A flare that no longer resolves is null here, so the light gives its handle back in the last
    // branch.
    Flare* flare = m_Flare.Get();
    if (flare != nullptr && IsActiveForEffects())
    {
        if (m_FlareHandle == -1 && s_EffectManagers.addFlare != nullptr)
            m_FlareHandle = s_EffectManagers.addFlare();
        if (m_FlareHandle == -1)
            return;
        const LightSceneSettings settings = CurrentSceneSettings();
        LightFlareEntry entry;
        entry.flare = flare->GetInstanceID();
        entry.directional = m_Type == kLightDirectional;
        // Directional entries carry the forward axis in the position field, and the directional
        // flag says how to read it.
        entry.position = entry.directional ? GetForwardAxis() : m_WorldPosition;
        entry.color = m_FinalColor;
        entry.layerMask = GetGameObject().GetLayerMask();
        entry.ignoreLayers = 6;
        // The light's own intensity is already contained in m_FinalColor, so brightness holds the
        // scene's flare strength alone.
        entry.brightness = settings.flareStrength;
        entry.fadeSpeed = settings.flareFadeSpeed;
        if (s_EffectManagers.updateFlare != nullptr)
            s_EffectManagers.updateFlare(m_FlareHandle, entry);
    }
    else if (m_FlareHandle != -1)
    {
        if (s_EffectManagers.deleteFlare != nullptr)
            s_EffectManagers.deleteFlare(m_FlareHandle);
        m_FlareHandle = -1;
    }
}

Vector3f Light::GetForwardAxis() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->TransformDirection(Vector3f(0.0F, 0.0F, 1.0F)) : Vector3f(0.0F, 0.0F, 1.0F);
}

Vector3f Light::GetDirectionToLight() const
{
    // Light travels along the forward axis, so the way back to its source is the opposite
    // direction.
    return -GetForwardAxis();
}

// ---------------------------------------------------------------------------
// Device state

void Light::ApplyColorAndTexture(float fade) const
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr)
        return;
    // Built on the first call that has a device and reused by all lights.
    static const BuiltinVectorSlot lightColor("_LightColor0");
    const ColorRGBA& c = m_FinalColor;
    lightColor.Set(*device, Vector4f(c.r * fade, c.g * fade, c.b * fade, c.a * fade));
    // Only the texture's ID is stored, so it is looked up at each use and no pointer to a
    // destroyed texture is kept.
    Texture* texture = PPtr<Texture>(m_LightTexture).Get();
    Teolin::PropertySheet* globals = Teolin::PropertySheet::GetGlobal();
    if (texture != nullptr && globals != nullptr)
    {
        static const CachedPropertyName lightTexture("_LightTexture0");
        globals->SetTexture(lightTexture, texture);
    }
}

void Light::ApplyLightTypeKeyword() const
{
    ShaderKeywordMask lightBits = 0;
    for (int i = 0; i < kLightKeywordCount; ++i)
        lightBits |= ShaderKeywordBit(i);
    // Removes every light keyword before setting this light's own, because the mask is global and
    // still holds the previous light's keyword. Other keywords in it are kept.
    GlobalShaderKeywordMask = (GlobalShaderKeywordMask & ~lightBits) | ShaderKeywordBit(m_KeywordIndex);
}

// Depends on m_TextureMode and m_SpotCotangent, so RefreshDerivedState must have run. Returns
// false and leaves out untouched for a mode without a texture matrix.
bool Light::ComputeTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const
{
    Matrix4x4f scale;
    switch (m_TextureMode)
    {
    case kLightTextureDirectionalCookie:
    {
        // The cookie covers m_CookieSize units centred on the light's axis. At size 10, x = -5
        // maps to 0, x = 0 to 0.5 and x = 5 to 1. Size 0 would divide by zero, so its scale
        // becomes 0.
        const float inverse = m_CookieSize != 0.0F ? 1.0F / m_CookieSize : 0.0F;
        Matrix4x4f translation;
        translation.MakeTranslation(Vector3f(0.5F, 0.5F, 0.0F));
        scale.MakeScale(Vector3f(inverse, inverse, 0.0F));
        out = translation * scale * worldToLight;
        return true;
    }
    case kLightTexturePoint:
    {
        // A point at the full range ends up at distance 1 from the light.
        const float inverse = 1.0F / m_Range;
        scale.MakeScale(Vector3f(inverse, inverse, inverse));
        out = scale * worldToLight;
        return true;
    }
    case kLightTextureSpot:
    {
        const float inverse = 1.0F / m_Range;
        scale.MakeScale(Vector3f(inverse, inverse, inverse));
        Matrix4x4f projection;
        projection.Get(3, 3) = 0.0F;
        // Makes w equal z times 2 / cotangent. At 30 degrees a point on the cone's edge has x = z
        // / 3.732, about 0.268 z, and w is about 0.536 z, so x / w is 0.5 there at any distance.
        projection.Get(3, 2) = 2.0F / m_SpotCotangent;
        out = projection * scale * worldToLight;
        return true;
    }
    default: return false;
    }
}

// Fills the cached record in place. The return value does not report support for the type: false
// means that the light was destroyed while logging, and the caller must not touch it again.
bool Light::BuildFixedFunctionLight()
{
    bool unsupported = false;
    GfxVertexLight& record = m_FixedFunctionLight;
    const Vector3f forward = GetForwardAxis();
    switch (m_Type)
    {
    case kLightSpot:
        // The fourth component tells the kinds apart: 1 for a place in the world, 0 for a
        // direction.
        record.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0F);
        record.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0.0F);
        record.quadAtten = GetAttenuationFactor();
        record.spotAngle = m_SpotAngle;
        break;
    case kLightDirectional:
        record.position = Vector4f(forward.x, forward.y, forward.z, 0.0F);
        record.spotDirection = Vector4f(1.0F, 0.0F, 0.0F, 0.0F);
        record.quadAtten = 0.0F;
        // A negative angle marks a light without a cone.
        record.spotAngle = -1.0F;
        break;
    case kLightPoint:
        record.position = Vector4f(m_WorldPosition.x, m_WorldPosition.y, m_WorldPosition.z, 1.0F);
        record.spotDirection = Vector4f(1.0F, 0.0F, 0.0F, 0.0F);
        record.quadAtten = GetAttenuationFactor();
        record.spotAngle = -1.0F;
        break;
    case kLightArea: break;
    default: unsupported = true; break;
    }
    record.color = m_FinalColor;
    record.range = m_Range;
    record.type = m_Type;
    // Set before the error is logged, so an unsupported type is logged once for each rebuild and
    // not at every use.
    m_FixedFunctionLightValid = true;
    if (!unsupported)
        return true;
    // Told last: a script log handler may destroy the light.
    const ObjectLifeCheck life(*this);
    ErrorStringObject(kUnsupportedLightType, GetInstanceID());
    return life.IsAlive();
}

void Light::ApplyFixedFunctionLight(int index, float fade)
{
    if (!m_FixedFunctionLightValid && !BuildFixedFunctionLight())
        return;
    // Computed from m_FinalColor each time and not from the record, so fades do not pile up: 0.5
    // applied twice still gives half. Alpha is not faded here, unlike in ApplyColorAndTexture.
    m_FixedFunctionLight.color =
        ColorRGBA(m_FinalColor.r * fade, m_FinalColor.g * fade, m_FinalColor.b * fade, m_FinalColor.a);
    if (GfxDevice* device = GetActiveGfxDevice())
        device->SetLight(index, m_FixedFunctionLight);
}

int Light::GetEffectiveShadowResolution() const
{
    // -1 means the light has no resolution of its own and follows the quality setting.
    return m_Shadows.m_Resolution == -1 ? GetQualityShadowResolution() : m_Shadows.m_Resolution;
}

bool Light::IsRenderable() const
{
    // NaN values fail these tests and make the light unrenderable; a colour
    // that is not a number would carry NaN into every lit object's lighting.
    const ColorRGBA& c = m_Color;
    if (std::isnan(c.r) || std::isnan(c.g) || std::isnan(c.b) || std::isnan(c.a))
        return false;
    // Besides hiding lights too small to matter, the lower bound on the range keeps 1 / m_Range
    // finite in ComputeTextureMatrix.
    if (m_Type == kLightSpot)
        return m_Range >= 0.001F && m_SpotAngle >= 0.001F;
    if (m_Type == kLightPoint)
        return m_Range >= 1e-8F;
    return true;
}

// Area lights report 2 whatever is stored. For the other types the chosen mode counts only once
// the light is marked as lightmapped: mode 1 without that mark gives 0.
int Light::GetEffectiveLightmapMode() const
{
    if (m_Type == kLightArea)
        return 2;
    return m_ActuallyLightmapped ? m_Lightmapping : 0;
}

// ---------------------------------------------------------------------------
// Setters used from code

void Light::SetType(int type)
{
    // A real change of type allows a new report; setting the same type again does not.
    if (type != m_Type)
        m_UnsupportedTypeReported = false;
    m_Type = type;
    m_FixedFunctionLightValid = false;
    RefreshDerivedState();
}

// Answers true once for each type and records that it did, so the caller reports a type a single
// time. Two calls with type 7 give true, then false; after a load changes it to 8 the next call
// gives true.
bool Light::TakeUnsupportedTypeReport()
{
    // The type is compared as well: a load may have replaced it without SetType.
    if (m_UnsupportedTypeReported && m_ReportedUnsupportedType == m_Type)
        return false;
    m_UnsupportedTypeReported = true;
    m_ReportedUnsupportedType = m_Type;
    return true;
}

// The usual setter pattern: store, drop the fixed-function record, then recompute. The record
// copies colour, range, angle and type, so leaving out the second step would keep sending old
// values to the device.
void Light::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    m_FixedFunctionLightValid = false;
    RefreshDerivedState();
}

void Light::SetIntensity(float intensity)
{
    m_Intensity = intensity;
    m_FixedFunctionLightValid = false;
    RefreshDerivedState();
}

void Light::SetRange(float range)
{
    m_Range = range;
    m_FixedFunctionLightValid = false;
    RefreshDerivedState();
}

void Light::SetSpotAngle(float angle)
{
    m_SpotAngle = angle;
    m_FixedFunctionLightValid = false;
    RefreshDerivedState();
}

Texture* Light::GetCookie() const
{
    return m_Cookie.Get();
}

void Light::SetCookie(Texture* cookie)
{
    m_Cookie = cookie;
    // A refused cookie is an error a script log handler may destroy the light at.
    const ObjectLifeCheck life(*this);
    // Applies the same cookie rules as loading, so an unsuitable cookie is already cleared when
    // the texture and keyword are chosen. The fixed-function record has no cookie and stays valid.
    CheckConsistency();
    if (life.IsAlive())
        RefreshDerivedState();
}

void Light::SetDrawHalo(bool draw)
{
    m_DrawHalo = draw;
    // Nothing else depends on this flag, so the halo alone is refreshed.
    RefreshHalo();
}

void Light::SetFlare(Flare* flare)
{
    m_Flare = flare;
    // The flare entry reuses the stored m_FinalColor, which a change of flare does not affect.
    RefreshFlare();
}
