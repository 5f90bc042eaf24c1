#pragma once

// Questions the player asks of the graphics device layer.

// true once an active graphics device has been created and set.
bool GfxDeviceExists();
// true when the device can read and write sRGB textures.
bool GraphicsCapsHasSRGBReadWrite();
