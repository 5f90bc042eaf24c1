// The detail renderer of a terrain for one camera, over terrain data loaded
// from a file: the patch range around the camera, the camera vectors and
// wind values its renderers carry, its cache over density changes, and its
// shader fallback.
#include <cmath>
#include <limits>
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Tests/TerrainSceneSupport.h"

namespace
{
// A renderer made after these names are registered reports no missing shader, while one made
// without them falls back in its three modes.
const char* const kDetailTestShaders[3] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                           "Hidden/TerrainEngine/Details/Vertexlit",
                                           "Hidden/TerrainEngine/Details/WavingDoublePass"};
// Logged looks for this text verbatim inside each message, so a change of wording in the
// renderer's report has to be repeated here.
constexpr const char* kMissingDetailShaders =
    "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";

// Fixture for the usual round of a test: load terrain data, make a renderer over it, render into a
// camera, then read the camera's intermediate renderers or the renderer's records before clearing
// the camera. The loaders give null when the load fails, and each test asserts on that before
// going on.
class DetailRendererTest : public TerrainSceneTest
{
protected:
    // Adds Mesh to the classes the base fixture registers, because the patches drawn here are
    // built as Mesh objects.
    void RegisterExtraClassCallbacks() override
    {
        TerrainSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // The renderer goes before the base takes the scene down. Left to the member's destructor
        // it would outlive the scene, since the fixture object is destroyed only after TearDown.
        m_Renderer.reset();
        TerrainSceneTest::TearDown();
    }
    void AddDetailShaders()
    {
        // The shaders declare a _Cutoff of 0.5, so a different value on a material must have been
        // set by the renderer and cannot be the shader's default.
        for (const char* name : kDetailTestShaders)
            AddShader(std::string("Shader \"") + name +
                          "\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} _Cutoff (\"C\", Float) = 0.5 } SubShader { Pass { } } }",
                      name);
    }
    // The loaded data's prototypes replaced by a green waving and a green lit one.
    DetailDatabase& GreenWavingAndLitPrototypes(TerrainData& data)
    {
        // Both lists are emptied first, so the prototypes pushed below get indices 0 and 1, the
        // layer indices the loaders then write into the patches.
        DetailDatabase& details = data.GetDetailDatabase();
        details.GetDetailPrototypes().clear();
        details.GetPreloadTextureAtlasData().clear();
        // The order matters: waving becomes prototype 0 and lit becomes prototype 1. No billboard
        // prototype is added, so that mode has nothing to draw.
        for (int mode : {kDetailWaving, kDetailVertexlit})
        {
            DetailPrototype prototype;
            prototype.prototypeTexture = PPtr<Texture2D>(&SolidTexture(4, RGBA32, 30, 200, 30, 255));
            prototype.renderMode = mode;
            details.GetDetailPrototypes().push_back(prototype);
        }
        return details;
    }
    // 8 x 8 patches of 8 x 8 cells over 32 x 32 units; every cell holds one
    // waving quad and one lit quad.
    TerrainData* LoadGrass()
    {
        TerrainData* data = WriteAndLoad(FullTerrainBody(m_Ground), "grass.assets");
        if (data == nullptr)
            return nullptr;
        DetailDatabase& details = GreenWavingAndLitPrototypes(*data);
        // The layout comes before the loop because the loop fills the patches this call sets up.
        // 32 units over 8 patches makes each one 4 units wide, the number behind the ranges
        // expected below.
        details.SetPatchLayout(8, 8);
        for (DetailPatch& patch : details.GetPatches())
        {
            patch.layerIndices = {0, 1};
            // Two layers of 8 x 8 cells take 2 * 64 = 128 counts, each of them one object.
            patch.numberOfObjects.assign(128, 1);
        }
        // Prototypes and counts were written straight through references, so the database is told
        // of the change explicitly.
        details.SetDirty();
        return data;
    }
    // The file's one patch, of 16 x 16 cells, stored under a grid of `patchCount`
    // a side, holding the waving and the lit quad in every cell.
    TerrainData* LoadGrassPatchUnderGrid(int32_t patchCount, const std::string& name, int32_t patchSamples = 16)
    {
        TerrainData* data = WriteAndLoad(
            FullTerrainBody(m_Ground, false, TerrainSplatLayout(), TerrainTreeLayout(), patchCount, patchSamples),
            name.c_str());
        if (data == nullptr)
            return nullptr;
        DetailDatabase& details = GreenWavingAndLitPrototypes(*data);
        // Walks the patches that were read, not patchCount squared, so a stored count of 4096
        // costs nothing here.
        for (DetailPatch& patch : details.GetPatches())
        {
            patch.layerIndices = {0, 1};
            // The counts are written for 16 x 16 cells whatever patchSamples says. Where nothing
            // is drawn, it is therefore not for lack of grass in the patch.
            patch.numberOfObjects.assign(2 * 16 * 16, 1);
        }
        details.SetDirty();
        return data;
    }
    // The fixture owns one renderer at a time. A second call destroys the previous one, so a
    // reference returned earlier must not be used afterwards. The 3 is the lightmap index that the
    // drawn renderers are checked for.
    DetailRenderer& MakeRenderer(TerrainData* data)
    {
        m_Renderer = std::make_unique<DetailRenderer>(PPtr<TerrainData>(data), 3, Vector3f(0, 0, 0));
        return *m_Renderer;
    }
    // Counts messages, not occurrences: a message that holds the text twice adds one. Tests clear
    // the log first when messages from loading must not count.
    int Logged(const char* text) const
    {
        int count = 0;
        for (const std::string& line : m_Log.Messages())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // Picks the mesh renderers out of the camera's intermediate list; the cast skips other kinds.
    // The pointers are borrowed from that list, so callers finish with them before they clear it.
    static std::vector<MeshIntermediateRenderer*> DetailRenderers(Camera& camera)
    {
        std::vector<MeshIntermediateRenderer*> found;
        const RendererList list = camera.GetIntermediateRenderers().AsRendererList();
        for (int i = 0; i < list.count; ++i)
            if (auto* mesh = dynamic_cast<MeshIntermediateRenderer*>(list.nodes[i].renderer))
                found.push_back(mesh);
        return found;
    }
    // Owned here, but it refers to its terrain data through a PPtr and does not keep that data
    // alive. Tests destroy the data themselves.
    std::unique_ptr<DetailRenderer> m_Renderer;
};
} // namespace

TEST_F(DetailRendererTest, AMissingShaderFallsBackAndIsReportedOncePerRenderer)
{
    TerrainData* data = LoadGrass();
    ASSERT_NE(data, nullptr);
    // Drops what the load logged, so the count below belongs to the renderer's construction alone.
    m_Log.Clear();
    DetailRenderer& without = MakeRenderer(data);
    EXPECT_EQ(Logged(kMissingDetailShaders), 1);
    // One report covers the three modes, yet each mode still gets a material of its own to check,
    // made with the fallback shader.
    for (int mode = 0; mode < 3; ++mode)
    {
        ASSERT_NE(without.GetMaterial(mode), nullptr);
        EXPECT_EQ(without.GetMaterial(mode)->GetShader(), m_Diffuse);
        EXPECT_EQ(without.GetMaterial(mode)->GetHideFlags(), 13);
    }
    // Shaders registered now do not repair the existing renderer in this test; a new one is made,
    // and its construction finds them.
    AddDetailShaders();
    m_Log.Clear();
    DetailRenderer& with = MakeRenderer(data);
    EXPECT_EQ(Logged(kMissingDetailShaders), 0);
    // 0.375 differs from the 0.5 declared in the shader, which shows that the renderer wrote the
    // cutoff itself.
    EXPECT_FLOAT_EQ(with.GetMaterial(1)->GetFloat(FastPropertyName("_Cutoff")), 0.375F);
}

// The centre is the camera position over the patch size, rounded to the nearest patch: x = 2 gives
// 0.5, so patch 1, and two patches either way give -1 to 3, clamped to 0 to 3. z = 30 gives 7.5,
// so patch 8, and 6 to 10 becomes 6 to 7. A distance of 4.5, just over one patch, widens the reach
// to three.
TEST_F(DetailRendererTest, AnyDistanceReachesTwoPatchesBeyondTheCentreClampedToTheBorder)
{
    AddDetailShaders();
    TerrainData* data = LoadGrass();
    ASSERT_NE(data, nullptr);
    DetailRenderer& renderer = MakeRenderer(data);
    struct Case
    {
        Vector3f camera;
        float distance;
        // Lowest and highest patch in x, then lowest and highest in z, all inclusive. A camera far
        // outside gets the border patch twice, not an empty range.
        int range[4];
    };
    // 4 units a patch: the camera at (16, z 16) is at centre patch 4.
    const Case cases[] = {{Vector3f(16, 5, 16), 0.01F, {2, 6, 2, 6}},
                          {Vector3f(16, 5, 16), 4.5F, {1, 7, 1, 7}},
                          {Vector3f(-50, 5, 100), 1.0F, {0, 0, 7, 7}},
                          {Vector3f(2, 5, 30), 1.0F, {0, 3, 6, 7}},
                          // Far beyond a border, or a distance beyond every patch.
                          {Vector3f(1e12F, 5, 16), 1.0F, {7, 7, 2, 6}},
                          {Vector3f(-1e12F, 5, -3e11F), 1.0F, {0, 0, 0, 0}},
                          {Vector3f(16, 5, 16), 1e30F, {0, 7, 0, 7}},
                          {Vector3f(16, 5, 16), std::numeric_limits<float>::infinity(), {0, 7, 0, 7}}};
    // One renderer serves all cases, so records from an earlier range are still cached when the
    // next case renders. The huge and infinite cases need clamping before the conversion to int,
    // since converting a float outside int's range is undefined in C++.
    for (const Case& c : cases)
    {
        Camera& camera = MakeCamera(c.camera);
        renderer.Render(camera, 0, true, c.distance, 1.0F);
        const int* range = renderer.GetLastRange();
        // Both ranges are copied into vectors so that the values are compared; comparing the
        // arrays directly would compare addresses.
        EXPECT_EQ((std::vector<int>(range, range + 4)), (std::vector<int>(c.range, c.range + 4)))
            << c.camera.x << " " << c.camera.z << " " << c.distance;
        // Collection keeps only the patches in range.
        for (int mode = 0; mode < 3; ++mode)
            for (const auto& [key, record] : renderer.GetRecords(mode))
            {
                // A record's y is the patch row along world z, hence the second pair of the range.
                EXPECT_GE(record.x, range[0]);
                EXPECT_LE(record.x, range[1]);
                EXPECT_GE(record.y, range[2]);
                EXPECT_LE(record.y, range[3]);
            }
        camera.GetIntermediateRenderers().Clear(0);
    }
}

TEST_F(DetailRendererTest, RenderersCarryTheCameraVectorsAndTheLitModeHasNoWaveAmount)
{
    AddDetailShaders();
    TerrainData* data = LoadGrass();
    ASSERT_NE(data, nullptr);
    DetailRenderer& renderer = MakeRenderer(data);
    Camera& camera = MakeCamera(Vector3f(16, 1, 4));
    renderer.Render(camera, 0, true, 12.0F, 1.0F);
    const std::vector<MeshIntermediateRenderer*> drawn = DetailRenderers(camera);
    ASSERT_FALSE(drawn.empty());
    const FastPropertyName wave("_WaveAndDistance");
    int lit = 0, waving = 0;
    for (MeshIntermediateRenderer* mesh : drawn)
    {
        const float* values = mesh->GetPropertyBlock()->FindVector(wave);
        ASSERT_NE(values, nullptr);
        // The fourth component is the squared draw distance: 12 * 12 = 144.
        EXPECT_FLOAT_EQ(values[3], 144.0F);
        EXPECT_EQ(mesh->GetLightmapIndex(), 3);
        // Materials are matched by instance ID to tell the lit mode from the others. With no
        // billboard prototype loaded, whatever is not lit is waving.
        if (mesh->GetMaterial(0).GetInstanceID() == renderer.GetMaterial(kDetailVertexlit)->GetInstanceID())
        {
            ++lit;
            EXPECT_EQ(values[2], 0.0F);
        }
        else
        {
            ++waving;
            EXPECT_FLOAT_EQ(values[2], data->GetDetailDatabase().GetWavingGrassAmount() * 6.0F);
        }
    }
    // Both counts must be above zero, otherwise one branch of the loop could pass without ever
    // having run.
    EXPECT_GT(lit, 0);
    EXPECT_GT(waving, 0);
    // A level camera: up is world up, right is perpendicular to the view.
    EXPECT_LT(Magnitude(renderer.GetCameraUp() - Vector3f(0, 1, 0)), 1e-5F);
    // Only the size of x is checked, so either sign of the right vector is accepted.
    EXPECT_NEAR(std::fabs(renderer.GetCameraRight().x), 1.0F, 1e-5F);
    camera.GetIntermediateRenderers().Clear(0);

    // Looking straight down: both vectors degenerate to zero.
    TransformOf(camera.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
    // The same renderer is used again after the turn, which shows that the vectors are worked out
    // anew for each draw. With the view parallel to world up, their cross product is zero and
    // gives no sideways direction.
    renderer.Render(camera, 0, true, 12.0F, 1.0F);
    EXPECT_EQ(renderer.GetCameraUp(), Vector3f(0, 0, 0));
    EXPECT_EQ(renderer.GetCameraRight(), Vector3f(0, 0, 0));
    camera.GetIntermediateRenderers().Clear(0);
}

TEST_F(DetailRendererTest, ADensityChangeWaitsForTheReloadAndGoneDataDrawsNothing)
{
    AddDetailShaders();
    TerrainData* data = LoadGrass();
    ASSERT_NE(data, nullptr);
    DetailRenderer& renderer = MakeRenderer(data);
    Camera& camera = MakeCamera(Vector3f(16, 1, 4));
    // The third argument switches collection. With false, patches outside the 12 unit range are
    // built and kept too.
    renderer.Render(camera, 0, false, 12.0F, 1.0F);
    // A reference to the renderer's live map, so the later checks see its current content. begin()
    // is taken afresh each time, because ForgetAllPatches erases the records that an older
    // iterator would point to.
    const auto& records = renderer.GetRecords(kDetailWaving);
    ASSERT_EQ(records.size(), 64u) << "without collection every patch gets its mesh";
    const uint32_t full = records.begin()->second.mesh->GetVertexCount();
    // 8 x 8 cells with one quad each: 64 * 4 = 256 vertices.
    EXPECT_EQ(full, 64u * 4u);
    camera.GetIntermediateRenderers().Clear(0);
    // Half the density alone changes nothing: the cached mesh is reused and still has 256
    // vertices.
    renderer.Render(camera, 0, false, 12.0F, 0.5F);
    EXPECT_EQ(records.begin()->second.mesh->GetVertexCount(), full);
    camera.GetIntermediateRenderers().Clear(0);
    renderer.ForgetAllPatches();
    renderer.Render(camera, 0, false, 12.0F, 0.5F);
    // After the records are forgotten, the meshes are built again at density 0.5: 32 of the 64
    // quads remain, which makes 128 vertices.
    EXPECT_EQ(records.begin()->second.mesh->GetVertexCount(), 32u * 4u);
    camera.GetIntermediateRenderers().Clear(0);

    // Once the data is gone the renderer draws nothing and keeps its counter still.
    DestroyObjectImmediate(data);
    // Read after the data is destroyed and before the draw, so an equal value afterwards means
    // that Render left before advancing its counter.
    const int frame = renderer.GetFrame();
    renderer.Render(camera, 0, true, 12.0F, 1.0F);
    EXPECT_TRUE(DetailRenderers(camera).empty());
    EXPECT_EQ(renderer.GetFrame(), frame);
}

// Every renderer's records live in the one shared pool of 64-byte blocks:
// each record is one block taken, each erased record one given back.
TEST_F(DetailRendererTest, RecordsOfEveryRendererComeFromTheSharedBlockPool)
{
    AddDetailShaders();
    TerrainData* data = LoadGrass();
    ASSERT_NE(data, nullptr);
    // The pool is shared, so blocks may already be in use. The checks compare against this
    // baseline rather than zero.
    const size_t before = DetailNodePool::LiveBlocks();
    DetailRenderer& first = MakeRenderer(data);
    // A local object, because a second MakeRenderer call would destroy the first renderer and give
    // its blocks back.
    DetailRenderer second(PPtr<TerrainData>(data), 0, Vector3f(0, 0, 0));
    Camera& camera = MakeCamera(Vector3f(16, 1, 4));
    auto records = [](const DetailRenderer& renderer) {
        size_t count = 0;
        for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
            count += renderer.GetRecords(mode).size();
        return count;
    };
    first.Render(camera, 0, false, 12.0F, 1.0F);
    // 64 patches in each mode, the billboard mode's marked empty.
    ASSERT_EQ(records(first), 192u);
    EXPECT_EQ(DetailNodePool::LiveBlocks(), before + 192);
    const PoolAllocator* pool = DetailNodePool::Find();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), 64);
    // A chunk of 0x8000 bytes has room for at most 32768 / 64 = 512 blocks.
    EXPECT_EQ(pool->GetChunkSize(), 0x8000);
    EXPECT_EQ(pool->GetLabel(), kMemPoolAlloc);
    EXPECT_GE(pool->GetChunkCount(), 1u);
    camera.GetIntermediateRenderers().Clear(0);

    second.Render(camera, 0, false, 12.0F, 1.0F);
    EXPECT_EQ(DetailNodePool::Find(), pool) << "one pool for every renderer";
    // Two renderers over the same data share no records: 192 each makes 384.
    EXPECT_EQ(DetailNodePool::LiveBlocks(), before + 384);
    camera.GetIntermediateRenderers().Clear(0);
    // Collection gives the out-of-range records back.
    second.Render(camera, 0, true, 1.0F, 1.0F);
    // At (16, z 4) the centre is patch 4, 1, so a distance of 1 reaches x 2 to 6 and z 0 to 3.
    // That is 20 patches in three modes, at most 60 records. The first renderer's 192 are
    // untouched by this collection.
    const size_t kept = records(second);
    EXPECT_LT(kept, 192u);
    EXPECT_EQ(DetailNodePool::LiveBlocks(), before + 192 + kept);
    camera.GetIntermediateRenderers().Clear(0);
    first.ForgetAllPatches();
    // Forgetting empties only the first renderer, so what remains is exactly what the second kept.
    EXPECT_EQ(DetailNodePool::LiveBlocks(), before + kept);
}

TEST_F(DetailRendererTest, ReadPatchesThatDoNotFillTheirGridAreReportedAndDrawNothing)
{
    AddDetailShaders();
    // The closing part of the report, without the numbers before it, so one text serves every
    // patch count.
    constexpr const char* kGridReport = "patches were read: no details are drawn.";
    struct Case
    {
        int32_t patchCount;
        bool fits;
    };
    // 4096 a side stands for a damaged count: walking its grid would be millions of patches.
    for (const Case& c : {Case{1, true}, Case{2, false}, Case{0, false}, Case{-3, false}, Case{4096, false}})
    {
        SCOPED_TRACE(c.patchCount);
        m_Log.Clear();
        TerrainData* data = LoadGrassPatchUnderGrid(c.patchCount, "grid" + std::to_string(c.patchCount) + ".assets");
        ASSERT_NE(data, nullptr);
        // A count that does not fit is reported but not corrected. HasPatchGrid is what tells
        // whether the grid can be used.
        EXPECT_EQ(data->GetDetailDatabase().GetPatchCount(), c.patchCount) << "the stored count is kept";
        EXPECT_EQ(data->GetDetailDatabase().HasPatchGrid(), c.fits);
        EXPECT_EQ(Logged(kGridReport), c.fits ? 0 : 1);
        DetailRenderer& renderer = MakeRenderer(data);
        Camera& camera = MakeCamera(Vector3f(16, 1, 4));
        renderer.Render(camera, 0, true, 12.0F, 1.0F);
        EXPECT_EQ(renderer.GetRecords(kDetailWaving).empty(), !c.fits);
        EXPECT_EQ(DetailRenderers(camera).empty(), !c.fits);
        camera.GetIntermediateRenderers().Clear(0);
        // The renderer is released before its data, so the next count starts with neither.
        m_Renderer.reset();
        DestroyObjectImmediate(data);
    }
}

// The database answers for any patch a caller names: with read patches that
// do not fill their grid no patch builds (the grid's places past the patches
// read hold nothing), and a place off the grid is empty rather than wrapping
// onto a patch that has grass.
TEST_F(DetailRendererTest, APatchOffTheGridOrOfPatchesThatDoNotFillItBuildsNothing)
{
    AddDetailShaders();
    for (const int32_t patchCount : {1, 2, 3})
    {
        SCOPED_TRACE(patchCount);
        TerrainData* data = LoadGrassPatchUnderGrid(patchCount, "offgrid" + std::to_string(patchCount) + ".assets");
        ASSERT_NE(data, nullptr);
        DetailDatabase& details = data->GetDetailDatabase();
        // Render refreshes the prototypes before it builds. This test calls BuildPatchMesh
        // directly and so has to do that step itself.
        details.RefreshPrototypesIfDirty();
        const Vector3f size = data->GetHeightmap().GetSize();
        const bool fits = patchCount == 1;
        // A mesh returned here belongs to the caller, which is why the test destroys it.
        Mesh* first = details.BuildPatchMesh(0, 0, kDetailWaving, size, 1.0F);
        EXPECT_EQ(first != nullptr, fits);
        if (first != nullptr)
            DestroyObjectImmediate(first);
        // Covers every place of a grid that does not fit, including 0, 0, where a patch was
        // actually read.
        for (int y = 0; y < patchCount && !fits; ++y)
            for (int x = 0; x < patchCount; ++x)
                EXPECT_EQ(details.BuildPatchMesh(x, y, kDetailWaving, size, 1.0F), nullptr) << x << " " << y;
        // Off the grid: one row below, or one column left, of patches that do exist.
        const int off[][2] = {{patchCount, -1}, {-1, 1}, {-patchCount, 1}};
        // Turned into y * patchCount + x without a check, these places would land on real indices.
        // With a count of 2, (2, -1) gives 0, (-1, 1) gives 1 and (-2, 1) gives 0.
        for (const auto& at : off)
        {
            EXPECT_TRUE(details.IsPatchEmpty(at[0], at[1])) << at[0] << " " << at[1];
            // A place off the grid is not dirty either, so it gives no reason for a rebuild.
            EXPECT_FALSE(details.IsPatchDirty(at[0], at[1])) << at[0] << " " << at[1];
        }
        DestroyObjectImmediate(data);
    }
}

namespace
{
// The log callback captures nothing, so the object it is to destroy reaches it through this
// global. Null means there is nothing to destroy.
Object* gDetailRendererLogVictim = nullptr;
}

// The draw refreshes dirty prototypes first; a script receiving the error of
// a failed one may destroy the terrain data: the draw stops there.
TEST_F(DetailRendererTest, DataDestroyedByALogOfThePrototypeRefreshIsNotDrawn)
{
    AddDetailShaders();
    TerrainData* data = LoadGrass();
    ASSERT_NE(data, nullptr);
    // A prototype without texture or mesh makes the refresh log its error. No patch refers to
    // index 2, so the grass itself stays valid.
    data->GetDetailDatabase().GetDetailPrototypes().push_back(DetailPrototype());
    // Taken now because the pointer dangles once the callback has run; the ID can still be looked
    // up.
    const InstanceID id = data->GetInstanceID();
    DetailRenderer& renderer = MakeRenderer(data);
    Camera& camera = MakeCamera(Vector3f(16, 1, 4));
    struct CallbackGuard
    {
        // Removes the callback and the victim however the test ends, so later tests do not log
        // into it.
        ~CallbackGuard()
        {
            SetScriptLogCallback(nullptr, false);
            gDetailRendererLogVictim = nullptr;
        }
    } guard;
    gDetailRendererLogVictim = data;
    SetScriptLogCallback(
        [](const char* message, const char*, LogKind) {
            Object* victim = gDetailRendererLogVictim;
            // Other messages are ignored, so the destruction happens inside the prototype refresh
            // and not at some earlier log.
            if (victim == nullptr || std::string(message).find("Missing prototype") == std::string::npos)
                return;
            // Cleared before the destruction, so a further message, even one logged while
            // destroying, cannot destroy the object twice.
            gDetailRendererLogVictim = nullptr;
            DestroyObjectImmediate(victim);
        },
        false);
    renderer.Render(camera, 0, false, 12.0F, 1.0F);
    // Proves that the callback fired. Without this, the empty results below could have another
    // cause.
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_TRUE(DetailRenderers(camera).empty());
    EXPECT_TRUE(renderer.GetRecords(kDetailWaving).empty());
}

// The counts of a patch are read per sample: patches of no samples, or a
// negative number of them, are reported at the read and draw nothing.
TEST_F(DetailRendererTest, ReadPatchesWithoutSamplesAreReportedAndDrawNothing)
{
    AddDetailShaders();
    for (const int32_t samples : {0, -4})
    {
        SCOPED_TRACE(samples);
        m_Log.Clear();
        // The patch count of 1 matches the one patch read, which leaves the sample count as the
        // only reason for the report.
        TerrainData* data = LoadGrassPatchUnderGrid(1, "samples" + std::to_string(samples) + ".assets", samples);
        ASSERT_NE(data, nullptr);
        // HasPatchGrid covers the samples as well as the patch count.
        EXPECT_FALSE(data->GetDetailDatabase().HasPatchGrid());
        const std::string n = std::to_string(samples);
        const std::string report =
            "Terrain details have patches of " + n + " x " + n + " samples: no details are drawn.";
        EXPECT_EQ(Logged(report.c_str()), 1);
        DetailRenderer& renderer = MakeRenderer(data);
        Camera& camera = MakeCamera(Vector3f(16, 1, 4));
        renderer.Render(camera, 0, true, 12.0F, 1.0F);
        EXPECT_TRUE(renderer.GetRecords(kDetailWaving).empty());
        EXPECT_TRUE(DetailRenderers(camera).empty());
        camera.GetIntermediateRenderers().Clear(0);
        m_Renderer.reset();
        DestroyObjectImmediate(data);
    }
}

// Waving grass values read that are not finite are logged and taken as 0.5:
// the wind clock, which adds the strength every frame, and the wave values
// the renderers carry stay numbers. Values that are numbers are kept.
TEST_F(DetailRendererTest, ReadWavingGrassValuesThatAreNotFiniteAreTakenAsOneHalf)
{
    AddDetailShaders();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float strength, amount, speed;
        // What the database must hold after the load: the file's value if it is finite, otherwise
        // 0.5.
        float loadedStrength, loadedAmount, loadedSpeed;
    };
    const Case cases[] = {
        {0.2F, 0.3F, 0.4F, 0.2F, 0.3F, 0.4F},
        {nan, 0.3F, 0.4F, 0.5F, 0.3F, 0.4F},
        {0.2F, inf, -inf, 0.2F, 0.5F, 0.5F},
        {-inf, nan, 7.0F, 0.5F, 0.5F, 7.0F},
    };
    // The frame step the renderer's clock takes.
    const float step = GetFrameDeltaTime();
    // With a step of zero the clock would stay at 0 whatever the strength, and the checks below
    // would prove nothing.
    ASSERT_GT(step, 0.0F);
    int file = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.strength << ", " << c.amount << ", " << c.speed);
        m_Log.Clear();
        TerrainDetailLayout layout;
        layout.wavingGrassStrength = c.strength;
        layout.wavingGrassAmount = c.amount;
        layout.wavingGrassSpeed = c.speed;
        const std::string name = "wind" + std::to_string(file++) + ".assets";
        TerrainData* data =
            WriteAndLoad(FullTerrainBody(m_Ground, false, TerrainSplatLayout(), TerrainTreeLayout(), 1, 16, layout),
                         name.c_str());
        ASSERT_NE(data, nullptr);
        DetailDatabase& details = GreenWavingAndLitPrototypes(*data);
        // A NaN compares unequal to everything, so this is true for NaN as well as for the
        // infinities, and false only when all three values were kept.
        const bool repaired = c.loadedStrength != c.strength || c.loadedAmount != c.amount || c.loadedSpeed != c.speed;
        // One report per load, even when two of the values were replaced, as in the last two
        // cases.
        EXPECT_EQ(Logged("a value that is not finite is taken as 0.5."), repaired ? 1 : 0);
        EXPECT_EQ(details.GetWavingGrassStrength(), c.loadedStrength);
        EXPECT_EQ(details.GetWavingGrassAmount(), c.loadedAmount);
        EXPECT_EQ(details.GetWavingGrassSpeed(), c.loadedSpeed);
        for (DetailPatch& patch : details.GetPatches())
        {
            patch.layerIndices = {0, 1};
            patch.numberOfObjects.assign(2 * 16 * 16, 1);
        }
        details.SetDirty();

        DetailRenderer& renderer = MakeRenderer(data);
        Camera& camera = MakeCamera(Vector3f(16, 1, 4));
        float expected = 0.0F;
        // Two frames show that the clock adds up. A single one could not tell adding from
        // assigning.
        for (int frame = 0; frame < 2; ++frame)
        {
            renderer.Render(camera, 0, true, 12.0F, 1.0F);
            // Written as one float expression because the comparison is exact. With a step of 0.02
            // and a strength of 0.5, each frame adds 0.0005.
            expected += step * c.loadedStrength * 0.05F;
            EXPECT_EQ(renderer.GetWindClock(), expected) << frame;
            const std::vector<MeshIntermediateRenderer*> drawn = DetailRenderers(camera);
            ASSERT_FALSE(drawn.empty());
            for (MeshIntermediateRenderer* mesh : drawn)
            {
                const float* values = mesh->GetPropertyBlock()->FindVector(FastPropertyName("_WaveAndDistance"));
                ASSERT_NE(values, nullptr);
                // The fourth component is left out, as it comes from the draw distance and not
                // from the wind values.
                EXPECT_TRUE(std::isfinite(values[0]) && std::isfinite(values[1]) && std::isfinite(values[2]));
            }
            camera.GetIntermediateRenderers().Clear(0);
        }
        m_Renderer.reset();
        DestroyObjectImmediate(data);
    }
}
