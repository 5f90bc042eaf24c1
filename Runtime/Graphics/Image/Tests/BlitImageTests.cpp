/*
 * Checks BlitImage, BlitImageAt, the vertical flip and the PixelImage wrapper on tiny images whose
 * results can be worked out by hand. A test typically fills a source with known words, floats or
 * bytes, blits it into a destination of another size or format, and compares single pixels or raw
 * bytes. Where pixels must survive, the destination starts with a fill such as 0 or 0x77, so a
 * stray write shows up. Refused conversions are observed through a LogCapture created before the
 * blit, by message and line. The float expectations depend on channel order: ARGBFloat stores
 * alpha first, RGBAHalf and RGBA32 store it last.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/HalfConversion.h"
#include "Runtime/Graphics/Image/PixelImage.h"
#include "Runtime/Graphics/Image/Tests/ImageTestHelpers.h"

using ImageTests::TestImage;

namespace
{
// LineOf compares these two texts with the whole logged message, so they must match it character
// for character.
const char* const kDifferentFormats = "Bilinear floating-point blitter is not supported for different pixel formats";
const char* const kOnlyRGBAFloat = "Bilinear floating-point blitter is only supported for RGBA float formats";

// Pixel i of a 4-byte image holds the word 0x01010101 x (i + 1).
void FillNumbered(TestImage& image)
{
    // Numbering starts at 1 so that 0 can mean "not written". The four bytes of a word are equal,
    // which makes the value independent of byte order; this holds up to 255 pixels, after which
    // the multiplication carries between bytes.
    for (int i = 0; i < image.image.width * image.image.height; ++i)
        image.Set<uint32_t>(i, 0x01010101u * uint32_t(i + 1));
}

// Returns the line carried by the first entry with exactly this message, or -1 if there is none,
// so a missing message fails the caller's comparison with a real line number.
int LineOf(const TestSupport::LogCapture& log, const std::string& message)
{
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        if (entry.message == message)
            return entry.line;
    return -1;
}

TEST(BlitImageTests, ModeZeroCopiesTheCommonTopLeftArea)
{
    TestImage big(4, 4, RGBA32), small(2, 3, RGBA32, 0);
    FillNumbered(big);
    BlitImage(small.image, big.image, kBlitNoScale);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(0x01010101u * uint32_t(y * 4 + x + 1), small.Get<uint32_t>(y * 2 + x));

    // The other direction: a small source covers only columns 0 to 1 and rows 0 to 2 of the larger
    // image, and the remaining pixels must keep their 0.
    TestImage into(4, 4, RGBA32, 0);
    FillNumbered(small);
    BlitImage(into.image, small.image, kBlitNoScale);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(x < 2 && y < 3 ? 0x01010101u * uint32_t(y * 2 + x + 1) : 0u, into.Get<uint32_t>(y * 4 + x))
                << x << "," << y;
}

TEST(BlitImageTests, ModeZeroCopiesWholeImagesAndKeepsViewsInTheirColumns)
{
    TestImage src(3, 3, RGB24), dst(3, 3, RGB24, 0);
    for (size_t i = 0; i < 27; ++i)
        src.bytes[i] = uint8_t(i + 1);
    BlitImage(dst.image, src.image, kBlitNoScale);
    EXPECT_EQ(0, std::memcmp(src.bytes.data(), dst.bytes.data(), 27));
    EXPECT_EQ(0, dst.bytes[27]) << "the spare pixel stays";

    // Two views of equal row bytes narrower than their rows copy only their columns.
    TestImage wide(4, 2, RGBA32, 0), numbered(4, 2, RGBA32);
    FillNumbered(numbered);
    // The source view starts 4 bytes in, at column 1, so it sees pixels 2 and 3 of the first row
    // and 6 and 7 of the second. Copying full 16-byte rows would overwrite columns 2 and 3 of the
    // destination.
    const BitmapImage from(2, 2, 16, numbered.image.format, numbered.bytes.data() + 4);
    const BitmapImage to(2, 2, 16, wide.image.format, wide.bytes.data());
    BlitImage(to, from, kBlitNoScale);
    const uint32_t expected[] = {0x02020202u, 0x03030303u, 0, 0, 0x06060606u, 0x07070707u, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], wide.Get<uint32_t>(i)) << i;
}

TEST(BlitImageTests, NearestScalingSamplesTheMiddleOfEachStep)
{
    // Halving the width gives steps of two source columns; the sample comes from the middle of the
    // step, so columns 1 and 3 are taken rather than 0 and 2.
    TestImage src(4, 1, RGBA32), dst(2, 1, RGBA32);
    FillNumbered(src);
    BlitImage(dst.image, src.image, kBlitNearest);
    EXPECT_EQ(0x02020202u, dst.Get<uint32_t>(0)); // column 1
    EXPECT_EQ(0x04040404u, dst.Get<uint32_t>(1)); // column 3
}

TEST(BlitImageTests, BilinearEnlargementEndsJustShortOfTheLastSource)
{
    TestImage src(2, 1, RGBA32), dst(4, 1, RGBA32);
    src.SetAll<uint32_t>({0x00000000u, 0xFFFFFFFFu});
    BlitImage(dst.image, src.image, kBlitBilinear);
    // Exact thirds of 255 would be 85, 170 and 255. The integer path lands one lower each time, so
    // even the last pixel is 254.
    const uint32_t expected[] = {0, 0x54545454u, 0xA9A9A9A9u, 0xFEFEFEFEu}; // 0, 84, 169, 254
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], dst.Get<uint32_t>(i)) << i;
}

TEST(BlitImageTests, BilinearReductionMixesNeighboursEvenly)
{
    TestImage src(4, 1, RGBA32), dst(2, 1, RGBA32);
    src.SetAll<uint32_t>({0x00000000u, 0x64646464u, 0x10101010u, 0x30303030u});
    BlitImage(dst.image, src.image, kBlitBilinear);
    // Each result is the mean of one source pair: (0x00 + 0x64) / 2 = 0x32 and (0x10 + 0x30) / 2 =
    // 0x20.
    EXPECT_EQ(0x32323232u, dst.Get<uint32_t>(0));
    EXPECT_EQ(0x20202020u, dst.Get<uint32_t>(1));
}

TEST(BlitImageTests, ResizedBilinearBetweenDifferentLayoutsSamplesNearest)
{
    TestImage src(4, 1, RGBA32), dst(2, 1, BGRA32);
    src.SetAll<uint32_t>({0x000000FFu, 0x00000011u, 0x000000FFu, 0x00000033u});
    BlitImage(dst.image, src.image, kBlitBilinear);
    // Red moves from the lowest byte in RGBA32 to the third in BGRA32. Mixing 0xFF with 0x11 would
    // give 0x88; getting 0x11 shows that column 1 was sampled alone. The mask leaves alpha out of
    // the comparison.
    EXPECT_EQ(0x00110000u | 0x00000000u, dst.Get<uint32_t>(0) & 0x00FFFFFFu);
    EXPECT_EQ(0x00330000u, dst.Get<uint32_t>(1) & 0x00FFFFFFu);
}

TEST(BlitImageTests, OneRowSourceScaledBilinearlyReadsItsOnlyRow)
{
    // Bilinear scaling blends a row with the one after it, and here there is no second row, so the
    // three destination rows must equal the single source row.
    TestImage src(2, 1, RGBA32), dst(2, 3, RGBA32);
    src.SetAll<uint32_t>({0x10203040u, 0x50607080u});
    BlitImage(dst.image, src.image, kBlitBilinear);
    for (int y = 0; y < 3; ++y)
    {
        EXPECT_EQ(0x10203040u, dst.Get<uint32_t>(y * 2)) << y;
        EXPECT_EQ(0x50607080u, dst.Get<uint32_t>(y * 2 + 1)) << y;
    }
}

TEST(BlitImageTests, FloatImagesScaleBilinearlyInEitherScalingMode)
{
    // Floats ignore the difference between the two modes: true nearest sampling could only yield 0
    // or 3, while both modes must give the in-between 1 and 2.
    for (int mode : {kBlitNearest, kBlitBilinear})
    {
        TestImage src(2, 1, ARGBFloat), dst(4, 1, ARGBFloat);
        src.SetAll<float>({0.0F, 0.0F, 0.0F, 0.0F, 3.0F, 3.0F, 3.0F, 3.0F});
        BlitImage(dst.image, src.image, mode);
        const float expected[] = {0.0F, 1.0F, 2.0F, 3.0F};
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(expected[i], dst.Get<float>(i * 4 + c), 1e-3F) << "mode " << mode << " pixel " << i;
    }
}

TEST(BlitImageTests, HalfScalingIsRefusedWithItsLineAndLeavesTheDestination)
{
    TestSupport::LogCapture log;
    TestImage half(2, 2, RGBAHalf, 0x11), halfOut(4, 4, RGBAHalf, 0x77);
    BlitImage(halfOut.image, half.image, kBlitBilinear);
    EXPECT_EQ(493, LineOf(log, kOnlyRGBAFloat));
    // The last 8 bytes are one RGBAHalf pixel, the spare one TestImage keeps behind the image, and
    // are left out of the check. The float case below leaves out 16 bytes for the same reason.
    for (uint8_t b : std::vector<uint8_t>(halfOut.bytes.begin(), halfOut.bytes.end() - 8))
        ASSERT_EQ(0x77, b);

    log.Clear();
    TestImage floatOut(4, 4, ARGBFloat, 0x77);
    BlitImage(floatOut.image, half.image, kBlitNearest);
    EXPECT_EQ(488, LineOf(log, kDifferentFormats));
    // The format mismatch ends the blit: the RGBA float check does not add a second error,
    // although half would fail it too.
    EXPECT_EQ(1u, log.Errors().size());
    for (uint8_t b : std::vector<uint8_t>(floatOut.bytes.begin(), floatOut.bytes.end() - 16))
        ASSERT_EQ(0x77, b);

    // Half to bytes with scaling: the scaling step fails, the bytes stay.
    log.Clear();
    TestImage bytesOut(4, 4, RGBA32, 0x77);
    BlitImage(bytesOut.image, half.image, kBlitBilinear);
    // The message is the one for an unsupported layout, not for differing formats, because scaling
    // is tried within the half format before any conversion to bytes.
    EXPECT_EQ(493, LineOf(log, kOnlyRGBAFloat));
    EXPECT_EQ(0x77777777u, bytesOut.Get<uint32_t>(0));
}

TEST(BlitImageTests, FloatToBytesClampsAndRounds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row
    {
        // Values are scaled by 255 and rounded to nearest after clamping to 0..1: 0.5 gives 127.5
        // and becomes 128, 0.25 gives 63.75 and becomes 64, 0.001 gives 0.255 and becomes 0. NaN
        // must come out as 0.
        float value;
        uint8_t byte;
    } rows[] = {{-0.2F, 0}, {1.7F, 255}, {0.5F, 128}, {0.001F, 0}, {1.0F, 255}, {0.0F, 0}, {nan, 0}, {0.25F, 64}};
    for (const Row& row : rows)
    {
        TestImage src(1, 1, ARGBFloat), dst(1, 1, RGBA32, 0);
        src.SetAll<float>({1.0F, row.value, 0.0F, 0.0F}); // floats A, R, G, B
        BlitImage(dst.image, src.image, kBlitNoScale);
        EXPECT_EQ(row.byte, dst.bytes[0]) << row.value;
        EXPECT_EQ(255, dst.bytes[3]);
    }
}

TEST(BlitImageTests, BytesToFloatingPointScaleByOneOver255)
{
    TestImage src(1, 1, RGBA32), dst(1, 1, ARGBFloat), half(1, 1, RGBAHalf);
    src.SetAll<uint8_t>({255, 0, 128, 51});
    BlitImage(dst.image, src.image, kBlitNoScale);
    // Compared exactly, so the conversion has to multiply by this same float constant; dividing by
    // 255 could differ in the last bit. Alpha, the fourth source byte, arrives as the first float.
    EXPECT_EQ(51 * 0.003921568859F, dst.Get<float>(0));
    EXPECT_EQ(1.0F, dst.Get<float>(1));
    EXPECT_EQ(0.0F, dst.Get<float>(2));
    EXPECT_EQ(128 * 0.003921568859F, dst.Get<float>(3));
    BlitImage(half.image, src.image, kBlitNoScale);
    EXPECT_EQ(0x3C00, half.Get<uint16_t>(0));
    EXPECT_EQ(FloatToHalf(128 * 0.003921568859F), half.Get<uint16_t>(2));
    EXPECT_EQ(FloatToHalf(51 * 0.003921568859F), half.Get<uint16_t>(3));

    // A layout that is not byte-aligned goes through the 32-bit intermediate;
    // RGB 5-6-5 has no alpha, which counts as 255.
    TestImage rgb565(1, 1, RGB565), fromPacked(1, 1, ARGBFloat);
    rgb565.Set<uint16_t>(0, 0xFFFF);
    BlitImage(fromPacked.image, rgb565.image, kBlitNoScale);
    EXPECT_EQ(1.0F, fromPacked.Get<float>(0));
    // Five set bits widen to 31 x 8 = 248 and six to 63 x 4 = 252: the low bits are filled with
    // zeros, so full red does not reach 1.0.
    EXPECT_EQ(248 * 0.003921568859F, fromPacked.Get<float>(1));
    EXPECT_EQ(252 * 0.003921568859F, fromPacked.Get<float>(2));
}

TEST(BlitImageTests, FloatingPointLayoutsConvertBetweenHalfAndFloat)
{
    TestImage half(1, 1, RGBAHalf), flt(1, 1, ARGBFloat), back(1, 1, RGBAHalf, 0);
    // These values are exactly representable as half, so the round trip can be compared bit for
    // bit. The -2.0 also shows that no clamping to 0..1 takes place between floating-point
    // layouts.
    half.SetAll<uint16_t>({FloatToHalf(0.25F), FloatToHalf(0.5F), FloatToHalf(-2.0F), FloatToHalf(1.0F)});
    BlitImage(flt.image, half.image, kBlitNoScale);
    EXPECT_EQ(1.0F, flt.Get<float>(0));
    EXPECT_EQ(0.25F, flt.Get<float>(1));
    EXPECT_EQ(0.5F, flt.Get<float>(2));
    EXPECT_EQ(-2.0F, flt.Get<float>(3));
    BlitImage(back.image, flt.image, kBlitNoScale);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(half.Get<uint16_t>(c), back.Get<uint16_t>(c)) << c;
}

TEST(BlitImageTests, PackedScaledThroughFloatingPoint)
{
    // Packed source, resized into float: converted first, then scaled.
    TestImage src(2, 1, RGBA32), dst(4, 1, ARGBFloat);
    src.SetAll<uint32_t>({0xFF000000u, 0xFFFFFFFFu});
    BlitImage(dst.image, src.image, kBlitBilinear);
    // Index 1 is red of the first pixel, 4 + 1 red of the second, and 8 the alpha of the third,
    // which stays 1 because both source pixels are opaque.
    EXPECT_EQ(0.0F, dst.Get<float>(1));
    EXPECT_NEAR(1.0F / 3.0F, dst.Get<float>(4 + 1), 1e-3F);
    EXPECT_NEAR(1.0F, dst.Get<float>(12 + 1), 1e-3F);
    EXPECT_NEAR(1.0F, dst.Get<float>(8), 1e-6F);

    // Float source, resized into bytes: scaled first, then converted.
    TestImage floatSrc(2, 1, ARGBFloat), bytesOut(4, 1, RGBA32, 0);
    floatSrc.SetAll<float>({1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F, 1.0F});
    BlitImage(bytesOut.image, floatSrc.image, kBlitNearest);
    EXPECT_EQ(0xFF000000u, bytesOut.Get<uint32_t>(0));
    // One third of 255 is 85, or 0x55. Nearest was requested, yet the value is interpolated, since
    // the scaling happens on floats; the byte path would have produced 0x54.
    EXPECT_EQ(0xFF555555u, bytesOut.Get<uint32_t>(1));
    EXPECT_EQ(0xFFFFFFFFu, bytesOut.Get<uint32_t>(3));
}

TEST(BlitImageTests, ScalingSizesFrom32768UpAreRefused)
{
    TestSupport::LogCapture log;
    TestImage src(32768, 1, Alpha8, 9), dst(2, 1, Alpha8, 0x77);
    BlitImage(dst.image, src.image, kBlitNearest);
    EXPECT_EQ(0x77, dst.bytes[0]);
    EXPECT_EQ(1u, log.CountErrorsStartingWith("Image scaling from 32768 x 1 to 2 x 1 refused"));

    // One column fewer is accepted, which pins the limit. The source is filled with 9, so the
    // result does not depend on which columns get sampled.
    TestImage ok(32767, 1, Alpha8, 9);
    BlitImage(dst.image, ok.image, kBlitNearest);
    EXPECT_EQ(9, dst.bytes[0]);
}

TEST(BlitImageTests, BlitImageAtClipsToTheDestination)
{
    TestImage src(5, 2, RGBA32), dst(4, 3, RGBA32, 0);
    FillNumbered(src);
    // With x = -3 the first three source columns fall off the left edge, so columns 3 and 4 land
    // in destination columns 0 and 1, and y = 1 moves both rows down by one.
    BlitImageAt(dst.image, -3, 1, src.image);
    EXPECT_EQ(0x04040404u, dst.Get<uint32_t>(4 + 0)); // source column 3 of row 0
    EXPECT_EQ(0x05050505u, dst.Get<uint32_t>(4 + 1));
    EXPECT_EQ(0x09090909u, dst.Get<uint32_t>(8 + 0)); // source row 1, column 3
    EXPECT_EQ(0u, dst.Get<uint32_t>(4 + 2));
    EXPECT_EQ(0u, dst.Get<uint32_t>(0));

    TestImage untouched(4, 3, RGBA32, 0);
    // Each offset is the first that leaves no overlap: x = 4 equals the destination width, x = -5
    // the negated source width, y = 3 the destination height.
    BlitImageAt(untouched.image, 4, 0, src.image);
    BlitImageAt(untouched.image, -5, 0, src.image);
    BlitImageAt(untouched.image, 0, 3, src.image);
    for (size_t i = 0; i < 48; ++i)
        ASSERT_EQ(0, untouched.bytes[i]);
}

TEST(BlitImageTests, FlipSwapsRowsAroundTheMiddle)
{
    TestImage rgb(2, 3, RGB24);
    for (int i = 0; i < 18; ++i)
        rgb.bytes[size_t(i)] = uint8_t(i);
    // With an odd height the middle row, bytes 6 to 11, has no partner and stays where it is.
    FlipImageVertically(rgb.image);
    const uint8_t expected[] = {12, 13, 14, 15, 16, 17, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5};
    EXPECT_EQ(0, std::memcmp(expected, rgb.bytes.data(), 18));

    TestImage half(1, 2, RGBAHalf);
    half.SetAll<uint16_t>({1, 2, 3, 4, 5, 6, 7, 8});
    FlipImageVertically(half.image);
    EXPECT_EQ(5, half.Get<uint16_t>(0));
    EXPECT_EQ(4, half.Get<uint16_t>(7));
}

TEST(BlitImageTests, TextureImagesReachTheLibraryThroughPixelImage)
{
    std::vector<uint8_t> src = {1, 2, 3, 4, 5, 6, 7, 8}, dst(16, 0);
    PixelImage source(2, 1, 8, RGBA32, src.data());
    PixelImage destination(2, 2, 8, BGRA32, dst.data());
    destination.BlitFrom(source, kBlitNoScale);
    // RGBA to BGRA swaps the first and third byte of each pixel and keeps green and alpha. The
    // source has one row, so the first blit fills only row 0.
    const uint8_t expected[] = {3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(0, std::memcmp(expected, dst.data(), 8));
    destination.BlitAt(0, 1, source);
    EXPECT_EQ(0, std::memcmp(expected, dst.data() + 8, 8));
    destination.FlipVertically();
    EXPECT_EQ(0, std::memcmp(expected, dst.data(), 8));

    // An image without pixels is left alone.
    std::vector<uint8_t> other(16, 0xAB);
    // The buffer is real and the size is valid; it is the format that makes HasPixels false, and
    // BlitFrom must then leave the buffer untouched.
    PixelImage noPixels(2, 2, 8, TextureFormat(9), other.data());
    EXPECT_FALSE(noPixels.HasPixels());
    noPixels.BlitFrom(source, kBlitNoScale);
    EXPECT_EQ(0xAB, other[0]);
}
} // namespace
