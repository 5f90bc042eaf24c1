// A TerrainData read by the loading thread: its after-read step blends the
// base map there, and the main thread's awakening only registers and uploads it.
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"
#include "Runtime/Terrain/Tests/TerrainResidentPeak.h"

namespace
{
class TerrainDataThreadedLoadTest : public TerrainDataFileTest
{
};
} // namespace

// The layer texture is read on the loading thread too, either before the
// terrain or by the terrain's after-read step following its reference:
// either way it stays parked for the main thread, which alone wakes objects.
class TerrainDataLayerOrderTest : public TerrainDataThreadedLoadTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TerrainDataLayerOrderTest, TheLoadingThreadBuildsTheBasemapAndTheAwakeOnlyUploadsIt)
{
    const bool layerReadFirst = GetParam();
    Texture2D& layer = Make<Texture2D>();
    ASSERT_TRUE(layer.InitTexture(4, 4, RGBA32, 0, 1));
    layer.SetIsReadable(true);
    Texture2D& alpha = Make<Texture2D>();
    ASSERT_TRUE(alpha.InitTexture(4, 4, RGBA32, 0, 1));
    alpha.SetIsReadable(true);
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t colour[4] = {40, 80, 120, 255};
        const uint8_t weight[4] = {255, 0, 0, 0};
        std::memcpy(layer.GetRawImageData() + 4 * i, colour, 4);
        std::memcpy(alpha.GetRawImageData() + 4 * i, weight, 4);
    }
    TerrainSplatLayout splats;
    splats.layerTextures = {7};
    splats.alphaMaps = {8};
    splats.alphamapResolution = 4;
    splats.baseMapResolution = 8;
    SerializedFileWriter writer;
    writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(TerrainHeightmapLayout(), true, splats));
    writer.AddObject(7, layer);
    writer.AddObject(8, alpha);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("threaded.assets")));
    DestroyObjectImmediate(&layer);
    DestroyObjectImmediate(&alpha);

    const InstanceID id = m_Files->InstanceIdFromPathAndPathId("threaded.assets", 1);
    const InstanceID layerId = m_Files->InstanceIdFromPathAndPathId("threaded.assets", 7);
    Object* read = nullptr;
    std::thread loading([&] {
        if (layerReadFirst)
            m_Files->LoadObjectOnLoadingThread(layerId);
        read = m_Files->LoadObjectOnLoadingThread(id);
    });
    loading.join();
    EXPECT_EQ(FindLiveObject(layerId), nullptr) << "the layer was taken over and woken on the loading thread";
    EXPECT_NE(m_Files->FindThreadLoadedObject(layerId), nullptr) << "the layer should wait for the main thread";
    // Read, not yet awake: the base map is built and has no id yet.
    TerrainData* readTerrain = dynamic_cast<TerrainData*>(read);
    ASSERT_NE(readTerrain, nullptr);
    Texture2D* built = readTerrain->GetSplatDatabase().GetBasemap();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetInstanceID(), 0);
    EXPECT_FALSE(readTerrain->GetSplatDatabase().IsBasemapDirty());
    TerrainData* terrain = dynamic_cast<TerrainData*>(m_Files->ActivateThreadLoadedObject(id));
    ASSERT_NE(terrain, nullptr);
    Texture2D* basemap = terrain->GetSplatDatabase().GetBasemap();
    ASSERT_EQ(basemap, built) << "the awake uploads the map the loading thread built";
    EXPECT_NE(basemap->GetInstanceID(), 0) << "registered by the main thread's awake";
    EXPECT_FALSE(terrain->GetSplatDatabase().IsBasemapDirty());
    const uint8_t* pixels = basemap->GetRawImageData();
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ(pixels[4 * i + 0], (40 * 255) >> 8) << i;
        ASSERT_EQ(pixels[4 * i + 2], (120 * 255) >> 8) << i;
        ASSERT_EQ(pixels[4 * i + 3], 0) << i;
    }
    // The layer is taken over by the main thread in turn.
    Object* layerTaken = m_Files->ActivateThreadLoadedObject(layerId);
    ASSERT_NE(layerTaken, nullptr);
    EXPECT_EQ(FindLiveObject(layerId), layerTaken);
    m_Files->IntegrateAllThreadedObjects();
}

INSTANTIATE_TEST_SUITE_P(LayerOrder, TerrainDataLayerOrderTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("LayerReadFirst") : std::string("LayerFollowed");
                         });

// Read data may give an alpha-map resolution past any texture's edge while
// its alpha map is missing: the after-read blend on the loading thread then
// finds no map to size the weights by. It reports the resolution and blends
// a black base map instead of asking for the gigabytes such a resolution
// would spread the weights over.
TEST_F(TerrainDataThreadedLoadTest, AnAlphamapResolutionPastAnyTextureIsReportedAndBlendsBlack)
{
    for (const int32_t resolution : {Texture2D::kMaxEdge + 1, 1 << 20, INT32_MAX})
    {
        SCOPED_TRACE(resolution);
        Texture2D& layer = Make<Texture2D>();
        ASSERT_TRUE(layer.InitTexture(4, 4, RGBA32, 0, 1));
        layer.SetIsReadable(true);
        std::memset(layer.GetRawImageData(), 200, 4 * 4 * 4);
        TerrainSplatLayout splats;
        splats.layerTextures = {7};
        splats.alphaMaps = {9}; // no such object in the file
        splats.alphamapResolution = resolution;
        splats.baseMapResolution = 4;
        const std::string name = "past-any-texture-" + std::to_string(resolution) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(TerrainHeightmapLayout(), true, splats));
        writer.AddObject(7, layer);
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(name)));
        DestroyObjectImmediate(&layer);

        m_Log.Clear();
        const InstanceID id = m_Files->InstanceIdFromPathAndPathId(name, 1);
        Object* read = nullptr;
        std::thread loading([&] { read = m_Files->LoadObjectOnLoadingThread(id); });
        loading.join();
        TerrainData* readTerrain = dynamic_cast<TerrainData*>(read);
        ASSERT_NE(readTerrain, nullptr);
        EXPECT_TRUE(Logged("splatdatabase alphamap 0 is null"));
        EXPECT_TRUE(Logged("splatdatabase alphamap resolution " + std::to_string(resolution) +
                           " is larger than any alphamap texture can be"));
        const Texture2D* basemap = readTerrain->GetSplatDatabase().GetBasemap();
        ASSERT_NE(basemap, nullptr);
        ASSERT_EQ(basemap->GetDataWidth(), 4);
        EXPECT_EQ(std::vector<uint8_t>(basemap->GetRawImageData(), basemap->GetRawImageData() + 4 * 4 * 4),
                  std::vector<uint8_t>(4 * 4 * 4, 0))
            << "nothing is covered";
        ASSERT_NE(m_Files->ActivateThreadLoadedObject(id), nullptr);
        m_Files->IntegrateAllThreadedObjects();
    }
}

// The after-read blend of data claiming 128 layers at a resolution its
// alpha maps, all missing, do not back: unpacked whole, the weights alone
// would be 128 x resolution squared bytes (12.8 GB at 10000). The blend
// reads one map at a time and none is there to read. The smaller claim
// comes first: a blend still unpacking everything fails on it, where the
// memory can be spared.
TEST_F(TerrainDataThreadedLoadTest, ClaimedLayersWithoutAlphaMapsBlendBlackWithoutTheirWeights)
{
    for (const int32_t resolution : {1024, Texture2D::kMaxEdge})
    {
        SCOPED_TRACE(resolution);
        TerrainSplatLayout splats;
        splats.layerTextures.assign(SplatDatabase::kMaxLayers, 0);
        splats.alphaMaps = {40}; // no such object in the file
        splats.alphamapResolution = resolution;
        splats.baseMapResolution = 8;
        const std::string name = "claimed-layers-" + std::to_string(resolution) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(TerrainHeightmapLayout(), true, splats));
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(name)));

        m_Log.Clear();
        const InstanceID id = m_Files->InstanceIdFromPathAndPathId(name, 1);
        const TerrainResidentPeak peak;
        ASSERT_TRUE(peak.Known());
        Object* read = nullptr;
        std::thread loading([&] { read = m_Files->LoadObjectOnLoadingThread(id); });
        loading.join();
        ASSERT_LE(peak.Growth(), size_t(32) << 20);
        TerrainData* readTerrain = dynamic_cast<TerrainData*>(read);
        ASSERT_NE(readTerrain, nullptr);
        EXPECT_TRUE(Logged("splatdatabase alphamap 0 is null"));
        EXPECT_TRUE(Logged("splatdatabase alphamap 31 is invalid"));
        const Texture2D* basemap = readTerrain->GetSplatDatabase().GetBasemap();
        ASSERT_NE(basemap, nullptr);
        ASSERT_EQ(basemap->GetDataWidth(), 8);
        EXPECT_EQ(std::vector<uint8_t>(basemap->GetRawImageData(), basemap->GetRawImageData() + 8 * 8 * 4),
                  std::vector<uint8_t>(8 * 8 * 4, 0))
            << "no layer has weight";
        ASSERT_NE(m_Files->ActivateThreadLoadedObject(id), nullptr);
        m_Files->IntegrateAllThreadedObjects();
    }
}
