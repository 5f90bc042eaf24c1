/*
 * Checks the writer's output byte by byte against offsets worked out by hand, so a change in the
 * order or size of a field shows up as a failure. One test covers the set header and its entries,
 * one a full tile with two squares and a connection, and one the result reported for file writes,
 * including writes that must fail. The last one needs a Unix-like system with /dev/full.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

using namespace NavMeshTileSetWriter;

namespace
{
// Copies the bytes out because fields may sit at unaligned offsets, such as 55 in the first test.
// The caller must keep the offset plus the size within the vector.
template<class T>
T WriterTestRead(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

// Corners run along +z first, then +x, the winding the header asks for, at height 0.
NavSoupPolygon WriterTestSquare(float x0, float z0, float x1, float z1)
{
    NavSoupPolygon polygon;
    polygon.vertices = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
    return polygon;
}
} // namespace

TEST(NavMeshTileSetWriter, SetHeadAndEntries)
{
    NavTileSetLayout layout;
    layout.origin = {1, 2, 3};
    layout.maxTiles = 9;
    layout.maxPolygons = 5;
    EXPECT_EQ(NavTileBits(layout), 4);
    EXPECT_EQ(NavPolygonBits(layout), 3);
    EXPECT_EQ(NavTileRef(layout, 2, 3), (3u << 7) | (2u << 3));
    // The second entry is empty, to show that it still gets a reference and a length.
    const std::vector<uint8_t> set = WriteNavTileSet(layout, {NavTileSetEntry{77, {1, 2, 3}}, NavTileSetEntry{0, {}}});
    EXPECT_EQ(std::string(set.begin(), set.begin() + 4), "TESM");
    EXPECT_EQ(WriterTestRead<int32_t>(set, 4), 1);
    EXPECT_EQ(WriterTestRead<int32_t>(set, 8), 2);
    EXPECT_EQ(WriterTestRead<float>(set, 12), 1.0F);
    EXPECT_EQ(WriterTestRead<int32_t>(set, 32), 9);
    EXPECT_EQ(WriterTestRead<int32_t>(set, 36), 5);
    EXPECT_EQ(WriterTestRead<uint32_t>(set, 40), 77u);
    EXPECT_EQ(WriterTestRead<int32_t>(set, 44), 3);
    // Data starts at 40 + 8 = 48, so this is the last of the first entry's three bytes. The second
    // entry follows at 51 with no padding.
    EXPECT_EQ(set[50], 3);
    EXPECT_EQ(WriterTestRead<int32_t>(set, 55), 0);
    EXPECT_EQ(set.size(), 59u);
}

TEST(NavMeshTileSetWriter, TileSectionsCodesTreeAndConnections)
{
    NavTileSetLayout layout;
    NavSoupTile tile;
    tile.x = 1;
    tile.y = 2;
    // The squares fill the cell of tile (1, 2), x 10 to 20 and z 20 to 30, so their outer edges
    // lie on its borders.
    tile.polygons = {WriterTestSquare(10, 20, 15, 30), WriterTestSquare(15, 20, 20, 30)};
    NavSoupConnection connection;
    connection.start = {12, 0, 25};
    connection.end = {25, 0, 35}; // beyond both the x and z maxima: side 1
    connection.bidirectional = true;
    connection.userId = 9;
    tile.connections = {connection};
    const std::vector<uint8_t> t = WriteNavTile(layout, tile);
    EXPECT_EQ(std::string(t.begin(), t.begin() + 4), "VAND");
    EXPECT_EQ(WriterTestRead<int32_t>(t, 4), 13);
    struct Field
    {
        size_t offset;
        int32_t value;
    };
    // x, y, polygons (2 + 1 connection), vertices (6 shared + 2), sub-meshes,
    // detail triangles (2 fans of 2), tree nodes, connections, first connection polygon.
    for (const Field& f : std::vector<Field>{{8, 1}, {12, 2}, {24, 3}, {28, 8}, {36, 3}, {44, 4}, {48, 3}, {52, 1},
                                             {56, 2}})
        EXPECT_EQ(WriterTestRead<int32_t>(t, f.offset), f.value) << f.offset;
    // The capacity is read back, not assumed, because the later offsets depend on it; only a lower
    // bound is checked, which leaves the spare room free to change.
    const int32_t links = WriterTestRead<int32_t>(t, 32);
    EXPECT_GE(links, 2 + 6 * 4 + 4) << "internal links, border edges, landings";
    // 104 bytes of header and 8 vertices of 12 bytes put the polygons at 200.
    const size_t polygons = 104 + 8 * 12;
    // Square 0: edge 0 on the cell's low x border (side 4), edge 1 on its high z
    // border (side 2), edge 2 shared with square 1, edge 3 on the low z border (side 6).
    const uint16_t expected0[4] = {0x8004, 0x8002, 2, 0x8006};
    // Square 1 mirrors this: edge 0 is shared with square 0, stored as 0 + 1, and edge 2 lies on
    // the high x border, side 0.
    const uint16_t expected1[4] = {1, 0x8002, 0x8000, 0x8006};
    for (int j = 0; j < 4; ++j)
    {
        // The codes start 16 bytes into a record, after one 4-byte field and six 2-byte vertex
        // indices.
        EXPECT_EQ(WriterTestRead<uint16_t>(t, polygons + 16 + j * 2), expected0[j]) << j;
        EXPECT_EQ(WriterTestRead<uint16_t>(t, polygons + 36 + 16 + j * 2), expected1[j]) << j;
    }
    EXPECT_EQ(t[polygons + 2 * 36 + 32], 2) << "a connection polygon has two vertices";
    EXPECT_EQ(t[polygons + 2 * 36 + 33], 0x40) << "type 1, layer 0";
    // Skips three polygons, the links, three sub-meshes, no detail vertices and four triangles.
    const size_t nodes = polygons + 3 * 36 + links * 12 + 3 * 12 + 0 + 4 * 8;
    EXPECT_EQ(WriterTestRead<int32_t>(t, nodes + 12), -3) << "the root spans the whole tree";
    // The node after the root is a leaf, so its index is a polygon number and not negative.
    EXPECT_GE(WriterTestRead<int32_t>(t, nodes + 16 + 12), 0);
    const size_t record = nodes + 3 * 16;
    EXPECT_EQ(WriterTestRead<float>(t, record + 28), -1.0F);
    EXPECT_EQ(WriterTestRead<uint16_t>(t, record + 32), 2);
    EXPECT_EQ(t[record + 34], 1) << "bidirectional";
    EXPECT_EQ(t[record + 35], 1) << "the end's side";
    EXPECT_EQ(WriterTestRead<uint32_t>(t, record + 36), 9u);
    // The connection record must be the last thing in the tile, with no bytes after it.
    EXPECT_EQ(record + 40, t.size());
}

TEST(NavMeshTileSetWriter, AFileWriteIsReportedOnlyWhenEveryByteWentOut)
{
    NavTileSetLayout layout;
    const auto flat = [](float, float) { return 0.0F; };
    const std::vector<uint8_t> bytes = WriteNavTileSet(layout, NavGridSoup(layout, 1, 1, 1, flat));
    ASSERT_FALSE(bytes.empty());
    // A full disk: the bytes are accepted into the stream's buffer and
    // refused only when it is flushed.
    EXPECT_FALSE(WriteNavFile("/dev/full", bytes));
    // Here the open itself fails, as the folder doesn't exist.
    EXPECT_FALSE(WriteNavFile("/no-such-folder/set.tiles", bytes));

    // A writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/nav-writer-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/set.tiles";
    EXPECT_TRUE(WriteNavFile(path, bytes));
    EXPECT_EQ(ReadNavFile(path), bytes);
    // The file goes first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}
