// Sprites: bounds from rectangle, pivot and scale; texture coordinates from
// positions against the texture's data or GPU size; nine-slice coordinates;
// the packing rule of the texture rectangle; the vertex channels; users.
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

class RecordingUser : public ObjectUser
{
public:
    RecordingUser() : link(this) {}
    void OnAssetDeleted() override { ++deleted; }
    void OnAssetChanged() override {}
    ObjectUserList::Link link;
    int deleted = 0;
};

TEST_F(TextureTest, SpriteBoundsFollowRectanglePivotAndScale)
{
    struct Case
    {
        Vector2f offset;
        Vector2f at;
        Vector3f centre;
    };
    const Case cases[] = {
        {{0, 0}, {0, 0}, {0, 0, 0}},
        {{-100, -50}, {0, 0}, {1, 0.5F, 0}},
        {{-100, -50}, {2, 3}, {3, 3.5F, 0}},
        {{100, 50}, {0, 0}, {-1, -0.5F, 0}},
    };
    Sprite& sprite = NewSprite();
    EXPECT_EQ(sprite.GetPixelsToUnits(), 100.0F);
    sprite.SetRect(Rectf(0, 0, 200, 100));
    for (const Case& c : cases)
    {
        sprite.SetOffset(c.offset);
        const AABB bounds = sprite.ComputeBounds(c.at.x, c.at.y);
        EXPECT_EQ(bounds.m_Center, c.centre) << c.offset.x;
        EXPECT_EQ(bounds.m_Extent, Vector3f(1, 0.5F, 0.1F));
    }
}

TEST_F(TextureTest, SpriteUVsRegenerateOnlyWhenAskedAndPossible)
{
    Sprite& sprite = NewSprite();
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.vertices = {{Vector3f(10, 20, 0), Vector2f(0.25F, 0.75F)}};
    ASSERT_TRUE(rd.uvDirty);

    rd.settingsRaw = 0;
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(rd.uvDirty);
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0.25F, 0.75F));

    rd.uvDirty = true;
    rd.settingsRaw = kSpriteUVsFromPositions;
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(rd.uvDirty) << "no texture yet";
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0.25F, 0.75F));

    Texture2D& texture = NewTexture(64, 32, RGBA32, false);
    rd.texture = &texture;
    rd.uvTransform = Vector4f(2, 4, 1, 8); // pixel = (2x + 4, y + 8)
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(rd.uvDirty);
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(24.0F / 64.0F, 28.0F / 32.0F));

    // A texture reload marks every sprite again.
    Texture::ReloadAll(true, true, false);
    EXPECT_TRUE(rd.uvDirty);
}

TEST_F(TextureTest, SpriteUVsUseTheGpuSizeWhenTheDeviceCannotTakeTheData)
{
    GetGraphicsCaps().npotTextures = 1;
    for (bool mipMaps : {false, true})
    {
        Sprite& sprite = NewSprite();
        SpriteRenderData& rd = sprite.GetRenderData();
        rd.settingsRaw = kSpriteUVsFromPositions;
        rd.vertices = {{Vector3f(150, 100, 0), Vector2f()}};
        Texture2D& texture = NewTexture(300, 200, RGBA32, mipMaps);
        rd.texture = &texture;
        sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
        const Vector2f expected = mipMaps ? Vector2f(150.0F / 512.0F, 100.0F / 256.0F) : Vector2f(0.5F, 0.5F);
        EXPECT_EQ(rd.vertices[0].uv, expected) << mipMaps;
    }
}

TEST_F(TextureTest, SpriteNineSliceCoordinates)
{
    Sprite& sprite = NewSprite();
    EXPECT_EQ(sprite.GetOuterUV(), Vector4f(0, 0, 1, 1)) << "no texture";
    Texture2D& texture = NewTexture(128, 64, RGBA32, false);
    sprite.GetRenderData().texture = &texture;
    sprite.SetRect(Rectf(0, 0, 64, 32));
    sprite.GetRenderData().textureRect = Rectf(32, 16, 64, 32);
    const Vector4f outer(0.25F, 0.25F, 0.75F, 0.75F);
    EXPECT_EQ(sprite.GetOuterUV(), outer);
    EXPECT_EQ(sprite.GetInnerUV(), outer) << "zero border";
    sprite.SetBorder(Vector4f(8, 4, 16, 8));
    EXPECT_EQ(sprite.GetInnerUV(), Vector4f(40.0F / 128, 20.0F / 64, 80.0F / 128, 40.0F / 64));
    EXPECT_EQ(sprite.GetMinSize(), Vector2f(24, 12));
    // Trimmed by 4 on the right: the right border shrinks by that much.
    sprite.SetRect(Rectf(0, 0, 68, 32));
    EXPECT_EQ(sprite.GetPadding(), Vector4f(0, 0, 4, 0));
    EXPECT_EQ(sprite.GetInnerUV().z, 84.0F / 128);
}

TEST_F(TextureTest, TightlyPackedSpriteHasNoTextureRect)
{
    Sprite& sprite = NewSprite();
    sprite.GetRenderData().textureRect = Rectf(1, 2, 3, 4);
    struct Case
    {
        uint32_t settings;
        bool valid;
    };
    for (const Case& c : {Case{0, true}, Case{kSpritePacked, false}, Case{kSpritePacked | kSpritePackedRectangle, true},
                          Case{kSpritePacked | kSpriteUVsFromPositions, false}})
    {
        sprite.GetRenderData().settingsRaw = c.settings;
        Rectf rect;
        EXPECT_EQ(sprite.GetTextureRect(rect), c.valid) << c.settings;
        if (c.valid)
        {
            EXPECT_EQ(rect, Rectf(1, 2, 3, 4));
        }
    }
    EXPECT_STREQ(kSpriteNotRectanglePackedMessage, "Sprite is not rectangle-packed. TextureRect is invalid.");
}

TEST_F(TextureTest, SpriteChannelMaskAddsNormalAndTangentWhenBound)
{
    ChannelAssigns plain;
    plain.Bind(kShaderChannelVertex, kVertexCompVertex);
    EXPECT_EQ(SpriteChannelMask(plain), 0x0DU);
    ChannelAssigns lit = plain;
    lit.Bind(kShaderChannelNormal, kVertexCompNormal);
    EXPECT_EQ(SpriteChannelMask(lit), 0x0FU);
    lit.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
    EXPECT_EQ(SpriteChannelMask(lit), 0x2FU);
}

TEST_F(TextureTest, DestroyedSpriteTellsItsUsers)
{
    Sprite& sprite = NewSprite();
    RecordingUser first, second;
    sprite.GetUsers().AddUser(first.link);
    sprite.GetUsers().AddUser(second.link);
    Forget(&sprite);
    DestroyObjectImmediate(&sprite);
    EXPECT_EQ(first.deleted, 1);
    EXPECT_EQ(second.deleted, 1);
    EXPECT_FALSE(first.link.IsInList());
}
} // namespace
