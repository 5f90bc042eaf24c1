// Atlas packing: placement and growth, the atlas format chosen from the
// textures, block copies of DXT textures, scaled copies of reduced ones, and
// textures whose pixels cannot be read.
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Graphics/AtlasPacker.h"
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;
using Bytes = std::vector<uint8_t>;

// Each test packs into m_Atlas, which starts as 4 x 4 RGBA32. A width of 4 or an unchanged pixel
// pointer afterwards therefore shows that the packer did not re-initialise it.
class AtlasPackerTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        m_Atlas = &NewTexture(4, 4, RGBA32, false);
    }
    // A texture of one colour (bytes R, G, B, A) in an RGBA32 or ARGB4444 format.
    Texture2D& Solid(int width, int height, Bytes rgba, bool mipMaps = false)
    {
        Texture2D& texture = NewTexture(width, height, RGBA32, mipMaps);
        uint8_t* data = texture.GetRawImageData();
        // The complete image size is in bytes and takes in the mip levels, so dividing by 4 gives
        // the pixels of the whole chain, and the lower levels get the colour too.
        for (int i = 0; i < texture.GetCompleteImageSize() / 4; ++i)
            std::copy(rgba.begin(), rgba.end(), data + i * 4);
        return texture;
    }
    // A DXT texture whose blocks are numbered so a copy can be traced.
    Texture2D& Blocks(int width, int height, TextureFormat format, bool mipMaps, uint8_t seed)
    {
        Texture2D& texture = NewTexture(width, height, format, mipMaps);
        uint8_t* data = texture.GetRawImageData();
        // The numbers count bytes and wrap at 256: with seed 90, byte 166 is 0 again. Two textures
        // with different seeds differ at the same offset, so a copy taken from the wrong one
        // shows.
        for (int i = 0; i < texture.GetCompleteImageSize(); ++i)
            data[i] = static_cast<uint8_t>(seed + i);
        return texture;
    }
    // Every rectangle is preset to -1, a value no placement gives, so a test can tell an entry the
    // packer wrote, even with zeros, from one it left alone. Padding is 0 here; tests that need
    // another value call PackTextures themselves.
    bool Pack(std::vector<Texture2D*> textures, std::vector<Rectf>& rects, int maxSize = 2048, bool apply = false)
    {
        rects.assign(textures.size(), Rectf(-1, -1, -1, -1));
        return AtlasPacker::PackTextures(*m_Atlas, maxSize, static_cast<int>(textures.size()), textures.data(),
                                         rects.data(), 0, apply, false);
    }
    Bytes AtlasPixel(int x, int y) const
    {
        // Reads level 0 at four bytes a pixel, so it suits a 32-bit atlas and not a
        // block-compressed one. The bytes come in the atlas's own order: alpha is first in an
        // ARGB32 atlas.
        const uint8_t* at = m_Atlas->GetRawImageData() + (static_cast<size_t>(y) * m_Atlas->GetDataWidth() + x) * 4;
        return Bytes(at, at + 4);
    }
    Texture2D* m_Atlas = nullptr;
};

// A vector of floats can be compared, sorted and printed by the test macros.
std::vector<float> Values(const Rectf& r)
{
    return {r.x, r.y, r.width, r.height};
}

TEST_F(AtlasPackerTest, TwoEqualTexturesSitSideBySide)
{
    Texture2D& red = Solid(256, 256, {255, 0, 0, 255});
    Texture2D& blue = Solid(256, 256, {0, 0, 255, 128});
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({&red, &blue}, rects));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 512);
    EXPECT_EQ(m_Atlas->GetDataHeight(), 256);
    EXPECT_EQ(m_Atlas->GetTextureFormat(), ARGB32);
    std::vector<std::vector<float>> placed = {Values(rects[0]), Values(rects[1])};
    // Sorting by x first keeps the test free of which texture the packer puts on the left.
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::vector<float>>{{0, 0, 0.5F, 1}, {0.5F, 0, 0.5F, 1}}));
    // Each texture's pixels, converted to the atlas's ARGB, under its rectangle.
    const int redX = rects[0].x == 0 ? 10 : 300;
    // In an atlas 512 wide, x = 10 lies in the left texture and x = 300 in the right one, which
    // starts at 256.
    const int blueX = redX == 10 ? 300 : 10;
    EXPECT_EQ(AtlasPixel(redX, 100), (Bytes{255, 255, 0, 0}));
    // Blue was given as R, G, B, A = 0, 0, 255, 128, so its alpha of 128 moves to the front.
    EXPECT_EQ(AtlasPixel(blueX, 100), (Bytes{128, 0, 0, 255}));
}

TEST_F(AtlasPackerTest, DuplicatesShareARectangleAndNullsGetAZeroOne)
{
    Texture2D& a = Solid(64, 64, {1, 2, 3, 4});
    Texture2D& b = Solid(32, 32, {5, 6, 7, 8});
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({&a, nullptr, &b, &a}, rects));
    // Entries 0 and 3 are the same pointer: one placement serves both, and both rectangles are
    // filled in.
    EXPECT_EQ(Values(rects[0]), Values(rects[3]));
    // Zeros, not the preset -1: the packer writes the entry of a null texture as well.
    EXPECT_EQ(Values(rects[1]), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_NE(Values(rects[0]), Values(rects[2]));

    // Nothing to pack: true, and the atlas is not re-initialised.
    const uint8_t* pixels = m_Atlas->GetRawImageData();
    // Not one texture is left once the nulls are passed over. The unchanged pixel pointer shows
    // that the atlas kept its storage.
    std::vector<Texture2D*> none = {nullptr, nullptr};
    ASSERT_TRUE(Pack(none, rects));
    EXPECT_EQ(m_Atlas->GetRawImageData(), pixels);
    EXPECT_EQ(Values(rects[0]), (std::vector<float>{0, 0, 0, 0}));
    // An empty list has a count of 0 and may hand over a null array; that counts as success too.
    ASSERT_TRUE(Pack({}, rects));
}

TEST_F(AtlasPackerTest, TooWideTextureIsHalvedScaledAndNeverCompressed)
{
    // Left half black, right half white: the halved copy keeps the split.
    Texture2D& wide = NewTexture(4096, 4, RGBA32, false);
    uint8_t* data = wide.GetRawImageData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4096; ++x)
            std::fill_n(data + (y * 4096 + x) * 4, 4, x < 2048 ? 0 : 255);
    std::vector<Rectf> rects;
    // The maximum is 2048, half the texture's width, so a single halving makes it fit and it fills
    // the atlas from side to side.
    ASSERT_TRUE(Pack({&wide}, rects));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 2048);
    EXPECT_EQ(rects[0].width, 1.0F);
    // Atlas pixel 100 comes from about x = 200 of the source and pixel 1900 from about x = 3800.
    // Both are far from the split at 1024, where scaling may blend black with white. All four
    // channels are equal, so the byte order does not matter.
    EXPECT_EQ(AtlasPixel(100, 1), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(AtlasPixel(1900, 1), (Bytes{255, 255, 255, 255}));

    // Blocks cannot be scaled as they are; the texture has to be decoded to pixels first, and the
    // atlas takes an uncompressed format.
    Texture2D& wideDXT1 = Blocks(4096, 4, DXT1, false, 7);
    ASSERT_TRUE(Pack({&wideDXT1}, rects));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), ARGB32) << "a reduced texture is not block-copied";
    EXPECT_EQ(m_Atlas->GetDataWidth(), 2048);
}

TEST_F(AtlasPackerTest, DXT1TexturesWithMipsAreBlockCopiedIntoADXT1Atlas)
{
    // A block row of 64 pixels is 128 bytes, so a's rows start with 10 or 138 and b's with 90 or
    // 218. A row copied from the wrong texture does not match.
    Texture2D& a = Blocks(64, 64, DXT1, true, 10);
    Texture2D& b = Blocks(64, 64, DXT1, true, 90);
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({&a, &b}, rects));
    ASSERT_EQ(m_Atlas->GetTextureFormat(), DXT1);
    EXPECT_TRUE(m_Atlas->HasMipMap());
    ASSERT_EQ(m_Atlas->GetDataWidth(), 128);
    ASSERT_EQ(m_Atlas->GetDataHeight(), 64);
    // Level 0: block row r of texture t sits at block row r of the atlas, after its x offset.
    const uint8_t* atlas = m_Atlas->GetRawImageData();
    for (Texture2D* texture : {&a, &b})
    {
        const Rectf& rect = rects[texture == &a ? 0 : 1];
        // The rectangle is a fraction of the atlas: 0.5 * 128 is pixel 64, which is block 16, as a
        // block covers 4 x 4 pixels.
        const int blockX = static_cast<int>(rect.x * 128) / 4;
        for (int row = 0; row < 16; ++row)
        {
            // DXT1 takes 8 bytes a block. A source row holds 16 blocks and an atlas row 32, so row
            // 3 is read at byte 384 and, for the texture at block 16, expected at (3 * 32 + 16) *
            // 8 = 896.
            const uint8_t* source = texture->GetRawImageData() + row * 16 * 8;
            const uint8_t* placed = atlas + (row * 32 + blockX) * 8;
            ASSERT_TRUE(std::equal(source, source + 16 * 8, placed)) << "block row " << row;
        }
        // Level 1 (32 x 32 of each texture) follows the same way in the 64 x 32 level.
        const uint8_t* sourceLevel1 = texture->GetRawImageData() + ComputeImageSize(64, 64, DXT1);
        // Level 1 follows level 0 directly: after 2048 bytes in the 64 x 64 texture and after 4096
        // in the 128 x 64 atlas.
        const uint8_t* atlasLevel1 = atlas + ComputeImageSize(128, 64, DXT1);
        // Offsets halve with each level, so block 16 becomes block 8. The first block row of the
        // level is compared: 32 pixels, 8 blocks, 64 bytes.
        EXPECT_TRUE(std::equal(sourceLevel1, sourceLevel1 + 8 * 8, atlasLevel1 + (blockX / 2) * 8));
    }
}

TEST_F(AtlasPackerTest, PaddedNodesDecideHowManyCompressedLevelsAreCopied)
{
    // With 4 pixels of padding a 4 x 4 texture takes the whole 8 x 8 atlas as
    // its node, so its next level still fits a block of the atlas's next level.
    Texture2D& texture = Blocks(4, 4, DXT1, true, 40);
    Texture2D* textures[] = {&texture};
    Rectf rect;
    // Called directly because Pack has no padding argument. The 4 pixels of the texture and 4 of
    // padding make a node of 8.
    ASSERT_TRUE(AtlasPacker::PackTextures(*m_Atlas, 2048, 1, textures, &rect, 4, false, false));
    ASSERT_EQ(m_Atlas->GetTextureFormat(), DXT1);
    ASSERT_EQ(m_Atlas->GetDataWidth(), 8);
    ASSERT_EQ(m_Atlas->GetDataHeight(), 8);
    const uint8_t* source = texture.GetRawImageData();
    const uint8_t* atlas = m_Atlas->GetRawImageData();
    EXPECT_TRUE(std::equal(source, source + 8, atlas));
    const uint8_t* sourceLevel1 = source + ComputeImageSize(4, 4, DXT1);
    // The 4 x 4 source level is a single block of 8 bytes, while the 8 x 8 atlas level has four
    // blocks, 32 bytes. Level 1 therefore starts at byte 8 in one and at byte 32 in the other.
    const uint8_t* atlasLevel1 = atlas + ComputeImageSize(8, 8, DXT1);
    EXPECT_TRUE(std::equal(sourceLevel1, sourceLevel1 + 8, atlasLevel1));
    // The node's level 1 is 4 x 4: the copy stops there, level 2 stays clear.
    const uint8_t* atlasLevel2 = atlasLevel1 + ComputeImageSize(4, 4, DXT1);
    // The source does have a level 2, with bytes 56 to 63, so zeros here mean that it was not
    // copied rather than that it was empty.
    EXPECT_TRUE(std::all_of(atlasLevel2, atlasLevel2 + 8, [](uint8_t b) { return b == 0; }));
}

// A negative padding would split nodes that never get smaller: the packing
// is refused with its message and the atlas left as it was.
TEST_F(AtlasPackerTest, ANegativePaddingIsRefusedAndTheAtlasKept)
{
    Texture2D& texture = Solid(4, 4, {10, 20, 30, 255});
    Texture2D* textures[] = {&texture};
    // The whole atlas: 4 x 4 pixels of 4 bytes. The copy is compared after each round, since an
    // unchanged size alone would not show that pixels were overwritten.
    const std::vector<uint8_t> before(m_Atlas->GetRawImageData(), m_Atlas->GetRawImageData() + 64);
    // INT32_MIN is the edge case, as it has no positive counterpart in an int.
    for (int padding : {-1, -100, INT32_MIN})
    {
        SCOPED_TRACE(padding);
        // Errors from the round before would otherwise count in the exact comparison below.
        m_Log.Clear();
        Rectf rect(-1, -1, -1, -1);
        EXPECT_FALSE(AtlasPacker::PackTextures(*m_Atlas, 2048, 1, textures, &rect, padding, true, false));
        EXPECT_EQ(Errors(), std::vector<std::string>{"Could not pack textures with a padding of " +
                                                     std::to_string(padding) + " pixels"});
        // The message is logged against the atlas, not against one of the textures.
        EXPECT_EQ(m_Log.Entries().back().instanceId, m_Atlas->GetInstanceID());
        EXPECT_EQ(Values(rect), Values(Rectf(-1, -1, -1, -1)));
        EXPECT_EQ(m_Atlas->GetDataWidth(), 4);
        EXPECT_EQ(std::vector<uint8_t>(m_Atlas->GetRawImageData(), m_Atlas->GetRawImageData() + 64), before);
    }
}

TEST_F(AtlasPackerTest, FormatFollowsTheMixOfTextures)
{
    std::vector<Rectf> rects;
    Texture2D& dxt1 = Blocks(16, 16, DXT1, false, 1);
    Texture2D& dxt5 = Blocks(16, 16, DXT5, false, 2);
    // DXT5 can hold both: a DXT1 block has colour alone and gains an alpha half, so no pixels need
    // decoding.
    ASSERT_TRUE(Pack({&dxt1, &dxt5}, rects));
    ASSERT_EQ(m_Atlas->GetTextureFormat(), DXT5);
    // The DXT1 texture's first block became a DXT5 block with an opaque alpha half.
    const int blockX = static_cast<int>(rects[0].x * m_Atlas->GetDataWidth()) / 4;
    // A DXT5 block is 16 bytes, 8 of alpha followed by 8 of colour in the layout of a DXT1 block.
    // The texture's first block is expected in the atlas's top block row, so there is no row term.
    const uint8_t* block = m_Atlas->GetRawImageData() + blockX * 16;
    // With both alpha end points at 255 and every index 7, the block decodes to alpha 255
    // throughout.
    EXPECT_EQ(Bytes(block, block + 8), Bytes(8, 0xFF));
    EXPECT_EQ(Bytes(block + 8, block + 16), Bytes(dxt1.GetRawImageData(), dxt1.GetRawImageData() + 8));

    Texture2D& rgba = Solid(16, 16, {9, 9, 9, 9});
    // One uncompressed texture is enough to make the whole atlas uncompressed.
    ASSERT_TRUE(Pack({&dxt1, &rgba}, rects));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), ARGB32);

    Texture2D& withMips = Blocks(16, 16, DXT1, true, 3);
    ASSERT_TRUE(Pack({&dxt1, &withMips}, rects));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), ARGB32) << "some but not all with mip maps";
    EXPECT_TRUE(m_Atlas->HasMipMap());

    Texture2D& argb4444 = NewTexture(8, 8, ARGB4444, false);
    Texture2D& rgba4444 = NewTexture(8, 8, RGBA4444, false);
    // Two different 16-bit formats meet here, and the device's support decides between them. The
    // rounds go through ARGB4444, then RGBA4444, and with neither supported the atlas falls back
    // to ARGB32.
    GetGraphicsCaps().supportsTextureFormat[ARGB4444] = true;
    ASSERT_TRUE(Pack({&argb4444, &rgba4444}, rects));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), ARGB4444);
    GetGraphicsCaps().supportsTextureFormat[ARGB4444] = false;
    GetGraphicsCaps().supportsTextureFormat[RGBA4444] = true;
    ASSERT_TRUE(Pack({&argb4444, &rgba4444}, rects));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), RGBA4444);
    GetGraphicsCaps().supportsTextureFormat[RGBA4444] = false;
    ASSERT_TRUE(Pack({&argb4444, &rgba4444}, rects));
    EXPECT_EQ(m_Atlas->GetTextureFormat(), ARGB32);
}

TEST_F(AtlasPackerTest, TextureWithoutPixelsIsReportedAndLeavesItsRegionZero)
{
    Texture2D& kept = Blocks(16, 16, DXT1, false, 50);
    Texture2D& dropped = Blocks(16, 16, DXT1, false, 60);
    dropped.SetName("rocks");
    dropped.SetIsReadable(false);
    // The update is what gives the pixels up after SetIsReadable(false); the assertion below makes
    // sure they are gone before the packing is tried.
    dropped.UpdateImageData();
    ASSERT_EQ(dropped.GetRawImageData(), nullptr);
    std::vector<Rectf> rects;
    // An unreadable texture does not fail the packing: it keeps its place and rectangle, and the
    // error is the sign that its pixels are missing.
    ASSERT_TRUE(Pack({&kept, &dropped}, rects));
    ASSERT_EQ(m_Atlas->GetTextureFormat(), DXT1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Could not read texture data for texture 'rocks'. Make sure that "
                                                 "Read/Write access is enabled in the texture importer advanced "
                                                 "settings\n"});
    const int blockX = static_cast<int>(rects[1].x * m_Atlas->GetDataWidth()) / 4;
    const int blocksWide = m_Atlas->GetDataWidth() / 4;
    for (int row = 0; row < 4; ++row)
    {
        // Rows are stepped by the atlas's width in blocks, not the texture's. The 16 x 16 texture
        // covers four rows of four blocks, 32 bytes in each row.
        const uint8_t* region = m_Atlas->GetRawImageData() + (row * blocksWide + blockX) * 8;
        EXPECT_EQ(Bytes(region, region + 4 * 8), Bytes(32, 0)) << "block row " << row;
    }

    // In an uncompressed atlas the texture is read through its decoder, which fails the same way.
    m_Log.Clear();
    Texture2D& rgba = Solid(16, 16, {1, 1, 1, 1});
    // The RGBA32 texture forces an ARGB32 atlas, so the DXT1 texture can no longer be copied by
    // blocks.
    ASSERT_TRUE(Pack({&rgba, &dropped}, rects));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Texture is not accessible."});
    const int x = static_cast<int>(rects[1].x * m_Atlas->GetDataWidth());
    // Alpha is 0 as well: the region was left clear, whereas decoded black would have alpha 255.
    EXPECT_EQ(AtlasPixel(x + 3, 3), (Bytes{0, 0, 0, 0}));
}

TEST_F(AtlasPackerTest, CompressedTexturesIntoAnUncompressedAtlasAreDecoded)
{
    // An all-zero DXT1 block decodes to opaque black.
    Texture2D& dxt1 = NewTexture(8, 8, DXT1, false);
    std::fill_n(dxt1.GetRawImageData(), dxt1.GetCompleteImageSize(), 0);
    Texture2D& rgba = Solid(8, 8, {200, 100, 50, 25});
    std::vector<Rectf> rects;
    ASSERT_TRUE(Pack({&dxt1, &rgba}, rects));
    ASSERT_EQ(m_Atlas->GetTextureFormat(), ARGB32);
    const int x = static_cast<int>(rects[0].x * m_Atlas->GetDataWidth());
    // Alpha comes first in ARGB32. Its 255 tells decoded black from a region that was never
    // written.
    EXPECT_EQ(AtlasPixel(x + 2, 2), (Bytes{255, 0, 0, 0}));
}

TEST_F(AtlasPackerTest, SquareAtlasGrowsInHeightFirst)
{
    // 70 x 129: the first atlas is 128 x 128; only the taller one holds it.
    Texture2D& tall = Solid(70, 129, {1, 2, 3, 4});
    std::vector<Rectf> rects;
    // The area would do, 9030 pixels of 16384; it is the height of 129 that does not fit in 128.
    ASSERT_TRUE(Pack({&tall}, rects));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 128);
    EXPECT_EQ(m_Atlas->GetDataHeight(), 256);
}

TEST_F(AtlasPackerTest, TexturesShrinkWhenTheMaximumAtlasIsTooSmall)
{
    Texture2D& a = Solid(64, 64, {1, 1, 1, 1});
    Texture2D& b = Solid(64, 64, {2, 2, 2, 2});
    Texture2D& c = Solid(64, 64, {3, 3, 3, 3});
    std::vector<Rectf> rects;
    // Each try takes a quarter off the edges. At 36 two textures side by side need 72 of the 64
    // pixels; at 27 they need 54, so a 2 x 2 arrangement has room for all three.
    ASSERT_TRUE(Pack({&a, &b, &c}, rects, 64));
    EXPECT_EQ(m_Atlas->GetDataWidth(), 64);
    EXPECT_EQ(m_Atlas->GetDataHeight(), 64);
    // 64 -> 48 -> 36 -> 27: four of those fit.
    for (const Rectf& rect : rects)
        EXPECT_FLOAT_EQ(rect.width * 64, 27.0F);

    // Textures too small to shrink that can never fit end in failure, the atlas untouched.
    std::vector<Texture2D*> many;
    // An 8 x 8 atlas holds four textures of 4 x 4, so the fifth has no place.
    for (int i = 0; i < 5; ++i)
        many.push_back(&Solid(4, 4, {9, 9, 9, 9}));
    const uint8_t* before = m_Atlas->GetRawImageData();
    EXPECT_FALSE(Pack(many, rects, 8));
    EXPECT_EQ(m_Atlas->GetRawImageData(), before);
}

// Textures that fit no atlas of the maximum size, even shrunk, fail with one
// error naming the limit; the callers' rectangles and the atlas stay as they were.
struct AtlasOverflowCase
{
    const char* name;
    // Counts the real textures; the test adds a null entry in front of them that the message does
    // not count.
    int count;
    int edge;
    // The limit handed to the packer, which can be lower than the one the message names.
    int maxSize;
    const char* error;
};

class AtlasOverflowTest : public AtlasPackerTest, public ::testing::WithParamInterface<AtlasOverflowCase>
{
};

TEST_P(AtlasOverflowTest, IsLoggedOnceAndChangesNothing)
{
    const AtlasOverflowCase& c = GetParam();
    std::vector<Texture2D*> textures = {nullptr};
    for (int i = 0; i < c.count; ++i)
        textures.push_back(&Solid(c.edge, c.edge, {9, 9, 9, 9}));
    const uint8_t* before = m_Atlas->GetRawImageData();
    std::vector<Rectf> rects;
    EXPECT_FALSE(Pack(textures, rects, c.maxSize));
    // Comparing the whole list also proves that no second error was logged, for instance one for
    // each attempt at a smaller size.
    EXPECT_EQ(Errors(), std::vector<std::string>{c.error});
    EXPECT_EQ(m_Atlas->GetRawImageData(), before);
    EXPECT_EQ(m_Atlas->GetDataWidth(), 4);
    EXPECT_EQ(Values(rects[0]), (std::vector<float>{0, 0, 0, 0})) << "a null entry still gets its zero rectangle";
    for (size_t i = 1; i < rects.size(); ++i)
        EXPECT_EQ(Values(rects[i]), (std::vector<float>{-1, -1, -1, -1})) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtlasOverflowTest,
    ::testing::Values(
        AtlasOverflowCase{"FiveBlocksInEight", 5, 4, 8, "Could not pack 5 textures into an atlas of at most 8 x 8 pixels"},
        AtlasOverflowCase{"SixtyFivePixelsInEight", 65, 1, 8,
                          "Could not pack 65 textures into an atlas of at most 8 x 8 pixels"},
        // A maximum below 8 is raised to 8.
        AtlasOverflowCase{"MaximumRaisedToEight", 5, 4, 2,
                          "Could not pack 5 textures into an atlas of at most 8 x 8 pixels"}),
    [](const ::testing::TestParamInfo<AtlasOverflowCase>& info) { return std::string(info.param.name); });

TEST_F(AtlasPackerTest, NonPowerOfTwoMaximumStillEnds)
{
    Texture2D& a = Solid(60, 60, {1, 1, 1, 1});
    Texture2D& b = Solid(60, 60, {2, 2, 2, 2});
    std::vector<Rectf> rects;
    // The two textures need 120 pixels in a row, more than the limit. A size that doubles goes
    // from 64 to 128 and never equals 100, so growing must stop on passing the limit, not on
    // meeting it.
    ASSERT_TRUE(Pack({&a, &b}, rects, 100));
    EXPECT_LE(m_Atlas->GetDataWidth(), 100);
    EXPECT_LE(m_Atlas->GetDataHeight(), 100);
}

TEST_F(AtlasPackerTest, ApplyRebuildsMipsAndUploads)
{
    Texture2D& a = Solid(16, 16, {255, 255, 255, 255}, true);
    std::vector<Rectf> rects;
    // Drops the uploads recorded so far, so the count below belongs to this packing.
    m_Device.uploads.clear();
    ASSERT_TRUE(Pack({&a}, rects, 2048, true));
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    EXPECT_TRUE(m_Atlas->HasMipMap());
    // Level 1 rebuilt from level 0.
    const uint8_t* level1 = m_Atlas->GetRawImageData() + ComputeImageSize(16, 16, ARGB32);
    // Level 0 takes 16 * 16 * 4 = 1024 bytes. White averages to white and reads the same in any
    // channel order, so the check depends on neither the filter nor the format.
    EXPECT_EQ(Bytes(level1, level1 + 4), (Bytes{255, 255, 255, 255}));
}

TEST(AtlasNodeTests, ExactFitTakesTheLeafOtherwiseItSplitsAcrossTheLongerLeftover)
{
    AtlasNode exact;
    exact.width = 64;
    exact.height = 64;
    // An exact fit hands back the node itself without making children. It is then used, and even a
    // 1 x 1 request finds no place.
    EXPECT_EQ(AtlasPacker::Insert(exact, false, 64, 64, 0.0F), &exact);
    EXPECT_EQ(AtlasPacker::Insert(exact, false, 1, 1, 0.0F), nullptr) << "used";

    AtlasNode root;
    root.width = 64;
    root.height = 64;
    AtlasNode* placed = AtlasPacker::Insert(root, false, 48, 16, 0.0F);
    ASSERT_NE(placed, nullptr);
    // Leftover 16 wide and 48 high: split across the height first.
    ASSERT_NE(root.left, nullptr);
    // The first split cuts the 64 x 64 node into a strip 64 x 16 and the rest, 64 x 48 from y =
    // 16. The strip is then cut in its width, which gives the 48 x 16 node that is returned.
    EXPECT_EQ(root.left->height, 16.0F);
    EXPECT_EQ(root.right->y, 16.0F);
    EXPECT_EQ(root.right->height, 48.0F);
    EXPECT_EQ(placed->width, 48.0F);
    EXPECT_EQ(placed->height, 16.0F);
    // Free space is left, but 65 is wider than the root, so no node can take it.
    EXPECT_EQ(AtlasPacker::Insert(root, false, 65, 1, 0.0F), nullptr);

    // Aligned: the next node starts on a multiple of 4.
    AtlasNode aligned;
    aligned.width = 64;
    aligned.height = 64;
    // The full height is used, so the split is in the width alone: 10 is rounded up to 12, the
    // next multiple of 4, where a DXT block can begin.
    ASSERT_NE(AtlasPacker::Insert(aligned, true, 10, 64, 0.0F), nullptr);
    EXPECT_EQ(aligned.right->x, 12.0F);
}

TEST(AtlasNodeTests, APaddingBelowZeroOrNaNPlacesNothingAndSplitsNothing)
{
    // NaN stands beside the negatives because each ordered comparison with it is false: a plain
    // test for less than zero would let it through.
    for (float padding : {-1.0F, -100.0F, std::numeric_limits<float>::quiet_NaN()})
    {
        SCOPED_TRACE(padding);
        AtlasNode root;
        root.width = 64;
        root.height = 64;
        EXPECT_EQ(AtlasPacker::Insert(root, false, 4, 4, padding), nullptr);
        // Neither children nor a used mark: a refused request leaves the node able to take a later
        // one.
        EXPECT_EQ(root.left, nullptr);
        EXPECT_FALSE(root.used);
    }
}
} // namespace
