#pragma once
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"

// Questions the player asks of the graphics device layer. GfxDeviceExists
// (whether an active device is set) comes with the device globals.

// true when the active device can read and write sRGB textures.
bool GraphicsCapsHasSRGBReadWrite();
