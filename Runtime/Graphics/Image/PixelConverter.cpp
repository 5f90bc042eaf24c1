/*
 * Chooses and runs the function that writes one destination row of a blit between packed pixel
 * layouts. SetupPixelConverter clears the converter, matches both layouts against the known ones
 * and stores a row function; the caller then passes that converter back to the function with a
 * BlitRowArgs for each row. Known layouts get rows with their bit positions compiled in, which
 * ignore the converter's channel moves. Other layouts get mask-driven rows, which depend on the
 * moves filled in during setup. The function tables are indexed by scaling mode, pixel size or
 * KnownPackedLayout value, so their order has to match those indices.
 */
#include "Runtime/Graphics/Image/PixelConverter.h"
#include <cstring>
#include <mutex>
#include "Runtime/Graphics/Image/PixelIO.h"

namespace
{
// Splits a signed shift into the two unsigned counts of ChannelMove: +3 gives left 3 and right 0,
// -8 gives left 0 and right 8. Shifting by a negative count is undefined in C++, so the sign has
// to be resolved here. The mask is left for the caller to set.
void SetShift(ChannelMove& move, int shift)
{
    move.left = shift > 0 ? shift : 0;
    move.right = shift > 0 ? 0 : -shift;
}

// ---------------------------------------------------------------------------
// Plain copies (equal layouts, nearest scaling).

template<int B>
void CopyNearestRow(const PixelConverter&, const BlitRowArgs& args)
{
    uint8_t* out = args.destination;
    // The position is 16.16 fixed point, so the upper 16 bits are the source column and columns
    // stop at 65535. Starting at 0x8000 with step 0x20000 reads columns 0, 2, 4 and so on.
    uint32_t x = args.xStart;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, out += B)
        WritePixelBytes<B>(out, ReadPixelBytes<B>(args.source + (x >> 16) * B));
}

// ---------------------------------------------------------------------------
// Generic mask-driven conversions.

template<bool Nearest>
inline uint32_t SourceIndex(const BlitRowArgs& args, int32_t i, uint32_t x)
{
    // Without scaling the column is the loop index, and xStart and xStep have no effect on what is
    // read.
    return Nearest ? (x >> 16) : uint32_t(i);
}

// S and D are the source and destination bytes per pixel, fixed at compile time so that each size
// pair gets its own loop.
template<int S, int D, bool Nearest>
void GenericColorRow(const PixelConverter& c, const BlitRowArgs& args)
{
    uint8_t* out = args.destination;
    uint32_t x = args.xStart;
    // Local copies, because a store through a uint8_t pointer may alias the converter and would
    // otherwise force its fields to be reloaded for each pixel.
    const ChannelMove red = c.red, green = c.green, blue = c.blue, alpha = c.alpha;
    const uint32_t fill = c.alphaFill;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, out += D)
    {
        const uint32_t p = ReadPixelBytes<S>(args.source + SourceIndex<Nearest>(args, i, x) * S);
        // The moves are masked to separate destination channels, so OR is enough to join them. A
        // channel with a zero mask adds nothing, and destination bits outside every mask become 0.
        WritePixelBytes<D>(out, red.Apply(p) | green.Apply(p) | blue.Apply(p) | alpha.Apply(p) | fill);
    }
}

// Same walk as GenericColorRow, but here the red, green and blue moves yield 8-bit values rather
// than destination bits. Only the luminance, alpha and fill terms are in destination position.
template<int S, int D, bool Nearest>
void GenericLuminanceRow(const PixelConverter& c, const BlitRowArgs& args)
{
    const LuminanceWeightEntry* weights = LuminanceWeights();
    uint8_t* out = args.destination;
    uint32_t x = args.xStart;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, out += D)
    {
        const uint32_t p = ReadPixelBytes<S>(args.source + SourceIndex<Nearest>(args, i, x) * S);
        // A channel the source lacks has a zero move and enters the sum as 0. For a luminance
        // source all three moves read the same bits.
        const uint32_t l = LuminanceOf(weights, c.red.Apply(p), c.green.Apply(p), c.blue.Apply(p));
        WritePixelBytes<D>(out, c.luminance.Apply(l) | c.alpha.Apply(p) | c.alphaFill);
    }
}

// The right-hand neighbour's offset: none when the sample sits exactly on a
// column (its weight is 0 then), so the last column never reads past the row.
inline uint32_t NeighbourOffset(uint32_t x, uint32_t bytes)
{
    return (x & 0xFFFFu) != 0 ? bytes : 0;
}

// Blends four neighbouring pixels channel by channel. The moves must come from
// SetupGenericBilinear, whose masks sit at the channel's place in the pixel, so ChannelMove::Apply
// does not fit them. nextSource is read even when yFraction is 0 and must therefore point to a
// readable row.
template<int B>
void GenericBilinearRow(const PixelConverter& c, const BlitRowArgs& args)
{
    const ChannelMove channels[5] = {c.red, c.green, c.blue, c.alpha, c.luminance};
    const uint32_t fy = args.yFraction;
    uint8_t* out = args.destination;
    uint32_t x = args.xStart;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, out += B)
    {
        const uint32_t offset = (x >> 16) * B;
        const uint32_t next = NeighbourOffset(x, B);
        const uint32_t p00 = ReadPixelBytes<B>(args.source + offset);
        const uint32_t p01 = ReadPixelBytes<B>(args.source + offset + next);
        const uint32_t p10 = ReadPixelBytes<B>(args.nextSource + offset);
        const uint32_t p11 = ReadPixelBytes<B>(args.nextSource + offset + next);
        const uint32_t fx = x & 0xFFFFu;
        uint32_t result = 0;
        for (const ChannelMove& ch : channels)
        {
            // A layout uses either the colour moves or the luminance move; the others stay zero
            // from setup and are skipped.
            if (ch.mask == 0)
                continue;
            // Brings the channel's top bit to bit 7. The 0xFF cuts off whatever lies above the
            // channel; bits of a lower channel may remain below it until the final mask removes
            // them.
            const uint64_t s00 = ((p00 >> ch.right) << ch.left) & 0xFF, s01 = ((p01 >> ch.right) << ch.left) & 0xFF;
            const uint64_t s10 = ((p10 >> ch.right) << ch.left) & 0xFF, s11 = ((p11 >> ch.right) << ch.left) & 0xFF;
            // The two weights add up to 65536, so a fraction of 0 returns the left sample
            // unchanged. Results round down: 0 and 255 at fraction 0x8000 give 255 * 32768 >> 16 =
            // 127.
            const uint64_t top = (s00 * (65536 - fx) + s01 * fx) >> 16;
            const uint64_t bottom = (s10 * (65536 - fx) + s11 * fx) >> 16;
            const uint32_t v = uint32_t((top * (65536 - fy) + bottom * fy) >> 16);
            // Undoes the shifts in reverse order to put the channel back at its own place, then
            // clears everything outside it.
            result |= ((v >> ch.left) << ch.right) & ch.mask;
        }
        WritePixelBytes<B>(out, result);
    }
}

// The same weights for layouts whose channels each fill a whole byte (RGB24,
// RGBA32 and their orders): every byte is weighed on its own, with the
// generic form's 16-bit fractions and so the same result byte for byte.
template<int B>
void ByteChannelBilinearRow(const PixelConverter&, const BlitRowArgs& args)
{
    const uint32_t fy = args.yFraction, gy = 65536 - fy;
    // __restrict promises that the destination row overlaps neither source row. The two source
    // rows are only read, so they may be the same row.
    const uint8_t* __restrict above = args.source;
    const uint8_t* __restrict below = args.nextSource;
    uint8_t* __restrict out = args.destination;
    const int32_t count = args.count;
    const uint32_t step = args.xStep;
    uint32_t x = args.xStart;
    for (int32_t i = 0; i < count; ++i, x += step, out += B)
    {
        const uint32_t offset = (x >> 16) * B;
        const uint32_t next = offset + NeighbourOffset(x, B);
        const uint32_t fx = x & 0xFFFFu, gx = 65536 - fx;
#pragma GCC unroll 4
        for (int k = 0; k < B; ++k)
        {
            // Fits in 32 bits, since the weights sum to 65536 and the largest total is 255 * 65536
            // = 0xFF0000.
            const uint32_t top = (above[offset + k] * gx + above[next + k] * fx) >> 16;
            const uint32_t bottom = (below[offset + k] * gx + below[next + k] * fx) >> 16;
            out[k] = uint8_t((top * gy + bottom * fy) >> 16);
        }
    }
}

// Whether every byte of a 3- or 4-byte colour layout is one whole channel.
bool HasByteChannels(const PixelFormatDesc& desc)
{
    // Smaller pixels cannot hold three whole-byte channels, and luminance layouts are left to the
    // generic row.
    const int bytes = desc.BytesPerPixel();
    if (bytes < 3 || desc.IsLuminanceLayout())
        return false;
    uint32_t covered = 0;
    for (uint32_t mask : {desc.redMask, desc.greenMask, desc.blueMask, desc.alphaMask})
    {
        if (mask == 0)
            continue;
        bool whole = false;
        for (int k = 0; k < bytes; ++k)
            whole = whole || mask == (0xFFu << (8 * k));
        // Rejects a channel that straddles bytes or is not 8 bits wide, and two channels that
        // share a byte.
        if (!whole || (covered & mask) != 0)
            return false;
        covered |= mask;
    }
    // Each byte has to belong to a channel. A 32-bit layout with an unused byte fails here,
    // because the generic row writes 0 there while the byte-wise row would blend it. The 4-byte
    // case is written out since shifting a 32-bit value by 32 is undefined.
    return covered == (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1);
}

// ---------------------------------------------------------------------------
// Dedicated layouts. Decode gives 8-bit colour channels with their top bits
// kept and zero low bits, and an 8-bit alpha widened by repeating its bits
// (255 without alpha); encode keeps the top bits of each.

struct Rgba8
{
    // Each channel has its own 32-bit field but holds 0 to 255; the Encode functions shift without
    // masking the upper bits and rely on that range.
    uint32_t r, g, b, a;
};

// Has no Spread or Gather, so it cannot be used with DedicatedBilinearRow; bilinear scaling of
// this layout takes the mask-driven row.
struct LayoutRGB332
{
    enum { kBytes = 1 };
    // Low bits stay zero, so full white 0xFF decodes to red 0xE0, green 0xE0 and blue 0xC0.
    static Rgba8 Decode(uint32_t p) { return Rgba8{p & 0xE0, (p << 3) & 0xE0, (p << 6) & 0xC0, 0xFF}; }
    static uint32_t Encode(const Rgba8& c) { return (c.r & 0xE0) | ((c.g >> 3) & 0x1C) | (c.b >> 6); }
};

// The bilinear forms spread a pixel's channels over one 64-bit word with room
// above each channel for its product with a weight, so every channel is
// weighed by the same multiply and none carries into its neighbour.

struct LayoutRGB565
{
    enum { kBytes = 2 };
    static Rgba8 Decode(uint32_t p) { return Rgba8{(p >> 8) & 0xF8, (p >> 3) & 0xFC, (p << 3) & 0xF8, 0xFF}; }
    static uint32_t Encode(const Rgba8& c) { return ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3); }
    // Weights run from 0 to 32, and 16 - 5 = 11 is the shift that reduces a 16-bit fraction to 5
    // bits: 0x8000 >> 11 = 16, one half.
    enum { kWeightBits = 5, kFractionShift = 11 };
    // Each lane has 5 free bits or more above it. The largest blue product, 31 * 32 = 992, ends at
    // bit 9, below red at bit 11; red's ends at bit 20, below green at bit 21.
    static constexpr uint64_t kLanes = 0x07E0F81Fu; // blue 0-4, red 11-15, green 21-26
    static uint64_t Spread(uint32_t p) { return (uint64_t(p) | (uint64_t(p) << 16)) & kLanes; }
    static uint32_t Gather(uint64_t v) { return uint32_t((v & 0xF81F) | ((v >> 16) & 0x07E0)); }
    static constexpr uint32_t kKeptFromFirst = 0;
};

struct LayoutRGB888
{
    enum { kBytes = 3 };
    static Rgba8 Decode(uint32_t p) { return Rgba8{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 0xFF}; }
    static uint32_t Encode(const Rgba8& c) { return (c.r << 16) | (c.g << 8) | c.b; }
    enum { kWeightBits = 8, kFractionShift = 8 };
    static constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull; // one byte per 16-bit lane
    // The shifted copy moves green from byte 1 to byte 4, leaving blue in byte 0 and red in byte
    // 2. Gather shifts by the same 24 bits to bring green back.
    static uint64_t Spread(uint32_t p) { return (uint64_t(p) | (uint64_t(p) << 24)) & kLanes; }
    static uint32_t Gather(uint64_t v) { return uint32_t((v & 0x00FF00FF) | ((v >> 24) & 0xFF00FF00)); }
    static constexpr uint32_t kKeptFromFirst = 0;
};

struct LayoutARGB1555
{
    enum { kBytes = 2 };
    static Rgba8 Decode(uint32_t p)
    {
        return Rgba8{(p >> 7) & 0xF8, (p >> 2) & 0xF8, (p << 3) & 0xF8, (p & 0x8000) ? 0xFFu : 0u};
    }
    static uint32_t Encode(const Rgba8& c)
    {
        // Alpha is cut to its top bit, so 128 and above sets the bit and 127 clears it.
        return ((c.a >> 7) << 15) | ((c.r >> 3) << 10) | ((c.g >> 3) << 5) | (c.b >> 3);
    }
    enum { kWeightBits = 5, kFractionShift = 11 };
    // Alpha has no lane, as a single bit cannot be blended meaningfully; kKeptFromFirst carries it
    // over from the upper-left pixel instead.
    static constexpr uint64_t kLanes = 0x03E07C1Fu; // blue 0-4, red 10-14, green 21-25
    static uint64_t Spread(uint32_t p) { return (uint64_t(p) | (uint64_t(p) << 16)) & kLanes; }
    static uint32_t Gather(uint64_t v) { return uint32_t((v & 0x7C1F) | ((v >> 16) & 0x03E0)); }
    static constexpr uint32_t kKeptFromFirst = 0x8000; // alpha bit of the first pixel
};

struct LayoutARGB4444
{
    enum { kBytes = 2 };
    static Rgba8 Decode(uint32_t p)
    {
        // Multiplying a 4-bit alpha by 17 repeats its digit: 0xA becomes 0xAA and 0xF becomes
        // 0xFF, so opaque stays opaque. The colour channels are not widened this way.
        return Rgba8{(p >> 4) & 0xF0, p & 0xF0, (p << 4) & 0xF0, ((p >> 12) & 0xF) * 17};
    }
    static uint32_t Encode(const Rgba8& c)
    {
        return ((c.a >> 4) << 12) | ((c.r >> 4) << 8) | (c.g & 0xF0) | (c.b >> 4);
    }
    enum { kWeightBits = 4, kFractionShift = 12 };
    // The largest product, 15 * 16 = 240, stays inside its byte.
    static constexpr uint64_t kLanes = 0x0F0F0F0Fu; // blue, red, green, alpha in bytes 0-3
    static uint64_t Spread(uint32_t p) { return (uint64_t(p) | (uint64_t(p) << 12)) & kLanes; }
    static uint32_t Gather(uint64_t v) { return uint32_t((v & 0x0F0F) | ((v >> 12) & 0xF0F0)); }
    static constexpr uint32_t kKeptFromFirst = 0;
};

struct LayoutARGB8888
{
    enum { kBytes = 4 };
    static Rgba8 Decode(uint32_t p) { return Rgba8{(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24}; }
    static uint32_t Encode(const Rgba8& c) { return (c.a << 24) | (c.r << 16) | (c.g << 8) | c.b; }
    enum { kWeightBits = 8, kFractionShift = 8 };
    // Blue, red, green and alpha take the 16-bit lanes from the bottom up. The largest product,
    // 255 * 256 = 65280, still fits its lane.
    static constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
    static uint64_t Spread(uint32_t p) { return (uint64_t(p) | (uint64_t(p) << 24)) & kLanes; }
    static uint32_t Gather(uint64_t v) { return uint32_t((v & 0x00FF00FF) | ((v >> 24) & 0xFF00FF00)); }
    static constexpr uint32_t kKeptFromFirst = 0;
};

// Goes through Rgba8, so each layout needs one Decode and one Encode rather than a function for
// each pair. Both are inline constant shifts that fold together.
template<class S, class D>
inline uint32_t ConvertDedicated(uint32_t p)
{
    return D::Encode(S::Decode(p));
}

template<class S, class D, bool Nearest>
void DedicatedRow(const PixelConverter&, const BlitRowArgs& args)
{
    uint8_t* out = args.destination;
    uint32_t x = args.xStart;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, out += D::kBytes)
    {
        const uint32_t p = ReadPixelBytes<S::kBytes>(args.source + SourceIndex<Nearest>(args, i, x) * S::kBytes);
        WritePixelBytes<D::kBytes>(out, ConvertDedicated<S, D>(p));
    }
}

// Without scaling: a flat loop the compiler can vectorise.
template<class S, class D>
void DedicatedPlainRow(const PixelConverter&, const BlitRowArgs& args)
{
    // Both pointers are declared non-overlapping, so this row must not be used to convert a row in
    // place.
    const uint8_t* __restrict in = args.source;
    uint8_t* __restrict out = args.destination;
    const int32_t count = args.count;
    for (int32_t i = 0; i < count; ++i)
        WritePixelBytes<D::kBytes>(out + i * D::kBytes,
                                   ConvertDedicated<S, D>(ReadPixelBytes<S::kBytes>(in + i * S::kBytes)));
}

// Between two 16-bit layouts, two pixels per 32-bit word when both rows share
// their address modulo 4; otherwise pixel by pixel.
template<class S, class D>
void Dedicated16Row(const PixelConverter& c, const BlitRowArgs& args)
{
    const uint8_t* in = args.source;
    uint8_t* out = args.destination;
    int32_t count = args.count;
    // XOR leaves the low two bits zero only when both addresses have the same remainder modulo 4.
    // Otherwise one leading pixel could not align both rows. The unchanged args are passed on, so
    // this has to come before any pointer moves.
    if (((reinterpret_cast<uintptr_t>(in) ^ reinterpret_cast<uintptr_t>(out)) & 3) != 0)
    {
        DedicatedPlainRow<S, D>(c, args);
        return;
    }
    // Converts one pixel singly to bring rows at remainder 2 to a 4-byte boundary. The count test
    // keeps an empty row from being touched.
    if ((reinterpret_cast<uintptr_t>(in) & 2) != 0 && count > 0)
    {
        WritePixelBytes<2>(out, ConvertDedicated<S, D>(ReadPixelBytes<2>(in)));
        in += 2;
        out += 2;
        --count;
    }
    for (; count >= 2; count -= 2, in += 4, out += 4)
    {
        uint32_t word;
        // memcpy avoids the aliasing and alignment rules that a cast to uint32_t pointer would be
        // bound by.
        std::memcpy(&word, in, 4);
        // Each half is converted in place within the word, so the two pixels keep their order in
        // memory.
        const uint32_t converted = ConvertDedicated<S, D>(word & 0xFFFF) | (ConvertDedicated<S, D>(word >> 16) << 16);
        std::memcpy(out, &converted, 4);
    }
    // An odd remaining count leaves one last pixel.
    if (count > 0)
        WritePixelBytes<2>(out, ConvertDedicated<S, D>(ReadPixelBytes<2>(in)));
}

// Blends all channels of a pixel at once in the lanes of L::Spread. Weights have only kWeightBits
// bits, so results can differ slightly from GenericBilinearRow. Like that row, it reads nextSource
// whatever yFraction is.
template<class L>
void DedicatedBilinearRow(const PixelConverter&, const BlitRowArgs& args)
{
    // 64-bit, so that the products below are computed in 64 bits; the 8-bit layouts use lanes
    // above bit 31.
    const uint64_t W = 1u << L::kWeightBits;
    const uint64_t fy = args.yFraction >> L::kFractionShift;
    uint8_t* out = args.destination;
    uint32_t x = args.xStart;
    for (int32_t i = 0; i < args.count; ++i, x += args.xStep, out += L::kBytes)
    {
        const uint32_t offset = (x >> 16) * L::kBytes;
        const uint32_t next = NeighbourOffset(x, L::kBytes);
        const uint32_t p00 = ReadPixelBytes<L::kBytes>(args.source + offset);
        const uint64_t s00 = L::Spread(p00), s01 = L::Spread(ReadPixelBytes<L::kBytes>(args.source + offset + next));
        const uint64_t s10 = L::Spread(ReadPixelBytes<L::kBytes>(args.nextSource + offset));
        const uint64_t s11 = L::Spread(ReadPixelBytes<L::kBytes>(args.nextSource + offset + next));
        const uint64_t fx = (x >> L::kFractionShift) & (W - 1);
        // The shift pushes each lane's fraction bits into the gap beneath it, and the lane mask
        // removes them before the next multiply. Blue 31 and 0 at half weight give 31 * 16 >> 5 =
        // 15.
        const uint64_t top = ((s00 * (W - fx) + s01 * fx) >> L::kWeightBits) & L::kLanes;
        const uint64_t bottom = ((s10 * (W - fx) + s11 * fx) >> L::kWeightBits) & L::kLanes;
        const uint64_t v = ((top * (W - fy) + bottom * fy) >> L::kWeightBits) & L::kLanes;
        // For layouts with kKeptFromFirst 0 the second term vanishes. For ARGB1555 it restores the
        // alpha bit that the lanes left out.
        WritePixelBytes<L::kBytes>(out, L::Gather(v) | (p00 & L::kKeptFromFirst));
    }
}

// ---------------------------------------------------------------------------
// Function tables.

#define ORVEL_GENERIC_ROW(fn, S, N) {&fn<S, 1, N>, &fn<S, 2, N>, &fn<S, 3, N>, &fn<S, 4, N>}
// Expands to a 4 by 4 block with source size by row and destination size by column, both from 1 to
// 4 bytes.
#define ORVEL_GENERIC_TABLE(fn, N) \
    {ORVEL_GENERIC_ROW(fn, 1, N), ORVEL_GENERIC_ROW(fn, 2, N), ORVEL_GENERIC_ROW(fn, 3, N), ORVEL_GENERIC_ROW(fn, 4, N)}

// [nearest][source bytes - 1][destination bytes - 1]
const BlitRowFunction kGenericColorRows[2][4][4] = {ORVEL_GENERIC_TABLE(GenericColorRow, false),
                                                     ORVEL_GENERIC_TABLE(GenericColorRow, true)};
// Chosen when the destination is a luminance layout, whatever the source is; indexed like the
// colour table.
const BlitRowFunction kGenericLuminanceRows[2][4][4] = {ORVEL_GENERIC_TABLE(GenericLuminanceRow, false),
                                                         ORVEL_GENERIC_TABLE(GenericLuminanceRow, true)};
#undef ORVEL_GENERIC_TABLE
#undef ORVEL_GENERIC_ROW

// Indexed by bytes per pixel minus 1, as is the bilinear table below.
const BlitRowFunction kCopyNearestRows[4] = {&CopyNearestRow<1>, &CopyNearestRow<2>, &CopyNearestRow<3>,
                                             &CopyNearestRow<4>};
const BlitRowFunction kGenericBilinearRows[4] = {&GenericBilinearRow<1>, &GenericBilinearRow<2>,
                                                 &GenericBilinearRow<3>, &GenericBilinearRow<4>};

// Selects the unscaled row for a layout pair. if constexpr keeps Dedicated16Row from being
// instantiated for pairs where a pixel is not 2 bytes.
template<class S, class D>
constexpr BlitRowFunction PlainDedicated()
{
    if constexpr (S::kBytes == 2 && D::kBytes == 2)
        return &Dedicated16Row<S, D>;
    else
        return &DedicatedPlainRow<S, D>;
}

// One source layout against all destinations. The entries must follow the order of
// KnownPackedLayout, because the enum value is the index; a new layout has to be added at the same
// position here, in the table macro and in the bilinear table.
#define ORVEL_DEDICATED_ROW(S, N)                                                                                    \
    {N ? &DedicatedRow<S, LayoutRGB332, true> : PlainDedicated<S, LayoutRGB332>(),                                  \
     N ? &DedicatedRow<S, LayoutRGB565, true> : PlainDedicated<S, LayoutRGB565>(),                                  \
     N ? &DedicatedRow<S, LayoutRGB888, true> : PlainDedicated<S, LayoutRGB888>(),                                  \
     N ? &DedicatedRow<S, LayoutARGB1555, true> : PlainDedicated<S, LayoutARGB1555>(),                              \
     N ? &DedicatedRow<S, LayoutARGB4444, true> : PlainDedicated<S, LayoutARGB4444>(),                              \
     N ? &DedicatedRow<S, LayoutARGB8888, true> : PlainDedicated<S, LayoutARGB8888>()}
#define ORVEL_DEDICATED_TABLE(N)                                                                                     \
    {ORVEL_DEDICATED_ROW(LayoutRGB332, N), ORVEL_DEDICATED_ROW(LayoutRGB565, N), ORVEL_DEDICATED_ROW(LayoutRGB888, N), \
     ORVEL_DEDICATED_ROW(LayoutARGB1555, N), ORVEL_DEDICATED_ROW(LayoutARGB4444, N),                                  \
     ORVEL_DEDICATED_ROW(LayoutARGB8888, N)}

// [nearest][source layout][destination layout]; the diagonal is never used.
const BlitRowFunction kDedicatedRows[2][kKnownPackedLayoutCount][kKnownPackedLayoutCount] = {
    ORVEL_DEDICATED_TABLE(false), ORVEL_DEDICATED_TABLE(true)};
#undef ORVEL_DEDICATED_TABLE
#undef ORVEL_DEDICATED_ROW

// Indexed by KnownPackedLayout. The null entry is RGB332, which SetupPixelConverter sends to the
// generic row instead.
const BlitRowFunction kDedicatedBilinearRows[kKnownPackedLayoutCount] = {
    nullptr,
    &DedicatedBilinearRow<LayoutRGB565>,
    &DedicatedBilinearRow<LayoutRGB888>,
    &DedicatedBilinearRow<LayoutARGB1555>,
    &DedicatedBilinearRow<LayoutARGB4444>,
    &DedicatedBilinearRow<LayoutARGB8888>,
};

// Fills the moves and picks a mask-driven row by pixel size. Both layouts must already have passed
// HasRowSize, since their sizes index the tables directly.
void SetupGenericConversion(PixelConverter& c, const PixelFormatDesc& dst, const PixelFormatDesc& src, bool nearest)
{
    const bool sourceLuminance = src.IsLuminanceLayout();
    // A luminance layout keeps its value in blueMask, so reading that mask for all three channels
    // turns it into grey.
    const uint32_t srcRed = sourceLuminance ? src.blueMask : src.redMask;
    const uint32_t srcGreen = sourceLuminance ? src.blueMask : src.greenMask;
    const uint32_t srcBlue = src.blueMask;
    const int s = src.BytesPerPixel() - 1, d = dst.BytesPerPixel() - 1;
    c.alpha = MakeChannelMove(dst.alphaMask, src.alphaMask);
    // Without source alpha every destination alpha bit is set, making the pixel opaque. If the
    // destination has no alpha either, this is 0.
    c.alphaFill = src.alphaMask == 0 ? dst.alphaMask : 0;
    if (!dst.IsLuminanceLayout())
    {
        c.red = MakeChannelMove(dst.redMask, srcRed);
        c.green = MakeChannelMove(dst.greenMask, srcGreen);
        c.blue = MakeChannelMove(dst.blueMask, srcBlue);
        c.rowFunction = kGenericColorRows[nearest][s][d];
        return;
    }
    // Source channels to 8-bit values with their top bit at bit 7.
    ChannelMove* moves[3] = {&c.red, &c.green, &c.blue};
    // From here on the destination is luminance, and the moves aim at 8-bit values instead of
    // destination masks.
    const uint32_t masks[3] = {srcRed, srcGreen, srcBlue};
    for (int i = 0; i < 3; ++i)
    {
        *moves[i] = ChannelMove{0, 0, 0};
        if (masks[i] == 0)
            continue;
        SetShift(*moves[i], 7 - int(TopBit(masks[i])));
        // Unlike in SetupGenericBilinear, the mask applies after the shift. Red 0xF800 gives right
        // 8 and mask 0xF8; blue 0x001F gives left 3 and also mask 0xF8.
        moves[i]->mask = ((masks[i] >> moves[i]->right) << moves[i]->left) & 0xFF;
    }
    c.luminance = ChannelMove{0, 0, 0};
    if (dst.blueMask != 0)
    {
        // Places the top of an 8-bit value at the top of the destination channel. Mask 0x0F gives
        // a right shift of 4, and mask 0xFFFF a left shift of 8 with only 0xFF00 written.
        SetShift(c.luminance, int(TopBit(dst.blueMask)) + 1 - 8);
        c.luminance.mask = dst.blueMask & ((0xFFu >> c.luminance.right) << c.luminance.left);
    }
    c.rowFunction = kGenericLuminanceRows[nearest][s][d];
}

// Prepares moves that GenericBilinearRow applies in both directions: as given to lift a channel to
// 8 bits, and reversed to put it back. Channels that are not set here must already be zero, which
// the memset in SetupPixelConverter provides.
void SetupGenericBilinear(PixelConverter& c, const PixelFormatDesc& desc)
{
    auto setup = [](ChannelMove& move, uint32_t mask) {
        move = ChannelMove{0, 0, 0};
        if (mask == 0)
            return;
        SetShift(move, 7 - int(TopBit(mask)));
        // Limits the channel to the 8 top bits that survive the round trip. Green 0x07E0 gives
        // right 3 and keeps its whole mask; a 16-bit channel 0xFFFF gives right 8 and keeps
        // 0xFF00.
        move.mask = mask & ((0xFFu >> move.left) << move.right);
    };
    if (desc.IsLuminanceLayout())
    {
        setup(c.luminance, desc.blueMask);
    }
    else
    {
        setup(c.red, desc.redMask);
        setup(c.green, desc.greenMask);
        setup(c.blue, desc.blueMask);
    }
    setup(c.alpha, desc.alphaMask);
    c.rowFunction = kGenericBilinearRows[desc.BytesPerPixel() - 1];
}

// Guards the tables, which are indexed by bytes per pixel minus 1 and have four entries.
bool HasRowSize(const PixelFormatDesc& desc)
{
    const int bytes = desc.BytesPerPixel();
    return bytes >= 1 && bytes <= 4;
}
} // namespace

ChannelMove MakeChannelMove(uint32_t destinationMask, uint32_t sourceMask)
{
    ChannelMove move{0, 0, 0};
    // Returns the zero move, whose Apply gives 0 for any pixel, and keeps TopBit from being called
    // with an empty mask.
    if (destinationMask == 0 || sourceMask == 0)
        return move;
    // Lines up the top bits, so narrowing drops low bits and widening leaves them zero. Mask
    // 0xFF0000 to 0xF800 shifts right by 8; 0x1F to 0xFF shifts left by 3 with mask 0xF8, so 31
    // becomes 248, not 255.
    SetShift(move, int(TopBit(destinationMask)) - int(TopBit(sourceMask)));
    move.mask = destinationMask & ((sourceMask >> move.right) << move.left);
    return move;
}

const PixelFormatDesc* KnownPackedLayouts()
{
    static PixelFormatDesc layouts[kKnownPackedLayoutCount];
    static std::once_flag ready;
    // Filled on first use; call_once makes other threads wait until the whole table is ready.
    // Later calls only read it.
    std::call_once(ready, [] {
        layouts[kLayoutRGB332] = PixelFormatDesc::FromMasks(8, 0xE0, 0x1C, 0x03, 0, kPixelFormatPacked);
        layouts[kLayoutRGB565] = PixelFormatDesc::FromMasks(16, 0xF800, 0x07E0, 0x001F, 0, kPixelFormatPacked);
        layouts[kLayoutRGB888] = PixelFormatDesc::FromMasks(24, 0xFF0000, 0xFF00, 0xFF, 0, kPixelFormatPacked);
        layouts[kLayoutARGB1555] = PixelFormatDesc::FromMasks(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kPixelFormatPacked);
        layouts[kLayoutARGB4444] = PixelFormatDesc::FromMasks(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelFormatPacked);
        layouts[kLayoutARGB8888] =
            PixelFormatDesc::FromMasks(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u, kPixelFormatPacked);
    });
    return layouts;
}

// The result doubles as the index into the dedicated row tables, so a match means the compiled-in
// bit positions hold for this description.
int FindKnownPackedLayout(const PixelFormatDesc& desc)
{
    const PixelFormatDesc* layouts = KnownPackedLayouts();
    for (int i = 0; i < kKnownPackedLayoutCount; ++i)
        if (layouts[i] == desc)
            return i;
    return -1;
}

void SetupPixelConverter(PixelConverter& converter, const PixelFormatDesc& destination, const PixelFormatDesc& source,
                         PixelConverterKind kind)
{
    // Makes rowFunction null and every move zero, so the early returns and an unlisted kind all
    // leave the null that callers have to test for.
    std::memset(static_cast<void*>(&converter), 0, sizeof(converter));
    converter.destination = destination;
    converter.source = source;
    converter.kind = kind;
    if ((destination.flags & 0xFFF8) > 32 || (source.flags & 0xFFF8) > 32)
        return;
    if (!HasRowSize(destination) || !HasRowSize(source))
        return;
    switch (kind)
    {
    case kPixelConverterScaleNearest:
        // Only the source's pixel size is used, which relies on the two layouts being equal.
        converter.rowFunction = kCopyNearestRows[source.BytesPerPixel() - 1];
        break;
    case kPixelConverterConvert:
    case kPixelConverterConvertNearest:
    {
        const bool nearest = kind == kPixelConverterConvertNearest;
        const int from = FindKnownPackedLayout(source), to = FindKnownPackedLayout(destination);
        // Equal known layouts are sent to the generic conversion too, since the table's diagonal
        // is not meant to be used.
        if (from >= 0 && to >= 0 && from != to)
            converter.rowFunction = kDedicatedRows[nearest][from][to];
        else
            SetupGenericConversion(converter, destination, source, nearest);
        break;
    }
    case kPixelConverterScaleBilinear:
    {
        const int layout = FindKnownPackedLayout(source);
        // Excludes both -1 for an unknown layout and RGB332, which is 0 and has a null table
        // entry.
        if (layout > kLayoutRGB332)
            converter.rowFunction = kDedicatedBilinearRows[layout];
        else
        {
            // Runs first because it sets the default row; the byte-wise row then replaces it where
            // the layout allows and needs none of the moves.
            SetupGenericBilinear(converter, source);
            if (HasByteChannels(source))
                converter.rowFunction =
                    source.BytesPerPixel() == 3 ? &ByteChannelBilinearRow<3> : &ByteChannelBilinearRow<4>;
        }
        break;
    }
    }
}

// Returns the row alone. It takes its channel moves from the converter it is called with, and
// SetupPixelConverter leaves those zero for layouts that have a dedicated bilinear row; with zero
// masks it writes pixels of 0.
BlitRowFunction GenericBilinearRowFunction(int bytesPerPixel)
{
    return bytesPerPixel >= 1 && bytesPerPixel <= 4 ? kGenericBilinearRows[bytesPerPixel - 1] : nullptr;
}
