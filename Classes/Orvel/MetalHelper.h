#pragma once
#include <cstdint>
#include "Classes/Orvel/DisplaySurface.h"

// The Metal textures of a display surface: the layer's drawable taken anew
// every frame as the screen's colour buffer, an off-screen target when the
// rendering size differs from the screen's (or a texture cache backs it),
// a multisample texture resolved by the render pass, depth and stencil, and
// the engine's records over whichever the engine renders into. Each engine
// frame is bracketed: the main frame is prepared before it, every display
// takes its drawable when the device begins, and the frame's command buffer
// is committed after it with a completion handler that reports the frame.

// Sets the multisampling-supported flag the surfaces share.
void InitRenderingMTL();

void CreateSystemBufferMTL(OrvelDisplaySurfaceMTL* surface);
void DestroySystemBufferMTL(OrvelDisplaySurfaceMTL* surface);
void CreateTargetBuffersMTL(OrvelDisplaySurfaceMTL* surface);
void DestroyTargetBuffersMTL(OrvelDisplaySurfaceMTL* surface);
void CreateDepthBufferMTL(OrvelDisplaySurfaceMTL* surface);
void DestroyDepthBufferMTL(OrvelDisplaySurfaceMTL* surface);
void CreateEngineSurfacesMTL(OrvelDisplaySurfaceMTL* surface);
void DestroyEngineSurfacesMTL(OrvelDisplaySurfaceMTL* surface);

void StartDisplayFrameMTL(OrvelDisplaySurfaceMTL* surface);
// Screenshot, scaling the target onto the drawable, the render delegate.
void PreparePresentMTL(OrvelDisplaySurfaceMTL* surface);
// Schedules the drawable's presentation on the frame's command buffer.
void PresentMTL(OrvelDisplaySurfaceMTL* surface);
void EndDisplayFrameMTL(OrvelDisplaySurfaceMTL* surface);
void PrepareMainFrameMTL(OrvelDisplaySurfaceMTL* mainSurface);
void FinishMainFrameMTL();
// Drops the drawable, the layer's device, the device and the queue (a
// connection going away, after its buffers were destroyed).
void ReleaseDisplayObjectsMTL(OrvelDisplaySurfaceMTL* surface);

// The number of the last prepared frame (0 before the first).
uint32_t MetalFrameCounter();
