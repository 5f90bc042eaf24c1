// PNG and JPEG files loaded into textures the way scripts load them, the
// error image, the limits on untrusted files, and PNG encoding.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/ImageDecoding.h"
#include "Runtime/Graphics/Tests/ImageFileTestSupport.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;
using namespace imagefiles;
using Bytes = std::vector<uint8_t>;

// The texture's level-0 pixel (x, y), row 0 at the bottom.
Bytes TexturePixel(const Texture2D& texture, int x, int y)
{
    // The result is as long as one pixel of the texture's format: four bytes in the order A, R, G,
    // B for ARGB32, three for RGB24. The coordinates are not checked, and the texture must still
    // hold its pixels, as GetRawImageData is null once they have been dropped.
    const int bytes = GetBytesPerPixel(texture.GetTextureFormat());
    const uint8_t* at = texture.GetRawImageData() + (static_cast<size_t>(y) * texture.GetDataWidth() + x) * bytes;
    return Bytes(at, at + bytes);
}

// The CRC of a PNG chunk's type and data.
uint32_t ChunkCRC(const uint8_t* bytes, size_t length)
{
    // The CRC-32 that PNG uses, worked bit by bit with the low bit first: it starts from all ones
    // and is inverted at the end. 0U - (crc & 1U) is all ones when the low bit is set and zero
    // otherwise, so the polynomial is mixed in without a branch. The chunk's length field is not
    // part of the sum, so callers pass the address of the type.
    uint32_t crc = 0xFFFFFFFFU;
    for (size_t i = 0; i < length; ++i)
    {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
    }
    return ~crc;
}

Bytes ErrorImage()
{
    // 8 x 8 pixels of three bytes, 192 in all.
    return Bytes(GetImageDecodeErrorPixels(), GetImageDecodeErrorPixels() + 192);
}

// Tests build a file in memory, pass it to Load and compare the texture's raw bytes. A file that
// cannot be decoded still makes the load return true, so success is told from failure by
// HoldsErrorImage and by the errors logged, not by the return value.
class ImageDecodingTest : public TextureTest
{
protected:
    // Loads through the script path into a fresh 2 x 2 ARGB32 texture.
    Texture2D& Load(const Bytes& file, bool mipMaps = false)
    {
        // The starting size differs from that of most files used here, so a right result also
        // shows that the texture was resized. The last argument of the load is false to keep the
        // pixels readable for the checks.
        Texture2D& texture = NewTexture(2, 2, ARGB32, mipMaps);
        EXPECT_TRUE(LoadImageIntoTexture(texture, file.data(), file.size(), false));
        return texture;
    }
    bool HoldsErrorImage(const Texture2D& texture) const
    {
        // Size and format are compared first, and && stops at the first mismatch, so the 192 bytes
        // are read only from a texture that has that many.
        return texture.GetDataWidth() == 8 && texture.GetDataHeight() == 8 && texture.GetTextureFormat() == RGB24 &&
               Bytes(texture.GetRawImageData(), texture.GetRawImageData() + 192) == ErrorImage();
    }
};

PNGLayout RGBPixel(uint8_t r, uint8_t g, uint8_t b)
{
    // Only the row is set; the size, bit depth and colour type stay at PNGLayout's defaults, which
    // describe a single 8-bit RGB pixel.
    PNGLayout layout;
    layout.rows = {{r, g, b}};
    return layout;
}

TEST_F(ImageDecodingTest, RGBFileGivesOpaqueARGB)
{
    Texture2D& texture = Load(WritePNG(RGBPixel(10, 20, 30)));
    ASSERT_EQ(texture.GetTextureFormat(), ARGB32);
    // The file has no alpha, so the decoder fills in 255, and alpha comes first in ARGB32.
    EXPECT_EQ(TexturePixel(texture, 0, 0), (Bytes{255, 10, 20, 30}));
    EXPECT_TRUE(Errors().empty());
}

// Files of the transformations the decoder asks libpng for, with the
// ARGB32 texture pixels they must give.
struct PNGCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    PNGLayout layout;
    std::vector<Bytes> expected; // row-major from the file's top row
};

class PNGFileTests : public ImageDecodingTest, public ::testing::WithParamInterface<PNGCase>
{
};

TEST_P(PNGFileTests, DecodesToARGBWithRowsReversed)
{
    const PNGCase& test = GetParam();
    Texture2D& texture = Load(WritePNG(test.layout));
    ASSERT_EQ(texture.GetDataWidth(), test.layout.width);
    ASSERT_EQ(texture.GetDataHeight(), test.layout.height);
    ASSERT_EQ(texture.GetTextureFormat(), ARGB32);
    // PNG stores the top row first and the texture the bottom row first, so file row r is looked
    // up at height - 1 - r. In "RowsTopFirst", two rows high, the red file row 0 has to be found
    // at texture row 1.
    for (int fileRow = 0; fileRow < test.layout.height; ++fileRow)
        for (int x = 0; x < test.layout.width; ++x)
            EXPECT_EQ(TexturePixel(texture, x, test.layout.height - 1 - fileRow),
                      test.expected[static_cast<size_t>(fileRow * test.layout.width + x)])
                << "file row " << fileRow << ", x " << x;
    EXPECT_TRUE(Errors().empty());
}

// Rows are given as the bytes the file packs them into, not as one value per pixel: four 1-bit
// pixels are a single byte, and a 16-bit RGBA pixel is eight, each channel's high byte first.
PNGLayout Layout(int width, int height, int depth, int type, std::vector<Bytes> rows)
{
    PNGLayout layout;
    layout.width = width;
    layout.height = height;
    layout.bitDepth = depth;
    layout.colourType = type;
    layout.rows = std::move(rows);
    return layout;
}

PNGLayout PaletteWithTransparency()
{
    PNGLayout layout = Layout(3, 1, 8, PNG_COLOR_TYPE_PALETTE, {{0, 1, 2}});
    layout.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Alphas belong to palette entries by index: pixel 0 gets 128 and pixel 1 gets 0. The list may
    // be shorter than the palette.
    layout.transparency = {128, 0}; // the third entry stays opaque
    return layout;
}

PNGLayout GreyWithTransparentColour()
{
    PNGLayout layout = Layout(2, 1, 8, PNG_COLOR_TYPE_GRAY, {{7, 9}});
    layout.greyTransparency = true;
    // One grey value is declared transparent. The pixel holding 9 comes out with alpha 0 but keeps
    // its grey, while the 7 beside it stays opaque.
    layout.transparentColour.gray = 9;
    return layout;
}

PNGLayout Interlaced()
{
    std::vector<Bytes> rows;
    // At 8 x 8 pixels each of the seven interlace passes has at least one pixel to deliver. No two
    // pixels are alike, so one put in the wrong place is noticed. The largest value, 7 * 30 = 210,
    // still fits a byte.
    for (int y = 0; y < 8; ++y)
    {
        Bytes row;
        for (int x = 0; x < 8; ++x)
            row.insert(row.end(), {static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 5});
        rows.push_back(row);
    }
    PNGLayout layout = Layout(8, 8, 8, PNG_COLOR_TYPE_RGB, rows);
    layout.interlace = true;
    return layout;
}

std::vector<Bytes> InterlacedExpected()
{
    // The picture of Interlaced in the order a plain file would have, top row first, with the
    // opaque alpha put in front.
    std::vector<Bytes> pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pixels.push_back({255, static_cast<uint8_t>(x * 30), static_cast<uint8_t>(y * 30), 5});
    return pixels;
}

// Expected pixels are written alpha first, whatever the order in the file: the grey 60 with alpha
// 70 becomes {70, 60, 60, 60}, and the RGBA pixel 1, 2, 3, 4 becomes {4, 1, 2, 3}.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PNGFileTests,
    ::testing::Values(
        PNGCase{"RowsTopFirst", Layout(1, 2, 8, PNG_COLOR_TYPE_RGB, {{200, 0, 0}, {0, 0, 200}}),
                {{255, 200, 0, 0}, {255, 0, 0, 200}}},
        // Bits 1, 0, 1, 1 of one byte.
        PNGCase{"Grey1Bit", Layout(4, 1, 1, PNG_COLOR_TYPE_GRAY, {{0xB0}}),
                {{255, 255, 255, 255}, {255, 0, 0, 0}, {255, 255, 255, 255}, {255, 255, 255, 255}}},
        // Two-bit grey 0..3 expands to 0, 85, 170, 255.
        PNGCase{"Grey2Bit", Layout(4, 1, 2, PNG_COLOR_TYPE_GRAY, {{0x1B}}),
                {{255, 0, 0, 0}, {255, 85, 85, 85}, {255, 170, 170, 170}, {255, 255, 255, 255}}},
        PNGCase{"GreyAlpha", Layout(1, 1, 8, PNG_COLOR_TYPE_GRAY_ALPHA, {{60, 70}}), {{70, 60, 60, 60}}},
        PNGCase{"RGBA", Layout(1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, {{1, 2, 3, 4}}), {{4, 1, 2, 3}}},
        // 16-bit channels keep their high bytes.
        PNGCase{"RGBA16", Layout(1, 1, 16, PNG_COLOR_TYPE_RGB_ALPHA, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0}}),
                {{0xDE, 0x12, 0x56, 0x9A}}},
        PNGCase{"PaletteWithTransparency", PaletteWithTransparency(),
                {{128, 255, 0, 0}, {0, 0, 255, 0}, {255, 0, 0, 255}}},
        PNGCase{"GreyWithTransparentColour", GreyWithTransparentColour(), {{255, 7, 7, 7}, {0, 9, 9, 9}}},
        PNGCase{"Interlaced", Interlaced(), InterlacedExpected()}),
    [](const ::testing::TestParamInfo<PNGCase>& info) { return std::string(info.param.name); });

TEST_F(ImageDecodingTest, FileGammaIsCorrectedTowardScreenGammaTwo)
{
    PNGLayout layout = Layout(3, 1, 8, PNG_COLOR_TYPE_GRAY, {{64, 128, 192}});
    layout.gamma = 0.45455;
    Texture2D& texture = Load(WritePNG(layout));
    for (int x = 0; x < 3; ++x)
    {
        const double in = layout.rows[0][x] / 255.0;
        // The exponent is 1 / (0.45455 * 2), about 1.1, which darkens mid-tones: 64 becomes about
        // 56, 128 about 119.5 and 192 about 187. The tolerance of 1 leaves room for rounding.
        const double expected = 255.0 * std::pow(in, 1.0 / (0.45455 * 2.0));
        const Bytes pixel = TexturePixel(texture, x, 0);
        EXPECT_NEAR(pixel[1], expected, 1.0) << "grey " << int(layout.rows[0][x]);
        // The smallest of the three changes is about 5 steps, so a decoder that ignored the gamma
        // chunk fails here.
        EXPECT_NE(pixel[1], layout.rows[0][x]) << "mid-tones change";
    }
}

TEST_F(ImageDecodingTest, MatchingTextureKeepsItsMipSettingOthersAreReinitialisedWithTheirs)
{
    const Bytes file = WritePNG(Layout(2, 2, 8, PNG_COLOR_TYPE_RGB, {{1, 1, 1, 2, 2, 2}, {3, 3, 3, 4, 4, 4}}));

    Texture2D& matching = NewTexture(2, 2, ARGB32, true);
    // The pixel address is remembered, as an unchanged one shows that the decoder wrote into the
    // existing storage. This works only because size and format already match the file.
    const uint8_t* before = matching.GetRawImageData();
    ASSERT_TRUE(DecodePNGIntoTexture(matching, file.data(), file.size()));
    EXPECT_EQ(matching.GetRawImageData(), before) << "not re-initialised";
    EXPECT_TRUE(matching.HasMipMap());

    // Same size but another channel order, so the texture has to be set up again as ARGB32. The
    // mip setting it had, here true, must survive that.
    Texture2D& otherFormat = NewTexture(2, 2, RGBA32, true);
    ASSERT_TRUE(DecodePNGIntoTexture(otherFormat, file.data(), file.size()));
    EXPECT_EQ(otherFormat.GetTextureFormat(), ARGB32);
    EXPECT_TRUE(otherFormat.HasMipMap());

    Texture2D& otherSize = NewTexture(4, 4, ARGB32, false);
    ASSERT_TRUE(DecodePNGIntoTexture(otherSize, file.data(), file.size()));
    EXPECT_EQ(otherSize.GetDataWidth(), 2);
    EXPECT_FALSE(otherSize.HasMipMap());
    // Texture row 0 is the file's second row, hence the 3s and not the 1s.
    EXPECT_EQ(TexturePixel(otherSize, 0, 0), (Bytes{255, 3, 3, 3}));
}

TEST_F(ImageDecodingTest, LoadUploadsAndCanDropThePixels)
{
    const Bytes file = WritePNG(RGBPixel(9, 8, 7));
    Texture2D& texture = NewTexture(2, 2, ARGB32, false);
    // Uploads made while the texture was created are dropped from the record, so the count below
    // belongs to the load alone.
    m_Device.uploads.clear();
    // The final true asks for the pixels to be let go after the upload. The device must have
    // received them first, and afterwards the texture is unreadable and its data pointer null.
    ASSERT_TRUE(LoadImageIntoTexture(texture, file.data(), file.size(), true));
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    EXPECT_EQ(m_Device.uploads[0].data, (Bytes{255, 9, 8, 7}));
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_EQ(texture.GetRawImageData(), nullptr);
}

// Bytes that neither decoder takes: the error image, one error, and true.
struct BadFileCase
{
    const char* name;
    Bytes bytes;
};

Bytes RandomBytes()
{
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    Bytes bytes(300);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    bytes[0] = 0x12; // neither signature
    return bytes;
}

Bytes CutPNG()
{
    Bytes file = WritePNG(RGBPixel(1, 2, 3));
    // 40 bytes are the 8-byte signature, the 25-byte header chunk and 7 bytes of the next chunk.
    // The header is therefore intact and the damage is met only after the image size is known.
    file.resize(40);
    return file;
}

class BadImageFileTests : public ImageDecodingTest, public ::testing::WithParamInterface<BadFileCase>
{
};

TEST_P(BadImageFileTests, GiveTheErrorImageByteForByte)
{
    // Starts with mip maps, so the check below shows that the error image replaces the texture's
    // mip setting as well, unlike a decoded file, which keeps it.
    Texture2D& texture = Load(GetParam().bytes, true);
    EXPECT_TRUE(HoldsErrorImage(texture));
    EXPECT_FALSE(texture.HasMipMap());
    // Exactly one error, although two decoders may have turned the bytes down.
    EXPECT_EQ(Errors().size(), 1U) << (Errors().empty() ? "" : Errors()[0]);
}

// The cases stop at different points: one byte short of the 8-byte PNG signature, no signature, no
// bytes at all, a PNG that ends after its header, and a JPEG with only its opening markers.
INSTANTIATE_TEST_SUITE_P(Files, BadImageFileTests,
                         ::testing::Values(BadFileCase{"SevenSignatureBytes", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A}},
                                           BadFileCase{"RandomBytes", RandomBytes()}, BadFileCase{"Empty", {}},
                                           BadFileCase{"CutPNG", CutPNG()},
                                           BadFileCase{"JPEGHeaderOnly", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

TEST_F(ImageDecodingTest, ErrorImageIsARedQuestionMarkOnWhite)
{
    // Listed in storage order, bottom row first, so the mark reads upside down here: the dot comes
    // first and the arch of the question mark last.
    const char* rows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW",
                           "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
    Bytes expected;
    for (const char* row : rows)
        for (int x = 0; x < 8; ++x)
        {
            const Bytes pixel = row[x] == 'R' ? Bytes{255, 0, 0} : Bytes{255, 255, 255};
            expected.insert(expected.end(), pixel.begin(), pixel.end());
        }
    EXPECT_EQ(ErrorImage(), expected);
}

TEST_F(ImageDecodingTest, PNGFirstMakesTheJPEGDecoderPrintItsError)
{
    Load(WritePNG(RGBPixel(1, 2, 3)));
    // A PNG file passes through the JPEG decoder as well, whose complaint reaches the console. It
    // must not count as an error, since the load goes on to succeed.
    EXPECT_TRUE(m_Log.ConsoleContains("Not a JPEG file")) << "the JPEG library's own message";
    EXPECT_TRUE(Errors().empty());
}

// Files claiming more than the decoders take are refused before the texture
// is sized for them, with one error each.
TEST_F(ImageDecodingTest, OversizedFilesAreRefusedWithOneError)
{
    // One pixel over 10000 wide. At 1 bit a pixel the row needs 10001 / 8 rounded up, 1251 bytes,
    // so the file is well formed and only its width can be the reason for refusing it.
    PNGLayout wide = Layout(10001, 1, 1, PNG_COLOR_TYPE_GRAY, {Bytes(1251, 0)});
    Texture2D& tooWide = Load(WritePNG(wide));
    EXPECT_TRUE(HoldsErrorImage(tooWide));
    ASSERT_EQ(Errors().size(), 1U);
    EXPECT_NE(Errors()[0].find("Could not decode PNG image"), std::string::npos) << Errors()[0];
    // The next part counts errors from zero again.
    m_Log.Clear();

    // A header claiming 9000 x 9000 RGBA over 100 bytes of image data.
    PNGLayout small = Layout(4, 4, 8, PNG_COLOR_TYPE_RGB_ALPHA, std::vector<Bytes>(4, Bytes(16, 0)));
    Bytes file = WritePNG(small);
    // The header's data starts after the 8-byte signature, the 4-byte length and the 4-byte type,
    // so the width is at byte 16 and the height at byte 20, high byte first. 0x2328 is 9000, which
    // is below the 10000 limit, so a different check has to refuse this file.
    file[16] = 0, file[17] = 0, file[18] = 0x23, file[19] = 0x28; // width 9000
    file[20] = 0, file[21] = 0, file[22] = 0x23, file[23] = 0x28; // height 9000
    // The sum covers the type and the 13 data bytes, 17 from byte 12 on, and is stored right after
    // them at byte 29. Without renewing it the file could be refused for a wrong checksum and the
    // size check would not be reached.
    const uint32_t crc = ChunkCRC(file.data() + 12, 17);
    // Stored high byte first; assigning to a byte keeps the low eight bits of each shifted value.
    file[29] = crc >> 24, file[30] = crc >> 16, file[31] = crc >> 8, file[32] = crc;
    Texture2D& texture = NewTexture(2, 2, ARGB32, false);
    ASSERT_TRUE(LoadImageIntoTexture(texture, file.data(), file.size(), false));
    EXPECT_TRUE(HoldsErrorImage(texture));
    ASSERT_EQ(Errors().size(), 1U);
    EXPECT_NE(Errors()[0].find("9000 x 9000 pixels cannot come from"), std::string::npos) << Errors()[0];
}

// A chunk claiming more bytes than the file holds is refused before libpng
// allocates its claimed size (a 155-byte file once asked for 2 GB through a
// text chunk), with one error naming it; the same file cut cleanly decodes.
TEST_F(ImageDecodingTest, ChunkRunningPastTheEndIsRefusedBeforeItIsAllocated)
{
    const Bytes good = WritePNG(RGBPixel(1, 2, 3));
    // Signature, then the header chunk's length, type and CRC, then its data: 33 bytes. This is
    // where the new chunk goes in, and so the position the error message must name.
    const size_t afterHeader = 8 + 12 + 13;
    Bytes file(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(afterHeader));
    // Four bytes of length, four of type and only five of data, with no CRC. The rest of the good
    // file follows directly, far short of the claimed length.
    const Bytes text = {0x7A, 0x00, 0x00, 0x25, 't', 'E', 'X', 't', 'd', 'a', 't', 'e', 0};
    file.insert(file.end(), text.begin(), text.end()); // 0x7A000025 = 2046820389 bytes claimed
    file.insert(file.end(), good.begin() + static_cast<std::ptrdiff_t>(afterHeader), good.end());
    Texture2D& texture = Load(file);
    EXPECT_TRUE(HoldsErrorImage(texture));
    ASSERT_EQ(Errors().size(), 1U);
    EXPECT_NE(Errors()[0].find("Could not decode PNG image: chunk 'tEXt' at byte 33 claims 2046820389 bytes"),
              std::string::npos)
        << Errors()[0];
    m_Log.Clear();

    // The chunk with its real length and CRC is read past as usual.
    Bytes fixed(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(afterHeader));
    // The length is 5: the keyword "date" and the zero that ends it, followed by an empty text.
    Bytes chunk = {0x00, 0x00, 0x00, 0x05, 't', 'E', 'X', 't', 'd', 'a', 't', 'e', 0};
    // Nine bytes are summed, the four of the type and the five of data, leaving out the length.
    const uint32_t crc = ChunkCRC(chunk.data() + 4, 9);
    chunk.insert(chunk.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
    fixed.insert(fixed.end(), chunk.begin(), chunk.end());
    fixed.insert(fixed.end(), good.begin() + static_cast<std::ptrdiff_t>(afterHeader), good.end());
    Texture2D& decoded = Load(fixed);
    EXPECT_FALSE(HoldsErrorImage(decoded));
    EXPECT_EQ(TexturePixel(decoded, 0, 0), (Bytes{255, 1, 2, 3}));
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

// A script log handler that destroys the texture at the load's error: the
// load stops there, with nothing installed, applied or uploaded.
TEST_F(ImageDecodingTest, TextureDestroyedByTheLogHandlerIsLeftAlone)
{
    Bytes cutPNG = WritePNG(RGBPixel(1, 2, 3));
    // Signature and header chunk whole, then six bytes of the following chunk, too few even for
    // its length and type.
    cutPNG.resize(8 + 12 + 13 + 6);
    const struct
    {
        const char* name;
        Bytes file;
        // Text of the error that sets off the destruction; it differs per case so that each
        // decoder's failure, and the one where neither applies, is covered.
        const char* error;
    } cases[] = {
        {"damaged JPEG", {0xFF, 0xD8, 0xFF, 0x01, 0x02, 0x03, 0x04, 0x05}, "Could not decode JPEG image"},
        {"damaged PNG", cutPNG, "Could not decode PNG image"},
        {"neither", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "Could not load image"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = NewTexture(2, 2, ARGB32, false);
        // Taken while the texture still exists. After the load the reference is dangling, so the
        // check that it is gone goes by ID.
        const InstanceID id = texture.GetInstanceID();
        const size_t uploads = m_Device.uploads.size();
        // The handler is going to destroy the texture, so the fixture must no longer hold on to it
        // for its own cleanup.
        Forget(&texture);
        // Lives for one pass of the loop, so each case has its own reaction. Ran() below makes
        // sure the destruction really happened during the load.
        TestSupport::LogReaction reaction(kLogKindError, c.error, [&texture] { DestroyObjectImmediate(&texture); });
        // False here, where other undecodable files give true: with the texture gone there is
        // nothing to put the error image into.
        EXPECT_FALSE(LoadImageIntoTexture(texture, c.file.data(), c.file.size(), false));
        EXPECT_TRUE(reaction.Ran());
        EXPECT_EQ(ObjectFromInstanceId(id), nullptr);
        EXPECT_EQ(m_Device.uploads.size(), uploads) << "nothing uploaded for the destroyed texture";
        m_Log.Clear();
    }
}

TEST_F(ImageDecodingTest, EncodedRGBAImageIsTypeSixWithTheTopRowFirst)
{
    // Row 0 (bottom) red and green, row 1 (top) blue and half-transparent white.
    uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    // The 8 is the length of a row in bytes, two pixels of four.
    const PixelImage image(2, 2, 8, RGBA32, pixels);
    DynamicArray<uint8_t> output(kMemDynamicArray);
    ASSERT_TRUE(EncodeImageToPNG(image, output));
    const Bytes file(output.begin(), output.end());
    EXPECT_EQ(PNGColourType(file), 6);
    EXPECT_EQ(PNGBitDepth(file), 8);
    int width = 0;
    int height = 0;
    Bytes rgba;
    ASSERT_TRUE(ReadPNGRows(file, width, height, rgba));
    // The file's rows run the other way from the image's: blue and the half-transparent white come
    // first, then red and green. The alpha of 128 must come through unchanged.
    EXPECT_EQ(rgba, (Bytes{0, 0, 255, 255, 255, 255, 255, 128, 255, 0, 0, 255, 0, 255, 0, 255}));
}

TEST_F(ImageDecodingTest, EncodedRGBFormatsAreTypeTwoAndRoundTripThroughTheDecoder)
{
    // Stored blue first, so 30, 20, 10 is the colour red 10, green 20, blue 30. The encoder has to
    // swap the channels, since PNG has no BGR type.
    uint8_t bgr[12] = {30, 20, 10, 60, 50, 40, 90, 80, 70, 120, 110, 100};
    const PixelImage image(2, 2, 6, BGR24, bgr);
    DynamicArray<uint8_t> output(kMemDynamicArray);
    ASSERT_TRUE(EncodeImageToPNG(image, output));
    const Bytes file(output.begin(), output.end());
    EXPECT_EQ(PNGColourType(file), 2);
    Texture2D& texture = Load(file);
    // Encoder and decoder each reverse the rows, so a pixel ends up where it started: (0, 0) is
    // the first in the array and (1, 1) the last.
    EXPECT_EQ(TexturePixel(texture, 0, 0), (Bytes{255, 10, 20, 30}));
    EXPECT_EQ(TexturePixel(texture, 1, 1), (Bytes{255, 100, 110, 120}));

    TestSupport::TempDirectory folder("png-encoding");
    const std::string path = folder.File("shot.png");
    ASSERT_TRUE(SaveImageAsPNGFile(image, path));
    EXPECT_EQ(ReadFile(path), file);
    // The folder "missing" was not created, so the file cannot be opened and the save has to
    // report it.
    EXPECT_FALSE(SaveImageAsPNGFile(image, folder.File("missing/shot.png")));
}

TEST_F(ImageDecodingTest, LibraryErrorFailsTheEncodeEvenAfterEarlierBytes)
{
    // libpng refuses images wider than a million pixels in the header.
    const int wide = 1000001;
    std::vector<uint8_t> pixels(static_cast<size_t>(wide) * 3, 7);
    const PixelImage tooWide(wide, 1, wide * 3, RGB24, pixels.data());
    DynamicArray<uint8_t> output(kMemDynamicArray);
    const uint8_t earlier[3] = {1, 2, 3};
    // Bytes already in the output must not make a failed encode look like a success, as they would
    // if the result were judged by whether the array is empty.
    output.InsertRange(output.end(), earlier, earlier + 3);
    EXPECT_FALSE(EncodeImageToPNG(tooWide, output));

    uint8_t small[3] = {10, 20, 30};
    const PixelImage fine(1, 1, 3, RGB24, small);
    DynamicArray<uint8_t> appended(kMemDynamicArray);
    appended.InsertRange(appended.end(), earlier, earlier + 3);
    ASSERT_TRUE(EncodeImageToPNG(fine, appended));
    // The encoder appends, so the PNG starts behind the three earlier bytes.
    EXPECT_EQ(PNGColourType(Bytes(appended.begin() + 3, appended.end())), 2);

    TestSupport::TempDirectory folder("png-encoding-error");
    EXPECT_FALSE(SaveImageAsPNGFile(tooWide, folder.File("wide.png")));
    // A failed encode must not leave an empty or partial file behind.
    EXPECT_FALSE(RegularFileExists(folder.File("wide.png")));
}

// JPEG files made by ImageMagick, and PNG files of every colour type and
// depth, decode to their source pixels (JPEG within its loss).
class RealEncoderTest : public ImageDecodingTest
{
protected:
    void SetUp() override
    {
        // The base setup comes before the possible skip, because TearDown still runs for a skipped
        // test and needs what the base has set up.
        ImageDecodingTest::SetUp();
        if (ImageMagickConvert().empty())
            GTEST_SKIP() << "ImageMagick's convert is not installed (tools/install-deps.sh installs it)";
    }
    TestSupport::TempDirectory m_Folder{"image-decoding"};
};

// A smooth picture, top row first, RGBA with the given alpha rule.
Bytes SourcePicture(int width, int height, bool grey, bool alpha, int levels)
{
    // Red grows to the right, green downwards, and blue falls from 255 at the top left to 0 at the
    // bottom right. Width, height and levels must be at least 2, as each is used less one as a
    // divisor.
    Bytes rgba;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Rounds down to one of the evenly spaced values that a low bit depth can hold
            // exactly. With 4 levels, 100 gives 100 * 3 / 255 = 1 and then 1 * 255 / 3 = 85; with
            // 256 levels the value stays as it is. The integer divisions must happen in this
            // order.
            auto quantise = [levels](int v) { return static_cast<uint8_t>(v * (levels - 1) / 255 * 255 / (levels - 1)); };
            const uint8_t r = quantise(x * 255 / (width - 1));
            const uint8_t g = grey ? r : quantise(y * 255 / (height - 1));
            const uint8_t b = grey ? r : quantise(255 - (x + y) * 255 / (width + height - 2));
            // With alpha the top row is opaque and the bottom row fully transparent.
            rgba.insert(rgba.end(), {r, g, b, alpha ? static_cast<uint8_t>(255 - y * 255 / (height - 1)) : uint8_t(255)});
        }
    }
    return rgba;
}

struct MagickPNGCase
{
    const char* name;
    // Arguments for convert. A trailing prefix such as "PNG24:" goes with the output file name and
    // selects the kind of PNG.
    std::string options;
    int colourType;
    int bitDepth;
    bool grey;
    bool alpha;
    // Number of values a channel of the source may take. It must not exceed what the bit depth can
    // store, or the exact comparison would fail on the encoder's rounding.
    int levels;
    bool interlaced;
};

class MagickPNGTests : public RealEncoderTest, public ::testing::WithParamInterface<MagickPNGCase>
{
};

TEST_P(MagickPNGTests, DecodeToTheSourcePixels)
{
    const MagickPNGCase& test = GetParam();
    // Nine pixels do not fill whole bytes at the low bit depths: at 1 bit a row takes two bytes,
    // with seven bits of the second unused.
    const int width = 9;
    const int height = 7;
    const Bytes source = SourcePicture(width, height, test.grey, test.alpha, test.levels);
    // -strip keeps the gamma chunk, among others, out of the file; with it the decoder would
    // correct the values and they would no longer equal the source.
    const Bytes file = ConvertWithImageMagick(m_Folder, width, height, source, "-strip " + test.options,
                                              std::string(test.name) + ".png");
    ASSERT_FALSE(file.empty());
    // The encoder can settle on another type or depth than the one asked for, and the test would
    // then pass without covering its case.
    ASSERT_EQ(PNGColourType(file), test.colourType) << "the file is of the kind under test";
    ASSERT_EQ(PNGBitDepth(file), test.bitDepth);
    ASSERT_EQ(PNGInterlace(file), test.interlaced ? 1 : 0);
    Texture2D& texture = Load(file);
    ASSERT_EQ(texture.GetDataWidth(), width);
    ASSERT_EQ(texture.GetTextureFormat(), ARGB32);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* s = source.data() + (y * width + x) * 4;
            // The source is RGBA and the texture ARGB, so alpha moves to the front. PNG is
            // lossless, so the match has to be exact.
            EXPECT_EQ(TexturePixel(texture, x, height - 1 - y), (Bytes{s[3], s[0], s[1], s[2]}))
                << "file pixel " << x << ", " << y;
        }
    }
    EXPECT_TRUE(Errors().empty());
}

// The palette case uses 2 levels a channel, at most 2 * 2 * 2 = 8 colours, which fit a palette
// without loss. The 16-bit cases still use 8-bit source values, which come back as the high bytes.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MagickPNGTests,
    ::testing::Values(
        MagickPNGCase{"Grey1", "-define png:color-type=0 -define png:bit-depth=1", 0, 1, true, false, 2, false},
        MagickPNGCase{"Grey2", "-define png:color-type=0 -define png:bit-depth=2", 0, 2, true, false, 4, false},
        MagickPNGCase{"Grey4", "-define png:color-type=0 -define png:bit-depth=4", 0, 4, true, false, 16, false},
        MagickPNGCase{"Grey8", "-define png:color-type=0 -define png:bit-depth=8", 0, 8, true, false, 256, false},
        MagickPNGCase{"Grey16", "-define png:color-type=0 -define png:bit-depth=16", 0, 16, true, false, 256, false},
        MagickPNGCase{"GreyAlpha8", "-define png:color-type=4 -define png:bit-depth=8", 4, 8, true, true, 256, false},
        MagickPNGCase{"GreyAlpha16", "-define png:color-type=4 -define png:bit-depth=16", 4, 16, true, true, 256, false},
        MagickPNGCase{"RGB8", "PNG24:", 2, 8, false, false, 256, false},
        MagickPNGCase{"RGB16", "PNG48:", 2, 16, false, false, 256, false},
        MagickPNGCase{"RGBA8", "PNG32:", 6, 8, false, true, 256, false},
        MagickPNGCase{"RGBA16", "PNG64:", 6, 16, false, true, 256, false},
        MagickPNGCase{"Palette8", "-define png:color-type=3 -define png:bit-depth=8", 3, 8, false, false, 2, false},
        MagickPNGCase{"InterlacedRGB", "-interlace PNG PNG24:", 2, 8, false, false, 256, true}),
    [](const ::testing::TestParamInfo<MagickPNGCase>& info) { return std::string(info.param.name); });

TEST_F(RealEncoderTest, PaletteFileWithTransparencyGivesItsAlphas)
{
    // Opaque red, transparent, opaque blue: PNG8 keeps binary alpha in a tRNS chunk.
    const Bytes source = {255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255};
    const Bytes file = ConvertWithImageMagick(m_Folder, 3, 1, source, "-strip PNG8:", "palette.png");
    ASSERT_EQ(PNGColourType(file), 3);
    Texture2D& texture = Load(file);
    EXPECT_EQ(TexturePixel(texture, 0, 0), (Bytes{255, 255, 0, 0}));
    // Only the alpha is checked, as the colour under a fully transparent pixel need not survive
    // the conversion.
    EXPECT_EQ(TexturePixel(texture, 1, 0)[0], 0);
    EXPECT_EQ(TexturePixel(texture, 2, 0), (Bytes{255, 0, 0, 255}));
}

TEST_F(RealEncoderTest, GammaChunkFromImageMagickIsApplied)
{
    // A mid-tone, since black and white are the same before and after gamma correction. 128 should
    // come out near 119.5.
    const Bytes source = {128, 128, 128, 255};
    const Bytes file = ConvertWithImageMagick(m_Folder, 1, 1, source, "-set gamma 0.45455 PNG24:", "gamma.png");
    ASSERT_FALSE(file.empty());
    Texture2D& texture = Load(file);
    EXPECT_NEAR(TexturePixel(texture, 0, 0)[1], 255.0 * std::pow(128.0 / 255.0, 1.0 / (2.0 * 0.45455)), 1.0);
}

struct MagickJPEGCase
{
    const char* name;
    std::string options;
    bool grey;
};

class MagickJPEGTests : public RealEncoderTest, public ::testing::WithParamInterface<MagickJPEGCase>
{
};

TEST_P(MagickJPEGTests, DecodeToTheSourceWithinTheLoss)
{
    const MagickJPEGCase& test = GetParam();
    // Both sides are multiples of 8, so the picture fills whole JPEG blocks without padding at its
    // edges.
    const int width = 24;
    const int height = 16;
    const Bytes source = SourcePicture(width, height, test.grey, false, 256);
    const Bytes file =
        ConvertWithImageMagick(m_Folder, width, height, source, test.options, std::string(test.name) + ".jpg");
    ASSERT_FALSE(file.empty());
    Texture2D& texture = Load(file);
    ASSERT_EQ(texture.GetTextureFormat(), RGB24);
    ASSERT_EQ(texture.GetDataWidth(), width);
    ASSERT_EQ(texture.GetDataHeight(), height);
    int worst = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // JPEG textures are RGB24, so channel c of the pixel matches channel c of the source
            // directly, with no alpha in front.
            const uint8_t* s = source.data() + (y * width + x) * 4;
            const Bytes pixel = TexturePixel(texture, x, height - 1 - y);
            // The single largest error over the picture is kept and checked once after the loops,
            // instead of reporting each pixel that is off.
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(pixel[c] - s[c]));
            if (test.grey)
            {
                EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << "grey copies to every channel";
            }
        }
    }
    EXPECT_LE(worst, 12) << "largest channel error";
    EXPECT_TRUE(Errors().empty());
}

// Sampling at 1x1 keeps the colour channels at full resolution; averaging them over neighbouring
// pixels would add error to a picture whose colours change from pixel to pixel.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MagickJPEGTests,
    ::testing::Values(MagickJPEGCase{"Baseline", "-quality 98 -sampling-factor 1x1", false},
                      MagickJPEGCase{"Progressive", "-quality 98 -sampling-factor 1x1 -interlace JPEG", false},
                      MagickJPEGCase{"Grey", "-quality 98 -colorspace Gray -type Grayscale", true}),
    [](const ::testing::TestParamInfo<MagickJPEGCase>& info) { return std::string(info.param.name); });

TEST_F(RealEncoderTest, JPEGCutInTheMiddleDecodesAsFarAsItsDataReaches)
{
    const Bytes source = SourcePicture(64, 64, false, false, 256);
    const Bytes file = ConvertWithImageMagick(m_Folder, 64, 64, source, "-quality 90", "cut.jpg");
    // An empty result means the conversion failed, and a very short file might be cut in half
    // before its picture data begins.
    ASSERT_GT(file.size(), 200U);
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2));
    Texture2D& texture = NewTexture(2, 2, ARGB32, false);
    // Calls the JPEG decoder directly: missing data at the end is only a warning from the library,
    // so the decode has to succeed.
    EXPECT_TRUE(DecodeJPEGIntoTexture(texture, cut.data(), cut.size()));
    EXPECT_EQ(texture.GetDataWidth(), 64);
    EXPECT_EQ(texture.GetTextureFormat(), RGB24);
    EXPECT_TRUE(m_Log.ConsoleContains("Premature end of JPEG file"));
    // The top of the picture (the texture's last row) came from the data.
    const Bytes top = TexturePixel(texture, 63, 63);
    EXPECT_NEAR(top[0], 255, 12);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RealEncoderTest, JPEGClaimingMoreThanTenThousandASideIsRefused)
{
    const Bytes source = SourcePicture(8, 8, false, false, 256);
    Bytes file = ConvertWithImageMagick(m_Folder, 8, 8, source, "-quality 90", "huge.jpg");
    const uint8_t frameMarker[2] = {0xFF, 0xC0};
    // Finds the start of the baseline frame header, which holds the picture's size.
    const auto frame = std::search(file.begin(), file.end(), frameMarker, frameMarker + 2);
    ASSERT_NE(frame, file.end());
    const size_t at = static_cast<size_t>(frame - file.begin());
    // After the two marker bytes come two of length and one of precision, so the height is at
    // offset 5 and the width at offset 7, high byte first; 0x7530 is 30000. JPEG headers carry no
    // checksum, so nothing else has to be adjusted.
    file[at + 5] = 0x75, file[at + 6] = 0x30, file[at + 7] = 0x75, file[at + 8] = 0x30; // 30000 x 30000
    Texture2D& texture = Load(file);
    EXPECT_TRUE(HoldsErrorImage(texture));
    ASSERT_EQ(Errors().size(), 1U);
    EXPECT_NE(Errors()[0].find("larger than 10000 a side"), std::string::npos) << Errors()[0];
}
} // namespace
