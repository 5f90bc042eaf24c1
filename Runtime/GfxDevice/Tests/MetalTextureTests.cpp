// Metal textures: uploads with their level skipping, placeholder and format
// conversion, re-uploads, sub-rectangles, cube maps, the sampler cache,
// render surfaces, the three format tables and the grabs.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/MetalTextureFormats.h"
#include "Runtime/Graphics/Image/ImageSizes.h"

namespace
{
// Uploads made-up pixel data through the device's own calls, then looks the texture up by id and
// checks its description, its bytes, or the calls recorded in the current command buffer. Levels
// builds the source data and Read fetches a level back in the same tight layout, so the two can be
// compared directly. Ids are fixed numbers private to a test. Tests that draw open a frame first,
// because samplers and passes are read from the frame being recorded, and they end it before they
// delete what it used.
class MetalTextureTest : public MetalDeviceTest
{
protected:
    // Bytes of every level, each level's bytes counting up from its index.
    static std::vector<uint8_t> Levels(int width, int height, TextureFormat format, int levels)
    {
        // The levels lie one after another, largest first, with no padding. 4 x 4 RGBA32 with 3
        // levels gives 64 + 16 + 4 = 84 bytes, and level 1 starts at byte 64 with the value 16.
        std::vector<uint8_t> bytes;
        for (int level = 0; level < levels; ++level)
        {
            // Asked again for each level instead of dividing the previous size by four, since
            // block-compressed formats need not shrink by four at the small end.
            const int size = ComputeImageSize(width, height, format);
            // The value wraps at 256, so in a large level the bytes repeat. The start of a level
            // still tells it from its neighbours: 0, 16, 32 and so on.
            for (int i = 0; i < size; ++i)
                bytes.push_back(static_cast<uint8_t>(level * 16 + i));
            // The clamp lets a narrow image go on after its short edge has reached 1: 32 x 8
            // becomes 16 x 4, 8 x 2, 4 x 1, 2 x 1 and 1 x 1.
            width = std::max(1, width / 2);
            height = std::max(1, height / 2);
        }
        return bytes;
    }

    // Reads one whole level as tightly packed rows. The width and height are those of the level
    // asked for, not of level 0, and the id must already have a texture because the lookup is used
    // without a null check.
    std::vector<uint8_t> Read(TextureID id, int width, int height, int pixelBytes, int level = 0)
    {
        // The 0xEE filler makes texels that were never read stand out in a failed comparison
        // instead of looking like black.
        std::vector<uint8_t> texels(size_t(width * height * pixelBytes), 0xEE);
        MTLRegion region;
        region.width = uint32_t(width);
        region.height = uint32_t(height);
        // An EXPECT and not an ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. After a failure the caller gets whatever the buffer holds.
        EXPECT_TRUE(m_Device->TextureFor(id)->GetBytes(texels.data(), uint32_t(width * pixelBytes), region, uint32_t(level)));
        return texels;
    }
};

// Covers the two reasons for leaving out the top levels, the device's size limit and the caller's
// own request, and what happens when leaving out levels cannot help.
TEST_F(MetalTextureTest, LargeTexturesSkipLevelsUntilTheyFitOrBecomeThePlaceholder)
{
    // 8192 is 2 to the 13th, so a full chain has 14 levels.
    const std::vector<uint8_t> big = Levels(8192, 8192, PVRTC_RGB4, 14);
    m_Device->UploadTexture2D(TextureID(10), kTexDim2D, big.data(), int(big.size()), 8192, 8192, PVRTC_RGB4, 14, 0, 0,
                              0, 0);
    MTLTexture* texture = m_Device->TextureFor(TextureID(10));
    ASSERT_NE(texture, nullptr);
    // One skipped level is enough: 8192 becomes 4096, and the 14 levels become 13, numbered 0 to
    // 12. Level 12 is the 1 x 1 one, so checking it shows that the chain was written to its end.
    EXPECT_EQ(texture->Width(), 4096u);
    EXPECT_EQ(texture->Height(), 4096u);
    EXPECT_EQ(texture->MipmapLevelCount(), 13u);
    EXPECT_EQ(texture->PixelFormat(), uint32_t(MTLPixelFormatPVRTC_RGB_4BPP));
    EXPECT_EQ(texture->ReplaceCallsOfLevel(12), 1) << "every kept level is written";

    // One level too large for the device: the 1 x 1 ARGB32 image FF 80 80 FF.
    m_Device->UploadTexture2D(TextureID(11), kTexDim2D, big.data(), int(big.size()), 8192, 8192, PVRTC_RGB4, 1, 0, 0,
                              0, 0);
    texture = m_Device->TextureFor(TextureID(11));
    ASSERT_NE(texture, nullptr);
    // The same data described as a single level leaves nothing smaller to fall back on, so the id
    // gets the placeholder instead of staying without a texture.
    EXPECT_EQ(texture->Width(), 1u);
    EXPECT_EQ(texture->MipmapLevelCount(), 1u);
    EXPECT_EQ(texture->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));
    // The source bytes are in the order A, R, G, B. Alpha moves from the front to the back, which
    // turns FF 80 80 FF into 80 80 FF FF.
    EXPECT_EQ(Read(TextureID(11), 1, 1, 4), (std::vector<uint8_t>{0x80, 0x80, 0xFF, 0xFF})) << "as RGBA";

    // Skipping never goes below 8 pixels: 3 asked on 32 x 32, 2 done.
    const std::vector<uint8_t> small = Levels(32, 32, RGBA32, 6);
    m_Device->UploadTexture2D(TextureID(12), kTexDim2D, small.data(), int(small.size()), 32, 32, RGBA32, 6, 0, 3, 0,
                              0);
    texture = m_Device->TextureFor(TextureID(12));
    ASSERT_NE(texture, nullptr);
    // 32 to 16 to 8 are the two steps done; a third would give 4. Of the six levels, those of 8,
    // 4, 2 and 1 pixels remain.
    EXPECT_EQ(texture->Width(), 8u);
    EXPECT_EQ(texture->MipmapLevelCount(), 4u);
    // Level 2 of the source must have become level 0 of the texture. It starts after 32 * 32 * 4 +
    // 16 * 16 * 4 = 5120 bytes and is 256 bytes long.
    const size_t levelTwo = size_t(ComputeMipOffset(32, 32, RGBA32, 2));
    EXPECT_EQ(Read(TextureID(12), 8, 8, 4),
              std::vector<uint8_t>(small.begin() + levelTwo, small.begin() + levelTwo + 8 * 8 * 4));
    for (int id : {10, 11, 12})
        m_Device->DeleteTexture(TextureID(id));
    // The placeholder's id has an entry like the others, so it has to be deleted too before the
    // table is empty.
    EXPECT_EQ(m_Device->TextureEntryCount(), 0u);
}

// Checks the pixel format together with the bytes, since a right format over unconverted data
// would still show wrong colours.
TEST_F(MetalTextureTest, DataIsConvertedToItsUploadFormatAndSRGBPicksTheSRGBPixelFormat)
{
    const uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    m_Device->UploadTexture2D(TextureID(20), kTexDim2D, rgb, 12, 2, 2, RGB24, 1, 0, 0, 0, 0);
    EXPECT_EQ(m_Device->TextureFor(TextureID(20))->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));
    // Three bytes a pixel become four, with an alpha of 255 put after each triple, so the 12
    // source bytes become 16.
    EXPECT_EQ(Read(TextureID(20), 2, 2, 4),
              (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

    // ARGB4444 (format 2) goes up as RGBA4444 (13): the alpha nibble moves.
    const uint16_t argb = 0xF123;
    m_Device->UploadTexture2D(TextureID(21), kTexDim2D, reinterpret_cast<const uint8_t*>(&argb), 2, 1, 1, ARGB4444,
                              1, 0, 0, 0, 0);
    EXPECT_EQ(m_Device->TextureFor(TextureID(21))->PixelFormat(), uint32_t(MTLPixelFormatABGR4Unorm));
    const std::vector<uint8_t> converted = Read(TextureID(21), 1, 1, 2);
    // Copied into a 16-bit value so that the nibbles are compared as a number, whatever the byte
    // order in memory. 0xF123 has alpha F in the top nibble; after the move it is in the lowest
    // one, 0x123F.
    uint16_t rgba;
    std::memcpy(&rgba, converted.data(), 2);
    EXPECT_EQ(rgba, 0x123F);

    const uint8_t pixel[4] = {9, 9, 9, 9};
    // The last argument asks for sRGB. The same RGBA32 data would otherwise get the plain
    // RGBA8Unorm format, as the RGB24 upload above does.
    m_Device->UploadTexture2D(TextureID(22), kTexDim2D, pixel, 4, 1, 1, RGBA32, 1, 0, 0, 0, 1);
    EXPECT_EQ(m_Device->TextureFor(TextureID(22))->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm_sRGB));
    for (int id : {20, 21, 22})
        m_Device->DeleteTexture(TextureID(id));
}

// Follows one id through repeated uploads, then checks that data too short for its description
// leaves the table and the texture as they were.
TEST_F(MetalTextureTest, ReUploadsRecreateOnlyAChangedTextureAndShortDataIsRefused)
{
    const std::vector<uint8_t> four = Levels(4, 4, RGBA32, 1);
    m_Device->UploadTexture2D(TextureID(30), kTexDim2D, four.data(), int(four.size()), 4, 4, RGBA32, 1, 0, 0, 0, 0);
    MTLTexture* first = m_Device->TextureFor(TextureID(30));
    // Counted while id 30 has its texture. Every replacement below makes one texture and drops
    // one, so the number has to come back to this.
    const int live = m_Metal->LiveTextures();
    m_Device->UploadTexture2D(TextureID(30), kTexDim2D, four.data(), int(four.size()), 4, 4, RGBA32, 1, 0, 0, 0, 0);
    EXPECT_EQ(m_Device->TextureFor(TextureID(30)), first) << "the same description writes into the same texture";

    // Each row differs from the description before it in one thing: first the size, then the
    // number of levels, then the format. A comparison that left out one of the three would keep
    // the old texture and fail that row.
    struct Case
    {
        int width, height, levels;
        TextureFormat format;
    } changes[] = {{8, 8, 1, RGBA32}, {8, 8, 4, RGBA32}, {8, 8, 4, Alpha8}};
    for (const Case& c : changes)
    {
        const std::vector<uint8_t> data = Levels(c.width, c.height, c.format, c.levels);
        MTLTexture* before = m_Device->TextureFor(TextureID(30));
        m_Device->UploadTexture2D(TextureID(30), kTexDim2D, data.data(), int(data.size()), c.width, c.height, c.format,
                                  c.levels, 0, 0, 0, 0);
        MTLTexture* after = m_Device->TextureFor(TextureID(30));
        // The old texture may be gone by now, so its pointer is compared but must not be
        // dereferenced.
        EXPECT_NE(after, before);
        EXPECT_EQ(after->Width(), uint32_t(c.width));
        EXPECT_EQ(after->MipmapLevelCount(), uint32_t(c.levels));
        EXPECT_EQ(m_Metal->LiveTextures(), live) << "the old texture went";
    }

    // Data shorter than all its levels uploads nothing.
    TestSupport::LogCapture log;
    // 63 bytes are given where 4 x 4 RGBA32 needs 64.
    m_Device->UploadTexture2D(TextureID(31), kTexDim2D, four.data(), int(four.size()) - 1, 4, 4, RGBA32, 1, 0, 0, 0, 0);
    EXPECT_EQ(m_Device->TextureFor(TextureID(31)), nullptr);
    // This log stays open to the end of the test, so the counts below add up: one error here, a
    // second from the short rectangle, and no third for the missing id.
    EXPECT_EQ(log.Errors().size(), 1u);

    // Sub-rectangles: written as they come, refused when short.
    m_Device->UploadTexture2D(TextureID(32), kTexDim2D, four.data(), int(four.size()), 4, 4, RGBA32, 1, 0, 0, 0, 0);
    const uint8_t patch[16] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215};
    // The arguments after the byte count are the mip level, then x, y, width and height. A
    // rectangle at (1, 1) touches neither the first row nor the first column, so a lost offset
    // would show.
    m_Device->UploadTextureSubData2D(TextureID(32), patch, 15, 0, 1, 1, 2, 2, RGBA32, 0);
    EXPECT_EQ(log.Errors().size(), 2u) << "15 bytes for a 2 x 2 rectangle of 16";
    EXPECT_EQ(Read(TextureID(32), 4, 4, 4), four) << "nothing was written";
    m_Device->UploadTextureSubData2D(TextureID(32), patch, 16, 0, 1, 1, 2, 2, RGBA32, 0);
    const std::vector<uint8_t> texels = Read(TextureID(32), 4, 4, 4);
    // Texel (1, 1) of a 4-wide image starts at byte (1 * 4 + 1) * 4 = 20 and takes the patch's
    // first row of 8 bytes. The second row goes to byte 36, one full texture row of 16 bytes
    // further on.
    EXPECT_EQ(std::memcmp(texels.data() + (1 * 4 + 1) * 4, patch, 8), 0);
    EXPECT_EQ(std::memcmp(texels.data() + (2 * 4 + 1) * 4, patch + 8, 8), 0);
    m_Device->UploadTextureSubData2D(TextureID(33), patch, 16, 0, 0, 0, 2, 2, RGBA32, 0);
    EXPECT_EQ(log.Errors().size(), 2u) << "no entry: nothing, silently";
    m_Device->DeleteTexture(TextureID(30));
    m_Device->DeleteTexture(TextureID(32));
}

// Uses a compressed format, where the chain is cut short, and then an uncompressed one, where all
// levels stay.
TEST_F(MetalTextureTest, CubeMapsKeepTheirLevelsDownToTheSmallestEdge)
{
    const std::vector<uint8_t> face = Levels(64, 64, PVRTC_RGB4, 7);
    std::vector<uint8_t> faces;
    for (int f = 0; f < 6; ++f)
        faces.insert(faces.end(), face.begin(), face.end());
    // The two sizes are the whole data and one face. A face's size counts all seven levels,
    // including those that are not kept, because that is the distance from one face's data to the
    // next.
    m_Device->UploadTextureCube(TextureID(40), faces.data(), int(faces.size()), int(face.size()), 64, PVRTC_RGB4, 7, 0);
    MTLTexture* cube = m_Device->TextureFor(TextureID(40));
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->TextureType(), uint32_t(MTLTextureTypeCube));
    // The levels of 8, 4, 2 and 1 pixels are in the data but are dropped, so the loss is at the
    // small end here and not at the top as with textures that are too large.
    EXPECT_EQ(cube->MipmapLevelCount(), 3u) << "64, 32 and 16";
    EXPECT_EQ(cube->ReplaceCalls(), 18) << "three levels of six faces";

    const std::vector<uint8_t> rgba = Levels(4, 4, RGBA32, 3);
    std::vector<uint8_t> rgbaFaces;
    for (int f = 0; f < 6; ++f)
    {
        std::vector<uint8_t> one = rgba;
        // Marks the first byte of each face with 100 to 105. Without the mark the six faces would
        // be identical, and faces written in the wrong order would pass unnoticed.
        one[0] = static_cast<uint8_t>(100 + f);
        rgbaFaces.insert(rgbaFaces.end(), one.begin(), one.end());
    }
    m_Device->UploadTextureCube(TextureID(41), rgbaFaces.data(), int(rgbaFaces.size()), int(rgba.size()), 4, RGBA32,
                                3, 0);
    cube = m_Device->TextureFor(TextureID(41));
    ASSERT_NE(cube, nullptr);
    // Uncompressed data keeps its 2 x 2 and 1 x 1 levels.
    EXPECT_EQ(cube->MipmapLevelCount(), 3u);
    for (uint32_t f = 0; f < 6; ++f)
    {
        uint8_t texel[4];
        MTLRegion region;
        region.width = region.height = 1;
        // The last argument picks the face. The region covers a single texel, which is enough to
        // read the mark.
        ASSERT_TRUE(cube->GetBytes(texel, 4, region, 0, f));
        EXPECT_EQ(texel[0], 100 + f) << "face " << f;
    }
    m_Device->DeleteTexture(TextureID(40));
    m_Device->DeleteTexture(TextureID(41));
}

// Depth shrinks with the level just as width and height do, so the number of slices differs from
// level to level.
TEST_F(MetalTextureTest, ThreeDimensionalTexturesUploadEverySliceOfEveryLevel)
{
    // 4 x 4 x 4 and its 2 x 2 x 2 level, each slice's bytes starting at
    // 16 times its number in the data.
    std::vector<uint8_t> data;
    // Runs on across the levels and is not reset, so a slice's first byte also tells its level.
    // The data is 4 * 64 + 2 * 16 = 288 bytes.
    int slices = 0;
    for (int level = 0, edge = 4; level < 2; ++level, edge /= 2)
        for (int z = 0; z < edge; ++z, ++slices)
            for (int i = 0; i < edge * edge * 4; ++i)
                data.push_back(static_cast<uint8_t>(slices * 16 + i % 16));
    m_Device->UploadTexture3D(TextureID(45), data.data(), int(data.size()), 4, 4, 4, RGBA32, 2);
    MTLTexture* volume = m_Device->TextureFor(TextureID(45));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->TextureType(), uint32_t(MTLTextureType3D));
    EXPECT_EQ(volume->Descriptor().depth, 4u);
    EXPECT_EQ(volume->MipmapLevelCount(), 2u);
    EXPECT_EQ(volume->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));
    EXPECT_EQ(volume->ReplaceCalls(), 6) << "four slices, then two";
    // The expected byte is 16 times the slice's place in the data. Slice 3 of level 0 gives 48;
    // level 1 follows with places 4 and 5, which gives 64 and 80.
    const struct
    {
        uint32_t level, z;
        uint8_t first;
    } slicesRead[] = {{0, 0, 0}, {0, 3, 48}, {1, 0, 64}, {1, 1, 80}};
    for (const auto& slice : slicesRead)
    {
        uint8_t texel[4] = {};
        MTLRegion region;
        // In a 3D texture the slice is chosen by the region's z, where a cube face is chosen by
        // the slice argument.
        region.z = slice.z;
        region.width = region.height = 1;
        ASSERT_TRUE(volume->GetBytes(texel, 4, region, slice.level));
        EXPECT_EQ(texel[0], slice.first) << "level " << slice.level << " slice " << slice.z;
    }

    // Converted slice by slice into the upload format.
    const std::vector<uint8_t> rgb(2 * 2 * 2 * 3, 0x40);
    m_Device->UploadTexture3D(TextureID(46), rgb.data(), int(rgb.size()), 2, 2, 2, RGB24, 1);
    ASSERT_NE(m_Device->TextureFor(TextureID(46)), nullptr);
    EXPECT_EQ(m_Device->TextureFor(TextureID(46))->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));
    uint8_t texel[4] = {};
    MTLRegion last;
    // The far corner of the last slice. Its value shows that the conversion went on through the
    // second slice to its final pixel.
    last.z = 1;
    last.x = last.y = 1;
    last.width = last.height = 1;
    ASSERT_TRUE(m_Device->TextureFor(TextureID(46))->GetBytes(texel, 4, last, 0));
    EXPECT_EQ(texel[0], 0x40);
    EXPECT_EQ(texel[3], 0xFF) << "opaque after conversion";

    // Too little data: refused and reported, nothing made.
    TestSupport::LogCapture log;
    // 4 x 4 x 4 RGBA32 needs 256 bytes for its first level and gets 100.
    m_Device->UploadTexture3D(TextureID(47), data.data(), 100, 4, 4, 4, RGBA32, 1);
    EXPECT_EQ(m_Device->TextureFor(TextureID(47)), nullptr);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("too short for 4x4x4"), std::string::npos);
    // Another depth under the same id makes a new texture.
    m_Device->UploadTexture3D(TextureID(45), data.data(), int(data.size()), 4, 4, 2, RGBA32, 1);
    // The data is longer than the 128 bytes this needs, which is accepted: only data that is too
    // short is refused.
    ASSERT_NE(m_Device->TextureFor(TextureID(45)), nullptr);
    EXPECT_EQ(m_Device->TextureFor(TextureID(45))->Descriptor().depth, 2u);
    for (int id : {45, 46})
        m_Device->DeleteTexture(TextureID(id));
}

// Compares sums as well as single records, so a record left behind by a replaced texture shows up
// even though its texture can no longer be looked up.
TEST_F(MetalTextureTest, TextureMemoryIsTrackedFromUploadUntilTheTextureGoes)
{
    // The totals belong to the whole process and may already count other memory, so everything
    // below is measured against these two values.
    const uint64_t before = GetTrackedGpuMemory();
    const size_t countBefore = GetTrackedGpuAllocationCount();
    const std::vector<uint8_t> oneLevel = Levels(16, 16, RGBA32, 1);
    const std::vector<uint8_t> fiveLevels = Levels(16, 16, RGBA32, 5);
    const std::vector<uint8_t> face = Levels(4, 4, RGBA32, 3);
    std::vector<uint8_t> faces;
    for (int f = 0; f < 6; ++f)
        faces.insert(faces.end(), face.begin(), face.end());
    const std::vector<uint8_t> volume(8 * 4 * 4 * 4, 1);
    m_Device->UploadTexture2D(TextureID(90), kTexDim2D, oneLevel.data(), int(oneLevel.size()), 16, 16, RGBA32, 1, 0,
                              0, 0, 0);
    m_Device->UploadTexture2D(TextureID(91), kTexDim2D, fiveLevels.data(), int(fiveLevels.size()), 16, 16, RGBA32, 5,
                              0, 0, 0, 0);
    m_Device->UploadTextureCube(TextureID(92), faces.data(), int(faces.size()), int(face.size()), 4, RGBA32, 3, 0);
    m_Device->UploadTexture3D(TextureID(93), volume.data(), int(volume.size()), 8, 4, 4, RGBA32, 1);
    // With mip maps the figure is the first level times 1.33, cut to whole bytes, and not the sum
    // of the levels. 1024 * 1.33 is 1361.92 where the levels add up to 1364; 6 * 64 * 1.33 is
    // 510.72 where they add up to 504.
    const struct
    {
        int id;
        uint64_t bytes;
        const char* what;
    } cases[] = {
        {90, 1024, "one level: the image"},
        {91, 1361, "with mip maps: a third more"},
        {92, 510, "six faces, a third more"},
        {93, 512, "every slice of the first level"},
    };
    uint64_t total = 0;
    for (const auto& c : cases)
    {
        GpuAllocationInfo info{};
        // Records are found by the texture object and not by its id, so a texture that replaces
        // another needs a record of its own.
        ASSERT_TRUE(FindTrackedGpuAllocation(m_Device->TextureFor(TextureID(c.id)), info)) << c.what;
        EXPECT_EQ(info.size, c.bytes) << c.what;
        total += c.bytes;
    }
    EXPECT_EQ(GetTrackedGpuMemory(), before + total);
    EXPECT_EQ(GetTrackedGpuAllocationCount(), countBefore + 4);

    // Written into again: the same record; another size: the new texture's.
    MTLTexture* first = m_Device->TextureFor(TextureID(90));
    // The description is unchanged, so the texture is kept and its memory must not be counted
    // twice.
    m_Device->UploadTexture2D(TextureID(90), kTexDim2D, oneLevel.data(), int(oneLevel.size()), 16, 16, RGBA32, 1, 0,
                              0, 0, 0);
    EXPECT_EQ(m_Device->TextureFor(TextureID(90)), first);
    EXPECT_EQ(GetTrackedGpuMemory(), before + total);
    m_Device->UploadTexture2D(TextureID(90), kTexDim2D, oneLevel.data(), int(oneLevel.size()), 8, 8, RGBA32, 1, 0, 0,
                              0, 0);
    // The 16 x 16 texture's 1024 bytes go and 8 * 8 * 4 = 256 come. The number of records stays
    // the same because one replaced the other.
    EXPECT_EQ(GetTrackedGpuMemory(), before + total - 1024 + 256);
    EXPECT_EQ(GetTrackedGpuAllocationCount(), countBefore + 4);

    // A shell texture registered in place of an upload: the upload's record goes.
    MTLTextureDescriptor descriptor;
    descriptor.width = descriptor.height = 4;
    MTLTexture* shell = m_Metal->NewTexture(descriptor);
    RegisterMetalTexture(TextureID(91), shell);
    // Registering lets go of the uploaded texture under id 91, and its 1361 bytes go with it.
    // Nothing is added in their place.
    EXPECT_EQ(GetTrackedGpuMemory(), before + total - 1024 + 256 - 1361);
    GpuAllocationInfo info{};
    EXPECT_FALSE(FindTrackedGpuAllocation(shell, info)) << "the shell's memory is not the engine's";

    for (int id : {90, 91, 92, 93})
        m_Device->DeleteTexture(TextureID(id));
    EXPECT_EQ(GetTrackedGpuMemory(), before);
    EXPECT_EQ(GetTrackedGpuAllocationCount(), countBefore);
    // Gives up the test's own hold from NewTexture. Deleting id 91 let go of the table's hold
    // only.
    MetalRelease(shell);
}

// Goes through the free functions the shell calls, and follows the holds on three textures by
// counting the live ones.
TEST_F(MetalTextureTest, TheShellsSurfaceOperationsGoThroughTheDevicesTextureTable)
{
    MTLTextureDescriptor descriptor;
    descriptor.width = descriptor.height = 4;
    MTLTexture* first = m_Metal->NewTexture(descriptor);
    MTLTexture* second = m_Metal->NewTexture(descriptor);
    const int live = m_Metal->LiveTextures();

    // Registering: a new entry, then the texture replaced with the settings kept.
    RegisterMetalTexture(TextureID(70), first);
    EXPECT_EQ(m_Device->TextureFor(TextureID(70)), first);
    // The id is also entered in the shared map, which has to agree with the device's table after
    // registering and after unregistering.
    EXPECT_EQ(TextureIdMap::Lookup(TextureID(70)), reinterpret_cast<uintptr_t>(first));
    m_Device->SetTextureParams(TextureID(70), kTexDim2D, 2, 1, 0, false, false);
    RegisterMetalTexture(TextureID(70), second);
    EXPECT_EQ(m_Device->TextureFor(TextureID(70)), second);
    RegisterMetalTexture(TextureID(), first); // an invalid id: nothing
    EXPECT_EQ(m_Device->TextureEntryCount(), 1u);
    // The table let go of this texture when the second one took its place, so the test's hold is
    // the last. If the table still held it, the live count below would not drop.
    MetalRelease(first);
    EXPECT_EQ(m_Metal->LiveTextures(), live - 1) << "the replaced texture was let go";
    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    m_Device->SetTexture(kShaderFragment, 0, 0, TextureID(70), kTexDim2D, 0.0F);
    const auto samplers = CurrentPasses().back()->CallsOf(MetalCallKind::SetFragmentSamplerState);
    ASSERT_EQ(samplers.size(), 1u);
    // Filter 2 and wrap 1 were set while the first texture was registered. Finding them in the
    // sampler's label shows that they outlived the replacement.
    EXPECT_EQ(static_cast<const MTLSamplerState*>(samplers[0]->object)->Descriptor().label, "Sampler_flt2_wrap1");
    EndFrame(1);
    ReleaseCommitted();

    // Unregistering: the entry and the id go; an absent id is nothing.
    UnregisterMetalTexture(TextureID(70));
    EXPECT_EQ(m_Device->TextureFor(TextureID(70)), nullptr);
    EXPECT_EQ(TextureIdMap::Lookup(TextureID(70)), 0u);
    UnregisterMetalTexture(TextureID(70));
    UnregisterMetalTexture(TextureID(71));
    EXPECT_EQ(m_Device->TextureEntryCount(), 0u);

    // Drawable textures: a new id without a surface or an id of its own, the
    // surface's id after that; no id for nothing.
    EXPECT_FALSE(WrapMetalDrawableTexture(nullptr, nullptr).IsValid());
    // With no surface to keep the id in, the caller has to remember it and unregister it later.
    const TextureID loose = WrapMetalDrawableTexture(nullptr, second);
    ASSERT_TRUE(loose.IsValid());
    EXPECT_EQ(m_Device->TextureFor(loose), second);
    DisplaySurfaceDescription description;
    description.width = 8;
    description.height = 4;
    description.samples = 9;
    description.backBuffer = 1;
    // Made with no id and 9 samples, so that the calls below have to supply the one and clamp the
    // other.
    MetalRenderSurface* surface = MakeMetalRenderSurface(nullptr, true, TextureID(), description, 2u);
    const TextureID own = WrapMetalDrawableTexture(surface, second);
    ASSERT_TRUE(own.IsValid());
    EXPECT_NE(own, loose);
    EXPECT_EQ(surface->texture, own);
    MTLTexture* third = m_Metal->NewTexture(descriptor);
    // The surface remembers its id, so a new drawable's texture takes the place of the old one
    // under it. Anything that refers to the id sees the new texture without being told.
    EXPECT_EQ(WrapMetalDrawableTexture(surface, third), own);
    EXPECT_EQ(m_Device->TextureFor(own), third);

    // Surface records: filled from the description; without a texture the
    // flags are that bit alone; an update keeps the record.
    EXPECT_EQ(surface->width, 8);
    EXPECT_EQ(surface->height, 4);
    EXPECT_EQ(surface->samples, 4) << "clamped to 1-4";
    EXPECT_TRUE(surface->backBuffer);
    EXPECT_TRUE(surface->colorSurface);
    EXPECT_EQ(surface->flags, 2u);
    EXPECT_FALSE(IsMetalSurfaceWithoutTexture(surface));
    description.samples = 0;
    description.backBuffer = 0;
    // The record passed in is filled again and returned, so pointers to it stay valid. Of the two
    // flags given the 2 is dropped, and 0 samples become 1.
    EXPECT_EQ(MakeMetalRenderSurface(surface, false, own, description, kMetalSurfaceWithoutTexture | 2u), surface);
    EXPECT_EQ(surface->flags, uint32_t(kMetalSurfaceWithoutTexture));
    EXPECT_EQ(surface->samples, 1);
    EXPECT_FALSE(surface->colorSurface);
    EXPECT_TRUE(IsMetalSurfaceWithoutTexture(surface));
    EXPECT_FALSE(IsMetalSurfaceWithoutTexture(nullptr));

    // Freeing a record lets its textures go but leaves its id registered.
    SetMetalSurfaceTexture(surface->metalTexture, third);
    // Three holds on this texture existed: the test's, the table's and the surface's. The first
    // goes here, the second when the surface is freed and the last when the id is unregistered,
    // which is when the live count drops.
    MetalRelease(third);
    const int withThird = m_Metal->LiveTextures();
    FreeMetalRenderSurface(surface);
    EXPECT_EQ(m_Device->TextureFor(own), third) << "the table still holds it";
    UnregisterMetalTexture(own);
    EXPECT_EQ(m_Metal->LiveTextures(), withThird - 1);
    // Freeing no surface does nothing.
    FreeMetalRenderSurface(nullptr);
    UnregisterMetalTexture(loose);
    MetalRelease(second);
    EXPECT_EQ(m_Device->TextureEntryCount(), 0u);
}

// The pool of the texture entries, on its own: 255 slots a page, freed
// slots handed out again (the last freed first), a new page only when every
// page is full, and pages kept until the pool goes.
TEST(MetalTextureEntryPoolTest, PagesOf255SlotsAreReusedBeforeANewOneIsMade)
{
    // A pool of the test's own, so its counts start at zero whatever the process's shared pool
    // holds.
    MetalTextureEntryPool pool;
    EXPECT_EQ(pool.PageCount(), 0u);
    std::vector<uint8_t*> slots;
    for (int n = 0; n < MetalTextureEntryPool::kSlotsPerPage; ++n)
        slots.push_back(static_cast<uint8_t*>(pool.Allocate()));
    ASSERT_EQ(pool.PageCount(), 1u);
    EXPECT_EQ(pool.FreeSlotCount(), 0u);
    // On a new page the slots are handed out in address order with no gaps.
    for (size_t n = 1; n < slots.size(); ++n)
        EXPECT_EQ(slots[n] - slots[n - 1], MetalTextureEntryPool::kSlotBytes) << "slot " << n << " follows";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots[0]) % 8, 0u) << "slots hold pointers";
    // Fills the slot before it is freed, so its reuse further down has to work whatever the last
    // user left in it.
    std::memset(slots[7], 0xAB, MetalTextureEntryPool::kSlotBytes);

    uint8_t* second = static_cast<uint8_t*>(pool.Allocate());
    EXPECT_EQ(pool.PageCount(), 2u) << "a full page makes a new one";
    pool.Free(slots[7]);
    pool.Free(slots[200]);
    // The 2 slots freed on the first page and the 254 still unused on the second.
    EXPECT_EQ(pool.FreeSlotCount(), size_t(2 + MetalTextureEntryPool::kSlotsPerPage - 1));
    // The second page still has room and was the last allocated from.
    uint8_t* next = static_cast<uint8_t*>(pool.Allocate());
    // The freed slots of the first page do not come first: the pool stays with the page it last
    // allocated from for as long as that page has room.
    EXPECT_EQ(next - second, MetalTextureEntryPool::kSlotBytes);
    // Once it is full, the page freed into gives its slots back, last freed first.
    for (int n = 2; n < MetalTextureEntryPool::kSlotsPerPage; ++n)
        pool.Allocate();
    // The second page had given out two slots and the loop took the other 253, so this call has to
    // turn to the first page. Slot 200 was freed after slot 7 and therefore comes back before it.
    EXPECT_EQ(pool.Allocate(), slots[200]);
    EXPECT_EQ(pool.Allocate(), slots[7]);
    EXPECT_EQ(pool.PageCount(), 2u);
    // Both pages are full again, so this is the call that makes the third.
    pool.Allocate();
    EXPECT_EQ(pool.PageCount(), 3u);

    TestSupport::LogCapture log;
    // Memory on the stack lies in no page of the pool. Freeing it has to be reported and leave the
    // pool alone, while freeing null is silent, hence one error for two calls.
    uint8_t foreign[16];
    pool.Free(foreign);
    pool.Free(nullptr);
    ASSERT_EQ(log.Errors().size(), 1u) << "a slot of no page is refused";
    EXPECT_NE(log.Errors()[0].find("did not make it"), std::string::npos);
    // Pages go even though most of their slots are still handed out. No pointer taken from the
    // pool may be used after this.
    pool.FreeAllPages();
    EXPECT_EQ(pool.PageCount(), 0u);
}

// The device's entries come from the process's pool and go back to it.
TEST_F(MetalTextureTest, TextureEntriesComeFromThePoolAndReturnToIt)
{
    MetalTextureEntryPool& pool = MetalTextureEntryPool::Instance();
    const std::vector<uint8_t> pixels = Levels(4, 4, RGBA32, 1);
    // Uploaded before the counts are taken, so that the pool has at least one page to measure
    // from.
    m_Device->UploadTexture2D(TextureID(95), kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, RGBA32, 1, 0, 0, 0,
                              0);
    ASSERT_GE(pool.PageCount(), 1u);
    const size_t pagesBefore = pool.PageCount();
    const size_t freeBefore = pool.FreeSlotCount();
    // An entry needs no texture of its own, so 300 of them can be made without making 300
    // textures.
    for (int id = 96; id < 96 + 300; ++id)
        RegisterMetalTexture(TextureID(id), nullptr);
    EXPECT_EQ(m_Device->TextureEntryCount(), 301u);
    const size_t added = pool.PageCount() - pagesBefore;
    EXPECT_GE(added, 1u) << "more entries than one page holds";
    const size_t kSlots = MetalTextureEntryPool::kSlotsPerPage;
    // Slots gained less slots taken. If one page had 254 free, 300 entries would need a second
    // page and leave 254 + 255 - 300 = 209.
    EXPECT_EQ(pool.FreeSlotCount(), freeBefore + added * kSlots - 300);
    for (int id = 96; id < 96 + 300; ++id)
        UnregisterMetalTexture(TextureID(id));
    EXPECT_EQ(pool.PageCount(), pagesBefore + added) << "pages stay until shutdown";
    EXPECT_EQ(pool.FreeSlotCount(), freeBefore + added * kSlots);
    m_Device->DeleteTexture(TextureID(95));
    // One more than the starting count, because the slot of id 95 was already in use when that
    // count was taken.
    EXPECT_EQ(pool.FreeSlotCount(), freeBefore + added * kSlots + 1);
    EXPECT_EQ(m_Device->TextureEntryCount(), 0u);
}

// The engine's shutdown frees the pool's pages; a device still alive then
// gives its entries back first, and destroying it later touches no freed
// page (the sanitizer build reads them otherwise).
TEST_F(MetalTextureTest, APoolShutDownBeforeItsDeviceTakesTheDevicesEntriesBackFirst)
{
    const std::vector<uint8_t> pixels = Levels(4, 4, RGBA32, 1);
    for (uint32_t id = 120; id < 130; ++id)
        m_Device->UploadTexture2D(TextureID(id), kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, RGBA32, 1, 0, 0,
                                  0, 0);
    ASSERT_EQ(m_Device->TextureEntryCount(), 10u);
    // The device is still alive and has ten entries in pages that are about to be freed, so the
    // entries have to be given back while the callbacks run.
    RunShutdownCallbacks();
    EXPECT_EQ(m_Device->TextureEntryCount(), 0u);
    EXPECT_EQ(m_Device->TextureFor(TextureID(120)), nullptr);
    EXPECT_EQ(TextureIdMap::Lookup(TextureID(125)), 0u) << "the shared table forgets them too";
    // Needed before the upload below, and it also leaves the engine started for tests that run
    // later in the same process.
    RunStartupCallbacks();
    m_Device->UploadTexture2D(TextureID(131), kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, RGBA32, 1, 0, 0, 0,
                              0);
    EXPECT_NE(m_Device->TextureFor(TextureID(131)), nullptr) << "a restarted engine makes a new pool";
    // A single page shows that the pool began again from nothing.
    EXPECT_EQ(MetalTextureEntryPool::Instance().PageCount(), 1u);
}

// A native texture wrapped without an id: a held entry of the pool with zero
// sampler settings, outside the table, until it is given back.
TEST_F(MetalTextureTest, AWrappedNativeTextureHoldsItOutsideTheTableUntilReleased)
{
    MetalTextureEntryPool& pool = MetalTextureEntryPool::Instance();
    MTLTexture* native = m_Metal->NewTexture(MTLTextureDescriptor::Texture2D(MTLPixelFormatBGRA8Unorm, 8, 8, false));
    ASSERT_NE(native, nullptr);
    // A page with free slots first, so that the wrap takes one of them.
    RegisterMetalTexture(TextureID(140), nullptr);
    // Taken after the registration above, so the counts below show the effect of the wrap alone.
    const size_t entries = m_Device->TextureEntryCount();
    const size_t freeBefore = pool.FreeSlotCount();
    ASSERT_GT(freeBefore, 0u);
    // Wrapping and releasing are called through the general device interface, which hands the
    // entry back as an untyped pointer.
    GfxDevice& device = *m_Device;
    void* wrapped = device.WrapNativeTexture(native);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(GfxDeviceMetal::WrappedTexture(wrapped), native);
    const uint8_t* bytes = static_cast<const uint8_t*>(wrapped);
    // The slot may have been used before, so these bytes have to be cleared when the texture is
    // wrapped; a left-over value would act as sampler settings.
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(bytes[i], 0) << "sampler settings byte " << i;
    EXPECT_EQ(m_Device->TextureEntryCount(), entries) << "not in the table";
    EXPECT_EQ(pool.FreeSlotCount(), freeBefore - 1) << "an entry of the pool";
    MetalRelease(native); // the entry's hold keeps it alive
    EXPECT_EQ(GfxDeviceMetal::WrappedTexture(wrapped)->Width(), 8u);
    device.ReleaseWrappedNativeTexture(wrapped);
    // Releasing null changes nothing: the free count below is back to its start and not one above
    // it.
    device.ReleaseWrappedNativeTexture(nullptr);
    EXPECT_EQ(pool.FreeSlotCount(), freeBefore);
    UnregisterMetalTexture(TextureID(140));
}

// Binds four textures with three different settings between them, and compares the sampler objects
// recorded in the pass.
TEST_F(MetalTextureTest, TexturesWithTheSameSettingsShareASampler)
{
    const std::vector<uint8_t> pixels = Levels(4, 4, RGBA32, 1);
    for (int id : {50, 51, 52, 53})
        m_Device->UploadTexture2D(TextureID(id), kTexDim2D, pixels.data(), int(pixels.size()), 4, 4, RGBA32, 1, 0, 0,
                                  0, 0);
    // After the dimension come filter, wrap and anisotropy. Ids 50 and 51 get the same values, 52
    // gets others, and 53 is left as uploaded.
    m_Device->SetTextureParams(TextureID(50), kTexDim2D, 1, 0, 0, false, false);
    m_Device->SetTextureParams(TextureID(51), kTexDim2D, 1, 0, 0, false, false);
    m_Device->SetTextureParams(TextureID(52), kTexDim2D, 2, 1, 32, true, false);
    m_Device->SetTextureParams(TextureID(99), kTexDim2D, 2, 1, 32, true, false); // no entry: nothing
    StartFrame(1);
    // Opens the render pass that the samplers are recorded into.
    m_Device->BeforeDrawCall(false);
    for (int unit = 0; unit < 3; ++unit)
        m_Device->SetTexture(kShaderFragment, unit, unit, TextureID(50 + unit), kTexDim2D, 0.0F);
    m_Device->SetTexture(kShaderVertex, 0, 0, TextureID(53), kTexDim2D, 0.0F);
    const auto samplers = CurrentPasses().back()->CallsOf(MetalCallKind::SetFragmentSamplerState);
    // Sharing saves sampler objects and not calls: units 0 and 1 are each given the same one.
    ASSERT_EQ(samplers.size(), 3u);
    EXPECT_EQ(samplers[0]->object, samplers[1]->object);
    // One shared by ids 50 and 51, one for id 52, and one for the untouched settings of id 53 that
    // the vertex stage uses.
    EXPECT_EQ(m_Device->SamplerStateCount(), 3u);
    const MTLSamplerDescriptor& shared = static_cast<const MTLSamplerState*>(samplers[0]->object)->Descriptor();
    EXPECT_EQ(shared.label, "Sampler_flt1_wrap0");
    EXPECT_EQ(shared.minFilter, 1u);
    // In Metal's numbering a mip filter of 1 takes the nearest level and 2 blends between two
    // levels. The engine's filter 2 therefore ends up as the trilinear one below.
    EXPECT_EQ(shared.mipFilter, 1u);
    EXPECT_EQ(shared.sAddressMode, 2u) << "repeat";
    EXPECT_EQ(shared.maxAnisotropy, 1u) << "anisotropy 0 keeps the default";
    const MTLSamplerDescriptor& trilinear = static_cast<const MTLSamplerState*>(samplers[2]->object)->Descriptor();
    EXPECT_EQ(trilinear.label, "Sampler_flt2_wrap1");
    EXPECT_EQ(trilinear.maxAnisotropy, 16u) << "32 is more than the device takes";
    EXPECT_EQ(trilinear.mipFilter, 2u);
    EXPECT_EQ(trilinear.tAddressMode, 0u) << "clamp to edge";
    const auto vertexSamplers = CurrentPasses().back()->CallsOf(MetalCallKind::SetVertexSamplerState);
    ASSERT_EQ(vertexSamplers.size(), 1u);
    EXPECT_EQ(static_cast<const MTLSamplerState*>(vertexSamplers[0]->object)->Descriptor().label, "Sampler_flt0_wrap0");
    EndFrame(1);
    ReleaseCommitted();
    for (int id : {50, 51, 52, 53})
        m_Device->DeleteTexture(TextureID(id));
}

// Makes a surface of each sort the device offers, then destroys them all and expects an empty
// table, so a texture left registered by any of them is noticed.
TEST_F(MetalTextureTest, RenderSurfacesTakeTheirFormatSamplesAndResolveTextures)
{
    RenderSurfaceHandle multisampled =
        m_Device->CreateRenderColorSurface(TextureID(60), 16, 16, 8, 0, kTexDim2D, 2, 0);
    MetalRenderSurface* source = AsMetalSurface(multisampled);
    ASSERT_NE(source->metalTexture, nullptr);
    EXPECT_EQ(source->samples, 4) << "8 samples asked, 4 given";
    EXPECT_EQ(source->metalTexture->SampleCount(), 4u);
    EXPECT_EQ(source->metalTexture->PixelFormat(), uint32_t(MTLPixelFormatRGBA16Float));
    EXPECT_EQ(m_Device->TextureFor(TextureID(60)), source->metalTexture) << "the id names the multisampled texture";
    // A multisampled texture cannot be sampled like an ordinary one, so the surface has a second
    // texture of one sample to resolve into.
    ASSERT_NE(source->resolveTexture, nullptr);
    EXPECT_EQ(source->resolveTexture->SampleCount(), 1u);

    RenderSurfaceHandle resolved = m_Device->CreateRenderColorSurface(TextureID(61), 16, 16, 1, 0, kTexDim2D, 2, 0);
    m_Device->ResolveColorSurface(multisampled, resolved);
    // The resolved pixels are not copied into the destination's own texture; its id now names the
    // source's resolve texture.
    EXPECT_EQ(m_Device->TextureFor(TextureID(61)), source->resolveTexture);

    RenderSurfaceHandle mipped = m_Device->CreateRenderColorSurface(TextureID(62), 32, 8, 1, 0, kTexDim2D, 7,
                                                                    kMetalSurfaceHasMipMaps | 4u);
    // 32 x 8 has six levels, since the longer edge decides: 32, 16, 8, 4, 2 and 1.
    EXPECT_EQ(AsMetalSurface(mipped)->metalTexture->MipmapLevelCount(), 6u);
    // Format 7 is plain RGBA8Unorm in the render target table. The flag 4 passed with it picks the
    // sRGB column.
    EXPECT_EQ(AsMetalSurface(mipped)->metalTexture->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm_sRGB));
    RenderSurfaceHandle cube = m_Device->CreateRenderColorSurface(TextureID(63), 8, 8, 1, 0, kTexDimCube, 0, 0);
    EXPECT_EQ(AsMetalSurface(cube)->metalTexture->TextureType(), uint32_t(MTLTextureTypeCube));
    RenderSurfaceHandle none = m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 0, kTexDim2D, 0,
                                                                  kMetalSurfaceWithoutTexture | 2u);
    EXPECT_EQ(AsMetalSurface(none)->metalTexture, nullptr);
    // The 2 passed along with the flag is dropped: a surface without a texture has no other flags.
    EXPECT_EQ(AsMetalSurface(none)->flags, uint32_t(kMetalSurfaceWithoutTexture));
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 2, 0);
    EXPECT_EQ(AsMetalSurface(depth)->metalTexture->PixelFormat(), uint32_t(MTLPixelFormatDepth32Float));
    // Depth format 2 brings a stencil texture of its own, separate from the depth texture; format
    // 1 below has none.
    ASSERT_NE(AsMetalSurface(depth)->stencilTexture, nullptr);
    EXPECT_EQ(AsMetalSurface(depth)->stencilTexture->PixelFormat(), uint32_t(MTLPixelFormatStencil8));
    RenderSurfaceHandle depthOnly = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, 1, 0);
    EXPECT_EQ(AsMetalSurface(depthOnly)->stencilTexture, nullptr);

    // The shell's back buffer survives; everything else goes with its id.
    RenderSurfaceHandle back = &m_Color;
    // Destroying normally sets the caller's handle to null. For the back buffer both the handle
    // and its texture have to stay, because they belong to the shell.
    m_Device->DestroyRenderSurface(back);
    EXPECT_EQ(back, &m_Color);
    EXPECT_NE(m_Color.metalTexture, nullptr);
    // A list of pointers to the handles, so that the null written by the destroy call reaches the
    // variables themselves.
    for (RenderSurfaceHandle* handle : {&multisampled, &resolved, &mipped, &cube, &none, &depth, &depthOnly})
    {
        m_Device->DestroyRenderSurface(*handle);
        EXPECT_EQ(*handle, nullptr);
    }
    EXPECT_EQ(m_Device->TextureEntryCount(), 0u);
}

// Depth and stencil are separate textures here, so both have to follow the surface's dimension,
// samples and mip maps. Metal wants the attachments of a pass to agree in sample count.
TEST_F(MetalTextureTest, DepthSurfacesAreLaidOutAsColourSurfacesOfTheirDimension)
{
    // The first four values are what is asked for and the last three what both textures must show.
    // A 16 x 16 surface with mip maps has 5 levels.
    struct Case
    {
        const char* name;
        int dimension;
        int samples;
        uint32_t flags;
        uint32_t type;
        uint32_t levels;
        uint32_t sampleCount;
    } cases[] = {
        {"plain", kTexDim2D, 1, 0, MTLTextureType2D, 1, 1},
        {"multisampled", kTexDim2D, 4, 0, MTLTextureType2DMultisample, 1, 4},
        {"cube", kTexDimCube, 1, 0, MTLTextureTypeCube, 1, 1},
        {"mip-mapped", kTexDim2D, 1, kMetalSurfaceHasMipMaps, MTLTextureType2D, 5, 1},
    };
    for (const Case& c : cases)
    {
        RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, c.samples, c.dimension, 2,
                                                                       c.flags);
        const MetalRenderSurface* surface = AsMetalSurface(depth);
        ASSERT_NE(surface->metalTexture, nullptr) << c.name;
        ASSERT_NE(surface->stencilTexture, nullptr) << c.name;
        for (const MTLTexture* texture : {surface->metalTexture, surface->stencilTexture})
        {
            EXPECT_EQ(texture->TextureType(), c.type) << c.name;
            EXPECT_EQ(texture->MipmapLevelCount(), c.levels) << c.name;
            EXPECT_EQ(texture->SampleCount(), c.sampleCount) << c.name;
        }
        m_Device->DestroyRenderSurface(depth);
    }

    // A face of a cube target is a slice of its depth and stencil textures as well.
    RenderSurfaceHandle color = m_Device->CreateRenderColorSurface(TextureID(64), 16, 16, 1, 0, kTexDimCube, 0, 0);
    RenderSurfaceHandle depth = m_Device->CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDimCube, 2, 0);
    StartFrame(1);
    // The last two arguments are mip level 0 and face 3.
    m_Device->SetRenderTargets(1, &color, depth, 0, 3);
    m_Device->Clear(7, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    // No draw is needed: the clear alone has put a pass into the command buffer, and its
    // attachments can be read from there.
    const MTLRenderPassDescriptor& pass = CurrentPasses().back()->descriptor;
    EXPECT_EQ(pass.colorAttachments[0].slice, 3u);
    ASSERT_NE(pass.depthAttachment.texture, nullptr);
    EXPECT_EQ(pass.depthAttachment.slice, 3u);
    EXPECT_EQ(pass.depthAttachment.texture->TextureType(), uint32_t(MTLTextureTypeCube));
    ASSERT_NE(pass.stencilAttachment.texture, nullptr);
    EXPECT_EQ(pass.stencilAttachment.slice, 3u);
    EXPECT_EQ(pass.stencilAttachment.texture->TextureType(), uint32_t(MTLTextureTypeCube));
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
}

// Two ids share one texture, so deleting one of them must not take the texture from the other.
TEST_F(MetalTextureTest, CameraTexturesShowTheSharedPlaceholderBeforeTheirFirstFrame)
{
    // Registering a placeholder takes no device as an argument, so the active one has to be set
    // first.
    SetActiveGfxDevice(m_Device.get());
    RegisterPlaceholderMetalTexture(TextureID(80));
    RegisterPlaceholderMetalTexture(TextureID(81));
    MTLTexture* placeholder = m_Device->TextureFor(TextureID(80));
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(m_Device->TextureFor(TextureID(81)), placeholder) << "made once";
    EXPECT_EQ(placeholder->Width(), 4u);
    EXPECT_EQ(placeholder->PixelFormat(), uint32_t(MTLPixelFormatBGRA8Unorm));
    EXPECT_EQ(placeholder->MipmapLevelCount(), 1u);
    // Filter 1, wrap 1, anisotropy 1, no mip maps.
    EXPECT_EQ(m_Device->SamplerKeyFor(TextureID(80)), uint64_t(1) << 32 | uint64_t(1) << 40 | uint64_t(1) << 48);
    m_Device->DeleteTexture(TextureID(80));
    EXPECT_EQ(m_Device->TextureFor(TextureID(81)), placeholder) << "the others keep it";
    m_Device->DeleteTexture(TextureID(81));
}

TEST(MetalFormatTablesTest, EveryTableIsCheckedWhole)
{
    // A row gives a format, the format it is uploaded as, and the pixel format without and with
    // sRGB. Where the first two differ the data is converted first, as 3, 5 and 8 are to 4.
    // Formats that have no sRGB variant repeat the plain one.
    struct Upload
    {
        int format, upload;
        uint32_t linear, srgb;
    } uploads[] = {
        {1, 1, MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm},
        {2, 13, MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm},
        {3, 4, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
        {4, 4, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
        {5, 4, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
        {6, 6, MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float},
        {7, 7, MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm},
        {8, 4, MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB},
        {9, 9, MTLPixelFormatR16Unorm, MTLPixelFormatR16Unorm},
        {13, 13, MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm},
        {14, 14, MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB},
        {17, 17, MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float},
        {30, 30, MTLPixelFormatPVRTC_RGB_2BPP, MTLPixelFormatPVRTC_RGB_2BPP_sRGB},
        {31, 31, MTLPixelFormatPVRTC_RGBA_2BPP, MTLPixelFormatPVRTC_RGBA_2BPP_sRGB},
        {32, 32, MTLPixelFormatPVRTC_RGB_4BPP, MTLPixelFormatPVRTC_RGB_4BPP_sRGB},
        {33, 33, MTLPixelFormatPVRTC_RGBA_4BPP, MTLPixelFormatPVRTC_RGBA_4BPP_sRGB},
        {41, 41, MTLPixelFormatEAC_R11Unorm, MTLPixelFormatEAC_R11Unorm},
        {42, 42, MTLPixelFormatEAC_R11Snorm, MTLPixelFormatEAC_R11Snorm},
        {43, 43, MTLPixelFormatEAC_RG11Unorm, MTLPixelFormatEAC_RG11Unorm},
        {44, 44, MTLPixelFormatEAC_RG11Snorm, MTLPixelFormatEAC_RG11Snorm},
        {45, 45, MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB},
        {46, 46, MTLPixelFormatETC2_RGB8A1, MTLPixelFormatETC2_RGB8A1_sRGB},
        {47, 47, MTLPixelFormatEAC_RGBA8, MTLPixelFormatEAC_RGBA8_sRGB},
    };
    for (int format = 0; format < 64; ++format)
    {
        // A format without a row is expected to stay as it is and have no pixel format, so one
        // that is added to the table by accident fails as surely as one that is missing.
        Upload expected = {format, format, MTLPixelFormatInvalid, MTLPixelFormatInvalid};
        for (const Upload& u : uploads)
            if (u.format == format)
                expected = u;
        const MetalUploadFormat got = MetalUploadFormatFor(static_cast<TextureFormat>(format));
        EXPECT_EQ(int(got.uploadFormat), expected.upload) << format;
        EXPECT_EQ(got.pixelFormat, expected.linear) << format;
        EXPECT_EQ(got.srgbPixelFormat, expected.srgb) << format;
    }

    // Indexed by the engine's render target format. A 0 marks a format with no colour texture,
    // here 1, 3 and 10. The sRGB row differs from this one at 0, 7, 16 and 20 only.
    const uint32_t linear[] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125, 105, 65, 55, 25, 10, 123, 103, 53, 80};
    const uint32_t srgb[] = {81, 0, 115, 0, 40, 42, 41, 71, 90, 92, 0, 125, 105, 65, 55, 25, 11, 123, 103, 53, 81};
    for (int format = 0; format < 21; ++format)
    {
        EXPECT_EQ(MetalRenderTargetPixelFormat(format, false), linear[format]) << format;
        EXPECT_EQ(MetalRenderTargetPixelFormat(format, true), srgb[format]) << format;
    }
    // One past the end and one before the start: both give 0 instead of reading outside the table.
    EXPECT_EQ(MetalRenderTargetPixelFormat(21, false), 0u);
    EXPECT_EQ(MetalRenderTargetPixelFormat(-1, true), 0u);

    // Anything but the three RGBA formats named below is read back as BGRA32, and that includes
    // values that are no pixel format at all.
    for (uint32_t pixelFormat = 0; pixelFormat < 260; ++pixelFormat)
    {
        const TextureFormat expected = pixelFormat == MTLPixelFormatRGBA16Float ? RGBAHalf
                                       : pixelFormat == MTLPixelFormatRGBA8Unorm ||
                                               pixelFormat == MTLPixelFormatRGBA8Unorm_sRGB
                                           ? RGBA32
                                           : BGRA32;
        EXPECT_EQ(MetalReadbackFormat(pixelFormat), expected) << pixelFormat;
    }
}

// Grabs the same rectangle into a surface of the back buffer's layout, which is a plain copy on
// the GPU, and into one of half floats, which needs a conversion.
TEST_F(MetalTextureTest, GrabsReadTheRectangleFromTheBottomLeftInBothPaths)
{
    // The back buffer's texture rows start at the top: the bottom row is 31.
    MTLTexture* back = m_Color.metalTexture;
    // Each texel holds its own x and y in its first two bytes, so a wrong offset or a flipped row
    // can be read off the result.
    std::vector<uint8_t> rows(64 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* p = rows.data() + (y * 64 + x) * 4;
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 0;
            p[3] = 255;
        }
    MTLRegion all;
    all.width = 64;
    all.height = 32;
    ASSERT_TRUE(back->ReplaceRegion(all, 0, 0, rows.data(), 64 * 4));

    RenderSurfaceHandle same = m_Device->CreateRenderColorSurface(TextureID(70), 4, 2, 1, 0, kTexDim2D, 0, 0);
    RenderSurfaceHandle half = m_Device->CreateRenderColorSurface(TextureID(71), 4, 2, 1, 0, kTexDim2D, 2, 0);
    // The rectangle starts at x 5, one row above the bottom, and is 4 wide and 2 high.
    m_Device->GrabIntoRenderTexture(same, nullptr, 5, 1, 4, 2);
    EXPECT_EQ(AsMetalSurface(same)->metalTexture->ReplaceCalls(), 0) << "no pass open: nothing";

    StartFrame(1);
    m_Device->BeforeDrawCall(false);
    m_Device->GrabIntoRenderTexture(same, nullptr, 5, 1, 4, 2);
    // A blit cannot be recorded inside a render pass, so the grab has to end the open one. The
    // second pass listed is the blit.
    EXPECT_EQ(GetMetalFrameState().passState, int(kMetalPassNotBegun));
    ASSERT_EQ(CurrentPasses().size(), 2u);
    EXPECT_TRUE(CurrentPasses()[1]->blit);
    ASSERT_EQ(CurrentPasses()[1]->CallsOf(MetalCallKind::CopyFromTexture).size(), 1u);
    // Rows 1 and 2 from the bottom are texture rows 30 and 29 (the top one first).
    std::vector<uint8_t> copied(4 * 2 * 4);
    MTLRegion grabbed;
    grabbed.width = 4;
    grabbed.height = 2;
    ASSERT_TRUE(AsMetalSurface(same)->metalTexture->GetBytes(copied.data(), 16, grabbed, 0));
    // The top row is 32 - (1 + 2) = 29 counted from the top, so the first texel reads x 5, y 29.
    // The next row starts 16 bytes on and its last texel has x 5 + 3 = 8.
    EXPECT_EQ(copied[0], 5);
    EXPECT_EQ(copied[1], 29);
    EXPECT_EQ(copied[16 + 12], 8);
    EXPECT_EQ(copied[16 + 1], 30);

    // The first grab ended the pass, and a grab with no pass open does nothing, so one is opened
    // again.
    m_Device->BeforeDrawCall(false);
    m_Device->GrabIntoRenderTexture(half, nullptr, 5, 1, 4, 2);
    std::vector<uint16_t> halves(4 * 2 * 4);
    // A row is 4 texels of 4 halves, 32 bytes.
    ASSERT_TRUE(AsMetalSurface(half)->metalTexture->GetBytes(halves.data(), 32, grabbed, 0));
    // BGRA bytes: the first byte is blue (x), the third red (0); halves
    // within one step of the byte's value.
    auto near = [](uint16_t half, float value) { return std::abs(int(half) - int(ConvertFloatToHalf(value))) <= 1; };
    EXPECT_TRUE(near(halves[2], 5.0F / 255.0F)) << halves[2];
    EXPECT_TRUE(near(halves[1], 29.0F / 255.0F)) << halves[1];
    EXPECT_TRUE(near(halves[16 + 1], 30.0F / 255.0F)) << halves[17];
    // Sixteen halves make a row, so 16 + 14 is the blue of the fourth texel in the second row: x 8
    // again. Blue has moved from the first place to the third.
    EXPECT_TRUE(near(halves[16 + 14], 8.0F / 255.0F)) << halves[30];
    EXPECT_EQ(halves[3], ConvertFloatToHalf(1.0F));
    EXPECT_EQ(GetMetalFrameState().passState, int(kMetalPassNotBegun));

    // The next draw opens a pass that loads what was drawn so far.
    m_Device->BeforeDrawCall(false);
    EXPECT_EQ(CurrentPasses().back()->descriptor.colorAttachments[0].loadAction, MTLLoadActionLoad);
    EndFrame(1);
    ReleaseCommitted();
    m_Device->DestroyRenderSurface(same);
    m_Device->DestroyRenderSurface(half);
}

// Reading pixels back needs the work drawn so far to be finished, so the capture cannot wait for
// the end of the frame.
TEST_F(MetalTextureTest, AScreenshotMidPassMakesLaterDrawsReopenALoadingPass)
{
    StartFrame(1);
    // The frame starts with a clear, so a reopened pass that repeated its first load action would
    // wipe out what was drawn before the screenshot.
    m_Device->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    m_Device->BeforeDrawCall(false);
    std::vector<uint8_t> pixels(4 * 4 * 4);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, 4, 4, pixels.data()));
    EXPECT_EQ(GetMetalFrameState().passState, int(kMetalPassNotBegun));
    m_Device->BeforeDrawCall(false);
    // The earlier pass went with the buffer that was handed over for the capture, so the list
    // holds just the pass opened after it.
    ASSERT_EQ(CurrentPasses().size(), 1u) << "a new command buffer";
    EXPECT_EQ(CurrentPasses()[0]->descriptor.colorAttachments[0].loadAction, MTLLoadActionLoad);
    // Depth has to be loaded as well, or later draws would be tested against an empty depth
    // buffer.
    EXPECT_EQ(CurrentPasses()[0]->descriptor.depthAttachment.loadAction, MTLLoadActionLoad);
    EndFrame(1);
    ReleaseCommitted();
}
} // namespace

namespace
{
// Picks which of the three upload calls a case goes through.
enum class MetalRefusedUploadKind
{
    Flat,
    Cube,
    Volume
};

// A row of the table below. Not every field counts for every kind: a cube takes its edge from
// width, and only a 2D upload uses skipped.
struct MetalRefusedUpload
{
    const char* what;
    MetalRefusedUploadKind kind;
    int width, height, depth, levels, skipped;
    TextureFormat format;
};
} // namespace

TEST_F(MetalTextureTest, UploadsOfNoPixelsTooManyLevelsOrAFormatWithoutPixelFormatAreRefused)
{
    // Data enough for any case below: what refuses is the description.
    const std::vector<uint8_t> data(size_t(1) << 20, 0x5A);
    // The longest edge sets the limit: 4 x 4 has 3 levels and 8 x 4 x 2 has 4. The levels asked
    // for are judged before any are skipped, so 40 levels on 16 x 16 are too many even with 30
    // left out.
    const MetalRefusedUpload cases[] = {
        {"2D of no width", MetalRefusedUploadKind::Flat, 0, 4, 1, 1, 0, RGBA32},
        {"2D of negative height", MetalRefusedUploadKind::Flat, 4, -4, 1, 1, 0, RGBA32},
        {"2D of no levels", MetalRefusedUploadKind::Flat, 4, 4, 1, 0, 0, RGBA32},
        {"2D of one level more than 4 x 4 has", MetalRefusedUploadKind::Flat, 4, 4, 1, 4, 0, RGBA32},
        {"2D of 40 levels, 30 skipped", MetalRefusedUploadKind::Flat, 16, 16, 1, 40, 30, Alpha8},
        {"2D in ETC1", MetalRefusedUploadKind::Flat, 8, 8, 1, 1, 0, ETC_RGB4},
        {"2D in DXT5", MetalRefusedUploadKind::Flat, 8, 8, 1, 1, 0, DXT5},
        {"cube of no edge", MetalRefusedUploadKind::Cube, 0, 0, 1, 1, 0, RGBA32},
        {"cube of 40 levels", MetalRefusedUploadKind::Cube, 8, 8, 1, 40, 0, RGBA32},
        {"cube in DXT1", MetalRefusedUploadKind::Cube, 8, 8, 1, 1, 0, DXT1},
        {"3D of no depth", MetalRefusedUploadKind::Volume, 4, 4, 0, 1, 0, Alpha8},
        {"3D of 5 levels for 8 x 4 x 2", MetalRefusedUploadKind::Volume, 8, 4, 2, 5, 0, Alpha8},
        {"3D in ETC1", MetalRefusedUploadKind::Volume, 4, 4, 4, 1, 0, ETC_RGB4},
    };
    const int live = m_Metal->LiveTextures();
    for (const MetalRefusedUpload& c : cases)
    {
        SCOPED_TRACE(c.what);
        const TextureID id(80);
        // A new log for every case, so that the single error expected below belongs to this case
        // alone.
        TestSupport::LogCapture log;
        switch (c.kind)
        {
        case MetalRefusedUploadKind::Flat:
            m_Device->UploadTexture2D(id, kTexDim2D, data.data(), int(data.size()), c.width, c.height, c.format,
                                      c.levels, 0, c.skipped, 0, 0);
            break;
        case MetalRefusedUploadKind::Cube:
            m_Device->UploadTextureCube(id, data.data(), int(data.size()), int(data.size() / 6), c.width, c.format,
                                        c.levels, 0);
            break;
        case MetalRefusedUploadKind::Volume:
            m_Device->UploadTexture3D(id, data.data(), int(data.size()), c.width, c.height, c.depth, c.format,
                                      c.levels);
            break;
        }
        EXPECT_EQ(m_Device->TextureFor(id), nullptr);
        EXPECT_EQ(m_Metal->LiveTextures(), live) << "no texture was made";
        EXPECT_EQ(log.Errors().size(), 1u) << "the refusal is logged once";
        // Normally there is nothing to delete. If a case did make a texture, this keeps it from
        // spoiling the live count of the next.
        m_Device->DeleteTexture(id);
    }

    // The most levels an image has are still taken.
    m_Device->UploadTexture2D(TextureID(81), kTexDim2D, data.data(), int(data.size()), 4, 4, RGBA32, 3, 0, 0, 0, 0);
    ASSERT_NE(m_Device->TextureFor(TextureID(81)), nullptr);
    EXPECT_EQ(m_Device->TextureFor(TextureID(81))->MipmapLevelCount(), 3u);
    m_Device->DeleteTexture(TextureID(81));
}

// A refused surface gives a null handle, logs one error, and leaves neither a texture nor an entry
// under its id.
TEST_F(MetalTextureTest, SurfacesOfNoPixelsOrAFormatWithoutColourTextureAreRefused)
{
    const int live = m_Metal->LiveTextures();
    // The two bad colour formats fail for different reasons: 10 is in the render target table with
    // a 0, while 99 lies outside it.
    struct Case
    {
        const char* what;
        bool color;
        int width, height, format;
        uint32_t flags;
    } refused[] = {
        {"colour of no width", true, 0, 16, 0, 0},
        {"colour of negative height", true, 16, -1, 0, 0},
        {"colour in a format without a colour texture", true, 16, 16, 10, 0},
        {"colour in an unknown format", true, 16, 16, 99, 0},
        {"depth of no height", false, 16, 0, 2, 0},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.what);
        TestSupport::LogCapture log;
        RenderSurfaceHandle surface =
            c.color ? m_Device->CreateRenderColorSurface(TextureID(85), c.width, c.height, 1, 0, kTexDim2D, c.format,
                                                         c.flags)
                    : m_Device->CreateRenderDepthSurface(TextureID(85), c.width, c.height, 1, kTexDim2D, c.format,
                                                         c.flags);
        EXPECT_EQ(surface, nullptr);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(m_Device->TextureFor(TextureID(85)), nullptr);
        EXPECT_EQ(m_Metal->LiveTextures(), live);
    }

    // A surface that asks for no texture needs no colour format.
    TestSupport::LogCapture log;
    // Format 1 has a 0 in the render target table too and would be refused with a texture. The
    // flag means that no pixel format is ever needed.
    RenderSurfaceHandle storageless =
        m_Device->CreateRenderColorSurface(TextureID(), 16, 16, 1, 0, kTexDim2D, 1, kMetalSurfaceWithoutTexture);
    ASSERT_NE(storageless, nullptr);
    EXPECT_EQ(AsMetalSurface(storageless)->metalTexture, nullptr);
    EXPECT_TRUE(log.Errors().empty());
    m_Device->DestroyRenderSurface(storageless);
}

// Tries the first level past the end, one far past it and a negative one.
TEST_F(MetalTextureTest, RectanglesOfAMipLevelTheTextureLacksAreRefused)
{
    // 4 x 4 with 3 levels has the levels 0, 1 and 2.
    const std::vector<uint8_t> levels = Levels(4, 4, RGBA32, 3);
    m_Device->UploadTexture2D(TextureID(90), kTexDim2D, levels.data(), int(levels.size()), 4, 4, RGBA32, 3, 0, 0, 0,
                              0);
    const std::vector<uint8_t> before = Read(TextureID(90), 4, 4, 4);
    // Differs from the 0, 1, 2, 3 that level 0 starts with, so a write that landed there by
    // mistake would change the comparison below.
    const uint8_t patch[4] = {1, 2, 3, 4};
    for (int mipLevel : {3, 40, -1})
    {
        SCOPED_TRACE(mipLevel);
        TestSupport::LogCapture log;
        m_Device->UploadTextureSubData2D(TextureID(90), patch, 4, mipLevel, 0, 0, 1, 1, RGBA32, 0);
        EXPECT_EQ(log.Errors().size(), 1u);
        EXPECT_EQ(Read(TextureID(90), 4, 4, 4), before) << "level 0 is not written instead";
    }
    m_Device->DeleteTexture(TextureID(90));
}
