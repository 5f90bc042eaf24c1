// The resource manager as the player gets it: read with the other global
// managers from the global managers file through the PersistentManager, its
// references naming objects of that file, which load only when a lookup's
// dependencies are preloaded.
#include <gtest/gtest.h>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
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

namespace
{
constexpr const char* kSharedAssets = "sharedassets0.assets";
// Path ids of the assets in the shared assets file.
constexpr int32_t kSharedPrefab = 2;
constexpr int32_t kSharedSprite = 3;
constexpr int32_t kSharedTexture = 4;

// A bundle's resources as the game's writer stores them: the assets in the
// shared assets file, the manager's references reaching them through the
// global managers file's external reference to it.
class ResourcesInTheSharedAssetsFile : public ResourceManagerLoadedFromFile
{
protected:
    void LoadBundle(const ResourceManagerStream& stream, bool writeSharedAssets)
    {
        if (writeSharedAssets)
        {
            SerializedFileWriter shared;
            for (int32_t asset : {kSharedPrefab, kSharedSprite, kSharedTexture})
                AddWrittenObject(shared, asset, EditorExtension::kClassID);
            ASSERT_TRUE(shared.WriteFile(m_Folder.File(kSharedAssets)));
        }
        GlobalManagersFileFixture::LoadGlobalManagers(ResourceManager::kClassID, stream.Bytes(), [](SerializedFileWriter& writer) {
            SerializedFileWriterExternal external;
            external.path = kSharedAssets;
            writer.AddExternal(external);
        });
    }
    // File id 1: the global managers file's first external reference.
    static StreamedReference InSharedAssets(int32_t pathId) { return {1, pathId}; }
    InstanceID IdInSharedAssets(int32_t pathId) const { return m_Manager->InstanceIdFromPathAndPathId(kSharedAssets, pathId); }
};
} // namespace

TEST_F(ResourcesInTheSharedAssetsFile, APathFindsTheAssetOfTheOtherFileAndItsDependenciesLoadFromThere)
{
    ResourceManagerStream stream;
    stream.container = {{"healthbarprefab", InSharedAssets(kSharedPrefab)}};
    stream.dependentAssets = {{InSharedAssets(kSharedPrefab), {InSharedAssets(kSharedSprite), InSharedAssets(kSharedTexture)}}};
    LoadBundle(stream, true);

    const ResourceManager* resources = ResourceManagerInstance();
    ASSERT_NE(resources, nullptr);
    const ResourceManager::PathRange range = resources->FindPathRange("HealthBarPrefab");
    ASSERT_NE(range.first, range.second);
    const InstanceID prefab = range.first->second.GetInstanceID();
    EXPECT_EQ(prefab, IdInSharedAssets(kSharedPrefab)) << "the shared assets file's object, not the managers file's";
    EXPECT_FALSE(m_Manager->IsFileOpen(kSharedAssets)) << "nothing is read before it is asked for";

    Object* loaded = ObjectFromInstanceId(prefab);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsPersistent());
    EXPECT_EQ(FindLiveObject(IdInSharedAssets(kSharedSprite)), nullptr);
    resources->PreloadDependencies(prefab);
    EXPECT_NE(FindLiveObject(IdInSharedAssets(kSharedSprite)), nullptr);
    EXPECT_NE(FindLiveObject(IdInSharedAssets(kSharedTexture)), nullptr);
}

TEST_F(ResourcesInTheSharedAssetsFile, WithoutTheSharedAssetsFileThePathLoadsNothing)
{
    ResourceManagerStream stream;
    stream.container = {{"levelsetup", InSharedAssets(kSharedPrefab)}};
    stream.dependentAssets = {{InSharedAssets(kSharedPrefab), {InSharedAssets(kSharedSprite)}}};
    LoadBundle(stream, false);

    const ResourceManager* resources = ResourceManagerInstance();
    ASSERT_NE(resources, nullptr);
    const ResourceManager::PathRange range = resources->FindPathRange("LevelSetup");
    ASSERT_NE(range.first, range.second);
    const InstanceID prefab = range.first->second.GetInstanceID();
    EXPECT_EQ(ObjectFromInstanceId(prefab), nullptr);
    resources->PreloadDependencies(prefab);
    EXPECT_EQ(FindLiveObject(IdInSharedAssets(kSharedSprite)), nullptr);
}
