/*
 * Connects the camera code to the player's managers through a table of plain functions. Each
 * function looks up its manager when it is called and returns a fixed fallback when there is none,
 * so the table can be installed before the managers are loaded, and a later change of settings
 * shows at the next query. Display queries go through the shell's function table instead and
 * report failure with false. InstallPlayerRenderEnvironment fills the table, hands it over, then
 * installs the render loop and the light effect managers.
 */
#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Misc/DisplayShell.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// The player runs on a handheld: the project's mobile rendering path applies.
int ProjectRenderingPath()
{
    // The fallback 1 equals the initial value of the mobile rendering path in PlayerSettings, so a
    // missing settings object gives the same answer as one with defaults.
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr ? settings->GetMobileRenderingPath() : 1;
}

int QualityAntiAliasing()
{
    // The current level is read on every call and not kept, so a switch of quality level needs no
    // notification here. Without settings the answer is 0, no anti-aliasing.
    const QualitySettings* quality = QualitySettings::Get();
    return quality != nullptr ? quality->GetCurrent().antiAliasing : 0;
}

int QualityShadows()
{
    const QualitySettings* quality = QualitySettings::Get();
    return quality != nullptr ? quality->GetCurrent().shadows : 0;
}

bool QualitySoftVegetation()
{
    const QualitySettings* quality = QualitySettings::Get();
    // The null test must stay on the left: it ends the expression with false before GetCurrent is
    // reached.
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

int QualityPixelLightCount()
{
    const QualitySettings* quality = QualitySettings::Get();
    // Without quality settings four pixel lights are reported, not zero.
    return quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
}

int QualityShadowResolution()
{
    const QualitySettings* quality = QualitySettings::Get();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 1;
}

float QualityShadowDistance()
{
    const QualitySettings* quality = QualitySettings::Get();
    // The fallback distance is 15 units, while QualityShadows falls back to 0.
    return quality != nullptr ? quality->GetCurrent().shadowDistance : 15.0F;
}

int QualityShadowProjection()
{
    const QualitySettings* quality = QualitySettings::Get();
    return quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
}

int QualityShadowCascades()
{
    const QualitySettings* quality = QualitySettings::Get();
    // One cascade means the shadow map is not split.
    return quality != nullptr ? quality->GetCurrent().shadowCascades : 1;
}

bool QualitySoftParticles()
{
    const QualitySettings* quality = QualitySettings::Get();
    return quality != nullptr && quality->GetCurrent().softParticles;
}

int ScreenHeight()
{
    const ScreenManager* screen = ScreenManager::Get();
    // A height of 0 means there is no screen manager yet, so a caller must not divide by it
    // unchecked.
    return screen != nullptr ? screen->ScreenHeight() : 0;
}

// The shell's displays: without its functions the player has one.
int DisplayCount()
{
    const DisplayShellFunctions* shell = GetDisplayShellFunctions();
    // The table may be installed without this entry, so both pointers are tested before the call.
    return shell != nullptr && shell->displayCount != nullptr ? shell->displayCount() : 1;
}

// The shell's functions when they are installed and the platform display
// of a secondary display index (null for none).
void* SecondaryDisplay(int display, const DisplayShellFunctions** shell)
{
    *shell = GetDisplayShellFunctions();
    // The table pointer is written to the caller even when null is returned. A non-null result
    // therefore also proves that the table exists.
    return *shell != nullptr ? EngineDisplaySurfaceForIndex(display) : nullptr;
}

bool DisplayBuffers(int display, RenderSurfaceHandle* color, RenderSurfaceHandle* depth)
{
    const DisplayShellFunctions* shell = nullptr;
    void* screen = SecondaryDisplay(display, &shell);
    // The order of the tests matters: a non-null screen implies a non-null shell, so the entry is
    // read only after the screen test.
    if (screen == nullptr || shell->renderBuffers == nullptr)
        return false;
    // A secondary display's first query builds its window and surface.
    void* shellColor = nullptr;
    void* shellDepth = nullptr;
    shell->renderBuffers(screen, &shellColor, &shellDepth);
    // Only the colour buffer decides success. Depth is passed on as it came, so true may come with
    // a null depth, and on false neither output has been written.
    if (shellColor == nullptr)
        return false;
    *color = static_cast<RenderSurfaceHandle>(shellColor);
    *depth = static_cast<RenderSurfaceHandle>(shellDepth);
    return true;
}

// The rendering size: that of the buffer the display's cameras draw into
// (smaller than the screen's after a lower resolution was asked for).
bool DisplaySize(int display, int* width, int* height)
{
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    // A buffer with an empty side counts as failure: 640 by 0 returns false and leaves width and
    // height as the caller set them. Because this goes through DisplayBuffers, asking for a size
    // can also be the query that builds the window.
    if (!DisplayBuffers(display, &color, &depth) || color->width <= 0 || color->height <= 0)
        return false;
    *width = color->width;
    *height = color->height;
    return true;
}

float FrameDeltaTime()
{
    const TimeManager* time = TimeManager::Get();
    // Without a clock no time passes: the step is 0, which a caller must not divide by.
    return time != nullptr ? time->GetDeltaTime() : 0.0F;
}

float SmoothDeltaTime()
{
    const TimeManager* time = TimeManager::Get();
    return time != nullptr ? time->GetActiveTime().smoothDeltaTime : 0.0F;
}
} // namespace

void InstallPlayerRenderEnvironment()
{
    RenderEnvironment environment;
    environment.projectRenderingPath = &ProjectRenderingPath;
    environment.qualityAntiAliasing = &QualityAntiAliasing;
    environment.qualityShadows = &QualityShadows;
    environment.qualitySoftVegetation = &QualitySoftVegetation;
    environment.qualityPixelLightCount = &QualityPixelLightCount;
    environment.qualityShadowResolution = &QualityShadowResolution;
    environment.qualityShadowDistance = &QualityShadowDistance;
    environment.qualityShadowProjection = &QualityShadowProjection;
    environment.qualityShadowCascades = &QualityShadowCascades;
    environment.qualitySoftParticles = &QualitySoftParticles;
    environment.screenHeight = &ScreenHeight;
    environment.displayCount = &DisplayCount;
    environment.displaySize = &DisplaySize;
    environment.displayBuffers = &DisplayBuffers;
    environment.frameDeltaTime = &FrameDeltaTime;
    environment.smoothDeltaTime = &SmoothDeltaTime;
    // The table holds functions and no values, so nothing is read from the managers at this point.
    SetRenderEnvironment(environment);
    // Cameras draw the scene through the render loop; lights keep their
    // halos and lens flares in the scene's managers.
    InstallCameraRenderLoop();
    InstallLightEffectManagers();
}
