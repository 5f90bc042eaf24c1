// Sprite renderers log while they are culled or batched (a sprite without
// finite bounds as the culling scene refreshes its bounds, a sprite
// reference naming an object of another class as the batcher resolves it),
// and a script log handler may destroy renderers right there.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
class SpriteCullingLogHandlerTest : public CameraSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraSceneTest::RegisterExtraClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        Sprite::RegisterClassCallbacks();
        SpriteRenderer::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        DeleteMadeObjects();
        TestSupport::DestroyAllObjectsOfClasses({Sprite::kClassID, Texture2D::kClassID});
        CameraSceneTest::TearDown();
    }

    // A unit quad over a 100 x 100 pixel rectangle; pixels to units 0 gives
    // it no finite bounds.
    Sprite& MakeSprite(float pixelsToUnits)
    {
        Sprite& sprite = Make<Sprite>();
        sprite.SetRect(Rectf(0, 0, 100, 100));
        sprite.SetPixelsToUnits(pixelsToUnits);
        SpriteRenderData& data = sprite.GetRenderData();
        data.vertices = {{Vector3f(-0.5F, -0.5F, 0), Vector2f(0, 0)},
                         {Vector3f(-0.5F, 0.5F, 0), Vector2f(0, 1)},
                         {Vector3f(0.5F, 0.5F, 0), Vector2f(1, 1)},
                         {Vector3f(0.5F, -0.5F, 0), Vector2f(1, 0)}};
        data.indices = {0, 1, 2, 0, 2, 3};
        return sprite;
    }
    // An active sprite renderer at x, in the culling scene.
    SpriteRenderer& SpriteObject(const char* name, Sprite& sprite, float x)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        TransformOf(gameObject).SetLocalPosition(Vector3f(x, 0, 0));
        SpriteRenderer& renderer = AddComponent<SpriteRenderer>(gameObject);
        renderer.SetSprite(sprite.GetInstanceID());
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        AddToScene(renderer);
        return renderer;
    }
    // The handler's victim is deleted by the handler, not by the tear-down.
    void DestroyMade(GameObject& gameObject)
    {
        m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &gameObject));
        DestroyObjectImmediate(&gameObject);
    }
};

TEST_F(SpriteCullingLogHandlerTest, ARendererDestroyedByTheHandlerOfItsBoundsErrorLeavesTheCullSound)
{
    const bool destroyGameObject[] = {true, false};
    for (const bool wholeObject : destroyGameObject)
    {
        SCOPED_TRACE(wholeObject ? "the handler destroys the game object" : "the handler destroys the renderer");
        Sprite& good = MakeSprite(100.0F);
        Sprite& unbounded = MakeSprite(0.0F);
        Sprite& larger = MakeSprite(25.0F);
        SpriteRenderer& doomed = SpriteObject("Doomed", good, 0.0F);
        SpriteRenderer& other = SpriteObject("Other", good, 1.0F);
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
        const int32_t nodesBefore = GetCullingScene().GetNodeCount();
        // Both refresh at the next cull, the doomed one first.
        doomed.SetSprite(unbounded.GetInstanceID());
        other.SetSprite(larger.GetInstanceID());
        GameObject& doomedObject = doomed.GetGameObject();
        CameraCullOutput output;
        {
            TestSupport::LogReaction handler(kLogKindError, "has no finite bounds", [&] {
                if (wholeObject)
                    DestroyMade(doomedObject);
                else
                    DestroyObjectImmediate(&doomed);
            });
            camera.Cull(output);
            EXPECT_TRUE(handler.Ran());
        }
        EXPECT_TRUE(output.isCulled);
        EXPECT_EQ(GetCullingScene().GetNodeCount(), nodesBefore - 1) << "the destroyed renderer left the scene";
        ASSERT_EQ(output.visibleNodes.size(), 1u);
        EXPECT_EQ(output.visibleNodes[0].renderer, static_cast<BaseRenderer*>(&other));
        ASSERT_GE(other.GetSceneHandle(), 0);
        EXPECT_EQ(GetCullingScene().GetBounds(other.GetSceneHandle()).GetExtent().x, 2.0F)
            << "the refresh went on past the destroyed renderer";
        EXPECT_EQ(GetCullingScene().GetNode(other.GetSceneHandle()).needsBoundsUpdate, 0);
        DeleteMadeObjects();
    }
}

// Entering the scene reads the bounds too: a renderer activated with a
// sprite without finite bounds, destroyed by the handler of that error while
// the renderer update enters it, is neither entered nor touched again.
TEST_F(SpriteCullingLogHandlerTest, ARendererDestroyedByTheHandlerOfItsBoundsErrorAsItEntersTheSceneStaysOut)
{
    Sprite& unbounded = MakeSprite(0.0F);
    Sprite& good = MakeSprite(100.0F);
    GameObject& doomedObject = MakeGameObject("Doomed", false);
    AddComponent<SpriteRenderer>(doomedObject).SetSprite(unbounded.GetInstanceID());
    m_Made.push_back(&doomedObject);
    GameObject& otherObject = MakeGameObject("Other", false);
    SpriteRenderer& other = AddComponent<SpriteRenderer>(otherObject);
    other.SetSprite(good.GetInstanceID());
    m_Made.push_back(&otherObject);
    const int32_t nodesBefore = GetCullingScene().GetNodeCount();
    // The other renderer is queued first and entered last.
    otherObject.Activate();
    doomedObject.Activate();
    {
        TestSupport::LogReaction handler(kLogKindError, "has no finite bounds", [&] { DestroyMade(doomedObject); });
        Renderer::UpdateQueuedRenderers();
        EXPECT_TRUE(handler.Ran());
    }
    EXPECT_EQ(GetCullingScene().GetNodeCount(), nodesBefore + 1) << "only the surviving renderer entered";
    ASSERT_GE(other.GetSceneHandle(), 0);
    EXPECT_EQ(GetCullingScene().GetNode(other.GetSceneHandle()).renderer, static_cast<BaseRenderer*>(&other));
}

TEST_F(SpriteCullingLogHandlerTest, ASpriteRunPassesOverRenderersTheHandlerOfABadSpriteReferenceDestroys)
{
    Sprite& sprite = MakeSprite(100.0F);
    Texture2D& notASprite = Make<Texture2D>();
    SpriteRenderer& first = SpriteObject("First", sprite, 0.0F);
    SpriteRenderer& wrong = SpriteObject("Wrong", sprite, 2.0F);
    SpriteRenderer& doomed = SpriteObject("Doomed", sprite, 4.0F);
    SpriteRenderer& last = SpriteObject("Last", sprite, 6.0F);
    {
        // Logged here already, as the texture properties look for the sprite.
        TestSupport::LogCapture quiet;
        wrong.SetSprite(notASprite.GetInstanceID());
    }
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    BatchRenderer batch;
    for (SpriteRenderer* renderer : {&first, &wrong, &doomed, &last})
    {
        renderer->RefreshTransformAndBounds();
        batch.Add(*renderer, 0, &channels, renderer->GetTransformInfo(), renderer->GetTransformInfo().transformType);
    }
    ASSERT_EQ(batch.GetPendingCount(), 4u);
    GameObject& doomedObject = doomed.GetGameObject();
    m_Device->GetStats().ClearCounters();
    {
        TestSupport::LogCapture quiet;
        TestSupport::LogReaction handler(kLogKindError, "A reference to a Sprite", [&] { DestroyMade(doomedObject); });
        batch.Flush();
        EXPECT_TRUE(handler.Ran());
    }
    const GfxDeviceStats& stats = m_Device->GetStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 2) << "the first and the last sprite";
    EXPECT_EQ(stats.batchedVertices, 8);
}
} // namespace
