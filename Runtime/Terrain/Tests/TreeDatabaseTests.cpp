// The tree database over a terrain data loaded from a file: instance edits
// with their clamping, re-seating and messages, and the prototypes' run-time
// records built from prefabs with mesh filters, renderers and materials.
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Terrain/Tests/SplatTestSupport.h"

namespace
{
// Checks a terrain's tree database from three sides at once: the lists it holds, the lines in
// m_Log and the change flags a probe component collects. Tests mostly load flat ground through
// LoadFlat, write instances or prototypes straight into the lists handed out by reference, run one
// operation and compare. Tests of damaged stored values go through WriteAndLoad with a tree layout
// instead and have no probe. Prefabs, users and meshes made by the helpers are noted in m_Objects
// and m_Meshes for TearDown to destroy, so a test that loses a mesh earlier must take it off the
// list. The last tests destroy objects from inside a log callback.
class TreeDatabaseTest : public TerrainShaderTest
{
protected:
    // The prefabs made here carry mesh filters and renderers over meshes, so these classes are
    // registered on top of what the base fixture needs.
    void RegisterExtraClassCallbacks() override
    {
        TerrainShaderTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // Goes backwards through the creation order. The prefabs are destroyed before the meshes
        // their filters refer to, and the base teardown comes last. Both lists hold plain
        // pointers, so an object that is already gone must not be left in them.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectImmediate(*it);
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
        TerrainShaderTest::TearDown();
    }
    // Flat ground of one sample value; the body carries one tree of prototype 0
    // and one prototype without prefab.
    TerrainData* LoadFlat(int16_t value, const char* name = "trees.assets")
    {
        TerrainHeightmapLayout layout;
        layout.value = value;
        TerrainData* terrain = WriteAndLoad(FullTerrainBody(layout), name);
        // On a failed load no user is made and m_Probe keeps its former value; the null result is
        // left to the caller's ASSERT_NE.
        if (terrain != nullptr)
        {
            GameObject& user = MakeGameObject("User");
            m_Probe = &Make<TerrainChangeProbe>();
            user.AddComponentInternal(m_Probe);
            // The user is added after loading, so the probe sees notices of later changes only.
            // Each load makes a new probe, and m_Probe follows the latest one.
            terrain->AddUser(&user);
            m_Objects.push_back(&user);
        }
        return terrain;
    }
    static TreeInstance TreeAt(float x, float y, float z, int32_t index)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, y, z);
        // Finite scales keep the tree clear of the scale check, so a test that uses this helper
        // unchanged fails or passes on position and index alone. Neither of those is checked here,
        // which lets tests pass values out of range.
        tree.widthScale = tree.heightScale = 1.0F;
        tree.index = index;
        return tree;
    }
    // Counts lines, not occurrences, since the log was last cleared. The match is by substring, so
    // a text ending in "index 1" would also count a line about index 10.
    int ErrorsWith(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : m_Log.Messages())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }
    // A prefab with a mesh filter over a box mesh and a renderer with the materials.
    GameObject& MakePrefab(const char* name, const std::vector<Material*>& materials, bool withMesh = true)
    {
        GameObject& prefab = MakeGameObject(name, false);
        m_Objects.push_back(&prefab);
        MeshFilter& filter = AddComponent<MeshFilter>(prefab);
        // Without a mesh the filter stays empty and m_Meshes gets no entry, so positions in
        // m_Meshes count only the prefabs that have one.
        if (withMesh)
        {
            Mesh& mesh = Make<Mesh>();
            // Two opposite corners are enough to give the mesh its bounds. The box lies off centre
            // in x and z, so a size taken from the extents alone differs from one measured from
            // the origin.
            const Vector3f corners[2] = {Vector3f(-3, 0, -1), Vector3f(1, 8, 2)};
            mesh.SetVertices(corners, 2);
            mesh.RecalculateBounds();
            filter.SetSharedMesh(mesh.GetInstanceID());
            m_Meshes.push_back(&mesh);
        }
        MeshRenderer& renderer = AddComponent<MeshRenderer>(prefab);
        // A null entry is written as id 0: the slot exists but its material is missing. An empty
        // list writes no slot, which is a different case for the record build.
        for (size_t slot = 0; slot < materials.size(); ++slot)
            renderer.SetMaterial(materials[slot] != nullptr ? materials[slot]->GetInstanceID() : 0, int(slot));
        return prefab;
    }
    // Belongs to the user object of the latest LoadFlat; null until one succeeds. It does not sit
    // on the terrain data, so it can still be read after that is destroyed.
    TerrainChangeProbe* m_Probe = nullptr;
    std::vector<Object*> m_Objects;
    std::vector<Mesh*> m_Meshes;
};
} // namespace

TEST_F(TreeDatabaseTest, ValidationClampsAndDropsTreesOfUnknownPrototypesOncePerIndex)
{
    TerrainData* terrain = LoadFlat(0);
    ASSERT_NE(terrain, nullptr);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
    // With one prototype only index 0 is valid. The first tree is valid but outside 0..1 in x and
    // y; the other three have two distinct bad indices, 3 twice and -1 once.
    trees.GetInstances() = {TreeAt(1.2F, -0.5F, 0.5F, 0), TreeAt(0.1F, 0.1F, 0.1F, 3), TreeAt(0.2F, 0.2F, 0.2F, -1),
                            TreeAt(0.3F, 0.3F, 0.3F, 3)};
    terrain->CheckConsistency();
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    // 1.2 is held at 1 and -0.5 at 0, while z, already in range, stays 0.5.
    EXPECT_EQ(trees.GetInstances()[0].position, Vector3f(1, 0, 0.5F));
    EXPECT_EQ(ErrorsWith("Tree removed: invalid prototype index 3"), 1);
    EXPECT_EQ(ErrorsWith("Tree removed: invalid prototype index -1"), 1);
    // Ascending index order.
    const auto& lines = m_Log.Messages();
    // Index 3 stands before -1 in the list, so finding the -1 line first shows that the messages
    // are sorted by index and not sent in tree order. The counts above make sure that both
    // searches find a line.
    auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("index -1") != std::string::npos; });
    auto second = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("index 3") != std::string::npos; });
    EXPECT_LT(first, second);
    EXPECT_TRUE(m_Probe->flags.empty()) << "validation alone sends nothing";

    // Without prototypes every tree goes, each index reported once.
    trees.GetTreePrototypes().clear();
    // Index 0, valid a moment ago, is now unknown as well. Three trees with two distinct indices
    // must give two messages.
    trees.GetInstances() = {TreeAt(0.5F, 0, 0.5F, 0), TreeAt(0.6F, 0, 0.5F, 0), TreeAt(0.7F, 0, 0.5F, 1)};
    trees.ValidateTrees();
    EXPECT_TRUE(trees.GetInstances().empty());
    EXPECT_EQ(ErrorsWith("Tree removed: invalid prototype index 0"), 1);
    // The lines of the first part are still in the log, but "index 1" does not occur in "index -1"
    // or "index 3", so the count is not disturbed.
    EXPECT_EQ(ErrorsWith("Tree removed: invalid prototype index 1"), 1);
}

TEST_F(TreeDatabaseTest, NonFiniteTreePositionsAreHeldInsideTheTerrain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Negating a NaN only flips its sign bit, so -nan checks that a NaN of either sign is handled
    // alike.
    const std::vector<TreeInstance> stored = {TreeAt(nan, 0.5F, 0.25F, 0), TreeAt(0.75F, nan, -nan, 0),
                                              TreeAt(inf, -inf, 0.5F, 0)};
    TerrainTreeLayout layout;
    // The layout keeps a pointer to the vector, which therefore has to outlive the call that
    // builds the body from it.
    layout.instances = &stored;
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout(), false, TerrainSplatLayout(), layout),
                                        "nonfinite.assets");
    ASSERT_NE(terrain, nullptr);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    trees.ValidateTrees();
    // NaN of either sign becomes 0, positive infinity goes to the far edge 1 and negative infinity
    // to 0. Components already in range keep their values, and no tree is dropped.
    const Vector3f expected[] = {Vector3f(0, 0.5F, 0.25F), Vector3f(0.75F, 0, 0), Vector3f(1, 0, 0.5F)};
    ASSERT_EQ(trees.GetInstances().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(trees.GetInstances()[i].position, expected[i]) << i;

    // A script tree with a NaN x stands at the near edge, on the ground there.
    EXPECT_TRUE(trees.AddTree(TreeAt(nan, 0.9F, 0.5F, 0)));
    const Vector3f added = trees.GetInstances().back().position;
    EXPECT_EQ(added.x, 0.0F);
    EXPECT_EQ(added.z, 0.5F);
    const Heightmap& map = terrain->GetHeightmap();
    // The stored y is a fraction of the terrain's height, hence the division by size.y. The 0.9
    // passed in is replaced, and the height is read at the corrected x of 0, not at the NaN.
    EXPECT_EQ(added.y, map.GetInterpolatedHeight(0.0F, 0.5F) / map.GetSize().y);
}

// A read tree whose scale is no finite number is removed when the data is
// checked, as a script's is refused, with one message for all of them; the
// others, large and negative scales among them, stay in their order.
TEST_F(TreeDatabaseTest, ReadTreesWhoseScaleIsNoFiniteNumberAreRemovedWithOneMessage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float width, height;
        // Only NaN and the infinities disqualify a tree. A negative scale or one of 1e30 is finite
        // and passes.
        bool kept;
    } stored[] = {{1.0F, 1.0F, true},  {nan, 1.0F, false}, {2.0F, -inf, false}, {-3.0F, 1e30F, true},
                  {inf, inf, false},   {1.0F, nan, false}, {0.5F, 0.25F, true}};
    std::vector<TreeInstance> instances;
    for (size_t i = 0; i < std::size(stored); ++i)
    {
        // Gives each tree its own x, from 0.1 to 0.7, by which the survivors are recognised later.
        // All lie within the terrain, so clamping leaves them alone.
        TreeInstance tree = TreeAt(0.1F * float(i + 1), 0.0F, 0.5F, 0);
        tree.widthScale = stored[i].width;
        tree.heightScale = stored[i].height;
        instances.push_back(tree);
    }
    TerrainTreeLayout layout;
    layout.instances = &instances;
    TerrainData* terrain = WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout(), false, TerrainSplatLayout(), layout),
                                        "unscaled.assets");
    ASSERT_NE(terrain, nullptr);
    // A reference to the live list, so the size read after the second check further down is the
    // current one. No check is called before this point: loading alone must have removed the
    // trees.
    const std::vector<TreeInstance>& trees = terrain->GetTreeDatabase().GetInstances();
    // Collects the indices 0, 3 and 6. Survivor 1 must then be stored tree 3, with x 0.4 and the
    // scales -3 and 1e30.
    std::vector<size_t> expected;
    for (size_t i = 0; i < std::size(stored); ++i)
        if (stored[i].kept)
            expected.push_back(i);
    ASSERT_EQ(trees.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ(trees[k].position.x, 0.1F * float(expected[k] + 1)) << k;
        EXPECT_EQ(trees[k].widthScale, stored[expected[k]].width) << k;
        EXPECT_EQ(trees[k].heightScale, stored[expected[k]].height) << k;
    }
    // The number counts trees, not bad values: the tree with both scales infinite counts once,
    // which gives 4 and not 5.
    EXPECT_EQ(ErrorsWith("Trees removed: 4 trees have a width or height scale that is not a finite number"), 1);

    // Checked again, what is left is kept without a word.
    m_Log.Clear();
    // The result is true also when there was nothing to remove.
    EXPECT_TRUE(terrain->GetTreeDatabase().ValidateTrees());
    EXPECT_EQ(trees.size(), expected.size());
    EXPECT_EQ(ErrorsWith("Trees removed"), 0);
}

// A read prototype whose bend factor is no finite number would bend its trees
// into no place under any wind: it takes the default factor, with one message.
TEST_F(TreeDatabaseTest, ReadTreePrototypeBendFactorThatIsNoFiniteNumberTakesTheDefault)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        float stored, loaded;
        // How many new messages this load alone must log.
        int errors;
    } cases[] = {{nan, 1.0F, 1}, {inf, 1.0F, 1}, {-inf, 1.0F, 1}, {0.6F, 0.6F, 0}, {-2.0F, -2.0F, 0}, {1e30F, 1e30F, 0}};
    const char* const message = "Tree prototypes: 1 have a bend factor that is not a finite number; it is taken as 1";
    // The log is not cleared between the loads, so each case compares the growth of the count with
    // its own expectation. The running total goes 1, 2, 3 and then stays at 3.
    int logged = 0;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        // A sound tree of the prototype goes along, to show that replacing the factor does not
        // cost the prototype its trees.
        std::vector<TreeInstance> instances{TreeAt(0.5F, 0.0F, 0.5F, 0)};
        TerrainTreeLayout layout;
        layout.instances = &instances;
        layout.bendFactor = cases[i].stored;
        const std::string name = "bend" + std::to_string(i) + ".assets";
        TerrainData* terrain =
            WriteAndLoad(FullTerrainBody(TerrainHeightmapLayout(), false, TerrainSplatLayout(), layout), name.c_str());
        ASSERT_NE(terrain, nullptr) << i;
        const std::vector<TreePrototype>& prototypes = terrain->GetTreeDatabase().GetTreePrototypes();
        ASSERT_EQ(prototypes.size(), 1U) << i;
        // The finite factors come back unchanged, -2 and 1e30 among them, so the value is tested
        // for being finite and not for a range.
        EXPECT_EQ(prototypes[0].bendFactor, cases[i].loaded) << i;
        EXPECT_EQ(terrain->GetTreeDatabase().GetInstances().size(), 1U) << i;
        const int now = ErrorsWith(message);
        EXPECT_EQ(now - logged, cases[i].errors) << i;
        logged = now;
    }
}

TEST_F(TreeDatabaseTest, AddingSeatsTheTreeOnTheGroundAndRefusesUnknownPrototypes)
{
    struct Case
    {
        int16_t ground;
        float expectedY;
    };
    // The second ground must seat the tree at half the terrain's height. With flat ground at 0
    // alone, a database that merely set y to 0 would pass.
    for (const Case& c : {Case{0, 0.0F}, Case{16383, 0.5F}})
    {
        TerrainData* terrain = LoadFlat(c.ground, c.ground == 0 ? "flat.assets" : "raised.assets");
        ASSERT_NE(terrain, nullptr);
        TreeDatabase& trees = terrain->GetTreeDatabase();
        // The loaded body brings a tree of its own; without it the added tree is at index 0.
        trees.GetInstances().clear();
        EXPECT_TRUE(trees.AddTree(TreeAt(0.4F, 0.9F, 0.6F, 0)));
        ASSERT_EQ(trees.GetInstances().size(), 1u);
        // The tree was handed over with y 0.9, so the result must come from the ground and not
        // from the caller.
        EXPECT_NEAR(trees.GetInstances()[0].position.y, c.expectedY, 1e-6F) << c.ground;
        EXPECT_EQ(m_Probe->flags, std::vector<int>{kTerrainTreeInstancesChanged});

        // The two values next to the only valid index 0: one below the range and one equal to the
        // number of prototypes, where an off-by-one check would let it through.
        for (int32_t index : {-1, 1})
        {
            EXPECT_FALSE(trees.AddTree(TreeAt(0.4F, 0.9F, 0.6F, index)));
            EXPECT_EQ(ErrorsWith("Cannot add tree instance: invalid prototype index " + std::to_string(index)), 1);
        }
        EXPECT_EQ(trees.GetInstances().size(), 1u);
        // Still the one notice of the successful add; a refused tree is neither stored nor
        // announced.
        EXPECT_EQ(m_Probe->flags.size(), 1u);
        // The second ground logs the same texts, and ErrorsWith counts the whole log, so old lines
        // would turn its 1 into 2.
        m_Log.Clear();
    }
}

TEST_F(TreeDatabaseTest, RecalculatingPositionsReseatsEveryTreeAndTellsTheUsers)
{
    TerrainData* terrain = LoadFlat(16383);
    ASSERT_NE(terrain, nullptr);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    // One tree starts below the ground at 0.5 and one above it. The x of 1.5 checks that positions
    // are brought into range here as well.
    trees.GetInstances() = {TreeAt(0.1F, 0.0F, 0.2F, 0), TreeAt(1.5F, 1.0F, 0.9F, 0)};
    trees.RecalculateTreePositions();
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    for (const TreeInstance& tree : trees.GetInstances())
        EXPECT_NEAR(tree.position.y, 0.5F, 1e-6F);
    EXPECT_EQ(trees.GetInstances()[1].position.x, 1.0F);
    // One notice for the whole pass, not one for each tree.
    EXPECT_EQ(m_Probe->flags, std::vector<int>{kTerrainTreeInstancesChanged});
}

TEST_F(TreeDatabaseTest, RemovingTakesTreesWithinTheInclusiveRadiusOfTheChosenPrototype)
{
    TerrainData* terrain = LoadFlat(0);
    ASSERT_NE(terrain, nullptr);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    // Makes index 1 a known prototype, so that trees of two prototypes can stand on the same
    // point.
    trees.GetTreePrototypes().resize(2);
    // position.y of the circle pairs with the trees' z.
    trees.GetInstances() = {TreeAt(0.5F, 0, 0.25F, 0), TreeAt(0.5F, 0, 0.25F, 1), TreeAt(0.75F, 0, 0.25F, 0),
                            TreeAt(0.5F, 0, 0.75F, 1), TreeAt(0.5F, 0, 0.76F, 1)};

    // An index of -1 stands for every prototype. The nearest tree is about 0.43 away from this
    // point, far outside the radius of 0.05.
    EXPECT_EQ(trees.RemoveTrees(Vector2f(0.1F, 0.1F), 0.05F, -1), 0);
    EXPECT_EQ(trees.GetInstances().size(), 5u);
    EXPECT_TRUE(m_Probe->flags.empty()) << "no match sends no notification";

    // Radius 0 takes exactly the trees on the point, of every prototype.
    EXPECT_EQ(trees.RemoveTrees(Vector2f(0.5F, 0.25F), 0.0F, -1), 2);
    ASSERT_EQ(trees.GetInstances().size(), 3u);
    EXPECT_EQ(m_Probe->flags, std::vector<int>{kTerrainTreeInstancesChanged});

    // A tree exactly at the radius goes; only prototype 1 is taken.
    EXPECT_EQ(trees.RemoveTrees(Vector2f(0.5F, 0.25F), 0.5F, 1), 1);
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    // This tree is only 0.25 from the centre but belongs to prototype 0, so the filter spares it.
    // The next one has the right prototype and lies just outside, at about 0.51.
    EXPECT_EQ(trees.GetInstances()[0].position, Vector3f(0.75F, 0, 0.25F));
    EXPECT_EQ(trees.GetInstances()[1].position, Vector3f(0.5F, 0, 0.76F));
    EXPECT_EQ(m_Probe->flags.size(), 2u);
}

TEST_F(TreeDatabaseTest, RemovingAroundANaNIsRefusedAndKeepsEveryTree)
{
    TerrainData* terrain = LoadFlat(0);
    ASSERT_NE(terrain, nullptr);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    trees.GetTreePrototypes().resize(2);
    trees.GetInstances() = {TreeAt(0.5F, 0, 0.25F, 0), TreeAt(0.75F, 0, 0.25F, 1)};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case has a single NaN, in the radius, x or y in turn, and the radius is tried with and
    // without a prototype filter. Comparisons with NaN are false, so a plain distance test would
    // take all the trees or none, depending on which way round it is written.
    const struct
    {
        Vector2f position;
        float radius;
        int32_t prototypeIndex;
    } cases[] = {{Vector2f(0.5F, 0.25F), nan, -1},
                 {Vector2f(0.5F, 0.25F), nan, 1},
                 {Vector2f(nan, 0.25F), 0.1F, -1},
                 {Vector2f(0.5F, nan), 0.1F, -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position.x << ", " << c.position.y << " r " << c.radius);
        EXPECT_EQ(trees.RemoveTrees(c.position, c.radius, c.prototypeIndex), 0);
        // Both trees stand within reach of some of these circles, so a partly applied removal
        // would show in the size.
        EXPECT_EQ(trees.GetInstances().size(), 2u);
        EXPECT_EQ(ErrorsWith("Cannot remove trees: the position or radius is not a number"), 1);
        m_Log.Clear();
    }
    EXPECT_TRUE(m_Probe->flags.empty()) << "nothing changed, so nothing is announced";
}

TEST_F(TreeDatabaseTest, RefreshingBuildsOneRecordPerPrototypeWithSizesAndMaterialCopies)
{
    // The default _HalfOverCutoff is 1, so the 2 expected further down can only come from the
    // record build.
    Shader& billboard = AddShader("Shader \"Hidden/Tree Billboard\" { Properties { _Color (\"C\", Color) = (1,1,1,1) "
                                  "_HalfOverCutoff (\"H\", Float) = 1 } SubShader { Pass { } } }",
                                  "Hidden/Tree Billboard");
    // Its BillboardShader dependency names the shader for the billboard copies. That entry is also
    // what keeps a material of this shader from being warned about.
    Shader& soft = AddShader("Shader \"Nature/Soft Occlusion\" { Properties { _Color (\"C\", Color) = (1,1,1,1) "
                             "_Cutoff (\"A\", Float) = 0.5 } SubShader { Pass { } } "
                             "Dependency \"BillboardShader\" = \"Hidden/Tree Billboard\" }",
                             "Nature/Soft Occlusion");
    // Has no dependency, no _Color and no _Cutoff, which makes it the case for the fallbacks: a
    // warning, white, and a factor of 1.
    Shader& plain = AddShader("Shader \"Plain\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }",
                              "Plain");
    Material* cutout = Material::CreateWithShader(&soft, 0);
    cutout->SetFloat(FastPropertyName("_Cutoff"), 0.25F);
    cutout->SetColor(FastPropertyName("_Color"), ColorRGBA(0.5F, 0.25F, 1, 1));
    Material* bare = Material::CreateWithShader(&plain, 0);

    TerrainData* terrain = LoadFlat(0);
    ASSERT_NE(terrain, nullptr);
    GameObject& good = MakePrefab("Oak", {cutout, bare});
    GameObject& empty = MakePrefab("Bush", {});
    GameObject& holed = MakePrefab("Pine", {cutout, nullptr});
    GameObject& meshless = MakePrefab("Ghost", {cutout}, false);
    TreeDatabase& trees = terrain->GetTreeDatabase();
    // The five prototypes cover in order a full prefab, one without material slots, one with an
    // empty slot, one without a mesh and no prefab at all. Ghost has no mesh entry, but it comes
    // after the others, so m_Meshes 0 to 2 still match records 0 to 2.
    trees.GetTreePrototypes().resize(5);
    trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&good);
    trees.GetTreePrototypes()[0].bendFactor = 0.7F;
    trees.GetTreePrototypes()[1].prefab = PPtr<GameObject>(&empty);
    trees.GetTreePrototypes()[2].prefab = PPtr<GameObject>(&holed);
    trees.GetTreePrototypes()[3].prefab = PPtr<GameObject>(&meshless);
    trees.GetTreePrototypes()[4].prefab = PPtr<GameObject>();
    m_Log.Clear();
    trees.RefreshPrototypes();
    EXPECT_EQ(m_Probe->flags, std::vector<int>{kTerrainFlushAll});

    const auto& data = trees.GetPrototypeData();
    ASSERT_EQ(data.size(), 5u);
    const TreePrototypeData& oak = data[0];
    EXPECT_EQ(oak.prefab, good.GetInstanceID());
    EXPECT_EQ(oak.mesh, m_Meshes[0]->GetInstanceID());
    // Half divided by the material's cutoff: 0.5 / 0.25 = 2 for the first slot. The second
    // material has no cutoff and gets 1.
    EXPECT_EQ(oak.halfOverCutoff, (std::vector<float>{2.0F, 1.0F}));
    EXPECT_EQ(oak.colors[0], ColorRGBA(0.5F, 0.25F, 1, 1));
    EXPECT_EQ(oak.colors[1], ColorRGBA(1, 1, 1, 1));
    ASSERT_EQ(oak.materials.size(), 2u);
    ASSERT_NE(oak.materials[0].Get(), nullptr);
    // The record holds its own copy, so changes to it do not reach the prefab's material.
    EXPECT_NE(oak.materials[0].Get(), cutout);
    EXPECT_EQ(oak.materials[0]->GetShader(), &soft);
    EXPECT_EQ(oak.materials[0]->GetHideFlags(), 13);
    EXPECT_EQ(oak.billboardMaterials[0]->GetShader(), &billboard);
    EXPECT_FLOAT_EQ(oak.billboardMaterials[0]->GetFloat(FastPropertyName("_HalfOverCutoff")), 2.0F);
    EXPECT_EQ(oak.billboardMaterials[0]->GetColor(FastPropertyName("_Color")), ColorRGBA(0.5F, 0.25F, 1, 1));
    EXPECT_EQ(oak.billboardMaterials[1]->GetShader(), &plain) << "without a billboard shader the copy keeps its own";
    // Bounds from (-3, 0, -1) to (1, 8, 2): centre (-1, 4, 0.5), extents (2, 4, 1.5).
    EXPECT_FLOAT_EQ(oak.height, 8.0F);
    // Centre 4 plus extent 4 in y. The box starts at y 0, so top and height agree here.
    EXPECT_FLOAT_EQ(oak.top, 8.0F);
    // The 3 is the farther reach of the bounds from the origin: |-1| + 2 = 3 in x against 0.5 +
    // 1.5 = 2 in z. The width is then 5.7 and the aspect 5.7 / 8 = 0.7125.
    EXPECT_FLOAT_EQ(oak.width, 1.9F * 3.0F);
    EXPECT_FLOAT_EQ(oak.aspect, 1.9F * 3.0F / 8.0F);
    EXPECT_FLOAT_EQ(oak.bendFactor, 0.7F);
    // One line for two slots: only the second material lacks the billboard dependency.
    EXPECT_EQ(ErrorsWith("The tree Oak must use the Nature/Soft Occlusion shader. Otherwise billboarding/lighting will "
                         "not work correctly."),
              1);

    // No material slots: mesh and bounds, empty arrays, nothing logged for it.
    EXPECT_EQ(data[1].mesh, m_Meshes[1]->GetInstanceID());
    EXPECT_TRUE(data[1].materials.empty());
    EXPECT_FLOAT_EQ(data[1].height, 8.0F);
    EXPECT_EQ(ErrorsWith("The tree Bush"), 0);
    // A missing material: the mesh id stays, the arrays are empty.
    EXPECT_EQ(data[2].mesh, m_Meshes[2]->GetInstanceID());
    EXPECT_TRUE(data[2].materials.empty());
    // The bounds would give 8, so a height of 1 shows that the build stopped before it measured
    // the mesh.
    EXPECT_FLOAT_EQ(data[2].height, 1.0F);
    EXPECT_EQ(ErrorsWith("The tree Pine couldn't be instanced because one of the materials is missing"), 1);
    // Unlike Pine, which keeps its mesh id, a prefab without a usable mesh leaves the id at 0.
    EXPECT_EQ(data[3].mesh, 0);
    EXPECT_EQ(ErrorsWith("The tree Ghost couldn't be instanced because the prefab contains no valid mesh renderer"), 1);
    EXPECT_EQ(data[4].prefab, 0);
    EXPECT_EQ(ErrorsWith("A tree couldn't be loaded because the prefab is missing.\nPlease select any instance of the "
                         "Hills asset in a scene"),
              1);

    // A second refresh replaces the copies: the old ones are gone.
    const InstanceID oldCopy = oak.materials[0]->GetInstanceID();
    // The reference named oak points into the records that are rebuilt here, so the id of the old
    // copy had to be taken first and oak must not be read from now on.
    trees.RefreshPrototypes();
    EXPECT_EQ(PPtr<Material>::Dereference(oldCopy), nullptr);
    ASSERT_EQ(trees.GetPrototypeData().size(), 5u);
    EXPECT_NE(trees.GetPrototypeData()[0].materials[0].Get(), nullptr);
}

namespace
{
// What the log receiver destroys when the first message with the text comes.
struct TreeDatabaseLogVictim
{
    // Null means that nothing is armed, and the callback then ignores every message.
    Object* object = nullptr;
    const char* text = "";
};
// The callback is a lambda without captures, passed as a plain function, so what it needs has to
// live in a global.
TreeDatabaseLogVictim gTreeDatabaseLogVictim;
// A shader without a billboard dependency: every tree material of it warns.
const char* const kTreeDatabasePlainShader =
    "Shader \"Plain\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }";

// Arms the callback for one scope. The victim is set before the callback is installed, and on
// leaving the callback is removed before the victim is cleared, so it does not run half set up.
struct TreeDatabaseLogVictimGuard
{
    TreeDatabaseLogVictimGuard(Object* object, const char* text)
    {
        gTreeDatabaseLogVictim = {object, text};
        SetScriptLogCallback(
            [](const char* message, const char*, LogKind) {
                Object* victim = gTreeDatabaseLogVictim.object;
                if (victim == nullptr || std::string(message).find(gTreeDatabaseLogVictim.text) == std::string::npos)
                    return;
                // Disarmed before the destruction, since destroying the object may log again and
                // re-enter this callback. It also limits the destruction to the first matching
                // message.
                gTreeDatabaseLogVictim.object = nullptr;
                DestroyObjectImmediate(victim);
            },
            false);
    }
    ~TreeDatabaseLogVictimGuard()
    {
        SetScriptLogCallback(nullptr, false);
        gTreeDatabaseLogVictim = {};
    }
    // A copy would remove the callback and clear the victim at the end of its own life, while the
    // first guard still counts on both.
    TreeDatabaseLogVictimGuard(const TreeDatabaseLogVictimGuard&) = delete;
    TreeDatabaseLogVictimGuard& operator=(const TreeDatabaseLogVictimGuard&) = delete;
};
} // namespace

// A script receiving the warnings of the record build may destroy a material
// or the mesh the record is being built from: the record is left as if it
// had been missing, never built from the freed object.
TEST_F(TreeDatabaseTest, AMaterialOrMeshDestroyedByAWarningOfTheBuildIsNotReadAgain)
{
    Shader& plain = AddShader(kTreeDatabasePlainShader, "Plain");
    const char* shaderWarning = "must use the Nature/Soft Occlusion shader";
    for (const bool destroyMesh : {false, true})
    {
        SCOPED_TRACE(destroyMesh ? "the mesh" : "the second material");
        TerrainData* terrain = LoadFlat(0, destroyMesh ? "mesh.assets" : "material.assets");
        ASSERT_NE(terrain, nullptr);
        Material* first = Material::CreateWithShader(&plain, 0);
        Material* second = Material::CreateWithShader(&plain, 0);
        GameObject& prefab = MakePrefab("Elm", {first, second});
        // The prefab made just above has added its mesh at the end of the list.
        Mesh* mesh = m_Meshes.back();
        TreeDatabase& trees = terrain->GetTreeDatabase();
        trees.GetTreePrototypes().resize(1);
        trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&prefab);
        m_Log.Clear();
        m_Probe->flags.clear();
        {
            // Mesh and material pointers have no common type for the conditional expression, so
            // one is cast to the base class. The scope ends right after the refresh, before
            // anything is checked.
            TreeDatabaseLogVictimGuard guard(destroyMesh ? static_cast<Object*>(mesh) : second, shaderWarning);
            trees.RefreshPrototypes();
        }
        // The mesh is already destroyed. Left in the list, its stale pointer would be destroyed a
        // second time in TearDown.
        if (destroyMesh)
            m_Meshes.pop_back();
        ASSERT_EQ(trees.GetPrototypeData().size(), 1u);
        const TreePrototypeData& record = trees.GetPrototypeData()[0];
        EXPECT_TRUE(record.materials.empty());
        EXPECT_TRUE(record.billboardMaterials.empty());
        EXPECT_FLOAT_EQ(record.height, 1.0F) << "no bounds of a freed mesh";
        // The mesh pointer is read only in the round in which the mesh is still alive; there the
        // record keeps its id although a material is missing.
        EXPECT_EQ(record.mesh, destroyMesh ? 0 : mesh->GetInstanceID());
        // The mesh is looked up again once the slots are done; a material before its slot.
        EXPECT_EQ(ErrorsWith(shaderWarning), destroyMesh ? 2 : 1);
        const char* left = destroyMesh ? "The tree Elm couldn't be instanced because the prefab contains no valid "
                                         "mesh renderer"
                                       : "The tree Elm couldn't be instanced because one of the materials is missing";
        EXPECT_EQ(ErrorsWith(left), 1);
        // A build cut short for one prototype still ends with the usual single notice to the
        // users.
        EXPECT_EQ(m_Probe->flags, std::vector<int>{kTerrainFlushAll});
    }
}

// A script receiving a warning of the record build or an error of the tree
// check may destroy the terrain data itself: nothing of it is read after,
// and no change is sent for it.
TEST_F(TreeDatabaseTest, TerrainDataDestroyedByALogOfItsTreesIsNotTouchedAgain)
{
    Shader& plain = AddShader(kTreeDatabasePlainShader, "Plain");
    struct Case
    {
        const char* name;
        const char* trigger;
        // The operation under test. Its argument is part of the terrain data, so once the call has
        // returned the reference is dead too.
        void (*run)(TreeDatabase& trees);
    };
    const Case cases[] = {
        {"refresh", "must use the Nature/Soft Occlusion shader", [](TreeDatabase& t) { t.RefreshPrototypes(); }},
        {"reseat", "Tree removed: invalid prototype index", [](TreeDatabase& t) { t.RecalculateTreePositions(); }},
        {"add", "Tree removed: invalid prototype index",
         [](TreeDatabase& t) { EXPECT_TRUE(t.AddTree(TreeAt(0.5F, 0, 0.5F, 0))); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TerrainData* terrain = LoadFlat(0, (std::string(c.name) + ".assets").c_str());
        ASSERT_NE(terrain, nullptr);
        // The pointer dangles after the run, so the id is the only means left to ask whether the
        // terrain data still exists.
        const InstanceID id = terrain->GetInstanceID();
        Material* material = Material::CreateWithShader(&plain, 0);
        TreeDatabase& trees = terrain->GetTreeDatabase();
        // Two prototypes that both warn; trees of two unknown prototypes.
        trees.GetTreePrototypes().resize(2);
        trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&MakePrefab("Ash", {material}));
        trees.GetTreePrototypes()[1].prefab = PPtr<GameObject>(&MakePrefab("Yew", {material}));
        // With two prototypes, 7 and 9 are both unknown, so an error is still due when the first
        // one destroys the terrain data. AddTree meets them too: its own tree is valid, and the
        // trigger comes from checking the trees already there.
        trees.GetInstances() = {TreeAt(0.1F, 0, 0.1F, 7), TreeAt(0.2F, 0, 0.2F, 9)};
        // The refresh case is about the warnings of the record build alone, so it runs without bad
        // trees.
        if (std::string(c.name) == "refresh")
            trees.GetInstances().clear();
        m_Log.Clear();
        m_Probe->flags.clear();
        {
            TreeDatabaseLogVictimGuard guard(terrain, c.trigger);
            c.run(trees);
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // Neither a tree change nor a flush may follow. The probe can be read here because it sits
        // on the user object and not on the destroyed data.
        EXPECT_EQ(m_Probe->flags, std::vector<int>{kTerrainDataDestroyed}) << "only the notice of its going";
        if (std::string(c.name) == "refresh")
        {
            // Both prefabs would warn, so a count of 1 shows that the loop over the prototypes
            // ended with the destruction.
            EXPECT_EQ(ErrorsWith(c.trigger), 1) << "the second prototype is not built";
        }
    }
}
