#include "Runtime/Graphics/GfxDeviceStatus.h"

namespace
{
// Main thread only, like the player code that asks.
GfxDeviceStatusSource* s_Source = nullptr;
} // namespace

void SetGfxDeviceStatusSource(GfxDeviceStatusSource* source)
{
    s_Source = source;
}

bool GfxDeviceExists()
{
    return s_Source != nullptr && s_Source->DeviceExists();
}

bool GraphicsCapsHasSRGBReadWrite()
{
    return s_Source != nullptr && s_Source->HasSRGBReadWrite();
}
