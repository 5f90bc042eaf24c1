// TerrainData as a data file gives it: a body laid out byte by byte, read
// through the PersistentManager, written back by the class's own write
// transfer; its users and the change messages they get.
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

// Equal bytes alone would not catch a read and a write that swap the same two fields, since the
// mistake cancels out. So the test compares the whole body first and then checks single members
// through the getters.
TEST_F(TerrainDataFileTest, AFullBodyReadsBackByteExactWithItsPaddingAndPackedTreeColours)
{
    TerrainHeightmapLayout heightmap;
    const std::vector<uint8_t> body = FullTerrainBody(heightmap);
    TerrainData* terrain = WriteAndLoad(body);
    ASSERT_NE(terrain, nullptr);
    EXPECT_STREQ(terrain->GetName(), "Hills");
    // The write pass has to reproduce the padding as well as the values, because the comparison
    // covers the full body from the name to the end of the heightmap.
    EXPECT_EQ(WriteObjectBody(*terrain), body);

    const SplatDatabase& splats = terrain->GetSplatDatabase();
    // The size is asserted rather than expected because the next line indexes the vector. An empty
    // one must end the test here.
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 1u);
    EXPECT_EQ(splats.GetSplatPrototypes()[0].tileSize.y, 12.0F);
    EXPECT_EQ(splats.GetAlphaTextures().size(), 2u);
    EXPECT_EQ(splats.GetAlphamapResolution(), 256);
    EXPECT_EQ(splats.GetBaseMapResolution(), 128);

    const DetailDatabase& details = terrain->GetDetailDatabase();
    ASSERT_EQ(details.GetPatches().size(), 1u);
    // The two arrays are five and three bytes long so that both need padding. With its four-byte
    // count the first takes 9 bytes and is filled to 12, the second takes 7 and is filled to 8. A
    // missed alignment would shift every field after them.
    EXPECT_EQ(details.GetPatches()[0].layerIndices, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(details.GetPatches()[0].numberOfObjects, (std::vector<uint8_t>{9, 8, 7}));
    ASSERT_EQ(details.GetDetailPrototypes().size(), 1u);
    EXPECT_EQ(details.GetDetailPrototypes()[0].renderMode, 1);
    EXPECT_EQ(details.GetPatchCount(), 1);
    EXPECT_EQ(details.GetPatchSamples(), 16);
    EXPECT_EQ(details.GetWavingGrassSpeed(), 0.4F);

    const TreeDatabase& trees = terrain->GetTreeDatabase();
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    const TreeInstance& tree = trees.GetInstances()[0];
    // The file holds the colour as one 32-bit number, the node color.rgba of the type tree. Four
    // different channel values make a swapped byte order visible.
    EXPECT_EQ(tree.color.r, 1);
    EXPECT_EQ(tree.color.g, 2);
    EXPECT_EQ(tree.color.b, 3);
    EXPECT_EQ(tree.color.a, 4);
    EXPECT_EQ(tree.lightmapColor.r, 0xFE);
    EXPECT_EQ(tree.lightmapColor.a, 0xFF);
    ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
    EXPECT_EQ(trees.GetTreePrototypes()[0].bendFactor, 0.6F);
    // Without the second argument of FullTerrainBody the layer's texture reads as a null
    // reference, id 0. The next test passes true and gets ids of objects in the file.
    EXPECT_EQ(splats.GetSplatPrototypes()[0].texture.GetInstanceID(), 0);

    const Heightmap& map = terrain->GetHeightmap();
    EXPECT_EQ(map.GetWidth(), 17);
    // Patches exist when the sample, level and error arrays agree with a square size. The mismatch
    // test below breaks these conditions one at a time.
    EXPECT_TRUE(map.HasPatches());
    EXPECT_EQ(map.GetScale().y, 600.0F);
}

TEST_F(TerrainDataFileTest, ReferencesReadAsTheObjectsOfTheFileTheyName)
{
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout(), true));
    ASSERT_NE(terrain, nullptr);
    // References are stored in the file as path ids and become instance ids on reading, so the
    // expected values must go through the same mapping. The path is the name under which
    // WriteAndLoad stores the body when it is given none.
    auto idOf = [this](int64_t pathId) { return m_Files->InstanceIdFromPathAndPathId("terrain.assets", pathId); };
    const SplatDatabase& splats = terrain->GetSplatDatabase();
    EXPECT_EQ(splats.GetSplatPrototypes()[0].texture.GetInstanceID(), idOf(7));
    EXPECT_EQ(splats.GetSplatPrototypes()[0].normalMap.GetInstanceID(), 0);
    // The first map, which the one layer needs, names nothing that exists:
    // awakening made one in its place. The second is kept as read.
    ASSERT_NE(splats.GetAlphaTexture(0), nullptr);
    EXPECT_STREQ(splats.GetAlphaTexture(0)->GetName(), "SplatAlpha 2");
    // The comparison is by id and does not resolve the reference, so the target object need not be
    // loaded for it.
    EXPECT_EQ(splats.GetAlphaTextures()[1].GetInstanceID(), idOf(9));
    const DetailDatabase& details = terrain->GetDetailDatabase();
    EXPECT_EQ(details.GetDetailPrototypes()[0].prototypeTexture.GetInstanceID(), idOf(10));
    EXPECT_EQ(terrain->GetTreeDatabase().GetTreePrototypes()[0].prefab.GetInstanceID(), idOf(11));
    EXPECT_EQ(details.GetPreloadTextureAtlasData()[0].GetInstanceID(), idOf(12));
    // If the mapping gave 0 for path id 7, a reference that was dropped and read as null would
    // pass the texture check above. A non-zero id rules that out.
    EXPECT_NE(idOf(7), 0);
}

// Remapping walks the references in file order, each database under its
// node's meta flag 1, and stores the ids it is given.
TEST_F(TerrainDataFileTest, RemappingVisitsTheReferencesInFileOrderUnderTheDatabasesMetaFlag)
{
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout(), true));
    ASSERT_NE(terrain, nullptr);
    const SplatDatabase& splats = terrain->GetSplatDatabase();
    DetailDatabase& details = terrain->GetDetailDatabase();
    TreeDatabase& trees = terrain->GetTreeDatabase();
    ASSERT_EQ(splats.GetAlphaTextures().size(), 2u);
    // Every reference a value of its own, so that the order shows.
    details.GetDetailPrototypes()[0].prototype = PPtr<GameObject>(InstanceID(-40));
    // The ids are collected before the remap, which overwrites the stored references. The null
    // normal map is in the list too: a reference with id 0 is still passed to the functor.
    const std::vector<int32_t> expected = {splats.GetSplatPrototypes()[0].texture.GetInstanceID(),
                                           splats.GetSplatPrototypes()[0].normalMap.GetInstanceID(),
                                           splats.GetAlphaTextures()[0].GetInstanceID(),
                                           splats.GetAlphaTextures()[1].GetInstanceID(),
                                           -40,
                                           details.GetDetailPrototypes()[0].prototypeTexture.GetInstanceID(),
                                           trees.GetTreePrototypes()[0].prefab.GetInstanceID(),
                                           details.GetPreloadTextureAtlasData()[0].GetInstanceID(),
                                           terrain->GetHeightmap().GetDefaultPhysicMaterial().GetInstanceID()};
    const int32_t prefab = trees.GetTreePrototypes()[0].prefab.GetInstanceID();
    // The map has a single entry, from the tree prefab's present id to -11, so the last check can
    // tell that the functor's answer was written back into the reference.
    MappingIdFunctor functor({{prefab, -11}});
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    terrain->RemapObjectReferences(transfer);
    std::vector<int32_t> asked;
    // The functor records each request as an id with its flags, in the order of the calls.
    // Comparing the whole list therefore checks order, omissions and repeats together.
    for (const auto& [id, flags] : functor.m_Asked)
    {
        asked.push_back(id);
        EXPECT_NE(flags & 1, 0) << "the reference " << id;
    }
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(trees.GetTreePrototypes()[0].prefab.GetInstanceID(), -11);
}

TEST_F(TerrainDataFileTest, AnOddSampleCountIsFollowedByTwoZeroBytes)
{
    // 17 x 17 = 289 samples: 578 bytes, padded to 580.
    TerrainHeightmapLayout heightmap;
    // Both bytes of this sample value are non-zero, so the last sample cannot be mistaken for the
    // zero padding behind it.
    heightmap.value = 0x7FFE;
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(heightmap));
    ASSERT_NE(terrain, nullptr);
    const std::vector<uint8_t> written = WriteObjectBody(*terrain);
    TerrainBodyBytes tail;
    // The heightmap is the last part of a terrain body. Laying it out alone gives its length, and
    // counting that back from the end finds its start without knowing the sizes of the databases
    // before it.
    PutTerrainHeightmap(tail, heightmap);
    // The sizes are unsigned: with a shorter body the subtraction below would wrap round to a huge
    // offset.
    ASSERT_GE(written.size(), tail.bytes.size());
    const size_t start = written.size() - tail.bytes.size();
    // The heightmap opens with the four-byte sample count, then 289 samples of two bytes, so the
    // padding begins 4 + 578 = 582 bytes after its start.
    const size_t padding = start + 4 + 289 * 2;
    EXPECT_EQ(written[padding], 0);
    EXPECT_EQ(written[padding + 1], 0);
    // Samples are stored low byte first, so 0x7FFE ends in 0x7F. This pins the padding to the byte
    // directly after the last sample.
    EXPECT_EQ(written[padding - 1], 0x7F);
    // The error count follows the padding.
    int32_t errorCount = 0;
    std::memcpy(&errorCount, &written[padding + 2], 4);
    EXPECT_EQ(errorCount, 1);
}

TEST_F(TerrainDataFileTest, NewElementsAndANewTerrainTakeTheDefaults)
{
    // Built in memory with no file behind it, so the values come from the constructors. Elements
    // added later start from these same values.
    const DetailPrototype prototype;
    EXPECT_EQ(prototype.healthyColor.r, 67.0F / 255.0F);
    EXPECT_EQ(prototype.healthyColor.g, 249.0F / 255.0F);
    EXPECT_EQ(prototype.healthyColor.b, 42.0F / 255.0F);
    EXPECT_EQ(prototype.healthyColor.a, 1.0F);
    EXPECT_EQ(prototype.dryColor.g, 188.0F / 255.0F);
    EXPECT_EQ(prototype.noiseSpread, 10.0F);
    EXPECT_EQ(prototype.renderMode, 2);
    EXPECT_EQ(prototype.maxHeight, 2.0F);
    const SplatPrototype splat;
    EXPECT_EQ(splat.tileSize.x, 15.0F);
    EXPECT_EQ(TreePrototype().bendFactor, 1.0F);

    TerrainData& terrain = Make<TerrainData>();
    EXPECT_EQ(terrain.GetSplatDatabase().GetAlphamapResolution(), 512);
    EXPECT_EQ(terrain.GetSplatDatabase().GetBaseMapResolution(), 512);
    EXPECT_EQ(terrain.GetDetailDatabase().GetPatchSamples(), 8);
    EXPECT_EQ(terrain.GetHeightmap().GetScale().x, 1.0F);
    // No heights were ever set on this terrain, and a sample query still answers, with 0.
    EXPECT_EQ(terrain.GetHeightmap().GetHeight(5, 5), 0.0F);
    DestroyObjectImmediate(&terrain);
}

TEST_F(TerrainDataFileTest, TheTypeTreeNamesTheRecordsAndAlignsTheByteArrays)
{
    TerrainData& terrain = Make<TerrainData>();
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &terrain, static_cast<int32_t>(sizeof(TerrainData)));
    // The tree is produced by a transfer pass over a live object, so it describes the same fields
    // in the same order as reading and writing do.
    terrain.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "TerrainData");
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    // The tree data has no node of its own at this level: its instances and prototypes lie inside
    // m_DetailDatabase, although the class has a separate TreeDatabase. The heightmap must stay
    // last, as the padding test counts from the end of the body.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_SplatDatabase", "m_DetailDatabase", "m_Heightmap"}));
    struct Expected
    {
        const char* path;
        const char* type;
        bool aligned;
    };
    const Expected nodes[] = {
        {"m_SplatDatabase", "SplatDatabase", false},
        {"m_SplatDatabase.m_Splats.Array.data", "SplatPrototype", false},
        {"m_SplatDatabase.m_AlphaTextures.Array.data", "PPtr<Texture2D>", false},
        {"m_DetailDatabase.m_Patches.Array.data.layerIndices", "vector", true},
        {"m_DetailDatabase.m_Patches.Array.data.numberOfObjects", "vector", true},
        {"m_DetailDatabase.WavingGrassTint", "ColorRGBA", false},
        {"m_DetailDatabase.m_TreeInstances.Array.data.color.rgba", "unsigned int", false},
        {"m_DetailDatabase.m_TreePrototypes.Array.data.prefab", "PPtr<GameObject>", false},
        {"m_DetailDatabase.m_PreloadTextureAtlasData.Array.data", "PPtr<Texture2D>", false},
        {"m_Heightmap.m_Heights", "vector", true},
        {"m_Heightmap.m_Heights.Array.data", "SInt16", false},
        {"m_Heightmap.m_DefaultPhysicMaterial", "PPtr<PhysicMaterial>", false},
        {"m_Heightmap.m_Scale", "Vector3f", false},
    };
    for (const Expected& expected : nodes)
    {
        SCOPED_TRACE(expected.path);
        const TypeTree* node = FindTypeTreeNodeByPath(root, expected.path);
        ASSERT_NE(node, nullptr);
        // The names are compared as std::string because EXPECT_EQ on two char pointers would
        // compare addresses.
        EXPECT_EQ(std::string(node->m_Type.c_str()), expected.type);
        // The flag is checked in both directions: a missing one loses the padding after a byte or
        // sample array, and an extra one would announce padding on a node that has none.
        EXPECT_EQ((node->m_MetaFlag & kAlignBytesFlag) != 0, expected.aligned);
    }
    for (const char* database : {"m_SplatDatabase", "m_DetailDatabase", "m_Heightmap"})
        EXPECT_NE(FindTypeTreeNodeByPath(root, database)->m_MetaFlag & 1, 0u) << database;
    const TypeTree* prototype = FindTypeTreeNodeByPath(root, "m_DetailDatabase.m_DetailPrototypes.Array.data");
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->m_Version, 2);
    DestroyObjectImmediate(&terrain);
}

// Sizes that disagree with the arrays: logged at load, no patches, nothing read past the end.
struct TerrainHeightmapMismatch
{
    const char* label;
    TerrainHeightmapLayout layout;
    const char* message;
};

TEST_F(TerrainDataFileTest, HeightmapArraysThatDisagreeWithTheSizesAreLoggedAndHaveNoPatches)
{
    TerrainHeightmapLayout shortSamples;
    shortSamples.samples = 100;
    TerrainHeightmapLayout wrongLevels;
    wrongLevels.levels = 1;
    TerrainHeightmapLayout fewErrors;
    fewErrors.errors = 0;
    // The sample count is changed along with the height, 17 x 9 = 153, so the array itself fits
    // the sizes and the shape alone is what denies the patches.
    TerrainHeightmapLayout notSquare;
    notSquare.height = 9;
    notSquare.samples = 17 * 9;
    const TerrainHeightmapMismatch cases[] = {
        {"short samples", shortSamples, "treated as flat"},
        {"levels", wrongLevels, "drawn without patches"},
        {"errors", fewErrors, "drawn without patches"},
        {"not square", notSquare, "drawn without patches"},
    };
    int file = 0;
    for (const TerrainHeightmapMismatch& mismatch : cases)
    {
        SCOPED_TRACE(mismatch.label);
        // Three of the cases expect the same text, so a message left over from the previous case
        // would satisfy the check.
        m_Log.Clear();
        // A file name of its own, mismatch0.assets to mismatch3.assets, keeps a case from finding
        // the object loaded for an earlier one.
        const std::string name = "mismatch" + std::to_string(file++) + ".assets";
        const std::vector<uint8_t> body = FullTerrainBody(mismatch.layout);
        TerrainData* terrain = WriteAndLoad(body, name.c_str());
        ASSERT_NE(terrain, nullptr);
        EXPECT_FALSE(terrain->GetHeightmap().HasPatches());
        EXPECT_TRUE(Logged(mismatch.message));
        // The list starts with an entry so that an empty result proves the call cleared it, rather
        // than returning without touching it.
        std::vector<int> recomputed{7};
        terrain->GetHeightmap().RecomputeInvalidPatches(recomputed);
        EXPECT_TRUE(recomputed.empty());
        // One of the cases has no stored errors at all, so the query must answer 0 without
        // indexing the array.
        EXPECT_EQ(terrain->GetHeightmap().GetPatchError(0, 0, 0), 0.0F);
        // Nothing is lost: the data writes back as it was read.
        EXPECT_EQ(WriteObjectBody(*terrain), body);
    }
}

TEST_F(TerrainDataFileTest, UsersAreASetAndAwakeningSendsFlushOnceAndDestructionDataDestroyed)
{
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout()));
    ASSERT_NE(terrain, nullptr);
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    TerrainChangeProbe& firstProbe = Make<TerrainChangeProbe>();
    first.AddComponentInternal(&firstProbe);
    TerrainChangeProbe& secondProbe = Make<TerrainChangeProbe>();
    second.AddComponentInternal(&secondProbe);

    // Adding the same object twice leaves one entry. Otherwise it would receive each message
    // twice, which the exact flag lists below would show.
    terrain->AddUser(&first);
    terrain->AddUser(&first);
    terrain->AddUser(&second);
    EXPECT_EQ(terrain->GetUsers().size(), 2u);
    terrain->RemoveUser(nullptr);
    EXPECT_EQ(terrain->GetUsers().size(), 2u);
    EXPECT_TRUE(terrain->HasUser(&first));
    EXPECT_FALSE(terrain->HasUser(nullptr));

    // Loading has already awakened the terrain once, before it had users. This second call is the
    // one the probes see, hence exactly one flush.
    terrain->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(firstProbe.flags, (std::vector<int>{kTerrainFlushAll}));
    EXPECT_EQ(secondProbe.flags, (std::vector<int>{kTerrainFlushAll}));

    // A destroyed user is skipped and its id stays.
    const InstanceID secondId = second.GetInstanceID();
    DestroyGameObjectHierarchyImmediate(second);
    terrain->NotifyUsers(kTerrainHeightmapChanged);
    EXPECT_EQ(firstProbe.flags.back(), kTerrainHeightmapChanged);
    EXPECT_EQ(terrain->GetUsers().count(secondId), 1u);

    // The terrain is destroyed while its first user is still alive and registered, so that the
    // closing message has a receiver.
    DestroyObjectImmediate(terrain);
    EXPECT_EQ(firstProbe.flags.back(), kTerrainDataDestroyed);
    // Three in all: the flush, the heightmap change and the destruction. Neither the second user's
    // removal from the scene nor the terrain's end sent anything more.
    EXPECT_EQ(firstProbe.flags.size(), 3u);
    DestroyGameObjectHierarchyImmediate(first);
}

TEST_F(TerrainDataFileTest, AwakeningWithoutUsersSendsNothing)
{
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout()));
    ASSERT_NE(terrain, nullptr);
    // This object has a probe but is never added as a user, so a message sent to every object in
    // the scene instead of to the registered users would show up here.
    GameObject& bystander = MakeGameObject("Bystander");
    TerrainChangeProbe& probe = Make<TerrainChangeProbe>();
    bystander.AddComponentInternal(&probe);
    terrain->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(probe.flags.empty());
    DestroyGameObjectHierarchyImmediate(bystander);
}
