#pragma once

// The player loop's calls into the optional modules. Each module fills its
// slots when its registration runs and empties them when it is removed; the
// loop calls every non-empty slot at its fixed place in the frame and skips
// the empty ones. The loop itself sits above every module, so the block
// lives here where both reach it. Main thread only.
typedef void (*ModuleLoopHook)();

struct ModuleLoopHooks
{
    // State-machine animation.
    ModuleLoopHook animatorFixedPostPass;    // each fixed step, after physics
    ModuleLoopHook animatorFramePostPass;    // per frame, after the frame animation update
    ModuleLoopHook animatorFramePrePass;     // per frame, before the frame animation update
    ModuleLoopHook animatorFixedPrePass;     // each fixed step, after script FixedUpdate
    // 3D physics.
    ModuleLoopHook physicsFixedStep;            // each fixed step
    ModuleLoopHook physicsInterpolate;          // after the fixed steps
    ModuleLoopHook physicsRefreshWhileStopped;  // while the time scale is (nearly) 0
    ModuleLoopHook clothStep;                   // after the legacy particles, when the device can render
    ModuleLoopHook physicsRestorePoses;         // before the first fixed step of a frame
    // 2D physics.
    ModuleLoopHook physics2DInterpolate;  // after the fixed steps
    ModuleLoopHook physics2DFixedStep;    // each fixed step, after the 3D step
    // Navigation.
    ModuleLoopHook navigationUpdate;  // after the GUI's input pass
    // Clip animation.
    ModuleLoopHook clipAnimationUpdateA;  // the loop never calls it
    ModuleLoopHook clipAnimationUpdate;   // each fixed step and once per frame
    // Canvas UI.
    ModuleLoopHook canvasWorldSpaceBatches;   // after the update manager
    ModuleLoopHook canvasCameraSpaceBatches;  // after the world-space batches
    ModuleLoopHook canvasDrawOverlays;        // while rendering, after the cameras
    ModuleLoopHook canvasFitScreenRects;      // early in the frame
    ModuleLoopHook canvasCameraSpacePrepare;  // after the update manager, first of the canvas slots
    ModuleLoopHook canvasSendWillRender;      // after the camera-space preparation
    // No module: right after the time update.
    ModuleLoopHook afterTimeUpdate;
};

constexpr int kModuleLoopHookCount = 21;
static_assert(sizeof(ModuleLoopHooks) == kModuleLoopHookCount * sizeof(ModuleLoopHook), "one pointer per slot");

// The hooks in use: all empty at process start and again after the engine's
// shutdown.
ModuleLoopHooks& GetModuleLoopHooks();

// Calls the hook when its slot is filled.
inline void CallModuleLoopHook(ModuleLoopHook hook)
{
    if (hook != nullptr)
        hook();
}
