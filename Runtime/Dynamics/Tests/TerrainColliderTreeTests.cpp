// A terrain collider's shapes over a stand-in terrain: a tree the kit refuses
// ends the trees, a place or a shape the kit refuses is said once, and a log
// handler that destroys the collider at any of these leaves nothing of it
// touched.
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/NullTerrainManager.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/Dynamics/Tests/PhysicsTestFixture.h"

namespace
{
// One terrain data (any object stands for it) over a flat 2 x 2 height field,
// with the trees the test gives it.
class TreeTestTerrain final : public NullTerrainManager
{
public:
    TreeTestTerrain(Object& data, std::vector<TerrainTreeCollision> trees) : m_Data(&data), m_Trees(std::move(trees))
    {
        const PhysicsKitHeightFieldSample samples[4] = {};
        PhysicsKitHeightFieldDesc desc;
        desc.rows = 2;
        desc.columns = 2;
        desc.samples = samples;
        m_Field = GetPhysicsSDK()->CreateHeightField(desc);
        m_Previous = ITerrainManager::Get();
        ITerrainManager::Set(this);
    }
    ~TreeTestTerrain() override
    {
        ITerrainManager::Set(m_Previous);
        if (m_Field != nullptr)
            GetPhysicsSDK()->ReleaseHeightField(*m_Field);
    }

    // The collider only hands the heightmap back: a tag stands for it.
    Heightmap* QueryHeightmap(Object* object) override
    {
        return object == m_Data ? reinterpret_cast<Heightmap*>(&m_Tag) : nullptr;
    }
    void QueryTreeCollisions(Object* object, std::vector<TerrainTreeCollision>& trees) override
    {
        trees = object == m_Data ? m_Trees : std::vector<TerrainTreeCollision>();
    }
    PhysicsKitHeightField* QueryHeightField(Heightmap&) override { return m_Field; }
    Vector3f QueryHeightmapSize(Heightmap&) override { return Vector3f(100.0F, 10.0F, 100.0F); }

private:
    Object* m_Data;
    std::vector<TerrainTreeCollision> m_Trees;
    PhysicsKitHeightField* m_Field = nullptr;
    ITerrainManager* m_Previous = nullptr;
    char m_Tag = 0;
};

TerrainTreeCollision TreeTestTree(const GameObject& prefab, float x, float widthScale)
{
    TerrainTreeCollision tree;
    tree.prefab = prefab.GetInstanceID();
    tree.position = Vector3f(x, 0.0F, 0.5F);
    tree.widthScale = widthScale;
    tree.heightScale = 1.0F;
    return tree;
}

class TerrainColliderTreeTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        TerrainCollider::RegisterClassCallbacks();
        PhysicsTest::SetUp();
    }
};
} // namespace

TEST_F(TerrainColliderTreeTest, ATerrainColliderALogHandlerDestroysAtARefusedTreeIsNotTouchedAgain)
{
    GameObject& prefab = MakeGameObject("Tree", false);
    AddComponent<CapsuleCollider>(prefab);
    PhysicMaterial& data = Make<PhysicMaterial>();
    // The third tree's endless width is refused by the kit; the two before it were made.
    TreeTestTerrain terrain(data, {TreeTestTree(prefab, 0.25F, 1.0F), TreeTestTree(prefab, 0.5F, 1.0F),
                                   TreeTestTree(prefab, 0.75F, INFINITY)});
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"at the collider's message", "Could not create tree colliders"},
        {"at the kit's message", "invalid actor description"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& ground = MakeObject("Terrain");
        TerrainCollider& collider = AddComponent<TerrainCollider>(ground);
        collider.SetCreateTreeColliders(true);
        const InstanceID id = collider.GetInstanceID();
        {
            TestSupport::LogReaction reaction(kLogKindError, c.text,
                                              [&collider] { DestroyObjectImmediate(&collider); });
            collider.SetTerrainData(data.GetInstanceID());
            EXPECT_TRUE(reaction.Ran());
        }
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        EXPECT_EQ(MainScene().GetActorCount(), 0u) << "neither the field nor a tree is left";
        DestroyObjectImmediate(&ground);
    }
    // Undisturbed, the refusal is said once and takes the trees made before it.
    GameObject& ground = MakeObject("Terrain");
    TerrainCollider& collider = AddComponent<TerrainCollider>(ground);
    collider.SetCreateTreeColliders(true);
    m_Log.Clear();
    collider.SetTerrainData(data.GetInstanceID());
    EXPECT_NE(collider.GetShape(), nullptr);
    EXPECT_TRUE(collider.GetTreeShapes().empty());
    EXPECT_EQ(CountLogged("Could not create tree colliders"), 1);
    EXPECT_EQ(MainScene().GetActorCount(), 1u);
    DestroyObjectImmediate(&ground);
    DestroyObjectImmediate(&prefab);
}

// The kit refuses a height field's place past the float range (10 along z
// under a scale of 3e38) and a height field on a body, and says so; the
// handler may destroy the collider or its game object there: as the shape is
// made, and as a new parent makes it again.
TEST_F(TerrainColliderTreeTest, ATerrainColliderALogHandlerDestroysAtARefusedPlaceOrShapeIsNotTouchedAgain)
{
    PhysicMaterial& data = Make<PhysicMaterial>();
    TreeTestTerrain terrain(data, {});
    const struct
    {
        const char* name;
        const char* message;
        bool farParent;
        bool bodyParent;
        bool reparented;
    } ways[] = {
        {"made past the float range", "actor pose is not valid", true, false, false},
        {"made below a body", "invalid shape description", false, true, false},
        {"moved below a body", "invalid shape description", false, true, true},
    };
    for (const bool wholeObject : {false, true})
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE(std::string(way.name) + (wholeObject ? ", game object destroyed" : ", collider destroyed"));
            GameObject& parent = MakeObject("Holder");
            if (way.farParent)
                TransformOf(parent).SetLocalScale(Vector3f(1, 1, 3e38F));
            if (way.bodyParent)
                AddComponent<Rigidbody>(parent);
            GameObject& ground = MakeObject("Terrain", Vector3f(0, 0, 0), way.reparented ? nullptr : &parent);
            TransformOf(ground).SetLocalPosition(Vector3f(0, 0, 10));
            TerrainCollider& collider = AddComponent<TerrainCollider>(ground);
            collider.SetCreateTreeColliders(false);
            if (way.reparented)
            {
                collider.SetTerrainData(data.GetInstanceID());
                ASSERT_NE(collider.GetShape(), nullptr);
            }
            const InstanceID groundId = ground.GetInstanceID();
            const InstanceID colliderId = collider.GetInstanceID();
            m_Log.Clear();
            {
                TestSupport::LogReaction reaction(kLogKindError, way.message, [&] {
                    if (wholeObject)
                        DestroyObjectImmediate(&ground);
                    else
                        DestroyObjectImmediate(&collider);
                });
                if (way.reparented)
                    TransformOf(ground).SetParent(&TransformOf(parent));
                else
                    collider.SetTerrainData(data.GetInstanceID());
                EXPECT_TRUE(reaction.Ran());
            }
            EXPECT_EQ(CountLogged(way.message), 1);
            EXPECT_EQ(ObjectFromInstanceId(colliderId), nullptr) << "the handler destroyed the collider";
            EXPECT_EQ(ObjectFromInstanceId(groundId) == nullptr, wholeObject);
            CallModuleLoopHook(GetModuleLoopHooks().physicsFixedStep);
            DestroyObjectImmediate(&parent);
        }
    }
    // Undisturbed, a refused place is said once.
    GameObject& parent = MakeObject("Holder");
    TransformOf(parent).SetLocalScale(Vector3f(1, 1, 3e38F));
    GameObject& ground = MakeObject("Terrain", Vector3f(0, 0, 0), &parent);
    TransformOf(ground).SetLocalPosition(Vector3f(0, 0, 10));
    TerrainCollider& collider = AddComponent<TerrainCollider>(ground);
    collider.SetCreateTreeColliders(false);
    m_Log.Clear();
    collider.SetTerrainData(data.GetInstanceID());
    EXPECT_EQ(CountLogged("actor pose is not valid"), 1);
    DestroyObjectImmediate(&parent);
}
