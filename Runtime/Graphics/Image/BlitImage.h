#pragma once
#include "Runtime/Graphics/Image/BitmapImage.h"

enum BlitScaleMode : int32_t
{
    kBlitNoScale = 0,  // the common top-left area is copied or converted
    kBlitNearest = 1,  // nearest-neighbour scaling to the destination size
    kBlitBilinear = 2, // bilinear scaling to the destination size
};

// Moves pixels between two images: copy, layout conversion and scaling. Any
// mode other than 1 and 2 acts as 0. Scaling needs both sizes below 32768.
void BlitImage(const BitmapImage& destination, const BitmapImage& source, int mode);

// Copies the whole source with its first pixel at (x, y) of the destination,
// clipped; no scaling.
void BlitImageAt(const BitmapImage& destination, int x, int y, const BitmapImage& source);

// Reverses the order of the rows in place.
void FlipImageVertically(const BitmapImage& image);
