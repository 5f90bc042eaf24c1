// The partition of a terrain's trees: how it splits and takes in trees, the
// walk that sorts trees into meshes, near billboards and whole far leaves,
// and the billboard meshes of those leaves.
#include <set>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Terrain/Tests/TreeSceneSupport.h"

namespace
{
// Gives the tests a terrain whose tree list they fill by hand. A test then either builds a bare
// partition with Build() or lets a TreeRenderer make its own. Neither follows later direct changes
// to the list, so trees go in first, and a list edited afterwards needs a new Build() or
// Rebuild().
class TreePartitionTest : public TreeSceneTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the prefab is made before the terrain because the
        // terrain is loaded with it. A null terrain is a fatal failure here, which makes
        // googletest skip the test body, so the tests use m_Data unchecked.
        TreeSceneTest::SetUp();
        m_Prefab = &MakeTreePrefab();
        m_Data = LoadTreeTerrain(m_Prefab);
        ASSERT_NE(m_Data, nullptr);
    }
    TreeDatabase& Trees() { return m_Data->GetTreeDatabase(); }
    // Places the terrain at the origin with its real size, so the positions in the nodes are plain
    // world metres. The caller owns the tree, and it is separate from the one a TreeRenderer
    // holds.
    std::unique_ptr<TreeBspNode> Build() const
    {
        return TreeBspNode::Build(m_Data->GetTreeDatabase(), Vector3f(0, 0, 0), m_Data->GetHeightmap().GetSize(), TreeBspNode::kLeafSize);
    }
    // The leaves in walk order (front before back).
    static void Leaves(const TreeBspNode* node, std::vector<const TreeBspNode*>& out)
    {
        // A missing child is allowed and adds nothing, so callers can pass a null root as well.
        if (node == nullptr)
            return;
        if (node->IsLeaf())
        {
            out.push_back(node);
            return;
        }
        Leaves(node->front.get(), out);
        Leaves(node->back.get(), out);
    }
    // The tree of each quad of the leaf's billboard mesh, in index order.
    static std::vector<int32_t> QuadOrder(const TreeBspNode& leaf)
    {
        // The vertices stay in the order of leaf.trees, four per tree, and sorting rearranges the
        // indices alone. Six indices make a quad, and the first of them divided by 4 gives the
        // place in leaf.trees: a quad starting with index 8 belongs to leaf.trees[2].
        std::vector<uint32_t> triangles;
        leaf.billboardMesh->GetTriangles(triangles);
        std::vector<int32_t> order;
        for (size_t i = 0; i + 5 < triangles.size(); i += 6)
            order.push_back(leaf.trees[triangles[i] / 4]);
        return order;
    }
    GameObject* m_Prefab = nullptr;
    TerrainData* m_Data = nullptr;
};
} // namespace

TEST_F(TreePartitionTest, LeavesHoldAtMostFiveHundredTreesAndTheBoundsHoldTheirTrees)
{
    // 1200 trees on a 40 x 30 grid 20 m apart.
    for (int i = 0; i < 1200; ++i)
        Trees().GetInstances().push_back(TreeAtMetres(100.0F + 20.0F * float(i % 40), 100.0F + 20.0F * float(i / 40)));
    // The grid spans 780 m in x and 580 m in z. The first cut leaves 600 trees on either side,
    // still above 500, so both halves must split again and more than two leaves come out.
    const std::unique_ptr<TreeBspNode> root = Build();
    std::vector<const TreeBspNode*> leaves;
    Leaves(root.get(), leaves);
    ASSERT_GT(leaves.size(), 2u);
    std::set<int32_t> seen;
    for (const TreeBspNode* leaf : leaves)
    {
        EXPECT_LE(leaf->trees.size(), 500u);
        EXPECT_GT(leaf->trees.size(), 0u);
        for (int32_t tree : leaf->trees)
        {
            // insert reports false for an index already seen, so a tree held by two leaves fails
            // here. Together with the count of 1200 after the loop, this shows that the leaves
            // share out the trees with none lost or doubled.
            EXPECT_TRUE(seen.insert(tree).second) << tree;
            const Vector3f world = TreeBspNode::WorldPosition(Trees().GetInstances()[size_t(tree)], Vector3f(0, 0, 0),
                                                              m_Data->GetHeightmap().GetSize());
            // The prototype box of the tree: 2 m wide, 8 m tall from its foot.
            for (const Vector3f& corner : {world + Vector3f(-1, 0, -1), world + Vector3f(1, 8, 1)})
            {
                // The bounds have to cover the whole drawn box and not just the foot, or a tree at
                // the edge could be culled while part of it is still in view.
                EXPECT_TRUE(leaf->bounds.Contains(corner)) << tree;
                EXPECT_TRUE(root->bounds.Contains(corner)) << tree;
            }
        }
    }
    EXPECT_EQ(seen.size(), 1200u);
    // The first split runs across the wider x extent through the middle.
    EXPECT_EQ(root->splitNormal, Vector3f(1, 0, 0));
    // The plane is normal · p + distance = 0, hence the minus sign. The columns run from x 100 to
    // 880, so the middle is 490 and the distance -490, which falls between the columns at 480 and
    // 500.
    EXPECT_FLOAT_EQ(root->splitDistance, -(100.0F + 20.0F * 39.0F / 2.0F));
    EXPECT_TRUE(root->trees.empty()) << "inner nodes hold no trees";
}

TEST_F(TreePartitionTest, TreesAtOnePointStayOneLeafAndAFullLeafRefusesAnInsertion)
{
    // Trees at one point have no extent to cut through, so a split could not separate them. The
    // leaf therefore keeps all 600, although the usual limit is 500.
    for (int i = 0; i < 600; ++i)
        Trees().GetInstances().push_back(TreeAtMetres(300.0F, 300.0F));
    std::unique_ptr<TreeBspNode> root = Build();
    EXPECT_TRUE(root->IsLeaf());
    EXPECT_EQ(root->trees.size(), 600u);

    for (int i = 600; i < 1000; ++i)
        Trees().GetInstances().push_back(TreeAtMetres(300.0F, 300.0F));
    root = Build();
    ASSERT_EQ(root->trees.size(), 1000u);
    // The tree enters the database before Insert, which is told the terrain's place, its size and
    // the leaf size but not which tree is meant.
    Trees().GetInstances().push_back(TreeAtMetres(300.0F, 300.0F));
    EXPECT_FALSE(root->Insert(Vector3f(0, 0, 0), m_Data->GetHeightmap().GetSize(), TreeBspNode::kLeafSize));
    // A refused insertion must leave the leaf as it was, so that the caller can still discard the
    // partition and build a new one.
    EXPECT_EQ(root->trees.size(), 1000u);

}

TEST_F(TreePartitionTest, TheTreeRendererRebuildsThePartitionWhenAnInsertionFails)
{
    // 1000 trees at one point fill a single leaf to the size at which Insert refuses, so the next
    // AddTree forces OnTreeAdded to build the partition anew.
    for (int i = 0; i < 1000; ++i)
        Trees().GetInstances().push_back(TreeAtMetres(300.0F, 300.0F));
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    const TreeBspNode* before = renderer.GetRoot();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(Trees().AddTree(TreeAtMetres(300.0F, 300.0F)));
    renderer.OnTreeAdded();
    ASSERT_NE(renderer.GetRoot(), nullptr);
    EXPECT_NE(renderer.GetRoot(), before) << "a new partition";
    EXPECT_EQ(renderer.GetRoot()->trees.size(), 1001u);
    // The slots run parallel to the trees, so their number has to grow whether the partition is
    // rebuilt or extended.
    EXPECT_EQ(renderer.GetTreeSlots().size(), 1001u);

    // An insertion that fits keeps the partition.
    const TreeBspNode* kept = renderer.GetRoot();
    // The list is changed directly here, without AddTree and OnTreeAdded, so the renderer has to
    // be told through Rebuild. That replaces the partition, which is why the root is fetched again
    // before the comparison.
    Trees().GetInstances().clear();
    for (int i = 0; i < 10; ++i)
        Trees().GetInstances().push_back(TreeAtMetres(100.0F + float(i), 300.0F));
    renderer.Rebuild();
    kept = renderer.GetRoot();
    ASSERT_TRUE(Trees().AddTree(TreeAtMetres(900.0F, 300.0F)));
    renderer.OnTreeAdded();
    EXPECT_EQ(renderer.GetRoot(), kept);
    EXPECT_EQ(kept->trees.size(), 11u);
    // The first ten trees end at x 109, so the leaf's bounds must have grown to take in the new
    // tree at 900. The point tested is halfway up its 8 m.
    EXPECT_TRUE(kept->bounds.Contains(Vector3f(900.0F, 4.0F, 300.0F)));
    EXPECT_EQ(renderer.GetTreeSlots().size(), 11u);
}

TEST_F(TreePartitionTest, TheWalkSortsTreesByHorizontalDistanceOnly)
{
    // Camera at (500, 0, 500) looking along +z.
    auto& trees = Trees().GetInstances();
    trees.push_back(TreeAtMetres(510.0F, 500.0F, 1.0F)); // 100 m up, 10 m away
    trees.push_back(TreeAtMetres(500.0F, 555.0F));       // exactly at 50 + 5
    trees.push_back(TreeAtMetres(500.0F, 600.0F));       // exactly at the tree distance
    trees.push_back(TreeAtMetres(500.0F, 580.0F));       // a near billboard in view
    trees.push_back(TreeAtMetres(500.0F, 420.0F));       // behind the camera, beyond the band
    trees.push_back(TreeAtMetres(530.0F, 520.0F));       // a mesh in the band
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(500, 0, 500));
    // The distances are 50 m for meshes, 100 m for trees at all and a 5 m band. Trees nearer than
    // 55 m in view become meshes, and those from 55 m up to but not including 100 m near
    // billboards. Tree 5 is sqrt(30² + 20²), about 36 m away, so it is a mesh.
    RenderTrees(renderer, camera, 50.0F, 100.0F, 5.0F);
    const std::vector<int32_t>& meshes = renderer.GetMeshTrees();
    const std::vector<int32_t>& near = renderer.GetNearBillboards();
    EXPECT_TRUE(Contains(meshes, 0)) << "height does not count";
    EXPECT_FALSE(Contains(meshes, 1));
    EXPECT_TRUE(Contains(near, 1)) << "at the band's end a tree in view is a billboard";
    EXPECT_FALSE(Contains(meshes, 2));
    EXPECT_FALSE(Contains(near, 2)) << "at the tree distance nothing is drawn";
    EXPECT_TRUE(Contains(near, 3));
    EXPECT_FALSE(Contains(near, 4)) << "out of view";
    EXPECT_FALSE(Contains(meshes, 4));
    EXPECT_TRUE(Contains(meshes, 5));
    // The stored distance is squared and leaves out height: 10 m across gives 100, even though the
    // tree stands 100 m up. With the height counted it would be 10100, and the tree would not be a
    // mesh.
    EXPECT_FLOAT_EQ(trees[0].cameraDistanceSqr, 100.0F);
    EXPECT_FLOAT_EQ(trees[2].cameraDistanceSqr, 10000.0F);
    // Farthest first.
    ASSERT_EQ(near.size(), 2u);
    // Trees 3 and 1 are 80 m and 55 m away. Drawing the farther one first lets the nearer one
    // blend over it.
    EXPECT_EQ(near[0], 3);
    EXPECT_EQ(near[1], 1);
    // The trees share one leaf that reaches into the mesh range, so it is sorted tree by tree and
    // not drawn whole. The two billboards go into one common mesh of 2 x 4 vertices.
    EXPECT_TRUE(renderer.GetVisibleLeaves().empty());
    ASSERT_NE(renderer.GetNearBillboardMesh(), nullptr);
    EXPECT_EQ(renderer.GetNearBillboardMesh()->GetVertexCount(), 8u);
    EXPECT_EQ(renderer.GetNearBillboardMesh()->GetHideFlags(), 4);
    EXPECT_TRUE(renderer.GetNearBillboardMesh()->IsDynamic());
}

TEST_F(TreePartitionTest, AFarLeafDrawsOneMeshOrderedBackToFrontAndLosesItWhenNotDrawnWhole)
{
    // Two clusters of 600 trees each 20 m across: one at x 100, one at x 900.
    auto& trees = Trees().GetInstances();
    // 600 trees exceed the leaf limit, so a cluster gives more than one leaf. The i % 3 term
    // shifts neighbours in x, so the tree order is not already the sorted order.
    for (int i = 0; i < 600; ++i)
        trees.push_back(TreeAtMetres(80.0F + float(i % 40) * 0.5F + float(i % 3), 500.0F + float(i / 40)));
    for (int i = 0; i < 600; ++i)
        trees.push_back(TreeAtMetres(880.0F + float(i % 40) * 0.5F, 500.0F + float(i / 40)));
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    // West of everything, looking east along +x.
    Camera& camera = MakeTreeCamera(Vector3f(-200, 0, 505));
    // A quarter turn about y, in radians, swings the view from +z to +x. The nearest trees are
    // then 280 m away, far past the 55 m mesh range, and the farthest about 1100 m, well inside
    // 5000, so whole leaves are drawn.
    TransformOf(camera.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(0, 1.5707964F, 0)));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    ASSERT_FALSE(renderer.GetVisibleLeaves().empty());
    EXPECT_TRUE(renderer.GetMeshTrees().empty());
    EXPECT_TRUE(renderer.GetNearBillboards().empty());
    for (TreeBspNode* leaf : renderer.GetVisibleLeaves())
    {
        ASSERT_NE(leaf->billboardMesh, nullptr);
        EXPECT_STREQ(leaf->billboardMesh->GetName(), "tree billboard");
        EXPECT_EQ(leaf->billboardMesh->GetHideFlags(), 4);
        EXPECT_EQ(leaf->billboardMesh->GetVertexCount(), 4 * leaf->trees.size());
        EXPECT_EQ(leaf->billboardState, TreeBspNode::kMeshDrawnThisFrame);
        // West of the leaf, within its z extent: case 3, largest x first.
        EXPECT_EQ(leaf->currentCase, 3);
        EXPECT_EQ(leaf->sortedCase, 3);
        const std::vector<int32_t> order = QuadOrder(*leaf);
        ASSERT_EQ(order.size(), leaf->trees.size());
        // A larger x is farther from this camera. Equal values are allowed because trees in
        // different rows can share the same x.
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_GE(trees[size_t(order[i - 1])].position.x, trees[size_t(order[i])].position.x) << i;
    }
    // One intermediate renderer per leaf mesh, for the camera.
    EXPECT_EQ(size_t(camera.GetIntermediateRenderers().AsRendererList().count), renderer.GetVisibleLeaves().size());

    // Walking into the western cluster: its leaves are no longer drawn whole
    // and lose their meshes; the eastern ones keep theirs.
    std::vector<TreeBspNode*> west, east;
    for (TreeBspNode* leaf : renderer.GetVisibleLeaves())
        (leaf->bounds.GetCenter().x < 500.0F ? west : east).push_back(leaf);
    ASSERT_FALSE(west.empty());
    ASSERT_FALSE(east.empty());
    // Taken before the second frame, so the later comparison tells a kept mesh from one that was
    // dropped and built again.
    const Mesh* eastMesh = east.front()->billboardMesh;
    // From here the western trees are within about 15 m and become meshes, while the eastern
    // cluster is still some 790 m ahead.
    TransformOf(camera.GetGameObject()).SetLocalPosition(Vector3f(90, 0, 505));
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    for (TreeBspNode* leaf : west)
    {
        EXPECT_EQ(leaf->billboardMesh, nullptr);
        EXPECT_EQ(leaf->billboardState, TreeBspNode::kNoMesh);
    }
    EXPECT_EQ(east.front()->billboardMesh, eastMesh) << "a leaf drawn again keeps its mesh";
    EXPECT_FALSE(renderer.GetMeshTrees().empty());
}

TEST_F(TreePartitionTest, ACameraInsideTheLeafKeepsTheLeafOrderAndEachCaseSortsFarthestFirst)
{
    auto& trees = Trees().GetInstances();
    const float spots[][2] = {{510, 520}, {500, 500}, {520, 511}, {505, 530}, {530, 506}};
    for (const auto& spot : spots)
        trees.push_back(TreeAtMetres(spot[0], spot[1]));
    std::unique_ptr<TreeBspNode> root = Build();
    ASSERT_TRUE(root->IsLeaf());
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Mesh& mesh = Make<Mesh>();
    m_Prefabs.push_back(&mesh);
    // This root is not the renderer's own, so the test lends it a mesh by hand and takes it back
    // at the end, before root is destroyed.
    root->billboardMesh = &mesh;
    renderer.BuildBillboardMesh(mesh, root->trees, false);
    // A copy, so the check does not depend on whether sorting touches root->trees.
    const std::vector<int32_t> leafOrder = root->trees;

    root->OrderBillboardIndices(TreeBspNode::kInsideCase);
    EXPECT_EQ(QuadOrder(*root), leafOrder);
    // The spots are chosen so that the cases give different orders. For case 6 the sums x + z of
    // trees 0 to 4 are 1030, 1000, 1031, 1035 and 1036, which gives 4, 3, 2, 0, 1 from the largest
    // down.
    const struct
    {
        int32_t cameraCase;
        std::vector<int32_t> order;
    } cases[] = {
        // Camera west (-x): largest x first.
        {3, {4, 2, 0, 3, 1}},
        // Camera east: smallest x first.
        {5, {1, 3, 0, 2, 4}},
        // Camera north (+z): smallest z first.
        {1, {1, 4, 2, 0, 3}},
        // Camera south-west: largest x + z first.
        {6, {4, 3, 2, 0, 1}},
    };
    // The cases run one after another on the same mesh, so a sort starts from the order the last
    // one left and must not depend on it.
    for (const auto& c : cases)
    {
        root->OrderBillboardIndices(c.cameraCase);
        EXPECT_EQ(QuadOrder(*root), c.order) << c.cameraCase;
    }
    root->billboardMesh = nullptr;
}

TEST_F(TreePartitionTest, ABillboardQuadCarriesTheAtlasStripTheTreeSizeAndItsTint)
{
    auto& trees = Trees().GetInstances();
    TreeInstance tree = TreeAtMetres(256.0F, 512.0F, 0.5F);
    tree.widthScale = 2.0F;
    tree.heightScale = 0.5F;
    tree.color = PackedColorRGBA(255, 128, 0, 255);
    tree.lightmapColor = PackedColorRGBA(255, 255, 255, 128);
    trees.push_back(tree);
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Mesh& mesh = Make<Mesh>();
    m_Prefabs.push_back(&mesh);
    renderer.BuildBillboardMesh(mesh, {0}, true);
    ASSERT_EQ(mesh.GetVertexCount(), 4u);
    const TreePrototypeData& p = Trees().GetPrototypeData()[0];
    const Rectf& area = renderer.GetImposter()->GetAreas()[0];
    // The box mesh: height 8, top 8, width 1.9 x 1.
    ASSERT_FLOAT_EQ(p.height, 8.0F);
    ASSERT_FLOAT_EQ(p.width, 1.9F);
    // With the height of 8 the first coordinates run from -8 to 8 in y (s = 16). The scaled width
    // is k = 2 x 1.9 = 3.8, so the second coordinates run from -1.9 to 1.9 across and from 0 to
    // 0.5 x 8 = 4 upwards.
    const float r = 8.0F, s = 2.0F * r, k = 2.0F * 1.9F, pad = 0.0F, bottom = 0.0F;
    std::vector<Vector3f> positions(4);
    mesh.GetVertices(positions.data());
    // All four corners lie at the tree's foot, 0.5 of the terrain's height being 50 m. The quad
    // gets its size from the second texture coordinates when it is drawn.
    for (const Vector3f& position : positions)
        EXPECT_EQ(position, Vector3f(256.0F, 50.0F, 512.0F));
    std::vector<Vector2f> first(4), second(4);
    mesh.CopyUvChannel(0, first.data());
    mesh.CopyUvChannel(1, second.data());
    const Vector2f expectedFirst[4] = {Vector2f(area.x, -s / 2), Vector2f(area.x + area.width, -s / 2), Vector2f(area.x, s / 2),
                                       Vector2f(area.x + area.width, s / 2)};
    const Vector2f expectedSecond[4] = {Vector2f(-k / 2, 0.5F * (bottom - pad)), Vector2f(k / 2, 0.5F * (bottom - pad)),
                                        Vector2f(-k / 2, 0.5F * (8.0F + pad)), Vector2f(k / 2, 0.5F * (8.0F + pad))};
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(first[size_t(v)].x, expectedFirst[v].x, 1e-6F) << v;
        EXPECT_NEAR(first[size_t(v)].y, expectedFirst[v].y, 1e-5F) << v;
        EXPECT_NEAR(second[size_t(v)].x, expectedSecond[v].x, 1e-5F) << v;
        EXPECT_NEAR(second[size_t(v)].y, expectedSecond[v].y, 1e-5F) << v;
    }
    std::vector<uint32_t> triangles;
    mesh.GetTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    // Centred half the scaled height above the foot, half the scaled width across.
    const Vector3f expectedCentre(256.0F, 50.0F + 0.5F * 4.0F, 512.0F), expectedExtent(k / 2, 0.5F * 4.0F, k / 2);
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_NEAR(mesh.GetBounds().GetCenter()[axis], expectedCentre[axis], 1e-4F) << axis;
        EXPECT_NEAR(mesh.GetBounds().GetExtent()[axis], expectedExtent[axis], 1e-4F) << axis;
    }
    // Colour times lightmap colour, in bytes.
    const StridedPointer<PackedColorRGBA> colours = mesh.GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor);
    ASSERT_TRUE(colours);
    // Channels multiply as fractions of 255: green is 128 x 255 / 255 = 128, and alpha is 255 x
    // 128 / 255 = 128.
    const PackedColorRGBA colour = colours[0];
    EXPECT_EQ(int(colour.r), 255);
    EXPECT_EQ(int(colour.g), 128);
    EXPECT_EQ(int(colour.b), 0);
    EXPECT_EQ(int(colour.a), 128);
}

// Billboard vertex colours depend on the project colour space: a change
// drops every leaf mesh, and the next frame builds them in linear colours.
TEST_F(TreePartitionTest, AChangeOfColourSpaceRebuildsTheLeafMeshesInItsColours)
{
    // Static so that the lambda passed to SetProjectColorSpaceQuery can read it without a capture.
    // A static keeps its value between runs of the test, so it is set back to 0 next.
    static int s_ColourSpace = 0;
    s_ColourSpace = 0;
    // The project colour space is read only while player settings exist.
    struct ColourSpaceScope
    {
        explicit ColourSpaceScope(Object& settings)
        {
            SetProjectColorSpaceQuery([] { return s_ColourSpace; });
            SetManagerInContext(kPlayerSettingsSlot, &settings);
        }
        // A destructor does this because a failed ASSERT returns from the test early, and the
        // query and settings slot would otherwise stay in place for later tests.
        ~ColourSpaceScope()
        {
            SetManagerInContext(kPlayerSettingsSlot, nullptr);
            SetProjectColorSpaceQuery(nullptr);
        }
    } scope(MakeGameObject("Player Settings"));
    auto& trees = Trees().GetInstances();
    for (int i = 0; i < 600; ++i)
    {
        trees.push_back(TreeAtMetres(880.0F + float(i % 40) * 0.5F, 500.0F + float(i / 40)));
        trees.back().color = PackedColorRGBA(255, 128, 0, 255);
    }
    TreeRenderer& renderer = MakeTreeRenderer(*m_Data);
    Camera& camera = MakeTreeCamera(Vector3f(-200, 0, 505));
    TransformOf(camera.GetGameObject()).SetLocalRotation(QuaternionFromEuler(Vector3f(0, 1.5707964F, 0)));
    // The trees share one colour, so the first vertex speaks for the whole leaf.
    const auto firstGreen = [](const TreeBspNode& leaf) {
        return int(leaf.billboardMesh->GetVertexData().ChannelPointer<PackedColorRGBA>(kShaderChannelColor)[0].g);
    };
    const struct
    {
        int colourSpace;
        int green;
    } frames[] = {
        {0, 128},
        // 128 / 255 through the sRGB curve: 0.2158, 55 in bytes.
        {1, 55},
        {0, 128},
    };
    // Instance IDs are kept and not pointers, because a new mesh could be given the address of a
    // destroyed one. In the first frame the set is empty and nothing is compared.
    std::set<InstanceID> lastMeshes;
    for (const auto& frame : frames)
    {
        // Set before the frame is drawn, since the renderer has to notice the change while
        // rendering. The sequence 0, 1, 0 covers the switch in both directions.
        s_ColourSpace = frame.colourSpace;
        RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
        ASSERT_FALSE(renderer.GetVisibleLeaves().empty()) << frame.colourSpace;
        std::set<InstanceID> meshes;
        for (const TreeBspNode* leaf : renderer.GetVisibleLeaves())
        {
            ASSERT_NE(leaf->billboardMesh, nullptr);
            EXPECT_EQ(firstGreen(*leaf), frame.green) << frame.colourSpace;
            meshes.insert(leaf->billboardMesh->GetInstanceID());
        }
        for (InstanceID old : lastMeshes)
            EXPECT_EQ(meshes.count(old), 0u) << "the meshes of the other colour space are gone";
        lastMeshes = meshes;
    }
    // The same colour space again: the meshes stay.
    RenderTrees(renderer, camera, 50.0F, 5000.0F, 5.0F);
    for (const TreeBspNode* leaf : renderer.GetVisibleLeaves())
        EXPECT_EQ(lastMeshes.count(leaf->billboardMesh->GetInstanceID()), 1u);
    // Emptied while scope is still alive: its destructor runs when the test body ends, ahead of
    // the fixture's own teardown.
    m_Renderers.clear();
}
