// Sprite renderers through the render loop's batcher: a run of sprites
// becomes one dynamic batch drawn in world space, a run of one draws
// through the renderer's own Render under its world matrix. A sprite drawn
// for one frame through a sprite intermediate renderer.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/BatchRenderer.h"
#include "Runtime/Camera/SpriteIntermediateRenderer.h"
#include "Runtime/Camera/Tests/CameraTestSupport.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"

namespace
{
// The three channels the sprite vertices are read through. Each test keeps the result in a local
// that outlives its flush or render.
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
        // The made game objects and their renderers go before the sprites they refer to. The sweep
        // gathers the remaining sprites first, so that destroying one does not disturb the search.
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
        // A quad of side 1 around the origin. The tests count on this order: vertex 2 is the
        // corner at (0.5, 0.5).
        data.vertices = {{Vector3f(-0.5F, -0.5F, 0), Vector2f(0, 0)},
                         {Vector3f(-0.5F, 0.5F, 0), Vector2f(0, 1)},
                         {Vector3f(0.5F, 0.5F, 0), Vector2f(1, 1)},
                         {Vector3f(0.5F, -0.5F, 0), Vector2f(1, 0)}};
        data.indices = {0, 1, 2, 0, 2, 3};
        return sprite;
    }
    // The object is made inactive and activated only once its position and sprite are set. It goes
    // into m_Made, so the tear-down deletes it.
    SpriteRenderer& SpriteAt(Sprite& sprite, float x)
    {
        GameObject& gameObject = MakeGameObject("sprite", false);
        TransformOf(gameObject).SetLocalPosition(Vector3f(x, 0, 0));
        SpriteRenderer& renderer = AddComponent<SpriteRenderer>(gameObject);
        renderer.SetSprite(sprite.GetInstanceID());
        m_Made.push_back(&gameObject);
        gameObject.Activate();
        // No cull runs in these tests to bring the transform info up to date, and batch.Add is
        // handed that info as it stands.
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
    // Cleared after the setup, so that the counts below come from the batch alone.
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
    // Three quads of 4 vertices each, sent in one draw call.
    EXPECT_EQ(stats.batchedVertices, 12);
    // The chunk holds world positions: the last sprite's far corner.
    const NullDynamicVBO& chunk = m_Device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkVertexCount(), 12u);
    float position[3];
    // Vertex 10 is 2 * 4 + 2, so vertex 2 of the third sprite. That sprite stands at x = 20 and
    // the corner at 0.5, which gives 20.5. The 12 bytes are the three position floats at the start
    // of the vertex.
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
    // Vertex 2 of the only quad. Its x stays 0.5 where a batched vertex would hold 4.5; the world
    // matrix carries the 4.
    std::memcpy(position, chunk.GetChunkVertices() + 2 * chunk.GetChunkStride(), 12);
    EXPECT_EQ(position[0], 0.5F) << "local space";
}
TEST_F(SpriteBatchingTest, AnIntermediateSpriteDrawsTintedForOneFrameAndForgetsADestroyedSprite)
{
    Texture2D& texture = Make<Texture2D>();
    ASSERT_TRUE(texture.InitTexture(32, 16, RGBA32, 0, 1));
    Sprite& sprite = UnitSprite();
    sprite.GetRenderData().texture = &texture;
    // The bounds follow this rectangle and not the quad's vertices. At 100 pixels to a unit, 200 x
    // 100 pixels have half sizes 1 and 0.5, which the scale of 2 turns into the extents 2 and 1
    // expected below. The quad alone would give 1 and 1.
    sprite.SetRect(Rectf(0, 0, 200, 100));
    Matrix4x4f matrix = Matrix4x4f::Identity();
    matrix.Get(0, 3) = 5.0F;
    matrix.Get(0, 0) = 2.0F;
    matrix.Get(1, 1) = 2.0F;
    matrix.Get(2, 2) = 2.0F;
    // The pool is reached through a global function, so the test compares with the count it
    // started from.
    const size_t liveBefore = GetSpriteIntermediateRendererPool().GetLiveCount();
    SpriteIntermediateRenderer* renderer =
        SpriteIntermediateRenderer::Create(matrix, &sprite, ColorRGBA(0, 1, 0, 1), PPtr<Material>(), 3, nullptr);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(GetSpriteIntermediateRendererPool().GetLiveCount(), liveBefore + 1) << "from the sprite pool";
    EXPECT_EQ(GetCullingScene().GetGlobalIntermediateRenderers().Size(), 1u);
    EXPECT_EQ(renderer->GetLayer(), 3);
    EXPECT_FALSE(renderer->GetCastShadows());
    EXPECT_EQ(renderer->GetTransformInfo().transformType, 2) << "uniform scale still counts as non-uniform";
    EXPECT_EQ(renderer->GetTransformInfo().worldAABB.GetCenter(), Vector3f(5, 0, 0));
    EXPECT_EQ(renderer->GetTransformInfo().worldAABB.GetExtent(), Vector3f(2, 1, 0.2F));
    const RendererPropertyBlock* block = renderer->GetPropertyBlock();
    ASSERT_NE(block, nullptr);
    // The sprite's texture travels as a property: one word holding its texture id.
    const RendererPropertyBlock::Word* id = block->FindValues(FastPropertyName("_MainTex"), 1, 1);
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(*id, texture.GetTextureID().m_ID);
    EXPECT_NE(renderer->GetPropertyBlockHash(), 0u);

    const ChannelAssigns channels = SpriteChannels();
    m_Device->GetStats().ClearCounters();
    renderer->Render(0, channels);
    EXPECT_EQ(m_Device->GetStats().drawCalls, 1);
    const NullDynamicVBO& chunk = m_Device->GetNullDynamicVBO();
    ASSERT_EQ(chunk.GetChunkVertexCount(), 4u);
    uint32_t color = 0;
    // The colour follows the 12 bytes of position, packed into 4 bytes; green (0, 1, 0, 1) becomes
    // (0, 255, 0, 255).
    std::memcpy(&color, chunk.GetChunkVertices() + 12, 4);
    EXPECT_EQ(PackedColorRGBA::FromUInt32(color), PackedColorRGBA(0, 255, 0, 255));
    EXPECT_FALSE(m_Device->GetMaterialProperties().entries.empty()) << "the block went to the device";

    // The sprite goes while the renderer still lives. The renderer must then report no sprite, and
    // Render must return without a draw call.
    DestroyObjectImmediate(&sprite);
    EXPECT_EQ(renderer->GetSprite(), nullptr);
    m_Device->GetStats().ClearCounters();
    renderer->Render(0, channels);
    EXPECT_EQ(m_Device->GetStats().drawCalls, 0);
    // Clearing the list gives the renderer back to the pool, so the pointer must not be used after
    // this.
    GetCullingScene().ClearGlobalIntermediateRenderers();
    EXPECT_EQ(GetSpriteIntermediateRendererPool().GetLiveCount(), liveBefore);
    DestroyObjectImmediate(&texture);
}
} // namespace
