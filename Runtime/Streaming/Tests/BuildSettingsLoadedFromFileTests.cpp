// The build settings as the player gets them: read with the other global
// managers from the global managers file through the PersistentManager,
// woken by the load, and found in their manager slot.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Durnex/TestSupport/EngineStringTestSupport.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/Tests/BuildSettingsStream.h"

using namespace build_settings_test;

namespace
{
// Puts a hand-built stream into a global managers file, lets the engine load that file and checks
// the object found in the build settings slot. The set-up only starts the engine with the slot and
// the class's registration, so a test first fills a BuildSettingsStream, then calls
// LoadGlobalManagers, and only then asks for the instance. Many expected values are derived from
// the fields rather than stored in them, so they show that the object was woken as well as read.
class BuildSettingsLoadedFromFile : public GlobalManagersFileFixture
{
protected:
    BuildSettingsLoadedFromFile() : GlobalManagersFileFixture("build-settings-from-file") {}
    void SetUp() override { StartWithManager(kBuildSettingsSlot, &BuildSettings::RegisterClassCallbacks); }

    void LoadGlobalManagers(const BuildSettingsStream& stream)
    {
        GlobalManagersFileFixture::LoadGlobalManagers(BuildSettings::kClassID, stream.Bytes());
    }
};
} // namespace

TEST_F(BuildSettingsLoadedFromFile, AreReadFromTheFileAndWokenWithTheirScenes)
{
    BuildSettingsStream stream;
    stream.levels = {"Assets/Start.x", "Assets/Game/Level.x", "End.x"};
    stream.usesOnMouseEvents = false;
    stream.enableDynamicBatching = false;
    stream.version = "2.6.1f3";
    stream.authToken = "kept-as-stored";
    // Id 141 stands before 5 on purpose: the byte comparison at the end fails if the hashes are
    // sorted on the way in or out.
    stream.runtimeClassHashes = {{141, 9u}, {5, 1u}};
    LoadGlobalManagers(stream);

    BuildSettings* settings = BuildSettingsInstance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(BuildSettingsIfPresent(), settings);
    const InstanceID fromFile = m_Manager->InstanceIdFromPathAndPathId(kGlobalManagersPath, LocalIdOfSlot(kBuildSettingsSlot));
    EXPECT_EQ(settings->GetInstanceID(), fromFile) << "the object of the file, not one made from code";
    EXPECT_TRUE(settings->IsPersistent());

    EXPECT_EQ(settings->GetSceneCount(), 3);
    // The first scene's file is "mainData" and the later ones count from zero, so the scene at
    // index i is "level" followed by i - 1.
    EXPECT_EQ(EngineStringText(settings->GetSceneFileName(0)), "mainData");
    EXPECT_EQ(EngineStringText(settings->GetSceneFileName(1)), "level0");
    EXPECT_EQ(EngineStringText(settings->GetSceneFileName(2)), "level1");
    EXPECT_EQ(settings->GetSceneIndexByName("LEVEL"), 1);
    EXPECT_EQ(EngineStringText(settings->GetSceneName(2)), "End");
    EXPECT_FALSE(settings->UsesOnMouseEvents());
    EXPECT_FALSE(settings->IsDynamicBatchingEnabled());
    // The packed digits of "2.6.1f3" are 02 for the major number, 6 for the minor, 1 for the fix,
    // 8 for the "f" and 003 for the build.
    EXPECT_EQ(settings->GetVersionNumber(), 0x02618003);
    EXPECT_EQ(EngineStringText(settings->GetAuthToken()), "kept-as-stored");

    // Nothing the load derived is streamed: written again, the object gives
    // the very bytes of the file.
    EXPECT_EQ(WriteObjectBody(*settings), stream.Bytes());
}

TEST_F(BuildSettingsLoadedFromFile, AFileWithoutLevelsGivesOneUnnamedScene)
{
    LoadGlobalManagers(BuildSettingsStream());
    const BuildSettings* settings = BuildSettingsInstance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->GetSceneCount(), 1);
    EXPECT_EQ(EngineStringText(settings->GetSceneFileName(0)), "mainData");
    EXPECT_EQ(EngineStringText(settings->GetSceneName(0)), "");
    // Index 1 equals the scene count, so it is the first index past the end, and the lookup
    // answers with an empty name.
    EXPECT_EQ(EngineStringText(settings->GetSceneFileName(1)), "");
    EXPECT_EQ(settings->GetVersionNumber(), 0x01608000);
}
