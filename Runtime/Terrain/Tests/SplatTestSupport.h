/*
 * Builds terrain data whose splat layers and alpha maps are plain coloured textures, then loads it
 * back from a file for a test to inspect. Textures are made in memory and gathered in m_Made, and
 * Load destroys them once the file is written and read. LoadLayers ties a layout to its textures
 * by giving both the same path ids. The shader fixture adds a script mapper, which SetUp puts in
 * the manager slot before any shader can be added. A test adds its shaders itself, because SetUp
 * makes none.
 */
#pragma once
// Terrain data with splat layers, written with their textures into one file
// and loaded through the PersistentManager.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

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
        // Each texel takes four bytes, so the format has to be a 32-bit one. Any format other than
        // ARGB32 is written in r, g, b, a order.
        for (int i = 0; i < size * size; ++i)
            std::memcpy(pixels + 4 * i, format == ARGB32 ? argb : rgba, 4);
        // The next Load destroys every texture listed here, so the returned reference must not be
        // used after it.
        m_Made.push_back(&texture);
        return texture;
    }
    TerrainData* Load(const TerrainSplatLayout& splats, const std::vector<std::pair<int32_t, Object*>>& objects,
                      const char* name = "splat.assets")
    {
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(m_Ground, true, splats), name, nullptr, objects);
        for (Texture2D* texture : m_Made)
            DestroyObjectImmediate(texture);
        m_Made.clear();
        return terrain;
    }
    // 17 x 17 flat samples, 32 x 32 units.
    static TerrainHeightmapLayout Ground()
    {
        TerrainHeightmapLayout layout;
        // The 17 samples span 16 cells, and 16 cells of 2 units make the 32 units.
        layout.scale = Vector3f(2.0F, 10.0F, 2.0F);
        return layout;
    }
    static std::vector<uint8_t> BasemapPixels(const SplatDatabase& splats)
    {
        const Texture2D* basemap = splats.GetBasemap();
        EXPECT_NE(basemap, nullptr);
        // EXPECT_NE records the failure but does not leave the function, so null needs its own
        // return before the pixels are read.
        if (basemap == nullptr)
            return {};
        const uint8_t* pixels = basemap->GetRawImageData();
        // Returns a copy, so two states of the basemap can be compared. Four bytes per texel are
        // assumed: 8 x 8 texels give 256 bytes.
        return std::vector<uint8_t>(pixels, pixels + size_t(basemap->GetDataWidth()) * size_t(basemap->GetDataHeight()) * 4);
    }
    std::vector<Texture2D*> m_Made;
    // The heightmap the next load writes.
    TerrainHeightmapLayout m_Ground = Ground();
};

// The properties every splat pass declares.
#define SPLAT_MATERIALS_TEST_PROPERTIES                                                                                 \
    "Properties { _Control (\"C\", 2D) = \"red\" {} _MainTex (\"M\", 2D) = \"white\" {} "                              \
    "_Splat0 (\"S0\", 2D) = \"white\" {} _Splat1 (\"S1\", 2D) = \"white\" {} _Splat2 (\"S2\", 2D) = \"white\" {} "      \
    "_Splat3 (\"S3\", 2D) = \"white\" {} _Normal0 (\"N0\", 2D) = \"bump\" {} _Normal1 (\"N1\", 2D) = \"bump\" {} "     \
    "_Normal2 (\"N2\", 2D) = \"bump\" {} _Normal3 (\"N3\", 2D) = \"bump\" {} } "

// The arguments are pasted in unescaped, so they must not contain quotes. The dependencies text
// lands after the subshader and inside the Shader block, so it has to be complete statements of
// that level.
inline std::string SplatMaterialsShaderText(const std::string& name, const std::string& queue, const std::string& splatCount,
                                     const std::string& dependencies = "")
{
    return "Shader \"" + name + "\" { " SPLAT_MATERIALS_TEST_PROPERTIES "SubShader { Tags { \"Queue\" = \"" + queue +
           "\" \"SplatCount\" = \"" + splatCount + "\" } Pass { } } " + dependencies + "}";
}

// The splat shaders known to a script mapper in the manager slot.
class TerrainShaderTest : public SplatDatabaseFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        SplatDatabaseFileTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SplatDatabaseFileTest::SetUp();
        m_Mapper = &Make<ScriptMapper>();
        SetManagerInContext(kScriptMapperSlot, m_Mapper);
    }
    void TearDown() override
    {
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID});
        // The slot holds a plain pointer to this fixture's mapper, so it is emptied before the
        // base teardown runs.
        SetManagerInContext(kScriptMapperSlot, nullptr);
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        SplatDatabaseFileTest::TearDown();
    }

    Shader& AddShader(const std::string& text, const char* mappedName)
    {
        Shader& shader = Make<Shader>();
        // Text that does not parse fails the test and prints the log, but the shader is still
        // mapped and returned.
        EXPECT_TRUE(shader.SetScriptText(text.c_str())) << ::testing::PrintToString(m_Log.Messages());
        // With a null name the shader exists without the mapper knowing it.
        if (mappedName != nullptr)
            m_Mapper->AddShader(&shader, mappedName);
        return shader;
    }
    // The three default shaders under the names the script mapper gives them.
    void AddDefaultShaders()
    {
        m_FirstPass = &AddShader(SplatMaterialsShaderText("Nature/Terrain/Diffuse", "Geometry-100", "4"), "Nature/Terrain/Diffuse");
        // One queue step after the first pass (-99 against -100), so the add pass draws on top of
        // it.
        m_AddPass = &AddShader(SplatMaterialsShaderText("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Geometry-99", "4"),
                               "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
        m_Diffuse = &AddShader("Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }",
                               "Diffuse");
    }
    // `layers` layers of distinct colours over 8-texel alpha maps (one per four layers).
    TerrainData* LoadLayers(int layers, const char* name = "splat.assets", const std::vector<Vector2f>& tileSizes = {})
    {
        TerrainSplatLayout splats;
        splats.layerTileSizes = tileSizes;
        splats.layerTextures.clear();
        splats.alphaMaps.clear();
        splats.alphamapResolution = 8;
        splats.baseMapResolution = 8;
        std::vector<std::pair<int32_t, Object*>> objects;
        for (int i = 0; i < layers; ++i)
        {
            // Layer ids start at 20 and alpha map ids at 40, so more than 20 layers would make
            // them collide.
            splats.layerTextures.push_back(20 + i);
            objects.push_back({20 + i, &SolidTexture(4, RGBA32, uint8_t(40 * i), 10, 10, 255)});
        }
        // Rounds up to whole maps: 4 layers need one, 5 need two (ids 40 and 41), and 0 need none.
        for (int i = 0; i < (layers + 3) / 4; ++i)
        {
            splats.alphaMaps.push_back(40 + i);
            // Only the first channel of the first map is full, so layer 0 has all the weight
            // everywhere and the other layers have none.
            objects.push_back({40 + i, &SolidTexture(8, RGBA32, i == 0 ? 255 : 0, 0, 0, 0)});
        }
        return Load(splats, objects, name);
    }
    static Texture* TextureOf(Material& material, const char* name) { return material.GetTexture(FastPropertyName(name)); }

    ScriptMapper* m_Mapper = nullptr;
    // The three shader pointers stay null until AddDefaultShaders runs, and TearDown destroys the
    // shaders by class.
    Shader* m_FirstPass = nullptr;
    Shader* m_AddPass = nullptr;
    Shader* m_Diffuse = nullptr;
};
