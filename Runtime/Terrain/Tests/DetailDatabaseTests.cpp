// The detail database over terrain data loaded from a file: the prototypes'
// template geometry and the atlas, and the patch meshes with their ordered
// dither, their vertex cap and their stability from build to build.
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

namespace
{
class DetailDatabaseTest : public TerrainShaderTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainShaderTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TerrainShaderTest::SetUp();
        AddDefaultShaders();
        m_Terrain = WriteAndLoad(FullTerrainBody(m_Ground), "details.assets");
        ASSERT_NE(m_Terrain, nullptr);
        m_Terrain->GetDetailDatabase().GetDetailPrototypes().clear();
        m_Terrain->GetDetailDatabase().GetPreloadTextureAtlasData().clear();
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Built)
            DestroyObjectImmediate(mesh);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        for (Texture2D* texture : m_Made)
            DestroyObjectImmediate(texture);
        m_Made.clear();
        TerrainShaderTest::TearDown();
    }
    DetailDatabase& Details() { return m_Terrain->GetDetailDatabase(); }
    DetailPrototype& AddTexturePrototype(int mode)
    {
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(&SolidTexture(4, RGBA32, 200, 100, 50, 255));
        prototype.renderMode = mode;
        Details().GetDetailPrototypes().push_back(prototype);
        return Details().GetDetailPrototypes().back();
    }
    // A fan of `corners` + 1 vertices on a prefab with a filter and a renderer of `materials` slots.
    DetailPrototype& AddMeshPrototype(int mode, int corners, int materials = 1, const char* name = "Rock")
    {
        GameObject& prefab = MakeGameObject(name, false);
        m_Objects.push_back(&prefab);
        Mesh& mesh = Make<Mesh>();
        m_Objects.push_back(&mesh);
        std::vector<Vector3f> vertices{Vector3f(0, 0, 0)};
        std::vector<Vector2f> uvs{Vector2f(0.5F, 0.5F)};
        std::vector<uint32_t> triangles;
        for (int i = 0; i < corners; ++i)
        {
            const float a = 6.283185F * float(i) / float(corners);
            vertices.push_back(Vector3f(std::cos(a), 0.5F, std::sin(a)));
            uvs.push_back(Vector2f(0.5F + 0.5F * std::cos(a), 0.5F + 0.5F * std::sin(a)));
            if (i > 0)
                triangles.insert(triangles.end(), {0u, uint32_t(i), uint32_t(i + 1)});
        }
        mesh.SetVertices(vertices.data(), vertices.size());
        mesh.SetUv(0, uvs.data(), uvs.size());
        mesh.SetTriangles(triangles.data(), triangles.size(), 0);
        AddComponent<MeshFilter>(prefab).SetSharedMesh(mesh.GetInstanceID());
        MeshRenderer& renderer = AddComponent<MeshRenderer>(prefab);
        for (int slot = 0; slot < materials; ++slot)
        {
            Material* material = Material::CreateWithShader(m_Diffuse, 0);
            material->SetTexture(FastPropertyName("_MainTex"), &SolidTexture(4, RGBA32, 10, 200, 10, 255));
            renderer.SetMaterial(material->GetInstanceID(), slot);
        }
        DetailPrototype prototype;
        prototype.prototype = PPtr<GameObject>(&prefab);
        prototype.usePrototypeMesh = 1;
        prototype.renderMode = mode;
        Details().GetDetailPrototypes().push_back(prototype);
        return Details().GetDetailPrototypes().back();
    }
    // One patch of 8 x 8 cells; each layer gives every cell the same count.
    void OnePatch(const std::vector<std::pair<uint8_t, uint8_t>>& layers)
    {
        Details().SetPatchLayout(1, 8);
        DetailPatch& patch = Details().GetPatches()[0];
        for (const auto& [prototype, count] : layers)
        {
            patch.layerIndices.push_back(prototype);
            patch.numberOfObjects.insert(patch.numberOfObjects.end(), 64, count);
        }
    }
    Mesh* Build(int mode, float density)
    {
        Details().RefreshPrototypesIfDirty();
        Mesh* mesh = Details().BuildPatchMesh(0, 0, mode, m_Terrain->GetHeightmap().GetSize(), density);
        if (mesh != nullptr)
            m_Built.push_back(mesh);
        return mesh;
    }
    static std::vector<Vector3f> PositionsOf(const Mesh& mesh)
    {
        std::vector<Vector3f> out(mesh.GetVertexCount());
        mesh.GetVertices(out.data());
        return out;
    }
    int LogCount(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : m_Log.Messages())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    TerrainData* m_Terrain = nullptr;
    std::vector<Mesh*> m_Built;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(DetailDatabaseTest, HalfDensityPutsOneInstanceInTheCellsWhoseDitherIsAtLeast33)
{
    AddTexturePrototype(kDetailWaving);
    OnePatch({{0, 1}});
    Mesh* mesh = Build(kDetailWaving, 0.5F);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 32u * 4u);
    // The second uv of each instance is its normalised terrain position.
    std::vector<Vector2f> spots(mesh->GetVertexCount());
    mesh->CopyUvChannel(1, spots.data());
    static const int kDither[8][8] = {{1, 49, 13, 61, 4, 52, 16, 64},  {33, 17, 45, 29, 36, 20, 48, 32}, {9, 57, 5, 53, 12, 60, 8, 56},
                                      {41, 25, 37, 21, 44, 28, 40, 24}, {3, 51, 15, 63, 2, 50, 14, 62},  {35, 19, 47, 31, 34, 18, 46, 30},
                                      {11, 59, 7, 55, 10, 58, 6, 54},  {43, 27, 39, 23, 42, 26, 38, 22}};
    std::set<std::pair<int, int>> expected, found;
    for (int cx = 0; cx < 8; ++cx)
        for (int cy = 0; cy < 8; ++cy)
            if (kDither[cx][cy] >= 33)
                expected.insert({cx, cy});
    for (size_t v = 0; v < spots.size(); v += 4)
        found.insert({int(spots[v].x * 8), int(spots[v].y * 8)});
    EXPECT_EQ(found, expected);
    // No patch, no mesh; a mode no layer draws in, no mesh.
    EXPECT_EQ(Build(kDetailVertexlit, 0.5F), nullptr);
    Details().SetPatchLayout(0, 8);
    EXPECT_EQ(Details().BuildPatchMesh(0, 0, kDetailWaving, m_Terrain->GetHeightmap().GetSize(), 1.0F), nullptr);
}

TEST_F(DetailDatabaseTest, TheVertexCapCutsALayerAtWholeInstancesAndLaterLayersGetTheRest)
{
    AddMeshPrototype(kDetailVertexlit, 6);         // 7 vertices, 5 triangles
    AddTexturePrototype(kDetailVertexlit);         // the grass quad: 4 vertices, 2 triangles
    OnePatch({{0, 255}, {1, 255}});
    int vertices = 0, indices = 0;
    Details().RefreshPrototypesIfDirty();
    Details().CountPatchGeometry(Details().GetPatches()[0], kDetailVertexlit, 1.0F, vertices, indices);
    // 50000 / 7 = 7142 rocks (49994 vertices), then (50000 - 49994) / 4 = 1 quad.
    EXPECT_EQ(vertices, 7142 * 7 + 4);
    EXPECT_EQ(indices, 7142 * 15 + 6);
    Mesh* mesh = Build(kDetailVertexlit, 1.0F);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), uint32_t(vertices));
    EXPECT_EQ(mesh->GetTotalIndexCount(), uint32_t(indices));
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    for (uint32_t index : triangles)
        ASSERT_LT(index, uint32_t(vertices));
    // The lit quad faces up.
    EXPECT_EQ(Details().GetPrototypeGeometry()[1].normals, std::vector<Vector3f>(4, Vector3f(0, 1, 0)));
}

// A damaged file's sample count makes the cell count so large that a layer's
// end wraps round: no layer lies inside the patch's counts, so none is read.
TEST_F(DetailDatabaseTest, APatchWhoseSampleCountWrapsTheLayerEndsCountsNothing)
{
    AddMeshPrototype(kDetailVertexlit, 4);
    Details().RefreshPrototypesIfDirty();
    Details().SetPatchLayout(1, 1 << 30);
    DetailPatch& patch = Details().GetPatches()[0];
    patch.layerIndices.assign(17, 0);
    patch.numberOfObjects.assign(64, 1);
    int vertices = -1, indices = -1;
    Details().CountPatchGeometry(patch, kDetailVertexlit, 1.0F, vertices, indices);
    EXPECT_EQ(vertices, 0);
    EXPECT_EQ(indices, 0);
}

// A file's patch of 3000 x 3000 full cells holds more instances than an int
// counts; the layer still stops at the vertex cap.
TEST_F(DetailDatabaseTest, ALayerWithMoreInstancesThanAnIntCountsStopsAtTheVertexCap)
{
    AddTexturePrototype(kDetailVertexlit);
    constexpr int kSamples = 3000;
    Details().SetPatchLayout(1, kSamples);
    DetailPatch& patch = Details().GetPatches()[0];
    patch.layerIndices.push_back(0);
    patch.numberOfObjects.assign(size_t(kSamples) * size_t(kSamples), 255);
    int vertices = 0, indices = 0;
    Details().RefreshPrototypesIfDirty();
    Details().CountPatchGeometry(patch, kDetailVertexlit, 1.0F, vertices, indices);
    EXPECT_EQ(vertices, DetailDatabase::kMaxPatchVertices);
    EXPECT_EQ(indices, DetailDatabase::kMaxPatchVertices / 4 * 6);
    Mesh* mesh = Build(kDetailVertexlit, 1.0F);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), uint32_t(DetailDatabase::kMaxPatchVertices));
}

// A prototype mesh whose triangles reuse its three vertices over and over
// has far more indices than the vertex cap bounds: its layer stops at the
// index cap, the counts stay ints, and the fill writes what was counted.
TEST_F(DetailDatabaseTest, AMeshWithManyIndicesOverFewVerticesStopsAtTheIndexCap)
{
    GameObject& prefab = MakeGameObject("Thicket", false);
    m_Objects.push_back(&prefab);
    Mesh& mesh = Make<Mesh>();
    m_Objects.push_back(&mesh);
    const Vector3f vertices[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    const Vector2f uvs[] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    constexpr size_t kTriangles = 50000;
    std::vector<uint32_t> triangles;
    triangles.reserve(3 * kTriangles);
    for (size_t i = 0; i < kTriangles; ++i)
        triangles.insert(triangles.end(), {0u, 1u, 2u});
    mesh.SetVertices(vertices, 3);
    mesh.SetUv(0, uvs, 3);
    mesh.SetTriangles(triangles.data(), triangles.size(), 0);
    AddComponent<MeshFilter>(prefab).SetSharedMesh(mesh.GetInstanceID());
    Material* material = Material::CreateWithShader(m_Diffuse, 0);
    AddComponent<MeshRenderer>(prefab).SetMaterial(material->GetInstanceID(), 0);
    DetailPrototype prototype;
    prototype.prototype = PPtr<GameObject>(&prefab);
    prototype.usePrototypeMesh = 1;
    prototype.renderMode = kDetailVertexlit;
    Details().GetDetailPrototypes().push_back(prototype);
    // 81 full cells hold more instances than the 16666 the vertex cap allows,
    // and 16666 of them would need 2.5 billion indices.
    Details().SetPatchLayout(1, 9);
    DetailPatch& patch = Details().GetPatches()[0];
    patch.layerIndices.push_back(0);
    patch.numberOfObjects.assign(81, 255);
    Details().RefreshPrototypesIfDirty();
    ASSERT_EQ(Details().GetPrototypeGeometry()[0].triangles.size(), 3 * kTriangles);

    int counted = 0, indices = 0;
    Details().CountPatchGeometry(patch, kDetailVertexlit, 1.0F, counted, indices);
    const int instances = DetailDatabase::kMaxPatchIndices / int(3 * kTriangles);
    EXPECT_EQ(counted, 3 * instances);
    EXPECT_EQ(indices, instances * int(3 * kTriangles));
    Mesh* built = Build(kDetailVertexlit, 1.0F);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetVertexCount(), uint32_t(counted));
    EXPECT_EQ(built->GetTotalIndexCount(), uint32_t(indices));
    std::vector<uint32_t> written;
    built->GetTriangles(written);
    ASSERT_EQ(written.size(), size_t(indices));
    EXPECT_TRUE(std::all_of(written.begin(), written.end(), [counted](uint32_t index) { return index < uint32_t(counted); }));
}

// A read prototype whose width, height or noise spread is no finite number
// would place its instances and the patch bounds nowhere: it is refused with
// its message and draws nothing, while the same prototype with numbers draws.
TEST_F(DetailDatabaseTest, AReadPrototypeWhoseSizeIsNoFiniteNumberIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float TerrainDetailLayout::*field;
        float value;
    };
    const Case cases[] = {
        {"numbers", &TerrainDetailLayout::minWidth, 0.5F},
        {"min width", &TerrainDetailLayout::minWidth, nan},
        {"max width", &TerrainDetailLayout::maxWidth, inf},
        {"min height", &TerrainDetailLayout::minHeight, -inf},
        {"max height", &TerrainDetailLayout::maxHeight, nan},
        {"noise spread", &TerrainDetailLayout::noiseSpread, nan},
    };
    TerrainSplatLayout splats;
    splats.layerTextures.clear();
    splats.alphaMaps.clear();
    Texture2D& grass = SolidTexture(4, RGBA32, 30, 200, 30, 255);
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const bool finite = std::isfinite(c.value);
        TerrainDetailLayout details;
        details.*c.field = c.value;
        // The file's prototype draws its texture, at path 10 of the same file, lit.
        const std::string name = "prototype" + std::to_string(file++) + ".assets";
        m_Terrain = WriteAndLoad(FullTerrainBody(m_Ground, true, splats, TerrainTreeLayout(), 1, 16, details),
                                 name.c_str(), nullptr, {{10, &grass}});
        ASSERT_NE(m_Terrain, nullptr);
        ASSERT_EQ(Details().GetDetailPrototypes().size(), 1u);
        const DetailPrototype& read = Details().GetDetailPrototypes()[0];
        EXPECT_EQ(std::isfinite(read.minWidth + read.maxWidth + read.minHeight + read.maxHeight + read.noiseSpread), finite)
            << "the file's values are read as they are";
        OnePatch({{0, 2}});
        m_Log.Clear();
        Mesh* mesh = Build(kDetailVertexlit, 1.0F);
        EXPECT_EQ(LogCount("Detail prototype 0 has a width, height or noise spread that is not a finite number: it is "
                           "not drawn."),
                  finite ? 0 : 1);
        EXPECT_EQ(Details().GetPrototypeGeometry()[0].vertices.empty(), !finite);
        if (!finite)
        {
            EXPECT_EQ(mesh, nullptr);
            continue;
        }
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetVertexCount(), 8u * 8u * 2u * 4u);
        for (const Vector3f& position : PositionsOf(*mesh))
        {
            ASSERT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        }
        const Vector3f extent = mesh->GetBounds().GetExtent();
        EXPECT_TRUE(std::isfinite(extent.x) && std::isfinite(extent.y) && std::isfinite(extent.z));
    }
}

// A read prototype colour channel that is not a number tints its instances
// with 0 in that channel (one message says so) and the other channels as
// they are; an infinite one is the nearest end, and opposite infinities,
// whose mix is not a number, tint with 0 unannounced. The file's grass quad is
// 160 grey with alpha 0 at the bottom and white on top, so a top vertex
// carries the instance colour itself.
TEST_F(DetailDatabaseTest, AReadPrototypeColourChannelThatIsNotANumberTintsWithZero)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        ColorRGBA healthy, dry;
        std::vector<int> top, bottom;
    };
    const ColorRGBA numbers(0.2F, 0.6F, 1.0F, 1.0F);
    const Case cases[] = {
        {"numbers", numbers, numbers, {51, 153, 255, 255}, {32, 96, 160, 0}},
        {"red of both", ColorRGBA(nan, 0.6F, 1.0F, 1.0F), ColorRGBA(nan, 0.6F, 1.0F, 1.0F), {0, 153, 255, 255}, {0, 96, 160, 0}},
        {"healthy green", ColorRGBA(0.2F, nan, 1.0F, 1.0F), numbers, {51, 0, 255, 255}, {32, 0, 160, 0}},
        {"dry alpha", numbers, ColorRGBA(0.2F, 0.6F, 1.0F, -nan), {51, 153, 255, 0}, {32, 96, 160, 0}},
        {"infinite", ColorRGBA(inf, inf, -inf, 1.0F), ColorRGBA(-inf, inf, -inf, 1.0F), {0, 255, 0, 255}, {0, 160, 0, 0}},
    };
    TerrainSplatLayout splats;
    splats.layerTextures.clear();
    splats.alphaMaps.clear();
    Texture2D& grass = SolidTexture(4, RGBA32, 30, 200, 30, 255);
    const std::string message = "Detail prototype 0 has a healthy or dry colour channel that is not a number: "
                                "the channel is taken as 0.";
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainDetailLayout details;
        details.healthyColor = c.healthy;
        details.dryColor = c.dry;
        const std::string name = "colour" + std::to_string(file++) + ".assets";
        m_Terrain = WriteAndLoad(FullTerrainBody(m_Ground, true, splats, TerrainTreeLayout(), 1, 16, details),
                                 name.c_str(), nullptr, {{10, &grass}});
        ASSERT_NE(m_Terrain, nullptr);
        ASSERT_EQ(Details().GetDetailPrototypes().size(), 1u);
        OnePatch({{0, 2}});
        m_Log.Clear();
        Mesh* mesh = Build(kDetailVertexlit, 1.0F);
        const float channels[] = {c.healthy.r, c.healthy.g, c.healthy.b, c.healthy.a, c.dry.r, c.dry.g, c.dry.b, c.dry.a};
        const bool notANumber = std::any_of(std::begin(channels), std::end(channels), [](float v) { return std::isnan(v); });
        EXPECT_EQ(LogCount(message), notANumber ? 1 : 0);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->GetVertexCount(), 8u * 8u * 2u * 4u);
        const StridedPointer<PackedColorRGBA> colours = mesh->GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
        ASSERT_TRUE(colours);
        for (uint32_t v = 0; v < mesh->GetVertexCount(); ++v)
        {
            const PackedColorRGBA& colour = colours[v];
            const bool top = v % 4 == 1 || v % 4 == 2;
            ASSERT_EQ((std::vector<int>{colour.r, colour.g, colour.b, colour.a}), top ? c.top : c.bottom) << "vertex " << v;
        }
    }
}

TEST_F(DetailDatabaseTest, EveryBuildOfTheSameDataGivesTheSameMesh)
{
    AddTexturePrototype(kDetailBillboardWaving);
    AddMeshPrototype(kDetailWaving, 5);
    OnePatch({{0, 3}, {1, 2}});
    for (int mode : {kDetailBillboardWaving, kDetailWaving})
    {
        Mesh* first = Build(mode, 0.8F);
        ASSERT_NE(first, nullptr) << mode;
        Details().SetDirty();
        Mesh* second = Build(mode, 0.8F);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(PositionsOf(*first), PositionsOf(*second)) << mode;
        EXPECT_EQ(first->GetBounds().GetCenter(), second->GetBounds().GetCenter());
        EXPECT_EQ(first->GetBounds().GetExtent(), second->GetBounds().GetExtent());
        EXPECT_EQ(first->GetHideFlags(), 13);
        std::vector<uint32_t> a, b;
        first->GetTriangles(a);
        second->GetTriangles(b);
        EXPECT_EQ(a, b);
    }
}

TEST_F(DetailDatabaseTest, PrototypeChecksLeaveFailedPrototypesWithoutGeometry)
{
    AddMeshPrototype(kDetailVertexlit, 4, 2, "Twin");
    AddTexturePrototype(kDetailBillboardWaving);
    AddMeshPrototype(kDetailBillboardWaving, 6, 1, "Fan");
    DetailPrototype missing;
    Details().GetDetailPrototypes().push_back(missing);
    Details().RefreshPrototypes();
    const auto& geometry = Details().GetPrototypeGeometry();
    ASSERT_EQ(geometry.size(), 4u);
    EXPECT_TRUE(geometry[0].vertices.empty());
    EXPECT_EQ(LogCount("Twin must have exactly one material."), 1);
    // The grass quad: grey transparent bottom, white opaque top.
    ASSERT_EQ(geometry[1].colors.size(), 4u);
    for (size_t v : {size_t(0), size_t(3)})
        EXPECT_TRUE(geometry[1].colors[v] == PackedColorRGBA(160, 160, 160, 0)) << v;
    for (size_t v : {size_t(1), size_t(2)})
        EXPECT_TRUE(geometry[1].colors[v] == PackedColorRGBA(255, 255, 255, 255)) << v;
    EXPECT_EQ(geometry[1].triangles, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // A billboard needs a quad: seven vertices give nothing, logged.
    EXPECT_TRUE(geometry[2].vertices.empty());
    EXPECT_EQ(LogCount("instead of 4"), 1);
    EXPECT_TRUE(geometry[3].vertices.empty());
    EXPECT_EQ(LogCount("Missing prototype"), 1);
    // The quad's uvs lie inside the atlas.
    ASSERT_NE(Details().GetAtlas(), nullptr);
    for (const Vector2f& uv : geometry[1].uvs)
    {
        EXPECT_GE(uv.x, 0.0F);
        EXPECT_LE(uv.x, 1.0F);
    }
    EXPECT_FALSE(Details().IsDirty());
}

TEST_F(DetailDatabaseTest, APreloadedAtlasIsOnlyRegisteredAtTheFirstRefreshAndAnIncompleteListIsIgnored)
{
    AddTexturePrototype(kDetailWaving);
    AddTexturePrototype(kDetailWaving);
    auto& preload = Details().GetPreloadTextureAtlasData();
    preload = {Details().GetDetailPrototypes()[0].prototypeTexture};
    Details().SetupPreloadedAtlas();
    EXPECT_EQ(Details().GetAtlas(), nullptr) << "one texture for two prototypes is incomplete";

    preload.push_back(Details().GetDetailPrototypes()[1].prototypeTexture);
    Details().SetupPreloadedAtlas();
    Texture2D* atlas = Details().GetAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(Details().IsAtlasUnregistered());
    EXPECT_EQ(atlas->GetInstanceID(), 0);
    Details().RefreshPrototypes();
    EXPECT_EQ(Details().GetAtlas(), atlas);
    EXPECT_FALSE(Details().IsAtlasUnregistered());
    EXPECT_NE(atlas->GetInstanceID(), 0);
    EXPECT_EQ(atlas->GetHideFlags(), 13);
    // Both prototypes' uvs moved into their own part of the atlas.
    const auto& geometry = Details().GetPrototypeGeometry();
    EXPECT_NE(geometry[0].uvs[2], geometry[1].uvs[2]);
}

namespace
{
Object* gDetailDatabaseLogVictim = nullptr;
}

// A script receiving the error of a failed prototype may destroy the texture
// an earlier prototype gave the atlas, or the terrain data itself: the atlas
// is never packed from the freed texture, and nothing of freed data is read.
TEST_F(DetailDatabaseTest, WhatALogOfThePrototypeRefreshDestroysIsNotReadAgain)
{
    struct CallbackGuard
    {
        ~CallbackGuard()
        {
            SetScriptLogCallback(nullptr, false);
            gDetailDatabaseLogVictim = nullptr;
        }
    } guard;
    SetScriptLogCallback(
        [](const char* message, const char*, LogKind) {
            Object* victim = gDetailDatabaseLogVictim;
            if (victim == nullptr || std::string(message).find("Missing prototype") == std::string::npos)
                return;
            gDetailDatabaseLogVictim = nullptr;
            DestroyObjectImmediate(victim);
        },
        false);
    for (const bool destroyData : {false, true})
    {
        SCOPED_TRACE(destroyData ? "the terrain data" : "the grass texture");
        Details().GetDetailPrototypes().clear();
        Texture2D* grass = AddTexturePrototype(kDetailWaving).prototypeTexture.Get();
        ASSERT_NE(grass, nullptr);
        Details().GetDetailPrototypes().push_back(DetailPrototype());
        const InstanceID dataId = m_Terrain->GetInstanceID();
        if (destroyData)
        {
            gDetailDatabaseLogVictim = m_Terrain;
        }
        else
        {
            gDetailDatabaseLogVictim = grass;
            m_Made.erase(std::find(m_Made.begin(), m_Made.end(), grass));
        }
        Details().RefreshPrototypes();
        EXPECT_EQ(gDetailDatabaseLogVictim, nullptr) << "the error came";
        if (destroyData)
        {
            EXPECT_EQ(FindLiveObject(dataId), nullptr);
            continue;
        }
        const auto& geometry = Details().GetPrototypeGeometry();
        ASSERT_EQ(geometry.size(), 2u);
        EXPECT_TRUE(geometry[0].vertices.empty()) << "its texture is gone";
        EXPECT_TRUE(geometry[1].vertices.empty());
        EXPECT_FALSE(Details().IsDirty());
    }
}

// Five 4 x 4 textures cannot share the 8 x 8 atlas a device of that size
// allows, and sides under 5 pixels are never shrunk: the pack fails, and the
// prototypes' uvs collapse to the atlas corner instead of taking whatever the
// rectangles held before.
TEST_F(DetailDatabaseTest, AnAtlasThatCannotBePackedLeavesTheUvsAtTheCorner)
{
    const int maxTextureSize = GetGraphicsCaps().maxTextureSize;
    GetGraphicsCaps().maxTextureSize = 8;
    for (int i = 0; i < 5; ++i)
        AddTexturePrototype(kDetailWaving);
    Details().RefreshPrototypes();
    GetGraphicsCaps().maxTextureSize = maxTextureSize;
    EXPECT_EQ(LogCount("Could not pack 5 textures into an atlas of at most 8 x 8 pixels"), 1);
    const auto& geometry = Details().GetPrototypeGeometry();
    ASSERT_EQ(geometry.size(), 5u);
    for (const DetailPrototypeGeometry& prototype : geometry)
    {
        ASSERT_FALSE(prototype.uvs.empty());
        for (const Vector2f& uv : prototype.uvs)
            EXPECT_TRUE(uv == Vector2f(0.0F, 0.0F)) << uv.x << ", " << uv.y;
    }
}
