// The NavMesh asset as the player gets it: a tile set from the tile-set
// writer, stored in "m_MeshData" by the asset's own write transfer into a
// data file, loaded through the PersistentManager, which wakes it and so
// builds its runtime mesh, query and (when needed) height query.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Navigation/PathFinding/NavMeshQuery.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Persistence/TestSupport/GlobalManagersFileFixture.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Navigation/TestSupport/NavManagersFileFixture.h"
#include "Runtime/Writers/NavMeshTileSetWriter/NavMeshTileSetWriter.h"

namespace
{
using namespace NavMeshTileSetWriter;

// The grid is square and flat at height 0: tiles counts along one side, so 2 gives four tiles and
// 1 gives a single one. The height mesh flag and the climb are set alike on each tile before
// writing, because the asset decides from the tiles whether it needs a height query and how far
// that query reaches.
std::vector<uint8_t> NavAssetGrid(int tiles, bool heightMesh = false, float climb = 0.5F)
{
    NavTileSetLayout layout;
    std::vector<NavSoupTile> soup = NavGridSoup(layout, tiles, tiles, 2, [](float, float) { return 0.0F; });
    for (NavSoupTile& tile : soup)
    {
        tile.heightMesh = heightMesh;
        tile.agentClimb = climb;
    }
    return WriteNavTileSet(layout, soup);
}

class NavMeshAssetFile : public NavManagersFileFixture
{
protected:
    NavMeshAssetFile() : NavManagersFileFixture("navmesh-asset") {}
    void SetUp() override
    {
        StartNavigation();
        LoadGlobalManagers(NavMeshLayers::kClassID, DefaultLayersBody());
    }

    // Written by its own transfer into "nav.assets" at path id 5, deleted,
    // then loaded (and woken) through the PersistentManager.
    NavMesh* WriteAndLoad(const std::vector<uint8_t>& meshData, const std::vector<HeightmapData>& heightmaps = {})
    {
        // This object only supplies the contents to write. The tests look at the separate object
        // that comes back from the load, so what they check has passed through the file.
        auto* made = static_cast<NavMesh*>(manager_test::Create(NavMesh::kClassID));
        made->SetName("Baked");
        // Assign takes a begin and an end pointer. For an empty vector both are equal, which gives
        // an empty range, so the case without mesh data needs no branch here.
        made->GetMeshData().Assign(meshData.data(), meshData.data() + meshData.size());
        made->GetHeightmaps().Assign(heightmaps.data(), heightmaps.data() + heightmaps.size());
        SerializedFileWriter writer;
        writer.AddObject(5, *made);
        // Each call gets a file of its own, nav0.assets, then nav1.assets and so on. Tests that
        // load several sets in a loop would otherwise ask for path id 5 of a path the manager has
        // already loaded from.
        const std::string path = "nav" + std::to_string(m_Files++) + ".assets";
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(path)));
        DeleteObject(made);
        // The cast yields null when nothing was loaded or the object has another type, so callers
        // assert on the result before using it. The caller also has to delete the loaded asset.
        return dynamic_cast<NavMesh*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(path, 5)));
    }
    int m_Files = 0;
};
} // namespace

TEST_F(NavMeshAssetFile, ALoadedTileSetBuildsItsMeshAndA2048NodeQueryWithoutALogLine)
{
    // The capture has to exist before the load, since waking the asset builds the runtime and any
    // complaint would be logged there.
    TestSupport::LogCapture log;
    NavMesh* navMesh = WriteAndLoad(NavAssetGrid(2));
    ASSERT_NE(navMesh, nullptr);
    EXPECT_STREQ(navMesh->GetName(), "Baked");
    ASSERT_NE(navMesh->GetRuntimeMesh(), nullptr);
    EXPECT_EQ(navMesh->GetRuntimeMesh()->tilesInUse(), 4);
    ASSERT_NE(navMesh->GetRuntimeQuery(), nullptr);
    EXPECT_EQ(navMesh->GetRuntimeQuery()->mainPool().capacity(), 2048);
    EXPECT_EQ(navMesh->GetRuntimeQuery()->mesh(), navMesh->GetRuntimeMesh());
    // Flag bit 0 clear and no heightmaps: no height query, none installed.
    EXPECT_EQ(navMesh->GetHeightQuery(), nullptr);
    EXPECT_EQ(navMesh->GetRuntimeQuery()->heightQuery(), nullptr);

    // The mesh answers queries: the centre of the grid lies on a polygon.
    dtQueryFilter filter;
    // Equal costs and a mask with every bit set keep the filter from ruling out a layer, so
    // whether a polygon is found depends on the geometry alone.
    for (float& cost : filter.layerCosts)
        cost = 1.0F;
    filter.layerMask = ~0u;
    // The point floats 0.5 above the ground. With extents of 1 to either side the box runs from
    // -0.5 to 1.5 in height, so it takes in the surface at 0.
    const float centre[3] = {10.0F, 0.5F, 10.0F}, extents[3] = {1, 1, 1};
    // Zero stands for no polygon, so the check below passes only if the query stored a reference.
    dtPolyId ref = 0;
    float nearest[3];
    navMesh->GetRuntimeQuery()->findNearestPoly(centre, extents, filter, &ref, nearest);
    EXPECT_NE(ref, 0u);
    // The streamed message is evaluated only when the comparison fails, that is when there is at
    // least one entry, so indexing entry 0 does not touch an empty list on success.
    EXPECT_EQ(log.Count(), 0u) << log.Entries()[0].message;
    DeleteObject(navMesh);
}

TEST_F(NavMeshAssetFile, EmptyMeshDataOrATileSetWithoutTilesBuildsNothingAndLogsNothing)
{
    NavTileSetLayout layout;
    // The first case has no bytes at all, the second a well-formed set whose tile count is 0. Both
    // mean there is nothing to build, which is not an error, unlike the damaged sets in the tests
    // below.
    const std::vector<std::vector<uint8_t>> cases = {{}, WriteNavTileSet(layout, std::vector<NavSoupTile>{})};
    for (const std::vector<uint8_t>& bytes : cases)
    {
        TestSupport::LogCapture log;
        NavMesh* navMesh = WriteAndLoad(bytes);
        ASSERT_NE(navMesh, nullptr);
        // The stored bytes are kept as they were even though no runtime comes of them.
        EXPECT_EQ(navMesh->GetMeshData().Size(), bytes.size());
        EXPECT_EQ(navMesh->GetRuntimeMesh(), nullptr) << bytes.size();
        EXPECT_EQ(navMesh->GetRuntimeQuery(), nullptr);
        EXPECT_EQ(navMesh->GetHeightQuery(), nullptr);
        EXPECT_EQ(log.Count(), 0u);
        DeleteObject(navMesh);
    }
}

TEST_F(NavMeshAssetFile, AWrongMagicLogsCreatingNavMeshFailedOnceAndLeavesNoRuntime)
{
    // The tile has a height mesh, so an intact set would also get a height query. Its absence
    // below shows that the failure stops that step too.
    std::vector<uint8_t> bytes = NavAssetGrid(1, true);
    // Flipping all eight bits changes the byte whatever its value was.
    bytes[0] ^= 0xFF;
    TestSupport::LogCapture log;
    NavMesh* navMesh = WriteAndLoad(bytes);
    ASSERT_NE(navMesh, nullptr);
    EXPECT_EQ(navMesh->GetRuntimeMesh(), nullptr);
    EXPECT_EQ(navMesh->GetRuntimeQuery(), nullptr);
    EXPECT_EQ(navMesh->GetHeightQuery(), nullptr);
    // This is an assertion rather than an expectation because the lines after it index the first
    // entry.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Creating NavMesh failed");
    EXPECT_EQ(log.Entries()[0].kind, kLogKindError);
    // The message carries instance id 0, so it does not point to the asset that failed.
    EXPECT_EQ(log.Entries()[0].instanceId, 0);
    DeleteObject(navMesh);
}

namespace
{
// Offset of the last tile's bytes in a tile set: after the 40-byte head,
// each entry is a reference, a size and that many bytes.
size_t NavAssetLastTileOffset(const std::vector<uint8_t>& bytes)
{
    int32_t count = 0, size = 0;
    // The tile count lies at byte 8 of the head. The fields are copied out with memcpy because an
    // entry can start at an offset that does not suit a direct int32_t read.
    std::memcpy(&count, bytes.data() + 8, 4);
    size_t offset = 40, last = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // The size follows the 4-byte reference. The first entry starts at 40, so its tile bytes
        // start at 48; if its size were 100, the next entry would start at 148 and its bytes at
        // 156. A set without tiles skips the loop and returns 0.
        std::memcpy(&size, bytes.data() + offset + 4, 4);
        last = offset + 8;
        offset = last + static_cast<size_t>(size);
    }
    return last;
}
} // namespace

// A set that fails after some tiles went in leaves no runtime either; the
// tiles it took are released with the mesh (the leak check sees the rest).
TEST_F(NavMeshAssetFile, ADamagedTileSetLogsCreatingNavMeshFailedOnceAndKeepsNoTileOfIt)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The first case fails in the head, before any tile. The other two damage the last of four
    // tiles, so the ones before it are intact. Dropping one byte leaves the last entry's size one
    // larger than the bytes that remain.
    const Case cases[] = {
        {"wrong set version", [](std::vector<uint8_t>& b) { b[4] ^= 0xFF; }},
        {"last tile with a wrong magic", [](std::vector<uint8_t>& b) { b[NavAssetLastTileOffset(b)] ^= 0xFF; }},
        {"last tile cut short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = NavAssetGrid(2);
        c.damage(bytes);
        TestSupport::LogCapture log;
        NavMesh* navMesh = WriteAndLoad(bytes);
        ASSERT_NE(navMesh, nullptr);
        EXPECT_EQ(navMesh->GetRuntimeMesh(), nullptr);
        EXPECT_EQ(navMesh->GetRuntimeQuery(), nullptr);
        EXPECT_EQ(navMesh->GetHeightQuery(), nullptr);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Creating NavMesh failed");
        EXPECT_EQ(log.Entries()[0].kind, kLogKindError);
        DeleteObject(navMesh);
    }
}

TEST_F(NavMeshAssetFile, AHeightQueryExistsOnlyForAHeightMeshTileOrListedTerrains)
{
    struct Case
    {
        bool heightMesh;
        int heightmaps;
        bool expected;
    };
    // Either source is enough by itself; the row with neither is the one that expects no height
    // query.
    const Case cases[] = {{false, 0, false}, {true, 0, true}, {false, 1, true}, {true, 2, true}};
    for (const Case& c : cases)
    {
        // Each entry gets its index as x, so the check after loading also catches entries that
        // come back in another order.
        std::vector<HeightmapData> heightmaps(static_cast<size_t>(c.heightmaps));
        for (size_t i = 0; i < heightmaps.size(); ++i)
            heightmaps[i].position = Vector3f(static_cast<float>(i), 2.0F, 3.0F);
        // A climb of 0.4 instead of the helper's default 0.5 shows that the range comes from the
        // tile: the default would give 0.525 where 0.42 is expected below.
        NavMesh* navMesh = WriteAndLoad(NavAssetGrid(1, c.heightMesh, 0.4F), heightmaps);
        ASSERT_NE(navMesh, nullptr);
        ASSERT_NE(navMesh->GetRuntimeQuery(), nullptr);
        const HeightMeshQuery* query = navMesh->GetHeightQuery();
        EXPECT_EQ(query != nullptr, c.expected) << c.heightMesh << " " << c.heightmaps;
        EXPECT_EQ(navMesh->GetRuntimeQuery()->heightQuery(), query);
        ASSERT_EQ(navMesh->GetHeightmaps().Size(), heightmaps.size());
        for (size_t i = 0; i < heightmaps.size(); ++i)
            EXPECT_EQ(navMesh->GetHeightmaps()[i].position.x, static_cast<float>(i));
        if (query != nullptr)
        {
            // 1.05 x the climb of tile 0, over the asset's own list in place.
            EXPECT_FLOAT_EQ(query->GetVerticalRange(), 0.42F);
            EXPECT_EQ(query->GetHeightmaps(), &navMesh->GetHeightmaps());
        }
        // A rebuild keeps the same answer and a fresh runtime.
        navMesh->CreateRuntime();
        // The getter is asked again because the pointer fetched earlier belongs to the runtime
        // from before the rebuild.
        EXPECT_EQ(navMesh->GetHeightQuery() != nullptr, c.expected);
        EXPECT_NE(navMesh->GetRuntimeMesh(), nullptr);
        DeleteObject(navMesh);
    }
}

TEST_F(NavMeshAssetFile, TheTypeTreeDescribesTheTileBytesAlignedAndTheHeightmapEntries)
{
    auto* navMesh = static_cast<NavMesh*>(manager_test::Create(NavMesh::kClassID));
    // The asset is empty here, yet the tree still holds the nodes of the array elements: it
    // describes the layout and not the contents.
    const TypeTree tree = BuildObjectTree(*navMesh, 0);
    EXPECT_EQ(tree.m_Type, "NavMesh");
    const TypeTree* meshData = tree.FindChild("m_MeshData");
    ASSERT_NE(meshData, nullptr);
    EXPECT_EQ(meshData->m_Type, "vector");
    // A run of single bytes can end at any offset, so the next field needs padding: 5 bytes are
    // followed by 3. The heightmap entries consist of 4-byte values and end on a word boundary
    // anyway, hence no flag on them below.
    EXPECT_NE(meshData->m_MetaFlag & kAlignBytesFlag, 0);
    EXPECT_EQ(meshData->FindChild("Array")->FindChild("data")->m_Type, "UInt8");
    const TypeTree* heightmaps = tree.FindChild("m_Heightmaps");
    ASSERT_NE(heightmaps, nullptr);
    EXPECT_EQ(heightmaps->m_MetaFlag & kAlignBytesFlag, 0);
    const TypeTree* element = heightmaps->FindChild("Array")->FindChild("data");
    EXPECT_EQ(element->m_Type, "HeightmapData");
    EXPECT_EQ(element->FindChild("position")->m_Type, "Vector3f");
    EXPECT_NE(element->FindChild("position")->m_MetaFlag & 0x200000, 0);
    EXPECT_EQ(element->FindChild("terrainData")->m_Type, "PPtr<Object>");
    DeleteObject(navMesh);
}

namespace
{
// Appends the word with its low byte first, so 4 becomes 04 00 00 00 whatever the byte order of
// the machine.
void NavAssetPutWord(std::vector<uint8_t>& bytes, int32_t word)
{
    for (int b = 0; b < 4; ++b)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * b)));
}
} // namespace

TEST_F(NavMeshAssetFile, HeightmapsReadFromAResourceImageAreBorrowedAndNeverFreed)
{
    // The image: the tile set, padded to 16, then two heightmap entries.
    const std::vector<uint8_t> tiles = NavAssetGrid(1, true);
    std::vector<uint8_t> image = tiles;
    // Rounds up to the next multiple of 16, so 100 bytes become 112 and 112 stay 112. The entries
    // are later used in place as HeightmapData, so they must start at an aligned offset.
    image.resize((image.size() + 15) / 16 * 16, 0);
    const int32_t entriesAt = static_cast<int32_t>(image.size());
    const HeightmapData entries[2] = {{Vector3f(1, 2, 3), PPtr<Object>(40)}, {Vector3f(4, 5, 6), PPtr<Object>(42)}};
    image.resize(image.size() + sizeof(entries));
    std::memcpy(image.data() + entriesAt, entries, sizeof(entries));
    // This must outlive the asset, whose heightmap list will point into the image's memory.
    ResourceImage resource(m_Folder.Write("nav.res", image), false);

    std::vector<uint8_t> body;
    NavAssetPutWord(body, 4); // the name, read as a plain string
    // Four letters end on a word boundary, so no padding follows the name.
    body.insert(body.end(), {'B', 'a', 'k', 'e'});
    // With a resource image active, an array is stored as a count and a byte offset into the
    // image: the tile bytes at 0, then two entries at entriesAt. The count is in elements, so it
    // is 2 and not the size in bytes.
    NavAssetPutWord(body, static_cast<int32_t>(tiles.size()));
    NavAssetPutWord(body, 0);
    NavAssetPutWord(body, 2);
    NavAssetPutWord(body, entriesAt);

    auto* navMesh = static_cast<NavMesh*>(manager_test::Create(NavMesh::kClassID));
    // The body is 24 bytes long: 4 for the length, 4 letters and four words. The block becomes 40
    // bytes, with zeros after the body, while Begin below is given the 24 bytes as the extent of
    // the object.
    std::vector<uint8_t> block((body.size() + 16 + 3) / 4 * 4, 0);
    std::memcpy(block.data(), body.data(), body.size());
    uint8_t* blocks[] = {block.data()};
    MemoryCacherReadBlocks source(blocks, static_cast<int32_t>(block.size()), block.size());
    BinaryReadTransfer read(0);
    ResourceImageGroup group;
    group.m_Resources[kResourceImage] = &resource;
    read.GetReader().SetResourceImageGroup(group);
    read.GetReader().Begin(source, 0, body.size());
    // The image is made active for one object: after the read the reader has none, which the check
    // below confirms.
    read.GetReader().SetActiveResourceImage(kResourceImage);
    navMesh->ReadObjectData(read);
    EXPECT_EQ(read.GetReader().GetActiveResourceImage(), nullptr);
    read.GetReader().End();

    EXPECT_STREQ(navMesh->GetName(), "Bake");
    ASSERT_EQ(navMesh->GetMeshData().Size(), tiles.size());
    ASSERT_EQ(navMesh->GetHeightmaps().Size(), 2u);
    // Not owning the data and pointing at the image's own address together show that the entries
    // were not copied.
    EXPECT_FALSE(navMesh->GetHeightmaps().OwnsData());
    EXPECT_EQ(static_cast<const void*>(navMesh->GetHeightmaps().Data()), resource.GetData() + entriesAt);
    EXPECT_EQ(navMesh->GetHeightmaps()[1].position.z, 6.0F);
    EXPECT_EQ(navMesh->GetHeightmaps()[1].terrainData.GetInstanceID(), 42);
    // The object was read directly and not through the PersistentManager, so it has to be woken by
    // hand before it has a runtime.
    navMesh->AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_NE(navMesh->GetHeightQuery(), nullptr);
    EXPECT_EQ(navMesh->GetHeightQuery()->GetHeightmaps(), &navMesh->GetHeightmaps());
    // Deleting the asset leaves the image's bytes alone (a free of them
    // would be caught by the allocator's checks).
    DeleteObject(navMesh);
    // The comparison uses the local array the image was filled from, so a change to the borrowed
    // entries during deletion would show.
    EXPECT_EQ(std::memcmp(resource.GetData() + entriesAt, entries, sizeof(entries)), 0);
}
