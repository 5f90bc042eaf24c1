// Sprites: bounds from rectangle, pivot and scale; texture coordinates from
// positions against the texture's data or GPU size; nine-slice coordinates;
// the packing rule of the texture rectangle; the vertex channels; users.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"

namespace
{
using namespace texturetest;

// Checks the values a sprite derives from its settings, then its reading of geometry from a
// resource image. The first tests set up sprites in memory and write straight into the render
// data; AwakeAfterLoad is the step that turns positions into texture coordinates. For the image
// tests, SpriteGeometryInImage builds an image and a serialized body that points into it, and
// ReadFromImage feeds that body through ImageModeAtGeometry, which switches the reader over
// partway. Body layout, block size and switch point depend on one another, so a field added before
// the arrays upsets all three.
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
    // The centre is the position minus the offset divided by the pixels per unit: offset (-100,
    // -50) at (2, 3) gives (2 + 1, 3 + 0.5).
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
    // The expected numbers below rest on this default scale.
    EXPECT_EQ(sprite.GetPixelsToUnits(), 100.0F);
    sprite.SetRect(Rectf(0, 0, 200, 100));
    for (const Case& c : cases)
    {
        sprite.SetOffset(c.offset);
        const AABB bounds = sprite.ComputeBounds(c.at.x, c.at.y);
        EXPECT_EQ(bounds.m_Center, c.centre) << c.offset.x;
        // Half of 200 x 100 pixels at 100 per unit is 1 x 0.5. The depth of 0.1 does not come from
        // the rectangle, and the offset moves only the centre.
        EXPECT_EQ(bounds.m_Extent, Vector3f(1, 0.5F, 0.1F));
    }
}

TEST_F(TextureTest, SpriteUVsRegenerateOnlyWhenAskedAndPossible)
{
    Sprite& sprite = NewSprite();
    SpriteRenderData& rd = sprite.GetRenderData();
    rd.vertices = {{Vector3f(10, 20, 0), Vector2f(0.25F, 0.75F)}};
    ASSERT_TRUE(rd.uvDirty);

    // Without the flag for coordinates from positions, waking only clears the dirty mark and keeps
    // the stored coordinates.
    rd.settingsRaw = 0;
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(rd.uvDirty);
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0.25F, 0.75F));

    rd.uvDirty = true;
    rd.settingsRaw = kSpriteUVsFromPositions;
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    // Pixels cannot be divided by a size that is not known yet, so the mark has to stay set for a
    // later awake to do the work.
    EXPECT_TRUE(rd.uvDirty) << "no texture yet";
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(0.25F, 0.75F));

    Texture2D& texture = NewTexture(64, 32, RGBA32, false);
    rd.texture = &texture;
    rd.uvTransform = Vector4f(2, 4, 1, 8); // pixel = (2x + 4, y + 8)
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_FALSE(rd.uvDirty);
    // Position (10, 20) becomes pixel (2 * 10 + 4, 20 + 8) = (24, 28), which is then divided by
    // the 64 x 32 size.
    EXPECT_EQ(rd.vertices[0].uv, Vector2f(24.0F / 64.0F, 28.0F / 32.0F));

    // A texture reload marks every sprite again.
    Texture::ReloadAll(true, true, false);
    // The mark was cleared by the awake just above, so only the reload can have set it.
    EXPECT_TRUE(rd.uvDirty);
}

TEST_F(TextureTest, SpriteUVsUseTheGpuSizeWhenTheDeviceCannotTakeTheData)
{
    // With this setting 300 x 200 is taken as it is without mip levels, but grows to 512 x 256
    // with them, so the two passes divide the same position by different sizes.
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
    // Left, bottom, right, top: 32/128, 16/64, (32 + 64)/128 and (16 + 32)/64.
    const Vector4f outer(0.25F, 0.25F, 0.75F, 0.75F);
    EXPECT_EQ(sprite.GetOuterUV(), outer);
    EXPECT_EQ(sprite.GetInnerUV(), outer) << "zero border";
    sprite.SetBorder(Vector4f(8, 4, 16, 8));
    // The border moves each edge inwards, in the same order: 32 + 8 = 40, 16 + 4 = 20, 96 - 16 =
    // 80 and 48 - 8 = 40.
    EXPECT_EQ(sprite.GetInnerUV(), Vector4f(40.0F / 128, 20.0F / 64, 80.0F / 128, 40.0F / 64));
    // Opposite borders added together: 8 + 16 and 4 + 8.
    EXPECT_EQ(sprite.GetMinSize(), Vector2f(24, 12));
    // Trimmed by 4 on the right: the right border shrinks by that much.
    sprite.SetRect(Rectf(0, 0, 68, 32));
    // The sprite rectangle is now 68 wide while the texture rectangle is still 64, and the
    // difference counts as padding on the right.
    EXPECT_EQ(sprite.GetPadding(), Vector4f(0, 0, 4, 0));
    // Only 16 - 4 = 12 pixels of the right border remain in the texture, so the inner edge is 96 -
    // 12 = 84.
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
    // Only the packed bit without the rectangle bit makes the rectangle invalid; the flag for
    // coordinates from positions does not change that.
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
    // Bits 0, 2 and 3 are set although only the position is bound, so they do not depend on the
    // other bindings.
    EXPECT_EQ(SpriteChannelMask(plain), 0x0DU);
    ChannelAssigns lit = plain;
    lit.Bind(kShaderChannelNormal, kVertexCompNormal);
    // The normal adds bit 1.
    EXPECT_EQ(SpriteChannelMask(lit), 0x0FU);
    lit.Bind(kShaderChannelTangent, kVertexCompTexCoord1);
    // The tangent adds bit 5, even though it is bound to the second texture coordinate component.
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
    // The list also lets go of its users, so their links do not stay in the list of a destroyed
    // sprite.
    EXPECT_FALSE(first.link.IsInList());
}
// A sprite body whose two geometry arrays are (count, offset) pairs into a
// resource image: 16 bytes of something else, four vertices of 20 bytes
// (position, then uv), then the indices.
struct ImageGeometry
{
    std::vector<uint8_t> image;
    std::vector<uint8_t> body;
};

// The body must follow the order in which the sprite reads its fields. A vertexOffset other than
// 16 changes only the reference in the body, not where the vertices lie, which is how a test makes
// a damaged one.
ImageGeometry SpriteGeometryInImage(const std::vector<uint16_t>& indices, int32_t vertexOffset = 16)
{
    ImageGeometry result;
    ByteWriter image;
    image.Raw(std::vector<uint8_t>(16, 0xEE));
    const float vertices[4][5] = {
        {-16, -8, 0, 0.0F, 0.0F}, {16, -8, 0, 1.0F, 0.0F}, {16, 8, 0, 1.0F, 0.5F}, {-16, 8, 0.25F, 0.0F, 0.5F}};
    for (const auto& vertex : vertices)
        for (float value : vertex)
            image.Put(value);
    // 16 + 4 * 20 = 96, taken from the bytes written so far so that it follows the vertex data.
    const int32_t indexOffset = static_cast<int32_t>(image.bytes.size());
    for (uint16_t index : indices)
        image.Put(index);
    result.image = image.bytes;

    ByteWriter w;
    w.Put<int32_t>(0);
    w.Put(0.0F).Put(0.0F).Put(32.0F).Put(16.0F).Put(0.0F).Put(0.0F);
    w.Put(0.0F).Put(0.0F).Put(0.0F).Put(0.0F).Put(16.0F).Put<uint32_t>(0);
    w.Put<int32_t>(0).Put<int32_t>(0);                                // no texture
    // The 52 bytes before the texture reference and its own 8 put this pair at byte 60 of the
    // body.
    w.Put<int32_t>(4).Put<int32_t>(vertexOffset);                      // vertices in the image
    w.Put<int32_t>(static_cast<int32_t>(indices.size())).Put(indexOffset); // indices in the image
    w.Put(0.0F).Put(0.0F).Put(32.0F).Put(16.0F).Put(0.0F).Put(0.0F);
    w.Put<uint32_t>(0).Put(1.0F).Put(0.0F).Put(1.0F).Put(0.0F);
    result.body = w.bytes;
    return result;
}

// The stored body in blocks of 56 bytes: the second begins within the
// texture reference, just before the geometry arrays, and reaching it puts
// the reader in resource-image mode, as the file reader does for an array
// whose data lies in the image.
class ImageModeAtGeometry : public MemoryCacherReadBlocks
{
public:
    // The texture reference covers bytes 52 to 59, so byte 56 is the start of its second integer.
    // Fields added or removed before it need a new block size.
    static constexpr size_t kBlockSize = 56;
    ImageModeAtGeometry(uint8_t** blocks, size_t size, CacheStreamReader& reader)
        : MemoryCacherReadBlocks(blocks, static_cast<int32_t>(size), kBlockSize), m_Reader(reader)
    {
    }
    // The reader can reach the second block by acquiring it or by a direct range read, so both
    // paths make the switch. The base call goes first, so the bytes of the body are fetched before
    // the mode changes.
    void AcquireBlock(size_t blockIndex, uint8_t** start, uint8_t** end) override
    {
        MemoryCacherReadBlocks::AcquireBlock(blockIndex, start, end);
        if (blockIndex == 1)
            EnterImageMode();
    }
    void ReadRange(void* destination, size_t position, size_t size) override
    {
        MemoryCacherReadBlocks::ReadRange(destination, position, size);
        if (position == kBlockSize)
            EnterImageMode();
    }

private:
    void EnterImageMode()
    {
        // Switches once only. The mode ends with the indices at byte 76, but the second block runs
        // on to byte 112, and entering again there would disturb the plain fields that follow.
        if (!m_Entered)
            m_Reader.SetActiveResourceImage(kResourceImage);
        m_Entered = true;
    }
    CacheStreamReader& m_Reader;
    bool m_Entered = false;
};

class SpriteResourceImageTest : public TextureTest
{
protected:
    // Reads `geometry` into a new sprite, the reader in resource-image mode
    // at the vertex array.
    Sprite& ReadFromImage(const ImageGeometry& geometry, size_t* bytesLeft = nullptr)
    {
        // Each call replaces the image of the call before.
        m_Resource = std::make_unique<ResourceImage>(m_Directory.Write("sprite.res", geometry.image), false);
        ResourceImageGroup group;
        group.m_Resources[kResourceImage] = m_Resource.get();
        // The blocks need writable pointers and the geometry is const, so the body is copied. It
        // is 120 bytes long, which makes blocks of 56, 56 and 8.
        std::vector<uint8_t> body = geometry.body;
        uint8_t* blocks[] = {body.data(), body.data() + ImageModeAtGeometry::kBlockSize,
                             body.data() + 2 * ImageModeAtGeometry::kBlockSize};
        Sprite& sprite = NewSprite();
        BinaryReadTransfer transfer(0);
        ImageModeAtGeometry source(blocks, body.size(), transfer.GetReader());
        // The group has to be known before the read gets to the second block, because the switch
        // selects an image by its slot in this group.
        transfer.GetReader().SetResourceImageGroup(group);
        transfer.GetReader().Begin(source, 0, body.size());
        sprite.ReadObjectData(transfer);
        EXPECT_FALSE(transfer.GetReader().IsOutOfRange());
        EXPECT_EQ(transfer.GetReader().GetActiveResourceImage(), nullptr) << "the mode ends with the indices";
        if (bytesLeft != nullptr)
            *bytesLeft = body.size() - transfer.GetReader().GetPosition();
        transfer.GetReader().End();
        return sprite;
    }

    // Declared before the resource, so it is destroyed after it and the file's directory outlives
    // the image object.
    TestSupport::TempDirectory m_Directory{"orvel-sprite-image"};
    std::unique_ptr<ResourceImage> m_Resource;
};

TEST_F(SpriteResourceImageTest, GeometryComesFromTheResourceImageWithItsTextureCoordinates)
{
    // Starts at a wrong value, so the check below fails if the call does not write it.
    size_t bytesLeft = 1;
    Sprite& sprite = ReadFromImage(SpriteGeometryInImage({0, 1, 2, 0, 2, 3}), &bytesLeft);
    EXPECT_EQ(bytesLeft, 0U) << "every field after the arrays was read in place";
    const SpriteRenderData& rd = sprite.GetRenderData();
    ASSERT_EQ(rd.vertices.size(), 4U);
    EXPECT_EQ(rd.vertices[1].pos, Vector3f(16, -8, 0));
    EXPECT_EQ(rd.vertices[3].pos, Vector3f(-16, 8, 0.25F));
    EXPECT_EQ(rd.vertices[2].uv, Vector2f(1.0F, 0.5F));
    EXPECT_EQ(rd.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    // These are the last four floats of the body, so a shift in the fields after the arrays would
    // show here.
    EXPECT_EQ(rd.uvTransform, Vector4f(1, 0, 1, 0));
    // Coordinates are not generated from positions here: the image's stay.
    sprite.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(rd.vertices[2].uv, Vector2f(1.0F, 0.5F));
    EXPECT_FALSE(rd.uvDirty);
}

TEST_F(SpriteResourceImageTest, DamagedImageGeometryIsRefused)
{
    TestSupport::LogCapture log;
    // An index past the four vertices.
    Sprite& badIndex = ReadFromImage(SpriteGeometryInImage({0, 1, 4}));
    // With four vertices the highest valid index is 3. One bad index drops the vertices as well as
    // the indices.
    EXPECT_TRUE(badIndex.GetRenderData().vertices.empty());
    EXPECT_TRUE(badIndex.GetRenderData().indices.empty());
    // Vertices said to lie past the image's end.
    Sprite& outside = ReadFromImage(SpriteGeometryInImage({0, 1, 2}, 1 << 20));
    // Offset 1048576 is far beyond an image of 102 bytes. ReadFromImage still expects the body
    // itself to be read within its range.
    EXPECT_TRUE(outside.GetRenderData().vertices.empty());
    EXPECT_TRUE(outside.GetRenderData().indices.empty());
    ASSERT_GE(log.Entries().size(), 2U);
}
} // namespace
