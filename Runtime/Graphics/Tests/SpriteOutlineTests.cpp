// Sprite outlines and 2D polygons: the crop handed to the outline tracer,
// its parameters, and the paths brought back into sprite units.
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Graphics/TestSupport/FakeSpriteMeshGenerator.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// Runs sprite outline generation against a fake mesh generator and checks both ends of the trip.
// The fake records the last request it was given, so the tests read the crop's size, its pixels
// and the tracing parameters from that record, and then the paths that came back in sprite units.
// Outlines are asked for through GenerateSpriteOutline, through a Sprite, or through a Polygon2D
// built from a Sprite. Refused input is judged by the logged errors and by what is left in the
// path list. A second fixture at the end runs the player's own tracer on real pixels, so the fake
// has to be gone by then.
class SpriteOutlineTest : public TextureTest
{
protected:
    // The fake goes in after the base set-up, and TearDown takes it out before the base tear-down.
    // If it stayed installed, SpriteOutlineTracerTest in the same process would get the fake
    // instead of the player's tracer.
    void SetUp() override
    {
        TextureTest::SetUp();
        FakeSpriteMeshGenerator::Install();
    }
    void TearDown() override
    {
        FakeSpriteMeshGenerator::Remove();
        TextureTest::TearDown();
    }

    // Every texel carries its own column and row; alpha 255.
    Texture2D& CoordinateTexture(int width, int height)
    {
        Texture2D& texture = NewTexture(width, height, RGBA32, false);
        uint8_t* texels = texture.GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Four bytes per texel, rows packed without padding: in a 64-wide texture, column
                // 3 of row 2 starts at byte (2 * 64 + 3) * 4 = 524.
                uint8_t* texel = texels + (static_cast<size_t>(y) * width + x) * 4;
                // One byte holds a coordinate up to 255. A larger texture would wrap, and two
                // different crops could then look the same to CropTexel.
                texel[0] = static_cast<uint8_t>(x);
                texel[1] = static_cast<uint8_t>(y);
                texel[2] = 0;
                texel[3] = 255;
            }
        return texture;
    }
    // Extrude and offset keep the values NewSprite gave them; a test that depends on either sets
    // it on the returned sprite.
    Sprite& SpriteOn(Texture2D& texture, const Rectf& rect, float pixelsPerUnit)
    {
        Sprite& sprite = NewSprite();
        sprite.GetRenderData().texture = &texture;
        sprite.SetRect(rect);
        sprite.SetPixelsToUnits(pixelsPerUnit);
        return sprite;
    }
    // This is a reference to the fake's own record, not a copy, so after a second outline call it
    // shows the second request.
    static const FakeSpriteMeshRequest& Request() { return FakeSpriteMeshGenerator::LastRequest(); }
    // Takes a position inside the crop and returns the texture column and row that
    // CoordinateTexture stored there. The recorded width is the row stride, so tests assert the
    // crop's size before they index into it.
    static std::pair<int, int> CropTexel(int x, int y)
    {
        const uint8_t* texel = &Request().pixels[(static_cast<size_t>(y) * Request().width + x) * 4];
        return {texel[0], texel[1]};
    }
};

TEST_F(SpriteOutlineTest, ACentredSpriteOutlineLiesWithinHalfAUnitAtItsOwnPixelDensity)
{
    Texture2D& texture = CoordinateTexture(64, 64);
    Sprite& sprite = SpriteOn(texture, Rectf(0, 0, 64, 64), 64.0F);
    OutlinePaths paths;
    sprite.GenerateOutline(200.0F, 1, paths, 0, 0.25F);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_EQ(paths[0].size(), 4u);
    // 64 pixels at 64 per unit make a sprite one unit wide. With the origin at its centre the
    // corners lie at -0.5 and 0.5, and points 0 and 2 are opposite corners of the traced box.
    EXPECT_EQ(paths[0][0], Vector2f(-0.5F, -0.5F));
    EXPECT_EQ(paths[0][2], Vector2f(0.5F, 0.5F));
    EXPECT_EQ(Request().mode, 1);
    EXPECT_EQ(Request().flags, 1);
}

TEST_F(SpriteOutlineTest, TheCropCoversTheCeiledRectangleAndStopsAtTheTexture)
{
    Texture2D& texture = CoordinateTexture(64, 32);
    OutlinePaths paths;
    GenerateSpriteOutline(&texture, Rectf(10.5F, 3.2F, 20.0F, 10.0F), Vector2f(0, 0), 1.0F, 0, 0, 1, paths, 1.0F, 0.0F);
    // The rectangle runs from 10.5 to 30.5 in x and from 3.2 to 13.2 in y. Partly covered pixels
    // count, so the crop takes columns 10 to 30 and rows 3 to 13, which is 21 by 11.
    ASSERT_EQ(Request().width, 21);
    ASSERT_EQ(Request().height, 11);
    EXPECT_EQ(CropTexel(0, 0), std::make_pair(10, 3));
    EXPECT_EQ(CropTexel(20, 10), std::make_pair(30, 13));

    GenerateSpriteOutline(&texture, Rectf(50.0F, 20.0F, 30.0F, 30.0F), Vector2f(0, 0), 1.0F, 0, 0, 1, paths, 1.0F, 0.0F);
    // The right edge would be 80 and the top edge 50. The texture ends at 64 and 32, leaving 64 -
    // 50 = 14 columns and 32 - 20 = 12 rows.
    EXPECT_EQ(Request().width, 14);
    EXPECT_EQ(Request().height, 12);
    EXPECT_EQ(CropTexel(13, 11), std::make_pair(63, 31));
}

TEST_F(SpriteOutlineTest, ARectangleStartingOutsideTheTextureIsCutAtItsEdge)
{
    Texture2D& texture = CoordinateTexture(16, 16);
    OutlinePaths paths;
    GenerateSpriteOutline(&texture, Rectf(-5.0F, -3.0F, 10.0F, 10.0F), Vector2f(0, 0), 1.0F, 0, 0, 1, paths, 1.0F, 0.0F);
    // The rectangle spans -5 to 5 and -3 to 7; what lies on the texture is 0 to 5 and 0 to 7.
    ASSERT_EQ(Request().width, 5);
    ASSERT_EQ(Request().height, 7);
    EXPECT_EQ(CropTexel(0, 0), std::make_pair(0, 0));
    EXPECT_EQ(CropTexel(4, 6), std::make_pair(4, 6));
    // The sprite's centre is texture pixel (0, 2); the traced box 0..5 x 0..7.
    ASSERT_EQ(paths.size(), 1u);
    // The centre comes from the uncut rectangle: -5 + 10 / 2 = 0 and -3 + 10 / 2 = 2. Cutting the
    // crop therefore does not shift the outline, and the box's lower corner (0, 0) becomes (0,
    // -2).
    EXPECT_EQ(paths[0][0], Vector2f(0.0F, -2.0F));
    EXPECT_EQ(paths[0][2], Vector2f(5.0F, 5.0F));

    // Wholly outside: nothing to trace, and the old paths go.
    GenerateSpriteOutline(&texture, Rectf(-40.0F, 0.0F, 10.0F, 10.0F), Vector2f(0, 0), 1.0F, 0, 0, 1, paths, 1.0F, 0.0F);
    EXPECT_EQ(paths.size(), 0u);
}

TEST_F(SpriteOutlineTest, ACompressedTextureBelowItsBlockEdgeIsReadWithinItsDecodedImage)
{
    // DXT1 stores whole 4 x 4 blocks, so this 2 x 2 texture still occupies one block. The crop
    // must keep to the texture's size, not the block's.
    Texture2D& texture = NewTexture(2, 2, DXT1, false);
    OutlinePaths paths;
    GenerateSpriteOutline(&texture, Rectf(0.0F, 0.0F, 2.0F, 2.0F), Vector2f(0, 0), 1.0F, 0, 0, 1, paths, 1.0F, 0.0F);
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(Request().width, 2);
    EXPECT_EQ(Request().height, 2);
}

TEST_F(SpriteOutlineTest, ExtrudeAndHoleToleranceReachTheTracerLimited)
{
    struct Case
    {
        int extrude;
        float hole;
        unsigned expectedExtrude;
        float expectedHole;
    };
    Texture2D& texture = CoordinateTexture(8, 8);
    // Extrude is held between 1 and 32: 0 becomes 1, 40 becomes 32 and 5 stays. The hole value
    // handed on is one minus the tolerance and not below 0, so 0.25 gives 0.75 and 2.0 gives 0. A
    // tolerance of -1 is passed on as -1.
    for (const Case& c : {Case{0, 0.25F, 1, 0.75F}, Case{40, -1.0F, 32, -1.0F}, Case{5, 2.0F, 5, 0.0F}})
    {
        SCOPED_TRACE(c.extrude);
        OutlinePaths paths;
        GenerateSpriteOutline(&texture, Rectf(0, 0, 8, 8), Vector2f(0, 0), 1.0F, 0, c.extrude, 1, paths, 1.0F, c.hole);
        EXPECT_EQ(Request().extrude, c.expectedExtrude);
        EXPECT_FLOAT_EQ(Request().holeValue, c.expectedHole);
    }
    // A negative extrude takes the sprite's own.
    Sprite& sprite = SpriteOn(texture, Rectf(0, 0, 8, 8), 8.0F);
    sprite.SetExtrude(7);
    OutlinePaths paths;
    sprite.GenerateOutline(1.0F, 0, paths, -1, 0.0F);
    EXPECT_EQ(Request().extrude, 7u);
}

TEST_F(SpriteOutlineTest, AnUnreadableTextureLogsAndLeavesThePathsAlone)
{
    Texture2D& texture = CoordinateTexture(8, 8);
    // This must follow the filling of the texels, since the call drops the pixels that
    // GetRawImageData hands out. The assertion after it confirms the condition the rest of the
    // test relies on.
    texture.Apply(false, true);
    ASSERT_EQ(texture.GetRawImageData(), nullptr) << "a texture made no longer readable keeps no pixels";
    Sprite& sprite = SpriteOn(texture, Rectf(0, 0, 8, 8), 8.0F);
    OutlinePaths paths;
    // Two placeholder paths tell an untouched list from one that was cleared or refilled with the
    // single path a good sprite gives.
    paths.ResizeInitialized(2);
    sprite.GenerateOutline(1.0F, 0, paths, 0, 0.0F);
    EXPECT_EQ(Errors(), std::vector<std::string>{kSpriteOutlineReadFailedMessage});
    EXPECT_EQ(paths.size(), 2u);

    Polygon2D polygon;
    polygon.GenerateFromSprite(sprite, Vector2f(0, 0), 200.0F, 1, 0.25F);
    // A new polygon starts with one path, so a count of 0 means the failed request emptied it,
    // unlike GenerateOutline, which left the caller's two paths in place.
    EXPECT_EQ(polygon.GetPathCount(), 0);
}

// ---- Polygon2D -------------------------------------------------------------------
TEST_F(SpriteOutlineTest, ADamagedSpriteOrNonFiniteRequestLogsAndLeavesThePathsAlone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Rectf rect;
        Vector2f offset;
        float pixelsPerUnit, detail, hole;
    };
    // Each case spoils one part of an otherwise usable request, so a refusal can be put down to
    // that part. The far rectangle is finite, but its edges at 1e10 in size are beyond what a
    // 32-bit integer can hold.
    const Case cases[] = {
        {"rectangle x not a number", Rectf(nan, 0, 8, 8), Vector2f(0, 0), 8.0F, 200.0F, 0.25F},
        {"infinite rectangle height", Rectf(0, 0, 8, inf), Vector2f(0, 0), 8.0F, 200.0F, 0.25F},
        {"rectangle far beyond the texture", Rectf(-1e10F, 0, 2e10F, 8), Vector2f(0, 0), 8.0F, 200.0F, 0.25F},
        {"pivot not a number", Rectf(0, 0, 8, 8), Vector2f(0, nan), 8.0F, 200.0F, 0.25F},
        {"pixels per unit not a number", Rectf(0, 0, 8, 8), Vector2f(0, 0), nan, 200.0F, 0.25F},
        {"infinite pixels per unit", Rectf(0, 0, 8, 8), Vector2f(0, 0), inf, 200.0F, 0.25F},
        {"detail not a number", Rectf(0, 0, 8, 8), Vector2f(0, 0), 8.0F, nan, 0.25F},
        {"hole tolerance not a number", Rectf(0, 0, 8, 8), Vector2f(0, 0), 8.0F, 200.0F, nan},
    };
    Texture2D& texture = CoordinateTexture(8, 8);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Errors pile up over the loop, so each case counts from where the last one ended.
        const size_t errorsBefore = Errors().size();
        // The record outlives a call. Without this reset, a width left by an earlier test or case
        // would hide that the tracer was not run.
        FakeSpriteMeshGenerator::LastRequest() = FakeSpriteMeshRequest();
        Sprite& sprite = SpriteOn(texture, c.rect, c.pixelsPerUnit);
        sprite.SetOffset(c.offset);
        OutlinePaths paths;
        paths.ResizeInitialized(2);
        sprite.GenerateOutline(c.detail, 1, paths, 0, c.hole);
        ASSERT_EQ(Errors().size(), errorsBefore + 1);
        EXPECT_EQ(Errors().back(), kSpriteOutlineBadInputMessage);
        EXPECT_EQ(paths.size(), 2u);
        EXPECT_EQ(Request().width, 0) << "the tracer is not run";

        Polygon2D polygon;
        polygon.GenerateFromSprite(sprite, Vector2f(0, 0), c.detail, 1, c.hole);
        EXPECT_EQ(polygon.GetPathCount(), 0);
        // The polygon makes its own request and is refused in the same way, which adds the second
        // error of this case.
        EXPECT_EQ(Errors().size(), errorsBefore + 2);
    }
}

TEST_F(SpriteOutlineTest, ANewPolygonIsTheSquareAroundTheOrigin)
{
    Polygon2D polygon;
    ASSERT_EQ(polygon.GetPathCount(), 1);
    const OutlinePath& square = polygon.GetPath(0);
    ASSERT_EQ(square.size(), 4u);
    // The order of the corners is pinned as well as their places: from (-1, -1) they run
    // clockwise, with y pointing up.
    EXPECT_EQ(square[0], Vector2f(-1.0F, -1.0F));
    EXPECT_EQ(square[1], Vector2f(-1.0F, 1.0F));
    EXPECT_EQ(square[2], Vector2f(1.0F, 1.0F));
    EXPECT_EQ(square[3], Vector2f(1.0F, -1.0F));
}

TEST_F(SpriteOutlineTest, SettingPathsGrowsAnEmptyListOnlyForTheFirstPath)
{
    Polygon2D polygon;
    // Removes the square a new polygon starts with; otherwise index 0 would replace a path instead
    // of growing the list.
    polygon.SetPathCount(0);
    OutlinePath triangle;
    for (const Vector2f& point : {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)})
        triangle.PushBack(point);
    polygon.SetPath(1, triangle);
    EXPECT_EQ(Errors(), std::vector<std::string>{kPolygonPathOutOfBoundsMessage});
    EXPECT_EQ(polygon.GetPathCount(), 0);
    polygon.SetPath(-1, triangle);
    EXPECT_EQ(Errors().size(), 2u);
    // Index 0 on an empty list is the one that adds a path. Index 1 and -1 above each logged an
    // error and changed nothing, and the error count stays at 2 here.
    polygon.SetPath(0, triangle);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    EXPECT_EQ(polygon.GetPath(0).size(), 3u);
    EXPECT_EQ(Errors().size(), 2u);
}

TEST_F(SpriteOutlineTest, APolygonFromASpriteTakesItsOutlineMovedByTheOffset)
{
    Texture2D& texture = CoordinateTexture(32, 32);
    Sprite& sprite = SpriteOn(texture, Rectf(0, 0, 32, 32), 16.0F);
    Polygon2D polygon;
    polygon.GenerateFromSprite(sprite, Vector2f(1.0F, 2.0F), 200.0F, 1, 0.25F);
    ASSERT_EQ(polygon.GetPathCount(), 1);
    // 32 pixels at 16 per unit span -1 to 1. Adding the offset (1, 2) moves the corners to (0, 1)
    // and (2, 3).
    EXPECT_EQ(polygon.GetPath(0)[0], Vector2f(0.0F, 1.0F));
    EXPECT_EQ(polygon.GetPath(0)[2], Vector2f(2.0F, 3.0F));
    EXPECT_EQ(Request().extrude, 1u) << "the polygon asks with extrusion 0";
    EXPECT_FLOAT_EQ(Request().holeValue, 0.75F);
}
} // namespace

namespace
{
// The player's own tracer, no stand-in installed.
class SpriteOutlineTracerTest : public texturetest::TextureTest
{
protected:
    // A 32 x 32 texture whose pixels 8-23 on both axes are opaque.
    Sprite& SpriteOverCentredSquare(uint8_t opaqueAlpha)
    {
        Texture2D& texture = NewTexture(32, 32, RGBA32, false);
        uint8_t* texels = texture.GetRawImageData();
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
            {
                uint8_t* texel = texels + (static_cast<size_t>(y) * 32 + x) * 4;
                // Colour is white inside and outside the square, so only alpha can shape the
                // outline.
                texel[0] = texel[1] = texel[2] = 255;
                texel[3] = (x >= 8 && x < 24 && y >= 8 && y < 24) ? opaqueAlpha : 0;
            }
        Sprite& sprite = NewSprite();
        sprite.GetRenderData().texture = &texture;
        sprite.SetRect(Rectf(0, 0, 32, 32));
        sprite.SetPixelsToUnits(32.0F);
        return sprite;
    }
};
} // namespace

TEST_F(SpriteOutlineTracerTest, ThePlayersTracerOutlinesTheOpaquePixelsWithoutAStandIn)
{
    Sprite& sprite = SpriteOverCentredSquare(255);
    // What the 2D polygon collider asks: threshold 200, holes, detail 0.25.
    Polygon2D polygon;
    polygon.GenerateFromSprite(sprite, Vector2f(0.0F, 0.0F), 200.0F, 1, 0.25F);
    ASSERT_EQ(polygon.GetPaths().size(), 1u);
    const OutlinePath& path = polygon.GetPath(0);
    ASSERT_GE(path.size(), 4u);
    // The square (corners 8-24) grows by the extrusion of 1 and the offset of
    // 1: corners 6-26, that is +-10 pixels around the centre at 32 per unit.
    float minX = 1.0F, maxX = -1.0F, minY = 1.0F, maxY = -1.0F;
    // The extremes start on the wrong side, beyond the sprite's half unit, so the first point
    // replaces all four.
    for (const Vector2f& point : path)
    {
        minX = std::min(minX, point.x);
        maxX = std::max(maxX, point.x);
        minY = std::min(minY, point.y);
        maxY = std::max(maxY, point.y);
    }
    EXPECT_FLOAT_EQ(minX, -10.0F / 32.0F);
    EXPECT_FLOAT_EQ(maxX, 10.0F / 32.0F);
    EXPECT_FLOAT_EQ(minY, -10.0F / 32.0F);
    EXPECT_FLOAT_EQ(maxY, 10.0F / 32.0F);
    // Points on the straight line through their neighbours are left out.
    for (size_t i = 0; i < path.size(); ++i)
    {
        // Adding the size before subtracting keeps the unsigned index from wrapping at i = 0,
        // where the neighbour is the last point. The earlier check for at least four points rules
        // out a modulo by zero.
        const Vector2f& previous = path[(i + path.size() - 1) % path.size()];
        const Vector2f& next = path[(i + 1) % path.size()];
        const Vector2f a = path[i] - previous, b = next - path[i];
        // The cross product of the two edges is zero when the three points lie on a line. A
        // right-angled turn with sides of one pixel gives 1/32 * 1/32, about 0.001, far above the
        // limit. The message multiplies by 32 to show pixels from the centre.
        EXPECT_GT(std::fabs(a.x * b.y - a.y * b.x), 1e-6F) << "point " << i << " of " << path.size() << ": " << path[i].x * 32 << ", " << path[i].y * 32;
    }

    // At the threshold the pixels are transparent: nothing to outline.
    Sprite& faint = SpriteOverCentredSquare(200);
    OutlinePaths paths;
    faint.GenerateOutline(200.0F, 1, paths, 0, 0.25F);
    EXPECT_TRUE(paths.Empty());
}
