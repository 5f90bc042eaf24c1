#pragma once
#include <cstdint>
#include "Runtime/Graphics/Image/PixelFormatDesc.h"

// What one blit between two packed layouts does per destination row.
enum PixelConverterKind : int32_t
{
    kPixelConverterScaleNearest = 1,   // equal layouts, nearest-neighbour scaling
    kPixelConverterConvert = 2,        // conversion without scaling
    kPixelConverterConvertNearest = 3, // conversion with nearest-neighbour scaling
    kPixelConverterScaleBilinear = 5,  // equal layouts, bilinear scaling
};

// One channel's placement: ((pixel >> right) << left) & mask. At most one
// shift is non-zero.
struct ChannelMove
{
    int32_t left;
    int32_t right;
    uint32_t mask;

    uint32_t Apply(uint32_t pixel) const { return ((pixel >> right) << left) & mask; }
};

struct BlitRowArgs
{
    uint8_t* destination;
    const uint8_t* source;
    const uint8_t* nextSource;
    int32_t count;      // destination pixels to write
    uint32_t xStart;    // 16.16
    uint32_t xStep;     // 16.16
    uint32_t yFraction; // 0 to 0xFFFF
};

struct PixelConverter;
typedef void (*BlitRowFunction)(const PixelConverter& converter, const BlitRowArgs& args);

struct PixelConverter
{
    ChannelMove red;
    ChannelMove green;
    ChannelMove blue;
    ChannelMove alpha;
    ChannelMove luminance;
    uint32_t alphaFill;
    PixelFormatDesc destination;
    PixelFormatDesc source;
    PixelConverterKind kind;
    BlitRowFunction rowFunction; // null when no function applies
};

// Resolves the layouts and the kind once per blit. Descriptions of more than
// 32 bits per pixel get no row function.
void SetupPixelConverter(PixelConverter& converter, const PixelFormatDesc& destination, const PixelFormatDesc& source,
                         PixelConverterKind kind);

// The move of a channel from source mask c to destination mask d, keeping the
// channel's top bits (as the generic converters and ClearImage place channels).
ChannelMove MakeChannelMove(uint32_t destinationMask, uint32_t sourceMask);

// The layouts with dedicated row functions, in a fixed order.
enum KnownPackedLayout
{
    kLayoutRGB332,
    kLayoutRGB565,
    kLayoutRGB888,
    kLayoutARGB1555,
    kLayoutARGB4444,
    kLayoutARGB8888,
    kKnownPackedLayoutCount,
};
const PixelFormatDesc* KnownPackedLayouts();
// Index into KnownPackedLayouts, or -1.
int FindKnownPackedLayout(const PixelFormatDesc& desc);

// The mask-driven bilinear row for a pixel size, whatever the layout: the
// form the faster layouts' rows are held against.
BlitRowFunction GenericBilinearRowFunction(int bytesPerPixel);
