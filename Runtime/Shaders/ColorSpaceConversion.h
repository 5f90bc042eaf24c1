#pragma once
#include "Runtime/Core/Math.h"

// sRGB <-> linear conversion of colour channels, single precision. Values of
// 1 or more (and NaN) skip the sRGB curve and go straight through the power,
// so over-bright colours keep their ratio.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

// True when the project renders in linear space (its colour space is 1);
// gamma space (0) and a project without player settings (-1) keep colours
// as they are.
bool ProjectUsesLinearSpace();

// r, g and b converted, alpha as it is.
ColorRGBA GammaToLinearSpace(const ColorRGBA& color);
ColorRGBA LinearToGammaSpace(const ColorRGBA& color);
