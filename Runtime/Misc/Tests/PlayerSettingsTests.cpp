// PlayerSettings: its stream and type tree, the corrections made while
// reading, the queries and the start-up orientation.
#include <gtest/gtest.h>
#include <map>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/TestSupport/FakeCursor.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Tests/FakeShellOrientation.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/Tests/SettingsStreams.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

using namespace settings_test;

namespace
{
class PlayerSettingsTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        m_Settings = player_test::MakeManager<PlayerSettings>(kPlayerSettingsSlot);
        ASSERT_NE(m_Settings, nullptr);
    }
    void TearDown() override
    {
        DestroyScreenManager();
        DeleteObject(m_Settings);
        SettingsFixture::TearDown();
    }

    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(PlayerSettingsTest, DefaultStreamIsTheFieldsInOrder)
{
    const std::vector<uint8_t> written = WriteObject(*m_Settings);
    const std::vector<uint8_t> head = StreamBuilder().Int(0).Int(4).Int(2).Int(1).Int(-1).Int(0).Int(60).Bytes();
    ASSERT_GE(written.size(), head.size());
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + head.size()), head);
    EXPECT_EQ(written, PlayerSettingsStream());
}

TEST_F(PlayerSettingsTest, TypeTreeHasEveryFieldWithItsTypeAndPadding)
{
    TypeTree tree;
    BuildTypeTreeForData(tree, 0, m_Settings, sizeof(PlayerSettings),
                         [&](TypeTreeBuilder& builder) { m_Settings->BuildObjectTypeTree(builder); });
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "PlayerSettings");
    EXPECT_EQ(tree.m_Version, 3);
    ASSERT_EQ(tree.m_Children.size(), std::size(kPlayerSettingsFields));

    size_t index = 0;
    for (const TypeTree& child : tree.m_Children)
    {
        const PlayerSettingsField& field = kPlayerSettingsFields[index++];
        EXPECT_EQ(child.m_Name, field.name);
        EXPECT_EQ(child.m_Type, PlayerSettingsTypeName(field.kind)) << field.name;
        EXPECT_EQ((child.m_MetaFlag & 0x4000u) != 0, field.align) << field.name;
        if (field.kind == 'v')
        {
            EXPECT_EQ(child.m_MetaFlag & 0x200000u, 0x200000u);
            ASSERT_EQ(child.m_Children.size(), 2u);
            EXPECT_EQ(child.m_Children.front().m_Name, "x");
            EXPECT_EQ(child.m_Children.back().m_Type, "float");
        }
        if (field.kind == 'r')
        {
            EXPECT_EQ(index, 59u);
            const char* names[] = {"4:3", "5:4", "16:10", "16:9", "Others"};
            ASSERT_EQ(child.m_Children.size(), 5u);
            size_t ratio = 0;
            for (const TypeTree& entry : child.m_Children)
            {
                EXPECT_EQ(entry.m_Name, names[ratio++]);
                EXPECT_EQ(entry.m_Type, "bool");
            }
            EXPECT_NE(child.m_Children.back().m_MetaFlag & 0x4000u, 0u);
        }
        if (field.kind != 'v')
        {
            EXPECT_EQ(child.m_MetaFlag & ~0xC000u, 0u) << field.name;
        }
    }
}

TEST_F(PlayerSettingsTest, ReadingCorrectsOldGraphicsAndResolutionValues)
{
    const struct
    {
        int32_t graphics, resolution;
        int32_t expectedGraphics, expectedResolution;
    } cases[] = {
        {9000, 1, 4, 6}, {5, 2, 5, 0}, {-1, 3, -1, 3}, {3, 7, 3, 7}, {9001, 0, 9001, 0},
    };
    for (const auto& entry : cases)
    {
        ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"targetIOSGraphics", entry.graphics},
                                                    {"targetResolution", entry.resolution}})));
        EXPECT_EQ(m_Settings->GetTargetIOSGraphics(), entry.expectedGraphics) << entry.graphics;
        EXPECT_EQ(m_Settings->GetTargetResolution(), entry.expectedResolution) << entry.resolution;
    }
}

TEST_F(PlayerSettingsTest, ReadValuesReachTheQueries)
{
    const std::vector<uint8_t> stream = PlayerSettingsStream({{"defaultScreenOrientation", 1},
                                                {"accelerometerFrequency", 30},
                                                {"m_MobileRenderingPath", 2},
                                                {"useOSAutorotation", 0},
                                                {"use24BitDepthBuffer", 0},
                                                {"Override IPod Music", 1},
                                                {"gpuSkinning", 1},
                                                {"enableHWStatistics", 0}},
                                               {{"iPhoneBundleIdentifier", "com.example.game"},
                                                {"companyName", "Example"}});
    ASSERT_TRUE(ReadObject(*m_Settings, stream));
    EXPECT_EQ(m_Settings->GetDefaultScreenOrientation(), 1);
    EXPECT_EQ(m_Settings->GetAccelerometerFrequency(), 30);
    EXPECT_EQ(m_Settings->GetMobileRenderingPath(), 2);
    EXPECT_FALSE(m_Settings->GetUseOSAutorotation());
    EXPECT_TRUE(m_Settings->GetUse32BitDisplayBuffer());
    EXPECT_FALSE(m_Settings->GetUse24BitDepthBuffer());
    EXPECT_TRUE(m_Settings->GetOverrideIPodMusic());
    EXPECT_FALSE(m_Settings->GetPrepareIOSForRecording());
    EXPECT_TRUE(m_Settings->GetGPUSkinning());
    EXPECT_FALSE(m_Settings->GetEnableHWStatistics());
    EXPECT_EQ(std::string(m_Settings->GetIPhoneBundleIdentifier().c_str()), "com.example.game");
    // And written back unchanged.
    EXPECT_EQ(WriteObject(*m_Settings), stream);
}

TEST_F(PlayerSettingsTest, ShortStreamIsReportedNotOverrun)
{
    std::vector<uint8_t> bytes = PlayerSettingsStream();
    bytes.resize(40);
    EXPECT_FALSE(ReadObject(*m_Settings, bytes));
}

TEST_F(PlayerSettingsTest, ConsistencyClampsRenderingPathAndColourSpace)
{
    const struct
    {
        int32_t path, space, expectedPath, expectedSpace;
    } cases[] = {{7, 2, 2, 1}, {-3, -1, 0, 0}, {1, 1, 1, 1}, {2, 0, 2, 0}};
    GetGraphicsCaps().hasSRGBReadWrite = true;
    for (const auto& entry : cases)
    {
        ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"m_RenderingPath", entry.path}, {"m_ActiveColorSpace", entry.space}})));
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->GetRenderingPath(), entry.expectedPath) << entry.path;
        EXPECT_EQ(m_Settings->GetActiveColorSpace(), entry.expectedSpace) << entry.space;
    }
}

TEST_F(PlayerSettingsTest, LinearColourSpaceNeedsSRGBSupport)
{
    ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"m_ActiveColorSpace", 1}})));
    GetGraphicsCaps().hasSRGBReadWrite = false;
    EXPECT_EQ(m_Settings->GetActiveColorSpace(), 0);
    GetGraphicsCaps().hasSRGBReadWrite = true;
    EXPECT_EQ(m_Settings->GetActiveColorSpace(), 1);
}

TEST_F(PlayerSettingsTest, AutorotationQueryAndOutOfRangeIndex)
{
    ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"allowedAutorotateToPortrait", 0},
                                                {"allowedAutorotateToLandscapeRight", 0}})));
    const bool expected[4] = {false, true, false, true};
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(m_Settings->IsAutorotationAllowed(index), expected[index]) << index;

    TestSupport::LogCapture log;
    for (int index : {4, -1, 100})
        EXPECT_FALSE(m_Settings->IsAutorotationAllowed(index)) << index;
    EXPECT_EQ(log.CountMessage("orientation out of range"), 3u);
    EXPECT_TRUE(log.HasError("orientation out of range"));
}

TEST_F(PlayerSettingsTest, GetFindsTheManagerInItsSlot)
{
    EXPECT_EQ(PlayerSettings::Get(), m_Settings);
    SetManagerInContext(kPlayerSettingsSlot, nullptr);
    EXPECT_EQ(PlayerSettings::Get(), nullptr);
}

TEST_F(PlayerSettingsTest, OldWebScreenFieldNamesAreRenamed)
{
    const struct
    {
        const char* oldName;
        const char* newName;
    } renames[] = {{"defaultWebScreenWidth", "defaultScreenWidthWeb"}, {"defaultWebScreenHeight", "defaultScreenHeightWeb"}};
    for (const auto& entry : renames)
    {
        const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("PlayerSettings", entry.newName);
        ASSERT_NE(oldNames, nullptr) << entry.newName;
        ASSERT_EQ(oldNames->size(), 1u);
        EXPECT_STREQ(*oldNames->begin(), entry.oldName);
    }
}

TEST_F(PlayerSettingsTest, DefaultCursorIsAppliedOnlyWithADeviceAndATexture)
{
    Texture2D* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"defaultCursor", texture->GetInstanceID()}})));
    // Counted from here: the cursor stand-in lives for the whole process.
    FakeCursor() = FakeCursorRecord();

    SetActiveGfxDevice(nullptr);
    m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(FakeCursor().calls, 0);

    static NullGfxDevice s_Device;
    SetActiveGfxDevice(&s_Device);
    m_Settings->AwakeAfterLoad(kAwakeIntegrated);
    EXPECT_EQ(FakeCursor().calls, 0);
    m_Settings->AwakeAfterLoad(kAwakeLoadedThreaded);
    EXPECT_EQ(FakeCursor().calls, 1);
    EXPECT_EQ(FakeCursor().defaultTexture, texture);
    EXPECT_TRUE(FakeCursor().changed);

    // The post-initialisation step applies it too.
    CallAllClassPostInits();
    EXPECT_EQ(FakeCursor().calls, 2);

    // A reference to nothing leaves the cursor alone.
    ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"defaultCursor", 0}})));
    m_Settings->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(FakeCursor().calls, 2);
    DeleteObject(texture);
    SetActiveGfxDevice(nullptr);
}

TEST_F(PlayerSettingsTest, StartupOrientationFollowsTheDefaultSetting)
{
    CreateScreenManager();
    const struct
    {
        int32_t setting;
        int expectedRequest;
    } cases[] = {
        {0, 1}, {1, 2}, {2, 4}, {3, 3}, {4, 5}, {7, 0}, {-1, 0},
    };
    for (const auto& entry : cases)
    {
        DestroyScreenManager();
        CreateScreenManager();
        ASSERT_TRUE(ReadObject(*m_Settings, PlayerSettingsStream({{"defaultScreenOrientation", entry.setting},
                                                    {"allowedAutorotateToPortrait", 0},
                                                    {"allowedAutorotateToPortraitUpsideDown", 0},
                                                    {"allowedAutorotateToLandscapeRight", 0}})));
        ApplyStartupOrientation(*m_Settings);
        EXPECT_EQ(ScreenManager::Get()->GetRequestedOrientation(), entry.expectedRequest) << entry.setting;
        // Only landscape left (bit 4) is allowed.
        EXPECT_EQ(ScreenManager::Get()->GetAutorotationMask(), 4) << entry.setting;
    }
}
