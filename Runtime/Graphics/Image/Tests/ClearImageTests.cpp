/*
 * Fills small images with a packed ARGB colour and compares raw bytes, which pins the byte order
 * and bit packing of the tested formats. The table checks what the channel mask lets through; the
 * later cases cover luminance, refused float images and the clear method on PixelImage itself. The
 * table's words go through memcpy, so their expected values assume a little-endian host.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Image/ClearImage.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/Tests/ImageTestHelpers.h"

using ImageTests::TestImage;

namespace
{
TEST(ClearImageTests, SelectedChannelsTakeTheColour)
{
    struct Row
    {
        TextureFormat format;
        // Mask value 1 writes colour, 2 writes alpha and 3 both. Narrow fields truncate: in
        // RGB565, red 0x08 >> 3 and green 0x04 >> 2 both give 1, hence 0x0820, while 0x07 and 0x03
        // give 0.
        uint32_t colour, channels;
        uint32_t before, after;
    } rows[] = {
        {RGB24, 0x80FF8000u, 3, 0x123456, 0x0080FF}, // bytes FF, 80, 00
        {RGB24, 0x80FF8000u, 0, 0x123456, 0x123456},
        {ARGB32, 0x7F000000u, 2, 0xDDCCBBAAu, 0xDDCCBB7Fu},
        {ARGB32, 0x11223344u, 1, 0xDDCCBBAAu, 0x443322AAu},
        {RGB565, 0xFFFFFFFFu, 3, 0x1234, 0xFFFF},
        {RGB565, 0xFF080400u, 3, 0x1234, 0x0820},
        {RGB565, 0xFF070300u, 3, 0x1234, 0x0000},
        {Alpha8, 0x9A123456u, 2, 0x01, 0x9A},
        {Alpha8, 0x9A123456u, 1, 0x01, 0x01}, // no luminance bits to write
        {ARGB4444, 0x80FF4020u, 2, 0x0123, 0x8123},
        {RGBA4444, 0x80FF4020u, 1, 0x0123, 0xF423},
    };
    for (const Row& row : rows)
    {
        TestImage image(2, 2, row.format);
        const int bytes = image.image.format.BytesPerPixel();
        for (int i = 0; i < 4; ++i)
            std::memcpy(image.bytes.data() + i * bytes, &row.before, size_t(bytes));
        ClearImage(image.image, row.colour, row.channels);
        for (int i = 0; i < 4; ++i)
        {
            // Must start at zero: narrow formats fill only the low bytes, but all 32 bits are
            // compared.
            uint32_t got = 0;
            std::memcpy(&got, image.bytes.data() + i * bytes, size_t(bytes));
            EXPECT_EQ(row.after, got) << "format " << row.format << " colour " << std::hex << row.colour;
        }
        EXPECT_EQ(0xCD, image.bytes[size_t(4 * bytes)]) << "the spare pixel stays";
    }
}

TEST(ClearImageTests, LuminanceLayoutsTakeTheWeightedLuminance)
{
    TestImage image(1, 1, ImageTests::Luminance8(), 0);
    ClearImage(image.image, 0xFFFFFFFFu, kClearColorChannels);
    EXPECT_EQ(254, image.bytes[0]);
}

TEST(ClearImageTests, FloatImagesAreRefusedWithTheirLine)
{
    TestSupport::LogCapture log;
    TestImage image(2, 1, ARGBFloat, 0x33);
    ClearImage(image.image, 0xFFFFFFFFu, 3);
    ASSERT_EQ(1u, log.Errors().size());
    EXPECT_EQ("Clearing float images not supported in player", log.Errors()[0]);
    EXPECT_EQ(3984, log.Entries()[0].line);
    EXPECT_EQ("", log.Entries()[0].file);
    for (uint8_t b : image.bytes)
        ASSERT_EQ(0x33, b);
}

TEST(ClearImageTests, PixelImageClearTakesBytesRGBA)
{
    std::vector<uint8_t> pixels(8, 0);
    PixelImage image(2, 1, 8, RGBA32, pixels.data());
    // Four bytes in R, G, B, A order here, unlike the packed word with alpha on top that
    // ClearImage takes.
    const uint8_t colour[4] = {10, 20, 30, 40};
    image.Clear(colour, kClearColorChannels | kClearAlphaChannel);
    const uint8_t expected[] = {10, 20, 30, 40, 10, 20, 30, 40};
    EXPECT_EQ(0, std::memcmp(expected, pixels.data(), 8));
}
} // namespace
