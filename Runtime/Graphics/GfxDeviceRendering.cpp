#include "Runtime/Graphics/GfxDeviceRendering.h"

namespace
{
GfxDeviceFinishRenderingHandler s_FinishRendering = nullptr;
} // namespace

void GfxDeviceFinishRendering()
{
    if (s_FinishRendering != nullptr)
        s_FinishRendering();
}

void SetGfxDeviceFinishRenderingHandler(GfxDeviceFinishRenderingHandler handler)
{
    s_FinishRendering = handler;
}
