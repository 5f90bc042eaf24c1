// The splat database of a loaded TerrainData: its alpha maps, their
// validation and unpacking, and the base map blended from the layers.
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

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
    EXPECT_FALSE(database.IsBasemapDirty());
    const std::vector<uint8_t> pixels = BasemapPixels(database);
    EXPECT_EQ(pixels, std::vector<uint8_t>(16 * 16 * 4, 255));
    EXPECT_NE(database.GetBasemap()->GetInstanceID(), 0);
}

TEST_F(SplatDatabaseFileTest, OneFullLayerGivesItsColourAt255Over256WithAlphaZero)
{
    Texture2D& layer = SolidTexture(8, RGBA32, 200, 100, 50, 255);
    Texture2D& alpha = SolidTexture(8, RGBA32, 255, 0, 0, 0);
    TerrainSplatLayout splats;
    splats.layerTextures = {7};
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
        ASSERT_EQ(pixels[i + 0], (200 * 255) >> 8) << i;
        ASSERT_EQ(pixels[i + 1], (100 * 255) >> 8) << i;
        ASSERT_EQ(pixels[i + 2], (50 * 255) >> 8) << i;
        ASSERT_EQ(pixels[i + 3], 0) << i;
    }
    std::vector<uint8_t> weights;
    terrain->GetSplatDatabase().GetSplatMaps(weights);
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
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                texel(x, y, pixels + 4 * (y * size + x));
        m_Made.push_back(&texture);
        return texture;
    };
    auto firstLayer = [](int x, int y, uint8_t* p) {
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
            const uint32_t wa = share(x / 2, y / 2);
            const uint32_t wb = 255 - wa;
            const uint8_t* texel = pixels.data() + 4 * (y * 16 + x);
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
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ(pixels[i], (10 * 255) >> 8) << i;
}

TEST_F(SplatDatabaseFileTest, MissingAlphaMapsAreMadeAlsoWhenTheArrayIsShort)
{
    // Five layers need two alpha maps; the data names none.
    TerrainSplatLayout splats;
    splats.layerTextures = {0, 0, 0, 0, 0};
    splats.alphaMaps.clear();
    splats.alphamapResolution = 4;
    splats.baseMapResolution = 4;
    m_Log.Clear();
    TerrainData* terrain = Load(splats, {});
    ASSERT_NE(terrain, nullptr);
    SplatDatabase& database = terrain->GetSplatDatabase();
    ASSERT_EQ(database.GetAlphaTextures().size(), 2u);
    Texture2D* first = database.GetAlphaTexture(0);
    Texture2D* second = database.GetAlphaTexture(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(first->GetName(), "SplatAlpha 0");
    EXPECT_STREQ(second->GetName(), "SplatAlpha 1");
    EXPECT_EQ(first->GetTextureFormat(), ARGB32);
    std::vector<uint8_t> weights;
    database.GetSplatMaps(weights);
    ASSERT_EQ(weights.size(), 5u * 16u);
    for (size_t texel = 0; texel < 16; ++texel)
    {
        EXPECT_EQ(weights[texel * 5 + 0], 255);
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
        EXPECT_EQ(pixels, std::vector<uint8_t>(4 * 4 * 4, 0));
    }
}

TEST_F(SplatDatabaseFileTest, MoreThanTheMostLayersAreCutWithAnError)
{
    TerrainSplatLayout splats;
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
