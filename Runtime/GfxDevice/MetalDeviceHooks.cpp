#include "Runtime/GfxDevice/MetalDeviceHooks.h"

namespace
{
MetalDeviceHooks s_MetalHooks;
MetalDrawState* s_MetalDrawState = nullptr;
} // namespace

void SetMetalDeviceHooks(const MetalDeviceHooks& hooks)
{
    s_MetalHooks = hooks;
}

const MetalDeviceHooks& GetMetalDeviceHooks()
{
    return s_MetalHooks;
}

void SetMetalDrawState(MetalDrawState* state)
{
    s_MetalDrawState = state;
}

MetalDrawState* GetMetalDrawState()
{
    return s_MetalDrawState;
}
