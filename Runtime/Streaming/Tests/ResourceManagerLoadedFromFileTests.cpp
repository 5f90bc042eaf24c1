// The resource manager as the player gets it: read with the other global
// managers from the global managers file through the PersistentManager, its
// references naming objects of that file, which load only when a lookup's
// dependencies are preloaded.
#include <gtest/gtest.h>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Serialize/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"

using namespace resource_manager_test;

namespace
{
// Path ids of the assets stored beside the managers.
constexpr int32_t kLevelSetup = 100;
constexpr int32_t kMaterial = 101;
constexpr int32_t kTexture = 102;
constexpr int32_t kUnrelated = 103;

class ResourceManagerLoadedFromFile : public GlobalManagersFileFixture
{
protected:
    ResourceManagerLoadedFromFile() : GlobalManagersFileFixture("resource-manager-from-file") {}
    void SetUp() override { StartWithManager(kResourceManagerSlot, &ResourceManager::RegisterClassCallbacks); }

    // The resource manager from `stream`, with the assets it names beside it.
    void LoadGlobalManagers(const ResourceManagerStream& stream)
    {
        GlobalManagersFileFixture::LoadGlobalManagers(ResourceManager::kClassID, stream.Bytes(), [](SerializedFileWriter& writer) {
            for (int32_t asset : {kLevelSetup, kMaterial, kTexture, kUnrelated})
                AddWrittenObject(writer, asset, EditorExtension::kClassID);
        });
    }
};
} // namespace

TEST_F(ResourceManagerLoadedFromFile, FindsTheFilesAssetsByPathAndLoadsTheirDependenciesOnlyWhenAsked)
{
    ResourceManagerStream stream;
    stream.container = {{"Hero", InThisFile(kUnrelated)}, {"levelsetup", InThisFile(kLevelSetup)}};
    // Stored out of order, with a cycle back to the asset.
    stream.dependentAssets = {{InThisFile(kMaterial), {InThisFile(kTexture), InThisFile(kLevelSetup)}},
                              {InThisFile(kLevelSetup), {InThisFile(kMaterial)}}};
    LoadGlobalManagers(stream);

    const ResourceManager* resources = ResourceManagerInstance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->GetInstanceID(), IdInFile(LocalIdOfSlot(kResourceManagerSlot))) << "the object of the file";
    EXPECT_TRUE(resources->IsPersistent());

    const ResourceManager::PathRange range = resources->FindPathRange("LevelSetup");
    ASSERT_NE(range.first, range.second);
    EXPECT_EQ(std::next(range.first), range.second);
    const InstanceID levelSetup = range.first->second.GetInstanceID();
    EXPECT_EQ(levelSetup, IdInFile(kLevelSetup));
    EXPECT_EQ(resources->FindPathRange("Hero").first, resources->FindPathRange("Hero").second);

    for (int32_t asset : {kLevelSetup, kMaterial, kTexture, kUnrelated})
        EXPECT_EQ(FindLiveObject(IdInFile(asset)), nullptr) << "nothing loads before it is asked for: " << asset;
    ASSERT_NE(ObjectFromInstanceId(levelSetup), nullptr);
    resources->PreloadDependencies(levelSetup);
    EXPECT_NE(FindLiveObject(IdInFile(kMaterial)), nullptr);
    EXPECT_NE(FindLiveObject(IdInFile(kTexture)), nullptr);
    EXPECT_EQ(FindLiveObject(IdInFile(kUnrelated)), nullptr) << "no dependency names it";
}
