// Sprite renderers through the render loop's batcher: a run of sprites
// becomes one dynamic batch drawn in world space, a run of one draws
// through the renderer's own Render under its world matrix.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
ChannelAssigns SpriteChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelColor, kVertexCompColor);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    return channels;
}

class SpriteBatchingTest : public CameraSceneTest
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
        std::vector<Object*> sprites;
        FindAllObjectsOfClass(Sprite::kClassID, &sprites, false);
        for (Object* sprite : sprites)
            DestroyObjectImmediate(sprite);
        CameraSceneTest::TearDown();
    }

    Sprite& UnitSprite()
    {
        Sprite& sprite = Make<Sprite>();
        SpriteRenderData& data = sprite.GetRenderData();
        data.vertices = {{Vector3f(-0.5F, -0.5F, 0), Vector2f(0, 0)},
                         {Vector3f(-0.5F, 0.5F, 0), Vector2f(0, 1)},
                         {Vector3f(0.5F, 0.5F, 0), Vector2f(1, 1)},
                         {Vector3f(0.5F, -0.5F, 0), Vector2f(1, 0)}};
        data.indices = {0, 1, 2, 0, 2, 3};
        return sprite;
    }
    SpriteRenderer& SpriteAt(Sprite& sprite, float x)
    {
        GameObject& gameObject = MakeGameObject("sprite", false);
        TransformOf(gameObject).SetLocalPosition(Vector3f(x, 0, 0));
        SpriteRenderer& renderer = AddComponent<SpriteRenderer>(gameObject);
        renderer.SetSprite(sprite.GetInstanceID());
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        renderer.RefreshTransformAndBounds();
        return renderer;
    }
};

TEST_F(SpriteBatchingTest, ARunOfSpritesIsOneDynamicBatch)
{
    Sprite& sprite = UnitSprite();
    const ChannelAssigns channels = SpriteChannels();
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 3; ++i)
        renderers.push_back(&SpriteAt(sprite, static_cast<float>(i * 10)));
    m_Device->GetStats().ClearCounters();
    BatchRenderer batch;
    for (SpriteRenderer* renderer : renderers)
        batch.Add(*renderer, 0, &channels, renderer->GetTransformInfo(), renderer->GetTransformInfo().transformType);
    EXPECT_EQ(batch.GetPendingCount(), 3u) << "sprites are collected";
    batch.Flush();
    const GfxDeviceStats& stats = m_Device->GetStats();
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.batchedDrawCalls, 3);
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batchedVertices, 12);
    // The chunk holds world positions: the last sprite's far corner.
    const NullDynamicVBO& chunk = m_Device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkVertexCount(), 12u);
    float position[3];
    std::memcpy(position, chunk.GetChunkVertices() + 10 * chunk.GetChunkStride(), 12);
    EXPECT_EQ(position[0], 20.5F);
    EXPECT_EQ(batch.GetFlushedRuns(), 1);
}

TEST_F(SpriteBatchingTest, ARunOfOneDrawsThroughRenderUnderItsWorldMatrix)
{
    Sprite& sprite = UnitSprite();
    const ChannelAssigns channels = SpriteChannels();
    SpriteRenderer& renderer = SpriteAt(sprite, 4.0F);
    m_Device->GetStats().ClearCounters();
    BatchRenderer batch;
    batch.Add(renderer, 0, &channels, renderer.GetTransformInfo(), renderer.GetTransformInfo().transformType);
    batch.Flush();
    const GfxDeviceStats& stats = m_Device->GetStats();
    EXPECT_EQ(stats.batches, 0);
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(m_Device->GetWorldMatrix().Get(0, 3), 4.0F);
    const NullDynamicVBO& chunk = m_Device->GetNullDynamicVBO();
    float position[3];
    std::memcpy(position, chunk.GetChunkVertices() + 2 * chunk.GetChunkStride(), 12);
    EXPECT_EQ(position[0], 0.5F) << "local space";
}
} // namespace
