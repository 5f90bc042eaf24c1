// Terrain data naming more splat layers and a larger alpha-map resolution
// than the alpha maps it holds can back: loading it costs what it holds, not
// what it claims.
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Terrain/Tests/SplatTestSupport.h"
#include "Runtime/Terrain/Tests/TerrainResidentPeak.h"

namespace
{
int SplatClaimCount(const TestSupport::LogCapture& log, const std::string& text)
{
    const std::vector<std::string> lines = log.Messages();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&text](const std::string& line) { return line.find(text) != std::string::npos; }));
}
} // namespace

// 128 layers claim 32 alpha maps, which waking the data makes where the file
// holds none: 533 MB each at 10000. The smaller claims come first: a load
// that still makes what it claims fails on them, where the memory can be
// spared, before it meets the claims that cannot.
TEST_F(SplatDatabaseFileTest, ClaimedAlphaMapsTheDataDoesNotHoldCostOnlyWhatItHolds)
{
    struct Case
    {
        int32_t resolution;
        // Edge of the one map the data holds, as its second; 0 for none.
        int heldEdge;
        const char* expected;
    };
    const Case cases[] = {
        {1024, 0, "splatdatabase holds no alphamap texture for alphamap resolution 1024: the missing alphamaps are made at 512"},
        {1024, 8, "splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting"},
        {10000, 0, "splatdatabase holds no alphamap texture for alphamap resolution 10000: the missing alphamaps are made at 512"},
        {10000, 8, "splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting"},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.resolution << " held " << c.heldEdge);
        TerrainSplatLayout splats;
        splats.layerTextures.assign(SplatDatabase::kMaxLayers, 0);
        splats.alphaMaps = {40, 41};
        splats.alphamapResolution = c.resolution;
        splats.baseMapResolution = 8;
        std::vector<std::pair<int32_t, Object*>> objects;
        if (c.heldEdge != 0)
            objects.push_back({41, &SolidTexture(c.heldEdge, RGBA32, 0, 0, 0, 0)});
        m_Log.Clear();
        const TerrainResidentPeak peak;
        ASSERT_TRUE(peak.Known());
        TerrainData* terrain = Load(splats, objects, ("claim" + std::to_string(file++) + ".assets").c_str());
        ASSERT_NE(terrain, nullptr);
        const SplatDatabase& database = terrain->GetSplatDatabase();
        // Every map the layers need is there, all of one size.
        ASSERT_EQ(database.GetAlphaTextures().size(), 32u);
        size_t held = 0;
        for (int k = 0; k < 32; ++k)
        {
            const Texture2D* map = database.GetAlphaTexture(k);
            ASSERT_NE(map, nullptr) << k;
            ASSERT_EQ(map->GetDataWidth(), database.GetAlphamapResolution()) << k;
            held += size_t(map->GetCompleteImageSize());
        }
        // Beyond the maps it keeps, the load needs a few working buffers only.
        ASSERT_LE(peak.Growth(), held + (size_t(32) << 20)) << "held " << held;
        ASSERT_EQ(SplatClaimCount(m_Log, c.expected), 1);
        EXPECT_LT(database.GetAlphamapResolution(), c.resolution);
        // The first layer (no texture: white) covers the terrain, as with any default maps.
        const std::vector<uint8_t> pixels = BasemapPixels(database);
        ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
        EXPECT_EQ(pixels[0], 254);
        EXPECT_EQ(pixels[3], 0);
    }
}
