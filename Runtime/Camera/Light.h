#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class Flare;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderAuto = 0,
    kLightRenderImportant = 1,
    kLightRenderNotImportant = 2,
};

// What "_LightTexture0" holds for a light and how its matrix is made.
enum LightTextureMode : int32_t
{
    kLightTextureSpot = 0,
    kLightTexturePoint = 1,
    kLightTextureDirectionalCookie = 2,
    kLightTextureNone = 3,
};

// The first five built-in shader keywords, in this order.
enum LightKeyword : int32_t
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordCount = 5,
};

// A light's real-time shadow settings.
struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    float m_Strength = 1.0F;
    float m_Bias = 0.05F;
    float m_Softness = 4.0F;
    float m_SoftnessFade = 1.0F;

    static const char* TypeName() { return "ShadowSettings"; }
    static constexpr bool kMayHoldReferences = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Falloff of a point or spot light over x = squared distance / squared range:
// 1 / (1 + 25 x), faded to 0 over the last part of the range, 0 past it.
float LightAttenuationCurve(float x);
// sRGB to linear for one colour component (values of 1 and above follow the power curve).
float LightGammaToLinear(float value);
// Red, green and blue converted when the project works in linear space; alpha kept.
ColorRGBA LightColorForColorSpace(const ColorRGBA& color);

// Where a light's halo and lens flare are kept. The halo and flare managers
// install these when they start; without them a light keeps no entries.
struct LightHaloEntry
{
    uint8_t color[4] = {0, 0, 0, 0};
    uint32_t layerMask = 0;
    Vector3f position = Vector3f(0, 0, 0);
    float size = 0.0F;
};
struct LightFlareEntry
{
    InstanceID flare = 0;
    Vector3f position = Vector3f(0, 0, 0);
    bool directional = false;
    ColorRGBA color;
    uint32_t layerMask = 0;
    uint32_t ignoreLayers = 0;
    float brightness = 0.0F;
    float fadeSpeed = 0.0F;
};
struct LightEffectManagers
{
    int (*addHalo)() = nullptr;
    void (*updateHalo)(int handle, const LightHaloEntry& entry) = nullptr;
    void (*deleteHalo)(int handle) = nullptr;
    int (*addFlare)() = nullptr;
    void (*updateFlare)(int handle, const LightFlareEntry& entry) = nullptr;
    void (*deleteFlare)(int handle) = nullptr;
};
void SetLightEffectManagers(const LightEffectManagers& managers);
const LightEffectManagers& GetLightEffectManagers();

// The halo strength, flare strength and flare fade speed of the scene's
// render settings, and its default spot cookie; installed by the render
// settings (the values of new render settings when there are none).
struct LightSceneSettings
{
    float haloStrength = 0.5F;
    float flareStrength = 1.0F;
    float flareFadeSpeed = 3.0F;
    Texture* spotCookie = nullptr;
};
typedef LightSceneSettings (*LightSceneSettingsQuery)();
void SetLightSceneSettingsQuery(LightSceneSettingsQuery query);

// A scene light: its serialized settings and the values derived from them
// that the culling, light selection and render loops read. It is in the
// light registry while it is enabled and active.
class Light : public Behaviour
{
    ORVEL_OBJECT_CLASS(Light, Behaviour, 108)
    ORVEL_OBJECT_TRANSFERS()
public:
    Light(MemoryLabel label, ObjectCreationMode mode);
    ~Light() override;

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void AwakeAfterLoad(AwakeMode mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Light texture, texture mode, keyword, final colour, spot cotangent and
    // secant, then halo and flare.
    void RefreshDerivedState();
    void RefreshHalo();
    void RefreshFlare();

    // "_LightColor0" = final colour x fade; "_LightTexture0" when there is a light texture.
    void ApplyColorAndTexture(float fade) const;
    // Only this light's keyword of the five light keywords is set.
    void ApplyLightTypeKeyword() const;
    // The light-space texture matrix; false (nothing written) for texture mode 3.
    bool ComputeTextureMatrix(const Matrix4x4f& worldToLight, Matrix4x4f& out) const;
    void ApplyFixedFunctionLight(int index, float fade);
    int GetEffectiveShadowResolution() const;
    bool IsRenderable() const;
    // 2 for area lights, the lightmapping mode when baked, else 0.
    int GetEffectiveLightmapMode() const;

    // 25 / range^2 and 1 / (1 + k d2).
    float GetAttenuationFactor() const { return 25.0F / (m_Range * m_Range); }
    float AttenuateSquaredDistance(float squaredDistance) const
    {
        return 1.0F / (1.0F + GetAttenuationFactor() * squaredDistance);
    }

    int GetType() const { return m_Type; }
    void SetType(int type);
    // Asked by the cull for a light whose type it cannot place: true the
    // first time, then false until the type changes, so such a light is
    // reported once, not every frame.
    bool TakeUnsupportedTypeReport();
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    float GetIntensity() const { return m_Intensity; }
    void SetIntensity(float intensity);
    float GetRange() const { return m_Range; }
    void SetRange(float range);
    float GetSpotAngle() const { return m_SpotAngle; }
    void SetSpotAngle(float angle);
    float GetCookieSize() const { return m_CookieSize; }
    void SetCookieSize(float size) { m_CookieSize = size; }
    Texture* GetCookie() const;
    void SetCookie(Texture* cookie);
    InstanceID GetCookieInstanceID() const { return m_Cookie.GetInstanceID(); }
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    int GetLightmapping() const { return m_Lightmapping; }
    void SetLightmapping(int mode) { m_Lightmapping = mode; }
    bool GetActuallyLightmapped() const { return m_ActuallyLightmapped; }
    void SetActuallyLightmapped(bool baked) { m_ActuallyLightmapped = baked; }
    bool GetDrawHalo() const { return m_DrawHalo; }
    void SetDrawHalo(bool draw);
    void SetFlare(Flare* flare);
    InstanceID GetFlareInstanceID() const { return m_Flare.GetInstanceID(); }
    const ShadowSettings& GetShadows() const { return m_Shadows; }
    ShadowSettings& GetShadowsForWrite() { return m_Shadows; }
    int GetShadowType() const { return m_Shadows.m_Type; }

    const ColorRGBA& GetFinalColor() const { return m_FinalColor; }
    float GetSpotCotangent() const { return m_SpotCotangent; }
    float GetSpotSecant() const { return m_SpotSecant; }
    const Matrix4x4f& GetWorldToLightMatrix() const { return m_WorldToLight; }
    const Vector3f& GetWorldPosition() const { return m_WorldPosition; }
    // The transform's direction of local (0, 0, 1), and of (0, 0, -1): where
    // a directional light shines from, as shaders take it.
    Vector3f GetForwardAxis() const;
    Vector3f GetDirectionToLight() const;
    InstanceID GetLightTextureInstanceID() const { return m_LightTexture; }
    int GetTextureMode() const { return m_TextureMode; }
    int GetKeywordIndex() const { return m_KeywordIndex; }
    int GetHaloHandle() const { return m_HaloHandle; }
    int GetFlareHandle() const { return m_FlareHandle; }
    const GfxVertexLight& GetFixedFunctionLight() const { return m_FixedFunctionLight; }

    ListNode<Light>& GetRegistryNode() { return m_RegistryNode; }

private:
    static void OnTransformChanged(Object* receiver, int messageID, MessageData& data);
    void CacheTransform();
    void ReplaceValuesNoClampOrders(std::vector<std::string>& errors);
    // False when a script log handler destroyed the light at its error.
    bool BuildFixedFunctionLight();
    bool IsActiveForEffects() const;

    ListNode<Light> m_RegistryNode;
    Matrix4x4f m_WorldToLight;
    Vector3f m_WorldPosition = Vector3f(0, 0, 0);
    ShadowSettings m_Shadows;
    ColorRGBA m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    ColorRGBA m_FinalColor = ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F);
    PPtr<Flare> m_Flare;
    PPtr<Texture> m_Cookie;
    uint32_t m_CullingMask = 0xFFFFFFFFU;
    float m_Intensity = 1.0F;
    float m_Range = 10.0F;
    float m_SpotAngle = 30.0F;
    float m_CookieSize = 10.0F;
    float m_SpotCotangent = 3.7320508F;
    float m_SpotSecant = 1.0352762F;
    int32_t m_RenderMode = kLightRenderAuto;
    int32_t m_Lightmapping = 1;
    int32_t m_Type = kLightPoint;
    bool m_DrawHalo = false;
    bool m_ActuallyLightmapped = false;
    InstanceID m_LightTexture = 0;
    int32_t m_TextureMode = kLightTexturePoint;
    int32_t m_KeywordIndex = kLightKeywordDirectional;
    int32_t m_HaloHandle = 0;
    int32_t m_FlareHandle = -1;
    GfxVertexLight m_FixedFunctionLight;
    bool m_FixedFunctionLightValid = false;
    // The type last reported as unsupported, while the light still holds it.
    bool m_UnsupportedTypeReported = false;
    int32_t m_ReportedUnsupportedType = 0;
};
