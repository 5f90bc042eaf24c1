// The resource manager as the player gets it: read with the other global
// managers from the global managers file through the PersistentManager, its
// references naming objects of that file, which load only when a lookup's
// dependencies are preloaded.
#include <gtest/gtest.h>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/GlobalManagerLoading.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Core/Files/BaseDirectory.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Serialize/Persistence/PersistentManager.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "tools/SerializedFileWriter/SerializedFileWriter.h"

using namespace resource_manager_test;

namespace
{
// Path ids of the assets stored beside the managers.
constexpr int32_t kLevelSetup = 100;
constexpr int32_t kMaterial = 101;
constexpr int32_t kTexture = 102;
constexpr int32_t kUnrelated = 103;

class ResourceManagerLoadedFromFile : public ManagerFixture
{
protected:
    void SetUp() override
    {
        StartEngine({kResourceManagerSlot}, {&ResourceManager::RegisterClassCallbacks});
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        for (int slot = 0; slot < kManagerSlotCount; ++slot)
            SetManagerInContext(slot, nullptr);
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    // Writes the global managers file: the resource manager from `stream`,
    // every other global manager as its class writes itself, and the assets
    // it names; then loads the global managers from it as the player starts.
    void LoadGlobalManagers(const ResourceManagerStream& stream)
    {
        SerializedFileWriter writer;
        for (int slot = 0; slot < kFirstLevelManagerSlot; ++slot)
        {
            const ClassID classId = GetManagerContext().classIds[slot];
            if (classId == -1)
                continue;
            if (classId == ResourceManager::kClassID)
            {
                writer.AddObject(LocalIdOfSlot(slot), static_cast<int16_t>(classId), stream.Bytes());
                continue;
            }
            AddWrittenObject(writer, LocalIdOfSlot(slot), classId);
        }
        for (int32_t asset : {kLevelSetup, kMaterial, kTexture, kUnrelated})
            AddWrittenObject(writer, asset, EditorExtension::kClassID);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(kGlobalManagersPath)));
        ASSERT_EQ(PlayerLoadGlobalManagers(kGlobalManagersPath), "");
    }
    static void AddWrittenObject(SerializedFileWriter& writer, int32_t localId, ClassID classId)
    {
        Object* object = manager_test::Create(classId);
        ASSERT_NE(object, nullptr) << classId;
        writer.AddObject(localId, static_cast<int16_t>(classId), WriteObjectBody(*object));
        DeleteObject(object);
    }
    static int32_t LocalIdOfSlot(int slot) { return slot + 1; }
    InstanceID IdInFile(int32_t pathId) const { return m_Manager->InstanceIdFromPathAndPathId(kGlobalManagersPath, pathId); }

    TestSupport::TempDirectory m_Folder{"resource-manager-from-file"};
    PersistentManager* m_Manager = nullptr;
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
