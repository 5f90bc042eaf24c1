#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Particles/ParticleSystem.h"
#include <algorithm>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"

namespace
{
constexpr int32_t kQualitySettingsLayoutVersion = 5;
constexpr int32_t kQualitySettingLayoutVersion = 2;
constexpr FieldMetaFlags kHideInEditorFlags = 0x800;
constexpr FieldMetaFlags kSoftVegetationFlags = 0x801;
constexpr int kGoodLevel = 3;
const char kQualityPreferenceKey[] = "OrvelGraphicsQuality";

int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

// 1, 2 or 4: 3 goes down to 2.
int32_t ClampToOneTwoFour(int32_t value)
{
    if (value < 1)
        return 1;
    if (value == 3)
        return 2;
    return value > 4 ? 4 : value;
}

int32_t ClampAntiAliasing(int32_t value)
{
    if (value <= 1)
        return 0;
    if (value < 4)
        return 2;
    return value < 8 ? 4 : 8;
}

struct LevelRow
{
    const char* name;
    int32_t pixelLightCount, shadows, shadowResolution, shadowProjection, shadowCascades;
    float shadowDistance;
    int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing;
    bool softParticles, softVegetation;
    int32_t vSyncCount;
    float lodBias;
    int32_t maximumLODLevel, particleRaycastBudget;
};

const LevelRow kDefaultLevels[6] = {
    {"Fastest", 0, 0, 0, 1, 1, 15.0F, 1, 1, 0, 0, false, false, 0, 0.3F, 0, 4},
    {"Fast", 0, 0, 0, 1, 1, 20.0F, 2, 0, 0, 0, false, false, 0, 0.4F, 0, 16},
    {"Simple", 1, 1, 0, 1, 1, 20.0F, 2, 0, 1, 0, false, false, 0, 0.7F, 0, 64},
    {"Good", 2, 2, 1, 1, 2, 40.0F, 2, 0, 1, 0, false, true, 1, 1.0F, 0, 256},
    {"Beautiful", 3, 2, 2, 1, 2, 70.0F, 4, 0, 2, 2, true, true, 1, 1.5F, 0, 1024},
    {"Fantastic", 4, 2, 2, 1, 4, 150.0F, 4, 0, 2, 2, true, true, 1, 2.0F, 0, 4096},
};
} // namespace

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(kQualitySettingLayoutVersion);
    transfer.Transfer(name, "name", kHideInEditorFlags);
    transfer.Transfer(pixelLightCount, "pixelLightCount", kHideInEditorFlags);
    transfer.Transfer(shadows, "shadows", kHideInEditorFlags);
    transfer.Transfer(shadowResolution, "shadowResolution", kHideInEditorFlags);
    transfer.Transfer(shadowProjection, "shadowProjection", kHideInEditorFlags);
    transfer.Transfer(shadowCascades, "shadowCascades", kHideInEditorFlags);
    transfer.Transfer(shadowDistance, "shadowDistance", kHideInEditorFlags);
    transfer.Transfer(blendWeights, "blendWeights", kHideInEditorFlags);
    transfer.Transfer(textureQuality, "textureQuality", kHideInEditorFlags);
    transfer.Transfer(anisotropicTextures, "anisotropicTextures", kHideInEditorFlags);
    transfer.Transfer(antiAliasing, "antiAliasing", kHideInEditorFlags);
    transfer.Transfer(softParticles, "softParticles", kHideInEditorFlags);
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationFlags);
    transfer.AlignTo4();
    transfer.Transfer(vSyncCount, "vSyncCount", kHideInEditorFlags);
    transfer.Transfer(lodBias, "lodBias", kHideInEditorFlags);
    transfer.Transfer(maximumLODLevel, "maximumLODLevel", kHideInEditorFlags);
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget", kHideInEditorFlags);
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(QualitySetting);

void QualitySetting::Clamp()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = ClampInt(shadows, 0, 2);
    shadowResolution = ClampInt(shadowResolution, 0, 3);
    shadowProjection = ClampInt(shadowProjection, 0, 1);
    shadowCascades = ClampToOneTwoFour(shadowCascades);
    // NaN counts as negative: no comparison can use it.
    if (!(shadowDistance >= 0.0F))
        shadowDistance = 0.0F;
    blendWeights = ClampToOneTwoFour(blendWeights);
    textureQuality = ClampInt(textureQuality, 0, 10);
    anisotropicTextures = ClampInt(anisotropicTextures, 0, 3);
    antiAliasing = ClampAntiAliasing(antiAliasing);
    vSyncCount = ClampInt(vSyncCount, 0, 2);
    if (!(lodBias > 0.0F))
        lodBias = 0.0F;
    maximumLODLevel = ClampInt(maximumLODLevel, 0, 7);
}

namespace
{
// Every scene load applies the current level again (with no previous level).
void ApplyQualityAfterSceneLoad(int /*previousLevel*/)
{
    if (QualitySettings* settings = QualitySettings::Get())
        settings->ApplySettings();
}

// The current level's cap on particle world-collision tests per frame.
int CurrentParticleRaycastBudget()
{
    QualitySettings* settings = QualitySettings::Get();
    return settings != nullptr ? settings->GetCurrent().particleRaycastBudget : 0;
}

void InstallSceneLoadStep()
{
    GetSceneRefreshSteps().applyCurrentQualityLevel = &ApplyQualityAfterSceneLoad;
    ParticleSystem::SetRaycastBudgetQuery(&CurrentParticleRaycastBudget);
}

void RemoveSceneLoadStep()
{
    if (GetSceneRefreshSteps().applyCurrentQualityLevel == &ApplyQualityAfterSceneLoad)
        GetSceneRefreshSteps().applyCurrentQualityLevel = nullptr;
    ParticleSystem::SetRaycastBudgetQuery(nullptr);
}
} // namespace

void QualitySettings::RegisterClass()
{
    RegisterObjectClass<QualitySettings>(&ProduceObject<QualitySettings>, false);
}

void QualitySettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InstallSceneLoadStep, nullptr, &RemoveSceneLoadStep);
}

QualitySettings* QualitySettings::Get()
{
    return dynamic_cast<QualitySettings*>(ManagerSlotAt(kQualitySettingsSlot));
}

QualitySetting QualitySettings::DefaultLevel(int index)
{
    const LevelRow& row = kDefaultLevels[ClampInt(index, 0, 5)];
    QualitySetting level;
    level.name = row.name;
    level.pixelLightCount = row.pixelLightCount;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    level.shadowProjection = row.shadowProjection;
    level.shadowCascades = row.shadowCascades;
    level.shadowDistance = row.shadowDistance;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.anisotropicTextures;
    level.antiAliasing = row.antiAliasing;
    level.softParticles = row.softParticles;
    level.softVegetation = row.softVegetation;
    level.vSyncCount = row.vSyncCount;
    level.lodBias = row.lodBias;
    level.maximumLODLevel = row.maximumLODLevel;
    level.particleRaycastBudget = row.particleRaycastBudget;
    return level;
}

void QualitySettings::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_QualitySettings.clear();
    for (int index = 0; index < 6; ++index)
        m_QualitySettings.push_back(DefaultLevel(index));
    m_CurrentQuality = kGoodLevel;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(DefaultLevel(kGoodLevel));
    for (QualitySetting& level : m_QualitySettings)
        level.Clamp();
    m_CurrentQuality = ClampInt(m_CurrentQuality, 0, static_cast<int32_t>(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    const int32_t stored = PlayerPrefs::GetInt(kQualityPreferenceKey, m_CurrentQuality);
    // A list that skipped its consistency check may still be empty.
    if (m_QualitySettings.empty())
    {
        m_CurrentQuality = 0;
        return;
    }
    m_CurrentQuality = ClampInt(stored, 0, static_cast<int32_t>(m_QualitySettings.size()) - 1);
    ApplySettings();
}

void QualitySettings::ApplySettings()
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisoMode(level.anisotropicTextures, false);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    SkinnedMeshRenderer::SetQualityBonesPerVertex(level.blendWeights);
    if (LodGroupRegistry* lod = GetLodGroupRegistryPtr())
    {
        lod->SetLODBias(level.lodBias);
        lod->SetMaximumLODLevel(std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel));
    }
}

const QualitySetting& QualitySettings::GetCurrent() const
{
    static const QualitySetting s_Fallback = DefaultLevel(kGoodLevel);
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return s_Fallback;
    return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
}

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kQualitySettingsLayoutVersion);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality", kHideInEditorFlags);
    transfer.Transfer(m_QualitySettings, "m_QualitySettings", kHideInEditorFlags);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
ORVEL_INSTANTIATE_TRANSFER(QualitySettings);
