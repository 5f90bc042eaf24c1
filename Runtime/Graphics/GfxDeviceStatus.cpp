/*
 * Reads the sRGB answer from the capabilities anew on each call.
 */
#include "Runtime/Graphics/GfxDeviceStatus.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

bool GraphicsCapsHasSRGBReadWrite()
{
    return GetGraphicsCaps().hasSRGBReadWrite;
}
