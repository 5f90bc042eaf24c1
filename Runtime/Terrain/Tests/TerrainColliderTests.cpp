// The terrain collider over terrain data loaded from a file, with the 3D
// physics module running: the height-field shape and where it stands, its
// material bits and holes, its life over "OnTerrainChanged", and the capsules
// of tree prefabs.
#include <algorithm>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsQueries.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

namespace
{
class TerrainColliderTest : public TerrainDataFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainDataFileTest::RegisterExtraClassCallbacks();
        GameManager::RegisterClassCallbacks();
        GlobalGameManager::RegisterClassCallbacks();
        PhysicsManager::RegisterClassCallbacks();
        PhysicMaterial::RegisterClassCallbacks();
        Rigidbody::RegisterClassCallbacks();
        Collider::RegisterClassCallbacks();
        CapsuleCollider::RegisterClassCallbacks();
        TerrainCollider::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DeleteGameObjectForTest(**it);
        for (PhysicsKitMaterial* filler : m_Fillers)
            GetMainPhysicsScene()->ReleaseMaterial(*filler);
        TerrainDataFileTest::TearDown();
    }

    // 17 x 17 samples over 2000 x 600 x 1000 units; sample (x, z) = 40 x + 7 z
    // (x along the width), so no two cells are alike.
    static TerrainHeightmapLayout Hills()
    {
        TerrainHeightmapLayout layout;
        layout.scale = Vector3f(125.0F, 600.0F, 62.5F);
        for (int x = 0; x < 17; ++x)
            for (int z = 0; z < 17; ++z)
                layout.heights.push_back(int16_t(40 * x * x + 7 * z * z));
        return layout;
    }
    TerrainData* LoadHills(const char* name = "hills.assets", Object* material = nullptr)
    {
        TerrainHeightmapLayout layout = Hills();
        layout.materialPathId = material != nullptr ? 2 : 0;
        return WriteAndLoad(FullTerrainBody(layout), name, material);
    }
    TerrainCollider& MakeCollider(const Vector3f& position, TerrainData* data, bool trees = true)
    {
        GameObject& gameObject = MakeGameObject("Terrain");
        TransformOf(gameObject).SetLocalPosition(position);
        m_Objects.push_back(&gameObject);
        TerrainCollider& collider = AddComponent<TerrainCollider>(gameObject);
        collider.SetCreateTreeColliders(trees);
        collider.SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
        return collider;
    }
    static bool CastDown(float x, float z, PhysicsKitRaycastHit& hit)
    {
        const PhysicsKitRay down{Vector3f(x, 5000.0F, z), Vector3f(0, -1, 0)};
        return GetMainPhysicsScene()->RaycastClosestShape(down, kKitAllShapes, hit, ~0U, 10000.0F, ~0U) != nullptr;
    }
    // Kit materials taken until the next one made gets `index` (the scene
    // gives the lowest free slot).
    void TakeMaterialsBelow(uint16_t index)
    {
        for (PhysicsKitMaterial* filler : m_Fillers)
            GetMainPhysicsScene()->ReleaseMaterial(*filler);
        m_Fillers.clear();
        PhysicsKitMaterialDesc desc;
        for (int guard = 0; guard < 400; ++guard)
        {
            PhysicsKitMaterial* filler = GetMainPhysicsScene()->CreateMaterial(desc);
            ASSERT_NE(filler, nullptr);
            if (filler->GetMaterialIndex() == index)
            {
                GetMainPhysicsScene()->ReleaseMaterial(*filler);
                return;
            }
            m_Fillers.push_back(filler);
        }
        FAIL() << "no material slot " << index;
    }
    // A ball of radius 0.5 let go at `at`, after `steps` steps of 0.02 s.
    static PhysicsKitActor* DropBall(const Vector3f& at, int steps)
    {
        PhysicsKitBodyDesc body;
        body.mass = 1.0F;
        PhysicsKitActorDesc actor;
        actor.globalPose.position = at;
        actor.body = &body;
        PhysicsKitShapeDesc sphere;
        sphere.type = kKitShapeSphere;
        sphere.radius = 0.5F;
        actor.shapes.push_back(sphere);
        PhysicsKitScene& scene = *GetMainPhysicsScene();
        PhysicsKitActor* ball = scene.CreateActor(actor);
        for (int step = 0; ball != nullptr && step < steps; ++step)
        {
            scene.Simulate(0.02F);
            scene.FlushStream();
            scene.FetchResults(true);
        }
        return ball;
    }
    // A tree prefab with a capsule collider.
    GameObject& MakeTreePrefab(float radius, float height, const Vector3f& centre, int layer = 0)
    {
        GameObject& prefab = MakeGameObject("Tree", false);
        prefab.SetLayer(layer);
        m_Objects.push_back(&prefab);
        CapsuleCollider& capsule = AddComponent<CapsuleCollider>(prefab);
        capsule.SetRadius(radius);
        capsule.SetHeight(height);
        capsule.SetCenter(centre);
        capsule.SetDirection(0);
        return prefab;
    }
    static TreeInstance Tree(float x, float z, float width, float height)
    {
        TreeInstance tree;
        tree.position = Vector3f(x, 0.0F, z);
        tree.widthScale = width;
        tree.heightScale = height;
        tree.index = 0;
        return tree;
    }

    std::vector<GameObject*> m_Objects;
    std::vector<PhysicsKitMaterial*> m_Fillers;
};
} // namespace

TEST_F(TerrainColliderTest, TheHeightFieldStandsAxisAlignedAtThePositionAndMatchesTheInterpolatedHeight)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    ASSERT_NE(GetMainPhysicsScene(), nullptr);
    TerrainCollider& collider = MakeCollider(Vector3f(100, 0, 100), data);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_EQ(collider.GetShape()->GetType(), kKitShapeHeightField);
    EXPECT_EQ(collider.GetTexCoordScale(), Vector3f(1.0F / 2000.0F, 1.0F / 600.0F, 1.0F / 1000.0F));
    EXPECT_EQ(data->GetHeightmap().GetColliders(), std::vector<Collider*>{&collider});

    const Heightmap& map = data->GetHeightmap();
    // Cell corners and a point inside a cell at fractions 0.7 along x and 0.2 along z (and the reverse).
    struct Probe
    {
        float u, v;
    };
    const Probe probes[] = {{0.5F, 0.5F}, {(3 + 0.7F) / 16.0F, (9 + 0.2F) / 16.0F}, {(3 + 0.2F) / 16.0F, (9 + 0.7F) / 16.0F},
                            {0.99F, 0.01F}};
    auto expectSurface = [&](const char* when) {
        for (const Probe& p : probes)
        {
            PhysicsKitRaycastHit hit;
            ASSERT_TRUE(CastDown(100 + 2000 * p.u, 100 + 1000 * p.v, hit)) << when << " " << p.u << " " << p.v;
            EXPECT_NEAR(hit.worldImpact.y, map.GetInterpolatedHeight(p.u, p.v), 2e-2F) << when << " " << p.u << " " << p.v;
        }
    };
    expectSurface("placed");

    // The middle of the terrain has texture coordinate (0.5, 0.5).
    PhysicsKitRaycastHit hit;
    ASSERT_TRUE(CastDown(1100, 600, hit));
    const Vector2f uv = CalculateRaycastTexCoord(&collider, Vector2f(0, 0), hit.worldImpact, hit.faceID, 0);
    EXPECT_NEAR(uv.x, 0.5F, 1e-5F);
    EXPECT_NEAR(uv.y, 0.5F, 1e-5F);

    // The same terrain data again builds nothing new.
    PhysicsKitShape* shape = collider.GetShape();
    collider.SetTerrainData(data->GetInstanceID());
    EXPECT_EQ(collider.GetShape(), shape);

    // Turning and scaling the game object leaves the field axis-aligned at its position.
    Transform& transform = TransformOf(collider.GetGameObject());
    transform.SetLocalRotation(QuaternionFromEuler(Vector3f(0.3F, 1.0F, 0.2F)));
    transform.SetLocalScale(Vector3f(3, 0.5F, 2));
    const PhysicsKitPose pose = collider.GetShape()->GetGlobalPose();
    EXPECT_EQ(pose.position, Vector3f(100, 0, 100));
    EXPECT_EQ(pose.rotation, Quaternionf());
    expectSurface("turned and scaled");
}

TEST_F(TerrainColliderTest, OnlyTheDataGoingAwayReleasesTheShapes)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    TerrainCollider& collider = MakeCollider(Vector3f(0, 0, 0), data);
    ASSERT_NE(collider.GetShape(), nullptr);
    GameObject& gameObject = collider.GetGameObject();
    for (int flags : {257, 2, 1, 8})
    {
        gameObject.SendMessageToComponents(kOnTerrainChanged, MessageData::FromInt(flags));
        EXPECT_NE(collider.GetShape(), nullptr) << flags;
    }
    gameObject.SendMessageToComponents(kOnTerrainChanged, MessageData::FromInt(256));
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_TRUE(data->GetHeightmap().GetColliders().empty());
    PhysicsKitRaycastHit hit;
    EXPECT_FALSE(CastDown(500, 500, hit));

    // A refreshed height field rebuilds the colliders in its list; destroying
    // the data, whose users hear 256, leaves no shape on the field.
    collider.Create(nullptr);
    ASSERT_NE(collider.GetShape(), nullptr);
    data->GetHeightmap().UpdatePhysics();
    EXPECT_NE(collider.GetShape(), nullptr);
    data->AddUser(&gameObject);
    m_Log.Clear();
    DestroyObjectImmediate(data);
    EXPECT_EQ(collider.GetShape(), nullptr);
    EXPECT_FALSE(Logged("height field is still used by shapes"));
}

// (Index 1 is the physics manager's own first material, so no physic material
// of the data gets it; the hole it would make is tested on the kit.)
TEST_F(TerrainColliderTest, TheDefaultPhysicMaterialGivesTheHighBitsOfTheHitMaterial)
{
    for (uint16_t index : {uint16_t(5), uint16_t(130)})
    {
        TakeMaterialsBelow(index);
        PhysicMaterial& material = Make<PhysicMaterial>();
        material.SetName("Ground");
        const std::string name = "ground" + std::to_string(index) + ".assets";
        TerrainData* data = LoadHills(name.c_str(), &material);
        DestroyObjectImmediate(&material);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->GetHeightmap().GetMaterialIndex(), index);
        TerrainCollider& collider = MakeCollider(Vector3f(0, 0, 0), data);
        ASSERT_NE(collider.GetShape(), nullptr);
        PhysicsKitRaycastHit hit;
        ASSERT_TRUE(CastDown(700, 300, hit)) << index;
        // 130: high bits 128 with the samples' 2; 5: no high bits.
        EXPECT_EQ(hit.materialIndex, index);
        collider.Cleanup();
    }
}

// A default physic material of index 1 is the hole material: rays and bodies
// pass the whole terrain. Index 129 carries the same low bits under high bit
// 128 and stays solid. (Slot 1 belongs to the physics manager's frictionless
// material, given up here so that the terrain's material can take it.)
TEST_F(TerrainColliderTest, ADefaultPhysicMaterialOfTheHoleIndexLetsRaysAndBodiesThrough)
{
    PhysicsKitScene& scene = *GetMainPhysicsScene();
    PhysicsKitMaterial* managers = scene.GetMaterialFromIndex(1);
    ASSERT_NE(managers, nullptr);
    scene.ReleaseMaterial(*managers);
    struct Case
    {
        uint16_t index;
        bool hole;
    };
    for (const Case& c : {Case{1, true}, Case{129, false}})
    {
        SCOPED_TRACE(c.index);
        TakeMaterialsBelow(c.index);
        PhysicMaterial& material = Make<PhysicMaterial>();
        material.SetName("Ground");
        const std::string name = "holes" + std::to_string(c.index) + ".assets";
        TerrainData* data = LoadHills(name.c_str(), &material);
        DestroyObjectImmediate(&material);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->GetHeightmap().GetMaterialIndex(), c.index);
        TerrainCollider& collider = MakeCollider(Vector3f(0, 0, 0), data);
        ASSERT_NE(collider.GetShape(), nullptr);
        PhysicsKitRaycastHit hit;
        EXPECT_EQ(CastDown(700, 300, hit), !c.hole);
        EXPECT_EQ(CastDown(1900, 900, hit), !c.hole);

        // A ball dropped a little above the ground.
        const float ground = data->GetHeightmap().GetInterpolatedHeight(700.0F / 2000.0F, 300.0F / 1000.0F);
        PhysicsKitActor* ball = DropBall(Vector3f(700, ground + 2.0F, 300), 60);
        ASSERT_NE(ball, nullptr);
        const float y = ball->GetGlobalPose().position.y;
        if (c.hole)
            EXPECT_LT(y, ground - 5.0F) << "fell through";
        else
            EXPECT_GT(y, ground) << "held by the surface";
        scene.ReleaseActor(*ball);
        collider.Cleanup();
    }
}

TEST_F(TerrainColliderTest, TreesWithCapsulePrefabsGetUprightCapsulesOnStaticActors)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    GameObject& prefab = MakeTreePrefab(0.5F, 1.0F, Vector3f(1, 2, 3), 5);
    GameObject& bare = MakeGameObject("Bush", false);
    m_Objects.push_back(&bare);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetTreePrototypes().resize(2);
    trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&prefab);
    trees.GetTreePrototypes()[1].prefab = PPtr<GameObject>(&bare);
    TreeInstance skipped = Tree(0.1F, 0.1F, 1, 1);
    skipped.index = 1;
    trees.GetInstances() = {Tree(0.25F, 0.5F, 1, 1), skipped, Tree(0.75F, 0.25F, -2, 6)};
    trees.RecalculateTreePositions();

    TerrainCollider& withoutTrees = MakeCollider(Vector3f(10, 0, 20), data, false);
    ASSERT_NE(withoutTrees.GetShape(), nullptr);
    EXPECT_TRUE(withoutTrees.GetTreeShapes().empty());
    withoutTrees.Cleanup();

    TerrainCollider& collider = MakeCollider(Vector3f(10, 0, 20), data);
    ASSERT_EQ(collider.GetTreeShapes().size(), 2u);
    const Vector3f size = data->GetHeightmap().GetSize();
    const std::vector<TreeInstance>& placed = trees.GetInstances();
    // Height 1 with radius 0.5 leaves nothing between the caps.
    PhysicsKitShape& first = *collider.GetTreeShapes()[0];
    EXPECT_EQ(first.GetType(), kKitShapeCapsule);
    EXPECT_FLOAT_EQ(first.GetRadius(), 0.5F);
    EXPECT_FLOAT_EQ(first.GetHeight(), 1e-5F);
    EXPECT_EQ(first.GetGroup(), 5);
    EXPECT_EQ(first.userData, &collider);
    EXPECT_EQ(first.GetGlobalPose().rotation, Quaternionf()) << "upright whatever the prefab's direction";
    const Vector3f firstAt(10 + 0.25F * size.x + 1, placed[0].position.y * size.y + 2, 20 + 0.5F * size.z + 3);
    EXPECT_LT(Magnitude(first.GetGlobalPose().position - firstAt), 1e-3F);
    // Width scale -2: twice the radius, the centre offset turned round in x and z.
    PhysicsKitShape& second = *collider.GetTreeShapes()[1];
    EXPECT_FLOAT_EQ(second.GetRadius(), 1.0F);
    EXPECT_FLOAT_EQ(second.GetHeight(), 6.0F - 2.0F);
    const Vector3f secondAt(10 + 0.75F * size.x - 2, placed[2].position.y * size.y + 2 * 6, 20 + 0.25F * size.z - 6);
    EXPECT_LT(Magnitude(second.GetGlobalPose().position - secondAt), 1e-3F);

    // The capsule stops a ray sideways before it reaches anything else.
    const PhysicsKitRay across{firstAt - Vector3f(50, 0, 0), Vector3f(1, 0, 0)};
    PhysicsKitRaycastHit hit;
    ASSERT_NE(GetMainPhysicsScene()->RaycastClosestShape(across, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_EQ(hit.shape, &first);
    EXPECT_NEAR(hit.worldImpact.x, firstAt.x - 0.5F, 1e-3F);

    // Cleanup takes the trees with the field.
    collider.Cleanup();
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    EXPECT_EQ(GetMainPhysicsScene()->RaycastClosestShape(across, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
}

// At shutdown objects are deleted without being deactivated first: the tree
// actors must go with the collider, not stay in the scene pointing at it.
TEST_F(TerrainColliderTest, DeletingAColliderWithoutDeactivatingItReleasesItsTreeActors)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    GameObject& prefab = MakeTreePrefab(0.5F, 4.0F, Vector3f(0, 0, 0));
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetTreePrototypes().resize(1);
    trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&prefab);
    trees.GetInstances() = {Tree(0.25F, 0.5F, 1, 1), Tree(0.75F, 0.25F, 1, 1)};
    trees.RecalculateTreePositions();
    PhysicsKitScene& scene = *GetMainPhysicsScene();
    const uint32_t actorsBefore = scene.GetActorCount();

    TerrainCollider& collider = MakeCollider(Vector3f(0, 0, 0), data);
    ASSERT_EQ(collider.GetTreeShapes().size(), 2u);
    const Vector3f size = data->GetHeightmap().GetSize();
    const Vector3f firstAt(0.25F * size.x, trees.GetInstances()[0].position.y * size.y + 2, 0.5F * size.z);
    const PhysicsKitRay across{firstAt - Vector3f(50, 0, 0), Vector3f(1, 0, 0)};
    PhysicsKitRaycastHit hit;
    ASSERT_NE(scene.RaycastClosestShape(across, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);

    GameObject& gameObject = collider.GetGameObject();
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &gameObject));
    DeleteGameObjectWithComponents(gameObject);
    EXPECT_EQ(scene.GetActorCount(), actorsBefore);
    EXPECT_EQ(scene.RaycastClosestShape(across, kKitAllShapes, hit, ~0U, 100.0F, ~0U), nullptr);
    EXPECT_TRUE(data->GetHeightmap().GetColliders().empty());
}

// A tree the kit refuses (a height scale so large that the capsule's length
// is no finite number, as a damaged record gives; a scale that is itself not
// finite is removed by the data's validation) ends the tree colliders: the
// ones made before it go too, the height field stays, and the collider says
// why once.
TEST_F(TerrainColliderTest, ATreeTheKitRefusesReleasesEveryTreeColliderAndKeepsTheField)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    GameObject& prefab = MakeTreePrefab(0.5F, 4.0F, Vector3f(0, 0, 0));
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetTreePrototypes().resize(1);
    trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&prefab);
    trees.GetInstances() = {Tree(0.25F, 0.5F, 1, 1), Tree(0.5F, 0.5F, 1, 1), Tree(0.75F, 0.5F, 1, 1e38F),
                            Tree(0.8F, 0.8F, 1, 1)};
    trees.RecalculateTreePositions();
    ASSERT_EQ(trees.GetInstances().size(), 4u);
    m_Log.Clear();
    TerrainCollider& collider = MakeCollider(Vector3f(0, 0, 0), data);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    int said = 0;
    for (const TestSupport::LoggedEntry& entry : m_Log.Entries())
    {
        if (entry.message.find("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?") ==
            std::string::npos)
            continue;
        ++said;
        EXPECT_EQ(entry.instanceId, collider.GetInstanceID());
    }
    EXPECT_EQ(said, 1);

    // Nothing of the first two trees is left to stop a ray; the ground still answers.
    const Vector3f size = data->GetHeightmap().GetSize();
    const float firstY = trees.GetInstances()[0].position.y * size.y + 1.0F;
    const PhysicsKitRay across{Vector3f(0.25F * size.x - 50, firstY, 0.5F * size.z), Vector3f(1, 0, 0)};
    PhysicsKitRaycastHit hit;
    const PhysicsKitShape* struck = GetMainPhysicsScene()->RaycastClosestShape(across, kKitAllShapes, hit, ~0U, 100.0F, ~0U);
    EXPECT_TRUE(struck == nullptr || struck == collider.GetShape());
    ASSERT_TRUE(CastDown(0.5F * size.x, 0.5F * size.z, hit));
    EXPECT_EQ(hit.shape, collider.GetShape());

    // Mended data builds them all again.
    trees.GetInstances()[2].heightScale = 1.0F;
    collider.Create(nullptr);
    EXPECT_EQ(collider.GetTreeShapes().size(), 4u);
}

TEST_F(TerrainColliderTest, TheColliderReadsItsTerrainDataFromTheFileAndDescribesItsFields)
{
    // The collider at path 2 of the same file: its game object (none), trigger
    // and enabled flags, padding, the terrain data at path 1, no tree colliders.
    TerrainBodyBytes body;
    body.Reference(0, 0);
    body.Put<uint8_t>(0);
    body.Put<uint8_t>(1);
    body.Align();
    body.Reference(0, 1);
    body.Put<uint8_t>(0);
    SerializedFileWriter writer;
    writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(Hills()));
    writer.AddObject(2, TerrainCollider::kClassID, body.bytes);
    ASSERT_TRUE(writer.WriteFile(m_Folder.File("scene.assets")));
    auto* collider = dynamic_cast<TerrainCollider*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId("scene.assets", 2)));
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetTerrainData(), m_Files->InstanceIdFromPathAndPathId("scene.assets", 1));
    EXPECT_FALSE(collider->GetCreateTreeColliders());
    EXPECT_TRUE(collider->GetEnabled());

    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, collider, static_cast<int32_t>(sizeof(TerrainCollider)));
    collider->BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "TerrainCollider");
    ASSERT_GE(root.m_Children.size(), 2u);
    const TypeTree& data = *std::prev(root.m_Children.end(), 2);
    const TypeTree& trees = root.m_Children.back();
    EXPECT_EQ(std::string(data.m_Name.c_str()), "m_TerrainData");
    EXPECT_EQ(std::string(data.m_Type.c_str()), "PPtr<TerrainData>");
    EXPECT_EQ(std::string(trees.m_Name.c_str()), "m_CreateTreeColliders");
    EXPECT_EQ(std::string(trees.m_Type.c_str()), "bool");
    DestroyObjectImmediate(collider);
}

TEST_F(TerrainColliderTest, ABallDroppedOnTheTerrainComesToRestOnItsSurface)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    TerrainCollider& collider = MakeCollider(Vector3f(100, 0, 100), data);
    ASSERT_NE(collider.GetShape(), nullptr);
    const float u = (3 + 0.7F) / 16.0F, v = (9 + 0.2F) / 16.0F;
    const float ground = data->GetHeightmap().GetInterpolatedHeight(u, v);
    PhysicsKitActor* ball = DropBall(Vector3f(100 + 2000 * u, ground + 5.0F, 100 + 1000 * v), 180);
    ASSERT_NE(ball, nullptr);
    // The slope is gentle enough here that the ball sits within a few cells of where it fell.
    const Vector3f at = ball->GetGlobalPose().position;
    const float below = data->GetHeightmap().GetInterpolatedHeight((at.x - 100) / 2000, (at.z - 100) / 1000);
    EXPECT_GT(at.y, below);
    EXPECT_LT(at.y - below, 1.0F) << "resting on the surface, not falling through it";
    GetMainPhysicsScene()->ReleaseActor(*ball);
}

namespace
{
Object* gTerrainColliderLogVictim = nullptr;
}

// A collider that cannot make its tree colliders says so while the height
// field is rebuilt; a script receiving that may destroy another collider
// over the same data, which is then not rebuilt.
TEST_F(TerrainColliderTest, AColliderDestroyedByALogOfTheRebuildOfAnotherIsLeft)
{
    TerrainData* data = LoadHills();
    ASSERT_NE(data, nullptr);
    GameObject& prefab = MakeTreePrefab(0.5F, 4.0F, Vector3f(0, 0, 0));
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetTreePrototypes().resize(1);
    trees.GetTreePrototypes()[0].prefab = PPtr<GameObject>(&prefab);
    trees.GetInstances() = {Tree(0.75F, 0.5F, INFINITY, 1)};
    TerrainCollider& first = MakeCollider(Vector3f(0, 0, 0), data);
    TerrainCollider& second = MakeCollider(Vector3f(0, 0, 0), data);
    ASSERT_EQ(data->GetHeightmap().GetColliders(), (std::vector<Collider*>{&first, &second}));
    const InstanceID secondId = second.GetInstanceID();
    struct CallbackGuard
    {
        ~CallbackGuard()
        {
            SetScriptLogCallback(nullptr, false);
            gTerrainColliderLogVictim = nullptr;
        }
    } guard;
    gTerrainColliderLogVictim = &second;
    SetScriptLogCallback(
        [](const char* message, const char*, LogKind) {
            Object* victim = gTerrainColliderLogVictim;
            if (victim == nullptr || std::string(message).find("Could not create tree colliders") == std::string::npos)
                return;
            gTerrainColliderLogVictim = nullptr;
            DestroyObjectImmediate(victim);
        },
        false);
    m_Log.Clear();
    data->AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(FindLiveObject(secondId), nullptr);
    EXPECT_NE(first.GetShape(), nullptr);
    EXPECT_EQ(data->GetHeightmap().GetColliders(), std::vector<Collider*>{&first});
}
