// Texture2D in memory: initialisation limits, the images an upload sends for
// each size the device can or cannot take, the CPU copy after upload, the
// failure texts of pixel access, and the batches of queued uploads.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include "Runtime/Graphics/Image/ImageSizes.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"

namespace
{
using namespace texturetest;

// Pixel (x, y) of an RGBA32 image w wide as 4 bytes.
std::vector<uint8_t> Texel(const std::vector<uint8_t>& image, int w, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * w + x) * 4;
    return {image[at], image[at + 1], image[at + 2], image[at + 3]};
}

void FillPattern(Texture2D& texture)
{
    uint8_t* data = texture.GetRawImageData();
    for (int i = 0; i < texture.GetCompleteImageSize(); ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 3);
}

TEST_F(TextureTest, InitialisationLimitsAndFill)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    EXPECT_EQ(std::vector<uint8_t>(texture.GetRawImageData(), texture.GetRawImageData() + 64),
              std::vector<uint8_t>(64, 0xCD));

    EXPECT_TRUE(texture.InitTexture(10000, 1, Alpha8, 0, 1));
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(texture.InitTexture(10001, 1, Alpha8, 0, 1));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Texture has out of range width / height"});
    EXPECT_EQ(m_Log.Entries().back().instanceId, texture.GetInstanceID());
    EXPECT_EQ(texture.GetDataWidth(), 10000) << "a refused size leaves the texture as it was";
    EXPECT_FALSE(texture.InitTexture(4, 4, static_cast<TextureFormat>(20), 0, 1));
    EXPECT_EQ(Errors().back(), "TextureFormat is invalid!");
    // Sizes whose bytes overflow 32 bits fail without a message.
    m_Log.Clear();
    EXPECT_FALSE(texture.InitTexture(10000, 10000, RGBA32, 0, 200));
    EXPECT_TRUE(Errors().empty());
}

// An upload sends one whole image of the pixel block: a count below one is
// refused with its message, and the texture keeps its pixels and still
// uploads them whole.
TEST_F(TextureTest, ImageCountsBelowOneAreRefusedAndTheTextureKept)
{
    Texture2D& texture = NewTexture(64, 1, RGBA32, true);
    FillPattern(texture);
    const std::vector<uint8_t> pixels(texture.GetRawImageData(),
                                      texture.GetRawImageData() + texture.GetCompleteImageSize());
    for (int imageCount : {0, -1, INT32_MIN})
    {
        SCOPED_TRACE(imageCount);
        m_Log.Clear();
        EXPECT_FALSE(texture.InitTexture(64, 1, RGBA32, kTexCreateMipMaps, imageCount));
        EXPECT_EQ(Errors(), std::vector<std::string>{"Texture image count " + std::to_string(imageCount) +
                                                     " is out of range"});
        EXPECT_EQ(m_Log.Entries().back().instanceId, texture.GetInstanceID());
        EXPECT_EQ(texture.GetImageCount(), 1);
        m_Device.uploads.clear();
        texture.Apply(false, false);
        ASSERT_EQ(m_Device.uploads.size(), 1u);
        EXPECT_EQ(m_Device.uploads[0].data, pixels);
    }
}

TEST_F(TextureTest, NonPowerOfTwoWithoutMipsUploadsAsIsAndClamps)
{
    Texture2D& texture = NewTexture(100, 60, RGBA32, false);
    EXPECT_EQ(texture.GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(texture.GetGLWidth(), 100);
    EXPECT_EQ(texture.GetGLHeight(), 60);
    FillPattern(texture);
    texture.UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 1U);
    const UploadCall& upload = m_Device.uploads[0];
    EXPECT_EQ(upload.texture, texture.GetTextureID());
    EXPECT_EQ(upload.width, 100);
    EXPECT_EQ(upload.height, 60);
    EXPECT_EQ(upload.flags, 1U);
    EXPECT_EQ(std::vector<uint8_t>(texture.GetRawImageData(), texture.GetRawImageData() + 100 * 60 * 4), upload.data);
    EXPECT_FALSE(texture.IsUnscaledUploaded());
    texture.UploadTexture(false);
    EXPECT_EQ(m_Device.uploads.back().flags, 0U) << "a second upload updates the existing copy";
}

TEST_F(TextureTest, NonPowerOfTwoWithMipsGoesUpRescaledWithAPaddedCopy)
{
    Texture2D& texture = NewTexture(100, 60, RGBA32, true);
    EXPECT_EQ(texture.GetSettings().m_WrapMode, kTexWrapRepeat);
    EXPECT_EQ(texture.GetGLWidth(), 128);
    EXPECT_EQ(texture.GetGLHeight(), 64);
    // Left half red, right half blue, top-right texel green.
    uint8_t* data = texture.GetRawImageData();
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            uint8_t* texel = data + (y * 100 + x) * 4;
            texel[0] = x < 50 ? 255 : 0;
            texel[1] = (x == 99 && y == 59) ? 255 : 0;
            texel[2] = x < 50 ? 0 : 255;
            texel[3] = 255;
        }
    texture.UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2U);
    const UploadCall& main = m_Device.uploads[0];
    const UploadCall& padded = m_Device.uploads[1];
    EXPECT_EQ(main.texture, texture.GetTextureID());
    EXPECT_EQ(main.width, 128);
    EXPECT_EQ(main.height, 64);
    EXPECT_EQ(main.mipCount, 8);
    // The rescale keeps the halves in the halves.
    EXPECT_EQ(Texel(main.data, 128, 10, 30), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Texel(main.data, 128, 120, 30), (std::vector<uint8_t>{0, 0, 255, 255}));

    EXPECT_EQ(padded.texture, texture.GetUnscaledTextureID());
    EXPECT_NE(padded.texture, main.texture);
    EXPECT_EQ(padded.width, 128);
    EXPECT_EQ(padded.height, 64);
    // The data sits in the corner as it is; the last column and row repeat.
    EXPECT_EQ(Texel(padded.data, 128, 10, 30), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(Texel(padded.data, 128, 99, 59), (std::vector<uint8_t>{0, 255, 255, 255}));
    EXPECT_EQ(Texel(padded.data, 128, 127, 63), (std::vector<uint8_t>{0, 255, 255, 255}));
    EXPECT_EQ(Texel(padded.data, 128, 127, 10), (std::vector<uint8_t>{0, 0, 255, 255}));
    EXPECT_TRUE(texture.IsUnscaledUploaded());
}

TEST_F(TextureTest, CompressedNonPowerOfTwoDecodesForTheMainImageAndPadsBlocks)
{
    GetGraphicsCaps().npotCompressedRestricted = true;
    Texture2D& texture = NewTexture(60, 60, DXT1, false);
    EXPECT_EQ(texture.GetGLWidth(), 64);
    // Every block: colour 0 pure green (0x07E0), all texels index 0.
    uint8_t* data = texture.GetRawImageData();
    for (int block = 0; block < 15 * 15; ++block)
    {
        const uint8_t bytes[8] = {0xE0, 0x07, 0, 0, 0, 0, 0, 0};
        std::memcpy(data + block * 8, bytes, 8);
    }
    texture.UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2U);
    const UploadCall& main = m_Device.uploads[0];
    EXPECT_EQ(main.format, RGBA32);
    EXPECT_EQ(main.width, 64);
    EXPECT_EQ(main.height, 64);
    EXPECT_EQ(Texel(main.data, 64, 32, 32), (std::vector<uint8_t>{0, 255, 0, 255}));
    const UploadCall& padded = m_Device.uploads[1];
    EXPECT_EQ(padded.format, DXT1);
    EXPECT_EQ(padded.width, 64);
    ASSERT_EQ(padded.data.size(), 16U * 16U * 8U);
    // Block (0, 0) is the data's; the 16th block of each row and the 16th row are zeroed.
    EXPECT_EQ(padded.data[0], 0xE0);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(std::vector<uint8_t>(padded.data.begin() + (row * 16 + 15) * 8, padded.data.begin() + (row * 16 + 16) * 8),
                  std::vector<uint8_t>(8, 0))
            << row;
}

// 8193 x 8193 half floats fit in memory, but at the power-of-two size a
// device without non-power-of-two support takes, one image is 2 GB.
TEST_F(TextureTest, DeviceCopyPastTwoGigabytesIsRefusedAndThePixelsKept)
{
    GetGraphicsCaps().npotTextures = 0;
    Texture2D& texture = NewTexture(8193, 8193, RGBAHalf, false);
    ASSERT_NE(texture.GetRawImageData(), nullptr);
    ASSERT_EQ(texture.GetGLWidth(), 16384);
    ASSERT_EQ(texture.GetGLHeight(), 16384);
    texture.SetName("wide");
    texture.GetRawImageData()[0] = 0x5A;
    texture.Apply(false, false);
    EXPECT_TRUE(m_Device.uploads.empty());
    EXPECT_FALSE(texture.IsUploaded());
    ASSERT_NE(texture.GetRawImageData(), nullptr);
    EXPECT_EQ(texture.GetRawImageData()[0], 0x5A);
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Image of 16384 x 16384 pixels is too large",
                            "Texture 'wide' is not uploaded: its 16384 x 16384 device copy does not fit 2 GB"}));
    EXPECT_EQ(m_Log.Entries().back().instanceId, texture.GetInstanceID());
}

TEST_F(TextureTest, UndecodableCompressedDataGoesUpAsZeros)
{
    GetGraphicsCaps().npotCompressedRestricted = true;
    Texture2D& texture = NewTexture(20, 20, ATC_RGB4, false);
    std::memset(texture.GetRawImageData(), 0x77, texture.GetCompleteImageSize());
    texture.UploadTexture(false);
    ASSERT_GE(m_Device.uploads.size(), 1U);
    EXPECT_EQ(m_Device.uploads[0].format, RGBA32);
    EXPECT_EQ(m_Device.uploads[0].data, std::vector<uint8_t>(m_Device.uploads[0].data.size(), 0));
}

// PVRTC pixels read back decoded: 8 x 8 at 4 bits per pixel is four blocks,
// each an opaque colour A (0, 31, 4 of 5/5/4 bits) with modulation 0.
TEST_F(TextureTest, PVRTCPixelsReadBackDecoded)
{
    Texture2D& texture = NewTexture(8, 8, PVRTC_RGB4, false);
    ASSERT_EQ(texture.GetCompleteImageSize(), 32);
    uint8_t* data = texture.GetRawImageData();
    for (int block = 0; block < 4; ++block)
    {
        const uint8_t bytes[8] = {0, 0, 0, 0, 0xE8, 0x83, 0, 0};
        std::copy(bytes, bytes + 8, data + block * 8);
    }
    std::vector<uint8_t> pixels(8 * 8 * 4, 0);
    ASSERT_TRUE(texture.GetPixels32(0, pixels.data()));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(Texel(pixels, 8, x, y), (std::vector<uint8_t>{0, 255, 66, 255})) << x << ", " << y;
}

// Leaves the freed bytes of an RGBA32 scratch image of that size behind for
// the next allocation of the same size to find.
void LeaveStaleScratch(int width, int height, uint8_t value)
{
    const size_t bytes = static_cast<size_t>(width) * height * 4 + 16;
    void* block = ORVEL_MALLOC_ALIGNED(kMemNewDelete, bytes, 16);
    std::memset(block, value, bytes);
    ORVEL_FREE(kMemNewDelete, block);
}

// An ETC2 RGB block that decodes to (138, 138, 138, 255) everywhere.
const uint8_t kGreyETC2Block[8] = {0x88, 0x88, 0x88, 0, 0, 0, 0, 0};

// A 6 x 6 ETC2 level stores 18 bytes (bits per pixel, not whole blocks): two
// blocks and two bytes of a third, so its last two rows have no data. They
// read back and go up as zeros, whatever memory the decode scratch had.
TEST_F(TextureTest, PartialETC2BlocksReadBackAndUploadAsZeros)
{
    Texture2D& texture = NewTexture(6, 6, ETC2_RGB, false);
    ASSERT_EQ(texture.GetCompleteImageSize(), 18);
    uint8_t* data = texture.GetRawImageData();
    std::memcpy(data, kGreyETC2Block, 8);
    std::memcpy(data + 8, kGreyETC2Block, 8);
    std::memcpy(data + 16, kGreyETC2Block, 2);
    const std::vector<uint8_t> grey{138, 138, 138, 255}, zero{0, 0, 0, 0};

    std::vector<std::vector<uint8_t>> mainUploads;
    for (uint8_t stale : {0xAB, 0x11})
    {
        SCOPED_TRACE(testing::Message() << "stale byte " << int(stale));
        std::vector<uint8_t> pixels(6 * 6 * 4, stale);
        LeaveStaleScratch(8, 8, stale);
        ASSERT_TRUE(texture.GetPixels32(0, pixels.data()));
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(Texel(pixels, 6, x, y), y < 4 ? grey : zero) << x << ", " << y;

        m_Device.uploads.clear();
        LeaveStaleScratch(8, 8, stale);
        texture.UploadTexture(false);
        ASSERT_EQ(m_Device.uploads.size(), 2U);
        const UploadCall& main = m_Device.uploads[0];
        ASSERT_EQ(main.format, RGBA32);
        ASSERT_EQ(main.width, 8);
        EXPECT_EQ(Texel(main.data, 8, 0, 0), grey);
        EXPECT_EQ(Texel(main.data, 8, 7, 7), zero);
        mainUploads.push_back(main.data);
    }
    EXPECT_EQ(mainUploads[0], mainUploads[1]);
}

// The padded copy of a compressed level copies whole block rows; a level
// that stores less than its blocks is padded with zeros, never with the
// bytes of the next level (or those after the buffer).
TEST_F(TextureTest, PaddedCopyOfPartialBlocksStaysInsideItsLevel)
{
    Texture2D& texture = NewTexture(6, 6, ETC2_RGB, true);
    ASSERT_EQ(ComputeMipOffset(6, 6, ETC2_RGB, 1), 18);
    uint8_t* data = texture.GetRawImageData();
    std::memset(data, 0x5A, texture.GetCompleteImageSize());
    for (int i = 0; i < 18; ++i)
        data[i] = static_cast<uint8_t>(i + 1);
    texture.UploadTexture(false);
    ASSERT_EQ(m_Device.uploads.size(), 2U);
    const UploadCall& padded = m_Device.uploads[1];
    ASSERT_EQ(padded.format, ETC2_RGB);
    ASSERT_EQ(padded.width, 8);
    ASSERT_GE(padded.data.size(), 32U);
    std::vector<uint8_t> expected(32, 0);
    for (int i = 0; i < 18; ++i)
        expected[i] = static_cast<uint8_t>(i + 1);
    EXPECT_EQ(std::vector<uint8_t>(padded.data.begin(), padded.data.begin() + 32), expected);
    // Level 1 (4 x 4 on the device) is the stored 3 x 3 level, one whole block.
    EXPECT_EQ(std::vector<uint8_t>(padded.data.begin() + 32, padded.data.begin() + 40), std::vector<uint8_t>(8, 0x5A));
}

// PVRTC, the ASTC blocks above 4 x 4 and the ids without storage keep fewer
// bytes per level than rows of 4 x 4 blocks of 16 bytes: the padded copy of a
// size the device cannot take writes only each level's own bytes.
TEST_F(TextureTest, PaddedCopyOfFormatsWithoutFourByFourBlocksStaysInsideItsLevels)
{
    GetGraphicsCaps().npotCompressedRestricted = true;
    for (TextureFormat format : {PVRTC_RGB2, PVRTC_RGBA4, ASTC_SET1_8x8, ASTC_SET2_12x12, static_cast<TextureFormat>(38)})
    {
        SCOPED_TRACE(static_cast<int>(format));
        m_Device.uploads.clear();
        Texture2D& texture = NewTexture(100, 60, format, true);
        ASSERT_EQ(texture.GetGLWidth(), 128);
        ASSERT_EQ(texture.GetGLHeight(), 64);
        FillPattern(texture);
        texture.UploadTexture(false);
        ASSERT_EQ(m_Device.uploads.size(), 2U);
        const UploadCall& padded = m_Device.uploads[1];
        EXPECT_EQ(padded.texture, texture.GetUnscaledTextureID());
        EXPECT_EQ(padded.format, format);
        EXPECT_EQ(padded.data.size(), static_cast<size_t>(ComputeMipChainSize(128, 64, format)));
        // The first row of blocks is the data's own.
        const size_t row = std::min(CompressedBlocksSourceBytes(format, 100, 1), padded.data.size());
        EXPECT_EQ(std::vector<uint8_t>(padded.data.begin(), padded.data.begin() + static_cast<std::ptrdiff_t>(row)),
                  std::vector<uint8_t>(texture.GetRawImageData(), texture.GetRawImageData() + row));
    }
}

// 2-bit PVRTC stores a level below 16 x 16 as 16 x 8 but reads it back as
// 16 x 16: the read must not take the next level's bytes for the missing half.
TEST_F(TextureTest, SmallPVRTCLevelsReadOnlyTheirOwnBytes)
{
    Texture2D& texture = NewTexture(16, 16, PVRTC_RGB2, true);
    const int level1 = ComputeMipOffset(16, 16, PVRTC_RGB2, 1);
    const int level2 = ComputeMipOffset(16, 16, PVRTC_RGB2, 2);
    ASSERT_EQ(level2 - level1, 32);
    uint8_t* data = texture.GetRawImageData();
    for (int block = 0; block < 4; ++block)
    {
        const uint8_t bytes[8] = {0, 0, 0, 0, 0xE8, 0x83, 0, 0};
        std::copy(bytes, bytes + 8, data + level1 + block * 8);
    }
    std::vector<std::vector<uint8_t>> reads;
    for (uint8_t next : {0x00, 0xFF})
    {
        std::memset(data + level2, next, texture.GetCompleteImageSize() - level2);
        std::vector<uint8_t> pixels(16 * 16 * 4, 0);
        ASSERT_TRUE(texture.GetPixels32(1, pixels.data()));
        reads.push_back(pixels);
    }
    EXPECT_EQ(reads[0], reads[1]);
}

// A padded texture's GPU copy counts one level more than its pixels hold:
// reads of that level, or of levels and images that do not exist, find
// nothing instead of the memory after the buffer.
TEST_F(TextureTest, PixelReadsStayInsideTheStoredLevelsAndImages)
{
    struct Case
    {
        TextureFormat format;
        int image, level;
    };
    const Case cases[] = {{RGBA32, 0, 7}, {RGBA32, 0, -1}, {RGBA32, 1, 0}, {DXT1, 0, 7}, {DXT1, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", image " << c.image << ", level " << c.level);
        Texture2D& texture = NewTexture(100, 60, c.format, true);
        ASSERT_EQ(texture.GetGLWidth(), 128);
        ASSERT_EQ(texture.CountMipmaps(), 8);
        ASSERT_EQ(CountMipLevels(100, 60, 1), 7);
        PixelImage view;
        EXPECT_FALSE(texture.ViewMipImage(view, c.image, c.level));
        if (c.image == 0)
        {
            std::vector<uint8_t> pixels(16 * 16 * 4, 0);
            EXPECT_FALSE(texture.GetPixels32(c.level, pixels.data()));
        }
    }
    Texture2D& texture = NewTexture(100, 60, RGBA32, true);
    PixelImage last;
    ASSERT_TRUE(texture.ViewMipImage(last, 0, 6));
    EXPECT_EQ(last.GetWidth(), 1);
    EXPECT_EQ(last.GetPixels(), texture.GetRawImageData() + ComputeMipOffset(100, 60, RGBA32, 6));
}

// Alpha16 has no converter to RGBA32: the read fails instead of leaving the
// destination as it was and reporting success.
TEST_F(TextureTest, PixelsOfAFormatWithoutConverterDoNotReadBack)
{
    Texture2D& texture = NewTexture(4, 4, Alpha16, false);
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    EXPECT_FALSE(texture.GetPixels32(0, pixels.data()));
    Texture2D& readable = NewTexture(4, 4, RGB565, false);
    EXPECT_TRUE(readable.GetPixels32(0, pixels.data()));
}

TEST_F(TextureTest, NonReadableTextureDropsItsPixelsAfterUpload)
{
    Texture2D& texture = NewTexture(8, 8, RGBA32, false);
    texture.SetIsReadable(false);
    texture.UploadTexture(false);
    EXPECT_EQ(texture.GetRawImageData(), nullptr);
    EXPECT_EQ(texture.GetCompleteImageSize(), 0);
    std::vector<uint8_t> pixels(8 * 8 * 4);
    EXPECT_FALSE(texture.GetPixels32(0, pixels.data()));

    Texture2D& readable = NewTexture(8, 8, RGBA32, false);
    readable.UploadTexture(false);
    ASSERT_NE(readable.GetRawImageData(), nullptr);
    EXPECT_TRUE(readable.GetPixels32(0, pixels.data()));
    EXPECT_EQ(pixels[0], 0xCD);
}

TEST_F(TextureTest, PixelAccessFailuresLogTheirTexts)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    texture.SetName("brick%s%n");
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"set pixel past the images", [&] { texture.SetPixel(1, 0, 0, ColorRGBA(1, 1, 1, 1)); },
         "SetPixel called on an undefined image (valid values are 0 - 0"},
        {"sample past the images", [&] { EXPECT_EQ(texture.GetPixelBilinear(1, 0, 0), ColorRGBA(1, 1, 1, 1)); },
         "GetPixelBilinear called on an undefined image (valid values are 0 - 0"},
        {"resize to compressed", [&] { EXPECT_FALSE(texture.Resize(8, 8, DXT5, false)); },
         "Can't resize to a compressed texture format"},
    };
    for (const Case& c : cases)
    {
        m_Log.Clear();
        c.call();
        EXPECT_EQ(Errors(), std::vector<std::string>{c.message}) << c.what;
    }

    Texture2D& compressed = NewTexture(8, 8, DXT1, true);
    m_Log.Clear();
    compressed.RebuildMipMap();
    EXPECT_EQ(Errors(), std::vector<std::string>{"Rebuilding mipmaps of compressed textures is not supported"});
    m_Log.Clear();
    compressed.SetPixel(0, 0, 0, ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"});

    // Without pixels: the name reaches the text as an argument, never as a format.
    texture.SetIsReadable(false);
    texture.UploadTexture(false);
    m_Log.Clear();
    texture.SetPixel(0, 0, 0, ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(texture.GetPixelBilinear(0, 0.5F, 0.5F), ColorRGBA(1, 1, 1, 1));
    EXPECT_FALSE(texture.Resize(8, 8, RGBA32, false));
    texture.UploadTexture(false);
    PixelImage into;
    EXPECT_FALSE(texture.ExtractImage(into, 0));
    const std::string notReadable = "Texture 'brick%s%n' is not readable, the texture memory can not be accessed from "
                                    "scripts. You can make the texture readable in the Texture Import Settings.";
    EXPECT_EQ(Errors(), (std::vector<std::string>{notReadable, notReadable, "Texture is not readable.",
                                                  "No Texture memory available to upload", "Texture is not accessible."}));
    texture.SetIsReadable(true);
    m_Log.Clear();
    texture.SetPixel(0, 0, 0, ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Texture 'brick%s%n' has no data"});
}

TEST_F(TextureTest, SetPixelWritesThroughTheWrapMode)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    texture.SetWrapMode(kTexWrapRepeat);
    texture.SetPixel(0, 5, 0, ColorRGBA(1, 0, 0, 1));
    std::vector<uint8_t> pixels(64);
    ASSERT_TRUE(texture.GetPixels32(0, pixels.data()));
    EXPECT_EQ(Texel(pixels, 4, 1, 0), (std::vector<uint8_t>{255, 0, 0, 255}));
}

// Queued from the loading thread, the batch holds the queue's lock only
// when it is larger than 512 KiB.
TEST_F(TextureTest, UploadBatchHoldsTheQueueOnlyAboveTheLimit)
{
    for (int count : {5, 7})
    {
        std::vector<Texture2D*> textures;
        for (int i = 0; i < count; ++i)
            textures.push_back(&NewTexture(160, 160, RGBA32, false)); // 100 KiB each
        std::thread loading([&] {
            for (Texture2D* texture : textures)
                texture->AfterRead();
        });
        loading.join();
        m_Device.uploads.clear();
        Texture2D::UploadPendingTextures();
        ASSERT_EQ(m_Device.uploads.size(), static_cast<size_t>(count));
        for (const UploadCall& upload : m_Device.uploads)
            EXPECT_EQ(upload.queueLocked, count == 7) << count;
        EXPECT_FALSE(Texture2D::IsUploadQueueLocked());
        Texture2D::UploadPendingTextures();
        EXPECT_EQ(m_Device.uploads.size(), static_cast<size_t>(count)) << "the queue was emptied";
    }
}

TEST_F(TextureTest, DestroyedTextureLeavesTheUploadQueue)
{
    Texture2D& texture = NewTexture(4, 4, RGBA32, false);
    texture.AfterRead();
    Forget(&texture);
    DestroyObjectImmediate(&texture);
    m_Device.uploads.clear();
    Texture2D::UploadPendingTextures();
    EXPECT_TRUE(m_Device.uploads.empty());
}
} // namespace
