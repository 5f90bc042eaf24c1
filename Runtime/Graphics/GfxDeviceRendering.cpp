/*
 * Looks up the active device on each call and forwards the wait.
 */
#include "Runtime/Graphics/GfxDeviceRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"

void GfxDeviceFinishRendering()
{
    if (GfxDevice* device = GetActiveGfxDevice())
        device->FinishRendering();
}
