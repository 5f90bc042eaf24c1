#pragma once

// Questions the player asks of the graphics device layer.

// true once an active graphics device has been created and set.
bool GfxDeviceExists();
// true when the device can read and write sRGB textures.
bool GraphicsCapsHasSRGBReadWrite();

// The graphics device layer answers the questions above through this once it
// installs one; until then there is no device and no sRGB support.
class GfxDeviceStatusSource
{
public:
    virtual bool DeviceExists() = 0;
    virtual bool HasSRGBReadWrite() = 0;

protected:
    ~GfxDeviceStatusSource() = default;
};

// Null takes it away again. The source must outlive its use.
void SetGfxDeviceStatusSource(GfxDeviceStatusSource* source);
