/*
 * Loads small hand-built tile sets into a navigation mesh and checks which links join their
 * polygons: inside a tile, across tile borders, between layers of one cell and through off-mesh
 * connections. A test describes its tiles as soup, writes them to bytes with a layout, loads the
 * bytes and then walks the link lists of the loaded tiles. A link leads one way only, so a joined
 * pair is checked from both of its polygons. Some tests go on to erase a tile and check that the
 * links into it disappear while the others stay.
 */
#include <functional>
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
// Tests that load a single set use the shared mesh through Load, At and Ref. Tests that load one
// set per case make a fresh NavMeshOwner each time, so that no tile of an earlier case still holds
// the cell.
class NavMeshLinkingTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;
    NavMeshOwner mesh;

    dtResult Load(const std::vector<NavSoupTile>& tiles) { return NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles)); }
    const dtMeshTile* At(int x, int y, int layer = 0) { return mesh->tileAtCell(x, y, layer); }
    // The polygon index sits in the low bits, which are 0 in a tile's own reference. The reference
    // of polygon 0 therefore equals its tile's reference, and several tests below compare a link's
    // target directly with tileRefOf for that reason.
    dtPolyId Ref(const dtMeshTile* tile, int polygon) { return mesh->tileRefOf(tile) | static_cast<dtPolyId>(polygon); }

    // The links of a polygon to one target.
    std::vector<dtPolyLink> LinksTo(const dtMeshTile* tile, int polygon, dtPolyId target)
    {
        std::vector<dtPolyLink> found;
        // A polygon's links are a chain of indices into its tile's links array, starting at
        // firstLink and ending at kDtNoLink. The result keeps the order of the chain and is empty
        // when nothing leads to the target.
        for (uint32_t i = tile->polygons[polygon].firstLink; i != kDtNoLink; i = tile->links[i].next)
        {
            if (tile->links[i].target == target)
                found.push_back(tile->links[i]);
        }
        return found;
    }
};

// Gives a polygon explicit edge codes, one per edge in vertex order. A code with 0x8000 set marks
// a border edge and holds the side it faces in its low bits, so 0x8000 | 4 faces side 4; code 0
// leaves the edge without a neighbour.
NavSoupPolygon NavCoded(NavSoupPolygon polygon, std::vector<uint16_t> codes)
{
    polygon.neighbourCodes = std::move(codes);
    return polygon;
}
} // namespace

TEST_F(NavMeshLinkingTest, InternalLinksInAscendingEdgeOrder)
{
    // Four squares around a corner: square 0 shares edge 1 with square 1 and edge 2 with square 2.
    ASSERT_EQ(Load({NavTileOf(0, 0, {NavSquare(0, 0, 5, 5), NavSquare(0, 5, 5, 10), NavSquare(5, 0, 10, 5),
                                     NavSquare(5, 5, 10, 10)})}),
              kDtSuccess);
    const dtMeshTile* tile = At(0, 0);
    std::vector<int> edges;
    std::vector<dtPolyId> targets;
    // The chain is walked from its head without sorting, so the order in which the edges are
    // collected is itself under test. Border links are passed over, as only links with
    // kDtInsideSide lead to a polygon of the same tile.
    for (uint32_t i = tile->polygons[0].firstLink; i != kDtNoLink; i = tile->links[i].next)
    {
        if (tile->links[i].side == kDtInsideSide)
        {
            edges.push_back(tile->links[i].edge);
            targets.push_back(tile->links[i].target);
        }
    }
    // Square 3 meets square 0 at the corner (5, 5) only. They share no edge, so no link leads to
    // it.
    EXPECT_EQ(edges, (std::vector<int>{1, 2}));
    EXPECT_EQ(targets, (std::vector<dtPolyId>{Ref(tile, 1), Ref(tile, 2)}));
}

// Two tiles side by side: the right tile's left edge moved across the
// border, or raised, decides whether the border edges link.
TEST_F(NavMeshLinkingTest, BorderEdgesLinkWithinToleranceAndClimb)
{
    struct Case
    {
        const char* what;
        // Distance along x between the left tile's edge, fixed at x 10, and the right tile's edge.
        // The gap of 0.005 still links and 0.02 does not.
        float shift;
        // The left edge lies flat at height 0, so these are also the height differences at the two
        // ends of the overlap. With a climb of 0.5 the limit is 2 * 0.5 = 1.0, and one end within
        // it is enough: 1.5 and 0.9 link. Ends at -1.5 and 1.5 are both past the limit, but the
        // edges cross between them and link as well.
        float riseStart, riseEnd; // heights of the right tile's edge at z 0 and z 10
        bool links;
    };
    const std::vector<Case> cases = {
        {"edges together", 0, 0, 0, true},
        {"0.005 apart", 0.005F, 0, 0, true},
        {"0.02 apart", 0.02F, 0, 0, false},
        {"0.9 higher, within twice the climb", 0, 0.9F, 0.9F, true},
        {"1.1 higher", 0, 1.1F, 1.1F, false},
        {"higher at one end of the overlap only", 0, 1.5F, 0.9F, true},
        {"crossing", 0, -1.5F, 1.5F, true},
    };
    for (const Case& c : cases)
    {
        NavMeshOwner fresh;
        const float x = 10 + c.shift;
        // Edge 2 of a square is the one at its larger x, here x 10, and it is marked as facing
        // side 0. The right polygon answers with its edge 0, marked with the opposite side 4.
        NavSoupPolygon left = NavCoded(NavSquare(0, 0, 10, 10), {0, 0, 0x8000 | 0, 0});
        NavSoupPolygon right;
        right.vertices = {{x, c.riseStart, 0}, {x, c.riseEnd, 10}, {20, 0, 10}, {20, 0, 0}};
        right.neighbourCodes = {0x8000 | 4, 0, 0, 0};
        NavSoupTile a = NavTileOf(0, 0, {left});
        NavSoupTile b = NavTileOf(1, 0, {right});
        // Both tiles get the same climb, so the limit doesn't depend on which of the two is asked.
        a.agentClimb = b.agentClimb = 0.5F;
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, {a, b})), kDtSuccess) << c.what;
        const dtMeshTile* ta = fresh->tileAtCell(0, 0, 0);
        const dtMeshTile* tb = fresh->tileAtCell(1, 0, 0);
        const int expected = c.links ? 1 : 0;
        // The left tile's link names its own edge and side, edge 2 on side 0, and the line below
        // expects the mirror image, edge 0 on side 4. Both directions must agree, as a border
        // linked from one side only could be crossed one way and not back.
        EXPECT_EQ(NavCountLinks(ta, 0, [&](const dtPolyLink& l) { return l.side == 0 && l.edge == 2 && l.target == fresh->tileRefOf(tb); }), expected) << c.what;
        EXPECT_EQ(NavCountLinks(tb, 0, [&](const dtPolyLink& l) { return l.side == 4 && l.edge == 0 && l.target == fresh->tileRefOf(ta); }), expected) << c.what;
    }
}

TEST_F(NavMeshLinkingTest, PortalFractionsOfPartlyCoveredEdges)
{
    // The left tile's edge at x 10 (edge 2, from z 10 down to z 0) meets two
    // polygons of the right tile, z 0-5 and z 5-10.
    ASSERT_EQ(Load({NavTileOf(0, 0, {NavSquare(0, 0, 10, 10)}),
                    NavTileOf(1, 0, {NavSquare(10, 0, 20, 5), NavSquare(10, 5, 20, 10)})}),
              kDtSuccess);
    const dtMeshTile* a = At(0, 0);
    const dtMeshTile* b = At(1, 0);
    struct Case
    {
        const dtMeshTile* from;
        int polygon;
        dtPolyId to;
        // The part of the edge that the link covers, as fractions scaled to 0 ... 255 and measured
        // from the edge's first vertex to its second.
        int portalMin, portalMax;
    };
    // Edge 2 of the left square starts at z 10, so z 5 is at fraction 0.5 and z 0 at fraction 1.
    // The overlap z 0-5 gives 0.5 * 255 = 127.5, cut to 127, up to 255; the overlap z 5-10 gives 0
    // to 127. Both links share the value 127, so the two portals meet without a gap.
    const std::vector<Case> cases = {
        {a, 0, Ref(b, 0), 127, 255}, // z 0-5 is the second half of an edge running from z 10 to z 0
        {a, 0, Ref(b, 1), 0, 127},
        {b, 0, Ref(a, 0), 0, 255}, // the neighbour's edge is longer: the whole edge
        {b, 1, Ref(a, 0), 0, 255},
    };
    for (const Case& c : cases)
    {
        const std::vector<dtPolyLink> links = LinksTo(c.from, c.polygon, c.to);
        // A size of exactly 1 is required before links[0] is read. It also shows that the pair
        // isn't linked twice, once for each tile that came in.
        ASSERT_EQ(links.size(), 1u) << c.polygon << " -> " << c.to;
        EXPECT_EQ(links[0].portalMin, c.portalMin) << c.polygon << " -> " << c.to;
        EXPECT_EQ(links[0].portalMax, c.portalMax) << c.polygon << " -> " << c.to;
    }
}

TEST_F(NavMeshLinkingTest, DiagonalSidesNeverLink)
{
    // Edges marked with the diagonal sides 1 and 5 on tiles diagonal to each other.
    NavSoupPolygon a = NavCoded(NavSquare(0, 0, 10, 10), {0, 0x8000 | 1, 0x8000 | 1, 0});
    // The two squares touch at the point (10, 10) only. Sides 1 and 5 are opposite each other just
    // as 0 and 4 are, so the codes match and still no link may appear.
    NavSoupPolygon b = NavCoded(NavSquare(10, 10, 20, 20), {0x8000 | 5, 0, 0, 0x8000 | 5});
    ASSERT_EQ(Load({NavTileOf(0, 0, {a}), NavTileOf(1, 1, {b})}), kDtSuccess);
    EXPECT_EQ(NavCountAllLinks(At(0, 0), 0), 0);
    EXPECT_EQ(NavCountAllLinks(At(1, 1), 0), 0);
}

TEST_F(NavMeshLinkingTest, ExhaustedLinkRecordsKeepTheFirstLinks)
{
    // Tile (0, 0): two squares sharing an edge (2 internal links), a connection
    // whose start lands on square 0 (2 links), and square 1's border edge
    // facing tile (1, 0) (1 link).
    struct Case
    {
        // Number of link records the tile has room for. The full set needs 2 + 2 + 1 = 5, so 12
        // leaves some unused, and smaller values cut the later kinds off first.
        int capacity;
        int internal, landings, borders;
    };
    // Records are spent in a fixed order: internal links, then the connection's landing, then the
    // border. Capacity 3 therefore holds both internal links and one half of the landing. The
    // border comes last because its link has to wait for tile (1, 0), the second tile of the set.
    for (const Case& c : std::vector<Case>{{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0}, {3, 2, 1, 0}, {4, 2, 2, 0},
                                           {5, 2, 2, 1}, {12, 2, 2, 1}})
    {
        NavMeshOwner fresh;
        NavSoupTile tile = NavTileOf(0, 0, {NavSquare(0, 0, 5, 10), NavSquare(5, 0, 10, 10)});
        NavSoupConnection connection;
        connection.start = {2, 0, 5};
        connection.end = {2, 0, -30}; // into tile (0, -1), which is absent
        tile.connections.push_back(connection);
        tile.linkCapacity = c.capacity;
        // Running out of link records is no failure: the load reports success even with capacity
        // 0, and the links that found no record are simply absent.
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, {tile, NavTileOf(1, 0, {NavSquare(10, 0, 20, 10)})})),
                  kDtSuccess);
        const dtMeshTile* t = fresh->tileAtCell(0, 0, 0);
        int internal = 0, landings = 0, borders = 0;
        // Polygons 0 and 1 are the squares and polygon 2 is the connection.
        for (int p = 0; p < 3; ++p)
        {
            // A link from a square to the connection also has kDtInsideSide, since both are in one
            // tile. It is told apart by its edge, which is kDtConnectionEdge and no real edge
            // number, and it counts as a landing below.
            internal += NavCountLinks(t, p, [&](const dtPolyLink& l) { return l.side == kDtInsideSide && l.edge < 6 && p != 2; });
            landings += NavCountLinks(t, p, [&](const dtPolyLink& l) { return l.side == kDtInsideSide && (p == 2 || l.edge == kDtConnectionEdge); });
            borders += NavCountLinks(t, p, [](const dtPolyLink& l) { return l.side != kDtInsideSide; });
        }
        EXPECT_EQ(internal, c.internal) << c.capacity;
        EXPECT_EQ(landings, c.landings) << c.capacity;
        EXPECT_EQ(borders, c.borders) << c.capacity;
    }
}

TEST_F(NavMeshLinkingTest, ErasingATileRemovesExactlyTheBorderLinksIntoIt)
{
    const std::vector<NavSoupTile> soup = NavGridSoup(layout, 3, 3, 2, [](float, float) { return 0.0F; });
    ASSERT_EQ(Load(soup), kDtSuccess);
    const dtMeshTile* middle = At(1, 1);
    // A tile's slot is its distance from the first element of the slot array. It is taken before
    // the erase because the slot number is needed again for the reinsertion.
    const uint32_t middleSlot = static_cast<uint32_t>(middle - mesh->tileAtIndex(0));
    // A reference holds the polygon in its low bits, then the slot, then the generation. Shifting
    // out the polygon bits and masking with the tile bits leaves the slot.
    auto slotOf = [&](dtPolyId ref) { return (ref >> mesh->polygonBits()) & ((1u << mesh->tileBits()) - 1u); };
    struct Counts
    {
        int intoMiddle = 0, others = 0;
    };
    // Sorts each polygon's links, slot by slot, into those that cross a border into the middle
    // tile and all others. The middle tile itself is left out, so its entry stays 0 and only what
    // the neighbours hold is compared. Empty slots have no header and are passed over.
    auto count = [&]() {
        std::vector<Counts> counts(mesh->slotCount());
        for (int s = 0; s < mesh->slotCount(); ++s)
        {
            const dtMeshTile* t = mesh->tileAtIndex(s);
            if (t == middle || t->header == nullptr)
                continue;
            for (int p = 0; p < t->header->polygonCount; ++p)
            {
                counts[s].intoMiddle += NavCountLinks(t, p, [&](const dtPolyLink& l) { return l.side != kDtInsideSide && slotOf(l.target) == middleSlot; });
                counts[s].others += NavCountLinks(t, p, [&](const dtPolyLink& l) { return !(l.side != kDtInsideSide && slotOf(l.target) == middleSlot); });
            }
        }
        return counts;
    };
    // The counts before the erase are the reference for both later checks: the others must not
    // change at all, and the links into the middle must first vanish and then return in the same
    // number.
    const std::vector<Counts> before = count();
    int neighboursLinked = 0;
    for (const Counts& c : before)
        neighboursLinked += c.intoMiddle > 0 ? 1 : 0;
    // The four corner tiles touch the middle one at a point only, so they hold no links into it.
    EXPECT_EQ(neighboursLinked, 4) << "the four tiles sharing a side with the middle one";
    EXPECT_EQ(before[At(1, 0) - mesh->tileAtIndex(0)].intoMiddle, 2) << "two squares along each side";
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(middle), nullptr, nullptr), kDtSuccess);
    const std::vector<Counts> after = count();
    for (size_t s = 0; s < after.size(); ++s)
    {
        EXPECT_EQ(after[s].intoMiddle, 0) << s;
        EXPECT_EQ(after[s].others, before[s].others) << s;
    }
    // The records went back to each neighbour's free list: the tile links again in full.
    std::vector<uint8_t> data = WriteNavTile(layout, soup[4]);
    // The fifth tile of the soup is the middle one of the 3 by 3 grid. Passing a reference built
    // for middleSlot asks for that very slot, so slotOf still finds the links that lead into it.
    ASSERT_EQ(mesh->insertTile(data.data(), (int)data.size(), 0, NavTileRef(layout, middleSlot), nullptr), kDtSuccess);
    const std::vector<Counts> again = count();
    for (size_t s = 0; s < again.size(); ++s)
        EXPECT_EQ(again[s].intoMiddle, before[s].intoMiddle) << s;
    unsigned char* back = nullptr;
    // The tile was inserted with flags 0, so the caller keeps the buffer and the erase hands the
    // same pointer back. The erase must come before the test ends, because data is local while the
    // mesh belongs to the fixture.
    EXPECT_EQ(mesh->eraseTile(NavTileRef(layout, middleSlot), &back, nullptr), kDtSuccess);
    EXPECT_EQ(back, data.data());
}

TEST_F(NavMeshLinkingTest, OffMeshConnectionsLandWithinTheirRadius)
{
    // Connection 0 runs inside tile (0, 0) and both its points land; connection
    // 1 ends 2 units from any polygon (radius 0.5) and only its start lands;
    // connection 2 ends in tile (1, 0) and lands there, both ways.
    NavSoupTile a = NavTileOf(0, 0, {NavSquare(0, 0, 4, 10), NavSquare(6, 0, 10, 10)});
    NavSoupConnection inside, beyond, across;
    // The ends are given slightly off the floor, here 0.2 above and 0.1 below, so that landing has
    // to move them and the move can be seen.
    inside.start = {1, 0.2F, 1};
    inside.end = {8, -0.1F, 8};
    inside.bidirectional = true;
    beyond.start = {2, 0, 2};
    // The floor has a gap from x 4 to x 6, so a point at x 5 is 1 unit from either square and
    // misses a radius of 0.5.
    beyond.end = {5, 0, 5};
    across.start = {8, 0, 2};
    across.end = {13, 0.3F, 2};
    across.bidirectional = true;
    across.userId = 77;
    a.connections = {inside, beyond, across};
    ASSERT_EQ(Load({a, NavTileOf(1, 0, {NavSquare(10, 0, 20, 10)})}), kDtSuccess);
    const dtMeshTile* ta = At(0, 0);
    const dtMeshTile* tb = At(1, 0);
    // The side tells where a connection's end lies: kDtInsideSide for an end in the tile itself,
    // or the side towards the neighbour. The end at x 13 is past the border at x 10, which is side
    // 0.
    EXPECT_EQ(ta->offMeshRecords[0].side, kDtInsideSide);
    EXPECT_EQ(ta->offMeshRecords[2].side, 0);
    struct Case
    {
        int connection;
        int landings; // links on the connection polygon
        // Where the end must be after loading, or null when it finds no polygon and must keep its
        // place.
        const float* landedEnd;
    };
    const float insideEnd[3] = {8, 0, 8};
    const float acrossEnd[3] = {13, 0, 2};
    // Links on the connection polygon are counted per landed point, so two landed ends give 2 and
    // a landed start alone gives 1. The links from the ground to the connection belong to the
    // ground polygons and aren't counted here.
    for (const Case& c : std::vector<Case>{{0, 2, insideEnd}, {1, 1, nullptr}, {2, 2, acrossEnd}})
    {
        const int polygon = ta->header->firstOffMeshPolygon + c.connection;
        EXPECT_EQ(NavCountAllLinks(ta, polygon), c.landings) << c.connection;
        // A connection polygon has two vertices, its start and its end, and the vertex array holds
        // three floats for each. Landing writes the new position into this array, so it is read
        // here rather than from the soup.
        const float* start = &ta->vertices[ta->polygons[polygon].vertices[0] * 3];
        EXPECT_FLOAT_EQ(start[1], 0.0F) << c.connection << ": the start moved onto the surface";
        const float* end = &ta->vertices[ta->polygons[polygon].vertices[1] * 3];
        if (c.landedEnd != nullptr)
        {
            EXPECT_FLOAT_EQ(end[0], c.landedEnd[0]) << c.connection;
            EXPECT_FLOAT_EQ(end[1], c.landedEnd[1]) << c.connection;
            EXPECT_FLOAT_EQ(end[2], c.landedEnd[2]) << c.connection;
        }
        else
        {
            EXPECT_FLOAT_EQ(end[0], 5.0F) << c.connection << ": an unlanded end stays where it was";
        }
    }
    const dtPolyId acrossRef = Ref(ta, ta->header->firstOffMeshPolygon + 2);
    const std::vector<dtPolyLink> endLink = LinksTo(ta, ta->header->firstOffMeshPolygon + 2, Ref(tb, 0));
    ASSERT_EQ(endLink.size(), 1u);
    // On a connection polygon the edge number names the point: 0 for the start and 1 for the end.
    EXPECT_EQ(endLink[0].edge, 1);
    EXPECT_EQ(endLink[0].side, 0);
    const std::vector<dtPolyLink> back = LinksTo(tb, 0, acrossRef);
    ASSERT_EQ(back.size(), 1u) << "a bidirectional connection's way back";
    // The ground polygon has no edge of its own for the way back, so the link carries
    // kDtConnectionEdge. Its side is seen from tile (1, 0), hence 4 where the link out has 0.
    EXPECT_EQ(back[0].edge, kDtConnectionEdge);
    EXPECT_EQ(back[0].side, 4);
    // Erasing the end tile takes the connection's link into it out.
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(tb), nullptr, nullptr), kDtSuccess);
    // What remains is the link at the start, which leads to a polygon of the connection's own
    // tile.
    EXPECT_EQ(NavCountAllLinks(ta, ta->header->firstOffMeshPolygon + 2), 1);
}

// A connection whose end lies inside its own cell but over another layer's
// floor lands there, in whichever order the layers come in; erasing that
// layer takes the landing out again.
TEST_F(NavMeshLinkingTest, ConnectionsLandOnAnotherLayerOfTheSameCell)
{
    // With the upper layer first, the end has no floor under it when its tile comes in, so the
    // landing must be made up when the lower layer arrives. With the lower layer first, the floor
    // is already there.
    for (bool upperFirst : {false, true})
    {
        NavMeshOwner fresh;
        NavSoupTile upper = NavTileOf(0, 0, {NavSquare(0, 0, 5, 10, 4)}, 0);
        NavSoupConnection drop;
        drop.start = {4, 4, 5};
        // The upper floor ends at x 5, so x 7 is over the lower layer only, yet still within the
        // cell's 0 ... 10. The height 0.2 must drop to the floor at 0.
        drop.end = {7, 0.2F, 5};
        drop.bidirectional = true;
        upper.connections = {drop};
        NavSoupTile lower = NavTileOf(0, 0, {NavSquare(5, 0, 10, 10, 0)}, 1);
        const std::vector<NavSoupTile> tiles = upperFirst ? std::vector<NavSoupTile>{upper, lower}
                                                          : std::vector<NavSoupTile>{lower, upper};
        ASSERT_EQ(NavLoad(fresh.mesh, WriteNavTileSet(layout, tiles)), kDtSuccess);
        const dtMeshTile* tu = fresh->tileAtCell(0, 0, 0);
        const dtMeshTile* tl = fresh->tileAtCell(0, 0, 1);
        const int connection = tu->header->firstOffMeshPolygon;
        const dtPolyId lowerRef = fresh->tileRefOf(tl);
        // Both tiles are in one cell, yet the links carry the sides 3 and 7, four apart like any
        // opposite pair, and not kDtInsideSide.
        EXPECT_EQ(NavCountLinks(tu, connection, [&](const dtPolyLink& l) { return l.edge == 1 && l.target == lowerRef && l.side == 3; }), 1) << upperFirst;
        EXPECT_EQ(NavCountLinks(tl, 0, [&](const dtPolyLink& l) { return l.edge == kDtConnectionEdge && l.side == 7 && l.target == (fresh->tileRefOf(tu) | connection); }), 1) << upperFirst;
        const float* end = &tu->vertices[tu->polygons[connection].vertices[1] * 3];
        EXPECT_FLOAT_EQ(end[1], 0.0F) << upperFirst;
        ASSERT_EQ(fresh->eraseTile(lowerRef, nullptr, nullptr), kDtSuccess);
        // Erasing the lower layer frees the end's link only; the start, on the upper floor, keeps
        // its own.
        EXPECT_EQ(NavCountLinks(tu, connection, [](const dtPolyLink& l) { return l.edge == 1; }), 0) << upperFirst;
        EXPECT_EQ(NavCountLinks(tu, connection, [](const dtPolyLink& l) { return l.edge == 0; }), 1) << upperFirst;
    }
}

// Layers of one cell link across border edges that meet (a step inside the cell).
TEST_F(NavMeshLinkingTest, AnotherLayerOfTheCellLinksAcrossItsBorderEdges)
{
    // The edges meet at x 5, in the middle of the cell and not on its border. The border marks 0
    // and 4 are what offers them for linking, and the step of 0.3 between them is small enough to
    // climb.
    NavSoupPolygon high = NavCoded(NavSquare(0, 0, 5, 10, 0.3F), {0, 0, 0x8000 | 0, 0});
    NavSoupPolygon low = NavCoded(NavSquare(5, 0, 10, 10, 0.0F), {0x8000 | 4, 0, 0, 0});
    ASSERT_EQ(Load({NavTileOf(0, 0, {high}, 0), NavTileOf(0, 0, {low}, 1)}), kDtSuccess);
    const dtMeshTile* t0 = At(0, 0, 0);
    const dtMeshTile* t1 = At(0, 0, 1);
    EXPECT_EQ(LinksTo(t0, 0, Ref(t1, 0)).size(), 1u);
    EXPECT_EQ(LinksTo(t1, 0, Ref(t0, 0)).size(), 1u);
}
