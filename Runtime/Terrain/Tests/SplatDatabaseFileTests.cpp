// The splat database of a loaded TerrainData: its alpha maps, their
// validation and unpacking, and the base map blended from the layers.
#include "Runtime/Terrain/Tests/TerrainBodyBuilder.h"

namespace
{
class SplatDatabaseFileTest : public TerrainDataFileTest
{
protected:
    // A readable square texture of one colour, written into the file by its own transfer.
    Texture2D& SolidTexture(int size, TextureFormat format, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(size, size, format, 0, 1));
        texture.SetIsReadable(true);
        uint8_t* pixels = texture.GetRawImageData();
        const uint8_t rgba[4] = {r, g, b, a};
        const uint8_t argb[4] = {a, r, g, b};
        for (int i = 0; i < size * size; ++i)
            std::memcpy(pixels + 4 * i, format == ARGB32 ? argb : rgba, 4);
        m_Made.push_back(&texture);
        return texture;
    }
    TerrainData* Load(const TerrainSplatLayout& splats, const std::vector<std::pair<int32_t, Object*>>& objects,
                      const char* name = "splat.assets")
    {
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(Ground(), true, splats), name, nullptr, objects);
        for (Texture2D* texture : m_Made)
            DestroyObjectImmediate(texture);
        m_Made.clear();
        return terrain;
    }
    // 17 x 17 flat samples, 32 x 32 units.
    static TerrainHeightmapLayout Ground()
    {
        TerrainHeightmapLayout layout;
        layout.scale = Vector3f(2.0F, 10.0F, 2.0F);
        return layout;
    }
    static std::vector<uint8_t> BasemapPixels(const SplatDatabase& splats)
    {
        const Texture2D* basemap = splats.GetBasemap();
        EXPECT_NE(basemap, nullptr);
        if (basemap == nullptr)
            return {};
        const uint8_t* pixels = basemap->GetRawImageData();
        return std::vector<uint8_t>(pixels, pixels + size_t(basemap->GetDataWidth()) * size_t(basemap->GetDataHeight()) * 4);
    }
    std::vector<Texture2D*> m_Made;
};
} // namespace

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
