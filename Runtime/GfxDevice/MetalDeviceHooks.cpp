/*
 * Stores one copy of the hooks; a later set replaces all three.
 */
#include "Runtime/GfxDevice/MetalDeviceHooks.h"

namespace
{
MetalDeviceHooks s_MetalHooks;
} // namespace

void SetMetalDeviceHooks(const MetalDeviceHooks& hooks)
{
    s_MetalHooks = hooks;
}

const MetalDeviceHooks& GetMetalDeviceHooks()
{
    return s_MetalHooks;
}
