/*
 * Checks how a navigation mesh takes, finds, refuses and gives up its tiles. Tests write tile sets
 * or single tiles to bytes, load or insert them, and compare result words, references, slots and
 * lookups; many spoil chosen bytes first to see the exact refusal. Slots, their free list and
 * their generations tie the tests together: an insertion takes a free slot, an erase returns it
 * and moves its generation on, and a reference resolves only while its generation matches. The
 * last tests replace the allocator to count, inspect or refuse memory requests. A buffer given to
 * insertTile with flags 0 stays the caller's, so these tests mostly erase the tile before the
 * buffer goes.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Navigation/PathFinding/Tests/NavTestHelpers.h"

using namespace NavTest;

namespace
{
class NavMeshTilesTest : public NavRuntimeTest
{
protected:
    NavTileSetLayout layout;

    // Tile i is at cell (i, 0) and holds one square filling x from 10 * i to 10 * i + 10. Loaded
    // into an empty mesh, tile i takes slot i, which later tests rely on.
    std::vector<NavSoupTile> RowOfTiles(int count)
    {
        std::vector<NavSoupTile> tiles;
        for (int i = 0; i < count; ++i)
            tiles.push_back(NavTileOf(i, 0, {NavSquare(i * 10.0F, 0, i * 10.0F + 10, 10)}));
        return tiles;
    }
};

// The set is taken by value, so one good set can serve as the source of many spoiled ones.
std::vector<uint8_t> NavTilesWithWord(std::vector<uint8_t> set, size_t offset, uint32_t value)
{
    NavPut(set, offset, value);
    return set;
}
} // namespace

TEST_F(NavMeshTilesTest, TileSetResultWords)
{
    const std::vector<uint8_t> good = WriteNavTileSet(layout, RowOfTiles(2));
    std::vector<uint8_t> truncated = good;
    // Three bytes are missing from the end of the second entry, so the first entry can still be
    // read in full.
    truncated.resize(truncated.size() - 3);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        dtResult result;
        int slots;
        int tiles;
    };
    // In a result word 0x80000000 means failure and 0x40000000 success, while the low bits tell
    // the reason: 1 for the magic, 2 for the version, 8 for bad input. The words at offsets 0, 4
    // and 8 of a set are its magic, version and tile count. A count the bytes can't hold is
    // refused before any slot is made, whereas an entry cut short is found while loading, so 2
    // slots and the first tile remain.
    const std::vector<Case> cases = {
        {"wrong magic", NavTilesWithWord(good, 0, 0x12345678u), 0x80000001u, 0, 0},
        {"wrong version", NavTilesWithWord(good, 4, 2), 0x80000002u, 0, 0},
        {"no tiles", WriteNavTileSet(layout, std::vector<NavTileSetEntry>{}), 0x40000000u, 0, 0},
        {"two tiles", good, 0x40000000u, 2, 2},
        {"last entry cut short", truncated, 0x80000008u, 2, 1},
        {"more tiles than the bytes hold", NavTilesWithWord(good, 8, 1000), 0x80000008u, 0, 0},
        {"negative tile count", NavTilesWithWord(good, 8, 0xFFFFFFFFu), 0x80000008u, 0, 0},
        {"shorter than the set's head", std::vector<uint8_t>(good.begin(), good.begin() + 8), 0x80000008u, 0, 0},
    };
    // The runtime reports through its result words only; its owners decide what to log.
    const TestSupport::LogCapture capture;
    for (const Case& c : cases)
    {
        NavMeshOwner mesh;
        EXPECT_EQ(NavLoad(mesh.mesh, c.bytes), c.result) << c.what;
        EXPECT_EQ(mesh->slotCount(), c.slots) << c.what;
        EXPECT_EQ(mesh->tilesInUse(), c.tiles) << c.what;
    }
    // Even the refused sets must leave both the log and the console empty.
    EXPECT_TRUE(capture.Entries().empty());
    EXPECT_TRUE(capture.Console().empty());
}

TEST_F(NavMeshTilesTest, SetupReferenceBits)
{
    struct Case
    {
        int32_t maxTiles, maxPolygons;
        int tileBits, polygonBits, generationBits;
        dtResult result;
    };
    // Each maximum is rounded up to a power of two and the generation gets what is left of 32
    // bits: 1000 tiles need 10 bits, 300 polygons need 9, and 32 - 10 - 9 = 13 remain. Tiles take
    // at least 1 bit, also for 0 or -5, while a single polygon takes none. Fewer than 10
    // generation bits are refused: 2048 by 2048 leaves just 10, and 2049 tiles need a twelfth tile
    // bit, which leaves 9. The last case shows that the difference may even be negative.
    const std::vector<Case> cases = {
        {1, 1, 1, 0, 31, 0x40000000u},         {0, 0, 1, 0, 31, 0x40000000u},
        {4096, 4096, 12, 12, 8, 0x80000008u},  {2048, 2048, 11, 11, 10, 0x40000000u},
        {2049, 2048, 12, 11, 9, 0x80000008u},  {1000, 300, 10, 9, 13, 0x40000000u},
        {64, 256, 6, 8, 18, 0x40000000u},      {-5, 2, 1, 1, 30, 0x40000000u},
        {INT_MAX, 1 << 20, 31, 20, -19, 0x80000008u},
    };
    NavTileSetLayout any;
    const std::vector<uint8_t> tile = WriteNavTile(any, NavTileOf(0, 0, {NavSquare(0, 0, 10, 10)}));
    for (const Case& c : cases)
    {
        NavMeshOwner mesh;
        const dtNavMeshSetup setup = {{0, 0, 0}, 10, 10, c.maxTiles, c.maxPolygons};
        EXPECT_EQ(mesh->setup(setup, 1), c.result) << c.maxTiles << " " << c.maxPolygons;
        // The bit counts are checked for refused set-ups too; they keep the computed values.
        EXPECT_EQ(mesh->tileBits(), c.tileBits) << c.maxTiles;
        EXPECT_EQ(mesh->polygonBits(), c.polygonBits) << c.maxPolygons;
        EXPECT_EQ(mesh->generationBits(), c.generationBits) << c.maxTiles << " " << c.maxPolygons;
        // A mesh whose set-up failed takes no tiles and resolves nothing.
        std::vector<uint8_t> data = tile;
        dtTileId ref = 0;
        EXPECT_EQ(mesh->insertTile(data.data(), (int)data.size(), 0, 0, &ref), dtFailed(c.result) ? 0x80000008u : kDtSuccess);
        // The probes are all bits set, the top bit alone, polygon or slot bits without a
        // generation, and the tile's own reference. With no polygon bits added, the last one also
        // names polygon 0 and is the only one that may be valid. After a failed set-up ref is
        // still 0 and must not resolve either.
        for (dtPolyId probe : {0xFFFFFFFFu, 0x80000000u, 1u, ref})
        {
            EXPECT_EQ(mesh->isPolyRefValid(probe), !dtFailed(c.result) && probe == ref) << probe;
            if (probe != ref)
            {
                EXPECT_EQ(mesh->tileOfRef(probe), nullptr) << probe;
            }
        }
        if (!dtFailed(c.result))
        {
            // data is declared after mesh and is destroyed before it, so the tile is taken out
            // while its bytes still exist.
            EXPECT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kDtSuccess);
        }
        EXPECT_EQ(mesh->eraseTile(0xFFFFFFFFu, nullptr, nullptr), 0x80000008u);
    }
}

TEST_F(NavMeshTilesTest, MoreSlotsThanTileBitsNameRefused)
{
    // Maximum tiles sizes the tile bits; a set with more tiles than they can name is refused.
    struct Case
    {
        int32_t maxTiles;
        int tiles;
        dtResult result;
    };
    // One tile still gets 1 bit and so leaves room for two, but not three. A maximum of 4 gives 2
    // bits and 4 tiles, and 5 gives 3 bits and room for 8. The limit is thus the rounded power of
    // two, not the maximum as written.
    for (const Case& c : std::vector<Case>{{1, 2, 0x40000000u}, {1, 3, 0x80000008u}, {4, 4, 0x40000000u},
                                           {4, 5, 0x80000008u}, {5, 8, 0x40000000u}})
    {
        layout.maxTiles = c.maxTiles;
        NavMeshOwner mesh;
        EXPECT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, RowOfTiles(c.tiles))), c.result) << c.maxTiles << " " << c.tiles;
        // The set is refused as a whole: not even the tiles that would have fitted are loaded.
        EXPECT_EQ(mesh->tilesInUse(), dtFailed(c.result) ? 0 : c.tiles);
        for (int i = 0; i < mesh->tilesInUse(); ++i)
            EXPECT_EQ(mesh->tileOfRef(NavTileRef(layout, (uint32_t)i)), mesh->tileAtCell(i, 0, 0)) << i;
    }
}

TEST_F(NavMeshTilesTest, PolygonCountUpToTwoToThePolygonBits)
{
    struct Case
    {
        int32_t maxPolygons;
        int polygons;
        dtResult result;
    };
    // Maximum polygons is rounded up in the same way: 5 gives 3 bits, so 8 polygons pass and 9
    // fail. A maximum of 1 gives no bits at all, and index 0 is then the only one that can be
    // named. The refusal carries no reason bits, unlike the one for too many tiles.
    for (const Case& c : std::vector<Case>{{4, 4, 0x40000000u}, {4, 5, 0x80000000u}, {1, 1, 0x40000000u},
                                           {1, 2, 0x80000000u}, {5, 8, 0x40000000u}, {5, 9, 0x80000000u}})
    {
        // The layout must be changed before anything is written, as both the tile's reference and
        // its bytes are made from it.
        layout.maxPolygons = c.maxPolygons;
        NavSoupTile tile = NavTileOf(0, 0, {});
        for (int i = 0; i < c.polygons; ++i)
            tile.polygons.push_back(NavSquare(i, 0, i + 1.0F, 1));
        NavMeshOwner mesh;
        std::vector<NavTileSetEntry> entries = {{NavTileRef(layout, 0), WriteNavTile(layout, tile)}};
        EXPECT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, entries)), c.result) << c.maxPolygons << " " << c.polygons;
        // The mesh itself is set up by then, so a refusal here shows as an empty mesh with no tile
        // in use.
        EXPECT_EQ(mesh->tilesInUse(), dtFailed(c.result) ? 0 : 1);
    }
}

TEST_F(NavMeshTilesTest, SameCellAndLayerRefusedAnotherLayerTaken)
{
    NavMeshOwner mesh;
    ASSERT_EQ(mesh->setup({{0, 0, 0}, 10, 10, 8, 8}, 4), kDtSuccess);
    std::vector<uint8_t> first = WriteNavTile(layout, NavTileOf(2, 3, {NavSquare(20, 30, 30, 40)}));
    // A separate copy of the bytes, so that the refusal can only come from the cell and layer and
    // not from a buffer being handed in twice.
    std::vector<uint8_t> again = first;
    std::vector<uint8_t> upper = WriteNavTile(layout, NavTileOf(2, 3, {NavSquare(20, 30, 30, 40, 3)}, 1));
    dtTileId firstRef = 0, upperRef = 0;
    ASSERT_EQ(mesh->insertTile(first.data(), (int)first.size(), 0, 0, &firstRef), kDtSuccess);
    // Refused although three slots are free, and the tile already there stays in use.
    EXPECT_EQ(mesh->insertTile(again.data(), (int)again.size(), 0, 0, nullptr), 0x80000000u);
    EXPECT_EQ(mesh->tilesInUse(), 1);
    ASSERT_EQ(mesh->insertTile(upper.data(), (int)upper.size(), 0, 0, &upperRef), kDtSuccess);
    EXPECT_EQ(mesh->tileAtCell(2, 3, 0), mesh->tileOfRef(firstRef));
    EXPECT_EQ(mesh->tileAtCell(2, 3, 1), mesh->tileOfRef(upperRef));
    // Chains list the newest tile first.
    const dtMeshTile* inCell[4];
    ASSERT_EQ(mesh->tilesInCell(2, 3, inCell, 4), 2);
    EXPECT_EQ(inCell[0], mesh->tileOfRef(upperRef));
    EXPECT_EQ(inCell[1], mesh->tileOfRef(firstRef));
    unsigned char* back = nullptr;
    EXPECT_EQ(mesh->eraseTile(upperRef, &back, nullptr), kDtSuccess);
    // Each erase must return the very buffer that was inserted for that tile, not merely some
    // buffer of equal content.
    EXPECT_EQ(back, upper.data());
    EXPECT_EQ(mesh->eraseTile(firstRef, &back, nullptr), kDtSuccess);
    EXPECT_EQ(back, first.data());
}

// The cell lookups against every slot's header, through insertions of
// several layers per cell and erasures in scattered order (chains of many
// cells share buckets), and reinsertion listing the newest tile first.
TEST_F(NavMeshTilesTest, CellLookupsFollowInsertionsAndErasures)
{
    // One slot for each of the 36 cells and 8 more for the upper layers, so every insertion finds
    // a slot and the last one fills the mesh.
    const int kSide = 6, kSlots = kSide * kSide + 8;
    NavMeshOwner mesh;
    ASSERT_EQ(mesh->setup({{0, 0, 0}, 10, 10, 64, 8}, kSlots), kDtSuccess);
    // The mesh works on the buffers it was given, so the bytes of each tile are kept here while
    // the lookups are checked.
    std::vector<std::vector<uint8_t>> data;
    std::vector<dtTileId> refs;
    const auto insert = [&](int x, int y, int layer) {
        data.push_back(WriteNavTile(layout, NavTileOf(x, y, {NavSquare(x * 10.0F, y * 10.0F, x * 10.0F + 10,
                                                                     y * 10.0F + 10, static_cast<float>(layer))},
                                                      layer)));
        dtTileId ref = 0;
        EXPECT_EQ(mesh->insertTile(data.back().data(), (int)data.back().size(), 0, 0, &ref), kDtSuccess);
        refs.push_back(ref);
    };
    data.reserve(kSlots);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            insert(x, y, 0);
    // The cells (i % 3, i % 2) repeat after six steps. The first six tiles add layer 1 to six
    // different cells; i = 6 and 7 come back to (0, 0) and (1, 1) with layer 2. Chains of one, two
    // and three tiles all occur.
    for (int i = 0; i < 8; ++i)
        insert(i % 3, i % 2, 1 + i / 6);
    // Every cell as the headers say, the tiles of a cell newest slot first
    // (each tile took the next free slot, so newer tiles have higher slots).
    const auto check = [&](const char* when) {
        // The range goes one cell past the grid on each side, so lookups of cells that never held
        // a tile, negative ones included, are checked to find nothing.
        for (int y = -1; y <= kSide; ++y)
            for (int x = -1; x <= kSide; ++x)
            {
                std::vector<const dtMeshTile*> expected;
                // The expected list comes from the headers alone and not from any lookup. Going
                // from the highest slot down gives newest first, as long as no freed slot has been
                // taken again.
                for (int i = mesh->slotCount() - 1; i >= 0; --i)
                {
                    const dtMeshTile* tile = mesh->tileAtIndex(i);
                    if (tile->header != nullptr && tile->header->x == x && tile->header->y == y)
                        expected.push_back(tile);
                }
                const dtMeshTile* found[8];
                // A cell has at most three tiles here, so 8 places never cut the list short and
                // the comparison covers the whole chain.
                const int n = mesh->tilesInCell(x, y, found, 8);
                EXPECT_EQ(std::vector<const dtMeshTile*>(found, found + n), expected) << when << " " << x << "," << y;
                for (int layer = 0; layer < 3; ++layer)
                {
                    const auto it = std::find_if(expected.begin(), expected.end(), [layer](const dtMeshTile* t) {
                        return t->header->layer == layer;
                    });
                    // Layer 2 exists in few cells, so this also checks that a cell with tiles
                    // returns null for a layer it lacks.
                    EXPECT_EQ(mesh->tileAtCell(x, y, layer), it == expected.end() ? nullptr : *it)
                        << when << " " << x << "," << y << " layer " << layer;
                }
                // At most max tiles are written, and counted.
                if (n == 2)
                {
                    const dtMeshTile* one[1];
                    EXPECT_EQ(mesh->tilesInCell(x, y, one, 1), 1);
                    EXPECT_EQ(one[0], expected[0]);
                }
            }
    };
    check("after loading");
    // Steps of three through the insertion order take tiles from the head, the middle and the end
    // of chains, so unlinking is tried at more than one place.
    for (size_t i = 0; i < refs.size(); i += 3)
        ASSERT_EQ(mesh->eraseTile(refs[i], nullptr, nullptr), kDtSuccess) << i;
    check("after erasing every third tile");
    // An erased slot is taken again, so a new tile's slot says nothing of its
    // age: its place at the head of its cell's chain is checked directly.
    dtTileId again = 0;
    // Cell (1, 0) still has both its tiles: they were inserted as numbers 1 and 40, and neither is
    // a multiple of 3. The new tile is therefore put in front of an existing chain.
    std::vector<uint8_t> upper = WriteNavTile(layout, NavTileOf(1, 0, {NavSquare(10, 0, 20, 10, 2)}, 2));
    ASSERT_EQ(mesh->insertTile(upper.data(), (int)upper.size(), 0, 0, &again), kDtSuccess);
    const dtMeshTile* inCell[8];
    const int n = mesh->tilesInCell(1, 0, inCell, 8);
    ASSERT_GE(n, 2);
    EXPECT_EQ(inCell[0], mesh->tileOfRef(again)) << "the newest tile heads its cell's chain";
    EXPECT_EQ(mesh->tileAtCell(1, 0, 2), mesh->tileOfRef(again));
    // The tile must go before the last check, because it sits in a reused slot and would break the
    // rule that newer tiles have higher slots.
    ASSERT_EQ(mesh->eraseTile(again, nullptr, nullptr), kDtSuccess);
    check("after erasing the newest tile");
}

TEST_F(NavMeshTilesTest, ErasedReferencesStopResolvingAndPreviousReferenceRestoresThem)
{
    NavMeshOwner mesh;
    const std::vector<NavSoupTile> tiles = RowOfTiles(3);
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, tiles)), kDtSuccess);
    const dtMeshTile* middle = mesh->tileAtCell(1, 0, 0);
    ASSERT_NE(middle, nullptr);
    const dtTileId tileRef = mesh->tileRefOf(middle);
    // The second tile of the set has slot 1, and a slot that was never erased is still in its
    // first generation.
    EXPECT_EQ(tileRef, NavTileRef(layout, 1));
    const dtPolyId polyRef = tileRef | 0;
    ASSERT_TRUE(mesh->isPolyRefValid(polyRef));
    EXPECT_FALSE(mesh->isPolyRefValid(polyRef | 1)) << "polygon index beyond the tile's polygons";
    EXPECT_FALSE(mesh->isPolyRefValid(0));

    ASSERT_EQ(mesh->eraseTile(tileRef, nullptr, nullptr), kDtSuccess);
    EXPECT_FALSE(mesh->isPolyRefValid(polyRef));
    EXPECT_EQ(mesh->tileOfRef(tileRef), nullptr);
    const dtMeshTile* tile = nullptr;
    const dtPolygon* polygon = nullptr;
    // The two refusals differ: a reference whose generation is out of date is bad input,
    // 0x80000008, while the null reference 0 gives the plain failure 0x80000000.
    EXPECT_EQ(mesh->resolvePolyRef(polyRef, &tile, &polygon), 0x80000008u);
    EXPECT_EQ(mesh->resolvePolyRef(0, &tile, &polygon), 0x80000000u);
    EXPECT_EQ(mesh->eraseTile(tileRef, nullptr, nullptr), 0x80000008u) << "a second erase";

    // Inserted again with the old reference: the old references resolve again.
    std::vector<uint8_t> data = WriteNavTile(layout, tiles[1]);
    dtTileId again = 0;
    // The reference passed in chooses both the slot and the generation. Without it the tile would
    // get the generation that the erase moved on to, and polyRef would stay dead.
    ASSERT_EQ(mesh->insertTile(data.data(), (int)data.size(), 0, tileRef, &again), kDtSuccess);
    EXPECT_EQ(again, tileRef);
    ASSERT_EQ(mesh->resolvePolyRef(polyRef, &tile, &polygon), kDtSuccess);
    EXPECT_EQ(tile->header->x, 1);
    EXPECT_EQ(polygon, &tile->polygons[0]);
    // That slot is in use now: another insertion asking for it is refused.
    std::vector<uint8_t> other = WriteNavTile(layout, NavTileOf(5, 5, {NavSquare(50, 50, 60, 60)}));
    // A request for a taken slot fails with the reason bit 4, the one also used for running out of
    // memory. It isn't diverted to another free slot.
    EXPECT_EQ(mesh->insertTile(other.data(), (int)other.size(), 0, tileRef, nullptr), 0x80000004u);
    EXPECT_EQ(mesh->eraseTile(again, nullptr, nullptr), kDtSuccess);
}

TEST_F(NavMeshTilesTest, GenerationWrapsToOneNeverZero)
{
    // 2^11 tiles and polygons leave 10 generation bits: generations 1 ... 1023.
    layout.maxTiles = 2048;
    layout.maxPolygons = 2048;
    NavMeshOwner mesh;
    // A single slot, so every insertion must take the same one and its generation rises by one per
    // erase.
    ASSERT_EQ(mesh->setup({{0, 0, 0}, 10, 10, layout.maxTiles, layout.maxPolygons}, 1), kDtSuccess);
    ASSERT_EQ(mesh->generationBits(), 10);
    std::vector<uint8_t> data = WriteNavTile(layout, NavTileOf(0, 0, {NavSquare(0, 0, 10, 10)}));
    std::vector<uint32_t> seen;
    for (int i = 0; i < 1024; ++i)
    {
        dtTileId ref = 0;
        ASSERT_EQ(mesh->insertTile(data.data(), (int)data.size(), 0, 0, &ref), kDtSuccess);
        // Generation 0 with slot 0 and polygon 0 would make the reference 0, which stands for
        // none. That is why the count skips it.
        ASSERT_NE(ref, 0u);
        // The polygon and tile bits take 11 + 11 = 22 places, so the shift leaves the generation
        // alone.
        seen.push_back(ref >> 22);
        ASSERT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kDtSuccess);
    }
    EXPECT_EQ(seen[0], 1u);
    // The insertion with index i sees generation i + 1 up to 1023. It takes 1024 rounds to see the
    // first one after the wrap.
    EXPECT_EQ(seen[1022], 1023u);
    EXPECT_EQ(seen[1023], 1u) << "1023 + 1 wraps to 0, which becomes 1";
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0u), 0);
}

TEST_F(NavMeshTilesTest, EmptyEntriesSkippedOnLoadRefusedOnReload)
{
    struct Case
    {
        const char* what;
        uint32_t ref;
        bool empty;
    };
    // Either sign alone makes an entry empty: a reference of 0 with data still present, or a valid
    // reference with no data.
    for (const Case& c : std::vector<Case>{{"reference 0", 0, false}, {"size 0", 0, true}})
    {
        const std::vector<NavSoupTile> tiles = RowOfTiles(3);
        std::vector<NavTileSetEntry> entries;
        for (size_t i = 0; i < tiles.size(); ++i)
            entries.push_back({NavTileRef(layout, (uint32_t)i), WriteNavTile(layout, tiles[i])});
        if (c.empty)
            entries[1].data.clear();
        else
            entries[1].ref = c.ref;
        const std::vector<uint8_t> set = WriteNavTileSet(layout, entries);
        NavMeshOwner mesh;
        ASSERT_EQ(NavLoad(mesh.mesh, set), kDtSuccess) << c.what;
        // The empty entry is no error for a load, but its cell stays without a tile.
        EXPECT_EQ(mesh->tilesInUse(), 2) << c.what;
        EXPECT_EQ(mesh->tileAtCell(1, 0, 0), nullptr) << c.what;
        EXPECT_NE(mesh->tileAtCell(2, 0, 0), nullptr) << c.what << ": the entry after it still loads";
        // A reload names one entry, so an empty one is a failure here and not skipped. Entry
        // numbers run from 0 to 2; 3 and -1 are refused with the same word.
        EXPECT_EQ(mesh->reloadTileFromSet(set.data(), (int)set.size(), 1), 0x80000000u) << c.what;
        EXPECT_EQ(mesh->reloadTileFromSet(set.data(), (int)set.size(), 3), 0x80000000u) << c.what;
        EXPECT_EQ(mesh->reloadTileFromSet(set.data(), (int)set.size(), -1), 0x80000000u) << c.what;
        EXPECT_EQ(mesh->reloadTileFromSet(set.data(), (int)set.size(), 2), kDtSuccess) << c.what;
        // The refused reloads took nothing out, and the successful one put back the tile it
        // replaced.
        EXPECT_EQ(mesh->tilesInUse(), 2) << c.what;
    }
}

TEST_F(NavMeshTilesTest, ReloadedTileTakesHeadOfFreeList)
{
    const std::vector<uint8_t> set = WriteNavTileSet(layout, RowOfTiles(3));
    NavMeshOwner mesh;
    ASSERT_EQ(NavLoad(mesh.mesh, set), kDtSuccess);
    // Free list after these: slot 0, then slot 1.
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(mesh->tileAtIndex(1)), nullptr, nullptr), kDtSuccess);
    // An erased slot goes to the head of the free list, so the slot erased last is the first to be
    // taken again.
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(mesh->tileAtIndex(0)), nullptr, nullptr), kDtSuccess);
    // Entry 1 (cell 1) is reloaded; its slot is already free, so it goes to the head: slot 0.
    ASSERT_EQ(mesh->reloadTileFromSet(set.data(), (int)set.size(), 1), kDtSuccess);
    ASSERT_NE(mesh->tileAtIndex(0)->header, nullptr);
    // The tile of cell 1 is now in slot 0, so after a reload its old references don't lead to it.
    // Code that keeps references across a reload has to look them up again.
    EXPECT_EQ(mesh->tileAtIndex(0)->header->x, 1);
    EXPECT_EQ(mesh->tileAtIndex(1)->header, nullptr);
    EXPECT_EQ(mesh->tileAtIndex(0)->generation, 2u) << "slot 0 was erased once";
    // Reloading slot 2 erases it and takes it straight back.
    ASSERT_EQ(mesh->reloadTileFromSet(set.data(), (int)set.size(), 2), kDtSuccess);
    EXPECT_EQ(mesh->tileAtIndex(2)->header->x, 2);
    // Erasing for the reload moved the generation from 1 to 2, although the same slot holds the
    // same tile again.
    EXPECT_EQ(mesh->tileAtIndex(2)->generation, 2u);
    std::vector<uint8_t> wrong = set;
    NavPut<uint32_t>(wrong, 0, 0);
    EXPECT_EQ(mesh->reloadTileFromSet(wrong.data(), (int)wrong.size(), 2), 0x80000001u);
    // The magic is put back before the version is spoiled; otherwise the wrong magic would be
    // reported first and hide the version check.
    NavPut<uint32_t>(wrong, 0, kDtTileSetMagic);
    NavPut<int32_t>(wrong, 4, 7);
    EXPECT_EQ(mesh->reloadTileFromSet(wrong.data(), (int)wrong.size(), 2), 0x80000002u);
    // Slots 0 and 2 are in use. The two refused reloads of entry 2 must not have erased its tile
    // before they failed.
    EXPECT_EQ(mesh->tilesInUse(), 2);
}

TEST_F(NavMeshTilesTest, CellBoundsNeverShrinkAndCellsComeFromPositions)
{
    // With this origin, cell (-2, 1) starts at x -5 - 20 = -25 and z 100 + 10 = 110, which is
    // where the first square lies.
    layout.origin = {-5, 0, 100};
    const std::vector<uint8_t> set = WriteNavTileSet(layout, {NavTileOf(-2, 1, {NavSquare(-25, 110, -15, 120)}),
                                                             NavTileOf(3, 4, {NavSquare(25, 140, 35, 150)})});
    NavMeshOwner mesh;
    ASSERT_EQ(NavLoad(mesh.mesh, set), kDtSuccess);
    EXPECT_EQ(mesh->smallestTileX(), -2);
    EXPECT_EQ(mesh->smallestTileY(), 1);
    EXPECT_EQ(mesh->largestTileX(), 3);
    EXPECT_EQ(mesh->largestTileY(), 4);
    ASSERT_EQ(mesh->eraseTile(mesh->tileRefOf(mesh->tileAtCell(3, 4, 0)), nullptr, nullptr), kDtSuccess);
    // The bounds may be wider than the tiles present after an erase. They tell where tiles have
    // been, not that one is there now.
    EXPECT_EQ(mesh->largestTileX(), 3);
    EXPECT_EQ(mesh->largestTileY(), 4);
    struct Case
    {
        float x, z;
        int cellX, cellY;
    };
    // The cell is the floor of (position - origin) / 10. For x -5.01 that is floor(-0.001) = -1,
    // where cutting towards zero would give 0; for x 24.9 it is floor(2.99) = 2. Huge positions
    // are held at plus or minus 16777216, since their quotient would not fit an int.
    for (const Case& c : std::vector<Case>{{-5, 100, 0, 0}, {-5.01F, 99.99F, -1, -1}, {24.9F, 145, 2, 4},
                                           {1e30F, -1e30F, 16777216, -16777216}})
    {
        const float position[3] = {c.x, 0, c.z};
        int x = 0, y = 0;
        mesh->cellOfPosition(position, &x, &y);
        EXPECT_EQ(x, c.cellX) << c.x;
        EXPECT_EQ(y, c.cellY) << c.z;
    }
}

// Tile data is checked before it is used: a header whose sections leave the
// data, or an index that leaves its section, is refused and the mesh stays as it was.
TEST_F(NavMeshTilesTest, TileDataOutsideItsSectionsRefused)
{
    // Two ground squares, polygons 0 and 1, and a connection as polygon 2. With detail vertices
    // added, no section that the cases spoil is empty.
    NavSoupTile soup = NavTileOf(0, 0, {NavSquare(0, 0, 5, 10), NavSquare(5, 0, 10, 10)});
    soup.detail = NavDetailKind::CentreVertex;
    NavSoupConnection connection;
    connection.start = {1, 0, 1};
    connection.end = {8, 0, 8};
    soup.connections.push_back(connection);
    const std::vector<uint8_t> good = WriteNavTile(layout, soup);
    const NavTileSections s = NavSectionsOf(good);
    const dtTileHeader header = NavHeaderOf(good);
    // The computed sections must end exactly at the end of the data. Otherwise the offsets below
    // would spoil other bytes than intended.
    ASSERT_EQ(s.end, good.size());
    // The leaf case writes into the second tree node, so there has to be one.
    ASSERT_GT(header.boundsNodeCount, 1);
    ASSERT_LT(NavHeaderOf(good).boundsNodeCount, 4);

    struct Case
    {
        const char* what;
        // Changes the bytes or only the size passed with them, so that data can also be declared
        // shorter than it is.
        std::function<void(std::vector<uint8_t>&, int&)> spoil;
    };
    // The small offsets are header fields; the others are a section start plus a record. Polygon
    // records are 36 bytes, with vertex indices from 4, neighbour codes from 16, the vertex count
    // at 32 and the type at 33. Sub-mesh records are 12 bytes and tree nodes 16. An internal
    // neighbour code is the polygon index plus one, so 4 names polygon 3, one past the last.
    const std::vector<Case> cases = {
        {"size one byte short", [](std::vector<uint8_t>&, int& size) { size -= 1; }},
        {"shorter than a header", [](std::vector<uint8_t>&, int& size) { size = 60; }},
        {"negative vertex count", [](std::vector<uint8_t>& t, int&) { NavPut<int32_t>(t, 28, -1); }},
        {"negative tree node count", [](std::vector<uint8_t>& t, int&) { NavPut<int32_t>(t, 48, -1); }},
        {"link capacity past the data", [](std::vector<uint8_t>& t, int&) { NavPut<int32_t>(t, 32, 0x10000000); }},
        {"vertex index past the vertices", [&](std::vector<uint8_t>& t, int&) { NavPut<uint16_t>(t, s.polygons + 4 + 2, header.vertexCount); }},
        {"internal neighbour past the polygons", [&](std::vector<uint8_t>& t, int&) { NavPut<uint16_t>(t, s.polygons + 16, 4); }},
        // The seventh vertex index would be the first neighbour code: 1, a vertex that exists.
        {"seven vertices", [&](std::vector<uint8_t>& t, int&) {
             NavPut<uint8_t>(t, s.polygons + 32, 7);
             NavPut<uint16_t>(t, s.polygons + 16, 1);
         }},
        // The connection's sub-mesh given one triangle just past the section (the tree's root, indices 0).
        {"detail triangles past their section", [&](std::vector<uint8_t>& t, int&) {
             NavPut<uint32_t>(t, s.subMeshes + 2 * 12 + 4, header.detailTriangleCount);
             NavPut<uint16_t>(t, s.subMeshes + 2 * 12 + 10, 1);
         }},
        {"detail vertex past its section", [&](std::vector<uint8_t>& t, int&) { NavPut<uint32_t>(t, s.subMeshes + 12, header.detailVertexCount); }},
        {"tree leaf past the polygons", [&](std::vector<uint8_t>& t, int&) { NavPut<int32_t>(t, s.nodes + 16 + 12, 3); }},
        {"tree subtree past the nodes", [&](std::vector<uint8_t>& t, int&) { NavPut<int32_t>(t, s.nodes + 12, -header.boundsNodeCount - 1); }},
        // Polygon 3 would be read from the links' bytes, given two vertices there.
        {"connections past the polygons", [&](std::vector<uint8_t>& t, int&) {
             NavPut<int32_t>(t, 56, 3);
             NavPut<uint8_t>(t, s.links + 32, 2);
         }},
        {"connection record naming no polygon", [&](std::vector<uint8_t>& t, int&) { NavPut<uint16_t>(t, s.offMesh + 32, 3); }},
        {"connection polygon with one vertex", [&](std::vector<uint8_t>& t, int&) {
             NavPut<uint8_t>(t, s.polygons + 2 * 36 + 32, 1);
             // Clearing the type byte takes the connection mark away, so the record is read as a
             // ground polygon with a single vertex.
             NavPut<uint8_t>(t, s.polygons + 2 * 36 + 33, 0);
         }},
        {"ground polygon marked a connection with one vertex", [&](std::vector<uint8_t>& t, int&) {
             NavPut<uint8_t>(t, s.polygons + 32, 1);
             NavPut<uint8_t>(t, s.polygons + 33, 0x40);
             // The sub-mesh gets no triangles, so that the vertex count is left as the ground for
             // the refusal and not the detail data.
             NavPut<uint16_t>(t, s.subMeshes + 10, 0);
         }},
    };
    const TestSupport::LogCapture capture;
    for (const Case& c : cases)
    {
        NavMeshOwner mesh;
        ASSERT_EQ(mesh->setup({{0, 0, 0}, 10, 10, 8, 8}, 2), kDtSuccess);
        std::vector<uint8_t> spoiled = good;
        int size = static_cast<int>(spoiled.size());
        c.spoil(spoiled, size);
        // An arbitrary value that must still be there afterwards: a refused insertion doesn't
        // write the reference.
        dtTileId ref = 12345;
        EXPECT_EQ(mesh->insertTile(spoiled.data(), size, 0, 0, &ref), 0x80000008u) << c.what;
        EXPECT_EQ(ref, 12345u) << c.what;
        EXPECT_EQ(mesh->tilesInUse(), 0) << c.what;
        EXPECT_EQ(mesh->tileAtCell(0, 0, 0), nullptr) << c.what;
        // The untouched tile still goes into the first free slot.
        std::vector<uint8_t> fine = good;
        ASSERT_EQ(mesh->insertTile(fine.data(), (int)fine.size(), 0, 0, &ref), kDtSuccess) << c.what;
        // Had the refusal used up or lost slot 0, the good tile would end up in slot 1.
        EXPECT_EQ(ref, mesh->tileRefOf(mesh->tileAtIndex(0))) << c.what;
        EXPECT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kDtSuccess);
    }
    EXPECT_TRUE(capture.Entries().empty()) << "refusals are not logged here";
}

// How far a tile's ground heights reach beyond each polygon's own vertices:
// the detail vertices of its triangles, none for a height-mesh tile, and no
// bound at all for a coordinate that is not finite or for a ground vertex
// that landing an off-mesh connection moves.
TEST_F(NavMeshTilesTest, GroundHeightReachOfEachTile)
{
    // Infinity stands for no bound, so a caller that widens a height range by the reach gets an
    // unlimited range.
    static const float kNone = std::numeric_limits<float>::infinity();
    NavSoupPolygon slope;
    // Rises from height 0 at x 0 to height 1 at x 4, so the polygon's own vertices span 0 ... 1.
    slope.vertices = {{0, 0, 0}, {0, 0, 4}, {4, 1, 4}, {4, 1, 0}};
    struct Case
    {
        const char* what;
        NavDetailKind detail;
        // Height added to the centre vertex, which otherwise lies on the slope at 0.5.
        float lift;
        bool heightMesh;
        std::function<void(std::vector<uint8_t>&)> spoil;
        float reach;
    };
    const auto none = [](std::vector<uint8_t>&) {};
    // The reach is the distance by which a detail vertex leaves the span of its polygon's
    // vertices. Raised by 2 the centre is at 2.5, which is 1.5 above the top at 1; lowered by 3 it
    // is at -2.5, which is 2.5 below the bottom at 0. A lift of 0.25 gives 0.75, still within the
    // span. A height-mesh tile has reach 0 despite its lift of 2.
    const std::vector<Case> cases = {
        {"fan triangles", NavDetailKind::Fan, 0.0F, false, none, 0.0F},
        {"no detail triangles", NavDetailKind::None, 0.0F, false, none, 0.0F},
        // The slope's centroid is at 0.5, within its vertices 0 ... 1.
        {"centre within the vertices", NavDetailKind::CentreVertex, 0.25F, false, none, 0.0F},
        {"centre raised", NavDetailKind::CentreVertex, 2.0F, false, none, 1.5F},
        {"centre lowered", NavDetailKind::CentreVertex, -3.0F, false, none, 2.5F},
        {"height mesh: the fans", NavDetailKind::CentreVertex, 2.0F, true, none, 0.0F},
        {"detail vertex not finite", NavDetailKind::CentreVertex, 2.0F, false,
         [](std::vector<uint8_t>& t) { NavPut(t, NavSectionsOf(t).detailVertices + 4, kNone); }, kNone},
        {"ground vertex not finite", NavDetailKind::Fan, 0.0F, false,
         [](std::vector<uint8_t>& t) {
             uint16_t first;
             std::memcpy(&first, t.data() + NavSectionsOf(t).polygons + 4, sizeof(first));
             // Vertices are 12 bytes each and the height is the second float, hence the 4. The
             // index is read from polygon 0 because the writer chooses the order of the vertices.
             NavPut(t, NavSectionsOf(t).vertices + 12 * first + 4, std::nanf(""));
         },
         kNone},
        // The connection (polygon 2) lands its start on the vertex the squares share.
        {"ground vertex a connection end", NavDetailKind::Fan, 0.0F, false,
         [](std::vector<uint8_t>& t) {
             // The third vertex of polygon 0 is (4, 1, 4), which the second slope uses too. Its
             // index is copied over the connection's first vertex, so moving the connection's
             // start would move the ground with it.
             uint16_t shared;
             std::memcpy(&shared, t.data() + NavSectionsOf(t).polygons + 4 + 2 * 2, sizeof(shared));
             NavPut(t, NavSectionsOf(t).polygons + 2 * 36 + 4, shared);
         },
         kNone},
    };
    for (const Case& c : cases)
    {
        // A second slope beside it, one higher: the same reach.
        NavSoupPolygon next = slope;
        for (NavPoint& v : next.vertices)
        {
            v[0] += 4.0F;
            v[1] += 1.0F;
        }
        NavSoupTile soup = NavTileOf(0, 0, {slope, next});
        soup.detail = c.detail;
        soup.centreLift = c.lift;
        soup.heightMesh = c.heightMesh;
        NavSoupConnection connection;
        // Both ends are well clear of the slopes, which cover x 0 ... 8 and z 0 ... 4, so the
        // connection doesn't touch the ground unless a case rewires it.
        connection.start = {9, 0, 9};
        connection.end = {9.5F, 0, 9.5F};
        soup.connections.push_back(connection);
        std::vector<uint8_t> data = WriteNavTile(layout, soup);
        c.spoil(data);
        NavMeshOwner mesh;
        ASSERT_EQ(mesh->setup({{0, 0, 0}, 10, 10, 8, 8}, 2), kDtSuccess);
        dtTileId ref = 0;
        ASSERT_EQ(mesh->insertTile(data.data(), static_cast<int>(data.size()), 0, 0, &ref), kDtSuccess) << c.what;
        const float reach = mesh->groundHeightReach(mesh->tileOfRef(ref));
        // Infinity needs an exact comparison: the difference of two infinities is not a number,
        // and EXPECT_NEAR would fail on it.
        if (c.reach == kNone)
            EXPECT_EQ(reach, kNone) << c.what;
        else
            EXPECT_NEAR(reach, c.reach, 1e-5F) << c.what;
        // A tile inserted again into the slot brings its own reach.
        ASSERT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kDtSuccess);
        std::vector<uint8_t> plain = WriteNavTile(layout, NavTileOf(0, 0, {slope}));
        // The old reference brings the tile back to the same slot, where a reach kept from the
        // previous tile would show as a value other than 0.
        ASSERT_EQ(mesh->insertTile(plain.data(), static_cast<int>(plain.size()), 0, ref, &ref), kDtSuccess);
        EXPECT_EQ(mesh->groundHeightReach(mesh->tileOfRef(ref)), 0.0F) << c.what;
        ASSERT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kDtSuccess);
    }
}

TEST_F(NavMeshTilesTest, FailedRuntimeTableAllocationLeavesSlotFree)
{
    NavMeshOwner mesh;
    ASSERT_EQ(mesh->setup({{0, 0, 0}, 10, 10, 8, 8}, 2), kDtSuccess);
    std::vector<uint8_t> tile = WriteNavTile(layout, NavTileOf(0, 0, {NavSquare(0, 0, 10, 10)}));
    dtTileId ref = 0;
    {
        NavRecordingAllocator allocator;
        // Requests are counted from 0, so the very first one made in this scope fails. The
        // insertion uses the caller's bytes as they are and asks for memory just once, for its
        // run-time table.
        allocator.refuseAt = 0;
        EXPECT_EQ(mesh->insertTile(tile.data(), (int)tile.size(), 0, 0, &ref), 0x80000004u);
        EXPECT_EQ(allocator.requests, 1);
    }
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(mesh->tilesInUse(), 0);
    EXPECT_EQ(mesh->tileAtCell(0, 0, 0), nullptr);
    // The cell bounds are still at their starting value, so the failed tile hasn't widened them.
    EXPECT_EQ(mesh->smallestTileX(), INT_MAX);
    ASSERT_EQ(mesh->insertTile(tile.data(), (int)tile.size(), 0, 0, &ref), kDtSuccess);
    EXPECT_EQ(ref, mesh->tileRefOf(mesh->tileAtIndex(0))) << "slot 0 stayed at the head of the free list";
    EXPECT_EQ(mesh->runtimeLinkTable(0).polygonCount, 1);
    // A head of -1 means that the polygon has no run-time links yet.
    EXPECT_EQ(mesh->runtimeLinkTable(0).polygonHeads[0], -1);
    EXPECT_EQ(mesh->eraseTile(ref, nullptr, nullptr), kDtSuccess);
    // The erase gives the table up with the tile, so an empty slot reports no polygons.
    EXPECT_EQ(mesh->runtimeLinkTable(0).polygonCount, 0);
}

TEST_F(NavMeshTilesTest, EveryBlockUnderNavigationLabelAlignedTo16)
{
    // Declared before the mesh and the query, so it is destroyed after them and also sees their
    // memory released.
    NavRecordingAllocator allocator;
    NavMeshOwner mesh;
    ASSERT_EQ(NavLoad(mesh.mesh, WriteNavTileSet(layout, RowOfTiles(3))), kDtSuccess);
    NavQueryOwner query(mesh.mesh, 64);
    ASSERT_NE(query.query, nullptr);
    // The mesh, its tables, slots and lookup, three tile copies, three polygon arrays, the query, its
    // two node pools (nodes, next indices, bucket heads each) and its open heap.
    EXPECT_EQ(allocator.blocks.size(), 18u);
    const BaseAllocator* navigation = AccessMemoryManager().AllocatorForLabel(kMemNavigation);
    ASSERT_NE(navigation, nullptr);
    for (const void* block : allocator.blocks)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // The owner is looked up from the address itself, so a block taken under another label
        // would be found out here.
        EXPECT_EQ(AccessMemoryManager().FindOwningAllocator(block), navigation);
    }
}

TEST_F(NavMeshTilesTest, FailedAllocationsDuringLoadReportOutOfMemory)
{
    const std::vector<uint8_t> set = WriteNavTileSet(layout, RowOfTiles(2));
    // Requests: mesh, run-time tables, slots, lookup, then per tile its copy and its polygon heads.
    struct Case
    {
        int refuseAt;
        dtResult result;
        int tiles;
    };
    // Request 0 is the mesh object, which must succeed here. Requests 1 to 3 fail before any tile
    // is tried; 4 and 5 belong to the first tile and leave none; 6 and 7 belong to the second and
    // leave the first in place. A failed load thus keeps the tiles it had finished.
    for (const Case& c : std::vector<Case>{{1, 0x80000004u, 0}, {2, 0x80000004u, 0}, {3, 0x80000004u, 0},
                                           {4, 0x80000004u, 0}, {5, 0x80000004u, 0}, {6, 0x80000004u, 1},
                                           {7, 0x80000004u, 1}})
    {
        NavRecordingAllocator allocator;
        // Set before the mesh owner is made, because creating the mesh is already the first
        // request counted.
        allocator.refuseAt = c.refuseAt;
        NavMeshOwner mesh;
        ASSERT_NE(mesh.mesh, nullptr);
        EXPECT_EQ(NavLoad(mesh.mesh, set), c.result) << c.refuseAt;
        EXPECT_EQ(mesh->tilesInUse(), c.tiles) << c.refuseAt;
    }
    NavRecordingAllocator refusingFirst;
    refusingFirst.refuseAt = 0;
    EXPECT_EQ(createNavMesh(), nullptr);
    // The refused request was counted as well, so the current count is the number of the next
    // request, the one for the query object.
    refusingFirst.refuseAt = refusingFirst.requests;
    EXPECT_EQ(createNavMeshQuery(nullptr, 0), nullptr);
}
