// Heights under polygons from their detail triangles and from listed
// terrains (the terrain module's sampling through its interface, here a
// double that knows flat squares), on a mesh built from the tile-set writer.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/TestSupport/FlatTerrains.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
using namespace NavMeshTileSetWriter;

// One tile of one 10 x 10 square at height 0.5, with fan detail triangles.
class HeightQueryTest : public ManagerFixture
{
protected:
    void SetUp() override
    {
        StartEngine();
        NavTileSetLayout layout;
        NavSoupTile tile;
        NavSoupPolygon square;
        square.vertices = {{0, 0.5F, 0}, {0, 0.5F, 10}, {10, 0.5F, 10}, {10, 0.5F, 0}};
        tile.polygons = {square};
        tile.heightMesh = true;
        const std::vector<uint8_t> set = WriteNavTileSet(layout, std::vector<NavSoupTile>{tile});
        m_Mesh = createNavMesh();
        ASSERT_FALSE(dtFailed(m_Mesh->initFromTileSet(set.data(), static_cast<int>(set.size()))));
        m_Tile = m_Mesh->tileAtIndex(0);
        m_Polygon = &m_Tile->polygons[0];
    }
    void TearDown() override
    {
        destroyNavMesh(m_Mesh);
        for (Object* object : m_Objects)
            DeleteObject(object);
    }
    // An object the double treats as terrain data of the given size and height.
    InstanceID Terrain(float size, float height)
    {
        Object* object = manager_test::Create(EditorExtension::kClassID);
        m_Objects.push_back(object);
        m_Terrains.Add(object->GetInstanceID(), size, height);
        return object->GetInstanceID();
    }
    InstanceID NotTerrain()
    {
        Object* object = manager_test::Create(EditorExtension::kClassID);
        m_Objects.push_back(object);
        return object->GetInstanceID();
    }
    HeightmapData Entry(InstanceID id, Vector3f corner) { return HeightmapData{corner, PPtr<Object>(id)}; }

    float Height(HeightMeshQuery& query, float x, float y, float z, dtResult* result = nullptr)
    {
        const float position[3] = {x, y, z};
        float h = -99.0F;
        const dtResult r = query.GetHeight(m_Tile, m_Polygon, position, &h);
        if (result != nullptr)
            *result = r;
        return h;
    }

    FlatTerrains m_Terrains;
    dtNavMesh* m_Mesh = nullptr;
    const dtMeshTile* m_Tile = nullptr;
    const dtPolygon* m_Polygon = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(HeightQueryTest, AnEqualDistanceGoesToTheTerrainElseTheNearerSourceWins)
{
    DynamicArray<HeightmapData> list;
    list.PushBack(Entry(Terrain(20.0F, 1.5F), Vector3f(-5, 0, -5)));
    HeightMeshQuery query;
    query.Init(&list, 0.0F);
    // Probe 1.0: detail 0.5 and terrain 1.5 lie 0.5 away each.
    dtResult result = 0;
    EXPECT_EQ(Height(query, 2, 1.0F, 2, &result), 1.5F);
    EXPECT_EQ(result, kDtSuccess);
    // Probe 0.9: the detail height is nearer.
    EXPECT_EQ(Height(query, 2, 0.9F, 2), 0.5F);
    // Raised by the vertical range: 0.6 + 0.4 is the tie again.
    query.Init(&list, 0.4F);
    EXPECT_EQ(Height(query, 2, 0.6F, 2), 1.5F);
}

TEST_F(HeightQueryTest, OfTwoTerrainsTheNearerWinsAndTheFirstListedOnATie)
{
    const InstanceID low = Terrain(30.0F, 1.0F), high = Terrain(30.0F, 3.0F), other = Terrain(30.0F, 2.9F);
    DynamicArray<HeightmapData> list;
    list.PushBack(Entry(low, Vector3f(-5, 0, -5)));
    list.PushBack(Entry(high, Vector3f(-5, 0, -5)));
    HeightMeshQuery query;
    query.Init(&list, 0.0F);
    // Probe 2.0 lies 1.0 from both terrains: the first listed; the detail
    // height (0.5) is farther.
    EXPECT_EQ(Height(query, 20, 2.0F, 20), 1.0F);
    // Probe 2.8: the second is nearer.
    EXPECT_EQ(Height(query, 20, 2.8F, 20), 3.0F);
    list.PushBack(Entry(other, Vector3f(-5, 0, -5)));
    EXPECT_EQ(Height(query, 20, 2.92F, 20), 2.9F);
}

TEST_F(HeightQueryTest, EntriesThatAreNoTerrainOrMissAndNoModuleGiveOnlyDetailHeights)
{
    DynamicArray<HeightmapData> list;
    list.PushBack(Entry(NotTerrain(), Vector3f(-5, 0, -5)));
    list.PushBack(Entry(0, Vector3f(-5, 0, -5)));
    list.PushBack(Entry(Terrain(2.0F, 7.0F), Vector3f(100, 0, 100)));
    HeightMeshQuery query;
    query.Init(&list, 0.0F);
    EXPECT_EQ(Height(query, 2, 4.0F, 2), 0.5F);
    // Exactly under a detail edge (the fan's diagonal) and on the border.
    EXPECT_EQ(Height(query, 5, 4.0F, 5), 0.5F);
    EXPECT_EQ(Height(query, 10, 4.0F, 0), 0.5F);
    EXPECT_EQ(m_Terrains.samples, 9);
    // Outside the detail triangles and every terrain: failure, y kept.
    dtResult result = 0;
    EXPECT_EQ(Height(query, 30, 4.0F, 30, &result), 4.0F);
    EXPECT_EQ(result, kDtFailure);
    // Without a terrain module the list is not consulted at all.
    DynamicArray<HeightmapData> terrainOnly;
    terrainOnly.PushBack(Entry(Terrain(50.0F, 9.0F), Vector3f(-5, 0, -5)));
    query.Init(&terrainOnly, 0.0F);
    EXPECT_EQ(Height(query, 2, 8.0F, 2), 9.0F);
    ITerrainManager::Set(nullptr);
    EXPECT_EQ(Height(query, 2, 8.0F, 2), 0.5F);
    EXPECT_EQ(Height(query, 30, 8.0F, 30, &result), 8.0F);
    EXPECT_EQ(result, kDtFailure);
    ITerrainManager::Set(&m_Terrains);
}
