#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// What the cameras read of the player (settings, quality level, screen,
// displays). The player installs the queries at start-up; a query left null
// answers the value of a default player: forward path, no antialiasing, no
// shadows, soft vegetation off, one display, no stereo.
struct RenderEnvironment
{
    // The project's rendering path (used by cameras whose own path is -1).
    int (*projectRenderingPath)() = nullptr;
    // Of the current quality level.
    int (*qualityAntiAliasing)() = nullptr;
    int (*qualityShadows)() = nullptr;
    bool (*qualitySoftVegetation)() = nullptr;
    int (*qualityPixelLightCount)() = nullptr;
    int (*qualityShadowResolution)() = nullptr;
    float (*qualityShadowDistance)() = nullptr;
    // 0 fits shadows tightly to the view, 1 to a sphere around it.
    int (*qualityShadowProjection)() = nullptr;
    int (*qualityShadowCascades)() = nullptr;
    bool (*qualitySoftParticles)() = nullptr;
    // The screen manager's height in pixels.
    int (*screenHeight)() = nullptr;
    int (*displayCount)() = nullptr;
    // The rendering size of a display; false for an absent display.
    bool (*displaySize)(int display, int* width, int* height) = nullptr;
    // The colour and depth buffers a camera of a secondary display renders
    // into; false for an absent display (the camera keeps the back buffer).
    bool (*displayBuffers)(int display, RenderSurfaceHandle* color, RenderSurfaceHandle* depth) = nullptr;
    bool (*stereoEnabled)() = nullptr;
    // The time manager's frame delta time and smoothed delta time.
    float (*frameDeltaTime)() = nullptr;
    float (*smoothDeltaTime)() = nullptr;
};

// Null members are kept null (the defaults answer for them).
void SetRenderEnvironment(const RenderEnvironment& environment);
const RenderEnvironment& GetRenderEnvironment();

int GetProjectRenderingPath();
int GetQualityAntiAliasing();
int GetQualityShadows();
bool GetQualitySoftVegetation();
// Without a query: 4 pixel lights, shadow resolution 1, shadow distance 15.
int GetQualityPixelLightCount();
int GetQualityShadowResolution();
float GetQualityShadowDistance();
// Without a query: sphere fit (1) and one cascade.
int GetQualityShadowProjection();
int GetQualityShadowCascades();
bool GetQualitySoftParticles();
int GetScreenHeight();
int CountDisplays();
bool GetDisplaySize(int display, int* width, int* height);
bool GetDisplayBuffers(int display, RenderSurfaceHandle* color, RenderSurfaceHandle* depth);
bool IsStereoEnabled();
// The time manager's 1 / frame delta time; 1 without a clock.
float GetInverseFrameDeltaTime();
// The frame delta time and its smoothed value; without a query both come
// from the clock's 1 / delta time.
float GetFrameDeltaTime();
float GetSmoothDeltaTime();
