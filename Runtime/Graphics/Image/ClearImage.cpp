/*
 * Fills an image with one colour by working out the pixel pattern once and then merging it into
 * each row. ClearImage converts the colour to the image's own bit layout, drops the channels that
 * were not selected, and hands the pattern and a keep mask to the FillRow instance for the pixel
 * size. Float images are logged and left unchanged.
 */
#include "Runtime/Graphics/Image/ClearImage.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Graphics/Image/PixelConverter.h"
#include "Runtime/Graphics/Image/PixelIO.h"

namespace
{
const int kClearFloatLine = 3984;

template<int B>
void FillRow(uint8_t* row, int count, uint32_t value, uint32_t keep)
{
    for (int i = 0; i < count; ++i, row += B)
        WritePixelBytes<B>(row, value | (ReadPixelBytes<B>(row) & keep));
}
} // namespace

void ClearImage(const BitmapImage& image, uint32_t colour, uint32_t channels)
{
    if (!image.format.IsPacked())
    {
        // This test comes before the empty one, so an empty float image logs too.
        LogMessage("Clearing float images not supported in player", 0, "", kClearFloatLine, kLogModeError, 0, 0);
        return;
    }
    if (image.IsEmpty())
        return;
    static void (*const kFills[4])(uint8_t*, int, uint32_t, uint32_t) = {&FillRow<1>, &FillRow<2>, &FillRow<3>,
                                                                        &FillRow<4>};
    const int bytes = image.format.BytesPerPixel();
    if (bytes < 1 || bytes > 4)
        return;
    const PixelFormatDesc& f = image.format;
    const bool colourBits = (channels & kClearColorChannels) != 0, alphaBit = (channels & kClearAlphaChannel) != 0;
    const uint32_t alpha = MakeChannelMove(f.alphaMask, 0xFF000000u).Apply(colour);
    uint32_t selected, values;
    if (f.IsLuminanceLayout())
    {
        selected = (colourBits ? f.blueMask : 0) | (alphaBit ? f.alphaMask : 0);
        uint32_t luminance = 0;
        if (f.blueMask != 0)
        {
            const LuminanceWeightEntry* weights = LuminanceWeights();
            const uint32_t l = LuminanceOf(weights, (colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
            // Aligns the 8-bit luminance with the top of its mask. For mask 0x0F the shift is -4,
            // so luminance 0xC8 loses its low four bits and becomes 0x0C.
            const int shift = int(TopBit(f.blueMask)) + 1 - 8;
            const int left = shift > 0 ? shift : 0, right = shift > 0 ? 0 : -shift;
            luminance = ((l >> right) << left) & (f.blueMask & ((0xFFu >> right) << left));
        }
        values = luminance | alpha;
    }
    else
    {
        selected = (colourBits ? (f.redMask | f.greenMask | f.blueMask) : 0) | (alphaBit ? f.alphaMask : 0);
        values = MakeChannelMove(f.redMask, 0xFF0000).Apply(colour) | MakeChannelMove(f.greenMask, 0xFF00).Apply(colour) |
                 MakeChannelMove(f.blueMask, 0xFF).Apply(colour) | alpha;
    }
    // With only alpha selected and an alpha mask of 0xFF000000, keep is 0x00FFFFFF, so the colour
    // bits are written back as read.
    const uint32_t value = selected & values, keep = ~selected;
    for (int y = 0; y < image.height; ++y)
        kFills[bytes - 1](image.Row(y), image.width, value, keep);
}
