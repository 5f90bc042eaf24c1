// Carving obstacles in a scene: the manager's step restores the tiles their
// boxes touch from the asset's tile set and cuts the boxes out of them.
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Navigation/ObstacleCarver.h"
#include "Runtime/Navigation/PathFinding/NavAlloc.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include "Runtime/Navigation/TestSupport/NavSceneFixture.h"

namespace
{
using namespace NavMeshTileSetWriter;

// A test starts a mesh from tile set bytes, places carving obstacles and runs a frame, in which
// the carver rebuilds the touched tiles. It then looks at the runtime tiles and at the carver's
// lists of what it rebuilt last.
class NavCarvingTest : public NavSceneTest
{
protected:
    // May be called again within one test; the new mesh then takes the place of the former in the
    // scene. The carver is checked here because it does not exist before a mesh has been active.
    void Start(const std::vector<uint8_t>& bytes)
    {
        m_Mesh = &MakeNavMesh(bytes);
        ActivateScene(m_Mesh);
        ASSERT_NE(Manager().GetCarver(), nullptr);
    }
    // Carving and threshold are set while the object is inactive, so on activation it registers as
    // a carving obstacle straight away and does not pass through the crowd first.
    NavMeshObstacle& MakeCarving(const Vector3f& at, float threshold = 0.0F)
    {
        GameObject& gameObject = MakeGameObject("carving", false);
        TransformOf(gameObject).SetPosition(at);
        NavMeshObstacle& obstacle = AddComponent<NavMeshObstacle>(gameObject);
        obstacle.SetCarving(true);
        obstacle.SetMoveThreshold(threshold);
        gameObject.Activate();
        return obstacle;
    }
    dtNavMesh& Runtime() const { return *m_Mesh->GetRuntimeMesh(); }
    // A tile gets a new reference whenever it is taken out and put back, so comparing references
    // tells a rebuilt tile from an untouched one even when the polygons are the same.
    dtTileId TileRef(int slot) const { return Runtime().tileRefOf(Runtime().tileAtIndex(slot)); }
    // The slot must hold a tile: the header is read without a check.
    int PolygonCount(int slot) const { return Runtime().tileAtIndex(slot)->header->polygonCount; }
    // Distance from the point to the nearest walkable point within 3 units.
    float DistanceToSurface(const Vector3f& p) const
    {
        dtQueryFilter filter;
        // All costs 1 and all layers allowed, so a miss means that there is no surface, not that
        // the filter hid it.
        for (float& cost : filter.layerCosts)
            cost = 1.0F;
        filter.layerMask = ~0u;
        const float extents[3] = {3, 3, 3};
        dtPolyId ref = 0;
        Vector3f nearest;
        m_Mesh->GetRuntimeQuery()->findNearestPoly(p.GetPtr(), extents, filter, &ref, nearest.GetPtr());
        // No polygon within reach leaves the nearest point unset, so it is not read; 100 is larger
        // than any bound the tests compare with.
        if (ref == 0)
            return 100.0F;
        // Height is left out: the tests ask how wide the hole is, not how far the point lies above
        // the ground.
        return std::sqrt((nearest.x - p.x) * (nearest.x - p.x) + (nearest.z - p.z) * (nearest.z - p.z));
    }
    // Copied out, so the list can be compared with a plain vector and does not change with the
    // next frame.
    std::vector<int32_t> Slots() const
    {
        const DynamicArray<int32_t>& s = Manager().GetCarver()->LastRebuiltSlots();
        return std::vector<int32_t>(s.begin(), s.end());
    }
    // Runs parallel to Slots. 1 stands for a tile that was just restored, 2 for one with boxes to
    // cut, and it stays 2 when the cutting fails and the tile is left as baked.
    std::vector<int32_t> Classes() const
    {
        const DynamicArray<int32_t>& c = Manager().GetCarver()->LastRebuiltClasses();
        return std::vector<int32_t>(c.begin(), c.end());
    }
    NavMesh* m_Mesh = nullptr;
};

TEST_F(NavCarvingTest, ACarvingObstacleCutsItsBoxGrownByTheAgentRadiusOutOfItsTile)
{
    Start(GridBytes(2, 1));
    // The neighbour's reference before the carve, to show that carving one tile does not rebuild
    // the other.
    const dtTileId otherTile = TileRef(1);
    const uint32_t baked = static_cast<uint32_t>(PolygonCount(0));
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5));
    // Carving takes it out of the crowd.
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetCarveShapeIndex(), 0);
    // Adding the obstacle cuts nothing yet; the point is walkable until the manager's step in the
    // next frame.
    EXPECT_LT(DistanceToSurface(Vector3f(5, 0, 5)), 0.01F);
    Frame(1.0F / 30.0F);
    EXPECT_EQ(Slots(), std::vector<int32_t>{0});
    EXPECT_EQ(Classes(), std::vector<int32_t>{2});
    EXPECT_EQ(obstacle.GetChangeBits(), 0u);
    // The box of half extents 0.5 plus the agent radius 0.5: nothing walkable
    // within 1 of the centre along the axes.
    EXPECT_GT(DistanceToSurface(Vector3f(5, 0, 5)), 0.99F);
    // The hole spans x from 4 to 6, so a point at 6.2 must lie on the surface. Together with the
    // line above this bounds the hole from both sides.
    EXPECT_LT(DistanceToSurface(Vector3f(6.2F, 0, 5)), 0.01F);
    EXPECT_NE(static_cast<uint32_t>(PolygonCount(0)), baked);
    // Cutting a polygon can add corners; the pieces still have to keep to the six vertices the
    // test allows a polygon.
    for (int i = 0; i < PolygonCount(0); ++i)
        EXPECT_LE(Runtime().tileAtIndex(0)->polygons[i].vertexCount, 6);
    // The other tile keeps its data and references.
    EXPECT_EQ(TileRef(1), otherTile);
    // Nothing changed since: no rebuild.
    const dtTileId carved = TileRef(0);
    // A frame without any change must not rebuild the tile, or references held by agents and paths
    // would go stale for nothing.
    Frame(1.0F / 30.0F);
    EXPECT_EQ(TileRef(0), carved);
}

TEST_F(NavCarvingTest, MovingIntoTheNextTileRestoresTheOldOneAndCarvesTheNew)
{
    Start(GridBytes(2, 1));
    const int baked = PolygonCount(0);
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5));
    Frame(1.0F / 30.0F);
    const dtTileId carvedRef = TileRef(0);
    // Tiles are 10 wide, so this moves the box from the middle of tile 0 to the middle of tile 1.
    TransformOf(obstacle.GetGameObject()).SetPosition(Vector3f(15, 0, 5));
    Frame(1.0F / 30.0F);
    // Both tiles are handled in the same step: the one left behind is restored, class 1, and the
    // one entered is carved, class 2.
    EXPECT_EQ(Slots(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Classes(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(PolygonCount(0), baked);
    // Restoring gives the tile's polygons new references.
    EXPECT_NE(TileRef(0), carvedRef);
    EXPECT_LT(DistanceToSurface(Vector3f(5, 0, 5)), 0.01F);
    EXPECT_GT(DistanceToSurface(Vector3f(15, 0, 5)), 0.99F);
    // Switching it off brings the tile back too.
    obstacle.SetEnabled(false);
    // The shape is gone at once, but the tile stays carved until the next frame has restored it.
    EXPECT_EQ(Manager().GetCarver()->ShapeCount(), 0u);
    Frame(1.0F / 30.0F);
    EXPECT_EQ(Slots(), std::vector<int32_t>{1});
    EXPECT_EQ(Classes(), std::vector<int32_t>{1});
    EXPECT_LT(DistanceToSurface(Vector3f(15, 0, 5)), 0.01F);
}

TEST_F(NavCarvingTest, AMoveBelowTheThresholdKeepsTheCarvedTile)
{
    Start(GridBytes(2, 1));
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5), 0.5F);
    Frame(1.0F / 30.0F);
    const dtTileId carved = TileRef(0);
    // 0.4 from where it was carved, below the threshold of 0.5: the hole stays where it is.
    TransformOf(obstacle.GetGameObject()).SetPosition(Vector3f(5.4F, 0, 5));
    Frame(1.0F / 30.0F);
    EXPECT_EQ(TileRef(0), carved);
    // 0.6 from the carved place, though just 0.2 from the last one. The distance is taken from the
    // last carve, so this move rebuilds the tile.
    TransformOf(obstacle.GetGameObject()).SetPosition(Vector3f(5.6F, 0, 5));
    Frame(1.0F / 30.0F);
    EXPECT_NE(TileRef(0), carved);
}

TEST_F(NavCarvingTest, ATilesReachGrowsUpwardsByTheAgentRadiusButNotDownwards)
{
    Start(GridBytes(1, 1));
    const dtTileId baked = TileRef(0);
    // Half extents 0.5, 2, 0.5: from y - 2 to y + 2.
    NavMeshObstacle& below = MakeCarving(Vector3f(5, -2.3F, 5));
    Frame(1.0F / 30.0F);
    EXPECT_EQ(TileRef(0), baked) << "0.3 below the tile: not touched";
    below.SetEnabled(false);
    // A frame with the first obstacle off, so that the result below belongs to the second one
    // alone.
    Frame(1.0F / 30.0F);
    // The box spans y from 0.3 to 4.3; its lower end lies within the 0.5 that the reach grows
    // upwards.
    MakeCarving(Vector3f(5, 2.3F, 5));
    Frame(1.0F / 30.0F);
    EXPECT_EQ(Classes(), std::vector<int32_t>{2}) << "0.3 above the tile: within the radius";
}

TEST_F(NavCarvingTest, ShapesOverATileComeInTheirOwnOrderWhateverTheAddingOrder)
{
    Start(GridBytes(1, 1));
    std::vector<std::vector<float>> orders;
    // The same three obstacles are added forwards and then backwards; the gathered order must not
    // depend on it, or the same scene could be cut into different polygons.
    for (const bool reversed : {false, true})
    {
        std::vector<NavMeshObstacle*> made;
        const Vector3f places[3] = {Vector3f(7, 0, 2), Vector3f(3, 0, 8), Vector3f(3, 0, 2)};
        for (int i = 0; i < 3; ++i)
            made.push_back(&MakeCarving(places[reversed ? 2 - i : i]));
        Frame(1.0F / 30.0F);
        DynamicArray<int32_t> shapes(kMemTempAlloc);
        // The 10 x 10 tile with 1 to spare at the sides, so that all three boxes overlap it.
        const MinMaxBox tile(Vector3f(-1, -1, -1), Vector3f(11, 3, 11));
        Manager().GetCarver()->GatherTileShapes(tile, shapes);
        std::vector<float> order;
        for (size_t i = 0; i < shapes.Size(); ++i)
        {
            // The returned numbers index the carver's shapes, which follow the adding order.
            // Comparing positions instead makes the two rounds comparable.
            const Vector3f t = Manager().GetCarver()->ShapeAt(static_cast<size_t>(shapes[i])).matrix.GetPosition();
            order.push_back(t.x);
            order.push_back(t.z);
        }
        orders.push_back(order);
        // Takes this round's shapes out again, so the next round gathers just its own three.
        for (NavMeshObstacle* obstacle : made)
            obstacle->SetEnabled(false);
    }
    // Ordered by x, then by z: (3, 2), (3, 8), (7, 2).
    EXPECT_EQ(orders[0], (std::vector<float>{3, 2, 3, 8, 7, 2}));
    EXPECT_EQ(orders[1], orders[0]);
    // Equal places: the larger box first.
    CarveShape small{}, large{};
    small.extents = Vector3f(1, 1, 1);
    large.extents = Vector3f(2, 1, 1);
    EXPECT_TRUE(CarveShapeLess(large, small));
    EXPECT_FALSE(CarveShapeLess(small, large));
}

TEST_F(NavCarvingTest, TooManyPolygonsLogTheCountAndLeaveTheTileAsBaked)
{
    NavTileSetLayout layout;
    // The limit equals the 4 x 4 squares of the tile, so a cut that adds even one polygon goes
    // over it.
    layout.maxPolygons = 16;
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 1, 1, 4, [](float, float) { return 0.0F; });
    Start(WriteNavTileSet(layout, soup));
    ASSERT_EQ(PolygonCount(0), 16);
    TestSupport::LogCapture log;
    MakeCarving(Vector3f(5, 0, 5));
    Frame(1.0F / 30.0F);
    ASSERT_EQ(log.Errors().size(), 1u);
    // rfind with position 0 is a "starts with" check. The number that follows is left open because
    // it depends on how the box cuts the squares.
    EXPECT_EQ(log.Errors()[0].rfind("NavMesh carving failed. Too many polygons created (", 0), 0u) << log.Errors()[0];
    EXPECT_NE(log.Errors()[0].find(" where maximum is 16)"), std::string::npos) << log.Errors()[0];
    // The class says that a carve was attempted; that the tile is back as baked shows in the
    // polygon count and in the walkable centre.
    EXPECT_EQ(Classes(), std::vector<int32_t>{2});
    EXPECT_EQ(PolygonCount(0), 16);
    EXPECT_LT(DistanceToSurface(Vector3f(5, 0, 5)), 0.01F);
}

TEST_F(NavCarvingTest, AnObstacleSwitchedOffByTheLogOfAFailedCarveStillGivesItsTileBack)
{
    // Tile 0 of one square carves; tile 1 already holds the most polygons.
    NavTileSetLayout layout;
    layout.maxPolygons = 16;
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 2, 1, 4, [](float, float) { return 0.0F; });
    // Replaces the first tile's 16 squares by a single one, which leaves room under the limit for
    // the pieces of a cut.
    soup[0] = NavGridSoup(layout, 1, 1, 1, [](float, float) { return 0.0F; })[0];
    Start(WriteNavTileSet(layout, soup));
    NavMeshObstacle& early = MakeCarving(Vector3f(5, 0, 5));
    Frame(1.0F / 30.0F);
    ASSERT_GT(DistanceToSurface(Vector3f(5, 0, 5)), 0.99F);
    // Runs from inside the carver's step, when the error for tile 1 is logged. The carver thus
    // loses a shape while it is still working through its tiles.
    TestSupport::LogReaction reaction(kLogKindError, "", [&early] { early.SetEnabled(false); });
    TestSupport::LogCapture log;
    MakeCarving(Vector3f(15, 0, 5));
    Frame(1.0F / 30.0F);
    ASSERT_EQ(log.Errors().size(), 1u);
    // The shape still counted is the one whose carve failed.
    ASSERT_EQ(Manager().GetCarver()->ShapeCount(), 1u);
    // The switched-off obstacle's box waits for the next step, which restores its tile.
    Frame(1.0F / 30.0F);
    // Just tile 0: the failed tile is not tried again as long as its obstacle stays as it was.
    EXPECT_EQ(Slots(), std::vector<int32_t>{0});
    EXPECT_EQ(Classes(), std::vector<int32_t>{1});
    EXPECT_LT(DistanceToSurface(Vector3f(5, 0, 5)), 0.01F);
    // Nothing is left waiting, so the switched-off obstacle's box was used up by this one step.
    EXPECT_EQ(Manager().GetCarver()->DirtyCount(), 0u);
}

TEST_F(NavCarvingTest, AnUncarvedPolygonCopiesOnlyTheDetailVerticesItsTileHolds)
{
    // One detail vertex per polygon, the last polygon's sub-mesh claiming far more than the tile holds.
    NavTileSetLayout layout;
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 1, 1, 4, [](float, float) { return 0.0F; });
    soup[0].detail = NavDetailKind::CentreVertex;
    std::vector<uint8_t> tile = WriteNavTile(layout, soup[0]);
    dtTileHeader header;
    // Copied out rather than cast, since a byte vector gives no promise about the header's
    // alignment.
    std::memcpy(&header, tile.data(), sizeof(header));
    ASSERT_EQ(header.detailVertexCount, 16);
    // Sections lie one after another in the tile: header, 12-byte vertices, polygons, links, then
    // the detail sub-meshes.
    const size_t subMeshes = sizeof(dtTileHeader) + 12u * header.vertexCount + sizeof(dtPolygon) * header.polygonCount +
                             sizeof(dtPolyLink) * header.linkCapacity;
    // Sub-mesh 15 is the last of 16. The field named unused is the one read below as the number of
    // vertices that the sub-mesh has from firstVertex on.
    const size_t last = subMeshes + sizeof(dtDetailSubMesh) * 15 + offsetof(dtDetailSubMesh, unused);
    // 65535 vertices claimed where the whole tile holds 16; copying by the claim would read far
    // past the tile's data.
    const uint16_t claimed = 0xFFFF;
    std::memcpy(tile.data() + last, &claimed, sizeof(claimed));
    Start(WriteNavTileSet(layout, std::vector<NavTileSetEntry>{{NavTileRef(layout, 0), tile}}));
    MakeCarving(Vector3f(5, 0, 5));
    Frame(1.0F / 30.0F);
    ASSERT_EQ(Classes(), std::vector<int32_t>{2});
    const dtMeshTile* carved = Runtime().tileAtIndex(0);
    ASSERT_NE(carved->header, nullptr);
    // A changed count shows that the tile was really cut, so the checks below look at copied
    // polygons and not at the restored tile.
    EXPECT_NE(PolygonCount(0), 16);
    EXPECT_GT(DistanceToSurface(Vector3f(5, 0, 5)), 0.99F);
    // Every uncarved polygon keeps its one vertex: the damaged claim is cut to the one its tile held.
    EXPECT_LE(carved->header->detailVertexCount, 16);
    // Each sub-mesh's range, first vertex plus count, has to end within the vertices that the new
    // tile holds.
    for (int i = 0; i < carved->header->detailSubMeshCount; ++i)
        EXPECT_LE(carved->detailSubMeshes[i].firstVertex + carved->detailSubMeshes[i].unused,
                  static_cast<uint32_t>(carved->header->detailVertexCount));
}

TEST_F(NavCarvingTest, ATileTooWideToWeldOnIsLeftAsBakedWithAnError)
{
    // One tile 20000 units wide with 2 x 2 squares, which is where the 4 polygons expected below
    // come from.
    Start(GridBytes(1, 1, 20000.0F, 2));
    TestSupport::LogCapture log;
    MakeCarving(Vector3f(5000, 0, 5000));
    Frame(1.0F / 30.0F);
    // Compared as a whole list: exactly one error, and no second one from a later stage of the
    // carve.
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"NavMesh carving failed. The tile is too wide to carve"});
    EXPECT_EQ(PolygonCount(0), 4);
}

// A tile file whose vertex is not a number, or lies so far from its tile
// that its weld grid position passes the integers, is left as restored with
// an error instead of being carved with that vertex moved elsewhere.
TEST_F(NavCarvingTest, ATileWithAVertexOffItsWeldGridIsLeftAsBakedWithAnError)
{
    // The coordinate picks which float of the tile's first vertex is overwritten: 0 is x, 1 is the
    // height.
    struct Case
    {
        const char* name;
        int coordinate;
        float value;
    };
    const Case cases[] = {
        {"height not a number", 1, std::numeric_limits<float>::quiet_NaN()},
        {"far above", 1, 1e30F},
        {"far along x", 0, -1e12F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = GridBytes(1, 1);
        // The tile's first vertex follows the set's and the entry's heads and the tile header.
        const size_t firstVertex = 40 + 8 + sizeof(dtTileHeader);
        std::memcpy(&bytes[firstVertex + 4 * c.coordinate], &c.value, sizeof(float));
        // Each case needs a mesh of its own, because the damage is in the bytes it is made from.
        NavMesh& mesh = MakeNavMesh(bytes);
        ActivateScene(&mesh);
        // Read before the obstacle is added, so it is the count of the tile as loaded.
        const int baked = mesh.GetRuntimeMesh()->tileAtIndex(0)->header->polygonCount;
        TestSupport::LogCapture log;
        NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5));
        Frame(1.0F / 30.0F);
        EXPECT_EQ(log.Errors(),
                  std::vector<std::string>{"NavMesh carving failed. A tile vertex lies too far from its tile"});
        const dtMeshTile* tile = mesh.GetRuntimeMesh()->tileAtIndex(0);
        EXPECT_EQ(tile->header->polygonCount, baked);
        // The restored vertex, bit for bit (a NaN equals nothing).
        EXPECT_EQ(std::memcmp(&tile->vertices[c.coordinate], &c.value, sizeof(float)), 0);
        // The obstacle goes first, then the scene lets go of the mesh, and then the mesh itself is
        // destroyed, so it is no longer the active one when it goes.
        DestroyObjectImmediate(&obstacle.GetGameObject());
        ActivateScene(nullptr);
        DestroyObjectImmediate(&mesh);
    }
}

TEST_F(NavCarvingTest, CarvedEdgesOnTheBorderLinkToTheNeighbourAndAgentsWalkAroundTheHole)
{
    Start(GridBytes(2, 1));
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(9, 0, 5));
    // Scaled by 2 the half extent is 1, and with the radius 1.5, so the hole spans x from 7.5 to
    // 10.5. It crosses the border at x = 10, which is why both tiles are carved.
    TransformOf(obstacle.GetGameObject()).SetLocalScale(Vector3f(2, 1, 2));
    Frame(1.0F / 30.0F);
    EXPECT_EQ(Classes(), (std::vector<int32_t>{2, 2}));
    // Border codes on the +x side of the carved tile.
    const dtMeshTile* tile = Runtime().tileAtIndex(0);
    // Counts the edges marked as border on side 0; the comparison adds 0 or 1. With none, the
    // carved tile would have nothing to link to its neighbour.
    int borders = 0;
    for (int i = 0; i < tile->header->polygonCount; ++i)
        for (int e = 0; e < tile->polygons[i].vertexCount; ++e)
            borders += tile->polygons[i].neighbours[e] == (kDtBorderEdge | 0);
    EXPECT_GT(borders, 0);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 5));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    // The straight way leads through the hole and over the border, so the agent arrives only if
    // the two rebuilt tiles are linked beside it.
    ASSERT_TRUE(agent.SetDestination(Vector3f(18, 0, 5)));
    float closest = 100.0F;
    for (int frame = 0; frame < 300; ++frame)
    {
        Frame(1.0F / 30.0F);
        const Vector3f p = PositionOf(agent);
        // The larger of the x and z offsets, since the obstacle is a square box: a value above 1
        // means outside the box of half extent 1.
        closest = std::min(closest, std::max(std::fabs(p.x - 9.0F), std::fabs(p.z - 5.0F)));
    }
    EXPECT_GT(PositionOf(agent).x, 17.5F);
    // The bound is the obstacle's own half extent, not the 1.5 of the hole; the agent's centre
    // never entered the obstacle itself.
    EXPECT_GT(closest, 1.0F);
}

TEST_F(NavCarvingTest, ACarvingObstacleStandsInTheCrowdOnceAMeshBecomesActive)
{
    Start(GridBytes(1, 1));
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5));
    EXPECT_EQ(obstacle.GetCrowdHandle(), -1);
    // The same mesh activated again. The obstacle now gets a cylinder although it carves, and it
    // is marked for carving anew.
    ActivateScene(m_Mesh);
    EXPECT_NE(obstacle.GetCrowdHandle(), -1);
    EXPECT_EQ(obstacle.GetChangeBits() & NavMeshObstacle::kCarveNeeded, NavMeshObstacle::kCarveNeeded);
}

TEST_F(NavCarvingTest, ACarvingObstacleEnabledBeforeTheFirstMeshCarvesOnceTheMeshArrives)
{
    m_Mesh = &MakeNavMesh(GridBytes(1, 1));
    // Nothing can take the shape yet, so the obstacle has to wait without one, which shows as
    // index -1 below.
    ASSERT_EQ(Manager().GetCarver(), nullptr);
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5));
    EXPECT_EQ(obstacle.GetCarveShapeIndex(), -1);
    ActivateScene(m_Mesh);
    ASSERT_NE(Manager().GetCarver(), nullptr);
    // Activating the mesh registers the waiting obstacle; it did not have to be switched off and
    // on for that.
    EXPECT_EQ(obstacle.GetCarveShapeIndex(), 0);
    EXPECT_EQ(Manager().GetCarver()->ShapeCount(), 1u);
    Frame(1.0F / 30.0F);
    EXPECT_EQ(Classes(), std::vector<int32_t>{2});
    EXPECT_GT(DistanceToSurface(Vector3f(5, 0, 5)), 0.99F);
    // A second mesh activation does not register it twice.
    ActivateScene(m_Mesh);
    EXPECT_EQ(Manager().GetCarver()->ShapeCount(), 1u);
    // Switching it off gives the tile back.
    obstacle.SetEnabled(false);
    EXPECT_EQ(Manager().GetCarver()->ShapeCount(), 0u);
    Frame(1.0F / 30.0F);
    EXPECT_LT(DistanceToSurface(Vector3f(5, 0, 5)), 0.01F);
}

TEST_F(NavCarvingTest, AnAgentOnARunTimeLinkOfACarvedTileGetsTheRemadeConnection)
{
    Start(GridBytes(2, 1));
    OffMeshLink& link = MakeLinkBetween(Vector3f(2, 0, 2), Vector3f(2, 0, 8));
    // Lets the manager connect the link before its reference is read.
    Frame(1.0F / 30.0F);
    const dtPolyId before = link.GetConnection();
    ASSERT_NE(before, 0u);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 3));
    // Puts the agent on the link by hand, without having to walk it there.
    agent.SetCurrentLinkRef(before);
    // The hole spans x from 6 to 8, clear of the link and the agent at x = 2, so the connection
    // can be made again on the carved tile.
    MakeCarving(Vector3f(7, 0, 5));
    // No time passes, but the step still carves. The agent cannot travel along the link, so a
    // changed reference comes from the rebuild alone.
    Frame(0.0F);
    EXPECT_EQ(Classes(), std::vector<int32_t>{2});
    ASSERT_NE(link.GetConnection(), 0u);
    EXPECT_NE(link.GetConnection(), before);
    // The old reference names a polygon of the tile that was taken out. The agent must be handed
    // the new one, or it would lose its link halfway across.
    EXPECT_EQ(agent.GetCurrentLinkRef(), link.GetConnection());
}

TEST_F(NavCarvingTest, AnAgentOnAStoredConnectionOfACarvedTileGetsItsNewReference)
{
    // The callback edits the tile before it is written, so this connection is part of the tile's
    // data and not made by a component at run time.
    Start(GridBytes(2, 1, 10.0F, 4, 0.5F, [](std::vector<NavSoupTile>& soup) {
        NavSoupConnection connection;
        connection.start = {2, 0, 2};
        connection.end = {2, 0, 8};
        connection.bidirectional = true;
        soup[0].connections.push_back(connection);
    }));
    const dtPolyId stored = Runtime().offMeshRefOf(0, 0);
    ASSERT_NE(stored, 0u);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(2, 0, 3));
    agent.SetCurrentLinkRef(stored);
    MakeCarving(Vector3f(7, 0, 5));
    Frame(0.0F);
    EXPECT_EQ(Classes(), std::vector<int32_t>{2});
    // Looked up by slot and position in the tile, which stay the same while the reference changes.
    const dtPolyId renewed = Runtime().offMeshRefOf(0, 0);
    EXPECT_NE(renewed, stored);
    EXPECT_EQ(agent.GetCurrentLinkRef(), renewed);
    // One connection before and one after: the rebuild carries it over without dropping or
    // doubling it.
    EXPECT_EQ(Runtime().tileAtIndex(0)->header->offMeshCount, 1);
}

TEST_F(NavCarvingTest, StoredConnectionsKeepWhatTheirLinksSetThroughEveryRebuildOfTheirTile)
{
    Start(GridBytes(2, 1, 10.0F, 4, 0.5F, [](std::vector<NavSoupTile>& soup) {
        NavSoupConnection connection;
        connection.start = {2, 0, 2};
        connection.end = {2, 0, 8};
        // As a mask layer 3 is 1 << 3 = 8, the value looked for whenever the link lets go of the
        // connection.
        connection.layer = 3;
        soup[0].connections.push_back(connection);
    }));
    // A loaded link that the bake made the connection for: switched off, with its own cost.
    GameObject& holder = MakeGameObject("baked", false);
    OffMeshLink& link = AddComponent<OffMeshLink>(holder);
    link.SetStart(&TransformOf(MakeGameObject("from")));
    link.SetEnd(&TransformOf(MakeGameObject("to")));
    // Given a reference before activation, the link takes over the stored connection, as it would
    // after loading.
    link.m_DtPolyRef = Runtime().offMeshRefOf(0, 0);
    link.m_CostOverride = 4.0F;
    // Not activated shows in the mesh as a layer mask of 0, which no filter can match.
    link.m_Activated = false;
    holder.Activate();
    // Looks the connection up afresh at each call, because its reference changes with each
    // rebuild. Mask, cost and owner are what the link wrote into the runtime tile; the asset's
    // tile, from which a rebuild starts, does not have them.
    const auto expectAsTheLinkSetIt = [&](const char* when) {
        const dtOffMeshRecord* record = nullptr;
        const dtPolygon* polygon = nullptr;
        ASSERT_TRUE(Runtime().offMeshRecordOfRef(Runtime().offMeshRefOf(0, 0), &record, &polygon)) << when;
        EXPECT_EQ(polygon->layerMask, 0u) << when;
        EXPECT_EQ(record->costOverride, 4.0F) << when;
        EXPECT_EQ(record->userId, static_cast<uint32_t>(link.GetInstanceID())) << when;
    };
    expectAsTheLinkSetIt("loaded");
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(7, 0, 5));
    Frame(0.0F);
    ASSERT_EQ(Classes(), std::vector<int32_t>{2});
    expectAsTheLinkSetIt("carved");
    // The component still reaches its connection under the tile's new references.
    const auto storedMask = [&] {
        const dtPolygon* polygon = nullptr;
        EXPECT_TRUE(Runtime().offMeshRecordOfRef(Runtime().offMeshRefOf(0, 0), nullptr, &polygon));
        return polygon != nullptr ? polygon->layerMask : 0xDEADu;
    };
    // Writing the field does not touch the mesh. It is switching the link off that writes, and
    // that gives the connection its own layer bit back.
    link.m_Activated = true;
    link.SetEnabled(false);
    EXPECT_EQ(storedMask(), 1u << 3) << "disabled after the carve";
    // Enabled again while not activated, the link writes its mask of 0, its cost and its id once
    // more.
    link.m_Activated = false;
    link.SetEnabled(true);
    expectAsTheLinkSetIt("enabled after the carve");
    // With the last box gone the tile is restored without a cut, class 1. That is the second way a
    // tile is rebuilt, and it must keep the link's settings as well.
    DestroyObjectImmediate(&obstacle.GetGameObject());
    Frame(0.0F);
    ASSERT_EQ(Classes(), std::vector<int32_t>{1});
    expectAsTheLinkSetIt("restored");
    link.m_Activated = true;
    link.SetEnabled(false);
    EXPECT_EQ(storedMask(), 1u << 3) << "disabled after the restore";
}

TEST_F(NavCarvingTest, AnAgentSwitchedOffByTheLogOfAFailedCarveLeavesTheLinkToTheAgentOnIt)
{
    // Both numbers are positions in the agents array below, which are also the agents' indices
    // with the manager.
    struct Case
    {
        int onLink;
        int switchedOff;
    };
    // The agent on the link itself goes, or one before it, or one after it. Removing an earlier
    // agent may shift the others in the manager's list, so a position remembered from before the
    // removal could name the wrong agent.
    const Case cases[] = {{1, 1}, {0, 0}, {2, 0}, {2, 1}, {0, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE("on the link " + std::to_string(c.onLink) + ", switched off " + std::to_string(c.switchedOff));
        // Tile 0 of one square holds the link and the agents and carves; tile 1
        // already holds the most polygons, so carving it fails with a logged error.
        NavTileSetLayout layout;
        layout.maxPolygons = 16;
        std::vector<NavSoupTile> soup = NavGridSoup(layout, 2, 1, 4, [](float, float) { return 0.0F; });
        soup[0] = NavGridSoup(layout, 1, 1, 1, [](float, float) { return 0.0F; })[0];
        Start(WriteNavTileSet(layout, soup));
        OffMeshLink& link = MakeLinkBetween(Vector3f(2, 0, 2), Vector3f(2, 0, 8));
        Frame(1.0F / 30.0F);
        const dtPolyId before = link.GetConnection();
        ASSERT_NE(before, 0u);
        NavMeshAgent* agents[3] = {&MakeAt<NavMeshAgent>("a", Vector3f(3, 0, 3)),
                                   &MakeAt<NavMeshAgent>("b", Vector3f(4, 0, 6)),
                                   &MakeAt<NavMeshAgent>("c", Vector3f(6, 0, 4))};
        for (int i = 0; i < 3; ++i)
        {
            // Holds in later cases too, because the end of the loop switches off the agents of the
            // case before.
            ASSERT_EQ(agents[i]->GetManagerIndex(), i);
            ASSERT_NE(agents[i]->GetCrowdHandle(), -1);
        }
        agents[c.onLink]->SetCurrentLinkRef(before);
        NavMeshAgent* off = agents[c.switchedOff];
        // Runs inside the step, when the carve of tile 1 fails, while agents on links of rebuilt
        // tiles still have to get their new references.
        TestSupport::LogReaction reaction(kLogKindError, "", [off] { off->SetEnabled(false); });
        TestSupport::LogCapture log;
        // Cuts tile 0 from 7 to 9 on both axes, clear of the link and of all three agents.
        NavMeshObstacle& carves = MakeCarving(Vector3f(8, 0, 8));
        NavMeshObstacle& fails = MakeCarving(Vector3f(15, 0, 5));
        Frame(0.0F);
        ASSERT_EQ(Slots(), (std::vector<int32_t>{0, 1}));
        ASSERT_EQ(log.CountErrorsStartingWith("NavMesh carving failed. Too many polygons"), 1u);
        ASSERT_EQ(off->GetManagerIndex(), -1);
        ASSERT_NE(link.GetConnection(), 0u);
        EXPECT_NE(link.GetConnection(), before);
        for (int i = 0; i < 3; ++i)
        {
            if (i == c.switchedOff)
                continue;
            // An agent that was not on the link must still hold 0: the new reference may not land
            // on a neighbour in the list.
            const dtPolyId expected = i == c.onLink ? link.GetConnection() : 0;
            EXPECT_EQ(agents[i]->GetCurrentLinkRef(), expected) << "agent " << i;
        }
        // Everything is switched off, so the next case starts with free indices and no shapes.
        carves.SetEnabled(false);
        fails.SetEnabled(false);
        for (NavMeshAgent* agent : agents)
            agent->SetEnabled(false);
        link.SetEnabled(false);
    }
}

TEST_F(NavCarvingTest, ALinkDestroyedByTheLogOfAFailedCarveGivesItsAgentNoOtherPolygon)
{
    // As above: tile 0 of one square carves, tile 1 fails with a logged error.
    NavTileSetLayout layout;
    layout.maxPolygons = 16;
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 2, 1, 4, [](float, float) { return 0.0F; });
    soup[0] = NavGridSoup(layout, 1, 1, 1, [](float, float) { return 0.0F; })[0];
    Start(WriteNavTileSet(layout, soup));
    OffMeshLink& link = MakeLinkBetween(Vector3f(2, 0, 2), Vector3f(2, 0, 8));
    Frame(1.0F / 30.0F);
    const dtPolyId before = link.GetConnection();
    ASSERT_NE(before, 0u);
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(3, 0, 3));
    agent.SetCurrentLinkRef(before);
    // Taken while the link is alive; the reaction needs the object and not the component's
    // reference.
    GameObject* holder = &link.GetGameObject();
    // Destroys the link in the middle of the step, after its tile was chosen for a rebuild but
    // before the step has ended.
    TestSupport::LogReaction reaction(kLogKindError, "", [holder] { DestroyObjectImmediate(holder); });
    MakeCarving(Vector3f(8, 0, 8));
    MakeCarving(Vector3f(15, 0, 5));
    Frame(0.0F);
    ASSERT_EQ(Slots(), (std::vector<int32_t>{0, 1}));
    // The link is gone from the manager, so there is no new reference to hand to the agent.
    ASSERT_EQ(Manager().OffMeshLinkCount(), 0u);
    // Its connection is gone with it: the agent keeps the reference it had.
    EXPECT_EQ(agent.GetCurrentLinkRef(), before);
}

TEST_F(NavCarvingTest, EveryAgentIsPutBackOnACarvedTileWhenTheLogSwitchesOneOffMeanwhile)
{
    Start(GridBytes(2, 1));
    // Far off the mesh: it stays out of the crowd and warns whenever it is asked to join.
    NavMeshAgent& far = MakeAt<NavMeshAgent>("far", Vector3f(50, 0, 50));
    ASSERT_EQ(far.GetCrowdHandle(), -1);
    NavMeshAgent& first = MakeAt<NavMeshAgent>("first", Vector3f(3, 0, 3));
    NavMeshAgent& last = MakeAt<NavMeshAgent>("last", Vector3f(4, 0, 6));
    // Far was made first and holds index 0, so it is asked to join before the other two. Its
    // removal then happens while they are still waiting to be put back.
    ASSERT_EQ(last.GetManagerIndex(), 2);
    // Far warns when the rebuilt tile makes the manager place the agents again, and this switches
    // it off in the middle of that pass.
    TestSupport::LogReaction reaction(kLogKindWarning, "", [&far] { far.SetEnabled(false); });
    TestSupport::LogCapture log;
    const dtTileId baked = TileRef(0);
    MakeCarving(Vector3f(7, 0, 5));
    Frame(0.0F);
    ASSERT_NE(TileRef(0), baked);
    ASSERT_EQ(far.GetManagerIndex(), -1);
    // One warning: after being switched off, far is not asked again.
    EXPECT_EQ(log.CountContaining("Failed to create agent because it is not close enough to the NavMesh"), 1u);
    // Each agent stands on a polygon of the tile as it is now.
    for (NavMeshAgent* agent : {&first, &last})
    {
        ASSERT_NE(agent->GetCrowdHandle(), -1);
        // The first polygon of the member's route is the one it stands on. A member skipped in the
        // pass would still name a polygon of the old tile, whose reference is no longer valid.
        const dtPolyId on = Manager().GetCrowd()->GetMember(agent->GetCrowdHandle()).route.First();
        EXPECT_TRUE(Runtime().isPolyRefValid(on)) << agent->GetGameObject().GetName();
    }
}

TEST_F(NavCarvingTest, AMeshTakenAwayByTheLogOfAFailedCarveStopsTheStep)
{
    // Both tiles hold the most polygons; the box reaches over both.
    NavTileSetLayout layout;
    layout.maxPolygons = 16;
    Start(WriteNavTileSet(layout, NavGridSoup(layout, 2, 1, 4, [](float, float) { return 0.0F; })));
    NavMeshAgent& agent = MakeAt<NavMeshAgent>("agent", Vector3f(3, 0, 3));
    ASSERT_NE(agent.GetCrowdHandle(), -1);
    NavMesh* mesh = m_Mesh;
    // Destroys the runtime mesh from inside the step, when the first tile's failure is logged; the
    // carver must not touch the second tile after that.
    TestSupport::LogReaction reaction(kLogKindError, "", [mesh] { mesh->DestroyRuntime(); });
    TestSupport::LogCapture log;
    // The box grown by the radius spans x from 9 to 11, on both sides of the border at 10.
    MakeCarving(Vector3f(10, 0, 5));
    Frame(1.0F / 30.0F);
    // Both tiles would fail, so a single error shows that the step stopped after the first.
    EXPECT_EQ(log.CountErrorsStartingWith("NavMesh carving failed."), 1u);
    EXPECT_EQ(m_Mesh->GetRuntimeMesh(), nullptr);
    EXPECT_EQ(Manager().GetCrowdQuery(), nullptr);
    EXPECT_EQ(agent.GetCrowdHandle(), -1);
    // The agent has left the crowd but is still registered, ready for another mesh.
    EXPECT_EQ(agent.GetManagerIndex(), 0);
    // A further frame without a runtime mesh has to run through although the obstacle is still
    // there.
    Frame(1.0F / 30.0F);
}

TEST_F(NavCarvingTest, ConnectionsOnTheTilesOwnVerticesKeepTheirEndsWhenTheTileIsCarved)
{
    // One square tile with three stored connections between its corners,
    // their ends written on the square's own vertices, so the tile holds
    // fewer vertices than two per connection.
    NavTileSetLayout layout;
    std::vector<NavSoupTile> soup = NavGridSoup(layout, 1, 1, 1, [](float, float) { return 0.0F; });
    // Written once without connections, to learn where the square's four corners lie in the vertex
    // list.
    std::vector<uint8_t> tile = WriteNavTile(layout, soup[0]);
    dtTileHeader header;
    std::memcpy(&header, tile.data(), sizeof(header));
    const int ground = header.vertexCount;
    ASSERT_EQ(ground, 4);
    // Reads from the tile as it is at the time of the call. The corners stay the first four
    // vertices through all the edits below, so it can still be used after the carve.
    const auto cornerOf = [&](int index) {
        Vector3f v;
        std::memcpy(&v, tile.data() + sizeof(dtTileHeader) + 12 * index, sizeof(v));
        return v;
    };
    for (int k = 0; k < 3; ++k)
    {
        NavSoupConnection connection;
        // Connection k runs from corner k to corner k + 1: 0 to 1, 1 to 2 and 2 to 3.
        const Vector3f a = cornerOf(k), b = cornerOf(k + 1);
        connection.start = {a.x, a.y, a.z};
        connection.end = {b.x, b.y, b.z};
        soup[0].connections.push_back(connection);
    }
    tile = WriteNavTile(layout, soup[0]);
    std::memcpy(&header, tile.data(), sizeof(header));
    ASSERT_EQ(header.offMeshCount, 3);
    const size_t vertices = sizeof(dtTileHeader);
    const size_t polygons = vertices + 12 * static_cast<size_t>(header.vertexCount);
    for (int k = 0; k < 3; ++k)
    {
        // Points the connection at the corners in place of the end vertices written for it.
        const uint16_t ends[2] = {static_cast<uint16_t>(k), static_cast<uint16_t>(k + 1)};
        // A polygon takes 36 bytes, with its vertex indices from byte 4 on. This is done before
        // the erase below, while the polygons still lie at the offset worked out above.
        std::memcpy(tile.data() + polygons + 36 * static_cast<size_t>(header.firstOffMeshPolygon + k) + 4, ends,
                    sizeof(ends));
    }
    // Removes the connections' end vertices, which nothing names any more. The later sections move
    // up, and the header must then give the smaller count or they would be read from the wrong
    // place.
    tile.erase(tile.begin() + static_cast<std::ptrdiff_t>(vertices + 12 * ground),
               tile.begin() + static_cast<std::ptrdiff_t>(polygons));
    header.vertexCount = ground;
    std::memcpy(tile.data(), &header, sizeof(header));
    NavTileSetEntry entry;
    entry.ref = NavTileRef(layout, 0);
    entry.data = tile;
    Start(WriteNavTileSet(layout, std::vector<NavTileSetEntry>{entry}));

    MakeCarving(Vector3f(5, 0, 5));
    Frame(1.0F / 30.0F);
    ASSERT_EQ(Classes(), std::vector<int32_t>{2});
    const dtMeshTile* carved = Runtime().tileAtIndex(0);
    ASSERT_EQ(carved->header->offMeshCount, 3);
    // More than one ground polygon shows that the single square was cut.
    EXPECT_GT(carved->header->firstOffMeshPolygon, 1);
    for (int k = 0; k < 3; ++k)
    {
        const dtPolygon& connection = carved->polygons[carved->header->firstOffMeshPolygon + k];
        for (int e = 0; e < 2; ++e)
        {
            const float* v = &carved->vertices[3 * connection.vertices[e]];
            // The ends must match bit by bit as floats: they are carried over, not rounded to the
            // carver's grid.
            const Vector3f corner = cornerOf(k + e);
            EXPECT_EQ(Vector3f(v[0], v[1], v[2]), corner) << "connection " << k << " end " << e;
        }
    }
}
} // namespace

namespace
{
// Serves the navigation runtime from the memory manager, recording the size
// of each request; the request numbered refuseAt comes back null.
class CarvingTestsCountingAllocator
{
public:
    explicit CarvingTestsCountingAllocator(int refuseAt) : m_RefuseAt(refuseAt) { dtSetAllocatorFunctions(&m_Functions); }
    ~CarvingTestsCountingAllocator() { dtSetAllocatorFunctions(nullptr); }
    // Not copied, because the function table holds the address of this object.
    CarvingTestsCountingAllocator(const CarvingTestsCountingAllocator&) = delete;
    CarvingTestsCountingAllocator& operator=(const CarvingTestsCountingAllocator&) = delete;
    // Sizes in the order of the requests, a refused one included, so a position in here can be
    // used as refuseAt in a second run.
    std::vector<size_t> sizes;

private:
    static void* Allocate(size_t size, void* user)
    {
        auto& self = *static_cast<CarvingTestsCountingAllocator*>(user);
        self.sizes.push_back(size);
        // The request just recorded has index size - 1. A refuseAt of -1 matches none, which makes
        // the class a plain recorder.
        if (static_cast<int>(self.sizes.size()) - 1 == self.m_RefuseAt)
            return nullptr;
        return AllocateWithLabel(size, 16, kMemNavigation, kAllocateOptionNone, "", __LINE__);
    }
    static void* Reallocate(void* block, size_t size, void* user)
    {
        auto& self = *static_cast<CarvingTestsCountingAllocator*>(user);
        self.sizes.push_back(size);
        // Counted in the same sequence as allocations. The old block is not freed on refusal, so
        // it still belongs to the caller.
        if (static_cast<int>(self.sizes.size()) - 1 == self.m_RefuseAt)
            return nullptr;
        return ReallocateWithLabel(block, size, 16, kMemNavigation, kAllocateOptionNone, "", __LINE__);
    }
    static void Free(void* block, void*) { FreeWithLabel(block, kMemNavigation); }
    int m_RefuseAt;
    dtAllocatorFunctions m_Functions = {Allocate, Reallocate, Free, this};
};
} // namespace

// The carved tile goes back into the mesh last; when the mesh cannot take it
// (its link table cannot be made) the failure is logged and the slot stays
// empty rather than holding a tile without links.
TEST_F(NavCarvingTest, ACarvedTileTheMeshCannotTakeBackIsReported)
{
    Start(GridBytes(1, 1));
    NavMeshObstacle& obstacle = MakeCarving(Vector3f(5, 0, 5));
    std::vector<size_t> carving;
    {
        // A frame that carves, recording what it asks of the runtime.
        CarvingTestsCountingAllocator counting(-1);
        Frame(0.0F);
        carving = counting.sizes;
    }
    ASSERT_FALSE(carving.empty());
    // 4 bytes per polygon of the carved tile. This ties the last request to the link table, so
    // that refusing it below fails the insertion and nothing earlier.
    ASSERT_EQ(carving.back(), sizeof(int32_t) * static_cast<size_t>(PolygonCount(0)))
        << "the last request is the carved tile's link table";
    // Restored, then carved again with that last request refused.
    obstacle.SetEnabled(false);
    // This frame restores the tile, so the second carve starts from the same state and makes the
    // same requests.
    Frame(0.0F);
    obstacle.SetEnabled(true);
    TestSupport::LogCapture log;
    {
        // The last index of the first run. A refusal any earlier would end the carve at another
        // stage, with another error.
        CarvingTestsCountingAllocator refusing(static_cast<int>(carving.size()) - 1);
        Frame(0.0F);
        EXPECT_EQ(refusing.sizes, carving) << "the same requests as the first carve";
    }
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"NavMesh carving failed. The carved tile could not be inserted"});
    // The old tile was taken out before the new one was refused, and it was the mesh's only tile.
    EXPECT_EQ(Runtime().tilesInUse(), 0);
    EXPECT_EQ(Runtime().tileAtCell(0, 0, 0), nullptr);
}

// A carve whose mesh would need more edges than 16-bit indices name (the
// 182 x 182 squares of this tile share 65,884 edges inside it alone) leaves
// the tile as restored, with the error, instead of linking through wrapped
// edge numbers.
TEST_F(NavCarvingTest, ACarveWithMoreEdgesThanSixteenBitsNameLeavesTheTileAsBaked)
{
    NavTileSetLayout layout;
    // 182 squares over 182 units makes each square 1 x 1.
    layout.tileSizeX = layout.tileSizeZ = 182.0F;
    layout.maxTiles = 1;
    // Room for 65536 polygons, so that the edges and not the polygon count stop this carve.
    layout.maxPolygons = 1 << 16;
    Start(WriteNavTileSet(layout, NavGridSoup(layout, 1, 1, 182, [](float, float) { return 0.0F; })));
    const int baked = PolygonCount(0);
    // 33124 squares share 2 x 182 x 181 = 65884 inner edges, more than the 65535 allowed, while
    // their 183 x 183 = 33489 corners alone would still fit.
    ASSERT_EQ(baked, 182 * 182);
    TestSupport::LogCapture log;
    MakeCarving(Vector3f(91.5F, 0, 91.5F));
    Frame(0.0F);
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{"NavMesh carving failed. Too many vertices or edges created (at most 65535 of each)"});
    EXPECT_EQ(PolygonCount(0), baked);
    EXPECT_LT(DistanceToSurface(Vector3f(91.5F, 0, 91.5F)), 0.01F) << "nothing was cut out";
}
