// The tree renderer of one terrain and camera: the distances of the mesh,
// cross-fade and billboard bands, the per-tree values of the mesh trees,
// the tree lights, its renderer pool and its repair of stale tree slots;
// when the cull pass draws trees and details at all.
#include "Runtime/Core/Math.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Tests/TreeSceneSupport.h"

namespace
{
class TreeRendererTest : public TreeSceneTest
{
protected:
    void SetUp() override
    {
        TreeSceneTest::SetUp();
        m_Prefab = &MakeTreePrefab();
        m_Data = LoadTreeTerrain(m_Prefab);
        ASSERT_NE(m_Data, nullptr);
    }
    std::vector<TreeInstance>& Trees() { return m_Data->GetTreeDatabase().GetInstances(); }
    // Trees in front of a camera at (500, 0, 500) at these distances along +z.
    void TreesAhead(std::initializer_list<float> distances)
    {
        for (float d : distances)
            Trees().push_back(TreeAtMetres(500.0F, 500.0F + d));
    }
    const TreeMeshIntermediateRenderer& RendererOfTree(TreeRenderer& renderer, int32_t tree)
    {
        return *renderer.GetRenderer(size_t(renderer.GetTreeSlots()[size_t(tree)].firstRenderer));
    }
    GameObject* m_Prefab = nullptr;
    TerrainData* m_Data = nullptr;
};
} // namespace

TEST_F(TreeRendererTest, TheDistancesDecideMeshesBillboardsAndNothing)
{
    const struct
    {
        const char* name;
        float billboard, distance, fade;
        bool imposter;
        std::vector<float> meshes, billboards, none;
        float sqrTree, sqrBillboard, crossFade;
    } cases[] = {
        // The billboard distance is capped at the tree distance: meshes to 30, nothing beyond.
        {"tree distance inside the billboard distance", 50, 30, 5, true, {10, 29.5F}, {}, {30.5F, 40, 52}, 900, 900, 0},
        {"a long tree distance", 50, 5000, 5, true, {10, 49, 52.5F, 54.9F}, {55.5F, 200, 4990}, {5001, 6000}, 25e6F, 3025, 5},
        // On the edges: a tree at the band's far end is a billboard, one at the tree distance is not drawn.
        {"trees on the edges", 50, 100, 5, true, {54.75F}, {55, 99.5F}, {100}, 1e4F, 3025, 5},
        // A negative cross-fade is none.
        {"negative cross-fade", 50, 5000, -3, true, {10, 49.9F}, {50.1F, 300}, {}, 25e6F, 2500, 0},
        // Without render textures there are no billboards: meshes end at 50.
        {"no imposter", 50, 5000, 5, false, {10, 49.9F}, {}, {50.1F, 52.5F, 300, 6000}, 2500, 2500, 0},
    };
    for (const auto& c : cases)
    {
        GetGraphicsCaps().hasRenderToTexture = c.imposter;
        Trees().clear();
        std::vector<float> all = c.meshes;
        all.insert(all.end(), c.billboards.begin(), c.billboards.end());
        all.insert(all.end(), c.none.begin(), c.none.end());
        for (float d : all)
            Trees().push_back(TreeAtMetres(500.0F, std::min(500.0F + d, 1024.0F)));
        // Trees past the terrain's edge stand beyond it on a larger terrain position.
        TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
        Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
        RenderTrees(renderer, camera, c.billboard, c.distance, c.fade);
        EXPECT_FLOAT_EQ(renderer.GetSqrTreeDistance(), c.sqrTree) << c.name;
        EXPECT_FLOAT_EQ(renderer.GetSqrBillboardDistance(), c.sqrBillboard) << c.name;
        EXPECT_FLOAT_EQ(renderer.GetCrossFadeLength(), c.crossFade) << c.name;
        EXPECT_EQ(renderer.GetImposter()->IsValid(), c.imposter) << c.name;
        for (size_t i = 0; i < all.size(); ++i)
        {
            if (500.0F + all[i] > 1024.0F)
                continue;
            const bool mesh = Contains(renderer.GetMeshTrees(), int32_t(i));
            const bool billboard = Contains(renderer.GetNearBillboards(), int32_t(i));
            const bool wantMesh = i < c.meshes.size();
            const bool wantBillboard = !wantMesh && i < c.meshes.size() + c.billboards.size();
            EXPECT_EQ(mesh, wantMesh) << c.name << " at " << all[i];
            EXPECT_EQ(billboard, wantBillboard) << c.name << " at " << all[i];
        }
        m_Renderers.clear();
    }
}

TEST_F(TreeRendererTest, TreesBeyondFiveThousandMetresAreNotDrawn)
{
    // A terrain 10 km to the north: its trees stand 5.5 km and more away.
    TreesAhead({10});
    m_Renderers.push_back(std::make_unique<TreeRenderer>(m_Data->GetTreeDatabase(), Vector3f(0, 0, 5000), -1));
    TreeRenderer& far = *m_Renderers.back();
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 0));
    RenderTrees(far, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_TRUE(far.GetMeshTrees().empty());
    EXPECT_TRUE(far.GetNearBillboards().empty());
    EXPECT_TRUE(far.GetVisibleLeaves().empty());
    // Just inside: its leaf, wholly beyond the band, is drawn as one billboard mesh.
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(500, 0, 520));
    RenderTrees(far, camera, 50.0F, 5000.0F, 5.0F);
    ASSERT_EQ(far.GetVisibleLeaves().size(), 1u);
    EXPECT_EQ(far.GetVisibleLeaves()[0]->trees, std::vector<int32_t>{0});
    EXPECT_FLOAT_EQ(Trees()[0].cameraDistanceSqr, 0.0F) << "a far leaf's trees keep their distances";
}

// The cull pass draws trees and details only with their flag, with trees
// and foliage on and above a distance of 0.001 (compared in double).
TEST_F(TreeRendererTest, TheCullDrawsTreesAndDetailsOnlyWithTheirFlagFoliageAndADistanceAbove0001)
{
    TreesAhead({10});
    struct Case
    {
        const char* name;
        int renderFlags;
        bool foliage;
        float distance;
        bool trees;
        bool details;
    };
    const Case cases[] = {
        {"far", TerrainInstance::kRenderAll, true, 80.0F, true, true},
        // The float nearest 0.001 lies above it.
        {"distance 0.001F", TerrainInstance::kRenderAll, true, 0.001F, true, true},
        {"the float below 0.001", TerrainInstance::kRenderAll, true, std::nextafter(0.001F, 0.0F), false, false},
        {"distance 0", TerrainInstance::kRenderAll, true, 0.0F, false, false},
        {"no trees and foliage", TerrainInstance::kRenderAll, false, 80.0F, false, false},
        {"trees only", TerrainInstance::kRenderTrees, true, 80.0F, true, false},
        {"details only", TerrainInstance::kRenderDetails, true, 80.0F, false, true},
    };
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainInstance& terrain = MakeTerrain(m_Data);
        terrain.SetEditorRenderFlags(c.renderFlags);
        terrain.SetDrawTreesAndFoliage(c.foliage);
        terrain.SetTreeDistance(c.distance);
        terrain.SetDetailObjectDistance(c.distance);
        Cull(camera);
        ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
        const TerrainRendererSet& set = terrain.GetRendererSets()[0];
        // A render of either stamps its per-frame values.
        EXPECT_EQ(set.trees->GetSqrTreeDistance() > 0.0F, c.trees);
        EXPECT_EQ(set.details->GetFrame(), c.details ? 1 : 0);
        terrain.OnDisable();
    }
}

TEST_F(TreeRendererTest, MeshTreesInTheCrossFadeBandFlattenAndStopCastingShadows)
{
    TreesAhead({10, 52.5F, 54.0F});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    ASSERT_EQ(renderer.GetMeshTrees().size(), 3u);
    const TreeMeshIntermediateRenderer& near = RendererOfTree(renderer, 0);
    EXPECT_FLOAT_EQ(BlockFloat(near, "_SquashAmount"), 1.0F);
    EXPECT_TRUE(near.GetCastShadows());
    EXPECT_TRUE(near.GetReceiveShadows());
    // x = 0.5 at 52.5 m: fade 0.5 and squash 0.5 + 0.5 x 0.04.
    const TreeMeshIntermediateRenderer& half = RendererOfTree(renderer, 1);
    EXPECT_NEAR(BlockFloat(half, "_SquashAmount"), 0.52F, 1e-5F);
    EXPECT_FALSE(half.GetCastShadows());
    EXPECT_FALSE(half.GetReceiveShadows());
    // x = 0.2: fade 3 x 0.04 - 2 x 0.008.
    const float fade = 3.0F * 0.04F - 2.0F * 0.008F;
    EXPECT_NEAR(BlockFloat(RendererOfTree(renderer, 2), "_SquashAmount"), fade + (1.0F - fade) * 0.04F, 1e-5F);

    // The seven values of a mesh tree, in order.
    const auto& entries = half.GetPropertyBlock().GetEntries();
    const char* const names[] = {"_TerrainEngineBendTree", "_Color", "_Cutoff", "_Scale", "_SquashPlaneNormal", "_SquashAmount", "_Wind"};
    ASSERT_EQ(entries.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(entries[i].name, FastPropertyName(names[i]).index) << names[i];
    const float* scale = half.GetPropertyBlock().FindVector(FastPropertyName("_Scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale[0], 1.0F);
    const float* plane = half.GetPropertyBlock().FindVector(FastPropertyName("_SquashPlaneNormal"));
    ASSERT_NE(plane, nullptr);
    // Camera forward, and half the prototype width times the imposter's squash (0.1 at pitch 0).
    EXPECT_NEAR(plane[2], 1.0F, 1e-6F);
    EXPECT_NEAR(plane[3], 0.5F * 1.9F * 0.1F, 1e-6F);
    // The prototype's cutoff 0.5: 0.5 / (0.5 / 0.5).
    EXPECT_FLOAT_EQ(BlockFloat(half, "_Cutoff"), 0.5F);

    // A negative cross-fade has no band: every mesh tree is whole.
    RenderTrees(renderer, camera, 50.0F, 5000.0F, -3.0F);
    for (int32_t tree : renderer.GetMeshTrees())
    {
        EXPECT_FLOAT_EQ(BlockFloat(RendererOfTree(renderer, tree), "_SquashAmount"), 1.0F) << tree;
        EXPECT_TRUE(RendererOfTree(renderer, tree).GetCastShadows()) << tree;
    }
}

TEST_F(TreeRendererTest, TheFullDetailCountDoesNotLimitTheMeshTrees)
{
    for (int i = 0; i < 30; ++i)
        Trees().push_back(TreeAtMetres(490.0F + float(i % 6) * 4.0F, 510.0F + float(i / 6) * 4.0F));
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    for (int count : {0, 5, 50})
    {
        camera.GetIntermediateRenderers().Clear(0);
        GetCameraRegistry().SetCurrentCamera(&camera);
        renderer.Render(camera, {}, count, 0, 50.0F, 5000.0F, 5.0F);
        EXPECT_EQ(renderer.GetMeshTrees().size(), 30u) << count;
    }
}

TEST_F(TreeRendererTest, TheTreeLightsFillFourSlotsAndEmptySlotsKeepTheirDirections)
{
    TreesAhead({10});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    Teolin::PropertySheet& globals = *Teolin::PropertySheet::GetGlobal();
    for (int i = 0; i < 4; ++i)
    {
        globals.SetVector(FastPropertyName(("_TerrainTreeLightDirections" + std::to_string(i)).c_str()), Vector4f(1, 2, 3, 4));
        globals.SetVector(FastPropertyName(("_TerrainTreeLightColors" + std::to_string(i)).c_str()), Vector4f(9, 9, 9, 9));
    }
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(globals.GetVector(FastPropertyName(("_TerrainTreeLightColors" + std::to_string(i)).c_str())), Vector4f(0, 0, 0, 0)) << i;
        EXPECT_EQ(globals.GetVector(FastPropertyName(("_TerrainTreeLightDirections" + std::to_string(i)).c_str())), Vector4f(1, 2, 3, 4)) << i;
    }

    // One light facing down: its negated forward, and its final colour.
    GameObject& lightObject = MakeGameObject("Sun", false);
    m_MadeObjects.push_back(&lightObject);
    Light& light = AddComponent<Light>(lightObject);
    TransformOf(lightObject).SetLocalRotation(QuaternionFromEuler(Vector3f(1.5707964F, 0, 0)));
    lightObject.Activate();
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F, {&light});
    const Vector4f direction = globals.GetVector(FastPropertyName("_TerrainTreeLightDirections0"));
    EXPECT_NEAR(direction.x, 0.0F, 1e-5F);
    EXPECT_NEAR(direction.y, 1.0F, 1e-5F);
    EXPECT_NEAR(direction.z, 0.0F, 1e-5F);
    EXPECT_EQ(direction.w, 0.0F);
    const ColorRGBA& colour = light.GetFinalColor();
    EXPECT_EQ(globals.GetVector(FastPropertyName("_TerrainTreeLightColors0")), Vector4f(colour.r, colour.g, colour.b, colour.a));
    EXPECT_EQ(globals.GetVector(FastPropertyName("_TerrainTreeLightColors1")), Vector4f(0, 0, 0, 0));
    EXPECT_EQ(globals.GetVector(FastPropertyName("_TerrainTreeLightDirections1")), Vector4f(1, 2, 3, 4));
}

TEST_F(TreeRendererTest, ALightmappedTerrainGivesItsTreeRenderersIndex254)
{
    TreesAhead({10});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data, 3);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_EQ(int(RendererOfTree(renderer, 0).GetLightmapIndex()), 254);
    renderer.SetLightmapIndex(-1);
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_EQ(RendererOfTree(renderer, 0).GetLightmapIndexSigned(), -1);
}

TEST_F(TreeRendererTest, AMissingBillboardShaderIsReportedOnceAndDiffuseIsUsed)
{
    TreesAhead({10});
    // Without the billboard shader mapped.
    Shader* billboard = m_Mapper->FindShader("Hidden/TerrainEngine/BillboardTree");
    ASSERT_NE(billboard, nullptr);
    DestroyObjectImmediate(billboard);
    ASSERT_EQ(m_Mapper->FindShader("Hidden/TerrainEngine/BillboardTree"), nullptr);
    m_Log.Clear();
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    const std::string error =
        "Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader in Graphics settings.";
    int logged = 0;
    for (const std::string& line : m_Log.Messages())
        logged += line.find(error) != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, 1);
    ASSERT_NE(renderer.GetBillboardMaterial(), nullptr);
    EXPECT_EQ(renderer.GetBillboardMaterial()->GetShader(), m_Diffuse);
    EXPECT_EQ(renderer.GetBillboardMaterial()->GetHideFlags(), 13);
    EXPECT_EQ(renderer.GetBillboardMaterial()->GetTexture(FastPropertyName("_MainTex")), renderer.GetImposter()->GetTexture());

    // Neither shader: reported again, and a frame still sorts its trees into meshes and billboards.
    DestroyObjectImmediate(m_Diffuse);
    m_Diffuse = nullptr;
    TreesAhead({200});
    m_Log.Clear();
    TreeRenderer& bare = MakeTreeRenderer(*m_Data);
    logged = 0;
    for (const std::string& line : m_Log.Messages())
        logged += line.find(error) != std::string::npos ? 1 : 0;
    EXPECT_EQ(logged, 1);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    RenderTrees(bare, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_EQ(bare.GetMeshTrees(), std::vector<int32_t>{0});
    EXPECT_EQ(bare.GetNearBillboards().size() + bare.GetVisibleLeaves().size(), 1u);
}

TEST_F(TreeRendererTest, MeshRenderersComeFromOnePoolWhoseFirstBlockARebuildKeeps)
{
    // 200 trees need more than one 8192-byte block of renderers.
    for (int i = 0; i < 200; ++i)
        Trees().push_back(TreeAtMetres(100.0F + float(i % 20) * 10.0F, 100.0F + float(i / 20) * 10.0F));
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    EXPECT_EQ(renderer.GetRendererPool().GetBlockSize(), 8192u);
    EXPECT_EQ(renderer.GetRendererCount(), 200u);
    EXPECT_GT(renderer.GetRendererPool().GetBlockCount(), 1u);
    const TreeMeshIntermediateRenderer* first = renderer.GetRenderer(0);
    const TreeMeshIntermediateRenderer* last = renderer.GetRenderer(199);
    renderer.Rebuild();
    EXPECT_EQ(renderer.GetRendererCount(), 200u);
    EXPECT_EQ(renderer.GetRenderer(0), first) << "the first block is kept and reused";
    (void)last;
    // Without trees only the first block stays.
    Trees().clear();
    renderer.Rebuild();
    EXPECT_EQ(renderer.GetRendererCount(), 0u);
    EXPECT_EQ(renderer.GetRendererPool().GetBlockCount(), 1u);
    EXPECT_EQ(renderer.GetRoot(), nullptr);
}

TEST_F(TreeRendererTest, EachTreeSubmeshHasARendererAndTheCameraCollectsThoseOfTheMeshTrees)
{
    // Two material slots over two submeshes.
    GameObject& twoPart = MakeTreePrefab(2, 2);
    m_Data->GetTreeDatabase().GetTreePrototypes()[0].prefab = PPtr<GameObject>(&twoPart);
    m_Data->GetTreeDatabase().RebuildPrototypeData();
    TreesAhead({10, 20, 300});
    Trees()[1].widthScale = 2.0F;
    Trees()[1].heightScale = 3.0F;
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    ASSERT_EQ(renderer.GetRendererCount(), 6u);
    EXPECT_EQ(renderer.GetTreeSlots()[1].firstRenderer, 2);
    EXPECT_EQ(renderer.GetTreeSlots()[1].rendererCount, 2);
    EXPECT_EQ(renderer.GetRenderer(3)->GetSubMesh(), 1);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    renderer.CollectRenderers(nodes, bounds);
    ASSERT_EQ(nodes.size(), 4u) << "the two mesh trees, not the billboard";
    ASSERT_EQ(bounds.size(), 4u);
    EXPECT_EQ(nodes[2].renderer, renderer.GetRenderer(2));
    // The scaled tree's box: x and z times 2, y times 3 with its foot kept.
    EXPECT_EQ(bounds[2].GetCenter(), Vector3f(500.0F, 12.0F, 520.0F));
    EXPECT_EQ(bounds[2].GetExtent(), Vector3f(2.0F, 12.0F, 2.0F));
    const float* scale = renderer.GetRenderer(2)->GetPropertyBlock().FindVector(FastPropertyName("_Scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale[0], 2.0F);
    EXPECT_EQ(scale[1], 3.0F);
    EXPECT_EQ(scale[2], 2.0F);
    EXPECT_EQ(scale[3], 1.0F);
}

TEST_F(TreeRendererTest, TreesDroppedWithoutARebuildAreRepairedBeforeDrawing)
{
    TreesAhead({10, 20, 30, 40});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    ASSERT_EQ(renderer.GetMeshTrees().size(), 4u);
    // Validation drops trees of an unknown prototype and tells no renderer.
    Trees()[1].index = 7;
    Trees()[3].index = 7;
    m_Data->GetTreeDatabase().ValidateTrees();
    ASSERT_EQ(Trees().size(), 2u);
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_EQ(renderer.GetSlotRepairCount(), 1);
    EXPECT_EQ(renderer.GetTreeSlots().size(), 2u);
    EXPECT_EQ(renderer.GetMeshTrees().size(), 2u);
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    renderer.CollectRenderers(nodes, bounds);
    EXPECT_EQ(nodes.size(), 2u);
    // Every tree gone: nothing left to draw, nothing read past the end.
    Trees().clear();
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_EQ(renderer.GetSlotRepairCount(), 2);
    EXPECT_EQ(renderer.GetRoot(), nullptr);
    EXPECT_TRUE(renderer.GetMeshTrees().empty());
}

TEST_F(TreeRendererTest, APrototypeWithoutMaterialSlotsLeavesTheRendererInactive)
{
    GameObject& bare = MakeTreePrefab(0, 1);
    m_Data->GetTreeDatabase().GetTreePrototypes()[0].prefab = PPtr<GameObject>(&bare);
    m_Data->GetTreeDatabase().RebuildPrototypeData();
    TreesAhead({10});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    EXPECT_EQ(renderer.GetDatabase(), nullptr);
    EXPECT_EQ(renderer.GetImposter(), nullptr);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    EXPECT_TRUE(renderer.GetMeshTrees().empty());
    renderer.OnTreeAdded();
    renderer.Rebuild();
    EXPECT_EQ(renderer.GetRendererCount(), 0u);
}

TEST_F(TreeRendererTest, TheBillboardCameraValuesComeFromTheImposterCamera)
{
    TreesAhead({10, 300});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 7, 500));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    const RendererPropertyBlock& block = renderer.GetBillboardProperties();
    const Matrix4x4f& matrix = renderer.GetImposter()->GetCameraMatrix();
    const char* const axes[] = {"_TreeBillboardCameraRight", "_TreeBillboardCameraUp", "_TreeBillboardCameraFront"};
    for (int axis = 0; axis < 3; ++axis)
    {
        const float* value = block.FindVector(FastPropertyName(axes[axis]));
        ASSERT_NE(value, nullptr) << axes[axis];
        const Vector4f column = matrix.GetColumn(axis);
        EXPECT_EQ(value[0], column.x) << axes[axis];
        EXPECT_EQ(value[1], column.y) << axes[axis];
        EXPECT_EQ(value[2], column.z) << axes[axis];
    }
    EXPECT_FLOAT_EQ(block.FindVector(FastPropertyName("_TreeBillboardCameraUp"))[3], 0.1F);
    const float* position = block.FindVector(FastPropertyName("_TreeBillboardCameraPos"));
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position[1], 7.0F);
    EXPECT_EQ(position[3], 0.0F);
    EXPECT_FLOAT_EQ(block.FindVector(FastPropertyName("_TreeBillboardDistances"))[0], 25e6F);
    EXPECT_EQ(renderer.GetBillboardMaterial()->GetTexture(FastPropertyName("_MainTex")), renderer.GetImposter()->GetTexture());

}

// A mesh holds 16384 billboards before its 16-bit indices wrap: a longer
// near list draws in several meshes, farthest first, and a leaf of more
// trees than that (trees at one point never split) draws tree by tree.
TEST_F(TreeRendererTest, BillboardsBeyondOneMeshsIndicesDrawInSeveralMeshes)
{
    constexpr size_t kCrowd = 20000;
    const struct
    {
        const char* name;
        float ahead;
        // With three trees left: near billboards, or one leaf mesh.
        size_t nearAfter, leavesAfter;
    } cases[] = {
        // The crowd's wide bounds reach into the band: its leaf is culled tree by tree.
        {"a leaf partly in the band", 60.0F, 3, 0},
        // Wholly beyond the band, yet too big for one leaf mesh; three trees make one.
        {"a leaf wholly beyond the band", 300.0F, 0, 1},
    };
    for (const auto& c : cases)
    {
        Trees().clear();
        for (size_t i = 0; i < kCrowd; ++i)
        {
            Trees().push_back(TreeAtMetres(500.0F, 500.0F + c.ahead));
            Trees().back().widthScale = 12.0F;
        }
        TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
        Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
        RenderTrees(renderer, camera, 50.0F, 5000.0F, 0.0F);
        ASSERT_NE(renderer.GetRoot(), nullptr);
        EXPECT_TRUE(renderer.GetRoot()->IsLeaf()) << c.name;
        EXPECT_TRUE(renderer.GetVisibleLeaves().empty()) << c.name;
        EXPECT_EQ(renderer.GetRoot()->billboardMesh, nullptr) << c.name;
        ASSERT_EQ(renderer.GetNearBillboards().size(), kCrowd) << c.name;
        const std::vector<Mesh*>& meshes = renderer.GetNearBillboardMeshes();
        ASSERT_EQ(meshes.size(), 2u) << c.name;
        EXPECT_EQ(meshes[0]->GetVertexCount(), 65536u) << c.name;
        EXPECT_EQ(meshes[1]->GetVertexCount(), 4u * (kCrowd - 16384)) << c.name;
        for (Mesh* mesh : meshes)
        {
            std::vector<uint32_t> indices;
            mesh->GetTriangles(indices);
            EXPECT_EQ(indices.size(), mesh->GetVertexCount() / 4 * 6) << c.name;
            // The last quad's triangles reach its own last vertex: no wrap onto the first quads.
            ASSERT_FALSE(indices.empty());
            EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), mesh->GetVertexCount() - 1) << c.name;
            EXPECT_EQ(mesh->GetHideFlags(), 4);
        }
        // Both meshes were handed to the camera, and nothing else.
        EXPECT_EQ(camera.GetIntermediateRenderers().AsRendererList().count, 2) << c.name;

        // Fewer near billboards: the surplus mesh goes, the first stays.
        Trees().resize(3);
        renderer.Rebuild();
        RenderTrees(renderer, camera, 50.0F, 5000.0F, 0.0F);
        EXPECT_EQ(renderer.GetNearBillboards().size(), c.nearAfter) << c.name;
        EXPECT_EQ(renderer.GetVisibleLeaves().size(), c.leavesAfter) << c.name;
        ASSERT_EQ(renderer.GetNearBillboardMeshes().size(), 1u) << c.name;
        if (c.nearAfter > 0)
            EXPECT_EQ(renderer.GetNearBillboardMesh()->GetVertexCount(), 4u * c.nearAfter) << c.name;
        else
            EXPECT_EQ(renderer.GetVisibleLeaves()[0]->billboardMesh->GetVertexCount(), 12u) << c.name;
        m_Renderers.clear();
    }
}

// Render textures going away (or coming back) replace the imposter: without
// one the trees end at the billboard distance, with one billboards return.
TEST_F(TreeRendererTest, AChangeOfRenderTextureSupportReplacesTheImposter)
{
    TreesAhead({10, 52.5F, 200});
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    const struct
    {
        bool supported;
        size_t meshes, billboards;
    } frames[] = {{true, 2, 1}, {false, 1, 0}, {true, 2, 1}};
    for (const auto& frame : frames)
    {
        GetGraphicsCaps().hasRenderToTexture = frame.supported;
        RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
        ASSERT_NE(renderer.GetImposter(), nullptr);
        EXPECT_EQ(renderer.GetImposter()->IsValid(), frame.supported);
        EXPECT_EQ(renderer.GetMeshTrees().size(), frame.meshes) << frame.supported;
        EXPECT_EQ(renderer.GetNearBillboards().size(), frame.billboards) << frame.supported;
        // The billboard material samples the new imposter's texture.
        Texture* sampled = renderer.GetBillboardMaterial()->GetTexture(FastPropertyName("_MainTex"));
        EXPECT_EQ(sampled, static_cast<Texture*>(renderer.GetImposter()->GetTexture())) << frame.supported;
    }
}

// Swapping a terrain's data leaves its sets drawing the old data; once that
// data is destroyed, its sets go before any tree change reaches their tree
// renderers (which read the old data's trees).
TEST_F(TreeRendererTest, SetsOverDestroyedDataGoBeforeATreeChangeReachesThem)
{
    enum Change
    {
        kQueued,
        kAdded,
        kRemoved
    };
    for (Change change : {kQueued, kAdded, kRemoved})
    {
        SCOPED_TRACE(int(change));
        const std::string suffix = std::to_string(int(change)) + ".assets";
        TerrainData* old = LoadTreeTerrain(m_Prefab, ("old" + suffix).c_str());
        TerrainData* next = LoadTreeTerrain(m_Prefab, ("next" + suffix).c_str());
        ASSERT_NE(old, nullptr);
        ASSERT_NE(next, nullptr);
        old->GetTreeDatabase().GetInstances().push_back(TreeAtMetres(500, 510));
        next->GetTreeDatabase().GetInstances().push_back(TreeAtMetres(500, 520));
        TerrainInstance& terrain = MakeTerrain(old);
        Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
        Cull(camera);
        ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
        ASSERT_NE(terrain.GetRendererSets()[0].trees->GetDatabase(), nullptr);

        terrain.SetTerrainData(PPtr<TerrainData>(next));
        ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
        if (change == kQueued)
            terrain.OnTerrainChanged(kTerrainTreeInstancesChanged);
        DestroyObjectImmediate(old);
        if (change == kQueued)
            terrain.ApplyPendingChanges();
        else if (change == kAdded)
            EXPECT_TRUE(terrain.AddTreeInstance(TreeAtMetres(500, 530)));
        else
            EXPECT_EQ(terrain.RemoveTrees(Vector2f(500 / kTerrainMetres, 520 / kTerrainMetres), 0.001F, -1), 1);
        EXPECT_TRUE(terrain.GetRendererSets().empty());

        // The next pass makes a set over the data in use.
        Cull(camera);
        ASSERT_EQ(terrain.GetRendererSets().size(), 1u);
        EXPECT_EQ(&terrain.GetRendererSets()[0].trees->GetSourceDatabase(), &next->GetTreeDatabase());
        terrain.OnDisable();
    }
}
