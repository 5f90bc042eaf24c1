#include "Runtime/Misc/PlayerRenderEnvironment.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ScreenManager.h"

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

int ScreenHeight()
{
    const ScreenManager* screen = ScreenManager::Get();
    return screen != nullptr ? screen->ScreenHeight() : 0;
}
} // namespace

void InstallPlayerRenderEnvironment()
{
    RenderEnvironment environment;
    environment.projectRenderingPath = &ProjectRenderingPath;
    environment.qualityAntiAliasing = &QualityAntiAliasing;
    environment.qualityShadows = &QualityShadows;
    environment.qualitySoftVegetation = &QualitySoftVegetation;
    environment.screenHeight = &ScreenHeight;
    SetRenderEnvironment(environment);
}
