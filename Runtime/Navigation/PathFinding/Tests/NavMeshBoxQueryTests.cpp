/*
 * Exercises box queries and nearest-polygon lookups on navigation meshes built from a few flat
 * squares. Each test describes its tiles as soup, serialises them with WriteNavTileSet, loads the
 * bytes into a mesh and only then queries it. Box queries report through a recorder whose batches
 * and references are compared with hand-worked answers. The checks split a reference at bit 8: the
 * low bits index the polygon within its tile and the rest identify the tile.
 */
#include <limits>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
// Records every batch a box query hands over.
class BoxQueryRecorder : public dtQueryCallback
{
public:
    void process(const dtMeshTile* tile, const dtPolyId* refs, const dtPolygon* const* polygons, int count) override
    {
        batches.push_back(count);
        for (int i = 0; i < count; ++i)
        {
            // The parameter hides the member of the same name, so the member needs this-> here.
            this->refs.push_back(refs[i]);
            EXPECT_EQ(polygons[i], &tile->polygons[refs[i] & 0xFF]);
        }
    }
    std::vector<int> batches;
    std::vector<dtPolyId> refs;
};

class NavMeshBoxQueryTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;
    // The fixture is rebuilt for each test, so a test that loads once can use this mesh. Tests
    // that load once per case declare their own owner inside the loop.
    NavMeshOwner mesh;
};
} // namespace

TEST_F(NavMeshBoxQueryTest, BatchesOf32AndARemainder)
{
    struct Case
    {
        bool tree;
        float center[3];
        float extents[3];
        std::vector<int> batches;
    };
    // The 70 squares fill x 0 to 10 and z 0 to 7, so the first box, spanning -1 to 11 on both
    // axes, takes them all: 32 + 32 + 6. The box from 0.3 to 0.7 stays inside one square. The last
    // two boxes span heights 4 to 6, above the flat squares. An empty list means the callback is
    // not called at all, since even a batch of zero would be recorded.
    const std::vector<Case> cases = {
        {true, {5, 0, 5}, {6, 1, 6}, {32, 32, 6}},
        {false, {5, 0, 5}, {6, 1, 6}, {32, 32, 6}},
        {true, {0.5F, 0, 0.5F}, {0.2F, 1, 0.2F}, {1}},
        {false, {0.5F, 0, 0.5F}, {0.2F, 1, 0.2F}, {1}},
        {true, {50, 0, 50}, {2, 1, 2}, {}},
        {false, {5, 5, 5}, {6, 1, 6}, {}},
        {true, {5, 5, 5}, {6, 1, 6}, {}},
    };
    for (const Case& c : cases)
    {
        NavMeshOwner fresh;
        // 70 squares in a 10 x 7 block.
        NavSoupTile tile = NavTileOf(0, 0, {});
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 10; ++i)
                tile.polygons.push_back(NavSquare((float)i, (float)j, i + 1.0F, j + 1.0F));
        tile.boundsTree = c.tree;
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, {tile})), kDtSuccess);
        // Confirms that the case runs on the intended search path; otherwise both variants could
        // pass through the same one.
        ASSERT_EQ(fresh->tileAtCell(0, 0, 0)->boundsNodes != nullptr, c.tree);
        BoxQueryRecorder recorder;
        EXPECT_EQ(fresh->queryPolysInBox(c.center, c.extents, recorder), kDtSuccess);
        EXPECT_EQ(recorder.batches, c.batches) << c.tree << " " << c.center[0];
    }
}

TEST_F(NavMeshBoxQueryTest, BoxPastTheTileIsClampedBeforeQuantising)
{
    // Squares along the tile's low x edge; boxes reaching past the tile on every side.
    NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 1, 1), NavSquare(0, 9, 1, 10), NavSquare(9, 0, 10, 1),
                                        NavSquare(5, 5, 6, 6)});
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, {tile})), kDtSuccess);
    const dtMeshTile* t = mesh->tileAtCell(0, 0, 0);
    ASSERT_NE(t->boundsNodes, nullptr);
    struct Case
    {
        float center[3];
        float extents[3];
        std::vector<int> polygons;
    };
    // The first box spans x -1.1 to 0.1 and must still touch square 0, though its lower bound lies
    // outside the tile. The second reaches only x 0.2 but z -1 to 11, so it takes both squares on
    // the low edge. The third does the same past the high x and low z edges.
    const std::vector<Case> cases = {
        {{-0.5F, 0, 0.5F}, {0.6F, 0.1F, 0.1F}, {0}},
        {{-100, -50, 5}, {100.2F, 100, 6}, {0, 1}},
        {{10.5F, 0, -0.5F}, {0.6F, 0.1F, 0.6F}, {2}},
        {{5, 0, 5}, {1000, 1000, 1000}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        BoxQueryRecorder recorder;
        mesh->queryPolysInTile(t, c.center, c.extents, recorder);
        std::vector<int> found;
        for (dtPolyId ref : recorder.refs)
            found.push_back(static_cast<int>(ref & 0xFF));
        // Only the set of polygons matters here, so the visiting order is removed before
        // comparing.
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.polygons) << c.center[0] << " " << c.center[2];
    }
}

// The connection runs from the first square to the second and the box covers everything, so a
// connection polygon that was not skipped would show up as a third reference. Both search paths
// must give the same two.
TEST_F(NavMeshBoxQueryTest, TileWithoutTreeSkipsConnectionPolygons)
{
    for (bool tree : {false, true})
    {
        NavMeshOwner fresh;
        NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 5, 5), NavSquare(5, 0, 10, 5)});
        NavSoupConnection connection;
        connection.start = {2, 0, 2};
        connection.end = {8, 0, 2};
        tile.connections = {connection};
        tile.boundsTree = tree;
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, {tile})), kDtSuccess);
        BoxQueryRecorder recorder;
        const float center[3] = {5, 0, 2}, extents[3] = {10, 10, 10};
        fresh->queryPolysInTile(fresh->tileAtCell(0, 0, 0), center, extents, recorder);
        // A tile's reference has polygon index 0, so it equals the reference of its first polygon.
        const dtPolyId base = fresh->tileRefOf(fresh->tileAtCell(0, 0, 0));
        std::sort(recorder.refs.begin(), recorder.refs.end());
        EXPECT_EQ(recorder.refs, (std::vector<dtPolyId>{base, base | 1})) << tree;
    }
}

TEST_F(NavMeshBoxQueryTest, TilesOfCoveredCellsInRowOrder)
{
    const std::vector<NavSoupTile> soup = NavGridSoup(layout, 3, 3, 1, [](float, float) { return 0.0F; });
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, soup)), kDtSuccess);
    BoxQueryRecorder recorder;
    // The box spans x 16 to 24 and z 6 to 14, across the corner where four tiles meet. The result
    // is compared unsorted because the order is what is tested.
    const float center[3] = {20, 0, 10}, extents[3] = {4, 1, 4};
    mesh->queryPolysInBox(center, extents, recorder);
    std::vector<std::pair<int, int>> cells;
    for (dtPolyId ref : recorder.refs)
    {
        const dtMeshTile* tile = mesh->tileOfRef(ref & ~0xFFu);
        cells.push_back({tile->header->x, tile->header->y});
    }
    EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{1, 0}, {2, 0}, {1, 1}, {2, 1}}));
}

// Tiles far apart under a box of a huge size: the range spans millions of
// empty cells, yet the tiles still come in row order, each row by x.
TEST_F(NavMeshBoxQueryTest, AHugeBoxOverFarApartTilesGivesThemInRowOrder)
{
    // The placed tiles span 2^21 + 1 columns and 2^20 + 6 rows, about 2.2 trillion cells, so
    // visiting each cell in turn would not finish in practical time.
    const int far = 1 << 20;
    // Listed out of row order, so that insertion order cannot pass for the expected one.
    const std::vector<std::pair<int, int>> placed = {{far, -far}, {0, 0}, {-far, 5}, {3, 0}, {-7, -far}};
    std::vector<NavSoupTile> soup;
    for (const auto& [x, y] : placed)
    {
        const float cornerX = layout.tileSizeX * float(x), cornerZ = layout.tileSizeZ * float(y);
        soup.push_back(NavTileOf(x, y, {NavSquare(cornerX, cornerZ, cornerX + 1.0F, cornerZ + 1.0F)}));
    }
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, soup)), kDtSuccess);
    struct Case
    {
        const char* name;
        float extents;
        std::vector<std::pair<int, int>> cells;
    };
    // Bounds of 1e30 and infinity do not fit an int, so they have to be limited before becoming
    // cell coordinates. The small box spans -14.5 to 15.5 and reaches only the tile at the origin.
    const Case cases[] = {
        {"huge", 1e30F, {{-7, -far}, {far, -far}, {0, 0}, {3, 0}, {-far, 5}}},
        {"infinite", std::numeric_limits<float>::infinity(), {{-7, -far}, {far, -far}, {0, 0}, {3, 0}, {-far, 5}}},
        {"small", 15.0F, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BoxQueryRecorder recorder;
        const float center[3] = {0.5F, 0, 0.5F}, extents[3] = {c.extents, c.extents, c.extents};
        mesh->queryPolysInBox(center, extents, recorder);
        std::vector<std::pair<int, int>> cells;
        for (dtPolyId ref : recorder.refs)
        {
            const dtMeshTile* tile = mesh->tileOfRef(ref & ~0xFFu);
            cells.push_back({tile->header->x, tile->header->y});
        }
        EXPECT_EQ(cells, c.cells);
    }
}

TEST_F(NavMeshBoxQueryTest, NearestPointInTileFromFansWithHeightMeshFlag)
{
    // The detail mesh raises each square's centre by 1; a height-mesh tile ignores it.
    struct Case
    {
        bool heightMesh;
        float expectedY;
    };
    for (const Case& c : std::vector<Case>{{false, 1.0F}, {true, 0.0F}})
    {
        NavMeshOwner fresh;
        NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 10, 10)});
        tile.detail = NavDetailKind::CentreVertex;
        tile.centreLift = 1.0F;
        tile.heightMesh = c.heightMesh;
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, {tile})), kDtSuccess);
        const dtMeshTile* t = fresh->tileAtCell(0, 0, 0);
        const float center[3] = {5, 3, 5}, extents[3] = {1, 5, 1};
        // Starts at values no correct answer has, so an output left unwritten fails the checks.
        float nearest[3] = {-1, -1, -1};
        EXPECT_EQ(fresh->findNearestPolyInTile(t, center, extents, nearest), fresh->tileRefOf(t));
        EXPECT_NEAR(nearest[0], 5.0F, 1e-5F);
        EXPECT_NEAR(nearest[1], c.expectedY, 1e-5F) << c.heightMesh;
        EXPECT_NEAR(nearest[2], 5.0F, 1e-5F);
    }
}

TEST_F(NavMeshBoxQueryTest, NearestInTileKeepsTheFirstOfEqualDistances)
{
    // The point lies on the edge both squares share; nothing lies in the second box.
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, {NavTileOf(0, 0, {NavSquare(0, 0, 5, 5),
                                                                           NavSquare(5, 0, 10, 5)})})),
              kDtSuccess);
    const dtMeshTile* t = mesh->tileAtCell(0, 0, 0);
    // Records the visiting order for the same box, so the expected winner is not tied to a
    // particular tree layout. Both squares lie 0.5 below the point; replacing the best on an equal
    // distance would return the second.
    BoxQueryRecorder order;
    const float center[3] = {5, 0.5F, 2}, extents[3] = {1, 1, 1};
    mesh->queryPolysInTile(t, center, extents, order);
    ASSERT_EQ(order.refs.size(), 2u);
    float nearest[3];
    EXPECT_EQ(mesh->findNearestPolyInTile(t, center, extents, nearest), order.refs[0]);
    EXPECT_FLOAT_EQ(nearest[1], 0.0F);
    // This box spans heights 8 to 10 and z 19 to 21, clear of both squares. A miss returns
    // reference 0 and overwrites the point with zeros, which the initial sevens make visible.
    const float away[3] = {5, 9, 20};
    float none[3] = {7, 7, 7};
    EXPECT_EQ(mesh->findNearestPolyInTile(t, away, extents, none), 0u);
    EXPECT_EQ(none[0], 0.0F);
    EXPECT_EQ(none[1], 0.0F);
    EXPECT_EQ(none[2], 0.0F);
}
