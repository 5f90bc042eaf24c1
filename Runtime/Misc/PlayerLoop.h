#pragma once
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceStats.h"

// One engine frame: time, input, fixed steps, scripts, animation, physics,
// particles, renderers, rendering and presenting, in one fixed order. The
// optional modules take part through their loop hooks (ModuleLoopHooks).

// Per-phase totals of the frame in host ticks, handed to the shell with
// every present. The render group is timed around the present and added
// after the totals were zeroed, so a present carries the render ticks of the
// frame before.
struct FrameTimeStats
{
    uint64_t fixedBehaviourTicks = 0;
    uint64_t physicsTicks = 0;
    uint64_t scriptTicks = 0;
    uint64_t delayedCallTicks = 0;
    uint64_t skinningTicks = 0;
    uint64_t animationTicks = 0;
    uint64_t renderTicks = 0;
    int32_t fixedStepCount = 0;
};

// What the shell receives with each present: the frame's totals, then the
// device's frame counters.
struct OrvelFrameStats
{
    FrameTimeStats frameTimes;
    GfxDeviceStats deviceStats;
};

// One frame. False when it was skipped because the device is lost; a call
// from inside a frame logs an error and returns true at once.
bool PlayerLoop();
// The rendering step of the frame; with presentNow the device also ends the
// frame and presents.
void RenderFrame(bool presentNow);
// Presents the rendered frame, then zeroes the totals.
void ResetFrameTimeStats();
const FrameTimeStats& GetFrameTimeStats();
// Frames completed since the process started.
uint32_t GetPlayerFrameCount();

// The scripts' target frame rate: -1 until set. Setting it tells the shell.
int32_t TargetFrameRate();
void SetTargetFrameRate(int32_t rate);

// Presents through the shell: copies the totals and the device's counters
// into one record and hands its address to the shell. Every device of this
// system presents through here.
void EnginePresentFrame();
