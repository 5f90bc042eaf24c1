// The splat and base-map materials of a loaded TerrainData, built from the
// shaders the script mapper knows or the template material names.
#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/SplatMaterialsErrorReset.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

namespace
{
// Builds the materials for terrains of varying layer counts and checks their shaders, textures,
// tiling and render queues. The fixture loads a terrain and puts a SplatMaterials on top of it;
// tests then ask that object for the splat materials or the base-map material, with a template or
// with null for the default shaders. Asking again normally returns the same materials, so tests
// change the template, remove a texture or call Cleanup to force new ones. The later tests destroy
// objects from inside an error message and check that what is handed back still lives.
class SplatMaterialsTest : public TerrainShaderTest
{
protected:
    void TearDown() override
    {
        // The object refers to terrain data and shaders set up through the base fixture, so it is
        // let go before that fixture is torn down.
        m_Materials.reset();
        TerrainShaderTest::TearDown();
    }
    TerrainData* LoadSplatLayers(int layers, const std::vector<Vector2f>& tileSizes = {},
                                 const std::string& name = "splat.assets")
    {
        TerrainData* terrain = LoadLayers(layers, name.c_str(), tileSizes);
        // A failed load leaves the materials of an earlier load, or none, in place, which is why
        // callers assert on the terrain before using them. A successful one replaces and so
        // destroys the previous object.
        if (terrain != nullptr)
            m_Materials = std::make_unique<SplatMaterials>(PPtr<TerrainData>(terrain));
        return terrain;
    }
    std::unique_ptr<SplatMaterials> m_Materials;
};
} // namespace

// Even a terrain without layers needs one material to be drawn, so the count does not fall to
// zero.
TEST_F(SplatMaterialsTest, NoLayersMakeOneFirstPassMaterialWithClearedLayerTextures)
{
    AddDefaultShaders();
    TerrainData* terrain = LoadSplatLayers(0);
    ASSERT_NE(terrain, nullptr);
    // Starts at a value that is no valid count, so a call that leaves it unwritten is noticed.
    int count = -1;
    Material* const* materials = m_Materials->GetSplatMaterials(nullptr, count);
    EXPECT_EQ(count, 1);
    ASSERT_NE(materials[0], nullptr);
    // The array can be read past the count, and the unused slot holds null.
    EXPECT_EQ(materials[1], nullptr);
    Material& first = *materials[0];
    EXPECT_EQ(first.GetShader(), m_FirstPass);
    EXPECT_EQ(first.GetHideFlags(), 13);
    EXPECT_EQ(first.GetCustomRenderQueue(), 1900);
    for (const char* name : {"_Control", "_Splat0", "_Normal0"})
        EXPECT_EQ(TextureOf(first, name), nullptr) << name;
    // The base map is bound even though there are no layers, so the material still has a picture
    // to show.
    EXPECT_EQ(TextureOf(first, "_MainTex"), terrain->GetSplatDatabase().GetBasemap());
    // Asked again: the same material, not a second one.
    Material* const* again = m_Materials->GetSplatMaterials(nullptr, count);
    EXPECT_EQ(again[0], &first);
    EXPECT_EQ(count, 1);
}

TEST_F(SplatMaterialsTest, FiveLayersAddASecondPassOneQueueLater)
{
    AddDefaultShaders();
    TerrainData* terrain = LoadSplatLayers(5);
    ASSERT_NE(terrain, nullptr);
    const SplatDatabase& splats = terrain->GetSplatDatabase();
    ASSERT_EQ(splats.GetLayerCount(), 5);
    int count = 0;
    Material* const* materials = m_Materials->GetSplatMaterials(nullptr, count);
    // Layers are drawn in groups of four: the first pass takes layers 0 to 3 and one add pass
    // takes layer 4.
    ASSERT_EQ(count, 2);
    ASSERT_NE(materials[0], nullptr);
    ASSERT_NE(materials[1], nullptr);
    Material& first = *materials[0];
    Material& second = *materials[1];
    EXPECT_EQ(first.GetShader(), m_FirstPass);
    EXPECT_EQ(second.GetShader(), m_AddPass);
    EXPECT_EQ(first.GetCustomRenderQueue(), 1900);
    // An add pass is queued at its shader's own queue plus its group number, here 1901 + 1.
    EXPECT_EQ(second.GetCustomRenderQueue(), 1902);
    EXPECT_EQ(TextureOf(first, "_Control"), splats.GetAlphaTexture(0));
    // Each group reads its weights from the alpha map with the group's number.
    EXPECT_EQ(TextureOf(second, "_Control"), splats.GetAlphaTexture(1));
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(TextureOf(first, ("_Splat" + std::to_string(k)).c_str()), splats.GetSplatPrototypes()[size_t(k)].texture.Get());
    // Slots start again in each group, so layer 4 is slot 0 of group 1.
    EXPECT_EQ(TextureOf(second, "_Splat0"), splats.GetSplatPrototypes()[4].texture.Get());
    // The second pass's other slots are left as the shader made them.
    const Texture* untouched = TextureOf(second, "_Splat1");
    // An alpha map serves as a marker in a slot that no layer uses. If binding wrote all four
    // slots of the second pass, the next request would wipe it out.
    second.SetTexture(FastPropertyName("_Splat1"), splats.GetAlphaTexture(0));
    m_Materials->GetSplatMaterials(nullptr, count);
    EXPECT_EQ(TextureOf(second, "_Splat1"), splats.GetAlphaTexture(0));
    // Shows that the marker was not already in the slot before the test put it there.
    EXPECT_NE(untouched, splats.GetAlphaTexture(0));
    // Tiling over the 32 x 32 terrain: 10 x 12 tiles offset by (0.5, 0.25).
    const FastPropertyName splat0("_Splat0");
    // Components 0 and 1 hold the scale, terrain size over tile size, here 3.2 and about 2.67.
    // Components 2 and 3 hold the offset as a fraction of a tile, here 0.05 and about 0.021.
    EXPECT_FLOAT_EQ(second.GetTextureScaleOffsetComponent(splat0, 0), 32.0F / 10.0F);
    EXPECT_FLOAT_EQ(second.GetTextureScaleOffsetComponent(splat0, 1), 32.0F / 12.0F);
    EXPECT_FLOAT_EQ(second.GetTextureScaleOffsetComponent(splat0, 2), 0.5F / 10.0F);
    EXPECT_FLOAT_EQ(second.GetTextureScaleOffsetComponent(splat0, 3), 0.25F / 12.0F);
}

TEST_F(SplatMaterialsTest, AShaderWithoutFourSplatsGivesOneMaterialWithoutLayers)
{
    AddShader(SplatMaterialsShaderText("Nature/Terrain/Diffuse", "Geometry", "1"), "Nature/Terrain/Diffuse");
    // The add-pass shader does declare four splats, so the single material below is decided by the
    // first-pass shader alone.
    AddShader(SplatMaterialsShaderText("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Geometry", "4"),
              "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    TerrainData* terrain = LoadSplatLayers(6);
    ASSERT_NE(terrain, nullptr);
    int count = 0;
    Material* const* materials = m_Materials->GetSplatMaterials(nullptr, count);
    // Six layers would need two groups, but a shader that cannot bind four splats gets one
    // material showing the base map.
    EXPECT_EQ(count, 1);
    ASSERT_NE(materials[0], nullptr);
    EXPECT_EQ(materials[1], nullptr);
    EXPECT_EQ(TextureOf(*materials[0], "_Control"), nullptr);
    EXPECT_EQ(TextureOf(*materials[0], "_MainTex"), terrain->GetSplatDatabase().GetBasemap());
}

TEST_F(SplatMaterialsTest, ATemplateNamesItsOwnPassesAndSwitchingItRemakesTheMaterials)
{
    AddDefaultShaders();
    Shader& ownAdd = AddShader(SplatMaterialsShaderText("Custom/AddPass", "Geometry-50", "4"), "Custom/AddPass");
    Shader& ownBase = AddShader("Shader \"Custom/Base\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }",
                                "Custom/Base");
    // The shader itself names its companions: the add pass and the base-map shader are found
    // through these dependencies, not through the template material.
    Shader& own = AddShader(SplatMaterialsShaderText("Custom/Terrain", "Geometry-60", "4",
                                                     "Dependency \"AddPassShader\" = \"Custom/AddPass\" "
                                                     "Dependency \"BaseMapShader\" = \"Custom/Base\" "),
                            "Custom/Terrain");
    Material* templateMaterial = Material::CreateWithShader(&own, 0);
    ASSERT_NE(templateMaterial, nullptr);
    // A keyword set on the template must carry over to the material made from it, which is a
    // separate object.
    templateMaterial->SetShaderKeywords({"TERRAIN_SHINY"});
    TerrainData* terrain = LoadSplatLayers(5);
    ASSERT_NE(terrain, nullptr);

    int count = 0;
    Material* const* materials = m_Materials->GetSplatMaterials(templateMaterial, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(materials[0]->GetShader(), &own);
    EXPECT_EQ(materials[1]->GetShader(), &ownAdd);
    EXPECT_EQ(materials[0]->GetShaderKeywords(), std::vector<std::string>{"TERRAIN_SHINY"});
    Material* basemap = m_Materials->GetBasemapMaterial(templateMaterial);
    ASSERT_NE(basemap, nullptr);
    EXPECT_EQ(basemap->GetShader(), &ownBase);
    EXPECT_EQ(TextureOf(*basemap, "_MainTex"), terrain->GetSplatDatabase().GetBasemap());
    // The second request finds the material still valid and returns the same one.
    EXPECT_EQ(m_Materials->GetBasemapMaterial(templateMaterial), basemap);

    // Back to no template: every material of the template goes, the defaults come.
    const InstanceID oldFirst = materials[0]->GetInstanceID();
    // Both IDs are taken before the switch, as the pointers are of no use once the materials are
    // destroyed.
    const InstanceID oldBase = basemap->GetInstanceID();
    materials = m_Materials->GetSplatMaterials(nullptr, count);
    EXPECT_EQ(ObjectFromInstanceId(oldFirst), nullptr);
    // The base-map material has to go as well, although only the splat materials were asked for: a
    // change of template clears both kinds at once.
    EXPECT_EQ(ObjectFromInstanceId(oldBase), nullptr);
    EXPECT_EQ(materials[0]->GetShader(), m_FirstPass);
    EXPECT_EQ(materials[1]->GetShader(), m_AddPass);
    EXPECT_EQ(m_Materials->GetBasemapMaterial(nullptr)->GetShader(), m_Diffuse);
}

TEST_F(SplatMaterialsTest, ABasemapMaterialThatLostItsTextureIsRebuilt)
{
    AddDefaultShaders();
    TerrainData* terrain = LoadSplatLayers(1);
    ASSERT_NE(terrain, nullptr);
    Material* basemap = m_Materials->GetBasemapMaterial(nullptr);
    ASSERT_NE(basemap, nullptr);
    EXPECT_EQ(basemap->GetShader(), m_Diffuse);
    EXPECT_EQ(basemap->GetHideFlags(), 13);
    const InstanceID first = basemap->GetInstanceID();
    // Imitates a material whose base map has gone. The next request has to notice the empty slot
    // instead of returning the material it kept.
    basemap->SetTexture(FastPropertyName("_MainTex"), nullptr);
    Material* rebuilt = m_Materials->GetBasemapMaterial(nullptr);
    ASSERT_NE(rebuilt, nullptr);
    // The old material is destroyed and replaced, not repaired in place.
    EXPECT_EQ(ObjectFromInstanceId(first), nullptr);
    EXPECT_EQ(TextureOf(*rebuilt, "_MainTex"), terrain->GetSplatDatabase().GetBasemap());
}

TEST_F(SplatMaterialsTest, MissingPassShadersFallBackToDiffuseWithOneError)
{
    // Only "Diffuse" is present, so the lookups of the first-pass and add-pass shaders both fail.
    m_Diffuse = &AddShader("Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }",
                           "Diffuse");
    TerrainData* terrain = LoadSplatLayers(5);
    ASSERT_NE(terrain, nullptr);
    int count = 0;
    Material* const* materials = m_Materials->GetSplatMaterials(nullptr, count);
    // "Diffuse" has no four splats: one material.
    EXPECT_EQ(count, 1);
    ASSERT_NE(materials[0], nullptr);
    EXPECT_EQ(materials[0]->GetShader(), m_Diffuse);
    auto errors = [this] {
        int found = 0;
        for (const std::string& line : m_Log.Messages())
            found += line.find("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse "
                               "shader in Graphics settings.") != std::string::npos;
        return found;
    };
    // Logged once for the process (an earlier case may have been first):
    // loading the shaders again adds nothing.
    const int first = errors();
    // At most one, not exactly one: the error is logged once per process, so the count may be zero
    // when another test came first.
    EXPECT_LE(first, 1);
    // Forgets the shaders and materials already found, so that the next request runs the failing
    // lookup again.
    m_Materials->Cleanup();
    m_Materials->GetSplatMaterials(nullptr, count);
    EXPECT_EQ(errors(), first);
}

// A layer whose stored tile size cannot tile the 32 x 32 terrain (none, or
// damaged numbers) is drawn once across it and said so once; the layer
// beside it keeps its own tiling.
TEST_F(SplatMaterialsTest, ALayerWithAnUnusableTileSizeSpansTheTerrainOnceWithOneError)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad direction is enough to make a size unusable. The cases are zero, negative zero,
    // not-a-number and a size so small that 32 / 1e-39 overflows a float to infinity.
    const Vector2f unusable[] = {Vector2f(0.0F, 0.0F), Vector2f(0.0F, 12.0F), Vector2f(10.0F, -0.0F),
                                 Vector2f(nan, 12.0F), Vector2f(1e-39F, 12.0F)};
    const FastPropertyName splat0("_Splat0"), splat1("_Splat1");
    AddDefaultShaders();
    int file = 0;
    for (const Vector2f& tileSize : unusable)
    {
        SCOPED_TRACE(::testing::PrintToString(std::vector<float>{tileSize.x, tileSize.y}));
        // Each round gets its own file name, so a later load cannot meet the data of an earlier
        // one.
        const std::string name = "tiles" + std::to_string(file++) + ".assets";
        TerrainData* terrain = LoadSplatLayers(2, {tileSize, Vector2f(10.0F, 12.0F)}, name);
        ASSERT_NE(terrain, nullptr);
        // Cleared after the load, so that the count below covers only what binding the materials
        // says.
        m_Log.Clear();
        int count = 0;
        // Repeated requests stand for frames: the layer is bound again each time, but the error
        // may appear only once.
        for (int frame = 0; frame < 3; ++frame)
        {
            Material* const* materials = m_Materials->GetSplatMaterials(nullptr, count);
            ASSERT_EQ(count, 1);
            ASSERT_NE(materials[0], nullptr);
            Material& first = *materials[0];
            EXPECT_EQ(TextureOf(first, "_Splat0"), terrain->GetSplatDatabase().GetSplatPrototypes()[0].texture.Get());
            // Scale 1 and offset 0 in both directions, even where just one size is bad: (0, 12)
            // does not keep its 32 / 12 in the second direction.
            const float once[] = {1.0F, 1.0F, 0.0F, 0.0F};
            const float tiled[] = {32.0F / 10.0F, 32.0F / 12.0F, 0.5F / 10.0F, 0.25F / 12.0F};
            for (int c = 0; c < 4; ++c)
            {
                // Compared exactly, because these values are set and not calculated; the other
                // layer's values come from divisions and get the usual float tolerance.
                EXPECT_EQ(first.GetTextureScaleOffsetComponent(splat0, c), once[c]) << c;
                EXPECT_FLOAT_EQ(first.GetTextureScaleOffsetComponent(splat1, c), tiled[c]) << c;
            }
        }
        int said = 0;
        for (const TestSupport::LoggedEntry& entry : m_Log.Entries())
        {
            if (entry.message.find("Terrain splat 0 has an invalid tile size") == std::string::npos)
                continue;
            ++said;
            // The message has to carry the terrain data's ID, so that it can be traced to the
            // object that holds the bad size.
            EXPECT_EQ(entry.instanceId, terrain->GetInstanceID());
        }
        EXPECT_EQ(said, 1) << ::testing::PrintToString(m_Log.Messages());
    }
}

// A script receiving the error of an unusable tile size may destroy the
// terrain data, the splat material being bound or the template: the binding
// ends there, and every material handed back still lives.
TEST_F(SplatMaterialsTest, WhatTheTileSizeErrorDestroysIsNotUsedOrHandedBack)
{
    AddDefaultShaders();
    struct Case
    {
        const char* name;
        // A function and not a pointer, because the first splat material does not exist until the
        // call that logs the error; the victim is looked up at that moment.
        Object* (*victim)(TerrainData& terrain, Material& templateMaterial, Shader& firstPass);
    };
    const Case cases[] = {
        {"the terrain data", [](TerrainData& t, Material&, Shader&) -> Object* { return &t; }},
        {"the template", [](TerrainData&, Material& m, Shader&) -> Object* { return &m; }},
        {"the first splat material",
         [](TerrainData&, Material& m, Shader& shader) -> Object* {
             std::vector<Object*> materials;
             FindAllObjectsOfClass(Material::kClassID, &materials, true);
             for (Object* object : materials)
             {
                 // The template uses the same first-pass shader, so it has to be excluded by
                 // address before the shader is compared.
                 if (object != &m && static_cast<Material*>(object)->GetShader() == &shader)
                     return object;
             }
             return nullptr;
         }},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = "victim" + std::to_string(file++) + ".assets";
        // Only layer 0 gets the bad size, so the error comes while the first of the two groups is
        // being bound and the second is still to do.
        TerrainData* terrain = LoadSplatLayers(5, {Vector2f(0.0F, 0.0F)}, name);
        ASSERT_NE(terrain, nullptr);
        Material* templateMaterial = Material::CreateWithShader(m_FirstPass, 0);
        ASSERT_NE(templateMaterial, nullptr);
        const InstanceID templateId = templateMaterial->GetInstanceID();
        InstanceID victimId = 0;
        int count = -1;
        Material* const* materials = nullptr;
        {
            TestSupport::LogReaction reaction(kLogKindError, "has an invalid tile size", [&] {
                Object* victim = c.victim(*terrain, *templateMaterial, *m_FirstPass);
                ASSERT_NE(victim, nullptr);
                victimId = victim->GetInstanceID();
                DestroyObjectImmediate(victim);
            });
            // The array is read after the victim has gone. It belongs to the SplatMaterials
            // object, which none of the cases destroys.
            materials = m_Materials->GetSplatMaterials(templateMaterial, count);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(victimId), nullptr);
        std::vector<Object*> live;
        FindAllObjectsOfClass(Material::kClassID, &live, true);
        ASSERT_GE(count, 0);
        // Goes over all slots, not just those counted: a slot past the count may be null or hold a
        // live material, but not a destroyed one, while each slot below the count must be filled.
        for (int slot = 0; slot < SplatMaterials::kMaxMaterials; ++slot)
        {
            if (materials[slot] != nullptr)
            {
                // Only the address is looked up in the list of live materials, so a stale pointer
                // would fail the test without being followed.
                EXPECT_NE(std::find(live.begin(), live.end(), materials[slot]), live.end()) << "slot " << slot;
            }
            if (slot < count)
            {
                EXPECT_NE(materials[slot], nullptr) << "slot " << slot;
            }
        }
        m_Materials.reset();
        // In the template's own case it is already gone, and the lookup by ID then finds nothing
        // to destroy.
        if (Object* left = FindLiveObject(templateId))
            DestroyObjectImmediate(left);
    }
}

// A script receiving the missing-shaders error may destroy the template, its
// shader or the base-map shader it names: what is gone is not kept, the
// passes fall back to "Diffuse", and every material handed back lives.
TEST_F(SplatMaterialsTest, WhatTheMissingShadersErrorDestroysIsNotKept)
{
    m_Diffuse = &AddShader(
        "Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }", "Diffuse");
    // The values are indexes into the victims array below, so the two must keep the same order.
    enum Victim { kTheTemplate, kItsShader, kItsBaseShader };
    struct Case
    {
        const char* name;
        Victim victim;
        // Expected shaders after the error: true for the template's own, false for "Diffuse".
        bool ownFirstPass;
        bool ownBasemap;
    };
    // Losing the template material costs nothing, as its shaders live on without it. Losing one
    // shader replaces only that shader, and the other one the template names is kept.
    const Case cases[] = {
        {"the template", kTheTemplate, true, true},
        {"the template's shader", kItsShader, false, true},
        {"the template's base-map shader", kItsBaseShader, true, false},
    };
    // Each case through either entry: the splat materials, then the base-map material.
    for (int run = 0; run < 2 * int(std::size(cases)); ++run)
    {
        // Six runs cover three cases: run 3, for example, is case 1 through the base-map material.
        const Case& c = cases[run / 2];
        const bool splats = run % 2 == 0;
        SCOPED_TRACE(std::string(c.name) + (splats ? ", splat materials" : ", base-map material"));
        // Makes the shader, terrain and file names of each run its own, so no run finds a shader
        // left by another.
        const std::string tag = std::to_string(run);
        // No add-pass shader anywhere: the error is due.
        Shader* ownBase = &AddShader("Shader \"Custom/Base" + tag + "\" { Properties { _MainTex (\"M\", 2D) = "
                                     "\"white\" {} } SubShader { Pass { } } }", ("Custom/Base" + tag).c_str());
        // Names a base-map shader but no add-pass shader, and the default one has not been added
        // either.
        Shader* own = &AddShader(SplatMaterialsShaderText("Custom/Terrain" + tag, "Geometry-60", "4",
                                                         "Dependency \"BaseMapShader\" = \"Custom/Base" + tag + "\" "),
                                 ("Custom/Terrain" + tag).c_str());
        Material* templateMaterial = Material::CreateWithShader(own, 0);
        ASSERT_NE(templateMaterial, nullptr);
        const InstanceID templateId = templateMaterial->GetInstanceID();
        Object* victims[] = {templateMaterial, own, ownBase};
        const InstanceID victimId = victims[c.victim]->GetInstanceID();
        TerrainData* terrain = LoadSplatLayers(5, {}, "missing" + tag + ".assets");
        ASSERT_NE(terrain, nullptr);
        // The error is logged once per process; without this reset only the first run could get
        // it, and later reactions would not run.
        ResetSplatShadersErrorForTests();
        int count = -1;
        Material* const* materials = nullptr;
        Material* basemapMaterial = nullptr;
        {
            TestSupport::LogReaction reaction(kLogKindError, "Unable to find shaders used for the terrain engine",
                                              [&] { DestroyObjectImmediate(FindLiveObject(victimId)); });
            if (splats)
                materials = m_Materials->GetSplatMaterials(templateMaterial, count);
            else
                basemapMaterial = m_Materials->GetBasemapMaterial(templateMaterial);
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(FindLiveObject(victimId), nullptr);
        // The expected shaders are chosen by the case, not read from the template, whose shader
        // may have been destroyed.
        Shader* const firstPass = c.ownFirstPass ? own : m_Diffuse;
        Shader* const basemap = c.ownBasemap ? ownBase : m_Diffuse;
        EXPECT_EQ(m_Materials->GetFirstPassShader(), firstPass);
        // No case has an add-pass shader, so this one falls back each time, whatever the victim
        // was.
        EXPECT_EQ(m_Materials->GetAddPassShader(), m_Diffuse);
        EXPECT_EQ(m_Materials->GetBasemapShader(), basemap);
        std::vector<Object*> live;
        FindAllObjectsOfClass(Material::kClassID, &live, true);
        if (splats)
        {
            // Four splats in the template's own first pass: both groups; "Diffuse" has not: one.
            EXPECT_EQ(count, c.ownFirstPass ? 2 : 1);
            for (int slot = 0; slot < count; ++slot)
            {
                // Stops here on null, because the material in slot 0 is followed further down.
                ASSERT_NE(materials[slot], nullptr) << "slot " << slot;
                EXPECT_NE(std::find(live.begin(), live.end(), materials[slot]), live.end()) << "slot " << slot;
            }
            if (count > 0)
            {
                EXPECT_EQ(materials[0]->GetShader(), firstPass);
            }
        }
        else
        {
            // The base-map request must still give a usable material in every case, if need be
            // with "Diffuse".
            ASSERT_NE(basemapMaterial, nullptr);
            EXPECT_NE(std::find(live.begin(), live.end(), basemapMaterial), live.end());
            EXPECT_EQ(basemapMaterial->GetShader(), basemap);
        }
        m_Materials.reset();
        if (Object* left = FindLiveObject(templateId))
            DestroyObjectImmediate(left);
    }
}

// The add passes sit one queue per group after their shader's queue; at the
// top of the int range they stay there instead of wrapping round to draw first.
TEST_F(SplatMaterialsTest, AddPassQueuesAtTheTopOfTheRangeSaturate)
{
    AddDefaultShaders();
    constexpr int kTop = std::numeric_limits<int>::max();
    struct Case
    {
        const char* name;
        const char* addPassQueue;
        int secondQueue;
        int thirdQueue;
    };
    // "Geometry" is queue 2000, so the ordinary case starts from 1940 and its add passes get 1941
    // and 1942. "Overlay" is 4000, and 4000 + 2147479646 is one below the top: group 1 just
    // reaches the top, and group 2 would pass it and has to stay there.
    const Case cases[] = {
        {"an ordinary queue", "Geometry-60", 1941, 1942},
        {"a queue tag that saturates", "Overlay+99999999999", kTop, kTop},
        {"one below the top", "Overlay+2147479646", kTop, kTop},
    };
    for (size_t index = 0; index < std::size(cases); ++index)
    {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(index);
        AddShader(SplatMaterialsShaderText("Custom/TopAddPass" + tag, c.addPassQueue, "4"),
                  ("Custom/TopAddPass" + tag).c_str());
        Shader& own = AddShader(SplatMaterialsShaderText("Custom/TopTerrain" + tag, "Geometry-60", "4",
                                                         "Dependency \"AddPassShader\" = \"Custom/TopAddPass" + tag + "\" "),
                                ("Custom/TopTerrain" + tag).c_str());
        Material* templateMaterial = Material::CreateWithShader(&own, 0);
        ASSERT_NE(templateMaterial, nullptr);
        // Nine layers make three groups, so there are two add passes and the larger group number
        // is tried as well.
        TerrainData* terrain = LoadSplatLayers(9, {}, "top" + tag + ".assets");
        ASSERT_NE(terrain, nullptr);
        int count = 0;
        Material* const* materials = m_Materials->GetSplatMaterials(templateMaterial, count);
        ASSERT_EQ(count, 3);
        // The first pass takes its queue from the template's shader and is not affected by the
        // add-pass shader's extreme one.
        EXPECT_EQ(materials[0]->GetCustomRenderQueue(), 1940);
        EXPECT_EQ(materials[1]->GetCustomRenderQueue(), c.secondQueue);
        EXPECT_EQ(materials[2]->GetCustomRenderQueue(), c.thirdQueue);
        for (int slot = 1; slot < count; ++slot)
        {
            // Equal queues are allowed, as both add passes may sit at the top. A wrapped sum would
            // be negative and fail here.
            EXPECT_GE(materials[slot]->GetRenderQueue(), materials[slot - 1]->GetRenderQueue()) << "slot " << slot;
        }
        // The materials built from the template go before the template itself, and the next case
        // starts with none.
        m_Materials.reset();
        DestroyObjectImmediate(templateMaterial);
    }
}
