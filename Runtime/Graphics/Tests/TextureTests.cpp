// The texture base: anisotropy under the three modes, settings that reach the
// device only when they change, colour space, the material slots that use a
// texture, and the process-wide settings the quality levels drive.
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
using namespace texturetest;

TEST_F(TextureTest, AnisotropySentForEachModeAndTextureSetting)
{
    struct Case
    {
        int mode, filter, aniso, expected;
    };
    // The expected values follow a few rules. Disabled mode, point filtering or a setting of 0
    // gives 1, even when anisotropy is forced. Per-texture mode passes 4 through and cuts 32 to
    // 16. Forced mode lifts 2 to 9 and leaves 12 alone.
    const Case cases[] = {
        {kTexAnisoDisabled, kTexFilterBilinear, 0, 1},  {kTexAnisoPerTexture, kTexFilterBilinear, 0, 1},
        {kTexAnisoForced, kTexFilterBilinear, 0, 1},    {kTexAnisoPerTexture, kTexFilterPoint, 8, 1},
        {kTexAnisoForced, kTexFilterPoint, 8, 1},       {kTexAnisoPerTexture, kTexFilterTrilinear, 32, 16},
        {kTexAnisoDisabled, kTexFilterTrilinear, 32, 1}, {kTexAnisoDisabled, kTexFilterBilinear, 4, 1},
        {kTexAnisoForced, kTexFilterBilinear, 2, 9},    {kTexAnisoForced, kTexFilterBilinear, 12, 12},
        {kTexAnisoPerTexture, kTexFilterBilinear, 4, 4},
    };
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    for (const Case& c : cases)
    {
        // Written straight into the settings, so nothing needs to reach the device before the mode
        // is applied.
        texture.GetSettings().m_FilterMode = c.filter;
        texture.GetSettings().m_Aniso = c.aniso;
        m_Device.params.clear();
        // Some neighbouring cases share a mode, such as the two disabled ones in a row. The true
        // argument makes the settings go out even then; with false the params could stay empty.
        Texture::SetAnisoMode(c.mode, true);
        ASSERT_FALSE(m_Device.params.empty());
        EXPECT_EQ(m_Device.params.back().aniso, c.expected)
            << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso;
    }
}

TEST_F(TextureTest, AnisoModeAppliesToEveryTextureOnlyWhenItChanges)
{
    Texture2D& first = NewTexture(4, 4, RGBA32, false);
    Texture2D& second = NewTexture(8, 8, RGBA32, false);
    m_Device.params.clear();
    // SetUp already chose the per-texture mode, so this is no change and must send nothing.
    Texture::SetAnisoMode(kTexAnisoPerTexture, false);
    EXPECT_TRUE(m_Device.params.empty());
    Texture::SetAnisoMode(kTexAnisoForced, false);
    ASSERT_EQ(m_Device.params.size(), 2U);
    // Two different ids, each belonging to one of the two textures, show that both were reached
    // without relying on their order.
    EXPECT_NE(m_Device.params[0].texture, m_Device.params[1].texture);
    for (const ParamsCall& call : m_Device.params)
        EXPECT_TRUE(call.texture == first.GetTextureID() || call.texture == second.GetTextureID());
    int minimum = 0, maximum = 0;
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    // Forced mode works through these limits: 9 is the floor that lifts a setting of 2 in the
    // table above.
    EXPECT_EQ(minimum, 9);
    EXPECT_EQ(maximum, 16);
}

TEST_F(TextureTest, AnisoLimitsOutsideTheRangeAreReportedAndKept)
{
    // Breaks both ends at once. Each gets its own message, and the values are stored as given, not
    // clamped.
    Texture::SetGlobalAnisoLimits(0, 32);
    int minimum = -1, maximum = -1;
    Texture::GetGlobalAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 32);
    EXPECT_EQ(m_Log.CountMessage("gUserMinAniso < 1"), 1U);
    EXPECT_EQ(m_Log.CountMessage("gUserMaxAniso > 16"), 1U);
    Texture::SetGlobalAnisoLimits(1, 16);
    // The counts run over the whole test, so staying at 1 means the second call logged nothing.
    EXPECT_EQ(m_Log.CountMessage("gUserMinAniso < 1"), 1U) << "limits in range report nothing";
    EXPECT_EQ(m_Log.CountMessage("gUserMaxAniso > 16"), 1U);
}

TEST_F(TextureTest, SettersReachTheDeviceOnlyOnChange)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    m_Device.params.clear();
    // The first call of each pair must be a real change, so this relies on a new texture starting
    // with neither point filtering nor clamp wrapping. Four calls then give two sends.
    texture.SetFilterMode(kTexFilterPoint);
    texture.SetFilterMode(kTexFilterPoint);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetWrapMode(kTexWrapClamp);
    ASSERT_EQ(m_Device.params.size(), 2U);
    EXPECT_EQ(m_Device.params[0].filter, kTexFilterPoint);
    EXPECT_EQ(m_Device.params[1].wrap, kTexWrapClamp);
}

TEST_F(TextureTest, ColourSpaceReachesTheDeviceOnlyInLinearProjects)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    m_Device.params.clear();
    ColorSpaceAnswer() = 0;
    texture.SetColorSpaceAndApply(1);
    ASSERT_EQ(m_Device.params.size(), 1U);
    // The texture asks for colour space 1, but the project's answer of 0 wins.
    EXPECT_FALSE(m_Device.params[0].sRGB);
    ColorSpaceAnswer() = 1;
    // No setter is called after the switch: applying the settings asks for the project's colour
    // space again.
    texture.ApplySettings();
    EXPECT_TRUE(m_Device.params.back().sRGB);
    texture.UploadTexture(true);
    EXPECT_EQ(m_Device.uploads.back().colorSpace, 1);
    ColorSpaceAnswer() = 0;
    texture.UploadTexture(true);
    // The upload follows the same rule as the sampler settings: 1 while the project answers 1, and
    // 0 once it answers 0, with the texture unchanged.
    EXPECT_EQ(m_Device.uploads.back().colorSpace, 0);
}

TEST_F(TextureTest, CheckConsistencyClampsSamplerValues)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    // Goes around the setters to plant values out of range: 7 comes down to the highest filter
    // mode, 2, and -3 comes up to 0.
    texture.GetSettings().m_FilterMode = 7;
    texture.GetSettings().m_WrapMode = -3;
    texture.CheckConsistency();
    EXPECT_EQ(texture.GetSettings().m_FilterMode, 2);
    EXPECT_EQ(texture.GetSettings().m_WrapMode, 0);
}

TEST_F(TextureTest, MaterialSlotsJoinAndLeaveTheUserList)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    std::unique_ptr<Teolin::TexEnv> envs[3];
    for (auto& env : envs)
    {
        env = std::make_unique<Teolin::TexEnv>();
        // Each slot joins at the end of the texture's list, so the three get indices 0, 1 and 2.
        env->SetTexture(texture.GetTextureID(), kTexDim2D, &texture, nullptr);
    }
    ASSERT_EQ(texture.GetTexEnvUserCount(), 3U);
    EXPECT_EQ(envs[2]->GetUserIndex(), 2);

    // Removing entry 0 of three moves entry 2 into its place.
    envs[0].reset();
    ASSERT_EQ(texture.GetTexEnvUserCount(), 2U);
    EXPECT_EQ(texture.GetTexEnvUser(0), envs[2].get());
    EXPECT_EQ(envs[2]->GetUserIndex(), 0);
    EXPECT_EQ(texture.GetTexEnvUser(1), envs[1].get());

    // The mip bias reaches every slot in list order.
    texture.SetMipBias(-0.5F);
    EXPECT_EQ(envs[1]->GetMipBias(), -0.5F);
    EXPECT_EQ(envs[2]->GetMipBias(), -0.5F);

    // This slot now sits at index 0 with envs[1] behind it, so the removal again has to move an
    // entry before the last one leaves.
    envs[2].reset();
    envs[1].reset();
    EXPECT_EQ(texture.GetTexEnvUserCount(), 0U);
}

TEST_F(TextureTest, DestroyedTextureReleasesItsSlots)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    // Lives on the stack and outlasts the texture, so a pointer left in it would dangle. An index
    // of -1 means it is in no texture's list.
    Teolin::TexEnv env;
    env.SetTexture(texture.GetTextureID(), kTexDim2D, &texture, nullptr);
    ASSERT_EQ(env.GetTexture(), &texture);
    // Must come along with the destruction, or TearDown would destroy the texture a second time.
    Forget(&texture);
    DestroyObjectImmediate(&texture);
    EXPECT_EQ(env.GetTexture(), nullptr);
    EXPECT_EQ(env.GetUserIndex(), -1);
}

TEST_F(TextureTest, MasterLimitReloadsTexturesOnlyWhenItChanges)
{
    Texture2D& texture = NewTexture(16, 16, RGBA32, true);
    Texture2D& single = NewTexture(16, 16, RGBA32, false);
    // Both textures are put on the device first; the list is then cleared so that only reloads are
    // counted.
    texture.UploadTexture(false);
    single.UploadTexture(false);
    m_Device.uploads.clear();

    // SetUp left the limit at 0, so even with reloading asked for there is nothing to do.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(m_Device.uploads.empty());
    Texture::SetMasterTextureLimit(2, true);
    ASSERT_EQ(m_Device.uploads.size(), 2U);
    for (const UploadCall& upload : m_Device.uploads)
    {
        // Looked up by id, so the order of the reloads does not matter.
        const bool mipMapped = upload.texture == texture.GetTextureID();
        EXPECT_EQ(upload.skipped, mipMapped ? 2 : 0);
        // A 16 x 16 chain has levels 16, 8, 4, 2 and 1. The count stays at 5 although 2 are
        // skipped; the texture without a chain is reloaded too, but skips none.
        EXPECT_EQ(upload.mipCount, mipMapped ? 5 : 1);
        EXPECT_EQ(upload.flags, 1U) << "the copy was unloaded first";
    }
    Texture::SetMasterTextureLimit(2, true);
    EXPECT_EQ(m_Device.uploads.size(), 2U);
}

TEST_F(TextureTest, MasterLimitSkipsAtMostAllButTheLastLevel)
{
    struct Case
    {
        int edge;
        bool mipMaps;
        int limit, skipped;
    };
    // The skip is the smaller of the limit and the level count less one. Edge 4 has three levels,
    // so a limit of 2 skips 2; edge 2 has two levels, so it skips 1; a single level skips none.
    const Case cases[] = {{4, true, 2, 2}, {4, false, 2, 0}, {2, true, 2, 1}, {4, true, 0, 0}};
    for (const Case& c : cases)
    {
        // Set without a reload, before the texture is made, so the limit shows in the texture's
        // own first upload, which is the last one recorded.
        Texture::SetMasterTextureLimit(c.limit, false);
        Texture2D& texture = NewTexture(c.edge, c.edge, RGBA32, c.mipMaps);
        texture.UploadTexture(false);
        EXPECT_EQ(m_Device.uploads.back().skipped, c.skipped) << c.edge << " " << c.mipMaps << " " << c.limit;
    }
}
} // namespace
