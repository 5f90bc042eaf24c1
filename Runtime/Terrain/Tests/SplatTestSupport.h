#pragma once
// Terrain data with splat layers, written with their textures into one file
// and loaded through the PersistentManager.
#include "Runtime/Terrain/Tests/TerrainBodyBuilder.h"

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
