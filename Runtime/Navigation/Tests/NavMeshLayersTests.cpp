// The navigation layers among the global managers, and a scene's navigation
// settings naming the NavMesh asset of its file.
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/PathFinding/NavMeshTiles.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Navigation/TestSupport/NavManagersFileFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SceneFileWriter.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
// SetUp starts navigation but loads no layers. Tests that need them load the global managers
// themselves, since some first write a body with changed names or costs.
class NavLayersFile : public NavManagersFileFixture
{
protected:
    NavLayersFile() : NavManagersFileFixture("navmesh-layers") {}
    void SetUp() override { StartNavigation(); }
};
} // namespace

TEST_F(NavLayersFile, DefaultsLoadWithTheGlobalManagersAndOutOfRangeCostsAreReported)
{
    TestSupport::LogCapture log;
    LoadGlobalManagers(NavMeshLayers::kClassID, DefaultLayersBody());
    NavMeshLayers* layers = GetNavMeshLayers();
    ASSERT_NE(layers, nullptr);
    // The typed getter and the manager slot must give the same object, so code that goes through
    // either sees the loaded layers.
    EXPECT_EQ(layers, ManagerSlotAt(kNavMeshLayersSlot));
    EXPECT_EQ(log.Count(), 0u);
    struct Expected
    {
        int layer;
        const char* name;
        float cost;
        int editType;
    };
    // Layers 0 to 2 are the built-in ones. Of the user layers the first and the last are checked,
    // 3 and 31, which have no name and cost 1.
    for (const Expected& e : {Expected{0, "Default", 1.0F, 2}, Expected{1, "Not Walkable", 1.0F, 0},
                              Expected{2, "Jump", 2.0F, 2}, Expected{3, "", 1.0F, 3}, Expected{31, "", 1.0F, 3}})
    {
        EXPECT_EQ(layers->GetLayerCost(e.layer), e.cost) << e.layer;
        EXPECT_STREQ(layers->GetLayer(e.layer).name.c_str(), e.name) << e.layer;
        EXPECT_EQ(layers->GetLayer(e.layer).editType, e.editType) << e.layer;
    }
    // Valid indices run from 0 to 31, so 32 is the first one past the end. A bad index yields cost
    // 0 and an error instead of a read outside the array.
    for (int index : {32, -1, 1000})
    {
        // A new capture for each index keeps the count at one; a shared one would add up over the
        // loop.
        TestSupport::LogCapture bad;
        EXPECT_EQ(layers->GetLayerCost(index), 0.0F);
        ASSERT_EQ(bad.Count(), 1u) << index;
        EXPECT_EQ(bad.Entries()[0].message, "Index out of bounds");
        EXPECT_EQ(bad.Entries()[0].kind, kLogKindError);
    }
}

TEST_F(NavLayersFile, ChangedNamesAndCostsRoundTripThroughTheFile)
{
    Object* made = manager_test::Create(NavMeshLayers::kClassID);
    auto* layers = static_cast<NavMeshLayers*>(made);
    // The defaults have to come before the changes: they fill the layers the test leaves alone,
    // such as layer 1, whose name is checked at the end, and they would overwrite changes made
    // earlier.
    layers->ResetToDefaults();
    layers->GetLayer(2).cost = 3.5F;
    layers->GetLayer(7).name = "Water";
    layers->GetLayer(7).cost = 5.0F;
    // A name of another length moves everything stored after it. The last layer still reads back
    // correctly only if the reader stays in step through all the names before it.
    layers->GetLayer(31).name = "Last";
    // The body is a copy in bytes, so the object can be deleted before the managers are loaded.
    // What GetNavMeshLayers returns afterwards was built from those bytes.
    const std::vector<uint8_t> body = WriteObjectBody(*layers);
    DeleteObject(made);
    LoadGlobalManagers(NavMeshLayers::kClassID, body);
    NavMeshLayers* loaded = GetNavMeshLayers();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetLayerCost(2), 3.5F);
    EXPECT_EQ(loaded->GetLayerCost(7), 5.0F);
    EXPECT_STREQ(loaded->GetLayer(7).name.c_str(), "Water");
    EXPECT_STREQ(loaded->GetLayer(31).name.c_str(), "Last");
    EXPECT_STREQ(loaded->GetLayer(1).name.c_str(), "Not Walkable");
}

TEST_F(NavLayersFile, CostsThatAreNegativeOrNotFiniteAreReportedAndSearchesOverThemEnd)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInfinity = std::numeric_limits<float>::infinity();
    Object* made = manager_test::Create(NavMeshLayers::kClassID);
    auto* written = static_cast<NavMeshLayers*>(made);
    written->ResetToDefaults();
    struct Case
    {
        int layer;
        float cost;
        float loaded;
        const char* shown;
    };
    // The four invalid costs load as 1, and each has the text its message shows. The last two rows
    // mark the other side of the rule: 0 is the lowest cost allowed and 2.5 an ordinary one, so
    // both load unchanged and a null text means no message.
    const Case cases[] = {{3, kNaN, 1.0F, "nan"},      {4, -2.0F, 1.0F, "-2"}, {5, kInfinity, 1.0F, "inf"},
                          {6, -kInfinity, 1.0F, "-inf"}, {7, 0.0F, 0.0F, nullptr}, {8, 2.5F, 2.5F, nullptr}};
    // The costs go straight into the fields and are written as they stand, so it is the loading
    // that has to catch them.
    for (const Case& c : cases)
        written->GetLayer(c.layer).cost = c.cost;
    const std::vector<uint8_t> body = WriteObjectBody(*written);
    DeleteObject(made);

    TestSupport::LogCapture log;
    LoadGlobalManagers(NavMeshLayers::kClassID, body);
    NavMeshLayers* layers = GetNavMeshLayers();
    ASSERT_NE(layers, nullptr);
    std::vector<std::string> expected;
    for (const Case& c : cases)
    {
        EXPECT_EQ(layers->GetLayerCost(c.layer), c.loaded) << c.layer;
        if (c.shown != nullptr)
            expected.push_back("Navigation layer " + std::to_string(c.layer) + " has the invalid cost " + c.shown +
                               "; it must be a finite number of 0 or more. Using 1.");
    }
    // Comparing whole lists also fails on a missing, extra or reordered message. The cases are
    // sorted by layer, so the messages are expected in rising layer order, from "nan" for layer 3
    // to "-inf" for layer 6.
    EXPECT_EQ(log.Errors(), expected);
    // These messages carry the id of the layers object, so they can be traced to the object with
    // the bad cost.
    for (const auto& entry : log.Entries())
        EXPECT_EQ(entry.instanceId, layers->GetInstanceID());

    // Every search over the loaded costs ends, also towards a polygon it
    // cannot reach: a block of two rows of three squares and one square apart.
    using namespace NavMeshTileSetWriter;
    for (const Case& c : cases)
    {
        // Squares 0 to 5 fill x from 0 to 3 and z from 0 to 2. Square 6 covers x from 8 to 9 and
        // touches none of them, so no walk over edges leads to it.
        NavSoupTile tile;
        for (const std::pair<float, float>& corner : std::vector<std::pair<float, float>>{
                 {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {8, 0}})
        {
            const float x0 = corner.first, z0 = corner.second;
            NavSoupPolygon square;
            square.vertices = {{x0, 0, z0}, {x0, 0, z0 + 1}, {x0 + 1, 0, z0 + 1}, {x0 + 1, 0, z0}};
            // The whole tile uses the layer of the current case, so each step of the search is
            // weighed with the cost that was loaded for it.
            square.layer = static_cast<uint8_t>(c.layer);
            tile.polygons.push_back(square);
        }
        const std::vector<uint8_t> bytes = WriteNavTileSet(NavTileSetLayout(), {tile});
        dtNavMesh* mesh = createNavMesh();
        ASSERT_EQ(mesh->initFromTileSet(bytes.data(), static_cast<int>(bytes.size())), kDtSuccess);
        dtNavMeshQuery* query = createNavMeshQuery(mesh, 64);
        dtQueryFilter filter;
        // The filter takes its costs from the loaded layers, so what the search sees is the
        // replacement of an invalid cost and not the value in the file.
        for (int i = 0; i < NavMeshLayers::kLayerCount; ++i)
            filter.layerCosts[i] = layers->GetLayerCost(i);
        filter.layerMask = 0xFFFFFFFFu;
        const dtPolyId tileRef = mesh->tileRefOf(mesh->tileAtCell(0, 0, 0));
        const float start[3] = {0.5F, 0, 0.5F};
        const float end[3] = {8.5F, 0, 0.5F};
        // The tile's reference has polygon index 0 in its low bits, so it also names the first
        // square, which holds the start point. Setting the low bits to 6 names the seventh, the
        // square apart, which holds the end point.
        dtResult result = query->beginPathSearch(tileRef, tileRef | 6u, start, end, filter);
        // The loop allows at most 100 calls of up to 10 steps, far more than six reachable squares
        // need. A search that never settled, as one over negative costs could, would leave the
        // loop still in progress and fail the next check instead of hanging the test.
        for (int frame = 0; frame < 100 && (result & kDtInProgress) != 0; ++frame)
            result = query->stepPathSearch(10, nullptr);
        EXPECT_EQ(result, kDtSuccess) << c.layer;
        dtPolyId path[16];
        int count = 0;
        // The search ends normally although the goal is out of reach. The partial flag tells the
        // caller that the path stops short of the end polygon, and it still holds at least one
        // polygon.
        EXPECT_EQ(query->finishPathSearch(path, &count, 16), kDtSuccess | kDtPartialResult) << c.layer;
        EXPECT_GE(count, 1) << c.layer;
        // The query goes first, because it was created over the mesh and refers to it.
        destroyNavMeshQuery(query);
        destroyNavMesh(mesh);
    }
}

TEST_F(NavLayersFile, TheTypeTreeNamesBuiltInThenUserLayersAndFlagsWhatCannotBeEdited)
{
    Object* made = manager_test::Create(NavMeshLayers::kClassID);
    made->ResetToDefaults();
    const TypeTree tree = BuildObjectTree(*made, 0);
    EXPECT_EQ(tree.m_Type, "NavMeshLayers");
    // The 32 layers are separate named fields rather than an array, so their number is part of the
    // layout.
    ASSERT_EQ(tree.m_Children.size(), 32u);
    int i = 0;
    for (const TypeTree& layer : tree.m_Children)
    {
        // User layers count from 0 again after the three built-in ones: index 3 is "User Layer 0"
        // and index 31 is "User Layer 28".
        const std::string expected =
            i < 3 ? "Built-in Layer " + std::to_string(i) : "User Layer " + std::to_string(i - 3);
        EXPECT_EQ(std::string(layer.m_Name.c_str()), expected);
        EXPECT_EQ(layer.m_Type, "NavMeshLayerData");
        const TypeTree* name = layer.FindChild("name");
        const TypeTree* cost = layer.FindChild("cost");
        const TypeTree* editType = layer.FindChild("editType");
        ASSERT_TRUE(name != nullptr && cost != nullptr && editType != nullptr);
        EXPECT_EQ(name->m_Type, "string");
        EXPECT_EQ(cost->m_Type, "float");
        EXPECT_EQ(editType->m_Type, "int");
        // Both bits are required here; a test for a nonzero result would pass with just one of
        // them set.
        EXPECT_EQ(editType->m_MetaFlag & 0x11, 0x11);
        // Built-in names are fixed (edit bit 0 clear); only layer 1 fixes its cost.
        const bool nameLocked = i < 3, costLocked = i == 1;
        EXPECT_EQ((name->m_MetaFlag & 0x10) != 0, nameLocked) << i;
        EXPECT_EQ((cost->m_MetaFlag & 0x10) != 0, costLocked) << i;
        ++i;
    }
    DeleteObject(made);
}

TEST_F(NavLayersFile, SettingsRebuildTheirMeshOnWakingAndAnswerNothingWithoutOne)
{
    LoadGlobalManagers(NavMeshLayers::kClassID, DefaultLayersBody());
    using namespace NavMeshTileSetWriter;
    NavTileSetLayout layout;
    NavSoupConnection link;
    link.start = {2, 0, 2};
    link.end = {8, 0, 8};
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 1, 1, 2, [](float, float) { return 0.0F; });
    // The one tile gets one connection, which the test later finds as connection 0 of tile 0. Its
    // user id serves to tell one built runtime from the next.
    soup[0].connections = {link};
    const std::vector<uint8_t> bytes = WriteNavTileSet(layout, soup);

    auto* navMesh = static_cast<NavMesh*>(manager_test::Create(NavMesh::kClassID));
    navMesh->GetMeshData().Assign(bytes.data(), bytes.data() + bytes.size());
    auto* settings = static_cast<NavMeshSettings*>(manager_test::Create(NavMeshSettings::kClassID));
    auto* empty = static_cast<NavMeshSettings*>(manager_test::Create(NavMeshSettings::kClassID));
    settings->SetNavMesh(navMesh);
    // The scene file writer turns the settings' reference into one into the file.
    SceneFileWriter file;
    // The mesh is placed at path id 1, and the two settings follow as 2 and 3. The loads below
    // rely on these numbers.
    file.AddAt(1, file.Keep(*navMesh));
    file.Add(file.Keep(*settings));
    file.Add(file.Keep(*empty));
    ASSERT_TRUE(file.Write(m_Folder.File("level.assets")));

    TestSupport::LogCapture log;
    auto* loadedEmpty = dynamic_cast<NavMeshSettings*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("level.assets", 3)));
    ASSERT_NE(loadedEmpty, nullptr);
    EXPECT_EQ(loadedEmpty->GetRuntimeMesh(), nullptr);
    // Without a mesh the call reports false. The two calls after it return nothing, so what can be
    // checked is that they come back and that the log is still empty at the end of the test.
    EXPECT_FALSE(loadedEmpty->SetOffMeshUserID(1, 7));
    loadedEmpty->SetOffMeshCost(1, 2.0F);
    loadedEmpty->SetOffMeshActive(1, false);

    // The asset comes first and builds its runtime; the settings, woken
    // after it, build it again (a change made to the first is gone).
    auto* loadedMesh = dynamic_cast<NavMesh*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("level.assets", 1)));
    ASSERT_NE(loadedMesh, nullptr);
    ASSERT_NE(loadedMesh->GetRuntimeMesh(), nullptr);
    const dtPolyId stored = loadedMesh->GetRuntimeMesh()->offMeshRefOf(0, 0);
    // The id 55 is set on the runtime mesh and not in the stored tile bytes, so a rebuild from
    // those bytes loses it.
    ASSERT_EQ(loadedMesh->GetRuntimeMesh()->setOffMeshUserId(stored, 55), kDtSuccess);
    auto* loaded = dynamic_cast<NavMeshSettings*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("level.assets", 2)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetNavMeshInstanceID(), loadedMesh->GetInstanceID());
    // The 99 is neither the mark of 55 nor the expected 0, so a 0 afterwards was really written by
    // the call. The reference taken before the rebuild still names the same connection, as the
    // same bytes were built again.
    uint32_t rebuiltId = 99;
    ASSERT_EQ(loadedMesh->GetRuntimeMesh()->offMeshUserId(stored, &rebuiltId), kDtSuccess);
    EXPECT_EQ(rebuiltId, 0u);
    dtNavMesh* runtime = loaded->GetRuntimeMesh();
    ASSERT_NE(runtime, nullptr);
    // The settings hold no mesh of their own: they hand out the runtime of the asset they name.
    EXPECT_EQ(runtime, loadedMesh->GetRuntimeMesh());
    // The stored connection is reached through the settings.
    const dtPolyId connection = runtime->offMeshRefOf(0, 0);
    ASSERT_NE(connection, 0u);
    EXPECT_TRUE(loaded->SetOffMeshUserID(connection, 77));
    uint32_t userId = 0;
    EXPECT_EQ(runtime->offMeshUserId(connection, &userId), kDtSuccess);
    EXPECT_EQ(userId, 77u);
    // A reference that names no connection is refused with false and, as the next line shows,
    // without a log entry.
    EXPECT_FALSE(loaded->SetOffMeshUserID(connection + 1000, 77));
    EXPECT_EQ(log.Count(), 0u);
    DeleteObject(loaded);
    DeleteObject(loadedEmpty);
    DeleteObject(loadedMesh);
}

TEST_F(NavLayersFile, AScenesSettingsTakeSlot21AndASceneWithoutOneGetsSettingsThatNameNoMesh)
{
    LoadGlobalManagers(NavMeshLayers::kClassID, DefaultLayersBody());
    using namespace NavMeshTileSetWriter;
    NavTileSetLayout layout;
    const std::vector<uint8_t> bytes =
        WriteNavTileSet(layout, NavGridSoup(layout, 1, 1, 2, [](float, float) { return 0.0F; }));
    auto* navMesh = static_cast<NavMesh*>(manager_test::Create(NavMesh::kClassID));
    navMesh->GetMeshData().Assign(bytes.data(), bytes.data() + bytes.size());
    auto* settings = static_cast<NavMeshSettings*>(manager_test::Create(NavMeshSettings::kClassID));
    settings->SetNavMesh(navMesh);
    SceneFileWriter file;
    file.AddAt(1, file.Keep(*navMesh));
    file.Add(file.Keep(*settings));
    ASSERT_TRUE(file.Write(m_Folder.File("level0")));

    // The scene's objects read and woken, then its managers take their slots.
    auto* loaded = dynamic_cast<NavMeshSettings*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("level0", 2)));
    ASSERT_NE(loaded, nullptr);
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Loading the settings did not finish the job: this call puts the scene's managers into their
    // slots, and where a scene brought none it makes one, as the second call further down shows.
    AwakeManagersAfterLevelLoad(queue);
    EXPECT_EQ(ManagerSlotAt(kNavMeshSettingsSlot), loaded);
    EXPECT_EQ(GetNavMeshSettings(), loaded);
    EXPECT_NE(GetNavMeshSettings()->GetRuntimeMesh(), nullptr);

    // The next scene has none: its settings are made from code and name no mesh.
    auto* loadedMesh = dynamic_cast<NavMesh*>(ObjectFromInstanceId(loaded->GetNavMeshInstanceID()));
    // The mesh was looked up beforehand because this call destroys the settings that know its id.
    // The mesh is an asset and not a level manager, so it stays and the test deletes it at the
    // end.
    DestroyLevelManagers();
    EXPECT_EQ(ManagerSlotAt(kNavMeshSettingsSlot), nullptr);
    // The capture starts only now, so it covers the making of the default settings and nothing
    // from the first scene.
    TestSupport::LogCapture log;
    AwakeManagersAfterLevelLoad(queue);
    NavMeshSettings* made = GetNavMeshSettings();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, loaded);
    // Instance id 0 means that no mesh is named, which is why there is no runtime mesh either.
    EXPECT_EQ(made->GetNavMeshInstanceID(), 0);
    EXPECT_EQ(made->GetRuntimeMesh(), nullptr);
    EXPECT_EQ(log.Count(), 0u);
    DestroyLevelManagers();
    DeleteObject(loadedMesh);
}

TEST_F(NavLayersFile, TheSettingsDescribeTheirMeshAsAReference)
{
    Object* made = manager_test::Create(NavMeshSettings::kClassID);
    const TypeTree tree = BuildObjectTree(*made, 0);
    EXPECT_EQ(tree.m_Type, "NavMeshSettings");
    ASSERT_EQ(tree.m_Children.size(), 1u);
    const TypeTree* reference = tree.FindChild("m_NavMesh");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->m_Type, "PPtr<NavMesh>");
    // In the file a reference is a pair of integers, one for the file and one for the object in
    // it, and not the instance id used in memory.
    for (const char* child : {"m_FileID", "m_PathID"})
    {
        ASSERT_NE(reference->FindChild(child), nullptr) << child;
        EXPECT_EQ(reference->FindChild(child)->m_Type, "int");
        EXPECT_EQ(reference->FindChild(child)->m_MetaFlag & 1, 1);
    }
    // Settings that were just created name no mesh, so a tree can be built from them without any
    // asset loaded.
    EXPECT_EQ(static_cast<NavMeshSettings*>(made)->GetNavMeshInstanceID(), 0);
    DeleteObject(made);
}
