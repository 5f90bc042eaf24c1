#pragma once

// Waits until the active graphics device has finished all rendering it was
// given; the first step of engine teardown. The graphics device layer
// installs the call once it is built; until then there is nothing to wait for.
void GfxDeviceFinishRendering();

typedef void (*GfxDeviceFinishRenderingHandler)();
// Null removes the handler.
void SetGfxDeviceFinishRenderingHandler(GfxDeviceFinishRenderingHandler handler);
