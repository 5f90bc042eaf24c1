// Terrain instances registered with the terrain manager: their renderer
// sets per camera and how long they live, their settings, change messages
// and the manager's registry and height queries.
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/Tests/TerrainSceneSupport.h"

namespace
{
float TerrainInstanceErrorByLevel(int level)
{
    return float(level);
}

class TerrainInstanceTest : public TerrainSceneTest
{
protected:
    void SetUp() override
    {
        TerrainSceneTest::SetUp();
        m_Ground = TerrainPyramidLayout(1, &TerrainInstanceErrorByLevel);
        m_Data = LoadLayers(1);
        ASSERT_NE(m_Data, nullptr);
    }
    TerrainData* m_Data = nullptr;
};
} // namespace

TEST_F(TerrainInstanceTest, EachCameraGetsItsOwnSetWhichGoesWhenIdleOrMissing)
{
    TerrainInstance& terrain = MakeTerrain(m_Data);
    Camera& first = MakeCamera(Vector3f(16, 5, -20));
    Camera& second = MakeCamera(Vector3f(16, 5, -40));
    Cull(first);
    Cull(second);
    ASSERT_EQ(terrain.GetRendererSets().size(), 2u);
    EXPECT_EQ(terrain.GetRendererSets()[0].camera.Get(), &first);
    EXPECT_EQ(terrain.GetRendererSets()[1].camera.Get(), &second);
    EXPECT_FALSE(PatchRenderers(first).empty());
    EXPECT_EQ(PatchRenderers(first)[0]->GetTerrainRenderer(), terrain.GetRendererSets()[0].terrain.get());
    EXPECT_EQ(PatchRenderers(second)[0]->GetTerrainRenderer(), terrain.GetRendererSets()[1].terrain.get());
    // Both used at frame 1; the first camera goes on culling, the second stops.
    m_Clock.SetFrameCount(101);
    Cull(first);
    EXPECT_EQ(terrain.GetRendererSets().size(), 2u) << "100 frames idle is not yet too long";
    m_Clock.SetFrameCount(102);
    Cull(first);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(terrain.GetRendererSets()[0].camera.Get(), &first);
    EXPECT_EQ(terrain.GetRendererSets()[0].lastUsedFrame, 102u);
    // A camera that went is dropped at the next pass.
    Cull(second);
    ASSERT_EQ(terrain.GetRendererSets().size(), 2u);
    second.GetIntermediateRenderers().Clear(0);
    DeleteGameObjectForTest(second.GetGameObject());
    m_MadeObjects.pop_back();
    Cull(first);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(terrain.GetRendererSets()[0].camera.Get(), &first);
}

TEST_F(TerrainInstanceTest, MovingTheTerrainRebuildsItsSetAtTheNewPosition)
{
    TerrainInstance& terrain = MakeTerrain(m_Data, Vector3f(0, 0, 0));
    Camera& camera = MakeCamera(Vector3f(16, 5, -5000));
    Cull(camera);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(RendererOf(terrain).GetNodes().back().worldBounds.GetCenter().x, 16.0F);
    TransformOf(terrain.GetGameObject()).SetLocalPosition(Vector3f(100, 0, 0));
    Cull(camera);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    EXPECT_EQ(RendererOf(terrain).GetNodes().back().worldBounds.GetCenter().x, 116.0F);
    EXPECT_EQ(terrain.GetLastPosition(), Vector3f(100, 0, 0));
    const std::vector<QuadTreeNodeRenderer*> patches = PatchRenderers(camera);
    ASSERT_EQ(patches.size(), 1u);
    AABB bounds;
    patches[0]->GetWorldBounds(bounds);
    EXPECT_FLOAT_EQ(bounds.GetCenter().x, 116.0F);
}

TEST_F(TerrainInstanceTest, ACameraThatDoesNotSeeTheLayerMakesNoSet)
{
    TerrainInstance& hidden = MakeTerrain(m_Data, Vector3f(0, 0, 0), 5);
    TerrainInstance& seen = MakeTerrain(m_Data, Vector3f(32, 0, 0), 0);
    hidden.SetNeighbors(nullptr, nullptr, &seen, nullptr);
    seen.SetNeighbors(&hidden, nullptr, nullptr, nullptr);
    Camera& camera = MakeCamera(Vector3f(16, 5, -20), ~(1U << 5));
    Cull(camera);
    EXPECT_TRUE(hidden.GetRendererSets().empty());
    ASSERT_EQ(seen.GetRendererSets().size(), 1u);
    EXPECT_EQ(RendererOf(seen).GetNeighbor(TerrainRenderer::kSideLeft), nullptr) << "a terrain not seen is no neighbour";
    EXPECT_EQ(Manager().GetVisibleTerrains(), std::vector<TerrainInstance*>{&seen});
    // A camera that sees both links them.
    Camera& both = MakeCamera(Vector3f(16, 5, -30));
    Cull(both);
    ASSERT_EQ(hidden.GetRendererSets().size(), 1u);
    EXPECT_EQ(RendererOf(seen, 1).GetNeighbor(TerrainRenderer::kSideLeft), &RendererOf(hidden));
    EXPECT_EQ(RendererOf(hidden).GetNeighbor(TerrainRenderer::kSideRight), &RendererOf(seen, 1));
}

TEST_F(TerrainInstanceTest, SettingsKeepTheirRangesAndDefaults)
{
    TerrainInstance& terrain = MakeTerrain(m_Data);
    EXPECT_EQ(terrain.GetHeightmapPixelError(), 5.0F);
    EXPECT_EQ(terrain.GetHeightmapMaximumLOD(), 0);
    EXPECT_EQ(terrain.GetBasemapDistance(), 1000.0F);
    EXPECT_EQ(terrain.GetLightmapIndex(), -1);
    EXPECT_EQ(terrain.GetTreeDistance(), 5000.0F);
    EXPECT_EQ(terrain.GetTreeBillboardDistance(), 50.0F);
    EXPECT_EQ(terrain.GetTreeCrossFadeLength(), 5.0F);
    EXPECT_EQ(terrain.GetTreeMaximumFullLODCount(), 50);
    EXPECT_EQ(terrain.GetDetailObjectDistance(), 80.0F);
    EXPECT_TRUE(terrain.GetCastShadows());
    EXPECT_TRUE(terrain.GetDrawTreesAndFoliage());
    EXPECT_TRUE(terrain.GetCollectDetailPatches());
    EXPECT_EQ(terrain.GetEditorRenderFlags(), 7);
    terrain.SetLightmapSize(512);
    EXPECT_EQ(terrain.GetLightmapSize(), 1024);

    Camera& camera = MakeCamera(Vector3f(16, 5, -20));
    Cull(camera);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
    const DetailRenderer& details = *terrain.GetRendererSets()[0].details;
    struct Case
    {
        float set;
        float stored;
        int reloads;
    };
    // NaN cannot be kept within 0 to 1: the density stays, with an error.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {{1.5F, 1.0F, 0}, {0.25F, 0.25F, 1}, {0.25F, 0.25F, 1}, {-2.0F, 0.0F, 2}, {nan, 0.0F, 2}};
    for (const Case& c : cases)
    {
        m_Log.Clear();
        terrain.SetDetailObjectDensity(c.set);
        EXPECT_EQ(terrain.GetDetailObjectDensity(), c.stored) << c.set;
        EXPECT_EQ(details.GetForgetAllCount(), c.reloads) << c.set;
        int said = 0;
        for (const std::string& line : m_Log.Messages())
            said += line.find("Detail object density must be a number; it stays 0.") != std::string::npos;
        EXPECT_EQ(said, std::isnan(c.set) ? 1 : 0) << c.set;
    }

    terrain.SetLightmapIndex(7);
    EXPECT_EQ(RendererOf(terrain).GetLightmapIndex(), 7);
    EXPECT_EQ(terrain.GetRendererSets()[0].trees->GetLightmapIndex(), 7);
    EXPECT_EQ(details.GetLightmapIndex(), 7);
    Manager().ApplyLightmapIndex(3);
    EXPECT_EQ(terrain.GetLightmapIndex(), 3);
    Cull(camera);
    for (QuadTreeNodeRenderer* patch : PatchRenderers(camera))
        EXPECT_EQ(patch->GetLightmapIndex(), 3);
}

TEST_F(TerrainInstanceTest, ChangeFlagsActAtOnceOrWaitForTheNextPass)
{
    TerrainInstance& terrain = MakeTerrain(m_Data);
    Camera& camera = MakeCamera(Vector3f(16, 5, -20));
    Cull(camera);
    ASSERT_EQ(terrain.GetRendererSets().size(), 1u);

    // Flag 16 acts on the detail renderers at once and is also queued.
    terrain.OnTerrainChanged(kTerrainDirtyDetailsChanged);
    EXPECT_EQ(terrain.GetRendererSets()[0].details->GetForgetDirtyCount(), 1);
    EXPECT_EQ(terrain.GetPendingChangeFlags(), kTerrainDirtyDetailsChanged);

    // Errors queued, then re-read at the pass.
    terrain.OnTerrainChanged(kTerrainPatchErrorsChanged | kTerrainDataDestroyed);
    EXPECT_EQ(terrain.GetPendingChangeFlags(), kTerrainDirtyDetailsChanged | kTerrainPatchErrorsChanged | kTerrainDataDestroyed);
    QuadTreeNode& root = const_cast<QuadTreeNode&>(RendererOf(terrain).GetNodes().back());
    root.error = 123.0F;
    Cull(camera);
    EXPECT_EQ(terrain.GetPendingChangeFlags(), 0);
    EXPECT_EQ(RendererOf(terrain).GetNodes().back().error, 1.0F);

    // A heightmap change rebuilds the terrain renderer's nodes and forgets the details.
    const TerrainRenderer* renderer = terrain.GetRendererSets()[0].terrain.get();
    const int forgotten = terrain.GetRendererSets()[0].details->GetForgetAllCount();
    const std::vector<QuadTreeNodeRenderer*> oldPatches = PatchRenderers(camera);
    ASSERT_FALSE(oldPatches.empty());
    terrain.OnTerrainChanged(kTerrainHeightmapChanged);
    GetCameraRegistry().SetCurrentCamera(&camera);
    Manager().CullTerrains(camera.GetCullingMask());
    EXPECT_EQ(terrain.GetRendererSets()[0].terrain.get(), renderer);
    EXPECT_EQ(terrain.GetRendererSets()[0].details->GetForgetAllCount(), forgotten + 1);
    // The previous frame's patch renderers forgot the rebuilt nodes.
    EXPECT_EQ(oldPatches[0]->GetNode(), nullptr);
    camera.GetIntermediateRenderers().Clear(0);

    // Flag 8 drops every set at once; the other bits of that call are not kept.
    terrain.OnTerrainChanged(kTerrainFlushAll | kTerrainHeightmapChanged | kTerrainPatchErrorsChanged);
    EXPECT_TRUE(terrain.GetRendererSets().empty());
    EXPECT_EQ(terrain.GetPendingChangeFlags(), 0);
}

TEST_F(TerrainInstanceTest, TheManagerKeepsRegistrationOrderAndTheLastAsActive)
{
    TerrainInstance& first = MakeTerrain(m_Data);
    TerrainInstance& second = MakeTerrain(m_Data, Vector3f(32, 0, 0));
    EXPECT_EQ(Manager().QueryTerrainList(), (std::vector<TerrainInstance*>{&first, &second}));
    EXPECT_EQ(Manager().QueryActiveTerrain(), &second);
    // Registering again keeps one entry and makes it active.
    Manager().RegisterTerrain(first);
    EXPECT_EQ(Manager().QueryTerrainList(), (std::vector<TerrainInstance*>{&first, &second}));
    EXPECT_EQ(Manager().QueryActiveTerrain(), &first);
    EXPECT_TRUE(m_Data->HasUser(&first.GetGameObject()));
    // Unregistering the active one leaves none active though one remains.
    first.OnDisable();
    EXPECT_EQ(Manager().QueryTerrainList(), std::vector<TerrainInstance*>{&second});
    EXPECT_EQ(Manager().QueryActiveTerrain(), nullptr);
    EXPECT_FALSE(m_Data->HasUser(&first.GetGameObject()));
}

TEST_F(TerrainInstanceTest, AStartAfterAShutdownWithoutTheCleanUpGetsAFreshManagerAndTheCleanUpRemovesIt)
{
    TerrainInstance& terrain = MakeTerrain(m_Data);
    ASSERT_EQ(Manager().QueryTerrainList(), std::vector<TerrainInstance*>{&terrain});
    // The engine's shutdown empties the interface slot; a start that follows
    // without the class clean-up in between makes a new, empty manager (the
    // old one is deleted, not lost: the sanitizer build's leak check sees it).
    ITerrainManager::Set(nullptr);
    TerrainManager::Install();
    ASSERT_NE(ITerrainManager::Get(), nullptr);
    EXPECT_TRUE(Manager().QueryTerrainList().empty());
    EXPECT_EQ(Manager().QueryActiveTerrain(), nullptr);
    Manager().RegisterTerrain(terrain);
    EXPECT_EQ(Manager().QueryActiveTerrain(), &terrain);
    // The clean-up deletes it and installs none; the set-up installs one again.
    terrain.OnDisable();
    TerrainManager::Uninstall();
    EXPECT_EQ(ITerrainManager::Get(), nullptr);
    TerrainManager::Install();
    EXPECT_TRUE(Manager().QueryTerrainList().empty());
}

TEST_F(TerrainInstanceTest, SampleAtIncludesTheEdgesAndNothingBeyond)
{
    // 32 x 32 units with a slope along x: height = 100 x / 32 at full scale.
    TerrainHeightmapLayout layout = TerrainPyramidLayout(1, &TerrainInstanceErrorByLevel);
    layout.heights.resize(size_t(layout.width) * size_t(layout.height));
    for (int x = 0; x < layout.width; ++x)
        for (int z = 0; z < layout.height; ++z)
            layout.heights[size_t(x) * size_t(layout.height) + size_t(z)] = int16_t(32766 * x / 32);
    m_Ground = layout;
    TerrainData* slope = LoadLayers(1, "slope.assets");
    ASSERT_NE(slope, nullptr);
    const Vector3f origin(10, 5, 20);
    struct Case
    {
        Vector3f world;
        bool inside;
        float height;
    };
    const Case cases[] = {{Vector3f(10, 0, 20), true, 5.0F},
                          {Vector3f(42, 0, 52), true, 105.0F},
                          {Vector3f(26, 0, 36), true, 55.0F},
                          {Vector3f(42.01F, 0, 30), false, 0.0F},
                          {Vector3f(30, 0, 52.01F), false, 0.0F},
                          {Vector3f(9.99F, 0, 30), false, 0.0F},
                          {Vector3f(30, 0, 19.99F), false, 0.0F}};
    for (const Case& c : cases)
    {
        float height = -1.0F;
        EXPECT_EQ(Manager().SampleAt(slope, origin, c.world, height), c.inside) << c.world.x << ", " << c.world.z;
        if (c.inside)
        {
            EXPECT_NEAR(height, c.height, 1e-3F) << c.world.x << ", " << c.world.z;
        }
    }
    float height = -1.0F;
    EXPECT_FALSE(Manager().SampleAt(nullptr, origin, origin, height));
    EXPECT_FALSE(Manager().SampleAt(m_Mapper, origin, origin, height));
    EXPECT_EQ(height, -1.0F);
    EXPECT_EQ(Manager().QueryHeightmapSize(slope->GetHeightmap()), Vector3f(32, 100, 32));
    EXPECT_EQ(Manager().QueryMaterialIndex(slope->GetHeightmap()), 0u);
    TerrainInstance& terrain = MakeTerrain(slope, origin);
    EXPECT_NEAR(terrain.SampleHeight(Vector3f(26, 0, 36)), 50.0F, 1e-3F) << "above the terrain's own height";
}

namespace
{
// The terrain a log receiver deletes at the first message with the text, as
// the script component's clean-up deletes its instance.
struct TerrainInstanceLogVictim
{
    std::unique_ptr<TerrainInstance>* terrain = nullptr;
    const char* text = "";
};
TerrainInstanceLogVictim gTerrainInstanceLogVictim;

struct TerrainInstanceLogVictimGuard
{
    TerrainInstanceLogVictimGuard(std::unique_ptr<TerrainInstance>& terrain, const char* text)
    {
        gTerrainInstanceLogVictim = {&terrain, text};
        SetScriptLogCallback(
            [](const char* message, const char*, LogKind) {
                std::unique_ptr<TerrainInstance>* victim = gTerrainInstanceLogVictim.terrain;
                if (victim == nullptr || std::string(message).find(gTerrainInstanceLogVictim.text) == std::string::npos)
                    return;
                gTerrainInstanceLogVictim.terrain = nullptr;
                victim->reset();
            },
            false);
    }
    ~TerrainInstanceLogVictimGuard()
    {
        SetScriptLogCallback(nullptr, false);
        gTerrainInstanceLogVictim = {};
    }
    TerrainInstanceLogVictimGuard(const TerrainInstanceLogVictimGuard&) = delete;
    TerrainInstanceLogVictimGuard& operator=(const TerrainInstanceLogVictimGuard&) = delete;
};
} // namespace

// The detail renderer of a new set says its shaders are missing; a script
// receiving that may delete the terrain being culled or one the pass has
// still to reach: the pass goes on with the terrains that remain.
TEST_F(TerrainInstanceTest, ATerrainDeletedByALogOfTheCullIsLeftAndTheOthersAreCulled)
{
    const char* missing = "Unable to find shaders used for the terrain engine";
    for (const size_t victim : {size_t(0), size_t(1)})
    {
        SCOPED_TRACE(victim == 0 ? "the terrain being culled" : "a terrain not yet reached");
        MakeTerrain(m_Data);
        MakeTerrain(m_Data, Vector3f(32, 0, 0));
        const size_t first = m_Terrains.size() - 2;
        TerrainInstance* survivor = m_Terrains[first + 1 - victim].get();
        Camera& camera = MakeCamera(Vector3f(16, 5, -20));
        m_Log.Clear();
        {
            TerrainInstanceLogVictimGuard guard(m_Terrains[first + victim], missing);
            Cull(camera);
        }
        ASSERT_EQ(m_Terrains[first + victim], nullptr) << "the log came: " << m_Log.Messages().size();
        EXPECT_EQ(Manager().QueryTerrainList(), std::vector<TerrainInstance*>{survivor});
        EXPECT_EQ(Manager().GetVisibleTerrains(), std::vector<TerrainInstance*>{survivor});
        ASSERT_EQ(survivor->GetRendererSets().size(), 1u);
        EXPECT_FALSE(PatchRenderers(camera).empty());
        for (QuadTreeNodeRenderer* patch : PatchRenderers(camera))
            EXPECT_EQ(patch->GetTerrainRenderer(), survivor->GetRendererSets()[0].terrain.get());
        ClearCameraRenderers();
        survivor->OnDisable();
    }
}

// Adding a tree checks the trees and tells the users; a script receiving
// an error of the check may delete the terrain it was added through.
TEST_F(TerrainInstanceTest, ATerrainDeletedByALogOfItsTreeEditIsNotTouchedAgain)
{
    MakeTerrain(m_Data);
    Camera& camera = MakeCamera(Vector3f(16, 5, -20));
    Cull(camera);
    ASSERT_EQ(m_Terrains[0]->GetRendererSets().size(), 1u);
    ClearCameraRenderers();
    TreeDatabase& trees = m_Data->GetTreeDatabase();
    TreeInstance unknown;
    unknown.position = Vector3f(0.5F, 0, 0.5F);
    unknown.index = 7;
    TreeInstance tree = unknown;
    tree.index = 0;
    for (const bool adding : {true, false})
    {
        SCOPED_TRACE(adding ? "adding" : "removing");
        if (m_Terrains[0] == nullptr)
        {
            MakeTerrain(m_Data);
            std::swap(m_Terrains.front(), m_Terrains.back());
            m_Terrains.pop_back();
            Cull(camera);
            ClearCameraRenderers();
        }
        trees.GetInstances() = {unknown, tree};
        {
            TerrainInstanceLogVictimGuard guard(m_Terrains[0], "Tree removed: invalid prototype index 7");
            if (adding)
            {
                EXPECT_TRUE(m_Terrains[0]->AddTreeInstance(tree));
            }
            else
            {
                EXPECT_EQ(m_Terrains[0]->RemoveTrees(Vector2f(0.5F, 0.5F), 0.01F, 0), 1);
            }
        }
        EXPECT_EQ(m_Terrains[0], nullptr);
        EXPECT_TRUE(Manager().QueryTerrainList().empty());
    }
}

// The camera's tree collection makes the set of a terrain the pass left
// without one; the detail renderer's missing-shader error may reach a script
// that deletes that terrain or one the collection has still to reach.
TEST_F(TerrainInstanceTest, ATerrainDeletedByALogOfTheTreeCollectionIsLeftAndTheOthersAreCollected)
{
    const char* missing = "Unable to find shaders used for the terrain engine";
    for (const size_t victim : {size_t(0), size_t(1)})
    {
        SCOPED_TRACE(victim == 0 ? "the terrain being collected" : "a terrain not yet reached");
        MakeTerrain(m_Data);
        MakeTerrain(m_Data, Vector3f(32, 0, 0));
        const size_t first = m_Terrains.size() - 2;
        TerrainInstance* survivor = m_Terrains[first + 1 - victim].get();
        Camera& camera = MakeCamera(Vector3f(16, 5, -20));
        GetCameraRegistry().SetCurrentCamera(&camera);
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
        {
            TerrainInstanceLogVictimGuard guard(m_Terrains[first + victim], missing);
            Manager().CollectTreeRenderers(nodes, bounds);
        }
        ASSERT_EQ(m_Terrains[first + victim], nullptr);
        EXPECT_EQ(Manager().QueryTerrainList(), std::vector<TerrainInstance*>{survivor});
        EXPECT_EQ(survivor->GetRendererSets().size(), 1u);
        survivor->OnDisable();
    }
}

// Only terrains that draw trees get a set from the tree collection.
TEST_F(TerrainInstanceTest, TheTreeCollectionMakesSetsOnlyForTerrainsThatDrawTrees)
{
    struct Case
    {
        const char* name;
        int renderFlags;
        bool foliage;
        float treeDistance;
        bool set;
    };
    const Case cases[] = {
        // The test is made in double precision: the float nearest 0.001 lies above it.
        {"tree distance 0.001F", TerrainInstance::kRenderAll, true, 0.001F, true},
        {"the float below 0.001", TerrainInstance::kRenderAll, true, std::nextafter(0.001F, 0.0F), false},
        {"tree distance 0", TerrainInstance::kRenderAll, true, 0.0F, false},
        {"no trees and foliage", TerrainInstance::kRenderAll, false, 5000.0F, false},
        {"no tree flag", TerrainInstance::kRenderHeightmap | TerrainInstance::kRenderDetails, true, 5000.0F, false},
    };
    Camera& camera = MakeCamera(Vector3f(16, 5, -20));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainInstance& terrain = MakeTerrain(m_Data);
        terrain.SetEditorRenderFlags(c.renderFlags);
        terrain.SetDrawTreesAndFoliage(c.foliage);
        terrain.SetTreeDistance(c.treeDistance);
        GetCameraRegistry().SetCurrentCamera(&camera);
        std::vector<SceneNode> nodes;
        std::vector<AABB> bounds;
        Manager().CollectTreeRenderers(nodes, bounds);
        EXPECT_EQ(terrain.GetRendererSets().size(), c.set ? 1u : 0u);
        terrain.OnDisable();
    }
}

// A script may clear a terrain's data or give it another; the sets made over
// the old data are left as they are and the next passes go on drawing them.
TEST_F(TerrainInstanceTest, ASetOutlivesItsTerrainsDataReferenceBeingClearedOrChanged)
{
    TerrainData* other = LoadLayers(1, "other.assets");
    ASSERT_NE(other, nullptr);
    for (TerrainData* next : {static_cast<TerrainData*>(nullptr), other})
    {
        SCOPED_TRACE(next == nullptr ? "cleared" : "changed");
        TerrainInstance& terrain = MakeTerrain(m_Data);
        Camera& camera = MakeCamera(Vector3f(16, 5, -20));
        Cull(camera);
        ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
        const TerrainRenderer* renderer = &RendererOf(terrain);
        terrain.SetTerrainData(PPtr<TerrainData>(next));
        for (int frame = 0; frame < 2; ++frame)
        {
            Cull(camera);
            ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
            EXPECT_EQ(&RendererOf(terrain), renderer);
            EXPECT_EQ(RendererOf(terrain).GetTerrainData(), m_Data);
            EXPECT_FALSE(PatchRenderers(camera).empty());
        }
        ClearCameraRenderers();
        terrain.OnDisable();
    }
}
