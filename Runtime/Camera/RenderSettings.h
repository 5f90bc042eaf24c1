#pragma once
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Material;
class Texture2D;

// The scene-wide look (manager slot 18): fog, ambient light, skybox, halo
// and flare strengths, the halo falloff texture and the default spot cookie.
class RenderSettings : public LevelGameManager
{
    ORVEL_OBJECT_CLASS(RenderSettings, LevelGameManager, 104)
    ORVEL_OBJECT_TRANSFERS()
public:
    RenderSettings(MemoryLabel label, ObjectCreationMode mode);

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();
    static void CleanupClass();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(AwakeMode mode) override;

    // Ambient x 0.5 (converted to linear in linear colour space) to the device.
    void ApplyAmbient() const;
    // Fog to the device's built-in values and the global fog mode.
    void ApplyFog() const;
    void ApplyHaloTexture() const;
    // Halo and flare of every live light.
    void RefreshLightEffects() const;
    // 1 - e^-(density^2 d^2); 0 with fog off.
    float CalculateFogFactor(float distance) const;
    // The spot cookie, else the built-in "Soft.psd" (null when neither exists).
    Texture2D* GetDefaultSpotCookie() const;

    const ColorRGBA& GetAmbientLight() const { return m_AmbientLight; }
    void SetAmbientLight(const ColorRGBA& color) { m_AmbientLight = color; }
    bool GetFog() const { return m_Fog; }
    void SetFog(bool fog) { m_Fog = fog; }
    int GetFogMode() const { return m_FogMode; }
    void SetFogMode(int mode) { m_FogMode = mode; }
    const ColorRGBA& GetFogColor() const { return m_FogColor; }
    void SetFogColor(const ColorRGBA& color) { m_FogColor = color; }
    float GetFogDensity() const { return m_FogDensity; }
    void SetFogDensity(float density) { m_FogDensity = density; }
    float GetLinearFogStart() const { return m_LinearFogStart; }
    void SetLinearFogStart(float start) { m_LinearFogStart = start; }
    float GetLinearFogEnd() const { return m_LinearFogEnd; }
    void SetLinearFogEnd(float end) { m_LinearFogEnd = end; }
    float GetHaloStrength() const { return m_HaloStrength; }
    void SetHaloStrength(float strength) { m_HaloStrength = strength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    void SetFlareStrength(float strength) { m_FlareStrength = strength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    void SetFlareFadeSpeed(float speed) { m_FlareFadeSpeed = speed; }
    Material* GetSkyboxMaterial() const;
    void SetSkyboxMaterial(Material* material);
    void SetSpotCookie(Texture2D* cookie);
    void SetHaloTexture(Texture2D* texture);

private:
    ColorRGBA m_AmbientLight = ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F);
    float m_HaloStrength = 0.5F;
    float m_FlareStrength = 1.0F;
    float m_FlareFadeSpeed = 3.0F;
    bool m_Fog = false;
    int32_t m_FogMode = 3;
    ColorRGBA m_FogColor = ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F);
    float m_LinearFogStart = 0.0F;
    float m_LinearFogEnd = 300.0F;
    float m_FogDensity = 0.01F;
    PPtr<Texture2D> m_SpotCookie;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Material> m_SkyboxMaterial;
};

// The manager in slot 18; null when no scene is loaded.
RenderSettings* GetRenderSettings();
// The fog mode in force (0 = none), for passes that take the scene's fog.
int GetGlobalFogMode();
