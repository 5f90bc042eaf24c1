#pragma once
// The half and float paths of BlitImage (at least one side half or float).
#include "Runtime/Graphics/Image/BitmapImage.h"

void BlitFloatImage(const BitmapImage& destination, const BitmapImage& source, int mode);
void ConvertToFloatImage(const BitmapImage& destination, const BitmapImage& source);
void ConvertFromFloatImage(const BitmapImage& destination, const BitmapImage& source);
void ConvertFloatLayouts(const BitmapImage& destination, const BitmapImage& source);
// False (and logged) when the pair cannot be scaled; the destination is untouched then.
bool BlitBilinearFloat(const BitmapImage& destination, const BitmapImage& source);
bool BlitBilinearHalf(const BitmapImage& destination, const BitmapImage& source);

// Positions along one axis of a scaled blit, 16.16.
struct AxisSteps
{
    uint32_t start;
    uint32_t step;
};
AxisSteps NearestAxisSteps(int sourceSize, int destinationSize);
AxisSteps BilinearAxisSteps(int sourceSize, int destinationSize);
// Sizes from 32768 up do not fit the 16.16 positions: logged and refused.
bool CheckScalableSizes(const BitmapImage& destination, const BitmapImage& source);
