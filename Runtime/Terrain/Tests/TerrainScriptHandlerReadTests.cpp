// A script handler of an error a terrain data's read logs (a damaged value
// repaired) destroys that terrain data: the read, which goes on writing into
// the object after the message, is done before the handler runs.
#include <cmath>
#include <limits>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

namespace
{
struct DamagedTerrainReadCase
{
    const char* name;
    const char* message;
    int32_t detailPatchCount;
    float wavingGrassStrength;
    Vector3f heightmapScale;
};

const DamagedTerrainReadCase kDamagedTerrainReadCases[] = {
    // The details are read before the heightmap: the most is written after these.
    {"patch grid", "patches were read: no details are drawn.", 3, 0.2F, Vector3f(2.0F, 600.0F, 3.0F)},
    {"waving grass", "a value that is not finite is taken as 0.5.", 1, std::numeric_limits<float>::quiet_NaN(),
     Vector3f(2.0F, 600.0F, 3.0F)},
    // The last field read: only the load's own work on the object follows.
    {"heightmap scale", "has a zero or non-finite component", 1, 0.2F, Vector3f(0.0F, 600.0F, 3.0F)},
};
} // namespace

TEST_F(TerrainDataFileTest, AHandlerDestroyingTheTerrainDataItsReadReportedRunsOnceTheReadIsDone)
{
    for (const DamagedTerrainReadCase& c : kDamagedTerrainReadCases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("damaged-") + std::to_string(&c - kDamagedTerrainReadCases) + ".assets";
        TerrainHeightmapLayout heightmap;
        heightmap.scale = c.heightmapScale;
        TerrainDetailLayout details;
        details.wavingGrassStrength = c.wavingGrassStrength;
        SerializedFileWriter writer;
        writer.AddObject(1, TerrainData::kClassID,
                         FullTerrainBody(heightmap, false, TerrainSplatLayout(), TerrainTreeLayout(), c.detailPatchCount,
                                         16, details));
        writer.AddObject(2, TerrainData::kClassID, FullTerrainBody(TerrainHeightmapLayout()));
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(name)));
        const InstanceID damaged = m_Files->InstanceIdFromPathAndPathId(name, 1);
        const InstanceID neighbour = m_Files->InstanceIdFromPathAndPathId(name, 2);

        Object* loaded = nullptr;
        {
            TestSupport::LogReaction reaction(kLogKindError, c.message, [damaged] {
                if (Object* terrain = FindLiveObject(damaged))
                    DestroyObjectImmediate(terrain);
            });
            loaded = m_Files->LoadObject(damaged);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_TRUE(Logged(c.message));
        EXPECT_EQ(loaded, nullptr) << "the load hands out no destroyed object";
        EXPECT_EQ(FindLiveObject(damaged), nullptr);

        TerrainData* other = dynamic_cast<TerrainData*>(m_Files->LoadObject(neighbour));
        ASSERT_NE(other, nullptr);
        EXPECT_STREQ(other->GetName(), "Hills");
        EXPECT_TRUE(other->GetDetailDatabase().HasPatchGrid());
        EXPECT_EQ(other->GetHeightmap().GetScale().y, 600.0F);
    }
}

// Read again from its file (a texture or a clip whose data was freed does so),
// the object is as exposed to the handler as at its first load.
TEST_F(TerrainDataFileTest, AHandlerDestroyingTheTerrainDataItsRereadReportedRunsOnceTheReadIsDone)
{
    const DamagedTerrainReadCase& grid = kDamagedTerrainReadCases[0];
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout(), false, TerrainSplatLayout(),
                                                        TerrainTreeLayout(), grid.detailPatchCount),
                                        "reread.assets");
    ASSERT_NE(terrain, nullptr);
    const InstanceID id = terrain->GetInstanceID();
    TestSupport::LogReaction reaction(kLogKindError, grid.message, [id] {
        if (Object* live = FindLiveObject(id))
            DestroyObjectImmediate(live);
    });
    EXPECT_FALSE(m_Files->RereadFromFile(terrain)) << "the caller is told the object is gone";
    EXPECT_TRUE(reaction.Ran());
    EXPECT_EQ(FindLiveObject(id), nullptr);
}
