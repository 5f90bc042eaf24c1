// The physics height field of a loaded heightmap, with the 3D physics
// module running: its size, its heights under a shape, its material bits,
// and the in-place refresh.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

namespace
{
class HeightmapPhysicsTest : public TerrainDataFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainDataFileTest::RegisterExtraClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        PhysicsManager::RegisterClassCallbacks();
        PhysicMaterial::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        for (PhysicsKitActor* actor : m_Actors)
            GetMainPhysicsScene()->ReleaseActor(*actor);
        TerrainDataFileTest::TearDown();
    }

    // A 33 x 33 slope rising along x, 2 units a sample step.
    static TerrainHeightmapLayout Slope()
    {
        TerrainHeightmapLayout layout;
        layout.width = layout.height = 33;
        layout.levels = 1;
        layout.errors = 5;
        layout.minMax = 10;
        layout.scale = Vector3f(2.0F, 64.0F, 3.0F);
        for (int x = 0; x < 33; ++x)
            for (int z = 0; z < 33; ++z)
                layout.heights.push_back(int16_t(x * 1000));
        return layout;
    }
    // The height under (x, z) of a static shape over the heightmap's field, and the hit's material.
    bool Probe(Heightmap& map, float x, float z, PhysicsKitRaycastHit& hit)
    {
        PhysicsKitShapeDesc shape;
        shape.type = kKitShapeHeightField;
        shape.heightField = map.GetHeightField();
        shape.rowScale = map.GetScale().x;
        shape.columnScale = map.GetScale().z;
        shape.heightScale = map.GetScale().y / 32766.0F;
        PhysicsKitActorDesc actor;
        actor.globalPose.position = Vector3f(0, 0, 0);
        actor.shapes.push_back(shape);
        PhysicsKitActor* made = GetMainPhysicsScene()->CreateActor(actor);
        if (made == nullptr)
            return false;
        m_Actors.push_back(made);
        const PhysicsKitRay down{Vector3f(x, 500.0F, z), Vector3f(0, -1, 0)};
        return GetMainPhysicsScene()->RaycastClosestShape(down, kKitAllShapes, hit, ~0U, 1000.0F, ~0U) != nullptr;
    }
    std::vector<PhysicsKitActor*> m_Actors;
};
} // namespace

TEST_F(HeightmapPhysicsTest, TheLoadedDataMakesAFieldOfWidthRowsAndHeightColumnsWithoutMaterialBits)
{
    TerrainHeightmapLayout layout = Slope();
    layout.width = 33;
    layout.height = 33;
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout));
    ASSERT_NE(terrain, nullptr);
    ASSERT_NE(GetMainPhysicsScene(), nullptr);
    Heightmap& map = terrain->GetHeightmap();
    PhysicsKitHeightField* field = map.GetHeightField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetRows(), 33u);
    EXPECT_EQ(field->GetColumns(), 33u);
    EXPECT_EQ(map.GetMaterialIndex(), 0u);
    PhysicsKitRaycastHit hit;
    ASSERT_TRUE(Probe(map, 21.0F, 40.0F, hit));
    EXPECT_NEAR(hit.worldImpact.y, map.GetInterpolatedHeight(21.0F / 64.0F, 40.0F / 96.0F), 1e-3F);
    EXPECT_EQ(hit.materialIndex, 0u);
    // A refresh reloads the same field in place; the shape over it still stands.
    map.UpdatePhysics();
    EXPECT_EQ(map.GetHeightField(), field);
    ASSERT_TRUE(Probe(map, 21.0F, 40.0F, hit));
    EXPECT_NEAR(hit.worldImpact.y, map.GetInterpolatedHeight(21.0F / 64.0F, 40.0F / 96.0F), 1e-3F);
}

TEST_F(HeightmapPhysicsTest, TheDefaultPhysicMaterialGoesIntoBothMaterialFieldsOfEverySample)
{
    PhysicMaterial& material = Make<PhysicMaterial>();
    material.SetName("Rock");
    TerrainHeightmapLayout layout = Slope();
    layout.materialPathId = 2;
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), "rock.assets", &material);
    DestroyObjectImmediate(&material);
    ASSERT_NE(terrain, nullptr);
    Heightmap& map = terrain->GetHeightmap();
    const uint32_t index = map.GetMaterialIndex();
    EXPECT_GT(index, 0u);
    // Both triangles of cell (2, 2): the first near its first sample, the second away from it.
    PhysicsKitRaycastHit hit;
    ASSERT_TRUE(Probe(map, 2.0F * 2.2F, 3.0F * 2.2F, hit));
    EXPECT_EQ(hit.faceID % 2, 0u);
    EXPECT_EQ(hit.materialIndex, index & 0x7F);
    ASSERT_TRUE(Probe(map, 2.0F * 2.8F, 3.0F * 2.8F, hit));
    EXPECT_EQ(hit.faceID % 2, 1u);
    EXPECT_EQ(hit.materialIndex, index & 0x7F);
}

TEST_F(HeightmapPhysicsTest, AFieldIsDroppedWithItsTerrainAndAnEmptyHeightmapMakesNone)
{
    TerrainHeightmapLayout empty;
    empty.width = empty.height = 0;
    empty.samples = 0;
    empty.errors = 0;
    empty.minMax = 0;
    TerrainData* flat = WriteAndLoad(FullTerrainBody(empty), "empty.assets");
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->GetHeightmap().GetHeightField(), nullptr);
    EXPECT_EQ(flat->GetHeightmap().GetInterpolatedHeight(0.5F, 0.5F), 0.0F);

    // Destroying the terrain drops its field: the kit refuses while a shape still stands on it.
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(Slope()), "slope.assets");
    ASSERT_NE(terrain, nullptr);
    PhysicsKitRaycastHit hit;
    ASSERT_TRUE(Probe(terrain->GetHeightmap(), 3.0F, 3.0F, hit));
    m_Log.Clear();
    DestroyObjectImmediate(terrain);
    EXPECT_TRUE(Logged("height field is still used by shapes"));
}
