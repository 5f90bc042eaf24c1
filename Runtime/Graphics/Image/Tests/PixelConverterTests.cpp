/*
 * Checks pixel conversion and bilinear scaling between packed layouts, comparing whole output
 * words or bytes. Conversions run through BlitImage, mostly one pixel at a time by way of
 * ConvertPixel, whose result also serves as the reference for longer rows. The bilinear equality
 * tests instead call the row function that SetupPixelConverter stored in the converter, because
 * that lets them choose position, step and vertical fraction freely. Their references are a
 * per-channel formula written out here and the generic mask-driven row.
 */
#include <gtest/gtest.h>
#include <random>
#include "Runtime/Graphics/Image/BlitImage.h"
#include "Runtime/Graphics/Image/PixelConverter.h"
#include "Runtime/Graphics/Image/Tests/ImageTestHelpers.h"

using ImageTests::TestImage;

namespace
{
// Returns the shared table entry by reference, so callers may keep references to it but must not
// expect a copy of their own.
const PixelFormatDesc& Layout(KnownPackedLayout layout)
{
    return KnownPackedLayouts()[layout];
}

// Converts one pixel through BlitImage (no scaling) and returns the output word.
uint32_t ConvertPixel(const PixelFormatDesc& to, const PixelFormatDesc& from, uint32_t pixel)
{
    TestImage src(1, 1, from), dst(1, 1, to, 0);
    // Only the low bytes of the word are copied for narrow formats, which fits little-endian
    // storage. On the way back, out starts at zero so that the bytes a narrow pixel does not fill
    // compare as 0.
    std::memcpy(src.bytes.data(), &pixel, size_t(from.BytesPerPixel()));
    BlitImage(dst.image, src.image, kBlitNoScale);
    uint32_t out = 0;
    std::memcpy(&out, dst.bytes.data(), size_t(to.BytesPerPixel()));
    return out;
}

TEST(PixelConverterTests, GenericConversionsMoveChannelsByTheirMasks)
{
    // Two pixels with distinct bytes show that red and blue change places while green and alpha
    // stay, and that the second pixel is reached with the right stride.
    TestImage src(2, 1, RGBA32), dst(2, 1, BGRA32);
    src.SetAll<uint8_t>({11, 22, 33, 44, 1, 2, 3, 4});
    BlitImage(dst.image, src.image, kBlitNoScale);
    const uint8_t expected[] = {33, 22, 11, 44, 3, 2, 1, 4};
    EXPECT_EQ(0, std::memcmp(expected, dst.bytes.data(), 8));

    const PixelFormatDesc rgb24 = PixelFormatDescForTextureFormat(RGB24), rgba32 = PixelFormatDescForTextureFormat(RGBA32);
    const PixelFormatDesc alpha8 = PixelFormatDescForTextureFormat(Alpha8);
    // RGB24 has no alpha, so the destination gets full alpha whatever the colour is, black
    // included.
    EXPECT_EQ(0xFFu, ConvertPixel(alpha8, rgb24, 0x123456));
    EXPECT_EQ(0xFFu, ConvertPixel(alpha8, rgb24, 0));
    EXPECT_EQ(0x9Au, ConvertPixel(alpha8, rgba32, 0x9A123456u));
    // The generic conversion leaves colour at 0 when the source has alpha only. ReadPixel32
    // differs: it expands Alpha8 to white.
    EXPECT_EQ(0x40000000u, ConvertPixel(rgba32, alpha8, 0x40));
    // An 8-bit luminance source feeds red, green and blue.
    EXPECT_EQ(0xFF808080u, ConvertPixel(rgba32, ImageTests::Luminance8(), 0x80));
}

TEST(PixelConverterTests, DedicatedPairsFollowTheirBitFormulas)
{
    struct Row
    {
        KnownPackedLayout from, to;
        // Dedicated conversions shift colour without filling the low bits (31 << 3 is 0xF8, 63 <<
        // 2 is 0xFC) but repeat alpha bits (5 becomes 0x55). Narrowing drops low bits: 0x80FF7F01
        // to ARGB1555 keeps alpha 1, red 31, green 15 and blue 0, which packs to 0xFDE0. A source
        // without alpha yields full alpha.
        uint32_t in, out;
    } rows[] = {
        {kLayoutRGB565, kLayoutARGB8888, 0xFFFF, 0xFFF8FCF8u},
        {kLayoutARGB4444, kLayoutARGB8888, 0xF0F0, 0xFF00F000u},
        {kLayoutARGB1555, kLayoutARGB4444, 0x8000, 0xF000},
        {kLayoutARGB8888, kLayoutARGB1555, 0x80FF7F01u, 0xFDE0},
        {kLayoutARGB1555, kLayoutARGB8888, 0x8000, 0xFF000000u},
        {kLayoutARGB1555, kLayoutARGB8888, 0x7FFF, 0x00F8F8F8u},
        {kLayoutARGB4444, kLayoutARGB8888, 0x5000, 0x55000000u},
        {kLayoutRGB565, kLayoutARGB4444, 0x0000, 0xF000},
        {kLayoutARGB1555, kLayoutRGB565, 0x03E0, 0x07C0},
        {kLayoutRGB888, kLayoutRGB332, 0xFF40C0, 0xEB},
        {kLayoutRGB332, kLayoutARGB8888, 0xFF, 0xFFE0E0C0u},
        {kLayoutARGB8888, kLayoutRGB888, 0x12345678u, 0x345678},
        {kLayoutARGB8888, kLayoutARGB4444, 0x9F8F7F6Fu, 0x9876},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.out, ConvertPixel(Layout(row.to), Layout(row.from), row.in))
            << row.from << " -> " << row.to << " of " << std::hex << row.in;
}

TEST(PixelConverterTests, AllThirtyDedicatedPairsKeepTopBitsAndFillMissingAlpha)
{
    // Six layouts with five partners each make the thirty pairs; equal layouts are skipped, as no
    // conversion is involved.
    for (int from = 0; from < kKnownPackedLayoutCount; ++from)
        for (int to = 0; to < kKnownPackedLayoutCount; ++to)
        {
            if (from == to)
                continue;
            const PixelFormatDesc &f = Layout(KnownPackedLayout(from)), &t = Layout(KnownPackedLayout(to));
            // All used source bits are set, so each destination channel must at least have its top
            // bit. The lower bits are left open because shifted colour does not fill them.
            const uint32_t white = ConvertPixel(t, f, f.redMask | f.greenMask | f.blueMask | f.alphaMask);
            for (uint32_t mask : {t.redMask, t.greenMask, t.blueMask, t.alphaMask})
            {
                // A layout without alpha has a zero mask and thus no top bit to shift to.
                if (mask != 0)
                {
                    EXPECT_NE(0u, white & (1u << TopBit(mask))) << from << " -> " << to;
                }
            }
            // Nothing may spill outside the destination's masks, for example from a neighbouring
            // channel after a shift.
            EXPECT_EQ(0u, white & ~(t.redMask | t.greenMask | t.blueMask | t.alphaMask));
            // Black keeps a destination alpha of all ones when the source has none.
            EXPECT_EQ(f.alphaMask == 0 ? t.alphaMask : 0u, ConvertPixel(t, f, 0)) << from << " -> " << to;
        }
}

TEST(PixelConverterTests, DedicatedAndGenericAlphaWideningDiffer)
{
    // RGBA32 stores red in the low byte, unlike the ARGB8888 layout of the dedicated pairs, so
    // converting to it goes the generic way. The same ARGB1555 pixel therefore ends with alpha
    // 0x80 here and 0xFF there; sending a pair down the other path changes its output.
    const PixelFormatDesc rgba32 = PixelFormatDescForTextureFormat(RGBA32);
    // Dedicated: repetition; generic: the top bit only.
    EXPECT_EQ(0xFFu, ConvertPixel(Layout(kLayoutARGB8888), Layout(kLayoutARGB1555), 0x8000) >> 24);
    EXPECT_EQ(0x80u, ConvertPixel(rgba32, Layout(kLayoutARGB1555), 0x8000) >> 24);
    // Generic narrowing and widening keep the top bits of each colour channel.
    EXPECT_EQ(0xF8u, ConvertPixel(rgba32, Layout(kLayoutRGB565), 0xF800) & 0xFF);
}

TEST(PixelConverterTests, LuminanceDestinationsWeighTheChannels)
{
    // White gives 254 and not 255 because the three weighted channels are truncated before they
    // are added: 76 + 149 + 29. RGB565 white gives only 249, since its channels widen to 0xF8 and
    // 0xFC. Alpha has no influence: the red pixel with alpha 0 still gives 76.
    const PixelFormatDesc l8 = ImageTests::Luminance8();
    EXPECT_EQ(254u, ConvertPixel(l8, PixelFormatDescForTextureFormat(RGBA32), 0xFFFFFFFFu));
    EXPECT_EQ(254u, ConvertPixel(l8, PixelFormatDescForTextureFormat(RGB24), 0xFFFFFF));
    EXPECT_EQ(249u, ConvertPixel(l8, Layout(kLayoutRGB565), 0xFFFF));
    EXPECT_EQ(127u, ConvertPixel(l8, PixelFormatDescForTextureFormat(BGRA32), 0x00808080u));
    EXPECT_EQ(76u, ConvertPixel(l8, PixelFormatDescForTextureFormat(RGBA32), 0x000000FFu));
}

TEST(PixelConverterTests, SixteenBitPairsConvertTwoPerWordLikePixelByPixelAtEveryAlignment)
{
    const KnownPackedLayout layouts[] = {kLayoutRGB565, kLayoutARGB1555, kLayoutARGB4444};
    // Twelve samples cover the longest row of nine pixels.
    std::vector<uint16_t> samples(12);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(0x9E37u * (i + 1) ^ (0x7F4Au >> i));
    for (KnownPackedLayout from : layouts)
        for (KnownPackedLayout to : layouts)
        {
            if (from == to)
                continue;
            // Offsets 0 to 3 on both sides cover each alignment within a 32-bit word, odd
            // addresses included. Counts 0 to 9 cover the empty row, a lone pixel and odd rows
            // that leave one pixel after the pairs.
            for (int srcOffset = 0; srcOffset < 4; ++srcOffset)
                for (int dstOffset = 0; dstOffset < 4; ++dstOffset)
                    for (int count = 0; count <= 9; ++count)
                    {
                        // At most 3 + 9 * 2 = 21 of the 32 bytes are used, so 0xEE guards remain
                        // behind the row in every case.
                        std::vector<uint8_t> srcBytes(32, 0), dstBytes(32, 0xEE);
                        std::memcpy(srcBytes.data() + srcOffset, samples.data(), size_t(count) * 2);
                        BlitImage(BitmapImage(count, 1, count * 2, Layout(to), dstBytes.data() + dstOffset),
                                  BitmapImage(count, 1, count * 2, Layout(from), srcBytes.data() + srcOffset), 0);
                        for (int i = 0; i < count; ++i)
                        {
                            uint16_t got;
                            std::memcpy(&got, dstBytes.data() + dstOffset + 2 * i, 2);
                            // The reference comes from a one-pixel blit, where no second pixel
                            // exists to share a word with, so a channel leaking between paired
                            // pixels shows up here.
                            ASSERT_EQ(ConvertPixel(Layout(to), Layout(from), samples[size_t(i)]), got)
                                << from << "->" << to << " offsets " << srcOffset << "," << dstOffset << " count "
                                << count << " pixel " << i;
                        }
                        // Catches a trailing odd pixel that is written as a whole word, which
                        // would overwrite two bytes too many.
                        for (size_t b = size_t(dstOffset) + size_t(count) * 2; b < dstBytes.size(); ++b)
                            ASSERT_EQ(0xEE, dstBytes[b]) << "wrote past the row";
                        for (int b = 0; b < dstOffset; ++b)
                            ASSERT_EQ(0xEE, dstBytes[size_t(b)]) << "wrote before the row";
                    }
        }
}

TEST(PixelConverterTests, DedicatedBilinearWeighsNativeChannels)
{
    struct Row
    {
        KnownPackedLayout layout;
        // Mid values truncate in the layout's own channel width: 255 * 128 / 256 = 127 is 0x7F,
        // and 31 * 16 / 32 = 15 with 63 * 16 / 32 = 31 packs to 0x7BEF. Widening to eight bits
        // first could round differently.
        uint32_t dark, bright, mid;
    } rows[] = {
        {kLayoutARGB8888, 0x00000000u, 0xFFFFFFFFu, 0x7F7F7F7Fu},
        {kLayoutRGB565, 0x0000, 0xFFFF, 0x7BEF},
        {kLayoutARGB4444, 0x0000, 0xFFFF, 0x7777},
        {kLayoutARGB1555, 0x8000, 0x7FFF, 0xBDEF}, // alpha from the first pixel
        {kLayoutRGB888, 0x000000, 0xFFFFFF, 0x7F7F7F},
    };
    for (const Row& row : rows)
    {
        const PixelFormatDesc& desc = Layout(row.layout);
        const int bytes = desc.BytesPerPixel();
        TestImage src(4, 1, desc), dst(2, 1, desc);
        // Dark and bright pixels alternate, so both outputs mix the same two values and must be
        // equal; a wrong start or step would show in the second one.
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t value = (i % 2) ? row.bright : row.dark;
            std::memcpy(src.bytes.data() + i * bytes, &value, size_t(bytes));
        }
        // 4 -> 2: each output the even mix of two neighbours (fx one half).
        BlitImage(dst.image, src.image, kBlitBilinear);
        for (int i = 0; i < 2; ++i)
        {
            uint32_t got = 0;
            std::memcpy(&got, dst.bytes.data() + i * bytes, size_t(bytes));
            EXPECT_EQ(row.mid, got) << "layout " << row.layout << " pixel " << i;
        }
    }
}

// The per-channel formula: integer weights of W steps, truncated at each stage.
uint32_t ReferenceBilinear(KnownPackedLayout layout, const uint32_t p[4], uint32_t x, uint32_t yFraction)
{
    struct Field
    {
        int shift;
        uint32_t mask;
    };
    std::vector<Field> fields;
    // Positions are 16.16 fixed point. The weight is the top bits of the fraction, as many as the
    // layout's channels call for: a fraction of 0x8000 is 128 of 256, 16 of 32 or 8 of 16.
    uint32_t W = 256, fx = (x >> 8) & 255, fy = yFraction >> 8, kept = 0;
    switch (layout)
    {
    case kLayoutRGB565: fields = {{11, 0x1F}, {5, 0x3F}, {0, 0x1F}}; W = 32; break;
    // The single alpha bit is not blended but taken from the top left pixel, so it bypasses the
    // fields and enters the result through kept.
    case kLayoutARGB1555: fields = {{10, 0x1F}, {5, 0x1F}, {0, 0x1F}}; W = 32; kept = p[0] & 0x8000; break;
    case kLayoutARGB4444: fields = {{12, 0xF}, {8, 0xF}, {4, 0xF}, {0, 0xF}}; W = 16; break;
    case kLayoutRGB888: fields = {{16, 0xFF}, {8, 0xFF}, {0, 0xFF}}; break;
    default: fields = {{24, 0xFF}, {16, 0xFF}, {8, 0xFF}, {0, 0xFF}}; break;
    }
    if (W == 32)
    {
        fx = (x >> 11) & 31;
        fy = yFraction >> 11;
    }
    else if (W == 16)
    {
        fx = (x >> 12) & 15;
        fy = yFraction >> 12;
    }
    uint32_t out = kept;
    for (const Field& f : fields)
    {
        auto c = [&](uint32_t pixel) { return (pixel >> f.shift) & f.mask; };
        // Each row is mixed and truncated before the two are mixed, and the order matters. With W
        // = 16, both weights 8 and pixels 3, 0 over 5, 0, the rows give 1 and 2 and the result is
        // 1; one division at the end would give 2.
        const uint32_t top = (c(p[0]) * (W - fx) + c(p[1]) * fx) / W;
        const uint32_t bottom = (c(p[2]) * (W - fx) + c(p[3]) * fx) / W;
        out |= ((top * (W - fy) + bottom * fy) / W) << f.shift;
    }
    return out;
}

TEST(PixelConverterTests, DedicatedBilinearEqualsThePerChannelFormulaExactly)
{
    // A fixed seed repeats the same pixels and fractions on each run, so a reported failure can be
    // reproduced.
    std::mt19937 engine(11);
    const KnownPackedLayout layouts[] = {kLayoutRGB565, kLayoutARGB1555, kLayoutARGB4444, kLayoutRGB888,
                                         kLayoutARGB8888};
    for (KnownPackedLayout layout : layouts)
    {
        const PixelFormatDesc& desc = Layout(layout);
        const int bytes = desc.BytesPerPixel();
        const uint32_t used = desc.redMask | desc.greenMask | desc.blueMask | desc.alphaMask;
        PixelConverter converter;
        SetupPixelConverter(converter, desc, desc, kPixelConverterScaleBilinear);
        // Checked before use, since the function is called directly below without BlitImage in
        // between.
        ASSERT_NE(nullptr, converter.rowFunction);
        for (int trial = 0; trial < 4000; ++trial)
        {
            uint32_t p[4];
            // The first sixteen trials set all four pixels to the same extreme, zeros or ones in
            // turn every four trials. Mixing equal pixels must return them unchanged, which
            // exposes carries between channels. Later trials are random.
            for (uint32_t& v : p)
                v = (trial < 16 ? ((trial >> 2) & 1 ? 0xFFFFFFFFu : 0u) : uint32_t(engine())) & used;
            uint8_t top[8] = {}, bottom[8] = {}, out[4] = {};
            std::memcpy(top, &p[0], size_t(bytes));
            std::memcpy(top + bytes, &p[1], size_t(bytes));
            std::memcpy(bottom, &p[2], size_t(bytes));
            std::memcpy(bottom + bytes, &p[3], size_t(bytes));
            const uint32_t x = (engine() & 0xFFFF) | 1; // a fraction, so the right-hand pixel is read
            // Every seventh trial puts no weight on the bottom row, the case in which the result
            // must depend on the top row alone.
            const uint32_t yFraction = trial % 7 == 0 ? 0 : engine() & 0xFFFF;
            // One output pixel is produced from two source pixels per row, which is all that top
            // and bottom hold.
            const BlitRowArgs args{out, top, bottom, 1, x, 0x10000, yFraction};
            converter.rowFunction(converter, args);
            uint32_t got = 0;
            std::memcpy(&got, out, size_t(bytes));
            ASSERT_EQ(ReferenceBilinear(layout, p, x, yFraction), got)
                << "layout " << layout << " x " << x << " y " << yFraction;
        }
    }
}

TEST(PixelConverterTests, GenericBilinearUsesSixteenBitWeights)
{
    // An 8-bit luminance image has no dedicated function; 2 -> 4 keeps the
    // fraction to 16 bits and ends just short of the last source value.
    TestImage src(2, 1, ImageTests::Luminance8()), dst(4, 1, ImageTests::Luminance8());
    src.SetAll<uint8_t>({0, 255});
    BlitImage(dst.image, src.image, kBlitBilinear);
    // The bytes fit steps of 65536 / 3 = 21845: the last position is 65535, one short of the
    // second pixel, and 255 * 65535 / 65536 truncates to 254.
    const uint8_t expected[] = {0, 84, 169, 254};
    EXPECT_EQ(0, std::memcmp(expected, dst.bytes.data(), 4));
}

// Layouts whose channels are whole bytes take their own bilinear row, which
// gives the mask-driven row's bytes exactly, across steps and fractions.
TEST(PixelConverterTests, ByteChannelBilinearEqualsTheGenericRow)
{
    std::mt19937 engine(23);
    for (TextureFormat format : {RGB24, RGBA32, ARGB32})
    {
        const PixelFormatDesc desc = PixelFormatDescForTextureFormat(format);
        const int bytes = desc.BytesPerPixel();
        PixelConverter converter;
        SetupPixelConverter(converter, desc, desc, kPixelConverterScaleBilinear);
        const BlitRowFunction generic = GenericBilinearRowFunction(bytes);
        ASSERT_NE(nullptr, converter.rowFunction) << format;
        // Without this check the comparison below could pass by running the generic row against
        // itself.
        ASSERT_NE(generic, converter.rowFunction) << format;
        const int sourceWidth = 37;
        std::vector<uint8_t> top(size_t(sourceWidth * bytes)), bottom(top.size());
        for (int trial = 0; trial < 400; ++trial)
        {
            // Trials 0 to 3 go through the four combinations of an all-black or all-white top and
            // bottom row; the rest use random bytes.
            for (size_t i = 0; i < top.size(); ++i)
            {
                top[i] = trial < 4 ? uint8_t(trial & 1 ? 255 : 0) : uint8_t(engine());
                bottom[i] = trial < 4 ? uint8_t(trial & 2 ? 255 : 0) : uint8_t(engine());
            }
            // Up- and downscaling steps that stay inside the row.
            const int32_t count = 1 + int32_t(engine() % 64);
            // The random step is at most 36 pixels divided by count, so a row started at 0 stays
            // inside the source. For count 10 the limit is 2359296 / 10 = 235929. The fixed step
            // of one pixel has no such limit and can run too far with larger counts.
            const uint32_t step = trial % 5 == 0 ? 0x10000 : 1 + engine() % ((uint32_t(sourceWidth - 1) << 16) / count);
            const uint32_t xStart = trial % 3 == 0 ? 0 : engine() % 0x10000;
            const uint32_t yFraction = trial % 7 == 0 ? 0 : engine() & 0xFFFF;
            // The last position must lie before pixel 36, because its right-hand neighbour is read
            // too and 36 is the final index. The sum is made in 64 bits so that it cannot wrap and
            // slip through.
            if (uint64_t(xStart) + uint64_t(step) * (count - 1) >= (uint64_t(sourceWidth - 1) << 16))
                continue;
            // Both buffers have the exact output size and start at zero, so comparing the vectors
            // compares every byte of the row.
            std::vector<uint8_t> fast(size_t(count * bytes)), reference(fast.size());
            converter.rowFunction(converter, BlitRowArgs{fast.data(), top.data(), bottom.data(), count, xStart, step,
                                                         yFraction});
            generic(converter, BlitRowArgs{reference.data(), top.data(), bottom.data(), count, xStart, step,
                                           yFraction});
            ASSERT_EQ(reference, fast) << "format " << format << " trial " << trial << " step " << step;
        }
    }
}

TEST(PixelConverterTests, WideDescriptionsGetNoRowFunction)
{
    PixelConverter converter;
    // The destination comes first, the source second. RGBAHalf has 64-bit pixels, which do not fit
    // the 32-bit words handled here, so the pointer stays null and a caller has to test it before
    // calling.
    SetupPixelConverter(converter, PixelFormatDescForTextureFormat(RGBA32),
                        PixelFormatDescForTextureFormat(RGBAHalf), kPixelConverterConvert);
    EXPECT_EQ(nullptr, converter.rowFunction);
    // Setting up the same converter again must replace the null pointer left by the refused pair.
    SetupPixelConverter(converter, PixelFormatDescForTextureFormat(RGBA32), PixelFormatDescForTextureFormat(RGB24),
                        kPixelConverterConvert);
    EXPECT_NE(nullptr, converter.rowFunction);
    EXPECT_EQ(0, converter.red.left);
    EXPECT_EQ(0xFFu, converter.red.mask);
    // Destination alpha bits to set when the source has none; they are what makes RGB24 arrive
    // opaque.
    EXPECT_EQ(0xFF000000u, converter.alphaFill);
}
} // namespace
