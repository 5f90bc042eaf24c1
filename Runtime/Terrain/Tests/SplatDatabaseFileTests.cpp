// The splat database of a loaded TerrainData: its alpha maps, their
// validation and unpacking, and the base map blended from the layers.
#include <algorithm>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

// Each test describes terrain data in a TerrainSplatLayout, where textures are named by number,
// and hands it to Load with the objects behind those numbers. The database of the resulting
// TerrainData is then judged by its base-map bytes, its unpacked weights and the captured log.
// Loading already blends the base map once, so tests that want to watch a blend mark the map dirty
// and run it again. The later tests destroy an object from inside a log message and check what the
// interrupted work still touches.
TEST_F(SplatDatabaseFileTest, NoLayersGiveAnOpaqueWhiteBasemap)
{
    TerrainSplatLayout splats;
    splats.layerTextures.clear();
    splats.alphaMaps.clear();
    splats.baseMapResolution = 16;
    TerrainData* terrain = Load(splats, {});
    ASSERT_NE(terrain, nullptr);
    const SplatDatabase& database = terrain->GetSplatDatabase();
    ASSERT_NE(database.GetBasemap(), nullptr);
    EXPECT_EQ(database.GetBasemap()->GetDataWidth(), 16);
    EXPECT_EQ(database.GetBasemap()->GetTextureFormat(), RGBA32);
    EXPECT_TRUE(database.GetBasemap()->HasMipMap());
    // The load has already blended the map, so nothing is left for a later recalculation.
    EXPECT_FALSE(database.IsBasemapDirty());
    const std::vector<uint8_t> pixels = BasemapPixels(database);
    // With no layers there is no weighting, so white stays 255. A white layer at full weight would
    // give (255 * 255) >> 8 = 254 instead, and alpha 0.
    EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 16 * 4, 255));
    EXPECT_NE(database.GetBasemap()->GetInstanceID(), 0);
}

TEST_F(SplatDatabaseFileTest, OneFullLayerGivesItsColourAt255Over256WithAlphaZero)
{
    Texture2D& layer = SolidTexture(8, RGBA32, 200, 100, 50, 255);
    Texture2D& alpha = SolidTexture(8, RGBA32, 255, 0, 0, 0);
    TerrainSplatLayout splats;
    splats.layerTextures = {7};
    // The numbers only link the layout to the pairs given to Load: 7 finds the layer texture and 8
    // the alpha map.
    splats.alphaMaps = {8};
    splats.alphamapResolution = 8;
    splats.baseMapResolution = 16;
    splats.tileSize = Vector2f(32.0F, 32.0F);
    splats.tileOffset = Vector2f(0, 0);
    TerrainData* terrain = Load(splats, {{7, &layer}, {8, &alpha}});
    ASSERT_NE(terrain, nullptr);
    const std::vector<uint8_t> pixels = BasemapPixels(terrain->GetSplatDatabase());
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        // Weights are applied as a multiply and a shift by 8, so full weight loses a little: 200
        // becomes 199, 100 becomes 99 and 50 becomes 49.
        ASSERT_EQ(pixels[i + 0], (200 * 255) >> 8) << i;
        ASSERT_EQ(pixels[i + 1], (100 * 255) >> 8) << i;
        ASSERT_EQ(pixels[i + 2], (50 * 255) >> 8) << i;
        // The layer's own alpha of 255 does not reach the base map.
        ASSERT_EQ(pixels[i + 3], 0) << i;
    }
    std::vector<uint8_t> weights;
    terrain->GetSplatDatabase().GetSplatMaps(weights);
    // The unpacked weights hold one byte per layer and texel, so a single layer on an 8 x 8 map
    // gives 64 bytes, all from the red channel.
    EXPECT_EQ(weights, std::vector<uint8_t>(8 * 8, 255));
}

TEST_F(SplatDatabaseFileTest, TwoLayersOfTheTerrainsSizeSpanItOnceBlendedByTheirWeights)
{
    // Patterned 4 x 4 layers whose tile is the whole 32 x 32 terrain, and an
    // 8 x 8 alpha map sharing each texel between them; the base map of 16 x 16
    // then reads layer texel (x / 4, y / 4) and alpha texel (x / 2, y / 2).
    auto patterned = [this](int size, auto texel) -> Texture2D& {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(size, size, RGBA32, 0, 1));
        texture.SetIsReadable(true);
        uint8_t* pixels = texture.GetRawImageData();
        // Rows are stored one after another, four bytes a texel: in a 4 x 4 texture, texel (1, 2)
        // starts at byte 4 * (2 * 4 + 1) = 36.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texel(x, y, pixels + 4 * (y * size + x));
        m_Made.push_back(&texture);
        return texture;
    };
    auto firstLayer = [](int x, int y, uint8_t* p) {
        // The largest values, 187 and 153 at index 3, fit a byte. Red follows x here but y in the
        // second layer, so swapped axes or swapped layers change the result.
        p[0] = uint8_t(60 * x + 7);
        p[1] = uint8_t(50 * y + 3);
        p[2] = 200;
        p[3] = 255;
    };
    auto secondLayer = [](int x, int y, uint8_t* p) {
        p[0] = uint8_t(255 - 40 * y);
        p[1] = uint8_t(30 * x);
        p[2] = uint8_t(10 * (x + y));
        p[3] = 255;
    };
    // Runs from 0 to (7 * 8 + 7) * 4 = 252 without wrapping, with a different value for each of
    // the 64 texels, so reading the wrong alpha texel shows.
    auto share = [](int x, int y) { return uint8_t((x * 8 + y) * 4); };
    auto alphaTexel = [share](int x, int y, uint8_t* p) {
        p[0] = share(x, y);
        p[1] = uint8_t(255 - share(x, y));
        p[2] = 0;
        p[3] = 0;
    };
    Texture2D& first = patterned(4, firstLayer);
    Texture2D& second = patterned(4, secondLayer);
    Texture2D& alpha = patterned(8, alphaTexel);
    TerrainSplatLayout splats;
    // A layer's place in this list picks its alpha channel, not its number: texture 7 is weighted
    // by red and texture 9 by green.
    splats.layerTextures = {7, 9};
    splats.alphaMaps = {8};
    splats.alphamapResolution = 8;
    splats.baseMapResolution = 16;
    splats.tileSize = Vector2f(32.0F, 32.0F);
    splats.tileOffset = Vector2f(0, 0);
    TerrainData* terrain = Load(splats, {{7, &first}, {9, &second}, {8, &alpha}});
    ASSERT_NE(terrain, nullptr);
    const std::vector<uint8_t> pixels = BasemapPixels(terrain->GetSplatDatabase());
    ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            uint8_t a[4], b[4];
            firstLayer(x / 4, y / 4, a);
            secondLayer(x / 4, y / 4, b);
            // Example for base-map texel (9, 5): the layers are read at (2, 1) and the alpha map
            // at (4, 2), so the first layer weighs (4 * 8 + 2) * 4 = 136 and the second 119.
            const uint32_t wa = share(x / 2, y / 2);
            const uint32_t wb = 255 - wa;
            const uint8_t* texel = pixels.data() + 4 * (y * 16 + x);
            // Each layer's product is shifted before the sum, and the rounding depends on it. At
            // texel (9, 5) red is (127 * 136 >> 8) + (215 * 119 >> 8) = 67 + 99 = 166, while
            // shifting the sum once would give 167. The two weights add up to 255, so the cap is
            // not reached here.
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(texel[c], std::min(((a[c] * wa) >> 8) + ((b[c] * wb) >> 8), 255u)) << x << ", " << y << " channel " << c;
            ASSERT_EQ(texel[3], 0) << x << ", " << y;
        }
    }
}

TEST_F(SplatDatabaseFileTest, AFirstAlphaMapOfAnotherSizeWarnsAndSetsTheResolution)
{
    Texture2D& layer = SolidTexture(4, RGBA32, 10, 20, 30, 255);
    Texture2D& alpha = SolidTexture(8, RGBA32, 255, 0, 0, 0);
    TerrainSplatLayout splats;
    splats.layerTextures = {7};
    splats.alphaMaps = {8};
    // The data claims 16 while its only alpha map is 8 x 8; the map's real size has to win.
    splats.alphamapResolution = 16;
    splats.baseMapResolution = 8;
    m_Log.Clear();
    TerrainData* terrain = Load(splats, {{7, &layer}, {8, &alpha}});
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(Logged("splatdatabase alphamap 0 texture size doesn't match alphamap resolution setting: please resave "
                       "the terrain asset."));
    EXPECT_EQ(terrain->GetSplatDatabase().GetAlphamapResolution(), 8);
    // The whole base map is covered: no texel is left unblended.
    const std::vector<uint8_t> pixels = BasemapPixels(terrain->GetSplatDatabase());
    // Red 10 at full weight gives 2550 >> 8 = 9, and it must do so in all 64 texels.
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i], (10 * 255) >> 8) << i;
}

TEST_F(SplatDatabaseFileTest, MissingAlphaMapsAreMadeAlsoWhenTheArrayIsShort)
{
    // Five layers need two alpha maps; the data names none.
    TerrainSplatLayout splats;
    // Number 0 names no texture, so all five layers are null.
    splats.layerTextures = {0, 0, 0, 0, 0};
    splats.alphaMaps.clear();
    splats.alphamapResolution = 4;
    splats.baseMapResolution = 4;
    m_Log.Clear();
    TerrainData* terrain = Load(splats, {});
    ASSERT_NE(terrain, nullptr);
    SplatDatabase& database = terrain->GetSplatDatabase();
    // Four layers share an alpha map, one per channel, so five layers round up to two maps.
    ASSERT_EQ(database.GetAlphaTextures().size(), 2u);
    Texture2D* first = database.GetAlphaTexture(0);
    Texture2D* second = database.GetAlphaTexture(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetName(), "SplatAlpha 0");
    EXPECT_STREQ(second->GetName(), "SplatAlpha 1");
    // Maps made here are ARGB32, while those the tests supply are RGBA32. The weights checked
    // below must come out in layer order for this byte order as well.
    EXPECT_EQ(first->GetTextureFormat(), ARGB32);
    std::vector<uint8_t> weights;
    database.GetSplatMaps(weights);
    // Five layers times 4 x 4 texels; the weights of one texel lie side by side, so layer k of
    // texel t is at t * 5 + k.
    ASSERT_EQ(weights.size(), 5u * 16u);
    for (size_t texel = 0; texel < 16; ++texel)
    {
        EXPECT_EQ(weights[texel * 5 + 0], 255);
        // Layer 4 is the first channel of the second map. That map must start empty, or layer 4
        // would cover the terrain together with layer 0.
        EXPECT_EQ(weights[texel * 5 + 4], 0);
    }
    // Null layer textures blend as white: layer 0 at full weight.
    EXPECT_TRUE(Logged("Terrain splat 0 is null."));
    const std::vector<uint8_t> pixels = BasemapPixels(database);
    EXPECT_EQ(pixels[0], 254);
    EXPECT_EQ(pixels[3], 0);
}

// A resolution below 1 in the data leaves the alpha maps no texels to give:
// the basemap of a layer with no weight anywhere is black, never read from
// weights that are not there.
TEST_F(SplatDatabaseFileTest, AnAlphamapResolutionBelowOneGivesABlackBasemap)
{
    // Zero and a negative number are both tried, since a negative edge multiplied by itself would
    // look like a positive texel count.
    for (int resolution : {0, -3})
    {
        SCOPED_TRACE(resolution);
        Texture2D& layer = SolidTexture(8, RGBA32, 200, 100, 50, 255);
        TerrainSplatLayout splats;
        splats.layerTextures = {7};
        splats.alphaMaps.clear();
        splats.alphamapResolution = resolution;
        splats.baseMapResolution = 4;
        TerrainData* terrain = Load(splats, {{7, &layer}});
        ASSERT_NE(terrain, nullptr);
        std::vector<uint8_t> weights;
        terrain->GetSplatDatabase().GetSplatMaps(weights);
        EXPECT_TRUE(weights.empty());
        const std::vector<uint8_t> pixels = BasemapPixels(terrain->GetSplatDatabase());
        // All four channels are 0, unlike the opaque white given when there are no layers: a layer
        // is present here, but it has no weight.
        EXPECT_EQ(pixels, std::vector<uint8_t>(4 * 4 * 4, 0));
    }
}

TEST_F(SplatDatabaseFileTest, MoreThanTheMostLayersAreCutWithAnError)
{
    TerrainSplatLayout splats;
    // The 130 layers would need 33 alpha maps; cut to 128 they need 32. The load still succeeds.
    splats.layerTextures.assign(130, 0);
    splats.alphaMaps.clear();
    splats.alphamapResolution = 2;
    splats.baseMapResolution = 2;
    m_Log.Clear();
    TerrainData* terrain = Load(splats, {});
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(Logged("Terrain has 130 splat layers; only the first 128 are used."));
    EXPECT_EQ(terrain->GetSplatDatabase().GetAlphaTextures().size(), 32u);
    EXPECT_EQ(terrain->GetSplatDatabase().GetLayerCount(), 128);
}

// A script receiving the error about too many layers, made as the data
// wakes, may destroy the terrain data: the wake-up ends there.
TEST_F(SplatDatabaseFileTest, TerrainDataDestroyedByTheErrorAboutItsLayersWakesNoFurther)
{
    TerrainSplatLayout splats;
    splats.layerTextures.assign(130, 0);
    splats.alphaMaps.clear();
    splats.alphamapResolution = 2;
    splats.baseMapResolution = 2;
    // The error comes while Load is still running, before the test has a pointer to the new data.
    // This snapshot lets the reaction pick out the new object as the one that was not there
    // before.
    std::vector<Object*> before;
    FindAllObjectsOfClass(TerrainData::kClassID, &before, false);
    TestSupport::LogReaction reaction(kLogKindError, "splat layers; only the first", [&before] {
        std::vector<Object*> now;
        FindAllObjectsOfClass(TerrainData::kClassID, &now, false);
        for (Object* data : now)
        {
            if (std::find(before.begin(), before.end(), data) == before.end())
                DestroyObjectImmediate(data);
        }
    });
    // The result is ignored on purpose: the object it would name has been destroyed during the
    // call.
    Load(splats, {}, "toomanylayers.assets");
    // Without this check the test would also pass if the error had never been logged and the
    // reaction never run.
    EXPECT_TRUE(reaction.Ran());
    std::vector<Object*> after;
    FindAllObjectsOfClass(TerrainData::kClassID, &after, false);
    EXPECT_EQ(after.size(), before.size()) << "the new data is gone and nothing else";
}

namespace
{
// The splat messages of a log (those of the alpha maps and of the layers)
// after the first that holds the text.
int SplatDatabaseMessagesAfter(const TestSupport::LogCapture& log, const std::string& text)
{
    // Returns -1 when the text was not logged at all, so that a result of 0 means it was logged
    // and no splat message followed.
    int count = 0;
    bool seen = false;
    for (const std::string& line : log.Messages())
    {
        if (!seen)
        {
            // The line that matches is skipped by the continue, as it is itself a splat message
            // and would otherwise be counted.
            seen = line.find(text) != std::string::npos;
            continue;
        }
        count += line.find("splatdatabase alphamap") != std::string::npos ||
                 line.find("Terrain splat") != std::string::npos;
    }
    return seen ? count : -1;
}
} // namespace

// A script receiving a message of the base-map blend (run by the terrain
// manager before rendering) may destroy the terrain data, and the database
// with it: the blend ends at that message and nothing of the data is read
// or written after.
TEST_F(SplatDatabaseFileTest, TerrainDataDestroyedByALogOfTheBlendEndsIt)
{
    // One way to interrupt the blend: what the data holds, and the message at which the terrain
    // data is destroyed.
    struct Case
    {
        const char* name;
        std::vector<int32_t> layers;
        // Edge of the 4 x 4 alpha maps written; 0 names a map not in the file.
        std::vector<int> alphaEdges;
        const char* trigger;
    };
    // Each case has a second fault of the same kind behind the one that triggers, so a blend that
    // carried on would have something more to report. In the first, one layer needs only map 0, so
    // maps 1 and 2 stay missing; in the second, nine layers need all three maps.
    const Case cases[] = {
        {"an alpha map not in the file", {7}, {8, 0, 0}, "splatdatabase alphamap 1 is null"},
        {"an alpha map of another size", {7, 7, 7, 7, 7, 7, 7, 7, 7}, {8, 4, 4}, "splatdatabase alphamap 1 is invalid"},
        {"a layer without texture", {0, 0}, {8}, "Terrain splat 0 is null."},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainSplatLayout splats;
        splats.layerTextures = c.layers;
        splats.alphaMaps.clear();
        splats.alphamapResolution = 8;
        splats.baseMapResolution = 8;
        std::vector<std::pair<int32_t, Object*>> objects = {{7, &SolidTexture(4, RGBA32, 90, 60, 30, 255)}};
        for (size_t k = 0; k < c.alphaEdges.size(); ++k)
        {
            // Each map is named in the layout, but an edge of 0 adds no object for it, which
            // leaves that entry null.
            splats.alphaMaps.push_back(int32_t(40 + k));
            if (c.alphaEdges[k] != 0)
                objects.push_back({int32_t(40 + k), &SolidTexture(c.alphaEdges[k], RGBA32, 255, 0, 0, 0)});
        }
        TerrainData* terrain = Load(splats, objects, ("blend" + std::to_string(file++) + ".assets").c_str());
        ASSERT_NE(terrain, nullptr);
        // Taken while the object lives, because the pointer must not be followed once the reaction
        // has run.
        const InstanceID id = terrain->GetInstanceID();
        terrain->GetSplatDatabase().SetBasemapDirty();
        // Loading blended the same data and may have logged the same messages; they must not count
        // for the blend under test.
        m_Log.Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, c.trigger, [terrain] { DestroyObjectImmediate(terrain); });
            // The database goes with the terrain data during this call, yet the call still has to
            // return, and it returns true. Nothing may be reached through the terrain pointer
            // afterwards.
            EXPECT_TRUE(terrain->GetSplatDatabase().RecalculateBasemapIfDirty());
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // Exactly 0 is wanted: -1 would mean the trigger was missing, and more than 0 that the
        // blend went on.
        EXPECT_EQ(SplatDatabaseMessagesAfter(m_Log, c.trigger), 0) << ::testing::PrintToString(m_Log.Messages());
    }
}

// A script may destroy the base map or an alpha map at a message of the
// blend: the destroyed texture is not written or read again. A base map
// destroyed so is made anew at the next blend; an alpha map, at the
// resolution warning, still gives its size and then no weights.
TEST_F(SplatDatabaseFileTest, ATextureDestroyedByALogOfTheBlendIsNotUsedAgain)
{
    {
        SCOPED_TRACE("the base map");
        TerrainSplatLayout splats;
        // Two null layers make the blend log an error at layer 0, when the base map has already
        // been chosen as the target.
        splats.layerTextures = {0, 0};
        splats.alphaMaps = {40};
        splats.alphamapResolution = 8;
        splats.baseMapResolution = 8;
        TerrainData* terrain = Load(splats, {{40, &SolidTexture(8, RGBA32, 255, 0, 0, 0)}}, "basemap.assets");
        ASSERT_NE(terrain, nullptr);
        SplatDatabase& database = terrain->GetSplatDatabase();
        Texture2D* old = database.GetBasemap();
        ASSERT_NE(old, nullptr);
        const InstanceID oldId = old->GetInstanceID();
        database.SetBasemapDirty();
        {
            TestSupport::LogReaction reaction(kLogKindError, "Terrain splat 0 is null.",
                                              [old] { DestroyObjectImmediate(old); });
            database.RecalculateBasemapIfDirty();
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(oldId), nullptr);
        // The dirty mark has to survive a blend that was cut short; otherwise the next call would
        // see nothing to do and the map would stay missing.
        EXPECT_TRUE(database.IsBasemapDirty()) << "the blend did not finish";
        // Meets the same null layers again, but after the reaction's scope has ended, so the
        // destroyed texture is not passed to it a second time.
        EXPECT_TRUE(database.RecalculateBasemapIfDirty());
        ASSERT_NE(database.GetBasemap(), nullptr);
        // Instance IDs are compared, not addresses, since a new texture may be placed where the
        // old one was.
        EXPECT_NE(database.GetBasemap()->GetInstanceID(), oldId);
        const std::vector<uint8_t> pixels = BasemapPixels(database);
        ASSERT_EQ(pixels.size(), 8u * 8u * 4u);
        EXPECT_EQ(pixels[0], 254) << "the white of a missing layer at full weight";
    }
    {
        SCOPED_TRACE("the first alpha map");
        TerrainSplatLayout splats;
        splats.layerTextures = {7};
        splats.alphaMaps = {40};
        splats.alphamapResolution = 8;
        splats.baseMapResolution = 8;
        TerrainData* terrain = Load(splats, {{7, &SolidTexture(4, RGBA32, 90, 60, 30, 255)},
                                             {40, &SolidTexture(8, RGBA32, 255, 0, 0, 0)}},
                                    "alpha.assets");
        ASSERT_NE(terrain, nullptr);
        SplatDatabase& database = terrain->GetSplatDatabase();
        Texture2D* alpha = database.GetAlphaTexture(0);
        ASSERT_NE(alpha, nullptr);
        // The map matched the resolution of 8 when it was loaded. Resizing it now moves the
        // mismatch warning into the next blend, where the reaction is waiting.
        ASSERT_TRUE(alpha->InitTexture(4, 4, RGBA32, 0, 1));
        database.SetBasemapDirty();
        m_Log.Clear();
        {
            TestSupport::LogReaction reaction(kLogKindWarning, "splatdatabase alphamap 0 texture size",
                                              [alpha] { DestroyObjectImmediate(alpha); });
            database.RecalculateBasemapIfDirty();
            EXPECT_TRUE(reaction.Ran());
        }
        // The map is gone by now, so its size must have been taken before the warning was logged.
        EXPECT_EQ(database.GetAlphamapResolution(), 4);
        EXPECT_TRUE(Logged("splatdatabase alphamap 0 is invalid"));
        EXPECT_EQ(BasemapPixels(database), std::vector<uint8_t>(8 * 8 * 4, 0)) << "no weights without the map";
    }
}
