#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Strings.h"

// One graphics quality level.
struct QualitySetting
{
    EngineString name;
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0F;
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3F;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;

    static const char* TypeName() { return "QualitySetting"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 64;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Brings every field into its allowed range.
    void Clamp();
};

// The project's graphics quality levels and the current one (manager
// slot 11). On load the current level may come from the player preference
// "OrvelGraphicsQuality"; the level's texture and LOD settings are applied
// then and after every scene load.
class QualitySettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(QualitySettings, GlobalGameManager, 47)
    ORVEL_OBJECT_TRANSFERS()
public:
    typedef std::vector<QualitySetting> QualitySettingsList;

    QualitySettings(MemoryLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~QualitySettings() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The object in manager slot 11, or null while it is not loaded.
    static QualitySettings* Get();

    // The six built-in levels, "Good" (3) current.
    void ResetToDefaults() override;
    // An empty list gets one "Good" level; fields and the current index are clamped.
    void CheckConsistency() override;
    // Takes the current level from the preference when one is stored, then applies it.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Applies the current level's anisotropy, texture mip limit and LOD settings.
    void ApplySettings();

    // The current level; a default level while the list is empty.
    const QualitySetting& GetCurrent() const;
    // The current level's multisample count, as the project settings set
    // it (tools and tests); nothing while the list is empty.
    void SetCurrentAntiAliasing(int32_t samples)
    {
        if (m_CurrentQuality >= 0 && m_CurrentQuality < static_cast<int32_t>(m_QualitySettings.size()))
            m_QualitySettings[m_CurrentQuality].antiAliasing = samples;
    }
    int GetCurrentIndex() const { return m_CurrentQuality; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    const QualitySettingsList& GetQualitySettings() const { return m_QualitySettings; }
    int GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }

    // The built-in level of that index (0 "Fastest" .. 5 "Fantastic").
    static QualitySetting DefaultLevel(int index);

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    QualitySettingsList m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
    int32_t m_CurrentQuality = 0;
};
