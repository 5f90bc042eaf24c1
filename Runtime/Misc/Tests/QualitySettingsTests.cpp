// QualitySettings: the default levels, the repairs after reading, the level
// chosen from the preferences, and what applying a level sets.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/TestSupport/FakeCameraServices.h"
#include "Runtime/Camera/LodGroupRegistry.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/Tests/SettingsStreams.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Streaming/SceneIntegration.h"
#include "Runtime/Streaming/SceneRefreshSteps.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace settings_test;

namespace
{
// Takes QualitySettings through reading, repair, the choice of a level from the preferences and
// the applying of that level. Tests build level lists from the stock rows, feed them in as
// streams, and read the outcome from the manager, from its written stream or from the process-wide
// texture and LOD state. Load stops after the repair; the preference is looked up and the level
// applied only when a test goes on to AwakeAfterLoad. Since applied values outlive the manager,
// the fixture puts them back around each test.
std::vector<QualitySetting> DefaultLevels()
{
    std::vector<QualitySetting> levels;
    for (int index = 0; index < 6; ++index)
        levels.push_back(QualitySettings::DefaultLevel(index));
    return levels;
}

class QualitySettingsTest : public SettingsFixture
{
protected:
    // The process-wide texture settings back to their start values.
    static void ResetTextureSettings()
    {
        // Both values are static, so a level applied by one test would still be in force in the
        // next.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisoMode(kTexAnisoPerTexture, true);
    }

    void SetUp() override
    {
        SettingsFixture::SetUp();
        ResetTextureSettings();
        m_Quality = player_test::MakeManager<QualitySettings>(kQualitySettingsSlot);
        ASSERT_NE(m_Quality, nullptr);
    }
    void TearDown() override
    {
        // Null when set-up failed or when a test shut the engine down itself; the manager is gone
        // by then and must not be deleted again.
        if (m_Quality != nullptr)
            DeleteObject(m_Quality);
        // The registry may already be gone, hence the pointer check. Where it lives on, it still
        // holds the last applied level, such as bias 2 and maximum LOD 5.
        if (LodGroupRegistry* registry = GetLodGroupRegistryPtr())
        {
            registry->SetLODBias(1.0F);
            registry->SetMaximumLODLevel(0);
        }
        SettingsFixture::TearDown();
    }

    // Reads the file's levels and repairs them as loading does.
    void Load(int32_t current, const std::vector<QualitySetting>& levels, int32_t stripped = 0)
    {
        // A failing ASSERT returns from this helper only, so the calling test runs on with
        // whatever levels the manager had.
        ASSERT_TRUE(ReadObject(*m_Quality, QualitySettingsStream(current, levels, stripped)));
        m_Quality->CheckConsistency();
    }

    QualitySettings* m_Quality = nullptr;
};
} // namespace

TEST_F(QualitySettingsTest, ResetToDefaultsBuildsTheSixLevelsWithGoodCurrent)
{
    m_Quality->ResetToDefaults();
    const char* names[] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
    ASSERT_EQ(m_Quality->GetQualitySettings().size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(m_Quality->GetQualitySettings()[i].name.c_str(), names[i]);
    // Index 3 counts from zero, so it is the fourth name, "Good"; the row checked below is that
    // one.
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 3);
    const QualitySetting& good = m_Quality->GetCurrent();
    EXPECT_EQ(good.pixelLightCount, 2);
    EXPECT_EQ(good.shadowCascades, 2);
    EXPECT_EQ(good.shadowDistance, 40.0F);
    EXPECT_TRUE(good.softVegetation);
    EXPECT_FALSE(good.softParticles);
    EXPECT_EQ(good.vSyncCount, 1);
    EXPECT_EQ(good.particleRaycastBudget, 256);
    EXPECT_EQ(m_Quality->GetShadowDistance(), 40.0F);
    const QualitySetting& fantastic = m_Quality->GetQualitySettings()[5];
    EXPECT_EQ(fantastic.shadowCascades, 4);
    EXPECT_EQ(fantastic.lodBias, 2.0F);
    EXPECT_EQ(fantastic.particleRaycastBudget, 4096);
    // A fresh level is the first row.
    const QualitySetting fresh;
    EXPECT_EQ(fresh.lodBias, QualitySettings::DefaultLevel(0).lodBias);
    EXPECT_EQ(fresh.textureQuality, QualitySettings::DefaultLevel(0).textureQuality);
}

TEST_F(QualitySettingsTest, StreamIsCurrentThenLevelsThenStrippedLevel)
{
    m_Quality->ResetToDefaults();
    EXPECT_EQ(WriteObject(*m_Quality), QualitySettingsStream(3, DefaultLevels()));

    // Two levels, a renamed one and a non-zero stripped level differ from the defaults written
    // above, so anything left over from the reset would show in the second write.
    std::vector<QualitySetting> levels = {QualitySettings::DefaultLevel(1), QualitySettings::DefaultLevel(4)};
    levels[1].name = "Custom level";
    // Read without the repair step, so the values checked are the ones in the stream; index 1 is
    // already valid for two levels.
    ASSERT_TRUE(ReadObject(*m_Quality, QualitySettingsStream(1, levels, 2)));
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 1);
    EXPECT_EQ(m_Quality->GetStrippedMaximumLODLevel(), 2);
    EXPECT_STREQ(m_Quality->GetCurrent().name.c_str(), "Custom level");
    EXPECT_EQ(WriteObject(*m_Quality), QualitySettingsStream(1, levels, 2));
}

TEST_F(QualitySettingsTest, EmptyListBecomesOneGoodLevel)
{
    // Index 4 points at nothing in an empty list. The repair adds the one level and the index then
    // has to come down to 0.
    Load(4, {});
    ASSERT_EQ(m_Quality->GetQualitySettings().size(), 1u);
    EXPECT_STREQ(m_Quality->GetCurrent().name.c_str(), "Good");
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    EXPECT_EQ(m_Quality->GetCurrent().particleRaycastBudget, 256);
}

TEST_F(QualitySettingsTest, ConsistencyClampsEveryField)
{
    typedef std::function<void(QualitySetting&, float)> Setter;
    // Values pass through the table as float, whatever the field's own type, so one loop can serve
    // integer, enum and float fields alike.
    typedef std::function<float(const QualitySetting&)> Getter;
    struct Case
    {
        const char* field;
        Setter set;
        Getter get;
        float input;
        float expected;
    };
// Expands to the first three members of a Case: the field's name as text, a setter that casts the
// float to the field's type, and a getter that casts it back.
#define FIELD(name) #name, [](QualitySetting& l, float v) { l.name = static_cast<decltype(l.name)>(v); }, \
                    [](const QualitySetting& l) { return static_cast<float>(l.name); }
    // Fields with a fixed set of values drop to the next lower one: cascades 3 becomes 2,
    // anti-aliasing 5 becomes 4 and 1 becomes 0. Below the set the lowest is taken, so blend
    // weights -2 becomes 1. Others are cut to a range, while a pixel light count of 40 and a
    // raycast budget of -7 stay as read.
    const Case cases[] = {
        {FIELD(pixelLightCount), -4, 0},       {FIELD(pixelLightCount), 40, 40},
        {FIELD(shadows), 3, 2},                {FIELD(shadows), -1, 0},
        {FIELD(shadowResolution), 4, 3},       {FIELD(shadowProjection), 2, 1},
        {FIELD(shadowCascades), 3, 2},         {FIELD(shadowCascades), 0, 1},
        {FIELD(shadowCascades), 9, 4},         {FIELD(shadowCascades), 2, 2},
        {FIELD(shadowDistance), -5, 0},        {FIELD(shadowDistance), 55.5F, 55.5F},
        {FIELD(blendWeights), 3, 2},           {FIELD(blendWeights), -2, 1},
        {FIELD(blendWeights), 5, 4},           {FIELD(textureQuality), 12, 10},
        {FIELD(anisotropicTextures), 5, 3},    {FIELD(antiAliasing), 3, 2},
        {FIELD(antiAliasing), 5, 4},           {FIELD(antiAliasing), 100, 8},
        {FIELD(antiAliasing), 1, 0},           {FIELD(antiAliasing), 8, 8},
        {FIELD(vSyncCount), 3, 2},             {FIELD(lodBias), -1, 0},
        {FIELD(lodBias), 0.5F, 0.5F},          {FIELD(maximumLODLevel), 9, 7},
        {FIELD(maximumLODLevel), -9, 0},       {FIELD(particleRaycastBudget), -7, -7},
    };
#undef FIELD
    for (const Case& entry : cases)
    {
        // A new stock level for each case, so the field under test is the only one that departs
        // from the defaults.
        std::vector<QualitySetting> levels = {QualitySettings::DefaultLevel(2)};
        entry.set(levels[0], entry.input);
        Load(0, levels);
        EXPECT_EQ(entry.get(m_Quality->GetCurrent()), entry.expected) << entry.field << " " << entry.input;
    }

    // A distance or bias that is not a number ends as 0.
    std::vector<QualitySetting> levels = {QualitySettings::DefaultLevel(2)};
    // NaN fails every ordered comparison, so a bare "less than 0" check would let it through. It
    // also never equals 0, so the checks below would catch it.
    levels[0].shadowDistance = std::numeric_limits<float>::quiet_NaN();
    levels[0].lodBias = std::numeric_limits<float>::quiet_NaN();
    Load(0, levels);
    EXPECT_EQ(m_Quality->GetCurrent().shadowDistance, 0.0F);
    EXPECT_EQ(m_Quality->GetCurrent().lodBias, 0.0F);
}

TEST_F(QualitySettingsTest, CurrentIndexIsClampedToTheList)
{
    // With six levels the last index is 5: 9 comes down to 5, -3 goes up to 0, and 2 is kept.
    for (const auto& [read, expected] : std::vector<std::pair<int32_t, int>>{{9, 5}, {-3, 0}, {2, 2}})
    {
        Load(read, DefaultLevels());
        EXPECT_EQ(m_Quality->GetCurrentIndex(), expected) << read;
    }
}

TEST_F(QualitySettingsTest, StoredPreferenceChoosesTheLevel)
{
    const struct
    {
        bool stored;
        int32_t value;
        int expected;
    } cases[] = {{true, 9, 5}, {true, -2, 0}, {true, 1, 1}, {false, 0, 2}};
    for (const auto& entry : cases)
    {
        // Preferences last from one case to the next. Without this, the last case would find the 1
        // stored before it and not stay at the file's level 2.
        PlayerPrefs::DeleteKey("OrvelGraphicsQuality");
        if (entry.stored)
            PlayerPrefs::SetInt("OrvelGraphicsQuality", entry.value);
        // Loaded again for each case because the previous one moved the current index; 2 is the
        // file's choice that a stored value has to override.
        Load(2, DefaultLevels());
        m_Quality->AwakeAfterLoad(kAwakeIntegrated);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), entry.expected) << entry.value;
    }

    // Only an integer is taken.
    PlayerPrefs::SetFloat("OrvelGraphicsQuality", 4.0F);
    // Were the float converted, the index would be 4; staying at 2 shows it was passed over.
    Load(2, DefaultLevels());
    m_Quality->AwakeAfterLoad(kAwakeIntegrated);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 2);
}

TEST_F(QualitySettingsTest, ApplyingSetsTexturesAndTheLODGroupRegistry)
{
    std::vector<QualitySetting> levels = DefaultLevels();
    levels[4].maximumLODLevel = 1;
    levels[4].textureQuality = 2;
    levels[5].maximumLODLevel = 5;
    // The last argument is the stripped level. The registry gets the larger of it and the level's
    // own maximum: 2 against 1 gives 2 here, and 2 against 5 gives 5 further down.
    Load(4, levels, 2);
    m_Quality->AwakeAfterLoad(kAwakeLoadedFromFile);

    EXPECT_EQ(Texture::GetAnisoMode(), 2);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);
    ASSERT_NE(GetLodGroupRegistryPtr(), nullptr);
    EXPECT_EQ(GetLodGroupRegistryPtr()->GetLODBias(), 1.5F);
    EXPECT_EQ(GetLodGroupRegistryPtr()->GetMaximumLODLevel(), 2);

    // Applying the same level a second time must leave the same limit, not add to it.
    m_Quality->ApplySettings();
    EXPECT_EQ(Texture::GetMasterTextureLimit(), 2);

    // The stored 5 overrides the file's 4 at the next awake, so the registry and texture limit
    // must follow the newly chosen level.
    PlayerPrefs::SetInt("OrvelGraphicsQuality", 5);
    m_Quality->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(GetLodGroupRegistryPtr()->GetMaximumLODLevel(), 5);
    EXPECT_EQ(Texture::GetMasterTextureLimit(), levels[5].textureQuality);
}

TEST_F(QualitySettingsTest, EverySceneLoadAppliesTheCurrentLevelAgain)
{
    {
        std::vector<QualitySetting> levels = DefaultLevels();
        levels[4].anisotropicTextures = 2;
        Load(4, levels);
    }
    m_Quality->AwakeAfterLoad(kAwakeLoadedFromFile);
    // Wipes what the awake just applied, so the value 2 checked below can only come from the
    // refresh.
    ResetTextureSettings();

    // The engine-wide refresh after a replacing load, as the level
    // operation runs it.
    RefreshAfterSceneLoad();
    EXPECT_EQ(Texture::GetAnisoMode(), 2);

    // The step goes with the class's cleanup (what the test allocated is
    // given back before the engine's allocators go).
    ShutdownEngine();
    // Keeps TearDown from deleting a manager that went with the engine.
    m_Quality = nullptr;
    EXPECT_EQ(GetSceneRefreshSteps().applyCurrentQualityLevel, nullptr);
}

TEST_F(QualitySettingsTest, EmptyListWithoutRepairAppliesNothing)
{
    // Skips CheckConsistency on purpose, so the list is still empty when the awake looks for a
    // level.
    ASSERT_TRUE(ReadObject(*m_Quality, QualitySettingsStream(3, {})));
    PlayerPrefs::SetInt("OrvelGraphicsQuality", 2);
    m_Quality->AwakeAfterLoad(kAwakeLoadedFromFile);
    // Neither the file's 3 nor the stored 2 fits an empty list, so the index ends at 0.
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
    EXPECT_EQ(Texture::GetAnisoMode(), kTexAnisoPerTexture);
    // With no level to ask, the answer is 40, the same distance as the "Good" row.
    EXPECT_EQ(m_Quality->GetShadowDistance(), 40.0F);
}

TEST_F(QualitySettingsTest, TypeTreeDescribesTheLevels)
{
    m_Quality->ResetToDefaults();
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, m_Quality, sizeof(QualitySettings),
                         [&](TypeTreeBuilder& builder) { m_Quality->BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Type, "QualitySettings");
    EXPECT_EQ(tree.m_Version, 5);
    // The three children follow the stream's order: current index, levels, stripped level.
    ASSERT_EQ(tree.m_Children.size(), 3u);
    auto child = tree.m_Children.begin();
    EXPECT_EQ(child->m_Name, "m_CurrentQuality");
    EXPECT_EQ(child->m_MetaFlag & 0x800u, 0x800u);
    ++child;
    EXPECT_EQ(child->m_Name, "m_QualitySettings");
    EXPECT_EQ(child->m_MetaFlag & 0x800u, 0x800u);
    // vector { Array { size, data } }
    const TypeTree& data = child->m_Children.front().m_Children.back();
    EXPECT_EQ(data.m_Type, "QualitySetting");
    EXPECT_EQ(data.m_Version, 2);
    const char* names[] = {"name",          "pixelLightCount", "shadows",          "shadowResolution",
                           "shadowProjection", "shadowCascades", "shadowDistance", "blendWeights",
                           "textureQuality", "anisotropicTextures", "antiAliasing", "softParticles",
                           "softVegetation", "vSyncCount",     "lodBias",          "maximumLODLevel",
                           "particleRaycastBudget"};
    // Must stop the test on a mismatch, since the loop below indexes names by the child's
    // position.
    ASSERT_EQ(data.m_Children.size(), std::size(names));
    size_t index = 0;
    for (const TypeTree& field : data.m_Children)
    {
        EXPECT_EQ(field.m_Name, names[index]);
        // Counting from "name" as 0, index 12 is softVegetation, the one field that also carries
        // the lowest bit.
        const FieldMetaFlags expected = index == 12 ? 0x801u : 0x800u;
        EXPECT_EQ(field.m_MetaFlag & 0xFFFu, expected) << names[index];
        ++index;
    }
    EXPECT_EQ(data.m_Children.front().m_Children.front().m_MetaFlag & 1u, 1u) << "the name's Array node";
    ++child;
    EXPECT_EQ(child->m_Name, "m_StrippedMaximumLODLevel");
    // Unlike its two siblings, this field must not have the 0x800 bit.
    EXPECT_EQ(child->m_MetaFlag & 0x800u, 0u);
}
