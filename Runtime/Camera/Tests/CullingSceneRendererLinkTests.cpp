// Renderers reach the real culling scene through the link the scene
// installs: the queue drain adds, refreshes and removes their nodes.
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"

namespace
{
using RendererLinkTest = CameraSceneTest;

TEST_F(RendererLinkTest, TheSceneInstallsItselfForRenderersWhileItExists)
{
    ASSERT_NE(GetCullingScenePtr(), nullptr);
    EXPECT_NE(GetRendererScene(), nullptr);
}

TEST_F(RendererLinkTest, TheDrainAddsRefreshesAndRemovesNodes)
{
    MeshRenderer& renderer = MakeRenderer("R", Vector3f(3, 0, 0), 4);
    CullingScene& scene = GetCullingScene();
    EXPECT_EQ(scene.GetNodeCount(), 0) << "activation waits for the drain";
    UpdateAllRenderers();
    ASSERT_EQ(scene.GetNodeCount(), 1);
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
    EXPECT_EQ(scene.GetNode(0).renderer, &renderer);
    EXPECT_EQ(scene.GetNode(0).layer, 4u);
    EXPECT_EQ(scene.GetBounds(0).GetCenter(), Vector3f(3, 0, 0));

    // A move lists the node for new bounds; the next cull refreshes them.
    TransformOf(renderer.GetGameObject()).SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(scene.GetNode(0).needsBoundsUpdate, 1);
    renderer.GetGameObject().SetLayer(6);
    EXPECT_EQ(scene.GetNode(0).layer, 6u);
    renderer.SetUpdateQueued(true);
    UpdateAllRenderers();
    EXPECT_EQ(scene.GetNode(0).needsBoundsUpdate, 0);
    EXPECT_EQ(scene.GetBounds(0).GetCenter(), Vector3f(5, 0, 0));

    renderer.SetEnabled(false);
    EXPECT_EQ(scene.GetNodeCount(), 0);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    renderer.SetEnabled(true);
    UpdateAllRenderers();
    EXPECT_EQ(scene.GetNodeCount(), 1);
}
TEST_F(RendererLinkTest, RenderersLeaveAFinishedSceneWithoutHandles)
{
    MeshRenderer& renderer = MakeRenderer("R", Vector3f(0, 0, 0));
    UpdateAllRenderers();
    ASSERT_EQ(renderer.GetSceneHandle(), 0);
    DestroyCullingScene();
    EXPECT_EQ(GetRendererScene(), nullptr);
    EXPECT_EQ(renderer.GetSceneHandle(), -1);
    CreateCullingScene();
    renderer.SetUpdateQueued(true);
    UpdateAllRenderers();
    EXPECT_EQ(GetCullingScene().GetNodeCount(), 1);
    EXPECT_EQ(renderer.GetSceneHandle(), 0);
}

// A renderer destroyed while the scene was iterated, with no camera since to
// flush its node, is not written to when the scene finishes.
TEST_F(RendererLinkTest, AFinishedSceneLeavesARendererFreedWhileIteratedAlone)
{
    MeshRenderer& kept = MakeRenderer("Kept", Vector3f(0, 0, 0));
    MeshRenderer& freed = MakeRenderer("Freed", Vector3f(1, 0, 0));
    UpdateAllRenderers();
    CullingScene& scene = GetCullingScene();
    ASSERT_EQ(scene.GetNodeCount(), 2);
    scene.SetIterating(true);
    DestroyObjectImmediate(&freed);
    scene.SetIterating(false);
    ASSERT_EQ(scene.GetPendingRemovals().size(), 1u);
    DestroyCullingScene();
    EXPECT_EQ(kept.GetSceneHandle(), -1);
    CreateCullingScene();
    kept.SetUpdateQueued(true);
    UpdateAllRenderers();
    EXPECT_EQ(GetCullingScene().GetNodeCount(), 1);
    EXPECT_EQ(kept.GetSceneHandle(), 0);
}
} // namespace
