// The tree component: the wind of the scene's wind zones handed to its mesh
// renderer as "_Wind" in the tree's own space when a camera's cull tells it
// that the renderer is about to draw.
#include <cmath>
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Particles/WindZone.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/Tests/TerrainSceneSupport.h"

namespace
{
class TreeTest : public TerrainSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TerrainSceneTest::RegisterExtraClassCallbacks();
        WindZone::RegisterClassCallbacks();
        Tree::RegisterClassCallbacks();
    }
    // A tree object with a mesh renderer in the culling scene, in front of the camera.
    MeshRenderer& MakeTree(const Vector3f& rotation, const Vector3f& scale)
    {
        GameObject& gameObject = MakeGameObject("Tree", false);
        Transform& transform = TransformOf(gameObject);
        transform.SetLocalPosition(Vector3f(0, 0, 10));
        transform.SetLocalRotation(QuaternionFromEuler(rotation));
        transform.SetLocalScale(scale);
        MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
        m_Tree = &AddComponent<Tree>(gameObject);
        gameObject.Activate();
        m_MadeObjects.push_back(&gameObject);
        renderer.SetSceneHandle(GetCullingScene().AddRenderer(&renderer));
        UpdateAllRenderers();
        return renderer;
    }
    WindZone& MakeZone(const Vector3f& rotation)
    {
        GameObject& gameObject = MakeGameObject("Wind", false);
        TransformOf(gameObject).SetLocalRotation(QuaternionFromEuler(rotation));
        WindZone& zone = AddComponent<WindZone>(gameObject);
        zone.m_WindTurbulence = 0.25F;
        zone.m_WindPulseMagnitude = 0.0F;
        gameObject.Activate();
        m_MadeObjects.push_back(&gameObject);
        return zone;
    }
    static std::array<float, 4> Wind(const MeshRenderer& renderer)
    {
        const RendererPropertyBlock* block = renderer.GetPropertyBlock();
        const float* wind = block != nullptr ? block->FindVector(FastPropertyName("_Wind")) : nullptr;
        if (wind == nullptr)
            return {-1, -1, -1, -1};
        return {wind[0], wind[1], wind[2], wind[3]};
    }
    void TearDown() override
    {
        GetCullingScene().ClearGlobalIntermediateRenderers();
        TerrainSceneTest::TearDown();
    }
    Tree* m_Tree = nullptr;
};
} // namespace

TEST_F(TreeTest, WithoutWindTheTreeGetsZeroWindAndLosesItsOtherProperties)
{
    MeshRenderer& renderer = MakeTree(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(m_Tree->GetMessageInterestMask(), 16u);
    const float colour[4] = {1, 2, 3, 4};
    renderer.GetOrCreatePropertyBlock().AddVector(FastPropertyName("_TreeColor"), colour);
    renderer.UpdatePropertyBlockHash();
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    Cull(camera);
    EXPECT_EQ(Wind(renderer), (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_EQ(renderer.GetPropertyBlock()->FindVector(FastPropertyName("_TreeColor")), nullptr);
    EXPECT_EQ(renderer.GetPropertyBlock()->GetEntries().size(), 1u);
    EXPECT_EQ(renderer.GetPropertyBlockHash(), BaseRenderer::HashPropertyBlock(renderer.GetPropertyBlock()));
}

TEST_F(TreeTest, TheCullHandsARotatedTreeTheWindInItsOwnSpaceWithoutScale)
{
    // The zone blows along its forward axis turned to +x; the tree is turned
    // a quarter about y, so +x in the world is +z for it, whatever its scale.
    MakeZone(Vector3f(0, 1.5707964F, 0));
    const float halfTurn = 1.5707964F;
    MeshRenderer& renderer = MakeTree(Vector3f(0, halfTurn, 0), Vector3f(3, 0.5F, 2));
    Camera& camera = MakeCamera(Vector3f(0, 0, 0));
    Cull(camera);
    AABB bounds;
    renderer.GetWorldBounds(bounds);
    const Vector4f world = ComputeWindForBounds(GetActiveWindZones(), bounds);
    ASSERT_GT(world.x, 0.5F);
    const std::array<float, 4> wind = Wind(renderer);
    EXPECT_NEAR(wind[0], -world.z, 1e-4F);
    EXPECT_NEAR(wind[1], world.y, 1e-4F);
    EXPECT_NEAR(wind[2], world.x, 1e-4F);
    EXPECT_FLOAT_EQ(wind[3], world.w);
    EXPECT_NEAR(std::sqrt(wind[0] * wind[0] + wind[1] * wind[1] + wind[2] * wind[2]),
                std::sqrt(world.x * world.x + world.y * world.y + world.z * world.z), 1e-4F);
}

TEST_F(TreeTest, ATreeWithoutAMeshRendererDoesNothing)
{
    GameObject& gameObject = MakeGameObject("Bare", true);
    m_MadeObjects.push_back(&gameObject);
    Tree& tree = AddComponent<Tree>(gameObject);
    tree.OnWillRenderObject();
    EXPECT_TRUE(m_Log.Messages().empty());
}
