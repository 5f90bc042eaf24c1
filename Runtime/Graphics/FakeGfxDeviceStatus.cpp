/*
 * Answers the two device questions from a pair of file-level flags, which hold whatever the
 * matching setter last stored.
 */
#include "Runtime/Graphics/FakeGfxDeviceStatus.h"
#include "Runtime/Graphics/GfxDeviceStatus.h"

namespace
{
bool s_Exists = false;
bool s_SRGB = false;
} // namespace

bool GfxDeviceExists()
{
    return s_Exists;
}

bool GraphicsCapsHasSRGBReadWrite()
{
    return s_SRGB;
}

void FakeGfxDeviceSetExists(bool exists)
{
    s_Exists = exists;
}

void FakeGfxDeviceSetSRGBReadWrite(bool supported)
{
    s_SRGB = supported;
}
