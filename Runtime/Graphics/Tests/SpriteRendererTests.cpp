// The sprite renderer: defaults and its default material, the texture
// properties a sprite change writes, bounds and transform kind, the colour
// as streamed, single and batched draws on a recording device (chunk bytes,
// groups, fences), and the animation binding of "m_Sprite".
#include <gtest/gtest.h>
#include <limits>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Graphics/SpriteRendererAnimationBinding.h"
#include "Runtime/Graphics/Tests/SpriteRendererTestSupport.h"
#include "Runtime/Shaders/RendererPropertyBlock.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
using namespace spritetest;

// Compared with the log as a whole string, so a change of wording in the property block breaks the
// clash test.
const char kMismatch[] = "The material property is different from already stored property.";

// Answers -1 in all four places when the block or the entry is missing. That cannot be mistaken
// for a written value: sizes are not negative, and a sprite without a texture writes zeros.
Vector4f TexelSizeOf(const SpriteRenderer& renderer)
{
    const RendererPropertyBlock* block = renderer.GetPropertyBlock();
    const float* values = block != nullptr ? block->FindVector(FastPropertyName("_MainTex_TexelSize")) : nullptr;
    return values != nullptr ? Vector4f(values[0], values[1], values[2], values[3]) : Vector4f(-1, -1, -1, -1);
}

// The texture id stored under "_MainTex"; -1 when there is none.
int64_t MainTexOf(const SpriteRenderer& renderer)
{
    // The -1 for a missing entry has to differ from 0, which is the id a sprite without a texture
    // stores.
    const RendererPropertyBlock* block = renderer.GetPropertyBlock();
    const RendererPropertyBlock::Word* word = block != nullptr ? block->FindValues(FastPropertyName("_MainTex"), 1, 1) : nullptr;
    return word != nullptr ? static_cast<int64_t>(*word) : -1;
}

using SpriteRendererDefaultsTest = SpriteRendererTest;

TEST_F(SpriteRendererDefaultsTest, ANewRendererShowsNothingInWhiteAndCastsNoShadows)
{
    SpriteRenderer& renderer = SpriteObject("fresh", nullptr);
    EXPECT_EQ(renderer.GetSpriteInstanceID(), 0);
    EXPECT_EQ(renderer.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(renderer.GetRendererType(), BaseRenderer::kRendererSprite);
    EXPECT_FALSE(renderer.GetCastShadows());
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(renderer.GetClassID(), 212);
    EXPECT_EQ(std::string(ClassIdToName(212)), "SpriteRenderer");
    EXPECT_EQ(GetBaseClassId(212), Renderer::kClassID);
    // Only the registration is checked; the tests below call LoadDefaultMaterial themselves, after
    // setting up the resources it will find.
    EXPECT_TRUE(GetGlobalCallbacks()[kGraphicsInitializedCallbacks].IsRegistered(&SpriteRenderer::LoadDefaultMaterial))
        << "the default material is looked up once graphics has started";
}

// The order matters: the material must be among the resources before LoadDefaultMaterial looks for
// it, and that lookup must be done before the reset that uses its result.
TEST_F(SpriteRendererDefaultsTest, ResetGivesOneSlotWithTheBuiltinSpriteMaterial)
{
    FakeBuiltinResources builtins;
    Material& material = MakeMaterial("Sprites-Default");
    builtins.Add("Sprites-Default.mat", material);
    SpriteRenderer::LoadDefaultMaterial();
    SpriteRenderer& renderer = SpriteObject("reset", nullptr);
    // Starting from three slots shows that the reset shrinks the list; a renderer that already had
    // one slot would prove nothing.
    renderer.ResizeMaterials(3);
    renderer.ResetFromContext();
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterialInstanceID(0), material.GetInstanceID());
    EXPECT_TRUE(m_Log.Errors().empty());
}

TEST_F(SpriteRendererDefaultsTest, WithoutTheBuiltinMaterialResetLeavesOneEmptySlotAndSaysWhy)
{
    FakeBuiltinResources builtins;
    // The lookup runs again with no resource to find. It has to leave no material behind, not even
    // one found by an earlier test, or the slot below would not hold id 0.
    SpriteRenderer::LoadDefaultMaterial();
    EXPECT_EQ(m_Log.Errors(),
              std::vector<std::string>{"The resource Sprites-Default.mat could not be loaded from the resource file!"});
    SpriteRenderer& renderer = SpriteObject("reset", nullptr);
    renderer.ResetFromContext();
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterialInstanceID(0), 0);
}

// --- Texture properties and bounds ----------------------------------------------

using SpriteRendererPropertiesTest = SpriteRendererTest;

// The two textures differ in both width and height, so a stale value or swapped axes would show.
// The texel size is (1/width, 1/height, width, height): 64 x 32 gives (0.015625, 0.03125, 64, 32).
TEST_F(SpriteRendererPropertiesTest, AnotherSpriteRewritesTheTextureAndItsTexelSize)
{
    Texture2D& first = NewTexture(64, 32);
    Texture2D& second = NewTexture(16, 128);
    Sprite& a = NewSprite(&first);
    Sprite& b = NewSprite(&second, 2.0F, 4.0F);
    SpriteRenderer& renderer = SpriteObject("props", &a);
    EXPECT_EQ(MainTexOf(renderer), first.GetTextureID().m_ID) << "a texture without a padded copy is itself";
    EXPECT_NE(first.GetTextureID().m_ID, 0);
    EXPECT_EQ(TexelSizeOf(renderer), Vector4f(1.0F / 64, 1.0F / 32, 64, 32));
    EXPECT_NE(renderer.GetPropertyBlockHash(), 0u);

    // The refresh clears the dirty state left from setting up the object, so that the dirty state
    // seen after the next SetSprite can only come from the change of sprite.
    renderer.RefreshTransformAndBounds();
    ASSERT_FALSE(renderer.IsTransformOrBoundsDirty());
    const uint32_t hashOfFirst = renderer.GetPropertyBlockHash();
    renderer.SetSprite(b.GetInstanceID());
    EXPECT_TRUE(renderer.IsTransformOrBoundsDirty());
    EXPECT_EQ(MainTexOf(renderer), second.GetUnscaledTextureID().m_ID);
    EXPECT_EQ(TexelSizeOf(renderer), Vector4f(1.0F / 16, 1.0F / 128, 16, 128));
    EXPECT_NE(renderer.GetPropertyBlockHash(), hashOfFirst) << "the hash follows the block";
    renderer.RefreshTransformAndBounds();
    // The second sprite is 4 units high, and an extent is half a size, hence 2.
    EXPECT_NEAR(renderer.GetTransformInfo().worldAABB.GetExtent().y, 2.0F, 1e-6F);
    // The two entries are "_MainTex" and "_MainTex_TexelSize"; a change of sprite that appended
    // would have left four.
    ASSERT_EQ(renderer.GetPropertyBlock()->GetEntries().size(), 2u) << "overwritten in place, not appended";
}

TEST_F(SpriteRendererPropertiesTest, TheSameSpriteAgainTouchesNothing)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture);
    SpriteRenderer& renderer = SpriteObject("same", &sprite);
    // Clears the dirty state first, so that the check after the repeated SetSprite means
    // something.
    renderer.RefreshTransformAndBounds();
    // A value the sprite would not write: only a rewrite could change it.
    const float marker[4] = {7, 7, 7, 7};
    renderer.GetOrCreatePropertyBlock().ReplaceVector(FastPropertyName("_MainTex_TexelSize"), marker);
    renderer.SetSprite(sprite.GetInstanceID());
    EXPECT_FALSE(renderer.IsTransformOrBoundsDirty());
    EXPECT_EQ(TexelSizeOf(renderer), Vector4f(7, 7, 7, 7));
}

// Follows one renderer from a sprite to none, then to a sprite that is destroyed. Clearing the
// sprite leaves the property block as it was, while the bounds shrink to a point, so whoever reads
// the block must not take a texture in it as a sign that there is something to draw.
TEST_F(SpriteRendererPropertiesTest, NoSpriteKeepsThePropertiesDrawsNothingAndHasAZeroBoxAtTheOrigin)
{
    Texture2D& texture = NewTexture(64, 32);
    Sprite& sprite = NewSprite(&texture, 2.0F, 2.0F);
    SpriteRenderer& renderer = SpriteObject("none", &sprite);
    TransformOf(renderer.GetGameObject()).SetPosition(Vector3f(3, 4, 5));
    renderer.RefreshTransformAndBounds();
    EXPECT_NEAR(renderer.GetTransformInfo().worldAABB.GetExtent().x, 1.0F, 1e-6F);
    // The quad is flat, yet its box reaches 0.1 to either side in z.
    EXPECT_NEAR(renderer.GetTransformInfo().worldAABB.GetExtent().z, 0.1F, 1e-6F);

    renderer.SetSprite(0);
    EXPECT_EQ(MainTexOf(renderer), texture.GetUnscaledTextureID().m_ID) << "the block keeps the last texture";
    EXPECT_EQ(TexelSizeOf(renderer), Vector4f(1.0F / 64, 1.0F / 32, 64, 32));
    renderer.RefreshTransformAndBounds();
    EXPECT_EQ(renderer.GetTransformInfo().localAABB.GetCenter(), Vector3f(0, 0, 0));
    EXPECT_EQ(renderer.GetTransformInfo().localAABB.GetExtent(), Vector3f(0, 0, 0));
    // An empty local box at the origin still moves with the object, so the world box is a point at
    // the object's position and not at the world's origin.
    EXPECT_EQ(renderer.GetTransformInfo().worldAABB.GetCenter(), Vector3f(3, 4, 5));
    EXPECT_EQ(renderer.GetTransformInfo().worldAABB.GetExtent(), Vector3f(0, 0, 0));

    const ChannelAssigns channels = SpriteChannels();
    renderer.Render(0, channels);
    // Nothing was even asked of the dynamic buffer: the missing sprite is noticed before a chunk
    // is requested.
    EXPECT_EQ(m_Sprites.m_Chunks.chunksAsked, 0);
    EXPECT_TRUE(m_Sprites.m_Chunks.drawn.empty());
    // A sprite destroyed under the renderer is the same as none.
    renderer.SetSprite(sprite.GetInstanceID());
    // The renderer still holds the id of the destroyed sprite; the id no longer leads to an
    // object, and Render has to cope with that.
    DestroyObjectImmediate(&sprite);
    renderer.Render(0, channels);
    EXPECT_TRUE(m_Sprites.m_Chunks.drawn.empty());
}

// The bounds come from the rect divided by the pixels to units, not from the vertices: the quad's
// corners stay half a unit out in every case, yet a rect of size 0 at 100 pixels per unit gives an
// x extent of 0.
TEST_F(SpriteRendererPropertiesTest, ASpriteWithoutFiniteBoundsGetsAnEmptyBoxAndSaysSo)
{
    struct Case
    {
        float pixelsToUnits;
        float rectSize;
        bool broken;
    };
    const Case cases[] = {
        {0.0F, 100.0F, true},                           // infinite extent
        {0.0F, 0.0F, true},                             // 0 / 0
        {std::numeric_limits<float>::quiet_NaN(), 100.0F, true},
        {100.0F, 0.0F, false},                          // a point, but a finite one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pixels to units " << c.pixelsToUnits << ", rect " << c.rectSize);
        // Cleared for each case, so that the single error expected below belongs to this sprite.
        m_Log.Clear();
        Sprite& sprite = NewSprite(nullptr);
        sprite.SetRect(Rectf(0, 0, c.rectSize, c.rectSize));
        sprite.SetPixelsToUnits(c.pixelsToUnits);
        SpriteRenderer& renderer = SpriteObject("unbounded", &sprite);
        TransformOf(renderer.GetGameObject()).SetPosition(Vector3f(3, 4, 5));
        renderer.RefreshTransformAndBounds();
        const AABB& world = renderer.GetTransformInfo().worldAABB;
        // The box stays at the object's position even when the sprite's own bounds are unusable,
        // so no infinity or NaN reaches the world box.
        EXPECT_EQ(world.GetCenter(), Vector3f(3, 4, 5));
        if (c.broken)
        {
            EXPECT_EQ(world.GetExtent(), Vector3f(0, 0, 0));
            ASSERT_EQ(m_Log.Errors().size(), 1u);
            EXPECT_NE(m_Log.Errors()[0].find("no finite bounds"), std::string::npos) << m_Log.Errors()[0];
        }
        else
        {
            EXPECT_EQ(world.GetExtent().x, 0.0F);
            // The finite case keeps the 0.1 depth of an ordinary sprite, which tells it apart from
            // the empty box of the broken ones.
            EXPECT_NEAR(world.GetExtent().z, 0.1F, 1e-6F);
            EXPECT_TRUE(m_Log.Errors().empty());
        }
    }
}

// Begins with a textured sprite, so that the zeros prove an overwrite. This differs from having no
// sprite at all, which leaves the last texture in the block.
TEST_F(SpriteRendererPropertiesTest, ASpriteWithoutTextureWritesIdZeroAndAZeroTexelSize)
{
    Texture2D& texture = NewTexture(64, 32);
    Sprite& textured = NewSprite(&texture);
    Sprite& bare = NewSprite(nullptr);
    SpriteRenderer& renderer = SpriteObject("bare", &textured);
    renderer.SetSprite(bare.GetInstanceID());
    EXPECT_EQ(MainTexOf(renderer), 0);
    EXPECT_EQ(TexelSizeOf(renderer), Vector4f(0, 0, 0, 0));
}

// Each name is stored beforehand with a type the renderer does not use for it: a vector where the
// texture id goes, and a float where the four texel values go. The renderer must neither convert
// them nor add a second entry under the same name.
TEST_F(SpriteRendererPropertiesTest, APropertyOfAnotherShapeIsLeftAloneAndLogged)
{
    Texture2D& texture = NewTexture(64, 32);
    Sprite& sprite = NewSprite(&texture);
    // Created without a sprite, so that the block holds only what the test puts there before the
    // sprite arrives.
    SpriteRenderer& renderer = SpriteObject("clash", nullptr);
    const float stored[4] = {1, 2, 3, 4};
    renderer.GetOrCreatePropertyBlock().AddVector(FastPropertyName("_MainTex"), stored);
    renderer.GetOrCreatePropertyBlock().AddFloat(FastPropertyName("_MainTex_TexelSize"), 9.0F);
    renderer.SetSprite(sprite.GetInstanceID());
    // One message for each of the two names: the first clash does not stop the second property
    // from being tried.
    EXPECT_EQ(m_Log.Errors(), (std::vector<std::string>{kMismatch, kMismatch}));
    const RendererPropertyBlock& block = *renderer.GetPropertyBlock();
    const float* vector = block.FindVector(FastPropertyName("_MainTex"));
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(Vector4f(vector[0], vector[1], vector[2], vector[3]), Vector4f(1, 2, 3, 4));
    ASSERT_NE(block.FindFloat(FastPropertyName("_MainTex_TexelSize")), nullptr);
    EXPECT_EQ(*block.FindFloat(FastPropertyName("_MainTex_TexelSize")), 9.0F);
    EXPECT_EQ(block.GetEntries().size(), 2u);
}

TEST_F(SpriteRendererPropertiesTest, TheColourTouchesNeitherBlockNorBounds)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture);
    SpriteRenderer& renderer = SpriteObject("tint", &sprite);
    renderer.RefreshTransformAndBounds();
    const uint32_t hash = renderer.GetPropertyBlockHash();
    const size_t entries = renderer.GetPropertyBlock()->GetEntries().size();
    // The tint travels in the vertices, so neither the hash nor the bounds have a reason to
    // change. That is also what lets sprites of different colours share one batch further down.
    renderer.SetColor(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    EXPECT_EQ(renderer.GetColor(), ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    EXPECT_FALSE(renderer.IsTransformOrBoundsDirty());
    EXPECT_EQ(renderer.GetPropertyBlockHash(), hash);
    EXPECT_EQ(renderer.GetPropertyBlock()->GetEntries().size(), entries);
}

// Even a scale of (1, 1, 1) must be reported as non-uniform, and one mirrored axis adds the odd
// negative bit on top. The scale sits on a parent, so the kind has to follow from the whole
// hierarchy and not just from the renderer's own transform.
TEST_F(SpriteRendererPropertiesTest, TheTransformKindIsAlwaysNonUniformWithTheOddNegativeBitKept)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture, 2.0F, 1.0F);
    struct Case
    {
        Vector3f parentScale;
        int expected;
    };
    const Case cases[] = {
        {{1, 1, 1}, kNonUniformScaleTransform},
        {{2, 2, 2}, kNonUniformScaleTransform},
        {{2, 3, 1}, kNonUniformScaleTransform},
        {{-2, 2, 2}, kNonUniformScaleTransform | kOddNegativeScaleTransform},
    };
    for (const Case& c : cases)
    {
        GameObject& parent = MakeGameObject("parent");
        TransformOf(parent).SetLocalScale(c.parentScale);
        SpriteRenderer& renderer = SpriteObject("child", &sprite);
        TransformOf(renderer.GetGameObject()).SetParent(&TransformOf(parent), kLocalPositionStays);
        // Marked by hand after the change of parent, so that the refresh is sure to work out the
        // kind and the box again.
        renderer.MarkTransformDirty();
        renderer.RefreshTransformAndBounds();
        const TransformInfo& info = renderer.GetTransformInfo();
        EXPECT_EQ(info.transformType, c.expected) << c.parentScale.x << " " << c.parentScale.y;
        EXPECT_EQ(info.invScale, 1.0F);
        // The world box holds the eight transformed corners.
        const Vector3f expectedExtent(std::fabs(c.parentScale.x) * 1.0F, std::fabs(c.parentScale.y) * 0.5F,
                                      std::fabs(c.parentScale.z) * 0.1F);
        const Vector3f extent = info.worldAABB.GetExtent();
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(extent[axis], expectedExtent[axis], 1e-5F) << "axis " << axis;
    }
}

// --- Drawing ---------------------------------------------------------------------

using SpriteRendererDrawTest = SpriteRendererTest;

// Checks one draw byte by byte. With 24 bytes a vertex the position is at 0, the colour at 12 and
// the uv at 16. The object stands at x = 10, so a vertex wrongly moved to world space would give
// 11 for vertex 2 where 1 is expected.
TEST_F(SpriteRendererDrawTest, ASingleDrawStreamsLocalVerticesWithTheTintAndHandsTheBlockOver)
{
    Texture2D& texture = NewTexture(64, 32);
    Sprite& sprite = NewSprite(&texture, 2.0F, 1.0F);
    SpriteRenderer& renderer = SpriteObject("single", &sprite);
    TransformOf(renderer.GetGameObject()).SetPosition(Vector3f(10, 0, 0));
    // Half intensity packs to 128: 0.5 * 255 is 127.5, which is rounded up.
    renderer.SetColor(ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F));
    // Cleared just before the draw, so that the count of one below covers this call alone.
    m_Sprites.GetStats().ClearCounters();
    renderer.Render(5, SpriteChannels());

    ASSERT_EQ(m_Sprites.m_Chunks.drawn.size(), 1u);
    const DrawnChunk& chunk = m_Sprites.m_Chunks.drawn[0];
    ASSERT_EQ(chunk.stride, 24u) << "position, colour, uv";
    ASSERT_EQ(chunk.VertexCount(), 4u);
    EXPECT_EQ(chunk.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(chunk.PositionAt(2), Vector3f(1.0F, 0.5F, 0)) << "local space: the device holds the world matrix";
    for (uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(chunk.ColorAt(v, 12), PackedColorRGBA(255, 128, 0, 255));
    float uv[2];
    chunk.FloatsAt(2, 16, uv, 2);
    EXPECT_EQ(uv[0], 1.0F);
    EXPECT_EQ(uv[1], 1.0F);
    ASSERT_EQ(m_Sprites.propertyBlocks.size(), 1u);
    EXPECT_EQ(TextureIdIn(m_Sprites.propertyBlocks[0], "_MainTex"), texture.GetUnscaledTextureID().m_ID);
    EXPECT_EQ(m_Sprites.GetStats().drawCalls, 1);
}

// With all five channels a vertex takes 52 bytes: position at 0, normal at 12, colour at 24, uv at
// 28, tangent at 36. The sprite stores neither normal nor tangent, so the renderer supplies the
// same constants for each vertex.
TEST_F(SpriteRendererDrawTest, NormalAndTangentAreStreamedWhenThePassBindsThem)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture);
    SpriteRenderer& renderer = SpriteObject("lit", &sprite);
    ChannelAssigns channels = SpriteChannels();
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);
    channels.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
    renderer.Render(0, channels);
    ASSERT_EQ(m_Sprites.m_Chunks.drawn.size(), 1u);
    const DrawnChunk& chunk = m_Sprites.m_Chunks.drawn[0];
    ASSERT_EQ(chunk.stride, 52u);
    float normal[3], tangent[4];
    chunk.FloatsAt(1, 12, normal, 3);
    chunk.FloatsAt(1, 36, tangent, 4);
    EXPECT_EQ(Vector3f(normal[0], normal[1], normal[2]), Vector3f(0, 0, -1));
    EXPECT_EQ(Vector4f(tangent[0], tangent[1], tangent[2], tangent[3]), Vector4f(1, 0, 0, -1));
    EXPECT_EQ(chunk.ColorAt(1, 24), PackedColorRGBA(255, 255, 255, 255));

    // A tangent without a normal still fills the slot the chunk was laid out with.
    ChannelAssigns tangentOnly = SpriteChannels();
    // Without the normal the later channels move up by 12 bytes: colour at 12, uv at 16, tangent
    // at 24, 40 in all. If the tangent were skipped, its 16 bytes would hold whatever the buffer
    // held before.
    tangentOnly.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
    renderer.Render(0, tangentOnly);
    ASSERT_EQ(m_Sprites.m_Chunks.drawn.size(), 2u);
    EXPECT_EQ(m_Sprites.m_Chunks.drawn[1].stride, 40u);
    // Vertex 3 is the last one, and its tangent fills bytes 144 to 159, the end of the chunk, so
    // the writing has to reach all the way.
    m_Sprites.m_Chunks.drawn[1].FloatsAt(3, 24, tangent, 4);
    EXPECT_EQ(Vector4f(tangent[0], tangent[1], tangent[2], tangent[3]), Vector4f(1, 0, 0, -1));
}

TEST_F(SpriteRendererDrawTest, TheColourIsMadeLinearInALinearProject)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture);
    SpriteRenderer& renderer = SpriteObject("linear", &sprite);
    renderer.SetColor(ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
    // A gamma value of 0.5 is about 0.214 in linear space, and 0.214 * 255 rounds to 55. Alpha is
    // not a colour channel and stays at 128 in both spaces.
    const struct
    {
        int space;
        PackedColorRGBA expected;
    } cases[] = {{0, PackedColorRGBA(128, 128, 128, 128)}, {1, PackedColorRGBA(55, 55, 55, 128)}};
    for (const auto& c : cases)
    {
        // The tint was set once, before the loop, so the conversion must happen at the draw. A
        // colour converted and kept in SetColor would give the same bytes both times.
        ColorSpaceAnswer() = c.space;
        m_Sprites.m_Chunks.drawn.clear();
        renderer.Render(0, SpriteChannels());
        ASSERT_EQ(m_Sprites.m_Chunks.drawn.size(), 1u);
        EXPECT_EQ(m_Sprites.m_Chunks.drawn[0].ColorAt(0, 12), c.expected) << "colour space " << c.space;
    }
    // Over-bright and negative channels are clamped when packed.
    ColorSpaceAnswer() = 0;
    renderer.SetColor(ColorRGBA(2.0F, -1.0F, 0.0F, 1.0F));
    EXPECT_EQ(PackedColorRGBA::FromUInt32(renderer.GetPackedColor()), PackedColorRGBA(255, 0, 0, 255));
}

// Two ways to end without a draw: an empty index list stops before a chunk is requested, and a
// refused chunk stops right after. Neither is treated as an error.
TEST_F(SpriteRendererDrawTest, AnEmptyIndexListOrARefusedChunkDrawsNothing)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& empty = SpriteOfSize(4, 0);
    empty.GetRenderData().texture = &texture;
    SpriteRenderer& renderer = SpriteObject("empty", &empty);
    // The 9s make sure that the zeros are written by the call. The sprite has four vertices, but
    // without indices none of them is needed, so both counts are 0.
    uint32_t indices = 9, vertices = 9;
    renderer.GetGeometryCounts(indices, vertices);
    EXPECT_EQ(indices, 0u);
    EXPECT_EQ(vertices, 0u);
    renderer.Render(0, SpriteChannels());
    EXPECT_EQ(m_Sprites.m_Chunks.chunksAsked, 0);

    renderer.SetSprite(NewSprite(&texture).GetInstanceID());
    m_Sprites.m_Chunks.refuse = true;
    renderer.Render(0, SpriteChannels());
    // The request is made once and not repeated after the refusal.
    EXPECT_EQ(m_Sprites.m_Chunks.chunksAsked, 1);
    EXPECT_TRUE(m_Sprites.m_Chunks.drawn.empty());
    EXPECT_TRUE(m_Log.Errors().empty()) << "no message";
}

// An index past the sprite's vertices would make the draw read another
// draw's vertices (or past the buffer): the sprite is not drawn, with one
// error, in either vertex layout, and a good sprite after it draws as ever.
TEST_F(SpriteRendererDrawTest, ASpriteWithAnIndexPastItsVerticesIsNotDrawn)
{
    // With four vertices the valid indices are 0 to 3, so 4 is the nearest bad value and 65535 the
    // farthest 16 bits can hold. The bad one stands first or last in the list, which a check of
    // only one end would miss.
    const struct
    {
        const char* what;
        std::vector<uint16_t> indices;
        bool lit; // normal and tangent streamed too
    } cases[] = {
        {"one past the last vertex", {0, 1, 2, 0, 2, 4}, false},
        {"the highest index", {0, 1, 2, 0, 2, 65535}, false},
        {"the first index", {7, 1, 2, 0, 2, 3}, false},
        {"one past the last vertex, lit layout", {0, 1, 2, 0, 2, 4}, true},
        {"the first index, lit layout", {9, 1, 2, 0, 2, 3}, true},
    };
    Texture2D& texture = NewTexture(8, 8);
    Sprite& good = NewSprite(&texture);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ChannelAssigns channels = SpriteChannels();
        if (c.lit)
        {
            channels.Bind(kShaderChannelNormal, kVertexCompNormal);
            channels.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
        }
        Sprite& bad = NewSprite(&texture);
        // Only the indices are replaced; the four vertices and the texture stay good, so the error
        // can have no other cause.
        bad.GetRenderData().indices = c.indices;
        SpriteRenderer& renderer = SpriteObject("bad indices", &bad);
        m_Log.Clear();
        m_Sprites.m_Chunks.drawn.clear();
        m_Sprites.GetStats().ClearCounters();
        renderer.Render(0, channels);
        EXPECT_TRUE(m_Sprites.m_Chunks.drawn.empty()) << "the partly written chunk is drawn";
        EXPECT_EQ(m_Sprites.GetStats().drawCalls, 0);
        // The chunk has been obtained by the time the sprite is rejected, so it must be handed
        // back with counts of 0 or its half-written contents could still reach a draw.
        EXPECT_EQ(m_Sprites.m_Chunks.GetChunkVertexCount(), 0u) << "the chunk goes back empty";
        EXPECT_EQ(m_Sprites.m_Chunks.GetChunkIndexCount(), 0u);
        ASSERT_EQ(m_Log.Errors().size(), 1u);
        EXPECT_NE(m_Log.Errors()[0].find("has an index past its 4 vertices; sprite not drawn"), std::string::npos)
            << m_Log.Errors()[0];

        m_Log.Clear();
        // The same renderer goes on with a good sprite and the same channels. Anything the
        // rejected draw left behind would show in this chunk's indices or vertex count.
        renderer.SetSprite(good.GetInstanceID());
        renderer.Render(0, channels);
        ASSERT_EQ(m_Sprites.m_Chunks.drawn.size(), 1u);
        EXPECT_EQ(m_Sprites.m_Chunks.drawn[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        EXPECT_EQ(m_Sprites.m_Chunks.drawn[0].VertexCount(), 4u);
        EXPECT_TRUE(m_Log.Errors().empty());
    }
}

// --- Batches ---------------------------------------------------------------------

using SpriteRendererBatchTest = SpriteRendererTest;

// A group holds at most 2048 indices. At 6 a sprite that is 341 sprites with 2046 indices, as one
// more would make 2052. Of 1000 sprites, 682 fill two groups and the remaining 318 make the last,
// with 318 * 6 = 1908 indices.
TEST_F(SpriteRendererBatchTest, SixIndexSpritesGoInGroupsOf341WithOneDrawEach)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture);
    std::vector<BatchInstanceData> entries;
    for (int i = 0; i < 1000; ++i)
    {
        SpriteRenderer& renderer = SpriteObject("many", &sprite);
        Matrix4x4f at = Matrix4x4f::Identity();
        // Moves entry i to x = i, so that a vertex read back tells which sprite it came from. The
        // objects themselves are not moved; the batch has to use the matrix in the entry.
        at.Get(0, 3) = static_cast<float>(i);
        entries.push_back(EntryOf(renderer, at));
    }
    m_Sprites.GetStats().ClearCounters();
    SpriteRenderer::RenderBatch(entries.data(), entries.size(), SpriteChannels());

    ASSERT_EQ(m_Sprites.batches.size(), 3u);
    const uint32_t expectedIndices[] = {2046, 2046, 1908};
    for (size_t g = 0; g < 3; ++g)
    {
        EXPECT_EQ(m_Sprites.batches[g].maxIndices, expectedIndices[g]) << "group " << g;
        // Six indices go with four vertices, so a full group asks for 2046 / 6 * 4 = 1364 vertices
        // and the last one for 1272.
        EXPECT_EQ(m_Sprites.batches[g].maxVertices, expectedIndices[g] / 6 * 4) << "group " << g;
        EXPECT_EQ(m_Sprites.batches[g].channelMask, 0x0Du) << "position, colour, uv0";
        EXPECT_EQ(m_Sprites.m_Chunks.drawn[g].indices.size(), expectedIndices[g]);
    }
    EXPECT_EQ(m_Sprites.GetStats().drawCalls, 3);
    EXPECT_EQ(m_Sprites.GetStats().batches, 3);
    // The entries carry transform type 2, yet every batch ends with 0, since the vertices have
    // already been transformed on their way into the chunk.
    EXPECT_EQ(m_Sprites.endedWithTransformType, (std::vector<int>{0, 0, 0}));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Sprites.worldAfterBatch[i], Matrix4x4f::Identity()[i]) << "the chunk is drawn in world space";
    EXPECT_EQ(m_Sprites.inverseScales, (std::vector<float>{1.0F, 1.0F, 1.0F}));

    // Each sprite's vertices are moved by its own matrix; indices by the vertices before.
    const DrawnChunk& second = m_Sprites.m_Chunks.drawn[1];
    // The second group starts with sprite 341, whose lower left corner is half a unit to the left
    // of x = 341.
    EXPECT_EQ(second.PositionAt(0), Vector3f(341.0F - 0.5F, -0.5F, 0));
    EXPECT_EQ(second.indices[6], 4);
    // The last sprite of a full group has 340 sprites before it, so its final index is 1360 + 3 =
    // 1363, the last of the 1364 vertices.
    EXPECT_EQ(second.indices[2045], 340 * 4 + 3);
    // The fence number written is the device's (0 on these devices), marked set.
    EXPECT_EQ(sprite.GetRenderFence(), 0u);
    EXPECT_TRUE(sprite.IsRenderFencePending());
}

// The big sprite sits in the middle of the run. It closes the group of two before it (12 indices),
// is drawn by itself with 3000, and the small one after it starts anew with 6. The last sprite
// does not join the first two, because the order of the entries is kept.
TEST_F(SpriteRendererBatchTest, ASpriteOfMoreThan2048IndicesIsDrawnAlone)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& small = NewSprite(&texture);
    Sprite& big = SpriteOfSize(1000, 3000);
    std::vector<BatchInstanceData> entries;
    for (Sprite* sprite : {&small, &small, &big, &small})
        entries.push_back(EntryOf(SpriteObject("mixed", sprite)));
    SpriteRenderer::RenderBatch(entries.data(), entries.size(), SpriteChannels());
    ASSERT_EQ(m_Sprites.batches.size(), 3u);
    EXPECT_EQ(m_Sprites.batches[0].maxIndices, 12u);
    EXPECT_EQ(m_Sprites.batches[1].maxIndices, 3000u);
    EXPECT_EQ(m_Sprites.batches[1].maxVertices, 1000u);
    EXPECT_EQ(m_Sprites.batches[2].maxIndices, 6u);

    // First in the run: drawn alone at once.
    m_Sprites.batches.clear();
    // Drops the two small sprites in front, so the run now opens with the big one and there is no
    // group to close before it. No empty batch may appear.
    entries.erase(entries.begin(), entries.begin() + 2);
    SpriteRenderer::RenderBatch(entries.data(), entries.size(), SpriteChannels());
    ASSERT_EQ(m_Sprites.batches.size(), 2u);
    EXPECT_EQ(m_Sprites.batches[0].maxIndices, 3000u);
    EXPECT_EQ(m_Sprites.batches[1].maxIndices, 6u);
}

TEST_F(SpriteRendererBatchTest, AGroupClosesBeforeItsVerticesPass65535)
{
    // Few indices, many vertices: by indices alone all three would share one
    // group of 90,000 vertices that 16-bit indices cannot reach.
    Sprite& wide = SpriteOfSize(30000, 3);
    std::vector<BatchInstanceData> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(EntryOf(SpriteObject("wide", &wide)));
    // Two sprites make 60,000 vertices, and a third would make 90,000, so the group closes after
    // two although it has used just 6 indices.
    SpriteRenderer::RenderBatch(entries.data(), entries.size(), SpriteChannels());
    ASSERT_EQ(m_Sprites.batches.size(), 2u);
    EXPECT_EQ(m_Sprites.batches[0].maxVertices, 60000u);
    EXPECT_EQ(m_Sprites.batches[1].maxVertices, 30000u);
    for (const DrawnChunk& chunk : m_Sprites.m_Chunks.drawn)
        EXPECT_LE(chunk.VertexCount(), 65535u);
    // Each sprite has three indices, so entry 3 is the first of the second sprite: its own 0 plus
    // the 30,000 vertices in front of it.
    EXPECT_EQ(m_Sprites.m_Chunks.drawn[0].indices[3], 30000) << "the second sprite's indices follow the first's vertices";
    EXPECT_TRUE(m_Log.Errors().empty());
}

// Nine entries go in, but only the three tinted ones have something to draw, and they must still
// end up in one chunk. The skipped entries may neither split the group nor add to the vertex
// offset of those that follow.
TEST_F(SpriteRendererBatchTest, EachSpriteKeepsItsColourAndTheFirstBlockServesTheGroup)
{
    Texture2D& texture = NewTexture(8, 8);
    Sprite& sprite = NewSprite(&texture);
    Sprite& empty = SpriteOfSize(4, 0);
    const ColorRGBA tints[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    std::vector<BatchInstanceData> entries;
    for (const ColorRGBA& tint : tints)
    {
        SpriteRenderer& renderer = SpriteObject("tinted", &sprite);
        renderer.SetColor(tint);
        entries.push_back(EntryOf(renderer));
        // Unresolved and empty sprites between them are skipped.
        entries.push_back(EntryOf(SpriteObject("nothing", nullptr)));
        entries.push_back(EntryOf(SpriteObject("empty", &empty)));
    }
    SpriteRenderer::RenderBatch(entries.data(), entries.size(), SpriteChannels());
    ASSERT_EQ(m_Sprites.m_Chunks.drawn.size(), 1u);
    const DrawnChunk& chunk = m_Sprites.m_Chunks.drawn[0];
    ASSERT_EQ(chunk.VertexCount(), 12u);
    EXPECT_EQ(chunk.ColorAt(0, 12), PackedColorRGBA(255, 0, 0, 255));
    // Each sprite has four vertices, so vertex 4 is the first of the second sprite and vertex 11
    // the last of the third.
    EXPECT_EQ(chunk.ColorAt(4, 12), PackedColorRGBA(0, 255, 0, 255));
    EXPECT_EQ(chunk.ColorAt(11, 12), PackedColorRGBA(0, 0, 255, 255));
    ASSERT_EQ(m_Sprites.propertyBlocks.size(), 1u);
    // The empty sprite has no texture and its renderers store id 0, so finding the real id shows
    // that the block came from a sprite that is drawn.
    EXPECT_EQ(TextureIdIn(m_Sprites.propertyBlocks[0], "_MainTex"), texture.GetUnscaledTextureID().m_ID);
    EXPECT_FALSE(empty.IsRenderFencePending()) << "a sprite with no index is not read";
}

// --- Animation binding ---------------------------------------------------------------

using SpriteRendererBindingTest = SpriteRendererTest;

TEST_F(SpriteRendererBindingTest, OnlyObjectReferenceCurvesOnMSpriteBind)
{
    IAnimationBinding* binding = m_Bindings.Find(23);
    ASSERT_NE(binding, nullptr) << "registered for class 212, binding type 23";
    struct Case
    {
        const char* path;
        bool objectReference;
        bool accepted;
    };
    // The path has to match as a whole and the curve has to be an object reference: the right name
    // with a float curve is refused, and so is a longer path that merely starts with it.
    const Case cases[] = {
        {"m_Sprite", true, true}, {"m_Sprite", false, false}, {"m_Color", true, false}, {"m_Sprite.x", true, false}, {"", true, false},
    };
    for (const Case& c : cases)
    {
        GenericBinding generic;
        // A value other than 0, so that the 0 expected for an accepted path must have been written
        // by GenerateBinding.
        generic.attribute = 77;
        EXPECT_EQ(binding->GenerateBinding(c.path, c.objectReference, generic), c.accepted) << c.path << " " << c.objectReference;
        if (c.accepted)
        {
            EXPECT_EQ(generic.attribute, 0u);
        }
    }
}

// Takes the steps in the order a curve needs them: the path becomes a generic binding, that is
// bound to the renderer, and values then pass through the bound binding as instance ids.
TEST_F(SpriteRendererBindingTest, AnObjectCurveSwitchesTheSpriteAndItsTexture)
{
    IAnimationBinding* binding = m_Bindings.Find(23);
    ASSERT_NE(binding, nullptr);
    Texture2D& firstTexture = NewTexture(8, 8);
    Texture2D& secondTexture = NewTexture(32, 16);
    Sprite& first = NewSprite(&firstTexture);
    Sprite& second = NewSprite(&secondTexture);
    SpriteRenderer& renderer = SpriteObject("animated", &first);

    GenericBinding generic;
    ASSERT_TRUE(binding->GenerateBinding("m_Sprite", true, generic));
    BoundBinding bound;
    bound.object = &renderer;
    // Binding answers with the class of the objects the curve may hold, here sprites, and not with
    // the class of the renderer it is bound to.
    EXPECT_EQ(binding->BindValue(renderer, generic, bound), Sprite::kClassID);
    EXPECT_EQ(binding->GetPPtrValue(bound), first.GetInstanceID());
    binding->SetPPtrValue(bound, second.GetInstanceID());
    EXPECT_EQ(renderer.GetSpriteInstanceID(), second.GetInstanceID());
    // Writing through the binding has to do all that SetSprite does. If only the stored id
    // changed, the block would still name the first texture and the new sprite would be drawn with
    // it.
    EXPECT_EQ(MainTexOf(renderer), secondTexture.GetUnscaledTextureID().m_ID);
    EXPECT_EQ(binding->GetPPtrValue(bound), second.GetInstanceID());
    // The float side of the interface has no meaning for an object reference: reading gives 0 and
    // writing leaves the sprite alone.
    EXPECT_EQ(binding->GetFloatValue(bound), 0.0F);
    binding->SetFloatValue(bound, 5.0F);
    EXPECT_EQ(renderer.GetSpriteInstanceID(), second.GetInstanceID()) << "float writes do nothing";
    EXPECT_EQ(binding->SerializedPathToAttributeName(renderer, "m_Sprite"), "");
    EXPECT_EQ(binding->BoundIndexToSerializedPath(bound), "");
}
} // namespace
