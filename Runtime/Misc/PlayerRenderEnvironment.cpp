#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TimeManager.h"

namespace
{
// The player runs on a handheld: the project's mobile rendering path applies.
int ProjectRenderingPath()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    return settings != nullptr ? settings->GetMobileRenderingPath() : 1;
}

int QualityAntiAliasing()
{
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
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

int QualityPixelLightCount()
{
    const QualitySettings* quality = QualitySettings::Get();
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
    return screen != nullptr ? screen->ScreenHeight() : 0;
}

float FrameDeltaTime()
{
    const TimeManager* time = TimeManager::Get();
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
    environment.frameDeltaTime = &FrameDeltaTime;
    environment.smoothDeltaTime = &SmoothDeltaTime;
    SetRenderEnvironment(environment);
    // Cameras draw the scene through the render loop.
    InstallCameraRenderLoop();
}
